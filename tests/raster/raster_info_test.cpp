// The raster reader on real files of the six types, damaged and missing
// files, and the georeferencing a raster carries itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/file/file.h"

#include "raster/header_size.h"
#include "raster/pcx_header.h"
#include "raster/raster_info.h"
#include "raster/world_file.h"
#include "tests/support/rasters.h"
#include "tests/support/temp_dir.h"

namespace planset::raster {
namespace {

using testsupport::TempDir;
using testsupport::WriteBytes;

// Checks the raster reader against files made on the spot in a temporary directory: PCX, TGA and
// damaged files from byte strings, most others through GDAL when the build has it. ReadRasterInfo
// is asked for size, format name, georeferencing and the reason of a failure. ReadHeaderSize,
// ReadRasterSize and GDAL itself are then run over the same paths, so that a size taken from a
// header can be held against GDAL's. WorldFileCandidates and ParseWorldFile are tested on text
// alone. Without GDAL, the tests that need its files are skipped or not compiled.
TEST(RasterInfo, ReadsTheSizeOfEachOfTheSixTypes) {
  TempDir dir;
  struct Case {
    std::string name;
    const char* driver;  // nullptr: bytes written by the test
    int width, height;
    std::string format;
  };
  std::vector<Case> cases = {
      {"a.pcx", nullptr, 11790, 11830, "PCX"}, {"b.PCX", nullptr, 3, 5, "PCX"},
      {"c.tga", nullptr, 37, 21, "TGA"},       {"d.tif", "GTiff", 301, 207, "GTiff"},
      {"e.jpg", "JPEG", 64, 48, "JPEG"},       {"f.gif", "GIF", 33, 17, "GIF"},
      {"g.bmp", "BMP", 45, 19, "BMP"},
  };
  WriteBytes(dir.Path("a.pcx"), testsupport::PcxBytes(11790, 11830));
  WriteBytes(dir.Path("b.PCX"), testsupport::PcxBytes(3, 5, 100, 200));
  WriteBytes(dir.Path("c.tga"), testsupport::TgaBytes(37, 21));
  for (const auto& c : cases) {
    if (c.driver == nullptr) continue;
#ifdef PLANSET_TEST_GDAL
    ASSERT_TRUE(testsupport::MakeGdalRaster(dir.Path(c.name), c.driver, c.width, c.height))
        << c.name;
#else
    WriteBytes(dir.Path(c.name), "a raster this build cannot read");
#endif
  }
  for (const auto& c : cases) {
    Result<RasterInfo> info = ReadRasterInfo(FileSystem::Default(), dir.Path(c.name));
    // Only cases with a driver may fail here. PCX and the hand-made TGA must give their size even
    // where the raster check is unavailable.
    if (!RasterCheckAvailable() && c.driver != nullptr) {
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
  // The byte 0x0A is the PCX signature, so the file passes as PCX by name and first byte and fails
  // only for being 40 bytes long, under the 128 of the header.
  WriteBytes(dir.Path("short.pcx"), std::string(40, '\x0A'));
  // PCX width is Xmax - Xmin + 1, so the two changed bytes make it 0 - 5 + 1 = -4. The reader has
  // to refuse the window and not return a negative size.
  std::string badWindow = testsupport::PcxBytes(10, 10);
  badWindow[8] = 0;  // Xmax 0 before Xmin 5
  badWindow[4] = 5;
  WriteBytes(dir.Path("window.pcx"), badWindow);
  std::string notPcx = testsupport::PcxBytes(10, 10);
  notPcx[0] = 'P';
  WriteBytes(dir.Path("maker.pcx"), notPcx);
  // A valid little-endian TIFF signature whose directory offset is 0x0000FFF0, that is 65520, in a
  // file of 40 bytes. The type is recognised but the content is out of reach, hence a different
  // reason from that of text.jpg. The explicit length 8 keeps the zero bytes, at which a plain
  // literal would end.
  WriteBytes(dir.Path("broken.tif"), std::string("II*\0\xF0\xFF\0\0", 8) + std::string(32, '\0'));

  auto missing = ReadRasterInfo(FileSystem::Default(), dir.Path("missing.tif"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.status().code(), Status::Code::kNotFound);
  EXPECT_FALSE(ReadRasterInfo(FileSystem::Default(), dir.path()).ok());

  struct Case {
    const char* name;
    const char* says;
  } cases[] = {
      {"short.pcx", "128 байт"},
      {"window.pcx", "кончается раньше, чем начинается"},
      {"maker.pcx", "не файл PCX"},
      {"empty.tif", "не растр TIFF, JPEG, GIF, TGA или BMP"},
      {"text.jpg", "не растр TIFF, JPEG, GIF, TGA или BMP"},
      {"broken.tif", "не прочитать"},
  };
  for (const auto& c : cases) {
    auto info = ReadRasterInfo(FileSystem::Default(), dir.Path(c.name));
    ASSERT_FALSE(info.ok()) << c.name;
    // PCX keeps its own reasons in every build. For the other names a build without the raster
    // check can only say that the check is unavailable.
    const std::string expected =
        RasterCheckAvailable() || IsPcxName(c.name) ? c.says : kRasterCheckUnavailable;
    EXPECT_NE(info.status().message().find(expected), std::string::npos)
        << c.name << ": " << info.status().message();
  }
}

TEST(RasterInfo, GeoreferencingFromGeoTiffTagsAndWorldFilesButNotFromARegistrationFile) {
  if (!RasterCheckAvailable()) GTEST_SKIP() << kRasterCheckUnavailable;
#ifdef PLANSET_TEST_GDAL
  TempDir dir;
  // GDAL's order: left edge, pixel width, rotation, top edge, rotation, pixel height. The height
  // is negative because Y falls as rows go down.
  const std::array<double, 6> t = {1456000, 0.5, 0, 6124000, 0, -0.25};
  ASSERT_TRUE(testsupport::MakeGdalRaster(dir.Path("geo.tif"), "GTiff", 2000, 4000, t));
  auto geo = ReadRasterInfo(FileSystem::Default(), dir.Path("geo.tif"));
  ASSERT_TRUE(geo.ok()) << geo.status().message();
  ASSERT_TRUE(geo.value().geo);
  EXPECT_EQ(geo.value().geo->source, "GeoTIFF");
  EXPECT_EQ(geo.value().geo->t, t);

  // A world file (centre of the upper-left pixel) beside a JPEG and a PCX.
  ASSERT_TRUE(testsupport::MakeGdalRaster(dir.Path("w.jpg"), "JPEG", 100, 50));
  // World file order is X size, two rotations, Y size, then the centre of the first pixel. Half a
  // pixel leads back to the corner: 1456001 - 2/2 = 1456000 and 6124099 + 2/2 = 6124100, the
  // values expected below for both rasters.
  WriteBytes(dir.Path("w.jgw"), "2\n0\n0\n-2\n1456001\n6124099\n");
  WriteBytes(dir.Path("p.PCX"), testsupport::PcxBytes(100, 50));
  // The same numbers with CRLF ends and an upper-case extension, to go with the upper-case name
  // p.PCX.
  WriteBytes(dir.Path("p.PXW"), "2\r\n0\r\n0\r\n-2\r\n1456001\r\n6124099\r\n");
  for (const char* name : {"w.jpg", "p.PCX"}) {
    auto w = ReadRasterInfo(FileSystem::Default(), dir.Path(name));
    ASSERT_TRUE(w.ok()) << name;
    ASSERT_TRUE(w.value().geo) << name;
    EXPECT_EQ(w.value().geo->source, "world file");
    EXPECT_EQ(w.value().geo->t, (std::array<double, 6>{1456000, 2, 0, 6124100, 0, -2})) << name;
  }

  // The system's own registration file beside a plain TIFF is no
  // georeferencing of the raster.
  ASSERT_TRUE(testsupport::MakeGdalRaster(dir.Path("plain.tif"), "GTiff", 100, 100));
  // A complete registration with four points, one map unit to a pixel. GDAL's TIFF driver can
  // itself take georeferencing from a .tab beside the image, so a usable one is needed to show
  // that it is not reported.
  WriteBytes(
      dir.Path("plain.TAB"),
      testsupport::CrLf({"!table", "!version 400", "!charset WindowsCyrillic", "",
                         "Definition Table", "File \"plain.tif\"", "Type \"RASTER\"",
                         "(0,100) (0,0) Label \"Point 1\",", "(100,100) (100,0) Label \"Point 2\",",
                         "(100,0) (100,100) Label \"Point 3\",", "(0,0) (0,100) Label \"Point 4\"",
                         "CoordSys NonEarth Units \"m\"", "Units \"m\""}));
  auto plain = ReadRasterInfo(FileSystem::Default(), dir.Path("plain.tif"));
  ASSERT_TRUE(plain.ok());
  EXPECT_FALSE(plain.value().geo);
  // GDAL can save what it learns about a raster in an .aux.xml file beside it. Reading must leave
  // no such file in the user's directory.
  EXPECT_FALSE(std::filesystem::exists(dir.Path("plain.tif.aux.xml")));
#endif
}

#ifdef PLANSET_TEST_GDAL
// The size GDAL itself gives, or none when it cannot open the file.
std::optional<RasterSize> GdalSize(const std::string& path) {
  GDALAllRegister();
  // Some files are expected to fail to open, so GDAL's messages are silenced for this one call.
  // The pop must stay paired with the push, before the early return, or the quiet handler would
  // remain for later code.
  CPLPushErrorHandler(CPLQuietErrorHandler);
  GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
  CPLPopErrorHandler();
  if (ds == nullptr) return std::nullopt;
  RasterSize size{GDALGetRasterXSize(ds), GDALGetRasterYSize(ds)};
  GDALClose(ds);
  return size;
}

// Writes v low word first, the byte order that "II" TIFF and BMP use. For example 9108 (0x2394)
// puts 0x2394 at the offset and 0 two bytes on. Callers make the string long enough beforehand.
void Put32(std::string& b, size_t at, uint32_t v) {
  testsupport::PutWord(b, at, v & 0xFFFF);
  testsupport::PutWord(b, at + 2, v >> 16);
}

// An uncompressed 8-bit grey TIFF written the way many scanners write one:
// the pixels first, the image file directory at the end.
std::string TiffWithDirectoryAtTheEnd(unsigned width, unsigned height) {
  const uint32_t pixels = width * height;
  // TIFF wants the directory on an even offset, so an odd pixel count gets one padding byte. 100
  // by 91 gives 8 + 9100 + 0 = 9108; 3 by 5 would give 8 + 15 + 1 = 24.
  const uint32_t ifd = 8 + pixels + (pixels & 1);
  std::string b = std::string("II*\0", 4) + std::string(4, '\0');
  Put32(b, 4, ifd);
  b += std::string(ifd - 8, '\x40');
  struct Entry {
    unsigned tag, type;
    uint32_t value;
  };
  // Entries must stand in ascending tag order. The image is one strip: it starts at offset 8, has
  // all the rows and is as many bytes long as there are pixels.
  const Entry entries[] = {{256, 3, width}, {257, 3, height}, {258, 3, 8},
                           {259, 3, 1},     {262, 3, 1},      {273, 4, 8},
                           {277, 3, 1},     {278, 3, height}, {279, 4, pixels}};
  // Two bytes for the count, twelve for each entry and four for the offset of the next directory,
  // which stay zero: there is no next image. Nine entries make 114 bytes.
  std::string dir(2 + 12 * std::size(entries) + 4, '\0');
  testsupport::PutWord(dir, 0, static_cast<unsigned>(std::size(entries)));
  for (size_t i = 0; i < std::size(entries); ++i) {
    const size_t at = 2 + 12 * i;
    testsupport::PutWord(dir, at, entries[i].tag);
    testsupport::PutWord(dir, at + 2, entries[i].type);
    Put32(dir, at + 4, 1);
    // Type 3 is a 16-bit value, which sits in the first two bytes of the field. Writing it as a
    // little-endian 32-bit number puts it there as long as it is below 65536.
    Put32(dir, at + 8, entries[i].value);
  }
  return b + dir;
}

// Every header the reader takes by hand gives the size GDAL gives; the
// unusual ones (GDAL's to read) still come out as GDAL reads them.
TEST(RasterHeader, SizesAsGdalGivesThem) {
  TempDir dir;
  struct Case {
    std::string name;
    const char* driver;  // nullptr: bytes made below
    int width, height;
    std::vector<const char*> options;
    bool byHeader;  // read without GDAL
  };
  std::vector<Case> cases = {
      {"strips.tif", "GTiff", 301, 207, {}, true},
      {"tiles.tif", "GTiff", 600, 500, {"TILED=YES", "BLOCKXSIZE=256", "BLOCKYSIZE=256"}, true},
      {"big.tif", "GTiff", 333, 111, {"BIGTIFF=YES"}, true},
      {"motorola.tif", "GTiff", 123, 45, {"ENDIANNESS=BIG"}, true},
      {"deflate.tif", "GTiff", 5906, 5906, {"COMPRESS=DEFLATE", "SPARSE_OK=TRUE"}, true},
      {"plain.jpg", "JPEG", 64, 48, {}, true},
      {"progressive.jpg", "JPEG", 70, 30, {"PROGRESSIVE=ON"}, true},
      {"plain.gif", "GIF", 33, 17, {}, true},
      {"plain.bmp", "BMP", 45, 19, {}, true},
      {"plain.tga", nullptr, 37, 21, {}, true},
      {"end.tif", nullptr, 100, 91, {}, true},
      {"exif.jpg", nullptr, 64, 48, {}, true},
      {"topdown.bmp", nullptr, 45, 19, {}, false},
      {"reduced.tif", nullptr, 100, 91, {}, false},
      {"lossless.jpg", nullptr, 64, 48, {}, false},
  };
  for (const auto& c : cases) {
    if (c.driver == nullptr) continue;
    std::vector<const char*> options = c.options;
    // GDAL takes options as a list ended by a null pointer, so the copy gets one even when it has
    // no options.
    options.push_back(nullptr);
    ASSERT_TRUE(testsupport::MakeGdalRaster(dir.Path(c.name), c.driver, c.width, c.height,
                                            std::nullopt, options.data()))
        << c.name;
  }
  WriteBytes(dir.Path("plain.tga"), testsupport::TgaBytes(37, 21));
  WriteBytes(dir.Path("end.tif"), TiffWithDirectoryAtTheEnd(100, 91));
  // The frame header behind an application segment of 60,000 bytes.
  const std::string jpeg = testsupport::ReadBytes(dir.Path("plain.jpg"));
  std::string app = "\xFF\xE1";
  // A JPEG segment length is high byte first and counts its own two bytes: 60000 + 2 = 60002, or
  // 0xEA62. A wrong length would lead the reader away from the next marker.
  app += static_cast<char>(60002 >> 8);
  app += static_cast<char>(60002 & 0xFF);
  app += std::string(60000, 'x');
  // The segment goes in right after the two-byte start marker, pushing the frame header more than
  // 60,000 bytes into the file.
  WriteBytes(dir.Path("exif.jpg"), jpeg.substr(0, 2) + app + jpeg.substr(2));
  // Rows stored from the top: a negative height.
  std::string bmp = testsupport::ReadBytes(dir.Path("plain.bmp"));
  Put32(bmp, 22, static_cast<uint32_t>(-19));
  WriteBytes(dir.Path("topdown.bmp"), bmp);
  // A first image marked as a reduced one (NewSubfileType 1) before the rest.
  std::string reduced = TiffWithDirectoryAtTheEnd(100, 91);
  {
    const size_t ifd = 8 + 100 * 91 + 0;
    std::string entry(12, '\0');
    testsupport::PutWord(entry, 0, 254);
    testsupport::PutWord(entry, 2, 4);
    Put32(entry, 4, 1);
    Put32(entry, 8, 1);
    // Tag 254 comes before 256, so the new entry goes first, just after the two-byte count, and
    // the count rises from 9 to 10. The pixels lie before the directory, so the strip offset stays
    // right.
    reduced.insert(ifd + 2, entry);
    testsupport::PutWord(reduced, ifd, 10);
  }
  WriteBytes(dir.Path("reduced.tif"), reduced);
  // A lossless frame (SOF3) in place of the baseline one.
  std::string lossless = jpeg;
  const size_t sof = lossless.find("\xFF\xC0");
  // Needed before the write below: npos + 1 wraps to 0 and would overwrite the first byte of the
  // file.
  ASSERT_NE(sof, std::string::npos);
  lossless[sof + 1] = '\xC3';
  WriteBytes(dir.Path("lossless.jpg"), lossless);

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Path(c.name);
    auto file = FileSystem::Default().OpenForReading(path);
    ASSERT_TRUE(file.ok());
    std::optional<HeaderSize> header = ReadHeaderSize(*file.value(), path);
    EXPECT_EQ(header.has_value(), c.byHeader);
    if (header) {
      EXPECT_EQ(header->size, (RasterSize{c.width, c.height}));
    }
    std::optional<RasterSize> gdal = GdalSize(path);
    Result<RasterSize> ours = ReadRasterSize(FileSystem::Default(), path);
    // Failure has to agree too: where GDAL cannot open a file, ReadRasterSize must give no size
    // either. Whether GDAL opens the files not read by header is left open.
    ASSERT_EQ(ours.ok(), gdal.has_value()) << (ours.ok() ? "" : ours.status().message());
    if (gdal) {
      EXPECT_EQ(ours.value(), *gdal);
    }
    if (c.byHeader) {
      ASSERT_TRUE(gdal);
      EXPECT_EQ(*gdal, (RasterSize{c.width, c.height}));
    }
  }

  // GeoTIFF tags are seen in the header; their georeferencing is GDAL's to read.
  const std::array<double, 6> t = {1456000, 0.5, 0, 6124000, 0, -0.25};
  ASSERT_TRUE(testsupport::MakeGdalRaster(dir.Path("geo.tif"), "GTiff", 200, 100, t));
  auto file = FileSystem::Default().OpenForReading(dir.Path("geo.tif"));
  ASSERT_TRUE(file.ok());
  std::optional<HeaderSize> header = ReadHeaderSize(*file.value(), dir.Path("geo.tif"));
  ASSERT_TRUE(header);
  EXPECT_TRUE(header->geoTiffTags);
  // The counterpart without a transform: strips.tif from the loop above must not raise the flag.
  auto strips = FileSystem::Default().OpenForReading(dir.Path("strips.tif"));
  ASSERT_TRUE(strips.ok());
  EXPECT_FALSE(ReadHeaderSize(*strips.value(), dir.Path("strips.tif"))->geoTiffTags);
}
#endif

TEST(WorldFile, CandidatesAndText) {
  // The order is the order of preference: first and last letter of the extension plus W, then the
  // whole extension plus W, then wld. The first two pairs start with the case of the raster's own
  // extension.
  EXPECT_EQ(
      WorldFileCandidates("/s/6123-1456.TIF"),
      (std::vector<std::string>{"/s/6123-1456.TFW", "/s/6123-1456.tfw", "/s/6123-1456.TIFW",
                                "/s/6123-1456.tifw", "/s/6123-1456.wld", "/s/6123-1456.WLD"}));
  // Exactly six numbers are accepted: five, seven or a word among them give nothing.
  EXPECT_FALSE(ParseWorldFile("1\n0\n0\n-1\n5\n"));
  EXPECT_FALSE(ParseWorldFile("1\n0\n0\n-1\n5\n6\n7\n"));
  EXPECT_FALSE(ParseWorldFile("1\n0\n0\n-1\nfive\n6\n"));
  // Spaces and carriage returns around a number are ignored. The corner is 100.25 - 0.5/2 = 100
  // and 199.75 + 0.5/2 = 200.
  auto g = ParseWorldFile("  0.5 \r\n0\r\n0\r\n-0.5\r\n100.25\r\n199.75\r\n");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->t, (std::array<double, 6>{100, 0.5, 0, 200, 0, -0.5}));
}

}  // namespace
}  // namespace planset::raster
