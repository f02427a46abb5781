// The sheet map window's rules without its drawing.
#include "forms/sheet_map_form.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace planset::forms {
namespace {

using archive::ProblemKind;

// Three default sheets and three problems that differ in how many sheets they name: two, none and
// one. The listing cases below refer to both by index, so reordering or resizing either vector
// changes what those cases test.
archive::ArchiveReport Report() {
  archive::ArchiveReport r;
  r.sheets.resize(3);
  r.problems.resize(3);
  r.problems[0].kind = ProblemKind::kDuplicateCorner;
  r.problems[0].sheets = {0, 2};
  r.problems[1].kind = ProblemKind::kGap;
  r.problems[2].kind = ProblemKind::kRasterCase;
  r.problems[2].sheets = {1};
  return r;
}

TEST(SheetMapForm, BothFilesOfADuplicateAreListed) {
  const archive::ArchiveReport r = Report();
  struct Case {
    std::optional<size_t> sheet, problem;
    std::vector<size_t> listed;
  } cases[] = {
      {0, 0, {0, 2}},             // a click on the first of the pair
      {2, 0, {2, 0}},             // on the second: it comes first
      {std::nullopt, 0, {0, 2}},  // the list entry
      {std::nullopt, 1, {}},      // a gap: no file
      {1, 2, {1}},
      {1, std::nullopt, {1}},  // a sheet without problems
      {7, 9, {}},              // out of range: nothing
  };
  for (const auto& c : cases) {
    // The vectors are compared in order, so the clicked sheet has to come first and appear once:
    // sheet 2 with problem 0, which names {0, 2}, gives {2, 0}.
    EXPECT_EQ(SheetsToList(r, c.sheet, c.problem), c.listed)
        << c.sheet.value_or(99) << " " << c.problem.value_or(99);
  }
}

TEST(SheetMapForm, TextsOfThePointerTheTitleAndACancel) {
  // 1456789.25 is exact in binary, a true tie: it must go up to .3, where rounding ties to even
  // would give .2.
  EXPECT_EQ(PointerText(6123456.74, 1456789.25), "X=6123456.7 Y=1456789.3");
  // A zero decimal is dropped together with its point, so 0.04 rounds to 0.0 and shows as "0".
  EXPECT_EQ(PointerText(-250, 0.04), "X=-250 Y=0");
  EXPECT_EQ(MapTitle(""), "Карта планшетов");
  EXPECT_EQ(MapTitle("/arch/2024"), "Карта планшетов - /arch/2024");
  EXPECT_EQ(CancelledText(""), "Загрузка прервана. Карта пуста.");
  EXPECT_EQ(CancelledText("/arch/2024"), "Загрузка прервана. На карте - архив /arch/2024.");
}

TEST(SheetMapForm, TheLegendNamesEveryColourAndEveryKindHasOne) {
  std::vector<int> ranks;
  for (const auto& e : MapLegend()) {
    ranks.push_back(e.rank);
    EXPECT_FALSE(e.text.empty());
  }
  // Comparing the whole vector fixes the order of the legend too, and fails on a rank that is
  // missing or listed twice.
  EXPECT_EQ(ranks, (std::vector<int>{0, 1, 2, 3, 4}));
  struct Case {
    ProblemKind kind;
    int rank;
  } cases[] = {{ProblemKind::kOffGrid, 1},        {ProblemKind::kNonStandardExtent, 1},
               {ProblemKind::kMissingRaster, 2},  {ProblemKind::kRasterCase, 2},
               {ProblemKind::kRasterSize, 2},     {ProblemKind::kDuplicateCorner, 3},
               {ProblemKind::kOverlap, 3},        {ProblemKind::kGap, 4},
               {ProblemKind::kNoRegistration, 0}, {ProblemKind::kRefused, 0},
               {ProblemKind::kUnreadable, 0}};
  // The table is written by hand: a new ProblemKind is checked only once it has a row here.
  for (const auto& c : cases) EXPECT_EQ(ColourRank(c.kind), c.rank) << int(c.kind);
}

TEST(SheetMapForm, TheScaleBarIsARoundFifthOfThePicture) {
  struct Case {
    double across;
    double bar;
    const char* text;
  } cases[] = {{1000, 200, "200 м"}, {1250, 200, "200 м"},  {2600, 500, "500 м"},
               {5000, 1000, "1 км"}, {12000, 2000, "2 км"}, {100, 20, "20 м"},
               {3, 0.5, "0.5 м"}};
  // The bar is the largest 1, 2 or 5 times a power of ten within a fifth of the width: 2600 / 5 =
  // 520 gives 500, and 3 / 5 = 0.6 gives 0.5. The text changes to kilometres at 1000.
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(ScaleBarMetres(c.across), c.bar) << c.across;
    EXPECT_EQ(ScaleBarText(ScaleBarMetres(c.across)), c.text) << c.across;
  }
  EXPECT_EQ(ScaleBarMetres(0), 0);
  EXPECT_EQ(ScaleBarMetres(-5), 0);
}

TEST(SheetMapForm, TheLastFolderIsRememberedAcrossStarts) {
  testsupport::TempDir dir;
  const std::string path = dir.Path("conf/planset/sheet_map.cfg");
  // A settings file that does not exist yet reads as no folder.
  EXPECT_EQ(LoadSheetMapFolder(FileSystem::Default(), path), "");
  ASSERT_TRUE(
      SaveSheetMapFolder(FileSystem::Default(), path, "/архив/2024").ok());  // makes conf/planset
  // The word is stored one byte a letter in Windows-1251, not in UTF-8, which is why the Japanese
  // name below cannot be saved.
  EXPECT_EQ(testsupport::ReadBytes(path), "Folder=/\xE0\xF0\xF5\xE8\xE2/2024\r\n");
  EXPECT_EQ(LoadSheetMapFolder(FileSystem::Default(), path), "/архив/2024");
  EXPECT_FALSE(SaveSheetMapFolder(FileSystem::Default(), "", "/a").ok());
  EXPECT_FALSE(
      SaveSheetMapFolder(FileSystem::Default(), path, "/日本").ok());  // not in the code page
  // The refused save has left the stored folder as it was.
  EXPECT_EQ(LoadSheetMapFolder(FileSystem::Default(), path), "/архив/2024");
}

}  // namespace
}  // namespace planset::forms
