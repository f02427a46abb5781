/*
 * Checks the conversions between texts and floating-point numbers in both directions. ReadNumber
 * is lenient and falls back to 0, so HoldsNumber and IsPlainNumber exist beside it to tell whether
 * a text has a usable number at all, or is one from end to end. NumberText and CoordText write
 * values back as text. The cases are literal tables, and one test also sends written text through
 * the reader again.
 */
#include "core/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace planset {
namespace {

// Blanks, tabs and line feeds are skipped even between digits, so " \t\n-1\t2" reads as -12, but a
// carriage return stops the reading. An exponent without digits is dropped ("2E+" gives 2), and an
// overflowing "1E400" gives 0, not infinity.
TEST(ReadNumber, ReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {".", 0},
      {"12", 12},
      {"-12.5", -12.5},
      {"+7", 7},
      {".5", 0.5},
      {"5.", 5},
      {"10,5", 10},
      {"6 123 000", 6123000},
      {" \t\n-1\t2", -12},
      {"1E3", 1000},
      {"1e-2", 0.01},
      {"2E", 2},
      {"2E+", 2},
      {"3.5x", 3.5},
      {"1.2.3", 1.2},
      {"- 5", -5},
      {"6123456.250", 6123456.25},
      {"1E400", 0},
      {"\r5", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadNumber(c.text), c.value) << '"' << c.text << '"';
}

// Separates a real "0" from the 0 that ReadNumber returns for "abc". Underflow still counts as a
// number, overflow does not, with an exponent or without one (400 nines).
TEST(HoldsNumber, OnlyANumberADoubleHolds) {
  struct Case {
    std::string text;
    bool holds;
  } cases[] = {
      {"12", true},
      {" -1.5E3 m", true},
      {"1E-400", true},
      {"0", true},
      {"1E+400", false},
      {"-1e400", false},
      {"abc", false},
      {"", false},
      {std::string(400, '9'), false},
      {"1.7976931348623157E308", true},
      {"1.8E308", false},
      {"- ", false},
      {".", false},
      {"E5", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HoldsNumber(c.text), c.holds) << '"' << c.text << '"';
  }
}

TEST(ReadNumber, IsExactForDecimalTexts) {
  EXPECT_EQ(ReadNumber("0.1"), 0.1);
  EXPECT_EQ(ReadNumber("6123000.5"), 6123000.5);
  EXPECT_EQ(ReadNumber("2345678.5"), 2345678.5);
}

// Stricter than ReadNumber: spaces around the number pass, but a tab, a blank inside ("6 123", "-
// 5") or an unfinished exponent does not.
TEST(IsPlainNumber, AcceptsOnlyOneWholeNumber) {
  for (const char* yes : {"12", "-0.5", "+.5", "5.", " 1E3 ", "1e-2", "0"})
    EXPECT_TRUE(IsPlainNumber(yes)) << yes;
  for (const char* no : {"", " ", ".", "-", "1,5", "1.2.3", "12a", "- 5", "1E", "\t1", "6 123"}) {
    EXPECT_FALSE(IsPlainNumber(no)) << no;
  }
}

// At most 15 significant digits are kept, which turns 0.1 + 0.2 (0.30000000000000004) into "0.3".
// Sixteen digits before the point switch to the exponent form, as does 0.000001.
TEST(NumberText, WritesTheShortestDecimalForm) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {0.5, "0.5"},
      {-0.25, "-0.25"},
      {6124000, "6124000"},
      {6123000.5, "6123000.5"},
      {1000, "1000"},
      {0.1 + 0.2, "0.3"},
      {0.1 * 3, "0.3"},
      {2345778.5, "2345778.5"},
      {123456789012345.0, "123456789012345"},
      {999999999999999.0, "999999999999999"},
      {-6124000, "-6124000"},
      {1, "1"},
      {-1, "-1"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {1e15, "1E+15"},
      {0.00001, "0.00001"},
      {0.000001, "1E-06"},
      {-1250.5, "-1250.5"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
      {std::numeric_limits<double>::infinity(), "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

// The text of the largest values must stay within the range of the type:
// rounded up, "1.79769313486232E+308" would read as no number (0).
TEST(NumberText, TheLargestValuesReadBack) {
  const double largest = std::numeric_limits<double>::max();
  EXPECT_EQ(NumberText(largest), "1.79769313486231E+308");
  EXPECT_EQ(NumberText(-largest), "-1.79769313486231E+308");
  // Texts are compared, not values: 15 digits do not give back the exact double.
  EXPECT_EQ(NumberText(ReadNumber(NumberText(largest))), NumberText(largest));
  EXPECT_EQ(NumberText(1.5e308), "1.5E+308");
  EXPECT_EQ(NumberText(1.7976931348623e308), "1.7976931348623E+308");
  const float largestFloat = std::numeric_limits<float>::max();
  EXPECT_EQ(NumberText(largestFloat), "3.402823E+38");
  // The cast selects the float overload again; 3.402823E+38 lies just below the float maximum, so
  // it stays finite.
  EXPECT_EQ(NumberText(static_cast<float>(ReadNumber(NumberText(largestFloat)))),
            NumberText(largestFloat));
}

TEST(NumberText, SinglePrecisionKeepsSevenDigits) {
  EXPECT_EQ(NumberText(0.1f), "0.1");
  EXPECT_EQ(NumberText(2000.0f), "2000");
  EXPECT_EQ(NumberText(0.3f), "0.3");
  EXPECT_EQ(NumberText(1234567.0f), "1234567");
  EXPECT_EQ(NumberText(12345678.0f), "1.234568E+07");
  EXPECT_EQ(NumberText(-0.0f), "0");
}

// Only a zero standing alone before the point goes. Removing any "0." would turn -750.5 into
// -75.5.
TEST(CoordText, DropsTheZeroBeforeThePoint) {
  EXPECT_EQ(CoordText(0.5), ".5");
  EXPECT_EQ(CoordText(-0.25), "-.25");
  EXPECT_EQ(CoordText(0), "0");
  EXPECT_EQ(CoordText(-0.0), "0");
  EXPECT_EQ(CoordText(6123000.5), "6123000.5");
  EXPECT_EQ(CoordText(-750.5), "-750.5");
  EXPECT_EQ(CoordText(1), "1");
}

}  // namespace
}  // namespace planset
