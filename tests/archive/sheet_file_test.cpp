/*
 * Feeds MapInfo registration text, as lines built in memory, to the reader and checks the sheet,
 * refusal or error that comes out, then tests the geometry beneath it directly. A reading ends in
 * a kind with its reason and, separately, a list of the lines the bulk tools would not take. For a
 * sheet, the control points give an affine map, and the map gives the footprint and the residual.
 * The expected messages are compared whole, in Russian and with their line numbers, so rewording
 * one or moving a line in the input breaks a test.
 */
#include "archive/sheet_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <tuple>

#include "tests/support/tab_fixtures.h"

namespace planset::archive {
namespace {

using testsupport::TabWith;
using testsupport::WrittenTab;

// Each string holds the ground pair, then the pixel pair. Ground y falls from 6124000 to 6123000
// while the pixel row grows from 0 to 11811, as image rows run downwards. Cases also pick single
// entries by index, so the order matters.
const std::vector<std::string> kPoints = {
    "(1456000,6124000) (0,0) Label \"Point 1\",",
    "(1457000,6124000) (11811,0) Label \"Point 2\",",
    "(1457000,6123000) (11811,11811) Label \"Point 3\",",
    "(1456000,6123000) (0,11811) Label \"Point 4\"",
};

TEST(SheetFile, TheSystemsOwnFileIsAStandardSheet) {
  SheetFile s = SheetFromLines("/a/6123-1456.TAB", WrittenTab());
  ASSERT_EQ(s.kind, SheetFile::Kind::kSheet) << s.reason;
  EXPECT_EQ(s.rasterName, "6123-1456.tif");
  EXPECT_EQ(s.rasterPath, "/a/6123-1456.tif");
  // The corner is named with the axes swapped against the footprint: cornerX is the northing and
  // cornerY the easting, while the footprint's x is the easting. It is also the lower-left corner:
  // 6124000 at the top less the 1000 of dx gives 6123000.
  EXPECT_EQ(s.cornerX, 6123000);
  EXPECT_EQ(s.cornerY, 1456000);
  EXPECT_EQ(s.dx, 1000);
  EXPECT_EQ(s.dy, 1000);
  EXPECT_EQ(s.width, 11811);
  EXPECT_NEAR(s.metresPerPixel, 1000.0 / 11811, 1e-12);
  EXPECT_EQ(s.standardSide, 1000);
  // Stops the test here if the count is wrong, since the lines below index into the footprint.
  ASSERT_EQ(s.footprint.size(), 4u);
  EXPECT_EQ(s.footprint[0].x, 1456000);  // the image's upper-left corner
  EXPECT_EQ(s.footprint[0].y, 6124000);
}

// A file's lines and what the reader makes of them: the kind, the reason,
// the lines the bulk tools refuse, and for a sheet the raster name, unit
// and number of points.
struct ShapeCase {
  const char* what;
  std::vector<std::string> lines;
  SheetFile::Kind kind;
  // Empty for a sheet; otherwise the full text expected, not a part of it.
  const char* reason;
  // Independent of the kind: a good sheet may have lines the tools refuse, and an unreadable file
  // may have none.
  const char* toolsRefusal;
  // Compared for every kind. It is empty where no name could be read, but a file that fails later,
  // at its points, still keeps its name.
  const char* raster = "a.tif";
  // This and the number of points are compared for sheets only, so rows of other kinds leave the
  // defaults standing.
  const char* units = "m";
  size_t points = 4;
};

std::vector<std::string> Tab(std::vector<std::string> head,
                             const std::vector<std::string>& body = kPoints) {
  return TabWith(std::move(head), body);
}

TEST(SheetFile, ShapesOfRegistrationFiles) {
  // Head only, without points. It also serves as a mark: the loop below recognises a case whose
  // lines equal it and adds the points there.
  const std::vector<std::string> own = {
      "!table",           "!version 400",   "!charset WindowsCyrillic", "",
      "Definition Table", "File \"a.tif\"", "Type \"RASTER\""};
  const std::vector<ShapeCase> cases = {
      {"the system's own", own, SheetFile::Kind::kSheet, "", ""},
      {"indented, !version 300",
       Tab({"!table", "!version 300", "!charset WindowsCyrillic", "", "Definition Table",
            "  File \"a.tif\"", "  Type \"RASTER\""}),
       SheetFile::Kind::kSheet, "", ""},
      {"capitals, !version 450",
       Tab({"!TABLE", "!VERSION 450", "!CHARSET WINDOWSCYRILLIC", "", "DEFINITION TABLE",
            "FILE \"a.tif\"", "TYPE \"RASTER\""}),
       SheetFile::Kind::kSheet, "", ""},
      {"blanks on line 4",
       Tab({"!table", "!version 300", "!charset WindowsCyrillic", " ", "Definition Table",
            "File \"a.tif\"", "Type \"RASTER\""}),
       SheetFile::Kind::kSheet, "", "строка 4 « »"},
      {"WindowsLatin1, its name decoded so",
       Tab({"!table", "!version 300", "!charset WindowsLatin1", "", "Definition Table",
            "File \"caf\xE9.tif\"", "Type \"RASTER\""}),
       SheetFile::Kind::kSheet, "", "строка 3 «!charset WindowsLatin1»", "caf\u00E9.tif"},
      {"UTF-8 name",
       Tab({"!table", "!version 1050", "!charset UTF-8", "", "Definition Table",
            "File \"\u043B\u0438\u0441\u0442.tif\"", "Type \"RASTER\""}),
       SheetFile::Kind::kSheet, "", "строка 3 «!charset UTF-8»", "\u043B\u0438\u0441\u0442.tif"},
      {"no blank line, Neutral, metadata and styles skipped",
       Tab({"!table", "!version 300", "!charset Neutral", "Definition Table", "File \"a.tif\"",
            "Type \"RASTER\"", "begin_metadata", "\"\\IsReadOnly\" = \"FALSE\"",
            "\"(1,2) (3,4) Label x\"", "end_metadata"},
           {kPoints[0], kPoints[1], "  RasterStyle 4 1", "ReadOnly", "something else", kPoints[2],
            kPoints[3]}),
       SheetFile::Kind::kSheet, "",
       "строка 3 «!charset Neutral»; строка 4 «Definition Table»; строка 5 «File \"a.tif\"»; "
       "строка 6 «Type \"RASTER\"»; строка 7 "
       "«begin_metadata»"},
      {"two points, fractional pixels, degrees",
       Tab({"Definition Table", "File \"a.tif\"", "Type \"RASTER\"",
            "CoordSys Earth Projection 1, 104"},
           {"(37.5,55.75) (0.5,0.5) label \"Pt 1\"",
            "(37.625,55.625) (1000.5,1000.5) label \"Pt 2\""}),
       SheetFile::Kind::kSheet, "", "в файле меньше семи строк", "a.tif", "degree", 2},
      {"a data table",
       Tab({"!table", "!version 300", "!charset WindowsCyrillic", "", "Definition Table",
            "  Type NATIVE Charset \"WindowsCyrillic\"", "  Fields 1"},
           {}),
       SheetFile::Kind::kRefused,
       "строка 6: таблица не растровая («Type NATIVE Charset \"WindowsCyrillic\"»)",
       "строка 6 «  Type NATIVE Charset \"WindowsCyrillic\"»; строка 7 «  Fields 1»", ""},
      {"no Definition Table", Tab({"!table", "File \"a.tif\"", "Type \"RASTER\""}, {kPoints[0]}),
       SheetFile::Kind::kRefused, "нет строки Definition Table", "в файле меньше семи строк",
       "a.tif"},
      {"no quoted name",
       Tab({"!table", "!version 300", "!charset WindowsCyrillic", "", "Definition Table",
            "File a.tif", "Type \"RASTER\""}),
       SheetFile::Kind::kUnreadable, "строка 6: в строке File нет имени растра в кавычках", "", ""},
      {"one point", Tab(own, {kPoints[0]}), SheetFile::Kind::kUnreadable,
       "точек привязки 1, нужно не меньше двух", "", "a.tif"},
      {"a point cut short", Tab(own, {kPoints[0], "(1457000 6124000"}),
       SheetFile::Kind::kUnreadable, "строка 9: точку привязки не разобрать", "", "a.tif"},
      {"a point without Label", Tab(own, {kPoints[0], "(1457000,6124000) (11811,0)"}),
       SheetFile::Kind::kUnreadable, "строка 9: точка привязки без Label", "", "a.tif"},
      {"a word for a number", Tab(own, {kPoints[0], "(1457000,north) (11811,0) Label \"x\""}),
       SheetFile::Kind::kUnreadable, "строка 9: точку привязки не разобрать: не число", "",
       "a.tif"},
      {"points on one line",
       Tab(own, {"(0,0) (0,0) Label \"a\"", "(1,1) (1,1) Label \"b\"", "(2,2) (2,2) Label \"c\""}),
       SheetFile::Kind::kUnreadable, "пиксельные координаты точек привязки лежат на одной прямой",
       "", "a.tif"},
      {"a name not in its charset",
       Tab({"!table", "!version 300", "!charset UTF-8", "", "Definition Table", "File \"\xE9.tif\"",
            "Type \"RASTER\""}),
       SheetFile::Kind::kUnreadable, "строка 6: имя растра не в кодировке UTF-8",
       "строка 3 «!charset UTF-8»", ""},
  };
  for (const ShapeCase& c : cases) {
    // Only the first case is a bare head; the others already went through Tab and must not get a
    // second set of points.
    std::vector<std::string> lines = c.lines == own ? Tab(own) : c.lines;
    SheetFile s = SheetFromLines("/d/a.TAB", lines);
    EXPECT_EQ(s.kind, c.kind) << c.what;
    EXPECT_EQ(s.reason, c.reason) << c.what;
    EXPECT_EQ(s.toolsRefusal, c.toolsRefusal) << c.what;
    EXPECT_EQ(s.rasterName, c.raster) << c.what;
    if (c.kind != SheetFile::Kind::kSheet) continue;
    EXPECT_EQ(s.units, c.units) << c.what;
    // The std::string makes this a comparison of text; two char pointers would be compared by
    // address.
    EXPECT_EQ(s.metres, std::string(c.units) == "m") << c.what;
    EXPECT_EQ(s.points.size(), c.points) << c.what;
    EXPECT_TRUE(s.affine) << c.what;
  }
}

TEST(SheetFile, TwoPointsMapUprightAndRubberSheetsMissByTheirResidual) {
  // Two points: each axis scaled on its own, the footprint's corners at the
  // image's corners (here the points are those corners' neighbours).
  SheetFile two = SheetFromLines(
      "a.TAB", Tab({"Definition Table", "File \"a.tif\"", "Type \"RASTER\""},
                   {"(1000,2000) (0,0) Label \"a\"", "(1100,1950) (100,50) Label \"b\""}));
  ASSERT_EQ(two.kind, SheetFile::Kind::kSheet) << two.reason;
  EXPECT_EQ(two.footprint[2].x, 1100);
  EXPECT_EQ(two.footprint[2].y, 1950);
  // With both cross terms zero, x depends on the column alone and y on the row alone, so the sheet
  // has no turn or skew.
  EXPECT_EQ(two.fit.a2, 0);
  EXPECT_EQ(two.fit.b1, 0);
  // One corner pulled down by 0.9 pixel: still affine (the least-squares
  // map misses each point by a quarter of that along the column, a little
  // more in all); pulled by 8 pixels: not, the largest miss 2 pixels and
  // more.
  for (auto [row, affine, residual] :
       {std::tuple{"50.9", true, 0.225}, std::tuple{"58", false, 2.0}}) {
    // Three points would always fit exactly; the fourth is what gives a residual. Only its row
    // changes, from the true 50 to 50.9 or 58.
    SheetFile s = SheetFromLines(
        "a.TAB", Tab({"Definition Table", "File \"a.tif\"", "Type \"RASTER\""},
                     {"(1000,2000) (0,0) Label \"a\"", "(1100,2000) (100,0) Label \"b\"",
                      "(1100,1950) (100,50) Label \"c\"",
                      std::string("(1000,1950) (0,") + row + ") Label \"d\""}));
    // A poor fit does not change the kind: the file is still a sheet, only with affine false.
    ASSERT_EQ(s.kind, SheetFile::Kind::kSheet) << row;
    EXPECT_EQ(s.affine, affine) << row;
    EXPECT_GE(s.residual, residual - 1e-9) << row;
    // Together with the line above this holds the residual, in pixels, to 0.225 up to 0.2475 for
    // the small pull and 2.0 up to 2.2 for the large one.
    EXPECT_LT(s.residual, residual * 1.1) << row;
  }
}

TEST(SheetFile, RasterPaths) {
  EXPECT_EQ(RasterPathFor("/arch/a.TAB", "a.tif"), "/arch/a.tif");
  EXPECT_EQ(RasterPathFor("/arch/a.TAB", "scans\\a.tif"), "/arch/scans/a.tif");
  // A drive letter means nothing here, so its directories are dropped and the bare name is looked
  // for beside the TAB; a relative path keeps its directories, with backslashes turned round.
  EXPECT_EQ(RasterPathFor("/arch/a.TAB", "D:\\scans\\a.tif"), "/arch/a.tif");
  EXPECT_EQ(RasterPathFor("/arch/a.TAB", "/elsewhere/a.tif"), "/elsewhere/a.tif");
  EXPECT_EQ(RasterPathFor("a.TAB", "a.tif"), "a.tif");
}

TEST(Geometry, AffineFitOfPointsInsideTheImageAndTurned) {
  // A sheet turned by 30 degrees, 0.1 m a pixel, its points inside the image.
  const double c = std::cos(std::numbers::pi / 6) * 0.1, s = std::sin(std::numbers::pi / 6) * 0.1;
  // The scale is already in c and s. A step along the row goes at right angles to a step along the
  // column and downwards, hence the minus. For column 100, row 200: x = 1400000 + 8.66 + 10, y =
  // 6000000 + 5 - 17.32.
  auto ground = [&](double col, double row) {
    return GroundPoint{1400000 + c * col + s * row, 6000000 + s * col - c * row};
  };
  std::vector<ControlPair> pts;
  for (auto [col, row] : {std::pair{100.0, 200.0},
                          {4000.0, 150.0},
                          {3900.0, 3800.0},
                          {120.0, 3700.0},
                          {2000.0, 2000.0}}) {
    pts.push_back({ground(col, row), col, row});
  }
  auto fit = FitAffine(pts);
  ASSERT_TRUE(fit);
  // Outside the points, whose columns end at 4000 and rows at 3800, so a slightly wrong
  // coefficient would show here more than among them.
  GroundPoint far = fit->Map(5000, 5000);
  EXPECT_NEAR(far.x, ground(5000, 5000).x, 1e-6);
  EXPECT_NEAR(far.y, ground(5000, 5000).y, 1e-6);
  // Points on one line fit nothing.
  std::vector<ControlPair> line = {{{0, 0}, 0, 0}, {{1, 1}, 10, 10}, {{2, 2}, 20, 20}};
  // Three points are enough in number, but say nothing of the direction across their line, so no
  // map is determined and the result is empty.
  EXPECT_FALSE(FitAffine(line));
}

TEST(Geometry, OverlapOfTwoSquaresAndOfAsquareAndADiamond) {
  Polygon a = {{0, 0}, {250, 0}, {250, 250}, {0, 250}};
  Polygon b = {{200, 100}, {450, 100}, {450, 350}, {200, 350}};
  // The common part runs from 200 to 250 in x and from 100 to 250 in y.
  EXPECT_NEAR(PolygonArea(ConvexIntersection(a, b)), 50 * 150, 1e-9);
  Polygon beside = {{250, 0}, {500, 0}, {500, 250}, {250, 250}};
  // Neighbours sharing only the edge x = 250 have no common area, so sheets laid side by side do
  // not count as overlapping.
  EXPECT_NEAR(PolygonArea(ConvexIntersection(a, beside)), 0, 1e-9);
  // Clockwise order and a diamond standing on the square's centre.
  Polygon diamond = {{125, 0}, {0, 125}, {125, 250}, {250, 125}};
  // The diamond's corners are the midpoints of the square's sides, so it lies wholly inside and
  // the result is its own area, 31250, half the square's.
  EXPECT_NEAR(PolygonArea(ConvexIntersection(a, diamond)), 250 * 250 / 2.0, 1e-9);
}

}  // namespace
}  // namespace planset::archive
