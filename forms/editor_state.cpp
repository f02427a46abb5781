/*
 * Keeps the state of a window that edits the zoom limits of a workspace file, from loading the
 * range to rewriting the file. Activate fills the temporary path, the boxes and the action, which
 * Apply and ApplyConfirmed later pass to RewriteWorkspaceZoom, so it has to run before them. The
 * box texts are what the rewrite receives; the loaded and current floats serve the title and
 * Restore. ApplyConfirmed rehearses the rewrite to word its question and then goes through Apply,
 * whose result supplies the next action and caption.
 */
#include "forms/editor_state.h"

#include "core/file/dry_run.h"
#include "forms/run_questions.h"

#include "core/numbers.h"
#include "workspace/temp_name.h"
#include "workspace/zoom_line.h"
#include "workspace/zoom_scan.h"

namespace planset {
namespace {

constexpr char kShowWithin[] = "\"Показывать в пределах.\"";

double StepOf(ZoomBox box) { return box == ZoomBox::kMinimum ? 0.1 : 1.0; }

constexpr char kCr[] = "\r";

void ShowBadInput(Prompter& prompter) {
  prompter.Show("Ошибка записи на диск!",
                std::string("Ошибка в рабочем наборе - не хватает строк. ") + kCr +
                    "Перезапишите его средствами MapInfo " + kCr + "и повторите редактирование.",
                Icon::kExclamation, Buttons::kOk);
}

void ShowTempNotWritten(Prompter& prompter) {
  prompter.Show(
      "Ошибка создания файла!",
      std::string("Невозможно создать файл, т.к. ") + kCr + "диск или CD не доступен для записи.",
      Icon::kExclamation, Buttons::kOk);
}

void ShowWorkspaceChanged(Prompter& prompter) {
  prompter.Show("Сообщение об ошибке!",
                "Рабочий набор изменён другой программой во время работы; он не перезаписан.",
                Icon::kExclamation, Buttons::kOk);
}

void ShowNotReplaced(Prompter& prompter, const std::string& tempPath) {
  // "Cм." begins with a Latin C.
  prompter.Show("Ошибка записи на диск!",
                std::string("Невозможно перезаписать рабочий набор, т.к. ") + kCr +
                    "файл имеет атрибут ТОЛЬКО ДЛЯ ЧТЕНИЯ. " + kCr + "Cм. файл: " + tempPath,
                Icon::kExclamation, Buttons::kOk);
}

void ShowNumberTooLarge(Prompter& prompter, const std::string& text) {
  prompter.Show("Сообщение об ошибке!",
                "Граница масштаба " + text + " - слишком большое число (больше " +
                    kZoomNumberBound + "). Рабочий набор не перезаписан.",
                Icon::kExclamation, Buttons::kOk);
}

void ShowCount(Prompter& prompter, int count) {
  prompter.Show("OK", "Рабочий набор перезаписан! В наборе -" + IntText(count) + " растров.",
                Icon::kInformation, Buttons::kOk);
}

}  // namespace

std::string Command3Caption(ZoomAction action) {
  return std::string(action == ZoomAction::kTurnOff ? "Отменить: " : "Установить: ") + kShowWithin;
}

void WorkspaceEditorState::Activate(FileSystem& files, bool dialogCancelled,
                                    const std::string& dialogPath) {
  // After a Cancel lb1 is reused as the path, and it may hold kNoWorkspaceLabel from an earlier
  // activation. That label has no "." in it, so it yields no temporary name and the button ends up
  // disabled again.
  if (dialogCancelled) {
    workspacePath = lb1;
  } else {
    workspacePath = dialogPath;
    lb1 = dialogPath;
  }
  tempPath = WorkspaceTempName(workspacePath);
  lb2 = tempPath;
  // Set before the test below, so that a usable path enables the button again after an activation
  // that had disabled it.
  command3Enabled = true;
  if (lb2 == kNoWorkspaceTempName) {
    lb2 = kNoTempLabel;
    command3Enabled = false;
    // workspacePath was copied before this point, so it and tempPath keep their values while the
    // labels show the fixed texts.
    lb1 = kNoWorkspaceLabel;
  }

  ZoomScan scan = ScanWorkspaceZoom(files, workspacePath);
  // Without a range the boxes, the action and the caption keep what an earlier activation left
  // there; the title below depends on reachedEnd instead, so it can change even when no range was
  // found.
  if (scan.range) {
    text1 = NumberText(scan.range->minimum);
    text2 = NumberText(scan.range->maximum);
    loadedMinimum = currentMinimum = scan.range->minimum;
    loadedMaximum = currentMaximum = scan.range->maximum;
    // The action is the opposite of the state found in the file: limits that are off can be turned
    // on, limits in force can be turned off.
    action = scan.range->off ? ZoomAction::kTurnOn : ZoomAction::kTurnOff;
    command3Caption = Command3Caption(action);
  }
  if (scan.reachedEnd) label3 = kEstablishedLimitsTitle;
}

// Steps the number in the box text itself, so a typed value is the starting point: "10.5" in the
// minimum box with value 0 becomes 10.6, with value 2 it becomes 10.4. Any other value changes no
// text but still refreshes the current number and the title.
void WorkspaceEditorState::ScrollChanged(ZoomBox box, int value) {
  std::string& text = box == ZoomBox::kMinimum ? text1 : text2;
  if (value == 0) text = NumberText(ReadNumber(text) + StepOf(box));
  if (value == 2) text = NumberText(ReadNumber(text) - StepOf(box));
  // Narrowed to float like the loaded range, because the comparison below is exact. In double 0.2
  // + 0.1 gives 0.30000000000000004, which as a float equals 0.3, so such a residue does not pass
  // for a new limit.
  float number = static_cast<float>(ReadNumber(text));
  (box == ZoomBox::kMinimum ? currentMinimum : currentMaximum) = number;
  bool changed = currentMinimum != loadedMinimum || currentMaximum != loadedMaximum;
  label3 = changed ? kNewLimitsTitle : kEstablishedLimitsTitle;
}

// Changes the text alone: the current range follows at the next step of this box or at Apply, and
// the title is not recomputed here.
void WorkspaceEditorState::MinimumTextChanged(const std::string& text) {
  text1 = CommaAsDecimalPoint(text);
}

void WorkspaceEditorState::MaximumTextChanged(const std::string& text) {
  text2 = CommaAsDecimalPoint(text);
}

// Writes back the loaded floats, which are 0 until an activation has found a range. The action and
// the caption are not touched.
void WorkspaceEditorState::Restore() {
  text1 = NumberText(loadedMinimum);
  text2 = NumberText(loadedMaximum);
  label3 = kEstablishedLimitsTitle;
}

void ShowZoomRewrite(const ZoomRewriteResult& result, Prompter& prompter) {
  // A case that breaks goes on to the count message after the switch, one that returns ends
  // without it. An outcome given no case of its own lands in default.
  switch (result.outcome) {
    case FileOutcome::kRewritten:
    case FileOutcome::kNotDurable:  // rewritten all the same
      break;
    case FileOutcome::kRefused:
      ShowBadInput(prompter);
      return;
    case FileOutcome::kReplaceFailed:
      ShowNotReplaced(prompter, result.tempPath);
      break;
    case FileOutcome::kFailed:
      if (result.status.code() == Status::Code::kChanged) {
        // Nothing of the run's was written: no count to give.
        ShowWorkspaceChanged(prompter);
        return;
      }
      ShowTempNotWritten(prompter);
      break;
    default:
      if (result.status.code() == Status::Code::kBusy) {
        // Held by another program or run: nothing was read or written.
        prompter.Show("Ошибка записи на диск!", "Рабочий набор занят другой программой.",
                      Icon::kExclamation, Buttons::kOk);
        return;
      }
      ShowTempNotWritten(prompter);
      break;
  }
  ShowCount(prompter, result.count);
}

ZoomRewriteResult WorkspaceEditorState::Apply(RunContext& context, const std::string& dialogPath,
                                              Prompter& prompter) {
  // A number the zoom line cannot hold would go into every zoom line, and
  // the editor itself would then read none: said here, in the window's
  // words, before anything is touched.
  for (const std::string* text : {&text1, &text2}) {
    // A text that is no number passes this check on purpose and is left to RewriteWorkspaceZoom to
    // refuse.
    if (IsPlainNumber(*text) && !FitsInAZoomLine(*text)) {
      ShowNumberTooLarge(prompter, *text);
      ZoomRewriteResult refused;
      // The rewrite is not called here, so the result is filled by hand; it carries the unchanged
      // action because callers read the next action from the result.
      refused.action = action;
      refused.outcome = FileOutcome::kRefused;
      refused.status =
          Status::InvalidInput("граница масштаба «" + *text + "» - слишком большое число (больше " +
                               kZoomNumberBound + ")");
      return refused;
    }
  }
  // Taken over before the rewrite and whatever its outcome. The loaded range stays as read, so
  // later steps are still compared with the last activation that found one.
  if (IsPlainNumber(text1)) currentMinimum = static_cast<float>(ReadNumber(text1));
  if (IsPlainNumber(text2)) currentMaximum = static_cast<float>(ReadNumber(text2));
  // tempPath dates from the last Activate while dialogPath comes from the caller; the two belong
  // together only if the caller passes the path of that activation.
  ZoomRewriteResult result =
      RewriteWorkspaceZoom(context, {dialogPath, tempPath, text1, text2, action});
  ShowZoomRewrite(result, prompter);
  // Taken from the result after a failure too; action and caption change together so that the
  // button names what its next press does.
  action = result.action;
  command3Caption = Command3Caption(action);
  return result;
}

std::optional<ZoomRewriteResult> WorkspaceEditorState::ApplyConfirmed(
    RunContext& context, const std::string& dialogPath, Prompter& prompter,
    const std::function<bool()>& beforeRun) {
  // The trial runs over the dry file system but shares the stop object of the real run, so a stop
  // request reaches both.
  DryRunFileSystem dry(context.files);
  RunContext trial(dry, context.stop);
  const ZoomRewriteResult would =
      RewriteWorkspaceZoom(trial, {dialogPath, tempPath, text1, text2, action});
  // Only a trial that would rewrite leads to a question; after any other outcome Apply runs
  // directly and reports the reason itself.
  if (would.outcome == FileOutcome::kRewritten &&
      !ConfirmRun(prompter,
                  ZoomQuestionText(static_cast<size_t>(would.count), text1, text2, action))) {
    return std::nullopt;
  }
  // The callback is tested before it is called, since calling an empty std::function throws.
  if (would.outcome == FileOutcome::kRewritten && beforeRun && !beforeRun()) return std::nullopt;
  // Nothing of the trial is carried over: Apply does the rewrite afresh, and the count it shows is
  // its own.
  return Apply(context, dialogPath, prompter);
}

void ShowWorkspaceHintOnce(bool hintsWanted, bool& workspaceHintShown, Prompter& prompter) {
  // With hints switched off the flag stays unset, so the hint can still appear later in the run
  // once they are switched on.
  if (!hintsWanted || workspaceHintShown) return;
  prompter.Show("Редактирование рабочиего набора.",
                "Для снятия\\установки опции \"Показывать в пределах.\"\r\n"
                "        Можно выбрать только один рабочий набор.",
                Icon::kInformation, Buttons::kOk);
  workspaceHintShown = true;
}

}  // namespace planset
