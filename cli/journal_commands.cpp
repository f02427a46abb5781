// planset-cli history and undo, and the journal every rewriting command
// starts before it touches a file.
#include <ctime>
#include <iomanip>
#include <memory>
#include <sstream>

#include "cli/commands.h"
#include "cli/journalling.h"
#include "core/run_context.h"
#include "journal/journalled_files.h"
#include "journal/run_journal.h"
#include "journal/undo.h"

namespace planset::cli {

void AddNoJournalFlag(CLI::App* cmd, bool& off) {
  // `off` is written during parsing, after this function has returned, so it must live at least
  // that long.
  cmd->add_flag("--no-journal", off,
                "Не вести журнал операции (её нельзя будет отменить командой undo)");
}

RunJournalling::RunJournalling() : run_(FileSystem::Default()) {}
RunJournalling::~RunJournalling() = default;

bool RunJournalling::Start(const std::string& tool, std::vector<std::string> options, bool off,
                           Streams io, int undoes) {
  // Returns before the journal's directory is looked up, so a system without one does not hinder a
  // command run with --no-journal. files() can still be called afterwards.
  if (off) return true;
  const std::string dir = RunsDirectory();
  Status st = run_.Start(dir, tool, std::move(options), undoes);
  if (!st.ok()) {
    // With no directory known, the word "журнал" stands where the path would.
    io.err << "planset-cli: " << (dir.empty() ? std::string("журнал") : dir)
           << " - журнал операции не записан, операция не начата; без журнала её можно "
              "выполнить с --no-journal ("
           << MachineFaultText(st) << ")\n";
    return false;
  }
  return true;
}

FileSystem& RunJournalling::files() { return run_.files(); }

namespace {

std::string LocalTime(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
#ifdef _WIN32
  // The two systems' functions take their arguments in opposite order; both fill the caller's tm
  // instead of a shared static one.
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  std::ostringstream os;
  os << std::put_time(&tm, "%Y-%m-%d %H:%M:%S");
  return os.str();
}

// For display only: no quotes are added, so an option with a space in it looks like two.
// {"--keep", "5"} gives "--keep 5".
std::string Joined(const std::vector<std::string>& options) {
  std::string out;
  for (const auto& o : options) {
    if (!out.empty()) out += ' ';
    out += o;
  }
  return out;
}

// Reports a failure on io.err itself, so callers only turn it into an exit status and must not
// print it again.
Result<std::vector<RunRecord>> Runs(Streams io) {
  const std::string dir = RunsDirectory();
  if (dir.empty()) {
    io.err << "planset-cli: журнал операций - не найден (не заданы ни XDG_STATE_HOME, ни HOME)\n";
    return Status::NotFound("нет каталога журналов");
  }
  auto runs = ReadRuns(FileSystem::Default(), dir);
  if (!runs.ok()) {
    io.err << "planset-cli: " << dir << " - журнал операций не прочитан ("
           << MachineFaultText(runs.status()) << ")\n";
  }
  return runs;
}

struct HistoryOptions {
  // 0 means that nothing is pruned. The option accepts positive numbers only, so 0 always stands
  // for an option not given.
  int keep = 0;
};

// Pruning comes before the listing, so the table shows the runs that remain. If pruning fails, the
// command ends without a table.
int RunHistory(const HistoryOptions& o, Streams io) {
  if (o.keep > 0) {
    Result<size_t> pruned = PruneRuns(FileSystem::Default(), RunsDirectory(),
                                      JournalBound{static_cast<size_t>(o.keep)});
    if (!pruned.ok()) {
      io.err << "planset-cli: " << RunsDirectory() << " - старые журналы не удалены ("
             << MachineFaultText(pruned.status()) << ")\n";
      return kExitProblems;
    }
    io.out << "Удалено журналов - " << pruned.value() << '\n';
  }
  auto runs = Runs(io);
  if (!runs.ok()) return kExitProblems;
  if (runs.value().empty()) io.out << "Журнал операций пуст\n";
  for (const auto& r : runs.value()) {
    // Fields are separated by tabs. The last one, for a torn run, is added only when it applies,
    // so lines differ in their number of fields.
    io.out << r.number << '\t' << LocalTime(r.head.time) << '\t' << r.head.tool << '\t'
           << Joined(r.head.options) << "\tфайлов - " << r.files << '\t'
           << (r.undone ? "отменена" : "не отменена") << (r.torn ? "\tпрервана" : "") << '\n';
  }
  return CheckedOutput(io);
}

struct UndoOptions {
  // 0 asks for the default choice made in RunUndo; the check on RUN keeps a user from typing it.
  int run = 0;
  bool noJournal = false;
};

// How a file left by undo was changed since the run.
const char* ChangeWords(UndoChange change) {
  switch (change) {
    case UndoChange::kRemoved:
      return "файл удалён";
    case UndoChange::kMadeAgain:
      return "файл создан снова";
    // Leaves the switch for the general wording below, which also covers a value outside the
    // enumeration.
    case UndoChange::kContent:
      break;
  }
  return "его содержимое не то, что записала операция";
}

int RunUndo(const UndoOptions& o, Streams io) {
  auto runs = Runs(io);
  if (!runs.ok()) return kExitProblems;
  // Points into the vector held by `runs`, which must stay alive and unchanged while `target` is
  // used.
  const RunRecord* target = nullptr;
  for (const auto& r : runs.value()) {
    // The loop does not stop at a match, so the last one wins. With runs 1, 2, 3 and 3 already
    // undone, the default is 2; this is the latest run as long as ReadRuns lists them oldest
    // first.
    if (o.run == 0 ? !r.undone : r.number == o.run) target = &r;
  }
  if (target == nullptr) {
    if (o.run == 0) throw UsageError{"нет операции, которую можно отменить"};
    throw UsageError{"операции " + std::to_string(o.run) + " нет в журнале"};
  }
  // Only a run named by its number can get here, since the default choice passes over undone ones.
  if (target->undone) {
    throw UsageError{"операция " + std::to_string(target->number) + " уже отменена"};
  }
  // The list served to choose the run; its journal is now read again with the entries, which
  // UndoRun needs to restore the files.
  auto read = ReadRun(FileSystem::Default(), target->path, /*withEntries=*/true);
  if (!read.ok()) {
    io.err << "planset-cli: " << target->path << " - журнал операции не прочитан ("
           << MachineFaultText(read.status()) << ")\n";
    return kExitProblems;
  }
  const RunRecord& run = read.value();
  RunJournalling journalling;
  // The undo is journalled like any other rewriting run, with the number of the run it takes back.
  // If that journal cannot be started, no file has been changed yet.
  if (!journalling.Start("undo", {std::to_string(run.number)}, o.noJournal, io, run.number)) {
    return kExitProblems;
  }
  // Taken after Start, because files() gives the recording file system only from then on.
  RunContext context(journalling.files());
  UndoOutcome out = UndoRun(context, run);
  // Only files left as they are get a line of their own; restored ones appear just in the total
  // below.
  for (const auto& f : out.files) {
    if (f.result == UndoResult::kChangedSince) {
      io.err << f.path << " - изменён после операции " << run.number << " и оставлен как есть ("
             << ChangeWords(f.change) << ")\n";
    } else if (f.result == UndoResult::kFailed) {
      io.err << f.path << " - не восстановлен и оставлен как есть (" << MachineFaultText(f.status)
             << ")\n";
    }
  }
  io.out << "Отменена операция " << run.number << " (" << run.head.tool
         << "): восстановлено файлов - " << out.restored() << ", оставлено файлов - " << out.left()
         << '\n';
  // Both conditions are needed: an interrupted undo may have left no file on its list and still be
  // incomplete. Four files restored and one left also gives kExitProblems.
  int status = out.left() == 0 && !out.interrupted ? kExitDone : kExitProblems;
  // Failed output can only make the status worse; it never hides a problem found above.
  if (CheckedOutput(io) != kExitDone) status = kExitProblems;
  return status;
}

}  // namespace

Runner AddHistoryCommand(CLI::App& app, Streams io) {
  // Shared with the returned closure, because the parser fills the options after this function has
  // returned and the closure reads them later still.
  auto o = std::make_shared<HistoryOptions>();
  CLI::App* cmd = app.add_subcommand("history", "Показать журнал операций");
  cmd->add_option("--keep", o->keep, "Оставить журналы только N последних операций")
      ->check(CLI::PositiveNumber);
  return [cmd, o, io]() {
    // A negative status tells main that this command was not chosen, and it goes on to the next
    // runner.
    if (!cmd->parsed()) return -1;
    return RunHistory(*o, io);
  };
}

Runner AddUndoCommand(CLI::App& app, Streams io) {
  auto o = std::make_shared<UndoOptions>();
  CLI::App* cmd =
      app.add_subcommand("undo", "Отменить операцию (по умолчанию последнюю не отменённую)");
  // Without leading dashes the name makes a positional argument; left out, it keeps `run` at 0.
  cmd->add_option("RUN", o->run, "Номер операции (см. history)")->check(CLI::PositiveNumber);
  AddNoJournalFlag(cmd, o->noJournal);
  return [cmd, o, io]() {
    if (!cmd->parsed()) return -1;
    return RunUndo(*o, io);
  };
}

}  // namespace planset::cli
