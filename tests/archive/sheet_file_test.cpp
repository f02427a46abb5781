#include "archive/sheet_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/support/tab_fixtures.h"

namespace planset::archive {
namespace {

using testsupport::TabWith;
using testsupport::WrittenTab;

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
  EXPECT_EQ(s.cornerX, 6123000);
  EXPECT_EQ(s.cornerY, 1456000);
  EXPECT_EQ(s.dx, 1000);
  EXPECT_EQ(s.dy, 1000);
  EXPECT_EQ(s.width, 11811);
  EXPECT_NEAR(s.metresPerPixel, 1000.0 / 11811, 1e-12);
  EXPECT_EQ(s.standardSide, 1000);
  ASSERT_EQ(s.footprint.size(), 4u);
  EXPECT_EQ(s.footprint[0].x, 1456000);  // the image's upper-left corner
  EXPECT_EQ(s.footprint[0].y, 6124000);
}

struct HeaderCase {
  const char* what;
  std::vector<std::string> header;
  SheetFile::Kind kind;
  const char* reason;
};

TEST(SheetFile, HeaderTestAndReasons) {
  const std::vector<HeaderCase> cases = {
      {"indented, !version 300", {"!table", "!version 300", "!charset WindowsCyrillic", "",
                                  "Definition Table", "  File \"a.tif\"", "  Type \"RASTER\""},
       SheetFile::Kind::kSheet, ""},
      {"capitals, !version 450", {"!TABLE", "!VERSION 450", "!CHARSET WINDOWSCYRILLIC", "",
                                  "DEFINITION TABLE", "FILE \"a.tif\"", "TYPE \"RASTER\""},
       SheetFile::Kind::kSheet, ""},
      {"blank on line 4", {"!table", "!version 300", "!charset WindowsCyrillic", " ",
                           "Definition Table", "File \"a.tif\"", "Type \"RASTER\""},
       SheetFile::Kind::kRefused, "строка 4 не пустая"},
      {"another code page", {"!table", "!version 300", "!charset WindowsLatin1", "",
                             "Definition Table", "File \"a.tif\"", "Type \"RASTER\""},
       SheetFile::Kind::kRefused, "строка 3 не «!charset WindowsCyrillic»"},
      {"no quoted name", {"!table", "!version 300", "!charset WindowsCyrillic", "",
                          "Definition Table", "File a.tif", "Type \"RASTER\""},
       SheetFile::Kind::kUnreadable, "в строке File нет имени растра в кавычках"},
  };
  for (const HeaderCase& c : cases) {
    SheetFile s = SheetFromLines("a.TAB", TabWith(c.header, kPoints));
    EXPECT_EQ(s.kind, c.kind) << c.what;
    EXPECT_EQ(s.reason, c.reason) << c.what;
  }
  SheetFile shortFile = SheetFromLines("a.TAB", {"!table", "!version 300"});
  EXPECT_EQ(shortFile.kind, SheetFile::Kind::kRefused);
  EXPECT_EQ(shortFile.reason, "в файле меньше семи строк");
}

TEST(SheetFile, ControlPointsThatMakeNoSheet) {
  const std::vector<std::string> tab = WrittenTab();
  const std::vector<std::string> header(tab.begin(), tab.begin() + 7);
  SheetFile three = SheetFromLines("a.TAB", TabWith(header, {kPoints[0], kPoints[1], kPoints[2]}));
  EXPECT_EQ(three.kind, SheetFile::Kind::kUnreadable);
  EXPECT_EQ(three.reason, "точек привязки 3, нужно не меньше четырёх");
  SheetFile broken = SheetFromLines("a.TAB", TabWith(header, {kPoints[0], "(1457000 6124000"}));
  EXPECT_EQ(broken.kind, SheetFile::Kind::kUnreadable);
  EXPECT_EQ(broken.reason, "строка 9: точку привязки не разобрать");
  SheetFile noPixels = SheetFromLines("a.TAB", TabWith(header, {"(1,2) Label \"x\""}));
  EXPECT_EQ(noPixels.reason, "строка 8: у точки привязки нет пикселов");
}

TEST(SheetFile, RasterPaths) {
  EXPECT_EQ(RasterPathFor("/arch/a.TAB", "a.tif"), "/arch/a.tif");
  EXPECT_EQ(RasterPathFor("/arch/a.TAB", "scans\\a.tif"), "/arch/scans/a.tif");
  EXPECT_EQ(RasterPathFor("/arch/a.TAB", "D:\\scans\\a.tif"), "/arch/a.tif");
  EXPECT_EQ(RasterPathFor("/arch/a.TAB", "/elsewhere/a.tif"), "/elsewhere/a.tif");
  EXPECT_EQ(RasterPathFor("a.TAB", "a.tif"), "a.tif");
}

TEST(Geometry, AffineFitOfPointsInsideTheImageAndTurned) {
  // A sheet turned by 30 degrees, 0.1 m a pixel, its points inside the image.
  const double c = std::cos(std::numbers::pi / 6) * 0.1, s = std::sin(std::numbers::pi / 6) * 0.1;
  auto ground = [&](double col, double row) {
    return GroundPoint{1400000 + c * col + s * row, 6000000 + s * col - c * row};
  };
  std::vector<ControlPair> pts;
  for (auto [col, row] : {std::pair{100.0, 200.0}, {4000.0, 150.0}, {3900.0, 3800.0}, {120.0, 3700.0},
                          {2000.0, 2000.0}}) {
    pts.push_back({ground(col, row), col, row});
  }
  auto fit = FitAffine(pts);
  ASSERT_TRUE(fit);
  GroundPoint far = fit->Map(5000, 5000);
  EXPECT_NEAR(far.x, ground(5000, 5000).x, 1e-6);
  EXPECT_NEAR(far.y, ground(5000, 5000).y, 1e-6);
  // Points on one line fit nothing.
  std::vector<ControlPair> line = {{{0, 0}, 0, 0}, {{1, 1}, 10, 10}, {{2, 2}, 20, 20}};
  EXPECT_FALSE(FitAffine(line));
}

TEST(Geometry, OverlapOfTwoSquaresAndOfAsquareAndADiamond) {
  Polygon a = {{0, 0}, {250, 0}, {250, 250}, {0, 250}};
  Polygon b = {{200, 100}, {450, 100}, {450, 350}, {200, 350}};
  EXPECT_NEAR(PolygonArea(ConvexIntersection(a, b)), 50 * 150, 1e-9);
  Polygon beside = {{250, 0}, {500, 0}, {500, 250}, {250, 250}};
  EXPECT_NEAR(PolygonArea(ConvexIntersection(a, beside)), 0, 1e-9);
  // Clockwise order and a diamond standing on the square's centre.
  Polygon diamond = {{125, 0}, {0, 125}, {125, 250}, {250, 125}};
  EXPECT_NEAR(PolygonArea(ConvexIntersection(a, diamond)), 250 * 250 / 2.0, 1e-9);
}

}  // namespace
}  // namespace planset::archive
