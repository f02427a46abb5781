// The workspace editor's model: everything the editor window shows and every
// rule behind its controls, as plain data. The window calls one operation per
// event and then copies the fields below into its controls; it decides
// nothing itself.
//
// Controls: Text1 (minimum) with the scroll bar VS1, Text2 (maximum) with VS2,
// the title label Label3, the labels lb1 (workspace) and lb2 (temporary
// file), the button Command3 (apply) and Command8 ("Вернуть").
#pragma once

#include <functional>

#include <optional>
#include <string>
#include <string_view>

#include "core/file/file.h"
#include "core/prompter.h"
#include "core/run_context.h"
#include "workspace/zoom_action.h"
#include "workspace/zoom_rewrite.h"

namespace planset {

// Label3 as designed, before the first workspace was read to its end.
inline constexpr std::string_view kDesignLimitsTitle =
    "Установленные пределы отображения растров       ";
// Label3 while the boxes hold the range read from the workspace.
inline constexpr std::string_view kEstablishedLimitsTitle =
    " Установленные пределы отображения растров       ";
// Label3 once a stepped range differs from the one read.
inline constexpr std::string_view kNewLimitsTitle = " Новые пределы отображения растров";
// lb1 and lb2 when the chosen path names no workspace.
inline constexpr std::string_view kNoWorkspaceLabel = "Не выбран!";
inline constexpr std::string_view kNoTempLabel = "Нет!";

// The caption of Command3 for an action: "Установить: " or "Отменить: "
// followed by "Показывать в пределах." in double quotes. kNone (no zoom line
// read yet) has the kTurnOn caption, which is also the design caption.
std::string Command3Caption(ZoomAction action);

// The box a scroll bar steps: VS1 steps Text1 by 0.1, VS2 steps Text2 by 1.
enum class ZoomBox { kMinimum, kMaximum };

// The resting value of VS1 and VS2 (range 0 to 2). The upper arrow moves the
// bar to 0 and increases the number, the lower arrow moves it to 2 and
// decreases it; the window then sets the bar back to this value.
inline constexpr int kScrollRest = 1;

struct WorkspaceEditorState {
  // Shown by the window.
  std::string lb1;    // the workspace path, or kNoWorkspaceLabel
  std::string lb2;    // the temporary path, or kNoTempLabel
  std::string text1;  // the minimum box
  std::string text2;  // the maximum box
  std::string label3 = std::string(kDesignLimitsTitle);
  std::string command3Caption = Command3Caption(ZoomAction::kTurnOn);
  bool command3Enabled = true;

  // Held for the next operations.
  std::string workspacePath;
  std::string tempPath;  // WorkspaceTempName(workspacePath), also when lb2 says kNoTempLabel
  ZoomAction action = ZoomAction::kNone;
  float loadedMinimum = 0;  // the range read at the last activation that found one
  float loadedMaximum = 0;
  float currentMinimum = 0;  // the range last stepped or applied
  float currentMaximum = 0;

  // Each time the window becomes active, the first show included, with the
  // file selection dialog's outcome (`dialogCancelled`: its otmena;
  // `dialogPath`: its path label text), the workspace read on `files`.
  // Needs nothing else; shows no message.
  // Gives: the workspace path (lb1's text after a Cancel, else the dialog's
  // path, then shown in lb1) and its temporary path; Command3 disabled with
  // lb1 and lb2 saying so when the path holds no "." at or after its second
  // character; the boxes, the loaded and current range and the action (and
  // caption: kTurnOn for a range that is off, kTurnOff for one in force) from
  // the workspace's zoom lines when it has any, all kept otherwise; Label3
  // kEstablishedLimitsTitle when the whole workspace was read.
  void Activate(FileSystem& files, bool dialogCancelled, const std::string& dialogPath);

  // A change of VS1 or VS2 to `value` (0: up, 2: down, kScrollRest: no
  // step; the window sets the bar back to kScrollRest afterwards). Gives the
  // box stepped by its step (a box without a number counts as 0), the
  // current minimum or maximum its number, and Label3 kNewLimitsTitle when
  // the current range departs from the loaded one, kEstablishedLimitsTitle
  // otherwise.
  void ScrollChanged(ZoomBox box, int value);

  // A change of Text1 or Text2 to `text`: taken with a decimal comma as the
  // point it means (CommaAsDecimalPoint), so "10,5" becomes "10.5" in the
  // box; nothing else is checked here (the rewrite refuses a text that is no
  // number).
  void MinimumTextChanged(const std::string& text);
  void MaximumTextChanged(const std::string& text);

  // Command8 ("Вернуть"): the boxes get the loaded range again and Label3
  // kEstablishedLimitsTitle. The current range stays as it is.
  void Restore();

  // Command3: a box holding a number too large for a zoom line
  // (FitsInAZoomLine) is refused first: "Сообщение об ошибке!" naming it,
  // nothing read or written, the range, the action and the caption kept
  // (kRefused). Otherwise the current range takes the boxes' numbers where
  // they are numbers; then the workspace `dialogPath` (the file selection dialog's path
  // label text) is rewritten through tempPath with the box texts as they
  // stand and the action (RewriteWorkspaceZoom on the context), and its
  // outcome told (ShowZoomRewrite); the action and the caption become the
  // ones it returns.
  ZoomRewriteResult Apply(RunContext& context, const std::string& dialogPath, Prompter& prompter);

  // Command3 as the window runs it: first the rewrite's question
  // (ZoomQuestionText with the number of zoom lines a rewrite would write,
  // found by the same rewrite over a file system that writes nothing; Нет
  // the default), then Apply. Нет: nothing is written and nothing else is
  // said (none is returned). A workspace the rewrite would not take (a box
  // that is no number, a workspace that cannot be read) is not asked
  // about: Apply tells why. After Да, `beforeRun` (the run's journal is
  // started there; false: nothing is written, none is returned).
  std::optional<ZoomRewriteResult> ApplyConfirmed(RunContext& context,
                                                  const std::string& dialogPath, Prompter& prompter,
                                                  const std::function<bool()>& beforeRun = {});
};

// The editor's messages after a rewrite of the workspace:
// - kRefused (a text that is not a number, a workspace that cannot be
//   opened): "Ошибка записи на диск!" about missing lines; no count message
//   follows;
// - kFailed (the temporary file cannot be created, also when it is
//   read-only or is the workspace itself, or written, or reading fails):
//   "Ошибка создания файла!", then the count message with the count reached;
// - kReplaceFailed (the workspace is read-only or cannot be replaced):
//   "Ошибка записи на диск!" naming the temporary file, then the count
//   message;
// - kRewritten, and kNotDurable (the workspace holds the new text): the
//   count message "Рабочий набор перезаписан! В наборе -N растров.".
void ShowZoomRewrite(const ZoomRewriteResult& result, Prompter& prompter);

// The hint before the editor, on the way in from the main window's Reg_Wor:
// shown when `hintsWanted` (the main window's Podsk ticked) and not yet
// `workspaceHintShown` in this run, which it then sets.
void ShowWorkspaceHintOnce(bool hintsWanted, bool& workspaceHintShown, Prompter& prompter);

}  // namespace planset
