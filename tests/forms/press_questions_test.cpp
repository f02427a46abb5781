// The questions before a press and the step to the next sheet.
#include "forms/press_questions.h"
#include "forms/registration_form.h"

#include <gtest/gtest.h>

#include <ctime>

#include "core/fs.h"
#include "tabfile/registration_file.h"
#include "tests/support/scripted.h"
#include "tests/support/temp_dir.h"

namespace planset::raster {
namespace {

using testsupport::TempDir;
using testsupport::WriteBytes;

// A 1000 m sheet at 1:2000 is 0.5 m on paper, or about 19.685 inches; at 600 dpi that makes the
// 11811 pixels per side that the size checks expect.
SheetSettings Sheet() {
  SheetSettings s;
  s.SetX("6123000");
  s.SetY("1456000");
  s.ClickResolution(600);
  s.ClickScale(2000);
  return s;
}

std::vector<std::string> Titles(const std::vector<PressQuestion>& q) {
  std::vector<std::string> t;
  for (const auto& x : q) t.push_back(x.title);
  return t;
}

// The tolerance is 0.5 %, about 59 of 11811 pixels. 11790 is 21 short and passes; 11700 is 111
// short and does not. One side out of tolerance is enough, as the height 11830 is only 19 over.
TEST(PressQuestions, AskedOnlyWithTheirSwitchAndWhenThereIsReason) {
  const SheetSettings sheet = Sheet();
  const Result<RasterInfo> fits = RasterInfo{{11811, 11790}, "PCX", std::nullopt};  // within 0.5 %
  const Result<RasterInfo> off = RasterInfo{{11700, 11830}, "PCX", std::nullopt};   // -0.94 % wide
  const Result<RasterInfo> unreadable =
      Status::Format("\"/s/a.tif\" - не растр TIFF, JPEG, GIF, TGA или BMP");
  const EarlierRegistration earlier{0, 6123000.0, 1456000.0};
  struct Case {
    // A null pointer means that the raster was not read, which raises no question. A Result
    // holding an error means that reading failed, and that does raise one.
    const Result<RasterInfo>* info;
    bool sizeCheck, askEarlier, hasEarlier;
    std::vector<std::string> titles;
  } cases[] = {
      {&off, false, false, true, {}},  // the switches off: the press as always
      {&unreadable, false, false, false, {}},
      {&fits, true, true, false, {}},
      {&off, true, false, true, {"Размер растра!"}},
      {&unreadable, true, false, false, {"Размер растра!"}},
      {nullptr, true, false, false, {}},  // not read: nothing known to ask about
      {&fits, false, true, true, {"Файл регистрации уже есть!"}},
      {&off, true, true, true, {"Размер растра!", "Файл регистрации уже есть!"}},
  };
  for (const auto& c : cases) {
    PressCheckInput in{"/s/a.tif", c.info, c.sizeCheck, c.askEarlier, {}};
    if (c.hasEarlier) in.earlier = earlier;
    // The order counts as well: the size question comes before the one about the existing file.
    EXPECT_EQ(Titles(QuestionsBeforePress(in, sheet)), c.titles)
        << c.sizeCheck << c.askEarlier << c.hasEarlier;
  }
}

TEST(PressQuestions, TheirTextsSayWhatIsWrongInRussian) {
  const SheetSettings sheet = Sheet();
  const Result<RasterInfo> off = RasterInfo{{11700, 11830}, "PCX", std::nullopt};
  auto q = QuestionsBeforePress({"/s/6123-1456.tif", &off, true, false, {}}, sheet);
  ASSERT_EQ(q.size(), 1u);
  // The text names the file without its directory and gives both differences with their sign,
  // raster minus sheet: 11700 - 11811 = -111 and 11830 - 11811 = +19.
  EXPECT_EQ(q[0].text,
            "Растр 6123-1456.tif отличается от планшета больше чем на 0,5 %:\r\n"
            "Растр 11700 × 11830, отличие -111 × +19 пикс. (-0.94 % × +0.16 %).\r\n"
            "Регистрировать? (Да/Нет->Не регистрировать)");
  EXPECT_EQ(q[0].icon, Icon::kQuestion);
  EXPECT_EQ(q[0].buttons, Buttons::kYesNo);

  const Result<RasterInfo> unreadable =
      Status::Format("\"/s/b.tif\" - не растр TIFF, JPEG, GIF, TGA или BMP");
  q = QuestionsBeforePress({"/s/b.tif", &unreadable, true, false, {}}, sheet);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].text,
            "Размер растра b.tif неизвестен (Растр не прочитан: это не растр TIFF, JPEG, GIF, TGA, "
            "BMP или PCX, "
            "или файл повреждён).\r\nРегистрировать с размером планшета 11811 × 11811 пикс.? "
            "(Да/Нет->Не регистрировать)");
  // The reason is put in the window's own words, so no English phrase of this kind may show up in
  // the question.
  EXPECT_EQ(q[0].text.find("is no"), std::string::npos);

  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 11 is December. With tm_isdst at -1,
  // mktime works out daylight saving itself, and the expected text holds in whatever time zone the
  // test runs.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 24;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_isdst = -1;
  const int64_t when = static_cast<int64_t>(std::mktime(&t));
  EXPECT_EQ(LocalTimeText(when), "24.12.2026 09:05");
  // The raster is passed as null because only the earlier file is asked about. The path in the
  // text is the raster's with its extension replaced by .TAB.
  q = QuestionsBeforePress(
      {"/s/6123-1456.tif", nullptr, false, true, EarlierRegistration{when, 6122000.0, 1456500.5}},
      sheet);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(
      q[0].text,
      "Файл регистрации уже есть (24.12.2026 09:05, угол X=6122000 Y=1456500.5): заменить?\r\n"
      "/s/6123-1456.TAB");
  // Without corner coordinates the brackets hold the date alone.
  q = QuestionsBeforePress(
      {"/s/6123-1456.tif", nullptr, false, true, EarlierRegistration{when, {}, {}}}, sheet);
  EXPECT_EQ(q[0].text,
            "Файл регистрации уже есть (24.12.2026 09:05): заменить?\r\n/s/6123-1456.TAB");
}

// Asking stops at the first No: one call is recorded in the second case, not two. An empty list
// counts as agreement and shows nothing, so a press without questions goes straight on.
TEST(PressQuestions, EveryQuestionMustBeAnsweredYes) {
  const std::vector<PressQuestion> two = {{"a", "1", Icon::kQuestion, Buttons::kYesNo},
                                          {"b", "2", Icon::kQuestion, Buttons::kYesNo}};
  struct Case {
    std::vector<Answer> answers;
    bool goesOn;
    size_t asked;
  } cases[] = {{{Answer::kYes, Answer::kYes}, true, 2},
               {{Answer::kNo}, false, 1},
               {{Answer::kYes, Answer::kNo}, false, 2}};
  for (const auto& c : cases) {
    testsupport::ScriptedPrompter prompter;
    for (Answer a : c.answers) prompter.Then(a);
    EXPECT_EQ(AnsweredYes(two, prompter), c.goesOn);
    EXPECT_EQ(prompter.calls.size(), c.asked);
  }
  testsupport::ScriptedPrompter none;
  EXPECT_TRUE(AnsweredYes({}, none));
  EXPECT_TRUE(none.calls.empty());
}

TEST(PressQuestions, AnEarlierFileIsOneThisRunHasNotWritten) {
  TempDir dir;
  const std::string tab = dir.Path("6123-1456.TAB");
  RegistrationSession session;
  EXPECT_FALSE(
      FindEarlierRegistration(FileSystem::Default(), session, tab).has_value());  // nothing on disk

  // A file of an earlier run, as the program writes it.
  RegistrationFileData data;
  data.rasterName = "6123-1456.tif";
  // This corner differs from the 6123000 that Sheet() sets, so the value checked below can only
  // have come from the file.
  data.X = 6122000;
  data.Y = 1456000;
  data.Dx = 1000;
  data.Dy = 1000;
  data.W = 11811;
  data.H = 11811;
  ASSERT_TRUE(WriteRegistrationFile(FileSystem::Default(), tab, data).ok());
  const std::optional<EarlierRegistration> earlier =
      FindEarlierRegistration(FileSystem::Default(), session, tab);
  ASSERT_TRUE(earlier.has_value());
  EXPECT_EQ(earlier->cornerX, 6122000.0);
  EXPECT_EQ(earlier->cornerY, 1456000.0);
  // The file's time is compared with the clock within two minutes, as the two need not agree to
  // the second.
  EXPECT_LE(std::abs(earlier->modified - static_cast<int64_t>(std::time(nullptr))), 120);

  // A file without control points: the date alone.
  WriteBytes(dir.Path("other.TAB"), "!table\r\n");
  const auto bare = FindEarlierRegistration(FileSystem::Default(), session, dir.Path("other.TAB"));
  // The file still counts as an earlier registration; only its corner is unknown.
  ASSERT_TRUE(bare.has_value());
  EXPECT_FALSE(bare->cornerX.has_value());

  // Once this run has registered it, the duplicate questions speak instead.
  session.BeginRun(dir.path(), {{"6123-1456.tif", true}}, "*.tif");
  SheetSettings sheet = Sheet();
  testsupport::ScriptedPrompter prompter;
  // The press must end in kWritten, for the check after it depends on the session knowing this
  // file as its own. The file is still on disk then, but it is no longer reported as an earlier
  // one.
  ASSERT_EQ(
      RegistrationForm(session, FileSystem::Default()).RegisterNext(sheet, true, prompter).outcome,
      PressOutcome::kWritten);
  EXPECT_FALSE(FindEarlierRegistration(FileSystem::Default(), session, tab).has_value());
}

// The corner moves only if the sheet was written or skipped and another raster follows. After
// kStayed or kWriteFailed the same sheet is still to be done, so moving on would give it the wrong
// corner.
TEST(NextSheet, WrittenOrSkippedMovesTheCornerOnAsTheCommandLinesStep) {
  struct Case {
    PressOutcome outcome;
    bool nextRaster;
    bool steps;
  } cases[] = {{PressOutcome::kWritten, true, true},   {PressOutcome::kSkipped, true, true},
               {PressOutcome::kWritten, false, false}, {PressOutcome::kSkipped, false, false},
               {PressOutcome::kStayed, true, false},   {PressOutcome::kWriteFailed, true, false},
               {PressOutcome::kNoRaster, false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(StepsToTheNextSheet(c.outcome, c.nextRaster), c.steps)
        << int(c.outcome) << c.nextRaster;
  }

  SheetSettings s = Sheet();
  // An ordinary sheet steps by 1000 along the chosen axis, and the other coordinate stays.
  StepToTheNextSheet(s, NextSheetAxis::kY);
  EXPECT_EQ(s.Y(), "1457000");
  EXPECT_EQ(s.X(), "6123000");
  StepToTheNextSheet(s, NextSheetAxis::kX);
  EXPECT_EQ(s.X(), "6124000");
  // An arbitrary sheet steps by its own extent, as --step does.
  s.SetArbitrarySize(true);
  s.SetDy("250.5");
  // The step is now the sheet's own height: 1457000 + 250.5 = 1457250.5.
  StepToTheNextSheet(s, NextSheetAxis::kY);
  EXPECT_EQ(s.Y(), "1457250.5");
}

}  // namespace
}  // namespace planset::raster
