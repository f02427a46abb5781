/*
 * Drives a WorkspaceEditorState without a window, through real workspace files in a temporary
 * directory and a prompter that records each message. Activate loads the range of the last zoom
 * line into two text boxes, scroll steps or typed text change them, and Apply or ApplyConfirmed
 * writes that single range to the file's zoom lines. The editor keeps its state between calls, so
 * the order of calls inside a test matters: an Apply flips the action the next Apply performs, and
 * a second Activate may keep values from the first. The closing test covers a hint whose shown
 * flag is held by the caller.
 */
#include "forms/editor_state.h"

#include <gtest/gtest.h>

#include "tests/support/scripted.h"
#include "tests/support/temp_dir.h"
#include "tests/workspace/workspace_sample.h"
#include "workspace/temp_name.h"

namespace planset {
namespace {

using testsupport::CrLf;
using testsupport::ReadBytes;
using testsupport::ScriptedPrompter;
using testsupport::TempDir;
using testsupport::WorkspaceLines;
using testsupport::WriteBytes;

// The caption names what the next press will do, not the present state: kSetCaption goes with
// kTurnOn and also with kNone, kUnsetCaption with kTurnOff.
const std::string kSetCaption = "Установить: \"Показывать в пределах.\"";
const std::string kUnsetCaption = "Отменить: \"Показывать в пределах.\"";
// The leading blank matters: the design-time title is the same text without it, so a comparison
// with kEstablished also shows that an activation has set the title. The trailing blanks are
// compared as well.
const std::string kEstablished = " Установленные пределы отображения растров       ";
const std::string kNew = " Новые пределы отображения растров";

// gtest builds a new fixture for each TEST_F, so the editor begins in its design state and the
// prompter with no recorded calls.
class EditorStateTest : public ::testing::Test {
 protected:
  // A workspace with one layer per zoom line given.
  std::string Workspace(const std::string& name, const std::vector<std::string>& zoomLines) {
    // Writing the same name again replaces the earlier content, which lets one test load several
    // versions of city.wor.
    std::string path = dir.Path(name);
    WriteBytes(path, CrLf(WorkspaceLines(zoomLines)));
    return path;
  }
  // One press of the scroll bar is two change events: position 0 for up or 2 for down, then the
  // return to kScrollRest. The second event must not step again; otherwise three presses from 0
  // would not give 0.3.
  void Up(ZoomBox box) {
    editor.ScrollChanged(box, 0);
    editor.ScrollChanged(box, kScrollRest);  // the bar set back to rest
  }
  void Down(ZoomBox box) {
    editor.ScrollChanged(box, 2);
    editor.ScrollChanged(box, kScrollRest);
  }

  TempDir dir;
  WorkspaceEditorState editor;
  ScriptedPrompter prompter;
  RunContext context{FileSystem::Default()};
};

// The title is spelled out here because kEstablished has a leading blank that the design-time text
// lacks. kNone and kTurnOn share a caption, so the caption alone does not tell whether a workspace
// was loaded.
TEST_F(EditorStateTest, DesignState) {
  EXPECT_EQ(editor.label3, "Установленные пределы отображения растров       ");
  EXPECT_EQ(editor.command3Caption, kSetCaption);
  EXPECT_EQ(editor.action, ZoomAction::kNone);
  EXPECT_EQ(Command3Caption(ZoomAction::kNone), kSetCaption);
  EXPECT_EQ(Command3Caption(ZoomAction::kTurnOn), kSetCaption);
  EXPECT_EQ(Command3Caption(ZoomAction::kTurnOff), kUnsetCaption);
}

// The last zoom line decides: 5 and 6 from the first line never reach the boxes. A line ending in
// Off leads to kTurnOn and one without it to kTurnOff, since the button offers the opposite of
// what the file holds.
TEST_F(EditorStateTest, ActivationShowsTheLastZoomLine) {
  struct Case {
    std::string lastZoom;
    std::string text1, text2;
    ZoomAction action;
    std::string caption;
  } cases[] = {
      {"    Zoom (0, 2000) Units \"m\" Off", "0", "2000", ZoomAction::kTurnOn, kSetCaption},
      {"    Zoom (0.1, 2500.5) Units \"m\"", "0.1", "2500.5", ZoomAction::kTurnOff, kUnsetCaption},
  };
  for (const auto& c : cases) {
    // Both cases use the same editor and file name, so the second pass also shows that a new
    // activation replaces the range, action and caption of the one before.
    std::string path = Workspace("city.wor", {"    Zoom (5, 6) Units \"km\"", c.lastZoom});
    editor.Activate(FileSystem::Default(), false, path);
    EXPECT_EQ(editor.lb1, path);
    EXPECT_EQ(editor.workspacePath, path);
    // The temporary name is the workspace path with an underscore put before the extension:
    // city.wor gives city_.wor.
    EXPECT_EQ(editor.lb2, dir.Path("city_.wor"));
    EXPECT_EQ(editor.tempPath, dir.Path("city_.wor"));
    EXPECT_TRUE(editor.command3Enabled);
    EXPECT_EQ(editor.text1, c.text1);
    EXPECT_EQ(editor.text2, c.text2);
    EXPECT_EQ(editor.action, c.action);
    EXPECT_EQ(editor.command3Caption, c.caption);
    EXPECT_EQ(editor.label3, kEstablished);
    // Loaded and current range are equal right after activation. They part once a box is stepped,
    // and the loaded one is what Restore brings back.
    EXPECT_EQ(editor.loadedMinimum, editor.currentMinimum);
    EXPECT_EQ(editor.loadedMaximum, editor.currentMaximum);
  }
  EXPECT_TRUE(prompter.calls.empty());
}

// A path with no dot in its file name is taken as no choice. The part before the extension comes
// out empty, so the temporary path shrinks to "_.wor" and the button is disabled.
TEST_F(EditorStateTest, PathWithoutDotMeansNoWorkspace) {
  editor.Activate(FileSystem::Default(), false, dir.path() + "/city");
  EXPECT_EQ(editor.lb1, "Не выбран!");
  EXPECT_EQ(editor.lb2, "Нет!");
  EXPECT_EQ(editor.tempPath, "_.wor");
  EXPECT_FALSE(editor.command3Enabled);
  // After a Cancel the path is lb1's text, which names no workspace either.
  editor.Activate(FileSystem::Default(), true, "ignored.wor");
  EXPECT_EQ(editor.workspacePath, "Не выбран!");
  EXPECT_FALSE(editor.command3Enabled);
  // A real choice enables the button again.
  editor.Activate(FileSystem::Default(), false, Workspace("city.wor", {}));
  EXPECT_TRUE(editor.command3Enabled);
  EXPECT_EQ(editor.lb2, dir.Path("city_.wor"));
}

// The second argument says that the dialog was cancelled. other.wor is never created, so the path
// passed along with a cancel cannot be the source of the values checked here.
TEST_F(EditorStateTest, AfterCancelTheWorkspaceIsTheOneInLb1) {
  std::string path = Workspace("city.wor", {"    Zoom (3, 4) Units \"m\""});
  editor.Activate(FileSystem::Default(), false, path);
  editor.Activate(FileSystem::Default(), true, dir.Path("other.wor"));
  EXPECT_EQ(editor.workspacePath, path);
  EXPECT_EQ(editor.lb1, path);
  EXPECT_EQ(editor.text2, "4");
}

TEST_F(EditorStateTest, SteppingTheMinimumAndRestoring) {
  editor.Activate(FileSystem::Default(), false,
                  Workspace("city.wor", {"    Zoom (0, 2000) Units \"m\" Off"}));
  // 0.1 has no exact binary form: adding it three times in double gives 0.30000000000000004. The
  // box must still read 0.3 after the third step.
  for (const char* expected : {"0.1", "0.2", "0.3"}) {
    Up(ZoomBox::kMinimum);
    EXPECT_EQ(editor.text1, expected);
    EXPECT_EQ(editor.label3, kNew);
  }
  // An exact comparison: the current minimum has to be the very float that the literal 0.3f
  // denotes, not merely close to it.
  EXPECT_EQ(editor.currentMinimum, 0.3f);
  EXPECT_EQ(editor.text2, "2000");

  // Restore puts back both box texts and the title from the loaded range. Code that runs after it
  // cannot assume that the current range matches the boxes.
  editor.Restore();
  EXPECT_EQ(editor.text1, "0");
  EXPECT_EQ(editor.text2, "2000");
  EXPECT_EQ(editor.label3, kEstablished);
  EXPECT_EQ(editor.currentMinimum, 0.3f);  // "Вернуть" leaves the current range
}

// The maximum moves by 1 where the minimum moves by 0.1. The title follows a comparison with the
// loaded range, not the fact that something was touched: 2000 to 1999 shows kNew, and back to 2000
// shows kEstablished.
TEST_F(EditorStateTest, SteppingTheMaximumAndBackToTheLoadedRange) {
  editor.Activate(FileSystem::Default(), false,
                  Workspace("city.wor", {"    Zoom (0, 2000) Units \"m\" Off"}));
  Down(ZoomBox::kMaximum);
  EXPECT_EQ(editor.text2, "1999");
  EXPECT_EQ(editor.currentMaximum, 1999);
  EXPECT_EQ(editor.label3, kNew);
  Up(ZoomBox::kMaximum);
  EXPECT_EQ(editor.text2, "2000");
  EXPECT_EQ(editor.label3, kEstablished);

  // One step up and one down must land on 0 exactly; a rounding remainder would leave the title at
  // kNew and show in the box.
  Up(ZoomBox::kMinimum);
  Down(ZoomBox::kMinimum);
  EXPECT_EQ(editor.text1, "0");
  EXPECT_EQ(editor.label3, kEstablished);
  // There is no lower bound at zero: stepping down from 0 gives a negative minimum.
  Down(ZoomBox::kMinimum);
  EXPECT_EQ(editor.text1, "-0.1");
}

// Text that is no number counts as 0 when stepped: the empty box goes up to 0.1, and "abc" goes
// down to -1. This leniency is for stepping only; applying such a box is refused.
TEST_F(EditorStateTest, SteppingABoxWithoutANumberStartsFromZero) {
  editor.Activate(FileSystem::Default(), false, Workspace("city.wor", {}));
  EXPECT_EQ(editor.text1, "");
  Up(ZoomBox::kMinimum);
  EXPECT_EQ(editor.text1, "0.1");
  editor.MaximumTextChanged("abc");
  Down(ZoomBox::kMaximum);
  EXPECT_EQ(editor.text2, "-1");
}

TEST_F(EditorStateTest, ApplyingAlternatesTheAction) {
  std::string path =
      Workspace("city.wor", {"    Zoom (0, 5) Units \"km\"", "    Zoom (0, 2000) Units \"m\" Off"});
  editor.Activate(FileSystem::Default(), false, path);
  ASSERT_EQ(editor.command3Caption, kSetCaption);

  const std::string on = "    Zoom (0, 2000) Units \"m\"";
  // The range from the boxes goes to both zoom lines, and the unit with it: the first line changes
  // from (0, 5) km to (0, 2000) m.
  ZoomRewriteResult r = editor.Apply(context, path, prompter);
  EXPECT_EQ(r.outcome, FileOutcome::kRewritten);
  EXPECT_EQ(ReadBytes(path), CrLf(WorkspaceLines({on, on})));
  EXPECT_EQ(editor.action, ZoomAction::kTurnOff);
  EXPECT_EQ(editor.command3Caption, kUnsetCaption);

  // No activation comes in between: the first Apply has flipped the action to kTurnOff, so this
  // one adds Off to both lines.
  editor.Apply(context, path, prompter);
  EXPECT_EQ(ReadBytes(path), CrLf(WorkspaceLines({on + " Off", on + " Off"})));
  EXPECT_EQ(editor.command3Caption, kSetCaption);

  ASSERT_EQ(prompter.calls.size(), 2u);
  // The hyphen belongs to the message text and is no minus sign; the number after it is the count
  // of zoom lines, 2 here.
  EXPECT_EQ(prompter.calls[1].text, "Рабочий набор перезаписан! В наборе -2 растров.");
}

// Command3 in the window: the question first, with the range, whether it
// is switched on and the number of layers (zoom lines); Нет writes nothing,
// Да rewrites; a box that is no number is not asked about.
TEST_F(EditorStateTest, ApplyConfirmedAsksWithRangeAndLayers) {
  std::string path =
      Workspace("city.wor", {"    Zoom (0, 5) Units \"km\"", "    Zoom (0, 2000) Units \"m\" Off"});
  const std::string before = ReadBytes(path);
  editor.Activate(FileSystem::Default(), false, path);
  // The names in the directory are recorded so that a temporary copy such as city_.wor would be
  // noticed after the refusal.
  const std::vector<std::string> namesBefore = testsupport::Names(dir);

  prompter.Then(Answer::kNo);
  // An empty optional means that the user answered No. A refused or finished rewrite returns a
  // result instead, so callers can tell the two apart.
  EXPECT_FALSE(editor.ApplyConfirmed(context, path, prompter).has_value());
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(testsupport::Names(dir), namesBefore);  // no copy beside it either
  EXPECT_EQ(editor.action, ZoomAction::kTurnOn);
  EXPECT_EQ(editor.command3Caption, kSetCaption);
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].text,
            "Установить у 2 слоёв диапазон масштабов от 0 до 2000 (включён)?");
  EXPECT_EQ(prompter.calls[0].buttons, Buttons::kYesNoDefaultNo);

  prompter.Then(Answer::kYes);
  std::optional<ZoomRewriteResult> r = editor.ApplyConfirmed(context, path, prompter);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->outcome, FileOutcome::kRewritten);
  const std::string on = "    Zoom (0, 2000) Units \"m\"";
  EXPECT_EQ(ReadBytes(path), CrLf(WorkspaceLines({on, on})));
  // The calls add up over the whole test: the question answered No, the question answered Yes,
  // then the closing message.
  ASSERT_EQ(prompter.calls.size(), 3u);
  EXPECT_EQ(prompter.calls[2].text, "Рабочий набор перезаписан! В наборе -2 растров.");

  // With no number to quote, the question is skipped and the rewrite itself refuses: just one call
  // is added, and the optional holds kRefused.
  editor.MaximumTextChanged("20x");
  r = editor.ApplyConfirmed(context, path, prompter);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->outcome, FileOutcome::kRefused);
  ASSERT_EQ(prompter.calls.size(), 4u);
  EXPECT_EQ(prompter.calls[3].title, "Ошибка записи на диск!");
}

TEST_F(EditorStateTest, ApplyTakesTheBoxNumbersIntoTheCurrentRange) {
  std::string path = Workspace("city.wor", {"    Zoom (0, 2000) Units \"m\" Off"});
  editor.Activate(FileSystem::Default(), false, path);
  editor.MinimumTextChanged("12.5");
  editor.MaximumTextChanged("2000x");
  // The minimum is taken into the current range even though the maximum then causes the refusal,
  // so currentMinimum is already 12.5. The action does not flip, and the caption stays.
  ZoomRewriteResult r = editor.Apply(context, path, prompter);
  EXPECT_EQ(editor.currentMinimum, 12.5f);
  EXPECT_EQ(editor.currentMaximum, 2000);
  EXPECT_EQ(r.outcome, FileOutcome::kRefused);  // the maximum is no number
  EXPECT_EQ(editor.command3Caption, kSetCaption);
}

// A box holding a number the zoom line cannot hold (past single precision)
// is refused with the window's own message before the workspace is read or
// written; the range, the action and the caption stay, and no question is
// asked first.
TEST_F(EditorStateTest, ANumberPastSinglePrecisionIsRefusedBeforeTheWorkspaceIsTouched) {
  std::string path = Workspace("city.wor", {"    Zoom (0, 2000) Units \"m\" Off"});
  const std::string before = ReadBytes(path);
  editor.Activate(FileSystem::Default(), false, path);
  const std::vector<std::string> namesBefore = testsupport::Names(dir);
  // The largest finite float is about 3.4e38, so 1e39 is a valid number as text but does not fit.
  editor.MaximumTextChanged("1e39");
  std::optional<ZoomRewriteResult> r = editor.ApplyConfirmed(context, path, prompter);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->outcome, FileOutcome::kRefused);
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(testsupport::Names(dir), namesBefore);
  EXPECT_EQ(editor.currentMaximum, 2000);
  EXPECT_EQ(editor.action, ZoomAction::kTurnOn);
  EXPECT_EQ(editor.command3Caption, kSetCaption);
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].title, "Сообщение об ошибке!");
  EXPECT_EQ(prompter.calls[0].text,
            "Граница масштаба 1e39 - слишком большое число (больше 3.4e38). Рабочий набор не "
            "перезаписан.");
  EXPECT_EQ(prompter.calls[0].icon, Icon::kExclamation);
  EXPECT_EQ(prompter.calls[0].buttons, Buttons::kOk);

  // The limit holds for the magnitude, so a large negative number is refused too. The maximum is
  // set back to a valid value first, leaving the minimum as the one at fault, and the message
  // quotes the box as typed, "-1E+39".
  editor.MinimumTextChanged("-1E+39");
  editor.MaximumTextChanged("2000");
  r = editor.ApplyConfirmed(context, path, prompter);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->outcome, FileOutcome::kRefused);
  EXPECT_EQ(ReadBytes(path), before);
  ASSERT_EQ(prompter.calls.size(), 2u);
  EXPECT_EQ(prompter.calls[1].text,
            "Граница масштаба -1E+39 - слишком большое число (больше 3.4e38). Рабочий набор не "
            "перезаписан.");
}

// A workspace without zoom lines gives Activate nothing to load, so the boxes, the action and the
// caption still come from city.wor. Only the path shown is new.
TEST_F(EditorStateTest, SecondWorkspaceWithoutZoomLinesKeepsTheFirstOnesValues) {
  std::string first = Workspace("city.wor", {"    Zoom (100, 2500) Units \"m\""});
  editor.Activate(FileSystem::Default(), false, first);
  std::string second = Workspace("village.wor", {});
  std::string before = ReadBytes(second);
  editor.Activate(FileSystem::Default(), false, second);
  EXPECT_EQ(editor.lb1, second);
  EXPECT_EQ(editor.text1, "100");
  EXPECT_EQ(editor.text2, "2500");
  EXPECT_EQ(editor.action, ZoomAction::kTurnOff);
  EXPECT_EQ(editor.command3Caption, kUnsetCaption);

  // With no zoom lines the bytes stay the same and the count is 0, yet the closing message appears
  // and the action flips as after any successful rewrite.
  ZoomRewriteResult r = editor.Apply(context, second, prompter);
  EXPECT_EQ(ReadBytes(second), before);
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(editor.command3Caption, kSetCaption);
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].text, "Рабочий набор перезаписан! В наборе -0 растров.");
}

// The last zoom line lacks its comma. The boxes keep 7 and 8 from the line before it, and the
// title stays the design-time one without the leading blank.
TEST_F(EditorStateTest, MalformedZoomLineLeavesTheTitle) {
  editor.Activate(FileSystem::Default(), false,
                  Workspace("city.wor", {"    Zoom (7, 8) Units \"m\"", "    Zoom (9 10)"}));
  EXPECT_EQ(editor.text1, "7");
  EXPECT_EQ(editor.text2, "8");
  EXPECT_EQ(editor.label3, "Установленные пределы отображения растров       ");
}

// The comma is replaced in the box text itself, so later parsing sees only a point. Text that
// already has a point is left as it is, and no workspace need be loaded.
TEST_F(EditorStateTest, CommaInEitherBoxIsTheDecimalPoint) {
  editor.MinimumTextChanged("10,5");
  editor.MaximumTextChanged("2000,25");
  EXPECT_EQ(editor.text1, "10.5");
  EXPECT_EQ(editor.text2, "2000.25");
  editor.MinimumTextChanged("10.5");
  EXPECT_EQ(editor.text1, "10.5");
  EXPECT_TRUE(prompter.calls.empty());
}

TEST(WorkspaceHint, ShownOnceWhenHintsAreWanted) {
  ScriptedPrompter prompter;
  bool shown = false;
  // A call with hints switched off must leave the flag false; otherwise the hint would be lost if
  // the user switched hints on later.
  ShowWorkspaceHintOnce(false, shown, prompter);
  EXPECT_TRUE(prompter.calls.empty());
  EXPECT_FALSE(shown);

  ShowWorkspaceHintOnce(true, shown, prompter);
  // The first call has set the flag, so this one shows nothing and the count below stays at 1.
  ShowWorkspaceHintOnce(true, shown, prompter);
  EXPECT_TRUE(shown);
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].title, "Редактирование рабочиего набора.");
  EXPECT_EQ(prompter.calls[0].text,
            "Для снятия\\установки опции \"Показывать в пределах.\"\r\n"
            "        Можно выбрать только один рабочий набор.");
  EXPECT_EQ(prompter.calls[0].icon, Icon::kInformation);
  EXPECT_EQ(prompter.calls[0].buttons, Buttons::kOk);
}

}  // namespace
}  // namespace planset
