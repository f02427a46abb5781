// planset-cli register with the raster check: the control points at the
// raster's real corners, the size warnings and refusals, corners from names
// and from a list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>

#include "core/fs.h"
#include "tests/support/cli.h"
#include "tests/support/process.h"
#include "tests/support/rasters.h"
#include "tests/support/real_files.h"
#include "tests/support/temp_dir.h"

namespace planset {
namespace {

using testsupport::Cli;
using testsupport::CrLf;
using testsupport::ReadBytes;
using testsupport::RunProcess;
using testsupport::TempDir;
using testsupport::WriteBytes;

#ifdef PLANSET_TEST_GDAL
// The registration file of `raster` with its four points, as the program
// writes it.
std::vector<std::string> Tab(const std::string& raster, const std::string& p1,
                             const std::string& p2, const std::string& p3, const std::string& p4) {
  return {"!table",
          "!version 400",
          "!charset WindowsCyrillic",
          "",
          "Definition Table",
          "File \"" + raster + "\"",
          "Type \"RASTER\"",
          p1 + " (0,0) Label \"Point 1\",",
          p2 + " Label \"Point 2\",",
          p3 + " Label \"Point 3\",",
          p4 + " Label \"Point 4\"",
          "CoordSys NonEarth Units \"m\"",
          "Units \"m\""};
}

// The numbers of a JSON array that follows `key` in `json`.
std::vector<double> JsonNumbers(const std::string& json, const std::string& key) {
  size_t at = json.find("\"" + key + "\"");
  if (at == std::string::npos) return {};
  size_t open = json.find('[', at), close = json.find(']', open);
  std::string inner = json.substr(open + 1, close - open - 1);
  std::vector<double> out;
  std::regex number("-?[0-9.]+(e[-+]?[0-9]+)?");
  for (auto it = std::sregex_iterator(inner.begin(), inner.end(), number);
       it != std::sregex_iterator(); ++it) {
    out.push_back(std::strtod(it->str().c_str(), nullptr));
  }
  return out;
}
#endif

TEST(CliRasterRegister, FitRasterPutsTheImageExactlyOnItsSheet) {
#ifndef PLANSET_TEST_GDAL
  GTEST_SKIP() << "built without GDAL";
#else
  TempDir dir;
  // A crop a few pixels off the 11811 x 11811 of 1:2 000 at 600 dpi.
  const char* const sparse[] = {"SPARSE_OK=TRUE", nullptr};
  ASSERT_TRUE(testsupport::MakeGdalRaster(dir.Path("6123-1456.tif"), "GTiff", 11790, 11830,
                                          std::nullopt, sparse));
  auto r = Cli(dir, {"register", "--scale", "2000", "--dpi", "600", "--x", "6123000", "--y",
                     "1456000", "--opaque", "--fit-raster", "6123-1456.tif"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");  // within 0.5 %: no warning
  EXPECT_EQ(ReadBytes(dir.Path("6123-1456.TAB")),
            CrLf(Tab("6123-1456.tif", "(1456000,6124000)", "(1457000,6124000) (11790,0)",
                     "(1457000,6123000) (11790,11830)", "(1456000,6123000) (0,11830)")));

  if (std::system("command -v gdalinfo >/dev/null") != 0)
    GTEST_SKIP() << "gdal-bin is not installed";
  auto info = RunProcess({"/bin/sh", "-c", "gdalinfo -json 6123-1456.tif 2>/dev/null"}, dir.path());
  ASSERT_EQ(info.status, 0);
  const std::vector<double> g = JsonNumbers(info.out, "geoTransform");
  ASSERT_EQ(g.size(), 6u) << info.out;
  auto near = [](double a, double b) {
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
  };
  EXPECT_TRUE(near(g[0], 1456000) && near(g[3], 6124000)) << g[0] << " " << g[3];
  EXPECT_TRUE(near(g[1], 1000.0 / 11790) && near(g[5], -1000.0 / 11830)) << g[1] << " " << g[5];
  EXPECT_TRUE(near(g[2], 0) && near(g[4], 0));
  // The image's lower-right corner lies on the sheet's.
  EXPECT_TRUE(near(g[0] + 11790 * g[1], 1457000)) << g[0] + 11790 * g[1];
  EXPECT_TRUE(near(g[3] + 11830 * g[5], 6123000)) << g[3] + 11830 * g[5];
#endif
}

TEST(CliRasterRegister, SizeDepartingFromTheSheetIsReportedAndWithStrictSizeRefused) {
  TempDir dir;
  WriteBytes(dir.Path("half.pcx"), testsupport::PcxBytes(5906, 5906));  // scanned at 300 dpi
  WriteBytes(dir.Path("good.pcx"), testsupport::PcxBytes(11811, 11805));
  const std::vector<std::string> base = {"register", "--scale", "2000", "--dpi",  "600", "--x",
                                         "0",        "--y",     "0",    "--step", "y"};
  auto warn = Cli(dir, [&] {
    auto a = base;
    a.insert(a.end(), {"half.pcx", "good.pcx"});
    return a;
  }());
  EXPECT_EQ(warn.status, 0) << warn.err;
  EXPECT_EQ(warn.err,
            "half.pcx - примечание: Растр 5906 × 5906, отличие -5905 × -5905 пикс. "
            "(-50 % × -50 %), похоже на 300 Dpi\n");
  EXPECT_NE(ReadBytes(dir.Path("half.TAB")).find("(11811,11811)"), std::string::npos);
  RemoveFile(dir.Path("half.TAB"));
  RemoveFile(dir.Path("good.TAB"));

  auto strict = Cli(dir, [&] {
    auto a = base;
    a.insert(a.end(), {"--strict-size", "half.pcx", "good.pcx"});
    return a;
  }());
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.err,
            "half.pcx - Растр отличается от планшета больше чем на 0,5 % (Растр 5906 × 5906, "
            "отличие -5905 × -5905 пикс. (-50 % × -50 %), похоже на 300 Dpi; --strict-size)\n");
  EXPECT_FALSE(PathExists(dir.Path("half.TAB")));
  // The next raster keeps its own sheet: one step north of the refused one.
  EXPECT_NE(ReadBytes(dir.Path("good.TAB")).find("(1000,0) (0,11811)"), std::string::npos);

  // A raster that cannot be read: the reason, then registered as always.
  WriteBytes(dir.Path("broken.pcx"), "PCX?");
  auto broken = Cli(dir, {"register", "--scale", "2000", "--dpi", "600", "--x", "0", "--y", "0",
                          "--fit-raster", "--strict-size", "broken.pcx"});
  EXPECT_EQ(broken.status, 0) << broken.err;
  EXPECT_EQ(broken.err,
            "broken.pcx - размер не проверен (Растр не прочитан: это не растр TIFF, JPEG, GIF, "
            "TGA, BMP или PCX, или файл повреждён)\n");
  EXPECT_NE(ReadBytes(dir.Path("broken.TAB")).find("(11811,11811)"), std::string::npos);
}

// --fit-raster and --strict-size need the size of every raster: a build
// without GDAL reads plain headers itself (the PCX, the TGA) but not one cut
// short, so it refuses the whole run before it writes anything, the readable
// rasters before the TIFF included; without the options the same run
// registers them all. (A build with GDAL reads every one: the other tests.)
TEST(CliRasterRegister, SizeOptionsWithoutAReaderForTheRasterStopTheRun) {
#ifdef PLANSET_TEST_GDAL
  GTEST_SKIP() << "this build reads TIFF rasters with GDAL";
#else
  for (const char* option : {"--fit-raster", "--strict-size"}) {
    SCOPED_TRACE(option);
    TempDir dir;
    WriteBytes(dir.Path("a.pcx"), testsupport::PcxBytes(11811, 11811));
    WriteBytes(dir.Path("c.tga"), testsupport::TgaBytes(11811, 11811));
    WriteBytes(dir.Path("b.tif"), "II*");
    const std::vector<std::string> base = {"register", "--scale", "2000", "--dpi",  "600", "--x",
                                           "0",        "--y",     "0",    "--step", "y"};
    auto refused = Cli(dir, [&] {
      auto a = base;
      a.insert(a.end(), {option, "a.pcx", "c.tga", "b.tif"});
      return a;
    }());
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find(std::string(option) + ": размер b.tif не прочитать"),
              std::string::npos)
        << refused.err;
    for (const char* tab : {"a.TAB", "b.TAB", "c.TAB"})
      EXPECT_FALSE(PathExists(dir.Path(tab))) << tab;

    // The readable ones alone are checked and registered.
    auto readable = Cli(dir, [&] {
      auto a = base;
      a.insert(a.end(), {option, "a.pcx", "c.tga"});
      return a;
    }());
    EXPECT_EQ(readable.status, 0) << readable.err;
    EXPECT_TRUE(PathExists(dir.Path("c.TAB")));
    RemoveFile(dir.Path("a.TAB"));
    RemoveFile(dir.Path("c.TAB"));

    auto plain = Cli(dir, [&] {
      auto a = base;
      a.insert(a.end(), {"a.pcx", "c.tga", "b.tif"});
      return a;
    }());
    EXPECT_EQ(plain.status, 0) << plain.err;
    for (const char* tab : {"a.TAB", "b.TAB", "c.TAB"})
      EXPECT_TRUE(PathExists(dir.Path(tab))) << tab;
  }
#endif
}

TEST(CliRasterRegister, CornersFromTheSheetsNames) {
  TempDir dir;
  for (const char* n : {"6123-1456.tif", "6124-1456.tif", "scan.tif", "-250_-1000.pcx"})
    WriteBytes(dir.Path(n), "");
  auto km = Cli(dir, {"register", "--scale", "2000", "--dpi", "600", "--corner-from-name",
                      "{x}-{y}", "scan.tif", "6123-1456.tif", "6124-1456.tif"});
  EXPECT_EQ(km.status, 1);
  EXPECT_EQ(km.err, "scan.tif - имя не подходит к шаблону {x}-{y} (угол не задан)\n");
  EXPECT_NE(ReadBytes(dir.Path("6123-1456.TAB")).find("(1456000,6123000) (0,11811)"),
            std::string::npos);
  EXPECT_NE(ReadBytes(dir.Path("6124-1456.TAB")).find("(1456000,6124000) (0,11811)"),
            std::string::npos);
  EXPECT_FALSE(PathExists(dir.Path("scan.TAB")));

  // Metres, negative coordinates; a name that does not match keeps the
  // corner as it stands, here the previous raster's, so the duplicate guard
  // skips it.
  auto m = Cli(dir, {"register", "--scale", "500", "--dpi", "200", "--x", "0", "--y", "0",
                     "--corner-from-name", "{x:m}_{y:m}", "-250_-1000.pcx", "scan.tif"});
  EXPECT_EQ(m.status, 1) << m.err;
  EXPECT_NE(ReadBytes(dir.Path("-250_-1000.TAB")).find("(-1000,-250) (0,3937)"), std::string::npos);
  EXPECT_EQ(
      m.err,
      "scan.tif - Совпадение координат у разных растров! (этот угол уже у растра -250_-1000.pcx; "
      "имя не подходит к шаблону {x:m}_{y:m}, угол остался -250, -1000; --force регистрирует)\n");

  auto bad = Cli(
      dir, {"register", "--scale", "500", "--dpi", "200", "--corner-from-name", "{x}", "scan.tif"});
  EXPECT_EQ(bad.status, 2);
}

TEST(CliRasterRegister, CornersFromAListWithGoodAndBadLines) {
  TempDir dir;
  for (const char* n : {"a.tif", "b.tif", "c.tif", "d.tif"}) WriteBytes(dir.Path(n), "");
  WriteBytes(dir.Path("list.csv"),
             "raster;X;Y;Dx;Dy\r\n"
             "a.tif;6123000;1456000\r\n"
             "b.tif;6123000,5;1457000;500;250\r\n"
             "c.tif;abc;1456000\r\n"
             "missing.tif;1;2\r\n"
             "d.tif;6123000;1456000\r\n");
  auto r = Cli(dir, {"register", "--scale", "2000", "--dpi", "600", "--list", "list.csv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("list.csv:4: X \"abc\" - не число\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("list.csv:5: нет такого файла: missing.tif\n"), std::string::npos) << r.err;
  // d.tif has a.tif's corner: the duplicate guard skips it.
  EXPECT_NE(
      r.err.find(
          "\nd.tif - Совпадение координат у разных растров! (этот угол уже у растра a.tif; --force "
          "регистрирует)\n"),
      std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("Зарегистрировано - 2 растров."), std::string::npos) << r.out;
  EXPECT_NE(ReadBytes(dir.Path("a.TAB")).find("(1456000,6123000) (0,11811)"), std::string::npos);
  // Its own extents: 250 m by 500 m, 2952 by 5905 pixels.
  EXPECT_NE(ReadBytes(dir.Path("b.TAB")).find("(1457250,6123000.5) (2952,5905)"), std::string::npos)
      << ReadBytes(dir.Path("b.TAB"));
  EXPECT_FALSE(PathExists(dir.Path("c.TAB")));
  EXPECT_FALSE(PathExists(dir.Path("d.TAB")));

  auto both =
      Cli(dir, {"register", "--scale", "2000", "--dpi", "600", "--list", "list.csv", "a.tif"});
  EXPECT_EQ(both.status, 2);
  auto none = Cli(dir, {"register", "--scale", "2000", "--dpi", "600", "a.tif"});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("нужен угол"), std::string::npos);
}

}  // namespace
}  // namespace planset
