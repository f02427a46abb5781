#include "tabfile/header_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/tab_fixtures.h"

namespace planset {
namespace {

using Lines = std::vector<std::string>;

const Lines kIndented = {"!table",           "!version 300",     "!charset WindowsCyrillic", "",
                         "Definition Table", "  File \"a.tif\"", "  Type \"RASTER\""};

TEST(RasterHeaderTest, AcceptsIndentedAndAnyCase) {
  EXPECT_TRUE(RasterHeaderTest(kIndented, HeaderForm::kSevenLines));
  EXPECT_TRUE(RasterHeaderTest(kIndented, HeaderForm::kSixLines));
  Lines upper = {"!TABLE",           "!VERSION 450",   "!CHARSET WINDOWSCYRILLIC", "",
                 "DEFINITION TABLE", "FILE \"A.TIF\"", "TYPE \"RASTER\""};
  EXPECT_TRUE(RasterHeaderTest(upper, HeaderForm::kSevenLines));
  Lines written = testsupport::WrittenTab();
  EXPECT_TRUE(RasterHeaderTest(written, HeaderForm::kSevenLines));
  // Cyrillic letters in the File line are no obstacle (Windows-1251 bytes).
  Lines cyr = kIndented;
  cyr[5] = "File \"\xEF\xEB\xE0\xED.tif\"";
  EXPECT_TRUE(RasterHeaderTest(cyr, HeaderForm::kSevenLines));
}

TEST(RasterHeaderTest, RefusesEachBrokenLine) {
  struct Case {
    size_t line;
    std::string text;
    bool sixLinesStillPass;
  } cases[] = {
      {0, "!tables", false},
      {0, "\t!table", false},  // a tab is not trimmed
      {1, "!versio 400", false},
      {2, "!charset WindowsLatin1", false},
      {3, " ", false},  // one blank on the empty line
      {4, "Definition  Table", false},
      {5, "Fil \"a.tif\"", false},
      {6, "Type \"RASTER\" ", true},  // trailing blank is trimmed: still passes
      {6, "Type \"IMAGE\"", true},    // the six-line form does not look at line 7
      {6, "Type RASTER", true},
  };
  for (const auto& c : cases) {
    Lines h = kIndented;
    h[c.line] = c.text;
    bool sevenExpected = c.line == 6 && c.text == "Type \"RASTER\" ";
    EXPECT_EQ(RasterHeaderTest(h, HeaderForm::kSevenLines), sevenExpected) << c.text;
    EXPECT_EQ(RasterHeaderTest(h, HeaderForm::kSixLines), c.sixLinesStillPass) << c.text;
    // The line alone is named as failing.
    EXPECT_EQ(RasterHeaderFailures(h, HeaderForm::kSevenLines), sevenExpected ? 0u : 1u << c.line)
        << c.text;
  }
  // Several lines at once, each named; the lines a short header lacks too.
  Lines h = kIndented;
  h[2] = "!charset WindowsLatin1";
  h[3] = " ";
  EXPECT_EQ(RasterHeaderFailures(h, HeaderForm::kSevenLines), 0b0001100u);
  EXPECT_EQ(RasterHeaderFailures(Lines(h.begin(), h.begin() + 5), HeaderForm::kSevenLines),
            0b1101100u);
  EXPECT_EQ(RasterHeaderFailures(Lines(h.begin(), h.begin() + 5), HeaderForm::kSixLines),
            0b0101100u);
}

TEST(RasterHeaderTest, TooFewLinesFail) {
  // Six lines end with the File line, which is enough for the shorter form.
  Lines six(kIndented.begin(), kIndented.begin() + 6);
  EXPECT_TRUE(RasterHeaderTest(six, HeaderForm::kSixLines));
  EXPECT_FALSE(RasterHeaderTest(six, HeaderForm::kSevenLines));
  Lines five(kIndented.begin(), kIndented.begin() + 5);
  EXPECT_FALSE(RasterHeaderTest(five, HeaderForm::kSixLines));
  EXPECT_FALSE(RasterHeaderTest(Lines{}, HeaderForm::kSixLines));
}

}  // namespace
}  // namespace planset
