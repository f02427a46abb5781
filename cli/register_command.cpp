// planset-cli register: the registration run of the main window for rasters
// named on the command line.

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include "cli/commands.h"
#include "cli/console_prompter.h"
#include "cli/wildcards.h"
#include "core/coordinate_entry.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/registration_session.h"
#include "core/sheet_settings.h"
#include "core/stop_request.h"
#include "raster/corner_list.h"
#include "raster/name_pattern.h"
#include "raster/raster_press.h"

namespace planset::cli {
namespace {

struct RegisterOptions {
  int scale = 0;
  int dpi = 0;
  std::string x, y, dx, dy;
  bool opaque = false;
  std::string pattern;
  std::string step;
  bool force = false;
  bool fitRaster = false;
  bool strictSize = false;
  std::string cornerPattern;
  std::string list;
  std::vector<std::string> rasters;
};

// "*." and the raster's own extension in lower case ("*." alone without one).
std::string DefaultPattern(const std::string& raster) {
  std::string_view name = FileNamePart(raster);
  size_t dot = name.rfind('.');
  std::string ext = dot == std::string_view::npos ? "" : std::string(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return "*." + ext;
}

// The sheet settings of one raster: scale, resolution and, when given (on
// the command line or the raster's line of the list), the extents.
void Configure(SheetSettings& settings, const RegisterOptions& o, const std::string& dx,
               const std::string& dy) {
  settings.ClickResolution(o.dpi);
  settings.ClickScale(o.scale);
  if (!dx.empty() || !dy.empty()) {
    settings.SetArbitrarySize(true);
    if (!dx.empty()) settings.SetDx(dx);
    if (!dy.empty()) settings.SetDy(dy);
  }
}

int Run(const RegisterOptions& o, Streams io) {
  if (o.x.empty() != o.y.empty()) throw UsageError{"--x and --y go together"};
  const bool cornerGiven = !o.x.empty();
  if (!cornerGiven && o.list.empty() && o.cornerPattern.empty()) {
    throw UsageError{"the corner is needed: --x and --y, --corner-from-name or --list"};
  }
  if (cornerGiven) {
    NumberOption("--x", o.x);
    NumberOption("--y", o.y);
  }
  if (!o.dx.empty()) NumberOption("--dx", o.dx);
  if (!o.dy.empty()) NumberOption("--dy", o.dy);
  if (!o.list.empty() && !o.rasters.empty()) throw UsageError{"rasters come either from --list or as RASTER"};
  if (o.list.empty() && o.rasters.empty()) throw UsageError{"no RASTER given"};
  std::optional<raster::NamePattern> pattern;
  if (!o.cornerPattern.empty()) {
    auto parsed = raster::NamePattern::Parse(o.cornerPattern);
    if (!parsed.ok()) throw UsageError{"--corner-from-name: " + parsed.status().message()};
    pattern = std::move(parsed).value();
  }
  RequireFiles(o.rasters);

  bool allWritten = true;
  std::vector<std::string> rasters = o.rasters;
  std::vector<raster::CornerListEntry> listed;
  if (!o.list.empty()) {
    RequireFiles({o.list});
    auto list = raster::ReadCornerList(o.list);
    if (!list.ok()) throw UsageError{list.status().message()};
    for (const auto& p : list.value().problems) {
      io.err << o.list << ':' << p.line << ": " << p.reason << '\n';
      allWritten = false;
    }
    listed = std::move(list.value().entries);
    rasters.clear();
    for (const auto& e : listed) rasters.push_back(e.raster);
  }
  const raster::RasterCheckOptions check{o.fitRaster, o.strictSize};

  // A raster whose corner another raster of the run already got: --force
  // registers it all the same (Yes), otherwise it is skipped (No).
  ConsolePrompter prompter(io.out, io.err, [&](const std::string&, const std::string&, Buttons) {
    return o.force ? Answer::kYes : Answer::kNo;
  });

  // One run over all rasters, each entry its own path, so rasters from
  // several directories are checked against one another.
  std::vector<FileEntry> entries;
  for (const auto& r : rasters) entries.push_back({r, true});
  RegistrationSession session;
  session.BeginRun("", entries, o.pattern);

  // The corner as it stands: given, taken from a name or a line, stepped.
  std::string cornerX = o.x, cornerY = o.y;
  prompter.Hold();
  while (session.currentIndex) {
    if (StopRequested()) {
      prompter.Release();
      io.out.flush();
      io.err << "planset-cli: interrupted; not registered:";
      for (size_t i = *session.currentIndex; i < session.workEntries.size(); ++i) {
        io.err << "\n  " << session.workEntries[i].name;
      }
      io.err << '\n';
      return StopExitStatus();
    }
    const size_t at = *session.currentIndex;
    const std::string raster = session.workEntries[at].name;
    const std::string tab = session.Filreg;
    const raster::CornerListEntry* line = listed.empty() ? nullptr : &listed[at];
    // A raster that is not registered leaves its turn to the next one.
    auto passOver = [&] {
      allWritten = false;
      if (at + 1 == session.workEntries.size()) return false;
      session.SetCurrentRaster(at + 1);
      return true;
    };

    SheetSettings settings;
    Configure(settings, o, line && line->dx ? *line->dx : o.dx, line && line->dy ? *line->dy : o.dy);
    settings.SetX(cornerX);
    settings.SetY(cornerY);
    if (line) {
      settings.SetX(line->x);
      settings.SetY(line->y);
    } else if (pattern) {
      if (auto corner = pattern->Match(raster)) {
        raster::SetCornerAsTyped(settings, *corner);
      } else if (cornerX.empty()) {
        io.err << "not registered: " << raster << " (its name does not match " << pattern->text()
               << " and no corner was given)\n";
        if (!passOver()) break;
        continue;
      } else {
        io.err << raster << ": the name does not match " << pattern->text() << "; the corner stays "
               << settings.X() << ", " << settings.Y() << '\n';
      }
    }
    cornerX = settings.X();
    cornerY = settings.Y();

    if (o.pattern.empty()) session.workPattern = DefaultPattern(raster);
    const raster::RasterPressPlan plan = raster::PlanRasterPress(raster, settings, check);
    for (const auto& note : plan.notes) io.err << note << '\n';
    PressOutcome outcome = PressOutcome::kWriteFailed;
    if (!plan.refused) {
      PressResult pressed = session.RegisterNext(settings, !o.opaque, prompter, plan.pixels);
      outcome = pressed.outcome;
      for (const auto& w : pressed.warnings) io.err << "note: " << w << '\n';
      if (outcome == PressOutcome::kWritten) {
        io.out << tab << '\n';
      } else {
        allWritten = false;
        io.err << (outcome == PressOutcome::kSkipped ? "skipped: " : "not written: ") << raster;
        if (!pressed.status.ok()) io.err << " (" << pressed.status.message() << ")";
        io.err << '\n';
      }
    }
    // A failed write or a refusal leaves its raster current; the run goes on
    // with the next.
    if (outcome == PressOutcome::kWriteFailed && !passOver()) break;
    // One sheet further: the upper arrow of VS1 or VS2, by one extent.
    if (o.step == "x") cornerX = *SteppedCorner(kStepperMinimum, cornerX, ReadNumber(settings.Dx()));
    if (o.step == "y") cornerY = *SteppedCorner(kStepperMinimum, cornerY, ReadNumber(settings.Dy()));
  }
  prompter.Release();
  int status = CheckedOutput(io);
  return allWritten ? status : kExitProblems;
}

}  // namespace

Runner AddRegisterCommand(CLI::App& app, Streams io) {
  auto o = std::make_shared<RegisterOptions>();
  CLI::App* cmd = app.add_subcommand("register", "Write the registration file of each raster");
  cmd->add_option("--scale", o->scale, "Scale denominator")
      ->required()
      ->check(CLI::IsMember({500, 1000, 2000, 5000}));
  cmd->add_option("--dpi", o->dpi, "Scan resolution in dots per inch")
      ->required()
      ->check(CLI::IsMember({200, 300, 600, 800}));
  cmd->add_option("--x", o->x, "Northing of the lower-left corner, metres");
  cmd->add_option("--y", o->y, "Easting of the lower-left corner, metres");
  cmd->add_option("--dx", o->dx, "Extent along X (arbitrary-size sheet), metres");
  cmd->add_option("--dy", o->dy, "Extent along Y (arbitrary-size sheet), metres");
  cmd->add_flag("--opaque", o->opaque, "Register the rasters as opaque (default: transparent)");
  cmd->add_option("--pattern", o->pattern,
                  "File type pattern whose last four characters end the File line, like *.tif "
                  "(default: the raster's own extension in lower case)");
  cmd->add_option("--step", o->step, "Move the corner by one extent along x or y after each raster")
      ->check(CLI::IsMember({"x", "y"}));
  cmd->add_flag("--force", o->force,
                "Register a raster also when another raster of the run already got its corner");
  cmd->add_flag("--fit-raster", o->fitRaster,
                "Pixel positions at the raster's real corners (its width and height) instead of the sheet's "
                "pixel counts");
  cmd->add_flag("--strict-size", o->strictSize,
                "Refuse a raster whose size departs from the sheet by more than 0.5 %");
  cmd->add_option("--corner-from-name", o->cornerPattern,
                  "Take each raster's corner from its file name: {x}-{y} in kilometres, {x:m}_{y:m} in metres");
  cmd->add_option("--list", o->list,
                  "A CSV or tab-separated file of raster, X, Y and optionally Dx, Dy, one raster a line");
  cmd->add_option("RASTER", o->rasters, "Raster files");
  return [cmd, o, io]() {
    if (!cmd->parsed()) return -1;
    o->rasters = FileArguments(o->rasters);
    return Run(*o, io);
  };
}

}  // namespace planset::cli
