/*
 * Registers a list of rasters in one RegistrationSession, with options and policy answering where
 * an operator would. For each raster it sets up a fresh SheetSettings, settles the corner, checks
 * the size and presses RegisterNext once, unless the raster is refused first. The session moves on
 * by itself after a written or skipped raster; after a refusal or a failed write this loop has to
 * move it. The corner is carried from raster to raster in cornerX and cornerY.
 */
#include "registration/registration_run.h"

#include <algorithm>
#include <cctype>

#include "core/numbers.h"
#include "core/paths.h"

namespace planset::raster {
namespace {

// "*." and the raster's own extension in lower case ("*." alone without one).
std::string OwnPattern(const std::string& raster) {
  std::string_view name = FileNamePart(raster);
  size_t dot = name.rfind('.');
  std::string ext = dot == std::string_view::npos ? "" : std::string(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return "*." + ext;
}

// The sheet of one raster: scale, resolution and, when given, the extents.
void Configure(SheetSettings& settings, const RegisterRunOptions& o, std::optional<double> dx,
               std::optional<double> dy) {
  settings.ClickResolution(o.dpi);
  settings.ClickScale(o.scale);
  // The extents follow the scale, so that one not given keeps the scale's value.
  if (dx || dy) {
    settings.SetArbitrarySize(true);
    if (dx) settings.SetExtentX(*dx);
    if (dy) settings.SetExtentY(*dy);
  }
}

std::optional<double> Extent(const std::optional<std::string>& listed,
                             std::optional<double> given) {
  return listed ? std::optional<double>(ReadNumber(*listed)) : given;
}

FileOutcome OutcomeOf(const PressResult& press) {
  switch (press.outcome) {
    case PressOutcome::kWritten:
      return press.notDurable.ok() ? FileOutcome::kRewritten : FileOutcome::kNotDurable;
    case PressOutcome::kSkipped:
      return FileOutcome::kSkipped;
    // kNoRaster, kStayed and kWriteFailed come here; the run's decider never answers kKeepCurrent,
    // so kStayed does not arise.
    default:
      return FileOutcome::kFailed;
  }
}

}  // namespace

RegisterRunResult RegisterRasters(RunContext& context, const std::vector<RasterToRegister>& rasters,
                                  const RegisterRunOptions& options,
                                  const RegisterRunPolicy& policy) {
  RegisterRunResult result;
  RunOutcome& out = result.out;
  // Files and notes grow together, so that notes[i] belongs to files[i]; the observer is told of
  // the stored report.
  auto report = [&](FileReport r, RasterNotes notes) {
    out.files.push_back(std::move(r));
    result.notes.push_back(std::move(notes));
    context.Tell(out.files.back());
  };

  // One run over all rasters, each entry its own path, so rasters from
  // several directories are checked against one another.
  std::vector<FileEntry> entries;
  // Every raster is entered as selected and in order, so the session's current index is also an
  // index into rasters.
  for (const auto& r : rasters) entries.push_back({r.path, true});
  RegistrationSession session;
  session.BeginRun("", entries, options.pattern);

  // The corner as it stands: given, taken from a name or a line, stepped.
  std::optional<double> cornerX = options.x, cornerY = options.y;
  out.end = RunEnd::kCompleted;
  // The raster at `at` has its own report, so the ones not reached start after it; on an interrupt
  // it has none and is counted in.
  auto stopAfter = [&](size_t at) {
    for (size_t i = at + 1; i < rasters.size(); ++i) out.notReached.push_back(rasters[i].path);
    out.end = RunEnd::kStopped;
  };
  while (session.currentIndex()) {
    const size_t at = *session.currentIndex();
    if (context.stop.requested()) {
      for (size_t i = at; i < rasters.size(); ++i) out.notReached.push_back(rasters[i].path);
      out.end = RunEnd::kInterrupted;
      break;
    }
    const std::string& raster = rasters[at].path;
    const std::optional<CornerListEntry>& line = rasters[at].listed;
    RasterNotes notes;
    // Read before the press: RegisterNext moves the session on, and Filreg would then name the
    // next raster's file.
    notes.tabPath = session.Filreg();

    SheetSettings settings;
    Configure(settings, options, line ? Extent(line->dx, options.dx) : options.dx,
              line ? Extent(line->dy, options.dy) : options.dy);
    // The standing corner goes in first; a list line or a matching name then overrides it.
    if (cornerX && cornerY) settings.SetCorner(*cornerX, *cornerY);
    if (line) {
      settings.SetCorner(ReadNumber(line->x), ReadNumber(line->y));
    } else if (options.cornerFromName) {
      if (auto corner = options.cornerFromName->Match(raster)) {
        SetCornerAsTyped(settings, *corner);
      } else if (!cornerX) {
        notes.why = NotRegistered::kNoCorner;
        report({raster, FileOutcome::kRefused, Status::InvalidInput("нет угла"), {}},
               std::move(notes));
        if (policy.notDone == FileDecision::kStopRun) {
          stopAfter(at);
          break;
        }
        // Its turn goes to the next raster; the corner does not step.
        if (!session.PassOverCurrent()) break;
        continue;
      } else {
        notes.nameMismatch = true;
      }
    }
    // The corner as the boxes hold it, for the steps after this raster.
    cornerX = ReadNumber(settings.X());
    cornerY = ReadNumber(settings.Y());
    notes.cornerX = settings.X();
    notes.cornerY = settings.Y();

    // RegisterNext builds the raster name in the file from this pattern, so it has to be set
    // before the press.
    if (options.pattern.empty()) session.SetWorkPattern(OwnPattern(raster));
    const RasterPressPlan plan = PlanRasterPress(context.files, raster, settings, options.check);
    notes.departs = plan.departs;
    notes.unread = plan.unread;
    PressResult pressed{PressOutcome::kNoRaster, {}, {}};
    if (plan.refused) {
      notes.why = NotRegistered::kSizeDeparts;
      report(
          {raster, FileOutcome::kRefused, Status::InvalidInput("отказано проверкой размера"), {}},
          std::move(notes));
    } else {
      pressed = session.RegisterNext(
          context.files, settings, options.transparent,
          [&](const CornerRepeat& repeat) {
            // Kept also when the repeat is registered. RegisterNext calls this before it returns,
            // so notes has not yet been moved into the report.
            notes.repeat = repeat;
            return policy.repeat == RegisterRunPolicy::Repeat::kRegister ? RepeatDecision::kRegister
                                                                         : RepeatDecision::kSkip;
          },
          plan.pixels);
      if (pressed.outcome == PressOutcome::kSkipped) notes.why = NotRegistered::kRepeat;
      if (pressed.outcome == PressOutcome::kWriteFailed) notes.why = NotRegistered::kWriteFailed;
      const Status& why = pressed.notDurable.ok() ? pressed.status : pressed.notDurable;
      report({raster, OutcomeOf(pressed), why, pressed.warnings}, std::move(notes));
    }
    // A failed write or a refusal leaves its raster current: the policy
    // stops the run there, or it goes on with the next.
    const bool notDone = plan.refused || pressed.outcome == PressOutcome::kWriteFailed;
    if (notDone && policy.notDone == FileDecision::kStopRun) {
      stopAfter(at);
      break;
    }
    if (pressed.endsRun) {
      session.EndRun();
      break;
    }
    // Only a raster not done is passed over here: after a written or skipped one the session
    // already stands on the next, and a second move would leave that out. False means that none is
    // left.
    if (notDone && !session.PassOverCurrent()) break;
    // A raster refused for its size or not written still steps the corner, so those after it keep
    // their places: from 6123000 with Dx = 1000 the next gets 6124000.
    if (options.step == CornerStepAxis::kX)
      cornerX = ReadNumber(CornerStepUp(settings.X(), ReadNumber(settings.Dx())));
    if (options.step == CornerStepAxis::kY)
      cornerY = ReadNumber(CornerStepUp(settings.Y(), ReadNumber(settings.Dy())));
  }
  out.rewritten = RewrittenCount(out);
  result.registered = session.registeredCount();
  return result;
}

}  // namespace planset::raster
