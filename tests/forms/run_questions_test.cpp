// The question before a bulk run: its words for each tool, the numbers with
// their signs and the Russian plural after a count, and the shift's
// selection that a Нет turns into a cancelled one.
#include "forms/run_questions.h"

#include <gtest/gtest.h>

#include "tests/support/scripted.h"

namespace planset {
namespace {

using testsupport::ScriptedPrompter;

// The noun follows the Russian rule for counts: 1 and 21 take файл, 3 and 1024 take файла, 6 takes
// файлов, and so do 11 and 112 despite their last digits. A positive offset gets a plus, zero has
// no sign, and a very large value is written with an exponent.
TEST(RunQuestions, ShiftSaysCountAndSignedOffsets) {
  struct Case {
    size_t files;
    double dX, dY;
    const char* text;
  } cases[] = {
      {6, 6125000, 1458000, "Сдвинуть 6 файлов на X = +6125000, Y = +1458000?"},
      {1, -50, 0, "Сдвинуть 1 файл на X = -50, Y = 0?"},
      {3, 0.5, -0.25, "Сдвинуть 3 файла на X = +0.5, Y = -0.25?"},
      {11, 100, -1e20, "Сдвинуть 11 файлов на X = +100, Y = -1E+20?"},
      {21, 1, 1, "Сдвинуть 21 файл на X = +1, Y = +1?"},
      {112, 1, 1, "Сдвинуть 112 файлов на X = +1, Y = +1?"},
      {1024, 1, 1, "Сдвинуть 1024 файла на X = +1, Y = +1?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShiftQuestionText(c.files, ShiftOffsets{c.dX, c.dY}), c.text);
  }
}

// After "у" the noun stands in another case, so the forms differ from the shift question: 1 and 21
// take файла, while 2 takes файлов. Code 0 and the unknown code 9 both read as прежний, the type
// left as it is.
TEST(RunQuestions, RasterTypeSaysTypeAndTransparency) {
  struct Case {
    size_t files;
    uint8_t code;
    bool transparent;
    const char* text;
  } cases[] = {
      {6, 1, true, "Установить у 6 файлов тип растра: TIF, прозрачный?"},
      {1, 5, false, "Установить у 1 файла тип растра: JPG, непрозрачный?"},
      {2, 0, true, "Установить у 2 файлов тип растра: прежний, прозрачный?"},
      {21, 6, true, "Установить у 21 файла тип растра: TGA, прозрачный?"},
      {11, 9, false, "Установить у 11 файлов тип растра: прежний, непрозрачный?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RasterTypeQuestionText(c.files, RasterTypeChoice{c.code, c.transparent}), c.text);
  }
}

// The count here takes the same forms as in the shift question, so 4 gives файла.
TEST(RunQuestions, ReregisterSaysCatalogAndCount) {
  EXPECT_EQ(ReregisterQuestionText(4, "C:\\каталог\\kat.txt"),
            "Перерегистрировать 4 файла по каталогу C:\\каталог\\kat.txt?");
}

// The limits are texts and are put in as given. An action of kNone leaves out the state in
// brackets altogether.
TEST(RunQuestions, ZoomSaysRangeStateAndLayers) {
  EXPECT_EQ(ZoomQuestionText(12, "100", "5000", ZoomAction::kTurnOn),
            "Установить у 12 слоёв диапазон масштабов от 100 до 5000 (включён)?");
  EXPECT_EQ(ZoomQuestionText(1, "0.5", "20", ZoomAction::kTurnOff),
            "Установить у 1 слоя диапазон масштабов от 0.5 до 20 (выключен)?");
  EXPECT_EQ(ZoomQuestionText(31, "1", "2", ZoomAction::kNone),
            "Установить у 31 слоя диапазон масштабов от 1 до 2?");
}

// The run goes ahead on Yes. The button set makes No the default, so that a hasty Enter does not
// start a bulk change.
TEST(RunQuestions, AskedWithNoAsTheDefault) {
  ScriptedPrompter prompter;
  prompter.Then(Answer::kNo).Then(Answer::kYes);
  EXPECT_FALSE(ConfirmRun(prompter, "a?"));
  EXPECT_TRUE(ConfirmRun(prompter, "b?"));
  ASSERT_EQ(prompter.calls.size(), 2u);
  EXPECT_EQ(prompter.calls[0].title, "Подтверждение");
  EXPECT_EQ(prompter.calls[0].text, "a?");
  EXPECT_EQ(prompter.calls[0].icon, Icon::kQuestion);
  EXPECT_EQ(prompter.calls[0].buttons, Buttons::kYesNoDefaultNo);
}

// Stands in for the file dialog. The result is empty until a test fills it, which plays a
// cancelled dialog, and the counter shows how often the dialog was opened.
class CountingPicker : public RegistrationFilePicker {
 public:
  std::optional<std::vector<std::string>> result;
  int calls = 0;
  std::optional<std::vector<std::string>> Pick() override {
    ++calls;
    return result;
  }
};

// The question contains the number of files, so it can only follow the selection. A No is returned
// as an empty result, so the caller sees the same thing as a cancelled dialog.
TEST(ConfirmedShiftPicker, AsksAfterTheSelectionAndNoCancels) {
  CountingPicker inner;
  ScriptedPrompter prompter;
  ConfirmedShiftPicker picker(inner, prompter, ShiftOffsets{6125000, -1458000});
  // Cancelled in the dialog: no question.
  EXPECT_FALSE(picker.Pick().has_value());
  EXPECT_TRUE(prompter.calls.empty());
  // Нет: as cancelled.
  inner.result = std::vector<std::string>{"/m/a.TAB", "/m/b.TAB"};
  prompter.Then(Answer::kNo);
  EXPECT_FALSE(picker.Pick().has_value());
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].text, "Сдвинуть 2 файла на X = +6125000, Y = -1458000?");
  // Да: the files.
  prompter.Then(Answer::kYes);
  EXPECT_EQ(picker.Pick(), inner.result);
  // The wrapped picker runs at every Pick, also after a No, so no earlier selection is reused.
  // Three picks gave two questions.
  EXPECT_EQ(inner.calls, 3);
  EXPECT_EQ(prompter.calls.size(), 2u);
}

}  // namespace
}  // namespace planset
