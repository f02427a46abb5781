/*
 * Pins down how a layer's zoom range line is recognised, read and written as text, and how a
 * workspace path is turned into a temporary name. Recognition and reading are checked separately,
 * since a line can pass the first and still fail the second. Most tests walk a table of inputs and
 * stream the input into each check, so a failure names its row.
 */
#include "workspace/zoom_line.h"

#include <gtest/gtest.h>

#include "core/numbers.h"
#include "workspace/temp_name.h"

namespace planset {
namespace {

// Only the opening counts, with exact case and one blank before the parenthesis: a bare "Zoom ("
// passes here, though ReadZoomLine rejects it below.
TEST(ZoomLine, RecognisedAfterBlanksOnly) {
  struct Case {
    std::string line;
    bool zoom;
  } cases[] = {
      {"    Zoom (0, 5) Units \"km\"", true},
      {"Zoom (0, 5) Units \"km\"", true},
      {"Zoom (", true},
      {"\tZoom (0, 5) Units \"km\"", false},  // a tab is not skipped
      {"  \t  Zoom (0, 5) Units \"km\"", false},
      {"  Zoom 2.5 Units \"km\"", false},  // the map window's own zoom
      {"  Zoom(0, 5) Units \"km\"", false},
      {"  zoom (0, 5) Units \"km\"", false},
      {"  ZOOM (0, 5) Units \"km\"", false},
      {"  Preserve Zoom Display Zoom", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsZoomLine(c.line), c.zoom) << c.line;
}

TEST(ZoomLine, ReadsMinimumMaximumAndOff) {
  struct Case {
    std::string line;
    float minimum, maximum;
    // True only when the line's last characters are exactly "Off": a trailing blank or a small
    // "off" gives false, while a missing blank before it does no harm.
    bool off;
  } cases[] = {
      {"    Zoom (100, 2500) Units \"m\" Off", 100, 2500, true},
      {"    Zoom (0, 5) Units \"km\"", 0, 5, false},
      {"    Zoom (0.5, 1e3) Units \"m\"", 0.5f, 1000, false},
      {"    Zoom (-1.25, 0.1) Units \"m\"", -1.25f, 0.1f, false},
      // The one character after the comma is skipped whatever it is.
      {"    Zoom (1,2500) Units \"m\"", 1, 500, false},
      {"    Zoom (1, 2500) Units \"m\" off", 1, 2500, false},
      {"    Zoom (1, 2500) Units \"m\" Off ", 1, 2500, false},
      {"    Zoom (1, 2500) Units \"m\"Off", 1, 2500, true},
      {"    Zoom (, ) Units \"m\"", 0, 0, false},
  };
  for (const auto& c : cases) {
    auto r = ReadZoomLine(c.line);
    // An assertion rather than an expectation, because the checks below dereference the result.
    ASSERT_TRUE(r.has_value()) << c.line;
    EXPECT_EQ(r->minimum, c.minimum) << c.line;
    EXPECT_EQ(r->maximum, c.maximum) << c.line;
    EXPECT_EQ(r->off, c.off) << c.line;
  }
}

// Order matters as well as presence. In "(0) 5, 6" the parenthesis closes before the comma, and in
// "(0,)" it is itself the one character skipped after the comma, so neither has a closing one left
// to find.
TEST(ZoomLine, MalformedWithoutCommaOrClosingParenthesis) {
  for (const char* line : {"    Zoom (0 5) Units \"m\"", "    Zoom (0, 5 Units \"m\"",
                           "    Zoom (0,)", "    Zoom (0,", "    Zoom (", "    Zoom (0) 5, 6"}) {
    std::string fault;
    EXPECT_FALSE(ReadZoomLine(line, &fault).has_value()) << line;
    EXPECT_EQ(fault, "строка Zoom без «(», «,» или «)» после них") << line;
  }
}

TEST(ZoomLine, MalformedWithANumberTooLarge) {
  // Too large for a double, or for the single precision the range is held
  // in: none of them reads as 0 or as infinity.
  const std::string digits(400, '7');
  // 1E+39 fits a double but exceeds the largest float, about 3.4E+38; 1E+400 and the 400 digits
  // exceed both.
  const std::vector<std::string> lines = {
      "    Zoom (1E+400, 5) Units \"m\"", "    Zoom (0, 1E+39) Units \"m\"",
      "    Zoom (" + digits + ", 5) Units \"m\"", "    Zoom (0, -" + digits + ")"};
  for (const std::string& line : lines) {
    std::string fault;
    EXPECT_FALSE(ReadZoomLine(line, &fault).has_value()) << line;
    EXPECT_EQ(fault, "в строке Zoom слишком большое число") << line;
  }
  // Too small to hold is 0, as ReadNumber reads it.
  auto tiny = ReadZoomLine("    Zoom (1E-400, 5) Units \"m\"");
  ASSERT_TRUE(tiny.has_value());
  EXPECT_EQ(tiny->minimum, 0);
}

TEST(ZoomLine, StrictNumbers) {
  // Blanks around the number are allowed, tabs are not; a digit is needed in the mantissa and
  // after any "e".
  for (const char* t :
       {"0", "2000", "  2000 ", "-5", "+5", "0.1", ".5", "5.", "1e3", "1.5E-3", "2E+04"}) {
    EXPECT_TRUE(IsPlainNumber(t)) << t;
  }
  for (const char* t : {"", "   ", "abc", "12a", "10,5", "1.2.3", ".", "-", "1e", "1e+", "\t5",
                        "5\t", "1 000", "--5", "e5"}) {
    EXPECT_FALSE(IsPlainNumber(t)) << t;
  }
}

TEST(ZoomLine, NewLineCarriesTextsAsGiven) {
  EXPECT_EQ(NewZoomLine("0", "2000", false), "    Zoom (0, 2000) Units \"m\"");
  EXPECT_EQ(NewZoomLine("0", "2000", true), "    Zoom (0, 2000) Units \"m\" Off");
  // The texts are not reformatted: the leading blank and the final zero of " 0.50" survive.
  EXPECT_EQ(NewZoomLine(" 0.50", "1e3", false), "    Zoom ( 0.50, 1e3) Units \"m\"");
}

// The whole path is searched, folders included. "..wor" is cut at its second dot, leaving "."
// before "_.wor"; with no dot to cut at, nothing of the path is kept.
TEST(WorkspaceTempName, CutsAtTheFirstDotAfterTheFirstCharacter) {
  struct Case {
    std::string path, temp;
  } cases[] = {
      {"C:\\Maps\\city.wor", "C:\\Maps\\city_.wor"},
      {"C:\\Maps.old\\city.wor", "C:\\Maps_.wor"},
      {"/home/survey/maps/city.wor", "/home/survey/maps/city_.wor"},
      {"/home/survey/maps.old/city.wor", "/home/survey/maps_.wor"},
      {"/home/survey/city.old.WOR", "/home/survey/city_.wor"},
      {".wor", "_.wor"},  // a "." in the first place does not count
      {"..wor", "._.wor"},
      {"C:\\Maps\\city", "_.wor"},
      {"Не выбран!", "_.wor"},
      {"", "_.wor"},
  };
  for (const auto& c : cases) EXPECT_EQ(WorkspaceTempName(c.path), c.temp) << c.path;
}

}  // namespace
}  // namespace planset
