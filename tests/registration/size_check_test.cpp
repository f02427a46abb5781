// The raster's size against the sheet, its texts, and its georeferencing
// against the corner about to be written.
#include <gtest/gtest.h>

#include "registration/georef_check.h"
#include "registration/size_check.h"

namespace planset::raster {
namespace {

// The corner is set after the scale click, the reverse of Ready's order, so that it stands as
// written. Set before a click on 1:5 000, 6123000 would be cut to 6122000, as it is no multiple of
// 2000.
SheetSettings Sheet(int scale, int dpi) {
  SheetSettings s;
  s.ClickResolution(dpi);
  s.ClickScale(scale);
  s.SetX("6123000");
  s.SetY("1456000");
  return s;
}

// One side beyond the tolerance is enough for the raster to depart. With 11811 pixels expected,
// 0.5 % is 59.06, so 11752 and 11870 (59 off) pass and 11751 (60 off) does not.
TEST(SizeCheck, ToleranceAndTheResolutionItLooksLike) {
  struct Case {
    int scale, dpi;
    RasterSize raster;
    bool departs;
    // Empty when the raster passes, and also when it departs but fits no other resolution: 11751 ×
    // 11811 is far from both 5906 (300 dpi) and 15748 (800 dpi).
    std::optional<int> like;
    // The whole text, compared exactly. A raster that passes gets its size only. Otherwise
    // differences carry a sign unless zero, and percentages are relative to the sheet's count,
    // with at most two decimals and no trailing zeros: 5894 / 5906 gives +99.8 %.
    std::string line;
  } cases[] = {
      {2000, 600, {11811, 11811}, false, {}, "Растр 11811 × 11811"},
      // A crop a few pixels off: within 0.5 % (59 pixels of 11811).
      {2000, 600, {11790, 11830}, false, {}, "Растр 11790 × 11830"},
      {2000, 600, {11752, 11870}, false, {}, "Растр 11752 × 11870"},
      {2000,
       600,
       {11751, 11811},
       true,
       {},
       "Растр 11751 × 11811, отличие -60 × 0 пикс. (-0.51 % × 0 %)"},
      {2000,
       600,
       {11811, 11900},
       true,
       {},
       "Растр 11811 × 11900, отличие 0 × +89 пикс. (0 % × +0.75 %)"},
      // Scanned at another resolution.
      {2000,
       600,
       {5906, 5906},
       true,
       300,
       "Растр 5906 × 5906, отличие -5905 × -5905 пикс. (-50 % × -50 %), похоже на 300 Dpi"},
      {2000,
       300,
       {11800, 11811},
       true,
       600,
       "Растр 11800 × 11811, отличие +5894 × +5905 пикс. (+99.8 % × +99.98 %), похоже на 600 Dpi"},
      {5000,
       600,
       {12598, 12590},
       true,
       800,
       "Растр 12598 × 12590, отличие +3150 × +3142 пикс. (+33.34 % × +33.26 %), похоже на 800 Dpi"},
      {5000, 200, {3149, 3149}, false, {}, "Растр 3149 × 3149"},
  };
  for (const auto& c : cases) {
    SheetSettings s = Sheet(c.scale, c.dpi);
    SizeCheck check = CheckRasterSize(c.raster, s);
    EXPECT_EQ(check.departs, c.departs) << c.line;
    EXPECT_EQ(check.likeDpi, c.like) << c.line;
    EXPECT_EQ(SizeLineText(check), c.line);
  }
}

TEST(SizeCheck, ArbitrarySizeSheet) {
  SheetSettings s = Sheet(2000, 600);
  s.SetArbitrarySize(true);
  s.SetDx("500");  // 5905 rows
  s.SetDy("250");  // 2952 columns
  // Dx runs north and so gives the rows, Dy runs east and gives the columns; RasterSize takes the
  // columns first. 500 / 1000 × 11811 = 5905.5 is cut to 5905.
  EXPECT_EQ(SheetPixelCounts(s), (RasterSize{2952, 5905}));
  // Worked out from the standard 5906 pixels at 300 dpi, not by halving the counts above: 5906 / 2
  // = 2953, while half of 5905 would be cut to 2952.
  EXPECT_EQ(SheetPixelCountsAt(s, 300), (RasterSize{1476, 2953}));
  // One row short of the 2953 expected at 300 dpi, which is within the tolerance, so 300 is still
  // recognised.
  SizeCheck check = CheckRasterSize({1476, 2952}, s);
  EXPECT_EQ(check.likeDpi, 300);
  EXPECT_EQ(SizeLineText(check),
            "Растр 1476 × 2952, отличие -1476 × -2953 пикс. (-50 % × -50.01 %), похоже на 300 Dpi");
}

TEST(GeoCheck, AgreesWithinOnePixelOfTheFrame) {
  SheetSettings s = Sheet(2000, 600);  // X 6123000, Y 1456000, 1000 m, 11811 pixels
  const SheetFrame frame = FrameOf(s);
  // About 0.085 m on the ground, so the half-pixel case is 0.04 m off and the two-pixel case 0.17
  // m.
  const double px = 1000.0 / 11811;
  struct Case {
    const char* what;
    // East = t[0] + column × t[1] + row × t[2], north = t[3] + column × t[4] + row × t[5], from
    // the raster's top-left corner. Hence 6124000, the sheet's north edge (X + 1000), and a
    // negative t[5]. The rotated case puts its top-left and bottom-right corners exactly where the
    // exact one does, so comparing those two alone would miss it.
    std::array<double, 6> t;
    RasterSize size;
    bool agrees;
  } cases[] = {
      {"exact", {1456000, px, 0, 6124000, 0, -px}, {11811, 11811}, true},
      {"half a pixel off", {1456000 + px / 2, px, 0, 6124000, 0, -px}, {11811, 11811}, true},
      {"a sheet further north", {1456000, px, 0, 6125000, 0, -px}, {11811, 11811}, false},
      {"two pixels off", {1456000 + 2 * px, px, 0, 6124000, 0, -px}, {11811, 11811}, false},
      {"another pixel size", {1456000, 0.1, 0, 6124000, 0, -0.1}, {11811, 11811}, false},
      {"rotated", {1456000, 0, px, 6124000, -px, 0}, {11811, 11811}, false},
  };
  for (const auto& c : cases) {
    GeoReference g{c.t, "GeoTIFF"};
    EXPECT_EQ(CheckGeoreference(g, c.size, frame).agrees, c.agrees) << c.what;
  }
  GeoReference north{{1456000, px, 0, 6125000, 0, -px}, "GeoTIFF"};
  // The text gives X, the northing, before Y, the reverse of the order in the transform. The
  // lower-left X is 6125000 - 1000 = 6124000.
  EXPECT_EQ(GeoLineText(CheckGeoreference(north, {11811, 11811}, frame)),
            "Привязка растра (GeoTIFF) не совпадает с углом: её левый нижний угол X = 6124000, Y = "
            "1456000, "
            "правый верхний X = 6125000, Y = 1457000");
  GeoReference exact{{1456000, px, 0, 6124000, 0, -px}, "world file"};
  EXPECT_EQ(GeoLineText(CheckGeoreference(exact, {11811, 11811}, frame)),
            "Привязка растра (world file) совпадает с углом.");

  // A raster 20 pixels short whose own georeferencing spans the sheet agrees
  // with the fitted frame (its real size), not with the sheet's pixel counts.
  const double fitPx = 1000.0 / 11791;
  GeoReference fitted{{1456000, fitPx, 0, 6124000, 0, -fitPx}, "GeoTIFF"};
  // FrameOf takes the raster's real size here, so that the frame's pixel is 1000 / 11791 m, the
  // same as the raster's own.
  EXPECT_TRUE(
      CheckGeoreference(fitted, {11791, 11791}, FrameOf(s, RasterSize{11791, 11791})).agrees);
}

TEST(SizeCheck, ReadFailureLines) {
  EXPECT_EQ(ReadFailureLineText(Status::InvalidInput(kRasterCheckUnavailable)),
            "Проверка растра недоступна в этой сборке");
  EXPECT_EQ(ReadFailureLineText(Status::NotFound("нет такого файла: a.tif")), "Растр не найден");
  // Every reason in Russian: no English text reaches the window.
  struct Case {
    // Four of these share one error code and get three different lines, so the message's wording
    // decides the line. Rewording a message where it is made can change what the operator reads.
    Status status;
    const char* line;
  } cases[] = {
      {Status::Format("\"/a/b.tif\" - не растр TIFF, JPEG, GIF, TGA или BMP"),
       "Растр не прочитан: это не растр TIFF, JPEG, GIF, TGA, BMP или PCX, или файл повреждён"},
      {Status::Format("не файл PCX (его первый байт не 10)"),
       "Растр не прочитан: это не растр TIFF, JPEG, GIF, TGA, BMP или PCX, или файл повреждён"},
      {Status::IoError("\"/a/b.tif\" - каталог, а не растр"),
       "Растр не прочитан: это папка, а не файл"},
      {Status::IoError("GDAL для проверки растра не загружается: libgdal.so.32"),
       "Проверка растра недоступна: не загружена библиотека GDAL"},
      {Status::IoError("не удаётся прочитать \"/a/b.tif\": ошибка ввода-вывода"),
       "Растр не прочитан: ошибка чтения файла"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadFailureLineText(c.status), c.line) << c.status.message();
}

}  // namespace
}  // namespace planset::raster
