// planset-cli shift, retype, export and reregister: the registration-file
// tools of the main window's menu, over files named on the command line.

#include <memory>

#include "cli/commands.h"
#include "cli/console_prompter.h"
#include "cli/platform.h"
#include "cli/wildcards.h"
#include "core/file/file.h"
#include "core/stop_request.h"
#include "core/textfile.h"
#include "tools/catalog_export.h"
#include "tools/file_picker.h"
#include "tools/line_io.h"
#include "tools/raster_type.h"
#include "tools/reregister.h"
#include "tools/shift.h"
#include "tools/tool_flags.h"

namespace planset::cli {
namespace {

// Every file rewritten and the run at its normal end.
int StatusOf(const RunOutcome& run) {
  if (run.end != RunEnd::kCompleted) return kExitProblems;
  for (const auto& f : run.files) {
    if (f.outcome != FileOutcome::kRewritten) return kExitProblems;
  }
  return kExitDone;
}

// Why a file was not rewritten. A read-only file's reason names the
// temporary file that holds its new content, when one was left beside it.
std::string ReasonOf(const FileReport& f) {
  if (f.status.code() == Status::Code::kChanged) return "changed during the run";
  if (f.status.code() == Status::Code::kBusy) return "занят другой программой";
  if (!f.status.message().empty()) return f.status.message();
  if (f.status.code() == Status::Code::kReadOnly) return "read-only";
  switch (f.outcome) {
    case FileOutcome::kSkipped:
      return "no raster table";
    case FileOutcome::kCatalogError:
      return "catalog format error";
    default:
      return "cannot be read or written";
  }
}

// The run's own messages do not always name the file at fault (a read-only
// file, a skipped file), and none names the files a run never reached. After
// the run, one line on standard error for each such file.
void ReportFiles(const RunOutcome& run, std::ostream& err) {
  for (const auto& r : run.repeats) {
    err << "taken once: " << r << " (the same file as a name given before it)\n";
  }
  for (const auto& f : run.files) {
    for (const auto& w : f.warnings) err << "note: " << w << '\n';
    switch (f.outcome) {
      case FileOutcome::kRewritten:
      case FileOutcome::kRefused:  // named by the run's message
        break;
      case FileOutcome::kSkipped:
        err << "skipped: " << f.path << " (" << ReasonOf(f) << ")\n";
        break;
      case FileOutcome::kNotDurable:
        err << "rewritten, not yet on the disk: " << f.path << " (" << ReasonOf(f) << ")\n";
        break;
      default:
        err << "not rewritten: " << f.path << " (" << ReasonOf(f) << ")\n";
        break;
    }
  }
  for (const auto& p : run.notReached) err << "not taken up: " << p << '\n';
  err.flush();
}

// The done list as asked on the command line.
struct DoneList {
  std::string path;  // empty: none
  bool null = false; // names ended by NUL instead of a line feed
};

// The files the run rewrote, one a line (or each ended by NUL), for a rerun
// over the rest. False, with the reason on `err`, when it cannot be written.
bool WriteDoneList(const DoneList& list, const RunOutcome& run, std::ostream& err) {
  std::string text;
  for (const auto& f : run.files) {
    // A file not yet on the disk holds its new content all the same: a
    // rerun must not take it up again.
    if (f.outcome == FileOutcome::kRewritten || f.outcome == FileOutcome::kNotDurable) {
      text += f.path;
      text += list.null ? '\0' : '\n';
    }
  }
  Status st = WriteFileAtomically(list.path, text);
  if (st.ok()) return true;
  err << "planset-cli: список сделанного не записан: " << st.message() << '\n';
  return false;
}

// Before the run: the done list is no input, and without --null no name
// may hold a line break (one name would read back as two).
void CheckDoneList(const DoneList& list, const std::vector<std::string>& inputs) {
  if (list.path.empty()) return;
  OutputGuard(inputs).Check("--done-list", list.path);
  if (list.null) return;
  std::string broken;
  for (const auto& f : inputs) {
    if (f.find_first_of("\r\n") != std::string::npos) broken += (broken.empty() ? "" : ", ") + f;
  }
  if (!broken.empty()) {
    throw UsageError{"--done-list: имена с переводом строки не уместятся в список по одному в "
                     "строке (дайте --null): " + broken};
  }
}

// The run's exit status; a standard output that could not be written fails
// the run as well, and so does a done list that could not be written. An
// interrupted run says how far it got and ends with the signal's status
// (130 for SIGINT, 143 for SIGTERM).
int Finish(const RunOutcome& run, const DoneList& doneList, Streams io) {
  bool listed = doneList.path.empty() || WriteDoneList(doneList, run, io.err);
  if (run.end == RunEnd::kInterrupted) {
    io.out << "Прервано: перезаписано файлов - " << RewrittenCount(run) << '\n';
    io.err << "planset-cli: interrupted; " << run.notReached.size() << " file(s) not reached\n";
  }
  ReportFiles(run, io.err);
  int status = StatusOf(run);
  if (CheckedOutput(io) != kExitDone || !listed) status = kExitProblems;
  if (run.end != RunEnd::kInterrupted) return status;
  const int stopped = StopExitStatus();
  return stopped == kExitDone ? kExitProblems : stopped;
}

struct ShiftOptions {
  std::string x, y;
  bool stopOnRefusal = false;
  DoneList doneList;
  std::vector<std::string> files;
};

int RunShift(const ShiftOptions& o, Streams io) {
  NumberOption("--x", o.x);
  NumberOption("--y", o.y);
  RequireFiles(o.files);
  CheckDoneList(o.doneList, o.files);
  WarnOptionLikeNames(o.files, io.err);
  // A refused file: go on with the next (Yes), or end the run (No).
  ConsolePrompter prompter(io.out, io.err, [&](const std::string&, const std::string&, Buttons) {
    return o.stopOnRefusal ? Answer::kNo : Answer::kYes;
  });
  FixedPathsPicker picker(o.files);
  return Finish(ShiftPickedFiles(o.x, o.y, prompter, picker), o.doneList, io);
}

struct RetypeOptions {
  std::string type;
  bool opaque = false;
  DoneList doneList;
  std::vector<std::string> files;
};

int RunRetype(const RetypeOptions& o, Streams io) {
  RequireFiles(o.files);
  CheckDoneList(o.doneList, o.files);
  WarnOptionLikeNames(o.files, io.err);
  RasterTypeChoice choice;
  choice.RasterTypeCode = RasterTypeCode(o.type);
  choice.Ch1 = !o.opaque;
  ConsolePrompter prompter(io.out, io.err, {});
  return Finish(ChangeRasterType(o.files, choice, prompter), o.doneList, io);
}

struct ExportOptions {
  std::string catalog;
  std::vector<std::string> files;
};

// Catalog lines to standard output, as the catalog file would hold them
// (Windows-1251; a Windows console shows them converted).
class StreamSink : public LineSink {
 public:
  explicit StreamSink(std::ostream& os) : os_(os) {}
  void Put(std::string_view line) override {
    WriteWindows1251(os_, line);
    os_ << "\r\n";
  }

 private:
  std::ostream& os_;
};

int RunExport(const ExportOptions& o, Streams io) {
  RequireFiles(o.files);
  const bool toFile = !o.catalog.empty();
  if (toFile) OutputGuard(o.files).Check("-o", o.catalog);
  WarnOptionLikeNames(o.files, io.err);
  // A catalog file takes its place only when it is complete.
  CatalogWriter writer;
  if (toFile) {
    Status st = writer.Begin(o.catalog);
    if (!st.ok()) {
      io.err << "planset-cli: the catalog was not written: " << st.message() << '\n';
      return kExitProblems;
    }
  }
  StreamSink sink(io.out);
  bool allRaster = true;
  for (const auto& path : o.files) {
    if (StopRequested()) {
      // The catalog file, if any, keeps what it held.
      io.out.flush();
      io.err << "planset-cli: interrupted; the export ended before " << path
             << (toFile ? ", the catalog was not written" : "") << '\n';
      return StopExitStatus();
    }
    Status st;
    FilePoints points;
    if (toFile) {
      points = writer.AppendFile(path);
    } else {
      LineReader reader;
      st = reader.Open(path);
      if (st.ok()) {
        ReaderSource source(reader);
        points = AppendFilePoints(source, sink);
      }
    }
    if (points.kind == FilePointsKind::kError) {
      io.out.flush();
      io.err << "planset-cli: the export ended at " << path << ": "
             << (st.ok() ? "the file is not a registration file of the expected form" : st.message())
             << (toFile ? "; the catalog was not written" : "") << '\n';
      return kExitProblems;
    }
    if (points.kind == FilePointsKind::kNotRaster) {
      io.err << "planset-cli: passed over (not a raster table): " << path << '\n';
      allRaster = false;
    }
  }
  if (toFile) {
    Status st = writer.Commit();
    if (!st.ok()) {
      io.err << "planset-cli: the catalog was not written: " << st.message() << '\n';
      return kExitProblems;
    }
    for (const auto& w : writer.warnings()) io.err << "note: " << w << '\n';
    ConsolePrompter prompter(io.out, io.err, {});
    ShowExportDone(prompter);
  }
  if (CheckedOutput(io) != kExitDone) return kExitProblems;
  return allRaster ? kExitDone : kExitProblems;
}

struct ReregisterOptions {
  std::string catalog;
  DoneList doneList;
  std::vector<std::string> files;
};

int RunReregister(const ReregisterOptions& o, Streams io) {
  RequireFiles({o.catalog});
  RequireFiles(o.files);
  {
    std::vector<std::string> inputs = o.files;
    inputs.push_back(o.catalog);
    CheckDoneList(o.doneList, inputs);
  }
  WarnOptionLikeNames(o.files, io.err);
  ConsolePrompter prompter(io.out, io.err, {});
  // The flags of the window's menu entry; the run only sets them.
  ToolFlags flags;
  RunOutcome run = ReregisterFiles(o.files, o.catalog, flags, prompter);
  return Finish(run, o.doneList, io);
}

// The extensions --type takes, from the raster type table.
std::vector<std::string> RasterTypeExtensions() {
  std::vector<std::string> out;
  for (const RasterType& t : kRasterTypes) out.emplace_back(t.extension);
  return out;
}

void AddDoneListOption(CLI::App* cmd, DoneList& list) {
  cmd->add_option("--done-list", list.path,
                  "Write the files rewritten, one a line, to this file (for a rerun over the rest "
                  "after an interrupt)");
  cmd->add_flag("--null", list.null, "End each name of the done list by NUL instead of a line feed");
}

}  // namespace

Runner AddShiftCommand(CLI::App& app, Streams io) {
  auto o = std::make_shared<ShiftOptions>();
  CLI::App* cmd = app.add_subcommand("shift", "Shift the control points of registration files");
  cmd->add_option("--x", o->x, "Offset added to the northing (the X= box), metres")->required();
  cmd->add_option("--y", o->y, "Offset added to the easting (the Y= box), metres")->required();
  cmd->add_flag("--stop-on-refusal", o->stopOnRefusal,
                "End the run at the first file that is refused (default: go on)");
  AddDoneListOption(cmd, o->doneList);
  cmd->add_option("FILE", o->files, "Registration files (*.TAB)")->required();
  return [cmd, o, io]() {
    if (!cmd->parsed()) return -1;
    o->files = FileArguments(o->files);
    return RunShift(*o, io);
  };
}

Runner AddRetypeCommand(CLI::App& app, Streams io) {
  auto o = std::make_shared<RetypeOptions>();
  CLI::App* cmd = app.add_subcommand("retype", "Change the raster type and transparency");
  cmd->add_option("--type", o->type, "New raster extension (default: File lines stay)")
      ->check(CLI::IsMember(RasterTypeExtensions()));
  cmd->add_flag("--opaque", o->opaque, "Remove the transparency lines (default: transparent)");
  AddDoneListOption(cmd, o->doneList);
  cmd->add_option("FILE", o->files, "Registration files (*.TAB)")->required();
  return [cmd, o, io]() {
    if (!cmd->parsed()) return -1;
    o->files = FileArguments(o->files);
    return RunRetype(*o, io);
  };
}

Runner AddExportCommand(CLI::App& app, Streams io) {
  auto o = std::make_shared<ExportOptions>();
  CLI::App* cmd = app.add_subcommand("export", "Export every control point to a coordinate catalog");
  cmd->add_option("-o,--output", o->catalog, "Catalog file (default: standard output)");
  cmd->add_option("FILE", o->files, "Registration files (*.TAB), in catalog order")->required();
  return [cmd, o, io]() {
    if (!cmd->parsed()) return -1;
    o->files = FileArguments(o->files);
    return RunExport(*o, io);
  };
}

Runner AddReregisterCommand(CLI::App& app, Streams io) {
  auto o = std::make_shared<ReregisterOptions>();
  CLI::App* cmd = app.add_subcommand("reregister", "Give control points new coordinates from a catalog");
  cmd->add_option("--catalog", o->catalog, "Catalog: name, old X, old Y, new X, new Y per line")
      ->required();
  AddDoneListOption(cmd, o->doneList);
  cmd->add_option("FILE", o->files, "Registration files (*.TAB)")->required();
  return [cmd, o, io]() {
    if (!cmd->parsed()) return -1;
    o->files = FileArguments(o->files);
    return RunReregister(*o, io);
  };
}

}  // namespace planset::cli
