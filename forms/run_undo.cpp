/*
 * Journals the windows' bulk runs and takes the last one back. WindowJournal has to start before
 * an operation writes; its option lists are what RunDescription later reads to put the run into
 * words. WindowUndo works in three steps: Ask finds and confirms the run and opens a journal for
 * the undo itself, Run restores the files, and ShowEnd reports with the count that Ask stored.
 * UndoLastOperation strings these steps together.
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
  // Works on the text without parsing it: "50" becomes "+50", while "-50.5" and "0" stay. An empty
  // text, from an option that is absent, gets no lone plus.
  if (text.empty() || text[0] == '-' || text[0] == '+' || text == "0") return text;
  return "+" + text;
}

// The options are a flat list in which a name is followed by its value. The loop stops one short
// of the end, because a name in last place has no value to return. Absent and empty values look
// the same to the caller.
std::string Option(const RunHead& head, const std::string& name) {
  for (size_t i = 0; i + 1 < head.options.size(); ++i) {
    if (head.options[i] == name) return head.options[i + 1];
  }
  return {};
}

// For switches that carry no value, such as "--opaque"; unlike Option it also looks at the last
// element, where such a switch may stand.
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
  // The two platforms take the arguments in opposite order. Both forms fill the caller's own `tm`,
  // not a buffer shared with other calls.
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  // The format gives 19 characters for a four-digit year, such as 01.02.2024 03:04:05, plus the
  // terminator.
  char buf[32];
  std::strftime(buf, sizeof buf, "%d.%m.%Y %H:%M:%S", &tm);
  return buf;
}

// Changes ASCII letters only; the bytes of UTF-8 letters outside ASCII pass through untouched.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

const char* LeftWhy(const UndoFile& f) {
  // A failed write is tested first, since it is the reason whatever had happened to the file
  // before. After that the kind of change decides, and changed content takes the general text at
  // the end.
  if (f.result == UndoResult::kFailed) return "не удалось записать";
  switch (f.change) {
    case UndoChange::kRemoved:
      return "файл удалён";
    case UndoChange::kMadeAgain:
      return "файл создан снова";
    case UndoChange::kContent:
      break;
  }
  return "изменён после операции";
}

}  // namespace

// An empty `directory` selects the usual RunsDirectory(); WindowUndo follows the same rule, so by
// default both work on the same journals.
WindowJournal::WindowJournal(FileSystem& files, std::string directory)
    : run_(files), directory_(directory.empty() ? RunsDirectory() : std::move(directory)) {}
WindowJournal::~WindowJournal() = default;

std::string JournalNotWrittenText(const std::string& reason) {
  return "Журнал операции не записан, операция не начата.\r\r(" + reason + ")";
}

// The box has already been shown when this returns false, so the caller only has to give up the
// operation before it writes anything.
bool WindowJournal::Start(Prompter& prompter, const std::string& tool,
                          std::vector<std::string> options, int undoes) {
  Status st = run_.Start(directory_, tool, std::move(options), undoes);
  if (!st.ok()) {
    prompter.Show(std::string(kUndoTitle), JournalNotWrittenText(MachineFaultText(st)),
                  Icon::kError, Buttons::kOk);
    return false;
  }
  return true;
}

// The undo passes this file system to its run context in place of the plain one; an operation has
// to write through it to take part in the journal.
FileSystem& WindowJournal::files() { return run_.files(); }

// The journal starts only once files are chosen, so a cancelled selection leaves none behind. A
// journal that cannot start is returned as a cancelled selection, which keeps the tool from going
// ahead without one.
std::optional<std::vector<std::string>> JournalStartingPicker::Pick() {
  std::optional<std::vector<std::string>> files = inner_.Pick();
  if (!files) return files;
  if (!journal_.Start(prompter_, tool_, options_)) return std::nullopt;
  return files;
}

// The names must match those RunDescription looks up, or the undo question loses the values. The
// same holds for the other option lists below.
std::vector<std::string> ShiftJournalOptions(const std::string& x, const std::string& y) {
  return {"--x", x, "--y", y};
}

std::vector<std::string> RasterTypeJournalOptions(RasterTypeChoice choice) {
  std::vector<std::string> options;
  const std::string_view type = RasterTypeExtension(choice.RasterTypeCode);
  // The assignment replaces the whole list, so "--opaque" has to be added after it. With no
  // extension for the code, "--type" is left out and the description says "прежний"; transparency
  // is implied by the absence of "--opaque".
  if (!type.empty()) options = {"--type", std::string(type)};
  if (!choice.Ch1) options.push_back("--opaque");
  return options;
}

std::vector<std::string> RegisterJournalOptions(const SheetSettings& settings) {
  return {"--scale", std::to_string(settings.chosenScale()), "--dpi",
          std::to_string(settings.chosenResolution())};
}

std::vector<std::string> ZoomJournalOptions(const std::string& minimum, const std::string& maximum,
                                            bool off, const std::string& workspace) {
  // The workspace must stay last: it has no name of its own, and RunDescription takes it from the
  // end of the list.
  return {"--min", minimum, "--max", maximum, off ? "--off" : "--on", workspace};
}

// Chooses the wording by the tool's name and fills it from the recorded options. A tool without
// wording of its own falls through to its name and options joined by spaces, so a new one still
// gets a readable line.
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
  if (head.tool == "register") {
    return "Регистрация растров: масштаб 1:" + Option(head, "--scale") + ", " +
           Option(head, "--dpi") + " точек на дюйм";
  }
  if (head.tool == "reregister") return "Перепривязка по каталогу " + Option(head, "--catalog");
  if (head.tool == "export") return "Выгрузка в каталог координат " + Option(head, "-o");
  if (head.tool == "zoom") {
    return "Пределы показа рабочего набора " +
           (head.options.empty() ? std::string() : head.options.back()) + ": от " +
           Option(head, "--min") + " до " + Option(head, "--max") +
           (HasOption(head, "--off") ? ", выключены" : ", включены");
  }
  if (head.tool == "clean") return "Удаление оставленных копий";
  // The number comes from the record's own field, not from its options.
  if (head.tool == "undo") return "Отмена операции " + std::to_string(head.undoes);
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
  // `left` counts every file left, `leftLines` only those listed: 14 left with 10 lines ends in
  // "...", 10 with 10 does not.
  if (left > leftLines.size()) text += "\r...";
  return text;
}

WindowUndo::WindowUndo(FileSystem& files, std::string directory)
    : files_(files), directory_(directory.empty() ? RunsDirectory() : std::move(directory)) {}

// Each way out with false has either shown a box or had No for an answer. `run_` is set only on
// the way to true.
bool WindowUndo::Ask(Prompter& prompter) {
  auto runs = ReadRuns(files_, directory_);
  if (!runs.ok()) {
    prompter.Show(std::string(kUndoTitle),
                  "Журнал операций не прочитан.\r\r(" + MachineFaultText(runs.status()) + ")",
                  Icon::kError, Buttons::kOk);
    return false;
  }
  // The last record not yet undone wins, so the choice rests on the order in which ReadRuns
  // returns them. `last` points into `runs`, which has to stay alive and unchanged until the end
  // of the function.
  const RunRecord* last = nullptr;
  for (const auto& r : runs.value()) {
    if (!r.undone) last = &r;
  }
  if (last == nullptr) {
    prompter.Show(std::string(kUndoTitle), "Нет операции, которую можно отменить.",
                  Icon::kInformation, Buttons::kOk);
    return false;
  }
  if (prompter.Show(std::string(kUndoTitle), UndoQuestionText(*last), Icon::kQuestion,
                    Buttons::kYesNoDefaultNo) != Answer::kYes) {
    return false;
  }
  // The entries are requested only after a Yes, as the question does not need them. Reading them
  // before the undo's journal starts means that an unreadable record leaves no journal of an undo
  // that never ran.
  auto read = ReadRun(files_, last->path, /*withEntries=*/true);
  if (!read.ok()) {
    prompter.Show(std::string(kUndoTitle),
                  "Журнал операции не прочитан.\r\r(" + MachineFaultText(read.status()) + ")",
                  Icon::kError, Buttons::kOk);
    return false;
  }
  journal_ = std::make_unique<WindowJournal>(files_, directory_);
  // The number is passed twice: as an option, and as the run that this one undoes. After a failure
  // the journal is dropped, so a later Run finds none and does nothing.
  if (!journal_->Start(prompter, "undo", {std::to_string(last->number)}, last->number)) {
    journal_.reset();
    return false;
  }
  run_ = std::move(read.value());
  // Kept for ShowEnd, which works out from it how many files an interrupted undo did not reach.
  count_ = UndoFileCount(*run_);
  return true;
}

UndoOutcome WindowUndo::Run(StopToken stop, RunObserver* observer) {
  // Without a successful Ask there is nothing to restore, and an empty outcome is returned.
  if (!run_ || !journal_) return {};
  // Goes through the journal's file system, so the undo is recorded like other operations.
  RunContext context(journal_->files(), std::move(stop), observer);
  return UndoRun(context, *run_);
}

void WindowUndo::ShowEnd(Prompter& prompter, const UndoOutcome& out) const {
  std::vector<std::string> leftLines;
  for (const auto& f : out.files) {
    // Lists at most ten files, each with its reason, to keep the box readable; the totals still
    // come from the whole outcome.
    if ((f.result == UndoResult::kChangedSince || f.result == UndoResult::kFailed) &&
        leftLines.size() < 10) {
      leftLines.push_back(f.path + " - " + LeftWhy(f));
    }
  }
  std::string text = UndoEndText(out.restored(), out.left(), leftLines);
  if (out.interrupted) {
    // Replaces the whole text, so the reasons for single files are not shown. With 12 files
    // counted and 5 in the outcome, 7 were not reached. The subtraction is unsigned and needs
    // `out.files` to be no longer than `count_`.
    text = UndoInterruptedText(out.restored(), out.left(), count_ - out.files.size());
  }
  prompter.Show(std::string(kUndoTitle), text,
                out.left() == 0 && !out.interrupted ? Icon::kInformation : Icon::kExclamation,
                Buttons::kOk);
}

std::string UndoInterruptedText(size_t restored, size_t left, size_t notReached) {
  return "Отмена прервана.\r\rВосстановлено файлов - " + std::to_string(restored) +
         "\rОставлено файлов - " + std::to_string(left) + "\rНе обработано файлов - " +
         std::to_string(notReached) + " (в них осталось то, что записала операция)";
}

void UndoLastOperation(Prompter& prompter, FileSystem& files, const std::string& directory) {
  WindowUndo undo(files, directory);
  // Ask has already told the operator why, so nothing more is shown.
  if (!undo.Ask(prompter)) return;
  undo.ShowEnd(prompter, undo.Run());
}

}  // namespace planset
