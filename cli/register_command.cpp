// planset-cli register: the registration run of the main window for rasters
// named on the command line.

#include <memory>
#include <optional>

#include "cli/commands.h"
#include "cli/file_sources.h"
#include "forms/file_dialog_rules.h"
#include "cli/console_prompter.h"
#include "cli/wildcards.h"
#include "core/stop_request.h"
#include "registration/corner_list.h"
#include "registration/name_pattern.h"
#include "registration/registration_run.h"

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
  raster::RegisterRunOptions run;
  run.scale = o.scale;
  run.dpi = o.dpi;
  run.x = o.x;
  run.y = o.y;
  run.dx = o.dx;
  run.dy = o.dy;
  run.transparent = !o.opaque;
  run.pattern = o.pattern;
  run.step = o.step == "x" ? raster::CornerStepAxis::kX
             : o.step == "y" ? raster::CornerStepAxis::kY
                             : raster::CornerStepAxis::kNone;
  run.cornerFromName = std::move(pattern);
  run.check = {o.fitRaster, o.strictSize};
  std::vector<raster::RasterToRegister> toRegister;
  for (size_t i = 0; i < rasters.size(); ++i) {
    toRegister.push_back({rasters[i], listed.empty() ? std::nullopt : std::optional(listed[i])});
  }

  // A raster whose corner another raster of the run already got: --force
  // registers it all the same (Yes), otherwise it is skipped (No).
  ConsolePrompter prompter(io.out, io.err, [&](const std::string&, const std::string&, Buttons) {
    return o.force ? Answer::kYes : Answer::kNo;
  });
  raster::RegisterRunLog log;
  log.note = [&](const std::string& line) { io.err << line << '\n'; };
  log.done = [&](const FileReport& r, const std::string& tab) {
    for (const auto& w : r.warnings) io.err << "note: " << w << '\n';
    switch (r.outcome) {
      case FileOutcome::kRewritten:
        io.out << tab << '\n';
        return;
      case FileOutcome::kRefused:  // the run's note said why
        return;
      default:
        io.err << (r.outcome == FileOutcome::kSkipped ? "skipped: " : "not written: ") << r.path;
        if (!r.status.ok()) io.err << " (" << r.status.message() << ")";
        io.err << '\n';
    }
  };
  prompter.Hold();
  const RunOutcome done = raster::RegisterRasters(toRegister, run, prompter, log);
  prompter.Release();
  if (done.end == RunEnd::kInterrupted) {
    io.out.flush();
    io.err << "planset-cli: interrupted; not registered:";
    for (const auto& r : done.notReached) io.err << "\n  " << r;
    io.err << '\n';
    return StopExitStatus();
  }
  for (const auto& f : done.files) allWritten = allWritten && f.outcome == FileOutcome::kRewritten;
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
  auto sources = std::make_shared<FileSources>();
  AddFileSourceOptions(cmd, *sources, "rasters (the --pattern, or the six raster types)");
  return [cmd, o, sources, io]() {
    if (!cmd->parsed()) return -1;
    const std::vector<std::string> patterns =
        o->pattern.empty() ? PatternsForMode(DialogMode::kRasters) : std::vector<std::string>{o->pattern};
    o->rasters = GatherFiles(o->rasters, *sources, patterns, std::cin, false);
    return Run(*o, io);
  };
}

}  // namespace planset::cli
