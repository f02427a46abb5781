// planset-cli zoom: reads the display zoom range of a workspace, or rewrites
// every zoom line with a new range, switched on or off.

#include <memory>

#include "cli/commands.h"
#include "cli/console_prompter.h"
#include "core/numbers.h"
#include "core/stop_request.h"
#include "workspace/temp_name.h"
#include "workspace/zoom_action.h"
#include "workspace/zoom_rewrite.h"
#include "workspace/zoom_scan.h"

namespace planset::cli {
namespace {

struct ZoomOptions {
  std::string min, max;
  bool on = false;
  bool off = false;
  std::string workspace;
};

int RunZoom(const ZoomOptions& o, Streams io) {
  RequireFiles({o.workspace});
  bool rewrite = !o.min.empty() || !o.max.empty() || o.on || o.off;
  if (!rewrite) {
    ZoomScan scan = ScanWorkspaceZoom(o.workspace);
    if (!scan.range) {
      // No range to print: a workspace without zoom lines says nothing (as
      // grep finding nothing); one that cannot be read says why.
      if (!scan.status.ok()) {
        io.err << "planset-cli: the workspace cannot be read: " << scan.status.message() << '\n';
      } else if (scan.malformedLine > 0) {
        io.err << "planset-cli: " << o.workspace << ':' << scan.malformedLine
               << ": a zoom line that cannot be read\n";
      }
      return kExitProblems;
    }
    io.out << NumberText(scan.range->minimum) << ' ' << NumberText(scan.range->maximum) << ' '
           << (scan.range->off ? "off" : "on") << '\n';
    return CheckedOutput(io);
  }
  if (o.min.empty() || o.max.empty() || o.on == o.off) {
    throw UsageError{"a rewrite needs --min, --max and one of --on and --off"};
  }
  NumberOption("--min", o.min);
  NumberOption("--max", o.max);
  std::string temp = WorkspaceTempName(o.workspace);
  if (temp == kNoWorkspaceTempName) {
    throw UsageError{"the workspace path holds no \".\" to name its temporary file by: " + o.workspace};
  }
  ConsolePrompter prompter(io.out, io.err, {});
  ZoomRewriteResult r = RewriteWorkspaceZoom(o.workspace, temp, o.min, o.max,
                                             o.on ? ZoomAction::kTurnOn : ZoomAction::kTurnOff, prompter);
  for (const auto& w : r.warnings) io.err << "note: " << w << '\n';
  // A rewrite is one file: an interrupt during it lets it finish first.
  if (StopRequested()) {
    CheckedOutput(io);
    return StopExitStatus();
  }
  if (r.outcome != ZoomRewriteOutcome::kReplaced) {
    io.err << "not rewritten: " << o.workspace << " (" << r.status.message() << ")\n";
    CheckedOutput(io);
    return kExitProblems;
  }
  return CheckedOutput(io);
}

}  // namespace

Runner AddZoomCommand(CLI::App& app, Streams io) {
  auto o = std::make_shared<ZoomOptions>();
  CLI::App* cmd = app.add_subcommand(
      "zoom", "Показать диапазон последней строки Zoom рабочего набора или переписать все строки Zoom");
  cmd->add_option("--min", o->min, "Новая минимальная ширина окна, метры");
  cmd->add_option("--max", o->max, "Новая максимальная ширина окна, метры");
  auto* on = cmd->add_flag("--on", o->on, "Включить диапазон масштабов");
  auto* off = cmd->add_flag("--off", o->off, "Выключить диапазон масштабов");
  on->excludes(off);
  cmd->add_option("WORKSPACE", o->workspace, "Файл рабочего набора (*.WOR)")->required();
  return [cmd, o, io]() { return cmd->parsed() ? RunZoom(*o, io) : -1; };
}

}  // namespace planset::cli
