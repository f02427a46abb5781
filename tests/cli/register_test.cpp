// planset-cli register, checked byte for byte and by a second reader of
// registration files (GDAL).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "core/fs.h"
#include "core/numbers.h"
#include "core/textfile.h"
#include "tests/support/cli.h"
#include "tests/support/process.h"
#include "tests/support/real_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/undo_step.h"

namespace planset {
namespace {

using testsupport::Cli;
using testsupport::ReadBytes;
using testsupport::RunProcess;
using testsupport::TempDir;
using testsupport::WriteBytes;

// Made anew or in place of an earlier registration file; undo removes the
// one it made and puts the earlier one back.
TEST(CliRegister, WritesTheRegistrationFileByteForByte) {
  for (const char* earlier : {"", "an earlier registration\r\n"}) {
    SCOPED_TRACE(*earlier == '\0' ? "new" : "replaced");
    TempDir dir;
    WriteBytes(dir.Path("6123-1456.TIF"), "");
    // The first round leaves the directory without a TAB file, the second puts one there. The
    // snapshot below has to come after this line and before the run, or undo would be compared
    // with the wrong state.
    if (*earlier != '\0') WriteBytes(dir.Path("6123-1456.TAB"), earlier);
    const auto before = testsupport::Snapshot(dir);
    auto r = Cli(dir, {"register", "--scale", "2000", "--dpi", "600", "--x", "6123000", "--y",
                       "1456000", "--pattern", "*.tif", "6123-1456.TIF"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "6123-1456.TAB\nЗарегистрировано - 1 растров.\n");
    // Ground pairs are written y first, then x, and the corner given by --x and --y is the
    // lower-left one: point 4 is (1456000,6123000) and the top edge is 6123000 + 1000 = 6124000. A
    // 1000 m side at 1:2000 is 500 mm on paper, and 500 / 25.4 * 600 = 11811.02, written as 11811.
    // The File line has the extension in lower case although the raster is named .TIF.
    EXPECT_EQ(ReadBytes(dir.Path("6123-1456.TAB")),
              testsupport::CrLf({"!table", "!version 400", "!charset WindowsCyrillic", "",
                                 "Definition Table", "File \"6123-1456.tif\"", "Type \"RASTER\"",
                                 "(1456000,6124000) (0,0) Label \"Point 1\",",
                                 "(1457000,6124000) (11811,0) Label \"Point 2\",",
                                 "(1457000,6123000) (11811,11811) Label \"Point 3\",",
                                 "(1456000,6123000) (0,11811) Label \"Point 4\"",
                                 "CoordSys NonEarth Units \"m\"", "Units \"m\"",
                                 "  RasterStyle 4 1", "  RasterStyle 7 16777215"}));
    testsupport::ExpectUndoRestores(dir, before, 1);
  }
}

TEST(CliRegister, StepsTheCornerAndChecksDuplicates) {
  TempDir dir;
  // The rasters are empty, so the pixel counts in the registration files cannot come from them;
  // they follow from scale and resolution.
  for (const char* n : {"a.tif", "b.tif", "c.PCX"}) WriteBytes(dir.Path(n), "");
  auto r = Cli(dir, {"register", "--scale", "5000", "--dpi", "200", "--x", "100", "--y", "0",
                     "--opaque", "--step", "x", "a.tif", "b.tif", "c.PCX"});
  EXPECT_EQ(r.status, 0) << r.err;
  auto c = ReadLines(dir.Path("c.TAB"));
  ASSERT_TRUE(c.ok());
  ASSERT_EQ(c.value().size(), 13u);
  EXPECT_EQ(c.value()[5], "File \"c.pcx\"");
  // c.PCX is third, so its corner has moved two steps of 2000 m: 100 + 2 * 2000 = 4100. At 1:5000
  // that side is 400 mm, and 400 / 25.4 * 200 = 3149.6 is cut to 3149, not rounded up.
  EXPECT_EQ(c.value()[10], "(0,4100) (0,3149) Label \"Point 4\"");

  // Without --step the second raster gets the first one's corner: skipped
  // and reported, unless --force.
  auto same = Cli(dir, {"register", "--scale", "2000", "--dpi", "300", "--x", "0", "--y", "0",
                        "a.tif", "b.tif"});
  EXPECT_EQ(same.status, 1);
  EXPECT_NE(same.err.find("Совпадение координат у разных растров!"), std::string::npos) << same.err;
  EXPECT_NE(same.err.find("b.tif"), std::string::npos);
  EXPECT_NE(same.out.find("Зарегистрировано - 1 растров."), std::string::npos) << same.out;
  auto forced = Cli(dir, {"register", "--scale", "2000", "--dpi", "300", "--x", "0", "--y", "0",
                          "--force", "a.tif", "b.tif"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_NE(forced.out.find("Зарегистрировано - 2 растров."), std::string::npos);
}

TEST(CliRegister, UsageErrorsTouchNothing) {
  TempDir dir;
  WriteBytes(dir.Path("a.tif"), "");
  WriteBytes(dir.Path("a.TAB"), "kept");
  // Each row breaks one thing: the scale, the resolution, a comma for the decimal point, a raster
  // that does not exist, an unknown option, a missing --y. In the row with missing.tif the good
  // a.tif stands first, so the names have to be checked before the first write, or a.TAB would
  // lose its content.
  std::vector<std::vector<std::string>> bad = {
      {"register", "--scale", "2500", "--dpi", "600", "--x", "0", "--y", "0", "a.tif"},
      {"register", "--scale", "2000", "--dpi", "700", "--x", "0", "--y", "0", "a.tif"},
      {"register", "--scale", "2000", "--dpi", "600", "--x", "1,5", "--y", "0", "a.tif"},
      {"register", "--scale", "2000", "--dpi", "600", "--x", "0", "--y", "0", "a.tif",
       "missing.tif"},
      {"register", "--scale", "2000", "--dpi", "600", "--x", "0", "--y", "0", "--bogus", "a.tif"},
      {"register", "--scale", "2000", "--dpi", "600", "--x", "0", "a.tif"},
  };
  for (const auto& args : bad) {
    auto r = Cli(dir, args);
    EXPECT_EQ(r.status, 2) << args[2] << args[4] << " " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(ReadBytes(dir.Path("a.TAB")), "kept");
  }
}

TEST(CliRegister, ReadOnlyRegistrationFileIsReported) {
  TempDir dir;
  WriteBytes(dir.Path("a.tif"), "");
  WriteBytes(dir.Path("b.tif"), "");
  WriteBytes(dir.Path("a.TAB"), "kept");
  ::chmod(dir.Path("a.TAB").c_str(), 0444);
  // --step y gives b.tif a corner of its own. Without it b.tif would be skipped as a duplicate of
  // a.tif, and the test could not show that the run goes on after a failed write.
  auto r = Cli(dir, {"register", "--scale", "2000", "--dpi", "600", "--x", "0", "--y", "0",
                     "--step", "y", "a.tif", "b.tif"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Невозможно записать файл"), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(dir.Path("a.TAB")), "kept");
  EXPECT_TRUE(PathExists(dir.Path("b.TAB")));
}

// Registration files written by the command line, read back by GDAL: the
// geotransform must put the origin at the upper-left corner, with the pixel
// size the extent divided by the pixel count.
#ifndef _WIN32
// POSIX only: runs gdal-bin through /bin/sh.
TEST(CliRegister, GdalReadsTheExactGeotransform) {
  if (std::system("command -v gdalinfo >/dev/null && command -v gdal_create >/dev/null") != 0) {
    GTEST_SKIP() << "gdal-bin is not installed";
  }
  // Numbers stay as text so that the command line and ReadNumber below get the same characters.
  // Three rows have unequal sides, which would show a swap of width and height.
  struct Case {
    const char* scale;
    const char* dpi;
    const char* x;
    const char* y;
    const char* dx;
    const char* dy;
  } cases[] = {
      {"500", "300", "-1250.5", "0.25", "3.5", "7"},
      {"2000", "200", "6123000.75", "1456000", "10", "12.5"},
      {"5000", "600", "-3", "-7.125", "4", "2.5"},
      {"1000", "800", "0", "0", "1.5", "1.5"},
  };
  TempDir dir;
  int i = 0;
  for (const auto& c : cases) {
    std::string name = "s" + std::to_string(i++);
    WriteBytes(dir.Path(name + ".tif"), "");
    auto r = Cli(dir, {"register", "--scale", c.scale, "--dpi", c.dpi, "--x", c.x, "--y", c.y,
                       "--dx", c.dx, "--dy", c.dy, name + ".tif"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The pixel counts written in the file: W from point 2, H from point 3.
    auto lines = ReadLines(dir.Path(name + ".TAB"));
    ASSERT_TRUE(lines.ok());
    const std::string& p3 = lines.value()[9];
    // Point 3 is the lower-right corner, so its pixel pair holds both counts. In
    // "(1457000,6123000) (11811,11811)" the ") (" is found at 16, so open is 19, comma 24 and
    // close 30.
    size_t open = p3.find(") (") + 3, comma = p3.find(',', open), close = p3.find(')', comma);
    long w = std::stol(p3.substr(open, comma - open));
    long h = std::stol(p3.substr(comma + 1, close - comma - 1));
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    // The empty raster gives way to a real one of the same name, with the pixel counts from the
    // TAB file. gdal_create gets no georeferencing option, so the geotransform read below comes
    // from the TAB file beside it.
    std::string create = "cd " + dir.path() + " && rm -f " + name +
                         ".tif && gdal_create -q -of GTiff -outsize " + std::to_string(w) + " " +
                         std::to_string(h) + " -bands 1 -ot Byte " + name + ".tif";
    ASSERT_EQ(std::system(create.c_str()), 0);
    auto info =
        RunProcess({"/bin/sh", "-c", "gdalinfo -json " + name + ".tif 2>/dev/null"}, dir.path());
    ASSERT_EQ(info.status, 0);
    size_t gt = info.out.find("\"geoTransform\"");
    ASSERT_NE(gt, std::string::npos) << info.out;
    std::string arr = info.out.substr(info.out.find('[', gt) + 1);
    arr = arr.substr(0, arr.find(']'));
    for (char& ch : arr)
      if (ch == ',') ch = ' ';
    std::istringstream in(arr);
    double g[6];
    for (double& v : g) in >> v;
    const double X = ReadNumber(c.x), Y = ReadNumber(c.y), Dx = ReadNumber(c.dx),
                 Dy = ReadNumber(c.dy);
    // The tolerance is relative for values above 1 and absolute below: about 0.006 at 6123010.75,
    // 1e-9 at 0.
    auto nearly = [](double a, double b) {
      return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
    };
    // GDAL's x is the command's y, and the upper-left corner is the given corner raised by Dx: in
    // the second row g[0] is 1456000 and g[3] is 6123000.75 + 10 = 6123010.75. Rows run downwards,
    // hence the minus at g[5]; g[2] and g[4] are the rotation terms.
    EXPECT_TRUE(nearly(g[0], Y)) << name << " origin x " << g[0];
    EXPECT_TRUE(nearly(g[3], X + Dx)) << name << " origin y " << g[3];
    EXPECT_TRUE(nearly(g[1], Dy / static_cast<double>(w))) << name << " pixel width " << g[1];
    EXPECT_TRUE(nearly(g[5], -Dx / static_cast<double>(h))) << name << " pixel height " << g[5];
    EXPECT_TRUE(nearly(g[2], 0) && nearly(g[4], 0)) << name;
  }
}

#endif  // _WIN32

}  // namespace
}  // namespace planset
