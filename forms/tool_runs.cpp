#include "forms/tool_runs.h"

#include "core/file/file.h"
#include "core/text.h"
#include "tools/run_messages.h"

namespace planset {
namespace {

constexpr char kCr = '\r';

std::string InstructionsText() {
  return JoinLines({"  Установите  в полях \"X=\" и \"Y=\"  значения, на которые",
                    "необходимо изменить все координаты. Положительные",
                    "значения   будут   увеличивать  предыдущие   значения,",
                    "отрицательные - уменьшать,значение \"0\" - без изменений.",
                    "Поля \"Dx=\" и \"Dy=\" роли не играют и могут быть любыми.",
                    "",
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
  MachineFaults(Prompter& prompter, RunObserver* next) : prompter_(prompter), next_(next) {}
  void FileDone(const FileReport& report) override {
    if (IsMachineFault(report.status)) {
      const bool room = IsOutOfRoom(report.status);
      if (!room || !roomSaid_) ShowMachineFault(prompter_, report.path, report.status);
      roomSaid_ = roomSaid_ || room;
    }
    if (next_ != nullptr) next_->FileDone(report);
  }

 private:
  Prompter& prompter_;
  RunObserver* next_;
  bool roomSaid_ = false;
};

}  // namespace

bool ShiftEndsWithSummary(const TabRunResult& result) {
  const RunOutcome& out = result.out;
  if (out.end == RunEnd::kCompleted) return true;
  if (out.end != RunEnd::kStopped || out.rewritten == 0) return false;
  switch (result.stop) {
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
    Answer a = prompter.Show(std::string(kErrorTitle), ContinueQuestionText(report.path),
                             Icon::kError, Buttons::kYesNo);
    return a == Answer::kYes ? FileDecision::kSkip : FileDecision::kStopRun;
  };
  TabRunPolicy policy;
  policy.refused = ask;
  policy.failed = ask;
  policy.readOnly = [](const FileReport&) { return FileDecision::kStopRun; };
  MachineFaults faults(prompter, context.observer);
  RunContext told(context.files, context.stop, &faults);
  TabRunResult result = RunShift(told, paths, offsets, policy);
  const bool readOnlyStop =
      (result.stop == TabRunStop::kByPolicy && !result.out.files.empty() &&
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
  if (offsets.dX == 0 && offsets.dY == 0) {
    prompter.Show(std::string(kErrorTitle), NoOffsetText(), Icon::kError, Buttons::kOk);
    return RunOutcome{};
  }
  auto paths = picker.Pick();
  if (!paths) return RunOutcome{};
  return ShiftFiles(context, *paths, offsets, prompter);
}

RunOutcome ChangeRasterType(RunContext& context, const std::vector<std::string>& paths,
                            RasterTypeChoice choice, Prompter& prompter, const RunHooks& hooks) {
  // A refused file is told and passed over; any other failure ends the run.
  TabRunPolicy policy;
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
  if (result.stop == TabRunStop::kByPolicy || result.stop == TabRunStop::kCopyFailed) {
    ShowReplaceFailure(prompter);
  }
  if (out.end != RunEnd::kCompleted) return out;
  if (hooks.beforeSummary) hooks.beforeSummary();
  ShowEndOfRun(prompter, out.rewritten);
  out.summaryShown = true;
  if (hooks.afterSummary) hooks.afterSummary();
  return out;
}

}  // namespace planset
