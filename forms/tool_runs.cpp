/*
 * Conducts the operator's side of four tools: the shift, the raster type change, the
 * re-registration and the catalog export. Each takes or asks for its input, hands the paths to a
 * library run, and then turns the stop reason and the file reports into messages. A cancelled
 * dialog returns a default outcome before any run starts. ToolFlags carries state from one call to
 * the next, and Flag1 ties the re-registration to the export. Where an outcome has summaryShown,
 * it is set right after the closing message, so a caller can tell that the operator has already
 * seen it.
 */
#include "forms/tool_runs.h"

#include "forms/run_questions.h"

#include "core/file/file.h"
#include "core/numbers.h"
#include "core/text.h"
#include "forms/run_messages.h"

namespace planset {
namespace {

// Message texts here break their lines with a lone CR, the same separator JoinLines is given.
constexpr char kCr = '\r';

std::string InstructionsText() {
  return JoinLines({"  Установите  в полях \"X=\" и \"Y=\"  значения, на которые",
                    "необходимо изменить все координаты. Положительные",
                    "значения   будут   увеличивать  предыдущие   значения,",
                    "отрицательные - уменьшать,значение \"0\" - без изменений.",
                    "Поля \"Dx=\" и \"Dy=\" роли не играют и могут быть любыми.", "",
                    "           Для ввода с клавиатуры установите режим",
                    " \"ВВОД ПОЛЬЗОВАТЕЛЕМ\" - кнопка \"Размер 50х50\"."},
                   "\r");
}

std::string NoOffsetText() {
  return std::string("Не введено ни одного смещения") + kCr + "     в полях \"X=\" или \"Y=\".";
}

std::string ContinueQuestionText(std::string_view path) {
  return UnrecognisedFileText(path) + kCr + kCr + "                     Продолжить?";
}

// Says a fault of the machine (a full disk, a read-only file system, no
// descriptor or memory left) as its file is told: a full disk once a run,
// the others as they come. Every report goes on to the context's own
// observer.
class MachineFaults : public RunObserver {
 public:
  // Neither the prompter nor the next observer is owned; both must outlive this object. The next
  // observer may be null.
  MachineFaults(Prompter& prompter, RunObserver* next) : prompter_(prompter), next_(next) {}
  void FileDone(const FileReport& report) override {
    if (IsMachineFault(report.status)) {
      const bool room = IsOutOfRoom(report.status);
      // Two full-disk reports and one read-only file system give two messages: the second full
      // disk is silent because roomSaid_ is already set. The flag lives as long as the object, so
      // a new object per run makes it once a run.
      if (!room || !roomSaid_) ShowMachineFault(prompter_, report.path, report.status);
      roomSaid_ = roomSaid_ || room;
    }
    // Outside the fault test on purpose: the context's observer must receive successful files and
    // silenced faults as well.
    if (next_ != nullptr) next_->FileDone(report);
  }

 private:
  Prompter& prompter_;
  RunObserver* next_;
  bool roomSaid_ = false;
};

std::string ReregisterInformationText() {
  return JoinLines(
      {
          "1. Выбираем файлы привязки растров MapInfo.",
          "2. Выбираем текстовый файл с координатами точек ",
          "   привязки растров MapInfo в старой и в новой системах.",
          "Формат текстового файла должен быть следующим:",
          "В первом поле Название/номер точки без пробелов",
          "Затем X и Y в старой системе, затем X и Y в новой системе.",
          "Разделителями полей служат пробел/ы или символ табуляции.",
          "Задумывалась для того, чтобы перепривязать растры из,",
          " системы 42 года в местную (или наоборот).",
      },
      "\r");
}

void ShowCatalogFormatError(Prompter& prompter) {
  prompter.Show(std::string(kErrorTitle),
                std::string("Не правильный формат каталога координат!") + kCr +
                    "Формат: №/Назв    X1    Y1    X2    Y2",
                Icon::kError, Buttons::kOk);
}

void ShowTempFailure(Prompter& prompter, const std::string& path) {
  prompter.Show("Ошибка записи на диск!", path + " - не удалось записать временный файл!",
                Icon::kError, Buttons::kOk);
}

void ShowCatalogUnreadable(Prompter& prompter, const std::string& path) {
  prompter.Show(std::string(kErrorTitle), path + " - не удалось прочитать каталог координат!",
                Icon::kError, Buttons::kOk);
}

void ShowReregisterCompletion(Prompter& prompter, int rewritten, int skipped) {
  prompter.Show("Сообщение о завершении!",
                "Перезаписано - " + IntText(rewritten) + " файлов," + kCr + "пропущено - " +
                    IntText(skipped) + " файлов.",
                Icon::kInformation, Buttons::kOk);
}

std::string ExportInformationText() {
  return JoinLines({"1. Выбрать файлы регистрации растров MapInfo. ",
                    "2. Определить имя файла результатов работы.",
                    "Получим каталог координат всех точек привязки растров.",
                    "Задумывалась для того, чтобы перепривязать все растры из,",
                    " системы 42 года в местную (или наоборот)."},
                   "\r");
}

}  // namespace

// Decides whether a shift closes with the end-of-run message. A completed run does, even with
// nothing rewritten; an unfinished one does only if it was stopped, not interrupted, after at
// least one file was rewritten.
bool ShiftEndsWithSummary(const TabRunResult& result) {
  const RunOutcome& out = result.out;
  if (out.end == RunEnd::kCompleted) return true;
  if (out.end != RunEnd::kStopped || out.rewritten == 0) return false;
  switch (result.stop) {
    // A No to the question and a read-only file both stop the run by policy, and the last report
    // tells them apart. Three files rewritten and then a No gives the summary with 3; three files
    // and then a read-only one gives only the replacement failure. The empty test has to come
    // before back().
    case TabRunStop::kByPolicy:
      // Stopped at a read-only file: the replacement failure instead.
      return out.files.empty() || out.files.back().outcome != FileOutcome::kReplaceFailed;
    case TabRunStop::kBatchFailed:
    case TabRunStop::kMachineFault:
      return true;
    default:
      return false;
  }
}

RunOutcome ShiftFiles(RunContext& context, const std::vector<std::string>& paths,
                      ShiftOffsets offsets, Prompter& prompter) {
  // A read-only file ends the run; a refused or unreadable one asks whether
  // to go on.
  auto ask = [&prompter](const FileReport& report) {
    // Called while the run is waiting for the decision, for refused and failed files alike. Yes
    // skips this file and goes on to the next; No stops the run, leaving the files already
    // rewritten as they are.
    Answer a = prompter.Show(std::string(kErrorTitle), ContinueQuestionText(report.path),
                             Icon::kError, Buttons::kYesNo);
    return a == Answer::kYes ? FileDecision::kSkip : FileDecision::kStopRun;
  };
  TabRunPolicy policy;
  policy.refused = ask;
  policy.failed = ask;
  policy.readOnly = [](const FileReport&) { return FileDecision::kStopRun; };
  // The observer is placed between the run and the caller's own one, while the files and the stop
  // token are passed on unchanged. The new context points at this local object, so the object must
  // be declared first and outlive the run.
  MachineFaults faults(prompter, context.observer);
  RunContext told(context.files, context.stop, &faults);
  TabRunResult result = RunShift(told, paths, offsets, policy);
  // Repeats the test in ShiftEndsWithSummary from the other side: a stopped run that counts as a
  // replacement failure here gets no summary there. Change the two together, or the operator sees
  // both messages or neither.
  const bool readOnlyStop = (result.stop == TabRunStop::kByPolicy && !result.out.files.empty() &&
                             result.out.files.back().outcome == FileOutcome::kReplaceFailed) ||
                            result.stop == TabRunStop::kCopyFailed;
  if (readOnlyStop) ShowReplaceFailure(prompter);
  RunOutcome& out = result.out;
  // The end-of-run message after the last file, and after a No when files
  // were rewritten before it.
  if (ShiftEndsWithSummary(result)) {
    ShowEndOfRun(prompter, out.rewritten);
    out.summaryShown = true;
  }
  return out;
}

RunOutcome ShiftRasters(RunContext& context, ToolFlags& flags, std::string_view xText,
                        std::string_view yText, Prompter& prompter,
                        RegistrationFilePicker& picker) {
  // The first press in a program run only shows the instructions: no offsets are read and no files
  // are asked for. The work starts with the next press.
  if (!flags.shiftHintShown) {
    prompter.Show(std::string(kInformationTitle), InstructionsText(), Icon::kInformation,
                  Buttons::kOk);
    flags.shiftHintShown = true;
    return RunOutcome{};
  }
  return ShiftPickedFiles(context, xText, yText, prompter, picker);
}

RunOutcome ShiftPickedFiles(RunContext& context, std::string_view xText, std::string_view yText,
                            Prompter& prompter, RegistrationFilePicker& picker) {
  ShiftOffsets offsets = ShiftOffsetsFrom(xText, yText);
  // One offset other than zero is enough: X = 0 with Y = 5 goes on. The test comes before the
  // picker because picking can have effects of its own; a JournalStartingPicker starts the run's
  // journal there.
  if (offsets.dX == 0 && offsets.dY == 0) {
    prompter.Show(std::string(kErrorTitle), NoOffsetText(), Icon::kError, Buttons::kOk);
    return RunOutcome{};
  }
  auto paths = picker.Pick();
  // No value means that the selection was cancelled or that the picker refused to let the run
  // start. Either way nothing is said here.
  if (!paths) return RunOutcome{};
  return ShiftFiles(context, *paths, offsets, prompter);
}

RunOutcome ChangeRasterType(RunContext& context, const std::vector<std::string>& paths,
                            RasterTypeChoice choice, Prompter& prompter, const RunHooks& hooks) {
  // A refused file is told and passed over; any other failure ends the run.
  TabRunPolicy policy;
  // Unlike the shift, this asks nothing: the operator is told and the run goes on. Since a refusal
  // always skips, a stop by policy can come only from the two policies below.
  policy.refused = [&prompter](const FileReport& report) {
    prompter.Show(std::string(kErrorTitle), UnrecognisedFileText(report.path), Icon::kExclamation,
                  Buttons::kOk);
    return FileDecision::kSkip;
  };
  policy.failed = [](const FileReport&) { return FileDecision::kStopRun; };
  policy.readOnly = [](const FileReport&) { return FileDecision::kStopRun; };
  MachineFaults faults(prompter, context.observer);
  RunContext told(context.files, context.stop, &faults);
  TabRunResult result = RunRasterTypeChange(told, paths, choice, policy);
  RunOutcome& out = result.out;
  // The policies for failed and read-only files say nothing themselves, so their message is given
  // here, once the run has returned.
  if (result.stop == TabRunStop::kByPolicy || result.stop == TabRunStop::kCopyFailed) {
    ShowReplaceFailure(prompter);
  }
  // A run that ended early shows no summary and calls neither hook, even when files were rewritten
  // before the stop. The shift differs here and does report them.
  if (out.end != RunEnd::kCompleted) return out;
  // The hooks enclose the message: the first runs before it is shown, the second after Show has
  // returned. Either may be empty.
  if (hooks.beforeSummary) hooks.beforeSummary();
  ShowEndOfRun(prompter, out.rewritten);
  out.summaryShown = true;
  if (hooks.afterSummary) hooks.afterSummary();
  return out;
}

// Decides whether a re-registration closes with its counts. A run that stopped on a file still
// qualifies if that file was the last one: of three files, a failure on the third gives the
// summary, while a failure on the second leaves the third unreached and gives none.
bool ReregisterEndsWithSummary(const ReregisterResult& result) {
  const RunOutcome& out = result.run.out;
  switch (result.run.stop) {
    case TabRunStop::kNone:
      return out.end == RunEnd::kCompleted;
    case TabRunStop::kByPolicy:
    case TabRunStop::kCopyFailed:
    case TabRunStop::kMachineFault:
      return out.notReached.empty() && !out.files.empty() &&
             out.files.back().path == result.run.stoppedAt;
    default:
      return false;
  }
}

RunOutcome ReregisterFiles(RunContext& context, const std::vector<std::string>& registrationPaths,
                           const std::string& catalogPath, ToolFlags& flags, Prompter& prompter) {
  ReregisterResult result = RunReregister(context, registrationPaths, catalogPath);
  RunOutcome& out = result.run.out;
  // Without a catalog there is no file to report on, so this returns before the search through the
  // reports. Flag1 is set as for the other errors, which silences the information message of the
  // next export.
  if (result.run.stop == TabRunStop::kNoCatalog) {
    ShowCatalogUnreadable(prompter, catalogPath);
    flags.Flag1 = true;
    return out;
  }
  // The run stops at the first file it could not do: that one's message (a
  // file changed by another program meanwhile is passed over unsaid).
  for (const FileReport& f : out.files) {
    // Looks for the first report that deserves a message and stops there, so at most one is shown.
    // A failure with the code kChanged falls through to the continue and leaves Flag1 alone.
    if (f.outcome == FileOutcome::kCatalogError) {
      ShowCatalogFormatError(prompter);
    } else if (f.outcome == FileOutcome::kFailed && f.status.code() != Status::Code::kChanged) {
      ShowTempFailure(prompter, f.path);
    } else {
      continue;
    }
    flags.Flag1 = true;
    break;
  }
  // Comes after the loop, so an interrupted run can still have told of a file's error, but it gets
  // no counts.
  if (out.end == RunEnd::kInterrupted) return out;
  if (!ReregisterEndsWithSummary(result)) return out;
  ShowReregisterCompletion(prompter, out.rewritten, out.skipped);
  out.summaryShown = true;
  // A run that failed on its last file also leaves here as kCompleted. A caller that needs to know
  // of the failure has to look in the file reports, not at the end value.
  out.end = RunEnd::kCompleted;
  flags.Flag2 = true;
  return out;
}

RunOutcome ReregisterFromCatalog(RunContext& context, ToolFlags& flags, Prompter& prompter,
                                 FileDialog& dialog,
                                 const std::function<bool(const std::string&)>& beforeRun) {
  // Cleared before the first dialog, so even a cancelled re-registration makes the next export
  // show its information message again.
  flags.Flag1 = false;
  // Flag2 is set only when ReregisterFiles reaches its completion message, so cancelled and
  // broken-off attempts keep bringing this text back.
  if (!flags.Flag2) {
    prompter.Show(std::string(kInformationTitle), ReregisterInformationText(), Icon::kInformation,
                  Buttons::kOk);
  }
  std::vector<std::string> paths =
      dialog.Open(std::string(kReregisterOpenTitle), std::string(kTabFilter), true);
  if (paths.empty()) return RunOutcome{};
  std::vector<std::string> catalog =
      dialog.Open(std::string(kReregisterCatalogTitle), std::string(kTextFilter), false);
  if (catalog.empty()) return RunOutcome{};
  if (!ConfirmRun(prompter, ReregisterQuestionText(paths.size(), catalog.front())))
    return RunOutcome{};
  // The last step before the run, after both selections and the operator's confirmation, so a
  // cancelled conversation never triggers it. An empty function is skipped; one that returns false
  // ends the call with nothing run.
  if (beforeRun && !beforeRun(catalog.front())) return RunOutcome{};
  return ReregisterFiles(context, paths, catalog.front(), flags, prompter);
}

void ShowExportDone(Prompter& prompter) {
  prompter.Show("Сообщение об успешном завершении!", "Усё!", Icon::kInformation, Buttons::kOk);
}

ExportOutcome ExportCatalog(RunContext& context, ToolFlags& flags, Prompter& prompter,
                            FileDialog& dialog,
                            const std::function<bool(const std::string&)>& beforeRun) {
  if (!flags.Flag1) {
    prompter.Show(std::string(kInformationTitle), ExportInformationText(), Icon::kInformation,
                  Buttons::kOk);
  }
  std::vector<std::string> paths =
      dialog.Open(std::string(kExportOpenTitle), std::string(kTabFilter), true);
  if (paths.empty()) return ExportOutcome{};
  ExportOutcome out;
  // A single file that cannot be opened ends the export before the operator is asked for a catalog
  // name. The open file is then lent to the run as a raw pointer; the local result still owns it
  // and has to live until the run returns.
  if (paths.size() == 1) {
    // One file is opened before the catalog is asked for.
    auto opened = context.files.OpenForReading(paths[0]);
    if (!opened.ok()) return ExportFailed(paths[0], opened.status());
    std::string catalogPath = dialog.Save(std::string(kExportSaveTitle), std::string(kTextFilter));
    if (catalogPath.empty()) return ExportOutcome{};
    if (beforeRun && !beforeRun(catalogPath)) return ExportOutcome{};
    out = ExportCatalogFiles(context, paths, catalogPath, opened.value().get());
  } else {
    // With several files none is opened in advance, so an unreadable one comes to light only
    // during the run, after the catalog has been named.
    std::string catalogPath = dialog.Save(std::string(kExportSaveTitle), std::string(kTextFilter));
    if (catalogPath.empty()) return ExportOutcome{};
    if (beforeRun && !beforeRun(catalogPath)) return ExportOutcome{};
    out = ExportCatalogFiles(context, paths, catalogPath);
  }
  // An export that did not complete is returned without a message from here, and Flag1 keeps its
  // value, so the information text is shown again next time if it was shown now.
  if (out.end != RunEnd::kCompleted) return out;
  ShowExportDone(prompter);
  // Further exports skip the information message until a re-registration clears the flag.
  flags.Flag1 = true;
  return out;
}

}  // namespace planset
