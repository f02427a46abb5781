#include "registration/registration_run.h"

#include <algorithm>
#include <cctype>

#include "core/numbers.h"
#include "core/paths.h"
#include "core/stop_request.h"

namespace planset::raster {
namespace {

// "*." and the raster's own extension in lower case ("*." alone without one).
std::string OwnPattern(const std::string& raster) {
  std::string_view name = FileNamePart(raster);
  size_t dot = name.rfind('.');
  std::string ext = dot == std::string_view::npos ? "" : std::string(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return "*." + ext;
}

// The sheet of one raster: scale, resolution and, when given, the extents.
void Configure(SheetSettings& settings, const RegisterRunOptions& o, const std::string& dx,
               const std::string& dy) {
  settings.ClickResolution(o.dpi);
  settings.ClickScale(o.scale);
  if (!dx.empty() || !dy.empty()) {
    settings.SetArbitrarySize(true);
    if (!dx.empty()) settings.SetDx(dx);
    if (!dy.empty()) settings.SetDy(dy);
  }
}

FileOutcome OutcomeOf(PressOutcome press) {
  switch (press) {
    case PressOutcome::kWritten:
      return FileOutcome::kRewritten;
    case PressOutcome::kSkipped:
      return FileOutcome::kSkipped;
    default:
      return FileOutcome::kFailed;
  }
}

}  // namespace

PressResult PressWithPlan(RegistrationSession& session, const SheetSettings& settings,
                          bool transparent, Prompter& prompter, const RasterPressPlan& plan) {
  if (plan.refused) return {PressOutcome::kNoRaster, {}, {}};
  return session.RegisterNext(settings, transparent, prompter, plan.pixels);
}

RunOutcome RegisterRasters(const std::vector<RasterToRegister>& rasters,
                           const RegisterRunOptions& options, Prompter& prompter,
                           const RegisterRunLog& log) {
  RunOutcome out;
  auto note = [&](const std::string& line) {
    if (log.note) log.note(line);
  };
  auto report = [&](FileReport r, const std::string& tab) {
    if (log.done) log.done(r, tab);
    out.files.push_back(std::move(r));
  };

  // One run over all rasters, each entry its own path, so rasters from
  // several directories are checked against one another.
  std::vector<FileEntry> entries;
  for (const auto& r : rasters) entries.push_back({r.path, true});
  RegistrationSession session;
  session.BeginRun("", entries, options.pattern);

  // The corner as it stands: given, taken from a name or a line, stepped.
  std::string cornerX = options.x, cornerY = options.y;
  out.end = RunEnd::kCompleted;
  while (session.currentIndex()) {
    const size_t at = *session.currentIndex();
    if (StopRequested()) {
      for (size_t i = at; i < rasters.size(); ++i) out.notReached.push_back(rasters[i].path);
      out.end = RunEnd::kInterrupted;
      break;
    }
    const std::string& raster = rasters[at].path;
    const std::string tab = session.Filreg();
    const std::optional<CornerListEntry>& line = rasters[at].listed;

    SheetSettings settings;
    Configure(settings, options, line && line->dx ? *line->dx : options.dx,
              line && line->dy ? *line->dy : options.dy);
    settings.SetX(cornerX);
    settings.SetY(cornerY);
    if (line) {
      settings.SetX(line->x);
      settings.SetY(line->y);
    } else if (options.cornerFromName) {
      const NamePattern& pattern = *options.cornerFromName;
      if (auto corner = pattern.Match(raster)) {
        SetCornerAsTyped(settings, *corner);
      } else if (cornerX.empty()) {
        note("not registered: " + raster + " (its name does not match " + pattern.text() +
             " and no corner was given)");
        report({raster, FileOutcome::kRefused, Status::InvalidInput("no corner"), {}}, tab);
        // Its turn goes to the next raster; the corner does not step.
        if (!session.PassOverCurrent()) break;
        continue;
      } else {
        note(raster + ": the name does not match " + pattern.text() + "; the corner stays " +
             settings.X() + ", " + settings.Y());
      }
    }
    cornerX = settings.X();
    cornerY = settings.Y();

    if (options.pattern.empty()) session.SetWorkPattern(OwnPattern(raster));
    const RasterPressPlan plan = PlanRasterPress(raster, settings, options.check);
    for (const auto& n : plan.notes) note(n);
    const PressResult pressed = PressWithPlan(session, settings, options.transparent, prompter, plan);
    // Cancel to the question about a corner another raster already has keeps
    // the raster current, for the operator to change its corner in the
    // window; a run has nobody to change it, and the same corner would only
    // bring the same question again.
    const bool cancelled = !plan.refused && pressed.outcome == PressOutcome::kStayed;
    if (plan.refused) {
      report({raster, FileOutcome::kRefused, Status::InvalidInput("refused by the size check"), {}}, tab);
    } else if (cancelled) {
      note("not registered: " + raster + " (the question about its corner, " + settings.X() + ", " +
           settings.Y() + ", which another raster has, was cancelled)");
      report({raster, FileOutcome::kFailed,
              Status::InvalidInput("the question about its corner was cancelled"), {}},
             tab);
    } else {
      report({raster, OutcomeOf(pressed.outcome), pressed.status, pressed.warnings}, tab);
    }
    // A failed write, a refusal or a cancelled question leaves its raster
    // current; the run goes on with the next.
    if ((plan.refused || cancelled || pressed.outcome == PressOutcome::kWriteFailed) &&
        !session.PassOverCurrent()) {
      break;
    }
    if (options.step == CornerStepAxis::kX) cornerX = CornerStepUp(cornerX, ReadNumber(settings.Dx()));
    if (options.step == CornerStepAxis::kY) cornerY = CornerStepUp(cornerY, ReadNumber(settings.Dy()));
  }
  out.rewritten = RewrittenCount(out);
  return out;
}

}  // namespace planset::raster
