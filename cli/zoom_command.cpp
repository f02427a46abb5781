// planset-cli zoom: reads the display zoom range of a workspace, or rewrites
// every zoom line with a new range, switched on or off.

#include <memory>
#include <utility>

#include "cli/commands.h"
#include "cli/file_lines.h"
#include "cli/journalling.h"
#include "core/file/file.h"
#include "core/numbers.h"
#include "core/run_context.h"
#include "core/stop_request.h"
#include "workspace/temp_name.h"
#include "workspace/zoom_action.h"
#include "workspace/zoom_line.h"
#include "workspace/zoom_rewrite.h"
#include "workspace/zoom_scan.h"

namespace planset::cli {
namespace {

// Filled by the parser through the references AddZoomCommand binds. An empty min or max stands for
// an option that was not given, since no separate flag records it.
struct ZoomOptions {
  std::string min, max;
  bool on = false;
  bool off = false;
  bool dryRun = false;
  bool noJournal = false;
  std::string workspace;
};

// Works in two modes. Without a range option it prints the range found by the scan; with one it
// needs the whole set and rewrites. All usage errors are thrown before the journal starts and
// before the rewrite is called, so a badly formed command changes nothing.
int RunZoom(const ZoomOptions& o, Streams io) {
  RequireFiles({o.workspace});
  // The dry-run and no-journal flags do not count here: given alone with a workspace, they still
  // lead to plain reading.
  bool rewrite = !o.min.empty() || !o.max.empty() || o.on || o.off;
  if (!rewrite) {
    ZoomScan scan = ScanWorkspaceZoom(FileSystem::Default(), o.workspace);
    if (!scan.range) {
      // No range to print: a workspace without zoom lines says nothing (as
      // grep finding nothing); one that cannot be read says why.
      if (!scan.status.ok()) {
        io.err << o.workspace << " - диапазон не прочитан (" << scan.status.message() << ")\n";
      } else if (scan.malformedLine > 0) {
        io.err << o.workspace << " - диапазон не прочитан (строка " << scan.malformedLine << ": "
               << scan.malformedReason << ")\n";
      }
      return kExitProblems;
    }
    io.out << NumberText(scan.range->minimum) << ' ' << NumberText(scan.range->maximum) << ' '
           << (scan.range->off ? "off" : "on") << '\n';
    return CheckedOutput(io);
  }
  // Equal flags mean that neither was given, as the parser already refuses both together. So
  // "--min 100 --on" stops here for want of --max.
  if (o.min.empty() || o.max.empty() || o.on == o.off) {
    throw UsageError{"для перезаписи нужны --min, --max и один из флагов --on и --off"};
  }
  for (const auto& [name, text] : {std::pair{"--min", &o.min}, std::pair{"--max", &o.max}}) {
    // Nothing is taken from this call: the text goes on to the rewrite as it was typed, not as a
    // parsed number.
    NumberOption(name, *text);
    // A zoom line holds its numbers in single precision: one past it would
    // be written into every zoom line, which no reader then takes.
    if (!FitsInAZoomLine(*text)) {
      throw UsageError{std::string(name) + ": «" + *text +
                       "» - слишком большое число для границы масштаба (больше " +
                       kZoomNumberBound + ")"};
    }
  }
  // The temporary name is derived from the workspace path, and a path that yields none is refused
  // here, ahead of the journal.
  std::string temp = WorkspaceTempName(o.workspace);
  if (temp == kNoWorkspaceTempName) {
    throw UsageError{"в пути рабочего набора нет «.», по которой названа его временная копия: " +
                     o.workspace};
  }
  // Outlives the rewrite on purpose: the planned changes and the closing dry-run note are printed
  // from the same object further down.
  DryRun dry{o.dryRun, nullptr};
  RunJournalling journalling;
  // The command is given in one fixed order of options, whatever order was typed. A dry run is
  // passed as a run without a journal. When the start fails, the workspace has not been touched
  // yet.
  if (!journalling.Start("zoom",
                         {"--min", o.min, "--max", o.max, o.on ? "--on" : "--off", o.workspace},
                         o.noJournal || o.dryRun, io)) {
    return kExitProblems;
  }
  // This choice alone separates a trial from a real run: the rewrite below is the same call for
  // both, only the files it works through differ.
  RunContext context(o.dryRun ? RunFiles(dry) : journalling.files());
  ZoomRewriteResult r = RewriteWorkspaceZoom(
      context,
      {o.workspace, temp, o.min, o.max, o.on ? ZoomAction::kTurnOn : ZoomAction::kTurnOff});
  // Warnings are printed for every outcome, ahead of the result itself.
  for (const auto& w : r.warnings) io.err << o.workspace << " - примечание: " << w << '\n';
  const FileReport report{o.workspace, r.outcome, r.status, {}};
  switch (r.outcome) {
    case FileOutcome::kRewritten:
      io.out << (dry.on ? "Рабочий набор был бы перезаписан! В наборе -"
                        : "Рабочий набор перезаписан! В наборе -")
             << r.count << " растров.\n";
      break;
    // The new content is in place, so the success line goes to the output, but the reason goes to
    // the error stream and the exit status is still kExitProblems.
    case FileOutcome::kNotDurable:
      io.out << "Рабочий набор перезаписан! В наборе -" << r.count << " растров.\n";
      io.err << o.workspace << " - перезаписан, но ещё не на диске (" << ReasonOf(report) << ")\n";
      break;
    case FileOutcome::kReplaceFailed:
      io.err << o.workspace << " - Невозможно перезаписать рабочий набор (" << ReasonOf(report)
             << ")\n";
      break;
    // A format error means the content was turned down; any other refusal is worded as a workspace
    // that was not opened.
    case FileOutcome::kRefused:
      io.err << o.workspace
             << (r.status.code() == Status::Code::kFormat ? " - рабочий набор не перезаписан ("
                                                          : " - рабочий набор не открыт (")
             << r.status.message() << ")\n";
      break;
    case FileOutcome::kFailed:
      // Tested before the general message below, which would wrongly blame the creation of a file.
      if (r.status.code() == Status::Code::kChanged) {
        io.err << o.workspace << " - рабочий набор не перезаписан (" << ReasonOf(report) << ")\n";
        break;
      }
      if (r.status.code() == Status::Code::kBusy) {
        // Held by another program or run: that alone.
        io.err << o.workspace << " - " << ReasonOf(report) << '\n';
        break;
      }
      io.err << o.workspace << " - Невозможно создать файл (" << ReasonOf(report) << ")\n";
      break;
    default:
      io.err << o.workspace << " - Невозможно создать файл (" << ReasonOf(report) << ")\n";
      break;
  }
  PrintPlannedChanges(dry, io.out);
  SayDryRun(dry, io.out);
  // A rewrite is one file: an interrupt during it lets it finish first.
  if (StopRequested()) {
    // The result is dropped because the stop status takes precedence over it.
    CheckedOutput(io);
    return StopExitStatus();
  }
  // Called for failed rewrites too, so their output is checked as well; its status counts only
  // after kRewritten.
  const int written = CheckedOutput(io);
  return r.outcome == FileOutcome::kRewritten ? written : kExitProblems;
}

}  // namespace

// The options live in a shared pointer because parsing and running happen after this function has
// returned: the parser writes through references into them, and the runner's copy of the pointer
// keeps them alive. The runner also holds the subcommand, which belongs to the app, so it must not
// be called once the app is gone. It returns -1 when this subcommand was not the one parsed.
Runner AddZoomCommand(CLI::App& app, Streams io) {
  auto o = std::make_shared<ZoomOptions>();
  CLI::App* cmd = app.add_subcommand(
      "zoom",
      "Показать диапазон последней строки Zoom рабочего набора или переписать все строки Zoom");
  cmd->add_option("--min", o->min, "Новая минимальная ширина окна, метры");
  cmd->add_option("--max", o->max, "Новая максимальная ширина окна, метры");
  auto* on = cmd->add_flag("--on", o->on, "Включить диапазон масштабов");
  auto* off = cmd->add_flag("--off", o->off, "Выключить диапазон масштабов");
  // Giving both flags becomes a parse error, so RunZoom has only the case of neither left to
  // catch.
  on->excludes(off);
  AddDryRunOption(cmd, o->dryRun);
  AddNoJournalFlag(cmd, o->noJournal);
  cmd->add_option("WORKSPACE", o->workspace, "Файл рабочего набора (*.WOR)")->required();
  return [cmd, o, io]() { return cmd->parsed() ? RunZoom(*o, io) : -1; };
}

}  // namespace planset::cli
