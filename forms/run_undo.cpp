/*
 * Ties the windows' runs to their journals and takes the last run back. A rewriting run gets its
 * files through JournalStartingPicker, which starts the WindowJournal between the selection and
 * the first write; from then on the journal's file system is the recording one. UndoLastOperation
 * reads the list of runs, picks one not yet undone, asks, reads its entries and restores the files
 * under a journal of its own. The option lists written for a run are the ones RunDescription later
 * reads back, so both sides must agree on names and order.
 */
#include "forms/run_undo.h"

#include <ctime>
#include <utility>

#include "core/file/file.h"
#include "core/run_context.h"
#include "forms/run_questions.h"
#include "journal/journalled_files.h"
#include "journal/undo.h"

namespace planset {
namespace {

// An offset as given, with its sign.
std::string Signed(const std::string& text) {
  // "6125000" becomes "+6125000"; a text that already has a sign, the text "0" and an empty text
  // stay as they are.
  if (text.empty() || text[0] == '-' || text[0] == '+' || text == "0") return text;
  return "+" + text;
}

std::string Option(const RunHead& head, const std::string& name) {
  // The value is the element after the name. Stopping one short of the end means a name in last
  // place yields an empty string, and writing the bound as `i + 1` keeps it from wrapping on an
  // empty list.
  for (size_t i = 0; i + 1 < head.options.size(); ++i) {
    if (head.options[i] == name) return head.options[i + 1];
  }
  return {};
}

bool HasOption(const RunHead& head, const std::string& name) {
  for (const auto& o : head.options) {
    if (o == name) return true;
  }
  return false;
}

std::string LocalTime(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
#ifdef _WIN32
  // The two platform functions take their arguments in opposite order.
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  char buf[32];
  std::strftime(buf, sizeof buf, "%d.%m.%Y %H:%M:%S", &tm);
  return buf;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The reason is recognised by English phrases inside the status message, so rewording those
// messages where they are made would turn both cases into the general "changed after the
// operation".
const char* LeftWhy(const UndoFile& f) {
  if (f.result == UndoResult::kFailed) return "не удалось записать";
  const std::string& m = f.status.message();
  if (m.find("was removed") != std::string::npos) return "файл удалён";
  if (m.find("was made again") != std::string::npos) return "файл создан снова";
  return "изменён после операции";
}

}  // namespace

WindowJournal::WindowJournal(FileSystem& files, std::string directory)
    : run_(files), directory_(directory.empty() ? RunsDirectory() : std::move(directory)) {}
WindowJournal::~WindowJournal() = default;

std::string JournalNotWrittenText(const std::string& reason) {
  return "Журнал операции не записан, операция не начата.\r\r(" + reason + ")";
}

bool WindowJournal::Start(Prompter& prompter, const std::string& tool,
                          std::vector<std::string> options, int undoes) {
  // On failure the operator is told here, so callers only need to stop and should not show a
  // second message.
  Status st = run_.Start(directory_, tool, std::move(options), undoes);
  if (!st.ok()) {
    prompter.Show(std::string(kUndoTitle), JournalNotWrittenText(MachineFaultText(st)),
                  Icon::kError, Buttons::kOk);
    return false;
  }
  return true;
}

// Every override in the class asks this function anew on each call, so a run context made from the
// WindowJournal before Start uses the journalled file system afterwards.
FileSystem& WindowJournal::files() { return run_.files(); }

std::optional<std::vector<std::string>> JournalStartingPicker::Pick() {
  std::optional<std::vector<std::string>> files = inner_.Pick();
  // A cancelled selection leaves before the journal is started, so it creates no record of a run
  // that did nothing.
  if (!files) return files;
  // A journal that cannot be started is returned as a cancelled selection, which keeps the run
  // from getting any files to rewrite.
  if (!journal_.Start(prompter_, tool_, options_)) return std::nullopt;
  return files;
}

std::vector<std::string> ShiftJournalOptions(const std::string& x, const std::string& y) {
  return {"--x", x, "--y", y};
}

// Only departures are recorded: no "--type" when the code has no extension, and "--opaque" only
// without transparency. RunDescription reads these absences back as "прежний" and "прозрачный".
std::vector<std::string> RasterTypeJournalOptions(RasterTypeChoice choice) {
  std::vector<std::string> options;
  const std::string_view type = RasterTypeExtension(choice.RasterTypeCode);
  if (!type.empty()) options = {"--type", std::string(type)};
  if (!choice.Ch1) options.push_back("--opaque");
  return options;
}

std::string RunDescription(const RunHead& head) {
  if (head.tool == "shift") {
    return "Сдвиг растров по осям X и Y: X = " + Signed(Option(head, "--x")) +
           ", Y = " + Signed(Option(head, "--y"));
  }
  if (head.tool == "retype") {
    const std::string type = Option(head, "--type");
    return "Изменение типа растра: тип " + (type.empty() ? std::string("прежний") : Upper(type)) +
           (HasOption(head, "--opaque") ? ", непрозрачный" : ", прозрачный");
  }
  if (head.tool == "undo") return "Отмена операции " + std::to_string(head.undoes);
  // A tool without wording of its own is shown by its name and raw options, so a new tool still
  // gets a readable question.
  std::string text = head.tool;
  for (const auto& o : head.options) text += " " + o;
  return text;
}

std::string UndoQuestionText(const RunRecord& run) {
  return "Отменить операцию " + std::to_string(run.number) + " от " + LocalTime(run.head.time) +
         "?\r\r" + RunDescription(run.head) + "\rФайлов - " + std::to_string(run.files) +
         (run.torn ? " (операция была прервана)" : "") +
         "\r\rФайлы, изменённые после неё, останутся как есть.";
}

std::string UndoEndText(size_t restored, size_t left, const std::vector<std::string>& leftLines) {
  std::string text = "Восстановлено файлов - " + std::to_string(restored) +
                     "\rОставлено файлов - " + std::to_string(left);
  for (const auto& l : leftLines) text += "\r" + l;
  // With 12 files left and 10 lines given, the dots show that the list is cut short.
  if (left > leftLines.size()) text += "\r...";
  return text;
}

void UndoLastOperation(Prompter& prompter, FileSystem& files, const std::string& directory) {
  // The directory is settled once, so the undo's own journal goes to the same place the runs were
  // read from.
  const std::string dir = directory.empty() ? RunsDirectory() : directory;
  auto runs = ReadRuns(files, dir);
  if (!runs.ok()) {
    prompter.Show(std::string(kUndoTitle),
                  "Журнал операций не прочитан.\r\r(" + MachineFaultText(runs.status()) + ")",
                  Icon::kError, Buttons::kOk);
    return;
  }
  const RunRecord* last = nullptr;
  for (const auto& r : runs.value()) {
    // The last match wins, so the choice rests on the order in which ReadRuns returns the runs.
    // The pointer refers into `runs`, which must stay alive and unchanged until the function ends.
    if (!r.undone) last = &r;
  }
  if (last == nullptr) {
    prompter.Show(std::string(kUndoTitle), "Нет операции, которую можно отменить.",
                  Icon::kInformation, Buttons::kOk);
    return;
  }
  if (prompter.Show(std::string(kUndoTitle), UndoQuestionText(*last), Icon::kQuestion,
                    Buttons::kYesNoDefaultNo) != Answer::kYes) {
    return;
  }
  // The file entries are requested only after Yes, and before the undo's journal starts, so an
  // unreadable record ends the operation with nothing written.
  auto read = ReadRun(files, last->path, /*withEntries=*/true);
  if (!read.ok()) {
    prompter.Show(std::string(kUndoTitle),
                  "Журнал операции не прочитан.\r\r(" + MachineFaultText(read.status()) + ")",
                  Icon::kError, Buttons::kOk);
    return;
  }
  WindowJournal journal(files, dir);
  // Started before any file is restored; the run's number is recorded both as the option and as
  // the run being undone. If the journal fails, Start has already told the operator.
  if (!journal.Start(prompter, "undo", {std::to_string(last->number)}, last->number)) return;
  // Made from the journal's file system after a successful Start, so that the restores are
  // themselves journalled.
  RunContext context(journal.files());
  UndoOutcome out = UndoRun(context, read.value());
  std::vector<std::string> leftLines;
  for (const auto& f : out.files) {
    // Only the first ten files left are listed, to keep the message box short; the totals come
    // from the outcome and still count the rest.
    if ((f.result == UndoResult::kChangedSince || f.result == UndoResult::kFailed) &&
        leftLines.size() < 10) {
      leftLines.push_back(f.path + " - " + LeftWhy(f));
    }
  }
  prompter.Show(std::string(kUndoTitle), UndoEndText(out.restored(), out.left(), leftLines),
                out.left() == 0 ? Icon::kInformation : Icon::kExclamation, Buttons::kOk);
}

}  // namespace planset
