// planset-cli register: the registration run of the main window for rasters
// named on the command line.

#include <algorithm>
#include <cctype>
#include <memory>

#include "cli/commands.h"
#include "cli/console_prompter.h"
#include "cli/wildcards.h"
#include "core/coordinate_entry.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/registration_session.h"
#include "core/sheet_settings.h"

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

int Run(const RegisterOptions& o, Streams io) {
  NumberOption("--x", o.x);
  NumberOption("--y", o.y);
  if (!o.dx.empty()) NumberOption("--dx", o.dx);
  if (!o.dy.empty()) NumberOption("--dy", o.dy);
  RequireFiles(o.rasters);

  SheetSettings settings;
  settings.ClickResolution(o.dpi);
  settings.ClickScale(o.scale);
  if (!o.dx.empty() || !o.dy.empty()) {
    settings.SetArbitrarySize(true);
    if (!o.dx.empty()) settings.SetDx(o.dx);
    if (!o.dy.empty()) settings.SetDy(o.dy);
  }
  settings.SetX(o.x);
  settings.SetY(o.y);

  // A raster whose corner another raster of the run already got: --force
  // registers it all the same (Yes), otherwise it is skipped (No).
  ConsolePrompter prompter(io.out, io.err, [&](const std::string&, const std::string&, Buttons) {
    return o.force ? Answer::kYes : Answer::kNo;
  });

  // One run over all rasters, each entry its own path, so rasters from
  // several directories are checked against one another.
  std::vector<FileEntry> entries;
  for (const auto& r : o.rasters) entries.push_back({r, true});
  RegistrationSession session;
  session.BeginRun("", entries, o.pattern);

  prompter.Hold();
  bool allWritten = true;
  while (session.currentIndex) {
    const size_t at = *session.currentIndex;
    const std::string raster = session.workEntries[at].name;
    const std::string tab = session.Filreg;
    if (o.pattern.empty()) session.workPattern = DefaultPattern(raster);
    PressResult pressed = session.RegisterNext(settings, !o.opaque, prompter);
    const PressOutcome outcome = pressed.outcome;
    for (const auto& w : pressed.warnings) io.err << "note: " << w << '\n';
    if (outcome == PressOutcome::kWritten) {
      io.out << tab << '\n';
    } else {
      allWritten = false;
      io.err << (outcome == PressOutcome::kSkipped ? "skipped: " : "not written: ") << raster;
      if (!pressed.status.ok()) io.err << " (" << pressed.status.message() << ")";
      io.err << '\n';
    }
    // A failed write leaves its raster current; the run goes on with the next.
    if (outcome == PressOutcome::kWriteFailed) {
      if (at + 1 == session.workEntries.size()) break;
      session.SetCurrentRaster(at + 1);
    }
    // One sheet further: the upper arrow of VS1 or VS2, by one extent.
    if (o.step == "x") settings.SetX(*SteppedCorner(kStepperMinimum, settings.X(), ReadNumber(settings.Dx())));
    if (o.step == "y") settings.SetY(*SteppedCorner(kStepperMinimum, settings.Y(), ReadNumber(settings.Dy())));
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
  cmd->add_option("--x", o->x, "Northing of the lower-left corner, metres")->required();
  cmd->add_option("--y", o->y, "Easting of the lower-left corner, metres")->required();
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
  cmd->add_option("RASTER", o->rasters, "Raster files")->required();
  return [cmd, o, io]() {
    if (!cmd->parsed()) return -1;
    o->rasters = FileArguments(o->rasters);
    return Run(*o, io);
  };
}

}  // namespace planset::cli
