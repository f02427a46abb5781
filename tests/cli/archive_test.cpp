// planset-cli check and index on an archive made in the test; the index read
// back by ogrinfo in each of its four formats.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/archive_fixture.h"
#include "tests/support/cli.h"
#include "tests/support/process.h"

namespace planset {
namespace {

using testsupport::Count;
using testsupport::ProcessResult;
using testsupport::RunProcess;
using testsupport::TempDir;

// The text with the paths of the walk of "arch" as the program makes them:
// "arch/" elsewhere, "arch" and `separator` on Windows (a backslash in the
// text, a backslash escaped in JSON).
std::string Walked(std::string text, [[maybe_unused]] const std::string& separator = "\\") {
#ifdef _WIN32
  for (size_t at = text.find("arch/"); at != std::string::npos; at = text.find("arch/", at)) {
    text.replace(at, 5, "arch" + separator);
    at += 4 + separator.size();
  }
#endif
  return text;
}

class ArchiveCli : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.Path("arch"));
    testsupport::MakeSheetArchive(dir.Path("arch"));
  }
  ProcessResult Cli(std::vector<std::string> args) {
    return testsupport::Cli(dir, std::move(args));
  }
  TempDir dir;
};

TEST_F(ArchiveCli, CheckPrintsEveryProblemAndExitsOne) {
  ProcessResult r = Cli({"check", "arch"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            Walked("Нет растра: arch/s20.TAB называет \"s20.tif\", такого файла нет\n"
                   "Растр отличается регистром букв: arch/s21.TAB называет \"s21.tif\", на диске "
                   "\"S21.TIF\" "
                   "(на файловой системе с учётом регистра растр не найдётся)\n"
                   "Растр без файла регистрации: arch/lonely.PCX\n"
                   "Растр без файла регистрации: arch/s20-renamed.tif\n"
                   "Одинаковый левый нижний угол X=6000750 Y=1401000: arch/dup.TAB, arch/s23.TAB\n"
                   "Перекрытие 62500 кв.м: arch/m1000.TAB и arch/s00.TAB\n"
                   "Угол не на сетке 250 м (масштаб 1:500): arch/off.TAB, X=6002050 Y=1400000\n"
                   "Пропуск: нет планшета 1:500 с левым нижним углом X=6000500 Y=1400500\n"
                   "Не файл регистрации растра: arch/data.TAB (строка 6: таблица не растровая "
                   "(«Type NATIVE Charset \"WindowsCyrillic\"»))\n"
                   "Файлов регистрации: 15, планшетов: 14, замечаний: 9.\n"));
}

TEST_F(ArchiveCli, CheckAsJson) {
  ProcessResult r = Cli({"check", "--json", "arch"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Count(r.out, "{\"kind\":"), 9u);
  EXPECT_NE(
      r.out.find(Walked(
          "{\"kind\":\"overlap\",\"files\":[\"arch/m1000.TAB\",\"arch/s00.TAB\"],\"area\":62500,",
          "\\\\")),
      std::string::npos)
      << r.out;
  EXPECT_NE(
      r.out.find(
          "{\"kind\":\"gap\",\"files\":[],\"x\":6000500,\"y\":1400500,\"side\":250,\"scale\":500,"),
      std::string::npos);
}

TEST_F(ArchiveCli, CheckOfASoundArchiveExitsZero) {
  // The registration files of the block's first row alone, named one by one.
  for (const char* f : {"s00", "s01", "s02", "s03"}) {
    std::filesystem::copy_file(dir.Path(std::string("arch/") + f + ".TAB"),
                               dir.Path(std::string(f) + ".TAB"));
    std::filesystem::copy_file(dir.Path(std::string("arch/") + f + ".tif"),
                               dir.Path(std::string(f) + ".tif"));
  }
  ProcessResult r = Cli({"check", "s00.TAB", "s01.TAB", "s02.TAB", "s03.TAB"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "Файлов регистрации: 4, планшетов: 4, замечаний: 0.\n");
}

TEST_F(ArchiveCli, UsageErrors) {
  EXPECT_EQ(Cli({"check", "no-such-dir"}).status, 2);
  ProcessResult r = Cli({"index", "arch", "-o", "sheets.shp"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(".mif, .tab, .geojson, .json или .gpkg"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("sheets.shp")));
}

struct Format {
  const char* file;
  // In the order the command prints them, since the test joins these names into the expected
  // output.
  std::vector<const char*> made;  // the files the index consists of
};

TEST_F(ArchiveCli, IndexReadBackByOgrinfoInEachFormat) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows build has no GDAL: the index is not available there";
#endif
  const std::vector<Format> formats = {
      {"out/sheets.mif", {"sheets.mid", "sheets.mif"}},
      {"out/sheets.tab", {"sheets.dat", "sheets.id", "sheets.map", "sheets.tab"}},
      {"out/sheets.geojson", {"sheets.geojson"}},
      {"out/sheets.gpkg", {"sheets.gpkg"}},
  };
  // A directory apart from the archive, so the listing at the end of each round meets nothing but
  // what the index runs left.
  std::filesystem::create_directory(dir.Path("out"));
  for (const Format& f : formats) {
    SCOPED_TRACE(f.file);
    ProcessResult r = Cli({"index", "arch", "-o", f.file});
    // Problems in the archive do not fail the index: check exits with 1 on these same files.
    ASSERT_EQ(r.status, 0) << r.err;
    std::string listed;
    for (const char* m : f.made) listed += std::string("out/") + m + "\n";
    EXPECT_EQ(r.out, listed);
    ProcessResult info = RunProcess({"/usr/bin/ogrinfo", "-ro", "-al", "-q", f.file}, dir.path());
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(Count(info.out, "OGRFeature("), static_cast<size_t>(testsupport::kArchiveSheets));
    // The 1:1 000 sheet: its attributes, its problem and its footprint.
    size_t at = info.out.find("tab_path (String) = arch/m1000.TAB");
    ASSERT_NE(at, std::string::npos);
    // Cuts from the path to the start of the next feature. For the last feature find returns npos,
    // and substr stops at the end of the text. Fields printed before tab_path fall outside the
    // cut.
    std::string feature = info.out.substr(at, info.out.find("OGRFeature(", at) - at);
    EXPECT_NE(feature.find("corner_x (Real) = 6000000"), std::string::npos) << feature;
    EXPECT_NE(feature.find("corner_y (Real) = 1400000"), std::string::npos);
    EXPECT_NE(feature.find("dx (Real) = 500"), std::string::npos);
    EXPECT_NE(feature.find("px_w (Integer) = 5906"), std::string::npos);
    EXPECT_NE(feature.find("problems (String) = перекрытие"), std::string::npos) << feature;
    EXPECT_NE(feature.find("codes (String) = overlap"), std::string::npos);
    // The ring starts at the upper-left corner, runs clockwise and closes on its first point. Its
    // first numbers are the 1400000 axis, which the attributes call corner_y.
    EXPECT_NE(feature.find("POLYGON ((1400000 6000500,1400500 6000500,1400500 6000000,1400000 "
                           "6000000,1400000 6000500))"),
              std::string::npos)
        << feature;
    // The raster-size columns stay empty: the test's rasters are empty files
    // and tell no size (MapInfo's files know no empty number: 0; GeoJSON
    // read back calls a column of nothing but nulls a String).
    const bool mapinfo = std::string(f.file).find(".mif") != std::string::npos ||
                         std::string(f.file).find(".tab") != std::string::npos;
    // The search stops at the bracket because the type printed after it differs between formats.
    size_t w = feature.find("raster_w (");
    ASSERT_NE(w, std::string::npos);
    std::string rasterW = feature.substr(w, feature.find('\n', w) - w);
    EXPECT_TRUE(rasterW.ends_with(mapinfo ? "= 0" : "= (null)")) << rasterW;
    // Nothing of OGR's private directory stays behind.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path("out"))) {
      // rfind with position 0 tests the start of the name only, and a result of 0 would mean the
      // prefix is there.
      EXPECT_NE(e.path().filename().string().rfind(".planset-index-", 0), 0u) << e.path();
    }
  }
}

}  // namespace
}  // namespace planset
