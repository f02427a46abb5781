// planset-cli shift, retype, export and reregister: the registration-file
// tools of the main window's menu, over files named on the command line.

#include <memory>

#include "cli/commands.h"
#include "cli/file_lines.h"
#include "cli/file_sources.h"
#include "cli/journalling.h"
#include "cli/platform.h"
#include "cli/wildcards.h"
#include "core/file/file.h"
#include "core/run_context.h"
#include "core/stop_request.h"
#include "core/textfile.h"
#include "forms/tool_runs.h"
#include "tools/catalog_export.h"
#include "tools/file_picker.h"
#include "tools/line_io.h"
#include "tools/raster_type.h"
#include "tools/reregister.h"
#include "tools/shift.h"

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

// The window's key sentences for the files a run could not do.
inline constexpr std::string_view kUnknownFileType = "неизвестный тип файла!";
inline constexpr std::string_view kRemoveReadOnly = "Снимите с файлов атрибут < Только чтение >";
inline constexpr std::string_view kTempNotWritten = "не удалось записать временный файл!";
inline constexpr std::string_view kCatalogFormat = "Не правильный формат каталога координат!";

// The one line on standard error for a file not done (and the notes of one
// done): the file, the window's key sentence for it, and why. `failed` is
// the tool's sentence for a file it could not read or write (the shift's
// window calls it of an unknown type, the raster type change's asks to
// remove the read-only attribute).
void ReportFile(const FileReport& f, std::ostream& err, std::string_view failed) {
  for (const auto& w : f.warnings) err << f.path << " - примечание: " << w << '\n';
  switch (f.outcome) {
    case FileOutcome::kRewritten:
      return;
    case FileOutcome::kRefused:
      err << f.path << " - " << kUnknownFileType;
      if (!f.status.message().empty()) err << " (" << f.status.message() << ')';
      err << '\n';
      return;
    case FileOutcome::kSkipped:
      err << f.path << " - пропущен (" << ReasonOf(f) << ")\n";
      return;
    case FileOutcome::kCatalogError:
      err << f.path << " - " << kCatalogFormat << " (формат: №/Назв    X1    Y1    X2    Y2)\n";
      return;
    case FileOutcome::kNotDurable:
      err << f.path << " - перезаписан, но ещё не на диске (" << ReasonOf(f) << ")\n";
      return;
    default:
      if (f.status.code() == Status::Code::kBusy) {
        // Held by another program or run: that alone, not the tool's
        // sentence for a file it could not take.
        err << f.path << " - " << ReasonOf(f) << '\n';
      } else if (failed == kTempNotWritten) {
        // The re-registration names every copy it could not write so, as
        // its window does, whatever the machine lacked.
        err << f.path << " - " << failed << " ("
            << (IsMachineFault(f.status) ? MachineFaultText(f.status) : ReasonOf(f)) << ")\n";
      } else if (IsMachineFault(f.status)) {
        err << f.path << " - не записан: " << MachineFaultText(f.status) << '\n';
      } else if (f.status.code() == Status::Code::kReadOnly) {
        err << f.path << " - " << kRemoveReadOnly << " (" << ReasonOf(f) << ")\n";
      } else if (f.status.code() == Status::Code::kFormat) {
        // The file's content, not the medium: whatever the tool's sentence
        // for a file it could not write, this one is of a type it does not
        // know (an empty file, one line of 50 MB).
        err << f.path << " - " << kUnknownFileType << " (" << ReasonOf(f) << ")\n";
      } else {
        err << f.path << " - " << failed << " (" << ReasonOf(f) << ")\n";
      }
      return;
  }
}

// Tells each file as the run settles it. A standard error that cannot be
// written any more (a closed pipe) stops the run at the next file's border,
// as an interrupt does, so that it ends with its lists written instead of
// going on unheard.
class FileLines : public RunObserver {
 public:
  FileLines(std::ostream& err, std::string_view failed) : err_(err), failed_(failed) {}
  void FileDone(const FileReport& report) override {
    ReportFile(report, err_, failed_);
    err_.flush();
    if (!err_) RequestStop(0);
  }

 private:
  std::ostream& err_;
  std::string_view failed_;
};

// After the run: the later names of files already taken, and the files the
// run never reached.
void ReportRest(const RunOutcome& run, std::ostream& err) {
  // One write for all the lines: standard error writes each insertion at
  // once, and a stopped run lists thousands of files not reached (under
  // wine each write costs as much as a file of the run).
  std::string text;
  for (const auto& r : run.repeats) {
    text += r;
    text += " - взят один раз (тот же файл, что и имя перед ним)\n";
  }
  for (const auto& p : run.notReached) {
    text += p;
    text += " - не взят в работу\n";
  }
  err << text;
  err.flush();
}

// The done list as asked on the command line.
struct DoneList {
  std::string path;   // empty: none
  bool null = false;  // names ended by NUL instead of a line feed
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
    throw UsageError{
        "--done-list: имена с переводом строки не уместятся в список по одному в "
        "строке (дайте --null): " +
        broken};
  }
}

// The run's exit status; a standard output that could not be written fails
// the run as well, and so does a done list that could not be written. An
// interrupted run says how far it got and ends with the signal's status
// (130 for SIGINT, 143 for SIGTERM).
// The run's files were told as it went (FileLines). A dry run (`dry` on)
// writes no done list: it prints what it would have changed instead.
int Finish(const RunOutcome& run, const DoneList& doneList, Streams io,
           const DryRun* dry = nullptr) {
  const bool dryRun = dry != nullptr && dry->on;
  bool listed = dryRun || doneList.path.empty() || WriteDoneList(doneList, run, io.err);
  if (dryRun) PrintPlannedChanges(*dry, io.out);
  if (run.end == RunEnd::kInterrupted) {
    io.out << "Прервано: перезаписано файлов - " << RewrittenCount(run) << '\n';
    io.err << "planset-cli: прервано; не взято в работу файлов - " << run.notReached.size() << '\n';
  }
  ReportRest(run, io.err);
  if (dryRun) SayDryRun(*dry, io.out);
  int status = StatusOf(run);
  if (CheckedOutput(io) != kExitDone || !listed) status = kExitProblems;
  if (run.end != RunEnd::kInterrupted) return status;
  const int stopped = StopExitStatus();
  return stopped == kExitDone ? kExitProblems : stopped;
}

// The count line after a run: what it rewrote, or what a dry run would have.
std::string RewrittenLine(const DryRun& dry, int count) {
  return std::string(dry.on ? "Было бы перезаписано файлов - " : "Перезаписано файлов - ") +
         std::to_string(count);
}

struct ShiftOptions {
  std::string x, y;
  bool stopOnRefusal = false;
  bool noJournal = false;
  bool dryRun = false;
  DoneList doneList;
  std::vector<std::string> files;
};

int RunShift(const ShiftOptions& o, Streams io) {
  NumberOption("--x", o.x);
  NumberOption("--y", o.y);
  RequireFiles(o.files);
  CheckDoneList(o.doneList, o.files);
  WarnOptionLikeNames(o.files, io.err);
  ShiftOffsets offsets = ShiftOffsetsFrom(o.x, o.y);
  if (offsets.dX == 0 && offsets.dY == 0) {
    io.err << "planset-cli: не введено ни одного смещения (--x и --y оба 0)\n";
    return Finish(RunOutcome{}, o.doneList, io);
  }
  // A refused or unreadable file: go on with the next, or end the run
  // (--stop-on-refusal); a read-only file ends it.
  const FileDecision onRefusal = o.stopOnRefusal ? FileDecision::kStopRun : FileDecision::kSkip;
  TabRunPolicy policy;
  policy.refused = [onRefusal](const FileReport&) { return onRefusal; };
  policy.failed = policy.refused;
  policy.readOnly = [](const FileReport&) { return FileDecision::kStopRun; };
  FileLines lines(io.err, kUnknownFileType);
  DryRun dry{o.dryRun, nullptr};
  // A dry run writes nothing, its journal neither.
  RunJournalling journalling;
  if (!journalling.Start("shift", {"--x", o.x, "--y", o.y}, o.noJournal || o.dryRun, io)) {
    return kExitProblems;
  }
  RunContext context(o.dryRun ? RunFiles(dry) : journalling.files(), StopToken(), &lines);
  TabRunResult result = RunShift(context, o.files, offsets, policy);
  if (ShiftEndsWithSummary(result)) io.out << RewrittenLine(dry, result.out.rewritten) << '\n';
  return Finish(result.out, o.doneList, io, &dry);
}

struct RetypeOptions {
  std::string type;
  bool opaque = false;
  bool noJournal = false;
  bool dryRun = false;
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
  // A refused file is passed over; any other failure ends the run.
  TabRunPolicy policy;
  policy.refused = [](const FileReport&) { return FileDecision::kSkip; };
  policy.failed = [](const FileReport&) { return FileDecision::kStopRun; };
  policy.readOnly = policy.failed;
  FileLines lines(io.err, kRemoveReadOnly);
  DryRun dry{o.dryRun, nullptr};
  RunJournalling journalling;
  std::vector<std::string> options;
  if (!o.type.empty()) options = {"--type", o.type};
  if (o.opaque) options.push_back("--opaque");
  if (!journalling.Start("retype", options, o.noJournal || o.dryRun, io)) return kExitProblems;
  RunContext context(o.dryRun ? RunFiles(dry) : journalling.files(), StopToken(), &lines);
  TabRunResult result = RunRasterTypeChange(context, o.files, choice, policy);
  if (result.out.end == RunEnd::kCompleted)
    io.out << RewrittenLine(dry, result.out.rewritten) << '\n';
  return Finish(result.out, o.doneList, io, &dry);
}

struct ExportOptions {
  std::string catalog;
  bool dryRun = false;
  bool noJournal = false;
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

// The export's line for each file it passed over or stopped at. Standard
// output is flushed before each, so that the catalog's lines and the
// messages keep their order on a terminal.
class ExportLines : public RunObserver {
 public:
  ExportLines(Streams io, bool toFile) : io_(io), toFile_(toFile) {}
  void FileDone(const FileReport& f) override {
    if (f.outcome == FileOutcome::kRewritten) return;
    io_.out.flush();
    if (f.outcome == FileOutcome::kSkipped) {
      io_.err << f.path << " - пропущен (" << ReasonOf(f) << ")\n";
    } else {
      const std::string why = f.status.code() == Status::Code::kFormat
                                  ? "не файл регистрации ожидаемого вида"
                                  : ReasonOf(f);
      io_.err << f.path << " - выгрузка остановлена" << (toFile_ ? ", каталог не записан" : "")
              << " (" << why << ")\n";
    }
    io_.err.flush();
    if (!io_.err) RequestStop(0);
  }

 private:
  Streams io_;
  bool toFile_;
};

int RunExport(const ExportOptions& o, Streams io) {
  RequireFiles(o.files);
  const bool toFile = !o.catalog.empty();
  if (toFile) OutputGuard(o.files).Check("-o", o.catalog);
  WarnOptionLikeNames(o.files, io.err);
  ExportLines lines(io, toFile);
  DryRun dry{o.dryRun, nullptr};
  // A catalog file, new or in place of an earlier one, goes to the journal:
  // undo removes it or puts the earlier catalog back.
  RunJournalling journalling;
  if (toFile && !journalling.Start("export", {"-o", o.catalog}, o.noJournal || o.dryRun, io)) {
    return kExitProblems;
  }
  RunContext context(o.dryRun ? RunFiles(dry) : journalling.files(), StopToken(), &lines);
  ExportOutcome r;
  if (toFile) {
    // The catalog file takes its place only when it is complete.
    r = ExportCatalogFiles(context, o.files, o.catalog);
  } else {
    StreamSink sink(io.out);
    r = ExportPoints(context, o.files, sink);
  }
  if (r.end == RunEnd::kInterrupted) {
    // The catalog file, if any, keeps what it held.
    io.out.flush();
    io.err << "planset-cli: прервано; выгрузка закончилась перед " << r.failedPath
           << (toFile ? ", каталог не записан" : "") << '\n';
    SayDryRun(dry, io.out);
    CheckedOutput(io);
    return StopExitStatus();
  }
  if (r.end != RunEnd::kCompleted) {
    // A fault of a registration file has been told; one of the catalog's own
    // (it cannot be begun or take its place) is told here.
    if (r.failedPath.empty()) {
      io.out.flush();
      io.err << "planset-cli: каталог не записан: " << r.status.message() << '\n';
    }
    SayDryRun(dry, io.out);
    CheckedOutput(io);
    return kExitProblems;
  }
  if (dry.on) {
    // The catalog it would write, line by line (none to standard output).
    PrintPlannedChanges(dry, io.out);
    SayDryRun(dry, io.out);
  } else if (toFile) {
    for (const auto& w : r.warnings) io.err << o.catalog << " - примечание: " << w << '\n';
    io.out << "Усё!\n";
  }
  if (CheckedOutput(io) != kExitDone) return kExitProblems;
  return r.otherFiles == 0 ? kExitDone : kExitProblems;
}

struct ReregisterOptions {
  std::string catalog;
  bool dryRun = false;
  bool noJournal = false;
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
  // The window's rules: a file that is no raster table, unreadable or
  // read-only is passed over; a catalog error or a copy that cannot be
  // written ends the run.
  FileLines lines(io.err, kTempNotWritten);
  DryRun dry{o.dryRun, nullptr};
  RunJournalling journalling;
  if (!journalling.Start("reregister", {"--catalog", o.catalog}, o.noJournal || o.dryRun, io)) {
    return kExitProblems;
  }
  RunContext context(o.dryRun ? RunFiles(dry) : journalling.files(), StopToken(), &lines);
  ReregisterResult r = RunReregister(context, o.files, o.catalog, ReregisterPolicy{});
  RunOutcome& run = r.run.out;
  if (r.run.stop == TabRunStop::kNoCatalog) {
    io.err << o.catalog << " - не удалось прочитать каталог координат! (" << r.catalog.message()
           << ")\n";
  }
  if (ReregisterEndsWithSummary(r)) {
    io.out << (dry.on ? "Было бы перезаписано - " : "Перезаписано - ") << run.rewritten
           << " файлов,\nпропущено - " << run.skipped << " файлов.\n";
  }
  return Finish(run, o.doneList, io, &dry);
}

// The extensions --type takes, from the raster type table.
std::vector<std::string> RasterTypeExtensions() {
  std::vector<std::string> out;
  for (const RasterType& t : kRasterTypes) out.emplace_back(t.extension);
  return out;
}

const std::vector<std::string> kTabPatterns = {"*.tab"};

// The FILE arguments, --recursive and --files-from: one of them names the
// files.
std::shared_ptr<FileSources> AddTabSources(CLI::App* cmd, std::vector<std::string>& files,
                                           const char* help) {
  auto sources = std::make_shared<FileSources>();
  cmd->add_option("FILE", files, help);
  AddFileSourceOptions(cmd, *sources, "файлы регистрации (*.TAB)");
  return sources;
}

void AddDoneListOption(CLI::App* cmd, DoneList& list) {
  cmd->add_option("--done-list", list.path,
                  "Записать перезаписанные файлы, по одному в строке, в этот файл (для повторного "
                  "прогона по остальным после прерывания)");
  cmd->add_flag("--null", list.null,
                "Завершать каждое имя в списке сделанного знаком NUL вместо перевода строки");
}

}  // namespace

Runner AddShiftCommand(CLI::App& app, Streams io) {
  auto o = std::make_shared<ShiftOptions>();
  CLI::App* cmd = app.add_subcommand("shift", "Сдвинуть контрольные точки файлов регистрации");
  cmd->add_option("--x", o->x, "Смещение, прибавляемое к X (поле X=), метры")->required();
  cmd->add_option("--y", o->y, "Смещение, прибавляемое к Y (поле Y=), метры")->required();
  cmd->add_flag("--stop-on-refusal", o->stopOnRefusal,
                "Закончить прогон на первом непринятом файле (по умолчанию продолжать)");
  AddNoJournalFlag(cmd, o->noJournal);
  AddDoneListOption(cmd, o->doneList);
  AddDryRunOption(cmd, o->dryRun);
  auto sources = AddTabSources(cmd, o->files, "Файлы регистрации (*.TAB)");
  return [cmd, o, sources, io]() {
    if (!cmd->parsed()) return -1;
    o->files = GatherFiles(o->files, *sources, kTabPatterns, std::cin);
    return RunShift(*o, io);
  };
}

Runner AddRetypeCommand(CLI::App& app, Streams io) {
  auto o = std::make_shared<RetypeOptions>();
  CLI::App* cmd = app.add_subcommand("retype", "Сменить тип растра и прозрачность");
  cmd->add_option("--type", o->type,
                  "Новое расширение растра (по умолчанию строки File не меняются)")
      ->check(CLI::IsMember(RasterTypeExtensions()));
  cmd->add_flag("--opaque", o->opaque, "Убрать строки прозрачности (по умолчанию прозрачный)");
  AddNoJournalFlag(cmd, o->noJournal);
  AddDoneListOption(cmd, o->doneList);
  AddDryRunOption(cmd, o->dryRun);
  auto sources = AddTabSources(cmd, o->files, "Файлы регистрации (*.TAB)");
  return [cmd, o, sources, io]() {
    if (!cmd->parsed()) return -1;
    o->files = GatherFiles(o->files, *sources, kTabPatterns, std::cin);
    return RunRetype(*o, io);
  };
}

Runner AddExportCommand(CLI::App& app, Streams io) {
  auto o = std::make_shared<ExportOptions>();
  CLI::App* cmd =
      app.add_subcommand("export", "Выгрузить все контрольные точки в каталог координат");
  cmd->add_option("-o,--output", o->catalog, "Файл каталога (по умолчанию стандартный вывод)");
  AddNoJournalFlag(cmd, o->noJournal);
  AddDryRunOption(cmd, o->dryRun);
  auto sources = AddTabSources(cmd, o->files, "Файлы регистрации (*.TAB) в порядке каталога");
  return [cmd, o, sources, io]() {
    if (!cmd->parsed()) return -1;
    o->files = GatherFiles(o->files, *sources, kTabPatterns, std::cin);
    return RunExport(*o, io);
  };
}

Runner AddReregisterCommand(CLI::App& app, Streams io) {
  auto o = std::make_shared<ReregisterOptions>();
  CLI::App* cmd =
      app.add_subcommand("reregister", "Дать контрольным точкам новые координаты из каталога");
  cmd->add_option("--catalog", o->catalog, "Каталог: имя, старые X, Y, новые X, Y в каждой строке")
      ->required();
  AddNoJournalFlag(cmd, o->noJournal);
  AddDoneListOption(cmd, o->doneList);
  AddDryRunOption(cmd, o->dryRun);
  auto sources = AddTabSources(cmd, o->files, "Файлы регистрации (*.TAB)");
  return [cmd, o, sources, io]() {
    if (!cmd->parsed()) return -1;
    o->files = GatherFiles(o->files, *sources, kTabPatterns, std::cin);
    return RunReregister(*o, io);
  };
}

}  // namespace planset::cli
