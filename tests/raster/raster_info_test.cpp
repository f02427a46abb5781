// The raster reader on real files of the six types, damaged and missing
// files, and the georeferencing a raster carries itself.
#include <gtest/gtest.h>

#include "raster/pcx_header.h"
#include "raster/raster_info.h"
#include "raster/world_file.h"
#include "tests/support/rasters.h"
#include "tests/support/temp_dir.h"

namespace planset::raster {
namespace {

using testsupport::TempDir;
using testsupport::WriteBytes;

TEST(RasterInfo, ReadsTheSizeOfEachOfTheSixTypes) {
  TempDir dir;
  struct Case {
    std::string name;
    const char* driver;  // nullptr: bytes written by the test
    int width, height;
    std::string format;
  };
  std::vector<Case> cases = {
      {"a.pcx", nullptr, 11790, 11830, "PCX"},
      {"b.PCX", nullptr, 3, 5, "PCX"},
      {"c.tga", nullptr, 37, 21, "TGA"},
      {"d.tif", "GTiff", 301, 207, "GTiff"},
      {"e.jpg", "JPEG", 64, 48, "JPEG"},
      {"f.gif", "GIF", 33, 17, "GIF"},
      {"g.bmp", "BMP", 45, 19, "BMP"},
  };
  WriteBytes(dir.Path("a.pcx"), testsupport::PcxBytes(11790, 11830));
  WriteBytes(dir.Path("b.PCX"), testsupport::PcxBytes(3, 5, 100, 200));
  WriteBytes(dir.Path("c.tga"), testsupport::TgaBytes(37, 21));
  for (const auto& c : cases) {
    if (c.driver == nullptr) continue;
#ifdef PLANSET_TEST_GDAL
    ASSERT_TRUE(testsupport::MakeGdalRaster(dir.Path(c.name), c.driver, c.width, c.height)) << c.name;
#else
    WriteBytes(dir.Path(c.name), "a raster this build cannot read");
#endif
  }
  for (const auto& c : cases) {
    Result<RasterInfo> info = ReadRasterInfo(dir.Path(c.name));
    if (!RasterCheckAvailable() && c.format != "PCX") {
      ASSERT_FALSE(info.ok()) << c.name;
      EXPECT_EQ(info.status().message(), kRasterCheckUnavailable);
      continue;
    }
    ASSERT_TRUE(info.ok()) << c.name << ": " << info.status().message();
    EXPECT_EQ(info.value().size, (RasterSize{c.width, c.height})) << c.name;
    EXPECT_EQ(info.value().format, c.format) << c.name;
    EXPECT_FALSE(info.value().geo) << c.name;
  }
}

TEST(RasterInfo, UnreadableFilesGiveTheirReason) {
  TempDir dir;
  WriteBytes(dir.Path("empty.tif"), "");
  WriteBytes(dir.Path("text.jpg"), "this is no raster at all");
  WriteBytes(dir.Path("short.pcx"), std::string(40, '\x0A'));
  std::string badWindow = testsupport::PcxBytes(10, 10);
  badWindow[8] = 0;  // Xmax 0 before Xmin 5
  badWindow[4] = 5;
  WriteBytes(dir.Path("window.pcx"), badWindow);
  std::string notPcx = testsupport::PcxBytes(10, 10);
  notPcx[0] = 'P';
  WriteBytes(dir.Path("maker.pcx"), notPcx);
  WriteBytes(dir.Path("broken.tif"), std::string("II*\0\xF0\xFF\0\0", 8) + std::string(32, '\0'));

  auto missing = ReadRasterInfo(dir.Path("missing.tif"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.status().code(), Status::Code::kNotFound);
  EXPECT_FALSE(ReadRasterInfo(dir.path()).ok());

  struct Case {
    const char* name;
    const char* says;
  } cases[] = {
      {"short.pcx", "128 bytes"},
      {"window.pcx", "ends before it begins"},
      {"maker.pcx", "not a PCX file"},
      {"empty.tif", "no TIFF, JPEG, GIF, TGA or BMP raster"},
      {"text.jpg", "no TIFF, JPEG, GIF, TGA or BMP raster"},
      {"broken.tif", "cannot be read"},
  };
  for (const auto& c : cases) {
    auto info = ReadRasterInfo(dir.Path(c.name));
    ASSERT_FALSE(info.ok()) << c.name;
    const std::string expected = RasterCheckAvailable() || IsPcxName(c.name) ? c.says : kRasterCheckUnavailable;
    EXPECT_NE(info.status().message().find(expected), std::string::npos) << c.name << ": " << info.status().message();
  }
}

TEST(RasterInfo, GeoreferencingFromGeoTiffTagsAndWorldFilesButNotFromARegistrationFile) {
  if (!RasterCheckAvailable()) GTEST_SKIP() << kRasterCheckUnavailable;
#ifdef PLANSET_TEST_GDAL
  TempDir dir;
  const std::array<double, 6> t = {1456000, 0.5, 0, 6124000, 0, -0.25};
  ASSERT_TRUE(testsupport::MakeGdalRaster(dir.Path("geo.tif"), "GTiff", 2000, 4000, t));
  auto geo = ReadRasterInfo(dir.Path("geo.tif"));
  ASSERT_TRUE(geo.ok()) << geo.status().message();
  ASSERT_TRUE(geo.value().geo);
  EXPECT_EQ(geo.value().geo->source, "GeoTIFF");
  EXPECT_EQ(geo.value().geo->t, t);

  // A world file (centre of the upper-left pixel) beside a JPEG and a PCX.
  ASSERT_TRUE(testsupport::MakeGdalRaster(dir.Path("w.jpg"), "JPEG", 100, 50));
  WriteBytes(dir.Path("w.jgw"), "2\n0\n0\n-2\n1456001\n6124099\n");
  WriteBytes(dir.Path("p.PCX"), testsupport::PcxBytes(100, 50));
  WriteBytes(dir.Path("p.PXW"), "2\r\n0\r\n0\r\n-2\r\n1456001\r\n6124099\r\n");
  for (const char* name : {"w.jpg", "p.PCX"}) {
    auto w = ReadRasterInfo(dir.Path(name));
    ASSERT_TRUE(w.ok()) << name;
    ASSERT_TRUE(w.value().geo) << name;
    EXPECT_EQ(w.value().geo->source, "world file");
    EXPECT_EQ(w.value().geo->t, (std::array<double, 6>{1456000, 2, 0, 6124100, 0, -2})) << name;
  }

  // The system's own registration file beside a plain TIFF is no
  // georeferencing of the raster.
  ASSERT_TRUE(testsupport::MakeGdalRaster(dir.Path("plain.tif"), "GTiff", 100, 100));
  WriteBytes(dir.Path("plain.TAB"), testsupport::CrLf({"!table", "!version 400", "!charset WindowsCyrillic", "",
                                                       "Definition Table", "File \"plain.tif\"", "Type \"RASTER\"",
                                                       "(0,100) (0,0) Label \"Point 1\",",
                                                       "(100,100) (100,0) Label \"Point 2\",",
                                                       "(100,0) (100,100) Label \"Point 3\",",
                                                       "(0,0) (0,100) Label \"Point 4\"",
                                                       "CoordSys NonEarth Units \"m\"", "Units \"m\""}));
  auto plain = ReadRasterInfo(dir.Path("plain.tif"));
  ASSERT_TRUE(plain.ok());
  EXPECT_FALSE(plain.value().geo);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("plain.tif.aux.xml")));
#endif
}

TEST(WorldFile, CandidatesAndText) {
  EXPECT_EQ(WorldFileCandidates("/s/6123-1456.TIF"),
            (std::vector<std::string>{"/s/6123-1456.TFW", "/s/6123-1456.tfw", "/s/6123-1456.TIFW",
                                      "/s/6123-1456.tifw", "/s/6123-1456.wld", "/s/6123-1456.WLD"}));
  EXPECT_FALSE(ParseWorldFile("1\n0\n0\n-1\n5\n"));
  EXPECT_FALSE(ParseWorldFile("1\n0\n0\n-1\n5\n6\n7\n"));
  EXPECT_FALSE(ParseWorldFile("1\n0\n0\n-1\nfive\n6\n"));
  auto g = ParseWorldFile("  0.5 \r\n0\r\n0\r\n-0.5\r\n100.25\r\n199.75\r\n");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->t, (std::array<double, 6>{100, 0.5, 0, 200, 0, -0.5}));
}

}  // namespace
}  // namespace planset::raster
