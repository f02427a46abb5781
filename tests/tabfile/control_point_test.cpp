/*
 * Checks how a line is divided into two ground coordinates and the text behind them, and how
 * changed coordinates are joined to that text again. The kind depends on brackets and comma alone;
 * whether the coordinates are usable numbers is a separate flag.
 */
#include "tabfile/control_point.h"

#include <gtest/gtest.h>

namespace planset {
namespace {

using Kind = ControlPointSplit::Kind;

TEST(ControlPoint, SplitAndJoinWithOffsets) {
  struct Case {
    std::string read;
    std::string written;  // ground x + 100, ground y - 50
  } cases[] = {
      {"  (2345678.5,6123456.25) (0,0) Label \"Point 1\",",
       "(2345778.5,6123406.25) (0,0) Label \"Point 1\","},
      {"(100,200) (5000,5000) Label \"Point 3\",", "(200,150) (5000,5000) Label \"Point 3\","},
      // Blanks inside the pair are read over; trailing zeros go.
      {"( 1 , 2.500 )(0,0)", "(101,-47.5)(0,0)"},
      // A comma ends the number of the first field.
      {"(10,5 7)", "(110,7)"},
  };
  // In the last case the comma after 10 separates the fields and the blank in "5 7" is read over,
  // so the second value is 57, and 57 - 50 gives 7.
  for (const auto& c : cases) {
    ControlPointSplit s = SplitControlPoint(c.read);
    ASSERT_EQ(s.kind, Kind::kSplit) << c.read;
    EXPECT_EQ(JoinControlPoint(s.point.groundX + 100, s.point.groundY - 50, s.point.rest),
              c.written);
  }
}

TEST(ControlPoint, PartsOfALine) {
  ControlPointSplit s = SplitControlPoint("  (1456000,6124000) (0,0) Label \"Point 1\",");
  ASSERT_EQ(s.kind, Kind::kSplit);
  EXPECT_EQ(s.point.groundX, 1456000);
  EXPECT_EQ(s.point.groundY, 6124000);
  // The rest keeps the blank after the closing bracket; blanks before the opening one belong to no
  // part, so a joined line loses them.
  EXPECT_EQ(s.point.rest, " (0,0) Label \"Point 1\",");
  // Unchanged values are written again in the number form.
  EXPECT_EQ(JoinControlPoint(6123456.250, -0.5, ""), "(6123456.25,-0.5)");
}

TEST(ControlPoint, CoordinatesThatAreNoNumbers) {
  using namespace std::string_literals;
  // The s suffix keeps the text behind a NUL. One literal is cut after \0 because an octal escape
  // takes up to three digits and would swallow the zeros that follow.
  struct Case {
    std::string line;
    bool numbers;
  } cases[] = {
      {"(1000,6124000) (0,0)", true},
      {"( 1 0 00 ,6124000) (0,0)", true},   // blanks are read over
      {"(10\0 00,6124000) (0,0)"s, false},  // neither 10 nor 1000
      {"(1000,6124\0"
       "000) (0,0)"s,
       false},
      {"(1E+400,6124000) (0,0)", false},
      {"(,6124000) (0,0)", false},
  };
  for (const auto& c : cases) {
    ControlPointSplit s = SplitControlPoint(c.line);
    ASSERT_EQ(s.kind, Kind::kSplit) << c.line;
    EXPECT_EQ(s.point.numbers, c.numbers) << c.line;
  }
}

TEST(ControlPoint, NotAPointOrUnsplittable) {
  EXPECT_EQ(SplitControlPoint("CoordSys Earth Projection 1, 104 Bounds (0,0) (1,1)").kind,
            Kind::kNotControlPoint);
  EXPECT_EQ(SplitControlPoint("").kind, Kind::kNotControlPoint);
  EXPECT_EQ(SplitControlPoint("\t(1,2)").kind, Kind::kNotControlPoint);  // a tab is no blank
  // An opening bracket makes it a point line, even with the comma or closing bracket missing.
  EXPECT_EQ(SplitControlPoint("  (1 2) (0 0)").kind, Kind::kUnsplittable);
  EXPECT_EQ(SplitControlPoint("(1,2").kind, Kind::kUnsplittable);
  EXPECT_EQ(SplitControlPoint("(").kind, Kind::kUnsplittable);
}

}  // namespace
}  // namespace planset
