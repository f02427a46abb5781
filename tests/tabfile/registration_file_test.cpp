/*
 * Checks the registration file generated for a raster, as bytes on disk and as single lines, and
 * the raster name derived from the file's path. The tests start from one valid data set and change
 * only the fields they are about, so a new required field belongs in that set.
 */
#include "tabfile/registration_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/fs.h"
#include "tests/support/real_files.h"
#include "tests/support/temp_dir.h"

namespace planset {
namespace {

using testsupport::CrLf;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

RegistrationFileData Example() {
  RegistrationFileData d;
  d.rasterName = "6123-1456.tif";
  d.X = 6123000;
  d.Y = 1456000;
  d.Dx = d.Dy = 1000;
  d.W = d.H = 11811;
  d.transparent = true;
  return d;
}

TEST(RegistrationFile, ExampleFileByteForByte) {
  TempDir dir;
  std::string path = dir.Path("6123-1456.TAB");
  ASSERT_TRUE(WriteRegistrationFile(FileSystem::Default(), path, Example()).ok());
  // The corners run clockwise from the top left: 6123000 + 1000 gives the upper edge 6124000, and
  // 1456000 + 1000 the right edge 1457000. The last point line alone has no trailing comma.
  EXPECT_EQ(ReadBytes(path),
            "!table\r\n"
            "!version 400\r\n"
            "!charset WindowsCyrillic\r\n"
            "\r\n"
            "Definition Table\r\n"
            "File \"6123-1456.tif\"\r\n"
            "Type \"RASTER\"\r\n"
            "(1456000,6124000) (0,0) Label \"Point 1\",\r\n"
            "(1457000,6124000) (11811,0) Label \"Point 2\",\r\n"
            "(1457000,6123000) (11811,11811) Label \"Point 3\",\r\n"
            "(1456000,6123000) (0,11811) Label \"Point 4\"\r\n"
            "CoordSys NonEarth Units \"m\"\r\n"
            "Units \"m\"\r\n"
            "  RasterStyle 4 1\r\n"
            "  RasterStyle 7 16777215\r\n");
}

TEST(RegistrationFile, OpaqueNegativeFractionalAndCyrillic) {
  RegistrationFileData d = Example();
  d.transparent = false;
  d.rasterName = "лист-1.tif";
  d.X = -1250.5;
  d.Dx = 500;
  d.Y = -0.25;
  d.Dy = 0.5;
  d.W = 100;
  d.H = 200;
  auto lines = RegistrationFileLines(d);
  ASSERT_TRUE(lines.ok());
  // Without transparency the two RasterStyle lines are left out, so 13 lines remain of 15.
  ASSERT_EQ(lines.value().size(), 13u);
  // The UTF-8 name is written in Windows-1251, one byte per letter, matching the charset line of
  // the header.
  EXPECT_EQ(lines.value()[5], "File \"\xEB\xE8\xF1\xF2-1.tif\"");
  // The second number is -1250.5 + 500 = -750.5. A fraction loses its leading zero here, whereas
  // JoinControlPoint writes -0.5 with it.
  EXPECT_EQ(lines.value()[7], "(-.25,-750.5) (0,0) Label \"Point 1\",");
  EXPECT_EQ(lines.value()[8], "(.25,-750.5) (100,0) Label \"Point 2\",");
  EXPECT_EQ(lines.value()[9], "(.25,-1250.5) (100,200) Label \"Point 3\",");
  EXPECT_EQ(lines.value()[10], "(-.25,-1250.5) (0,200) Label \"Point 4\"");
  EXPECT_EQ(lines.value()[12], "Units \"m\"");
}

TEST(RegistrationFile, NameOutsideTheCodePageIsRefused) {
  TempDir dir;
  RegistrationFileData d = Example();
  d.rasterName = "写真.tif";
  Status st = WriteRegistrationFile(FileSystem::Default(), dir.Path("a.TAB"), d);
  // The refusal must leave no file behind, not even one cut off at the name.
  EXPECT_EQ(st.code(), Status::Code::kInvalidInput);
  EXPECT_FALSE(PathExists(dir.Path("a.TAB")));
}

TEST(RegistrationFile, ReplacesAnExistingFileButNotAReadOnlyOne) {
  TempDir dir;
  std::string path = dir.Path("a.TAB");
  WriteBytes(path, "old");
  ASSERT_TRUE(WriteRegistrationFile(FileSystem::Default(), path, Example()).ok());
  EXPECT_NE(ReadBytes(path), "old");
  // Puts the old bytes back, so that the read-only case can tell an untouched file from a
  // rewritten one.
  WriteBytes(path, "old");
  ::chmod(path.c_str(), 0444);
  EXPECT_EQ(WriteRegistrationFile(FileSystem::Default(), path, Example()).code(),
            Status::Code::kReadOnly);
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_FALSE(
      WriteRegistrationFile(FileSystem::Default(), dir.Path("missing/a.TAB"), Example()).ok());
}

TEST(RegistrationFile, RasterNameComesFromThePattern) {
  EXPECT_EQ(RasterNameForFile("D:\\Scans\\6123-1456.TAB", "*.tif"), "6123-1456.tif");
  EXPECT_EQ(RasterNameForFile("/scans/A12.TAB", "*.tif"), "A12.tif");
  // Only a dot in the last path component starts an extension, so the one in "scans.old" is
  // ignored; of several dots the last counts, and "a.b.TAB" keeps "a.b".
  EXPECT_EQ(RasterNameForFile("/scans.old/noext", "*.pcx"), "noext.pcx");
  EXPECT_EQ(RasterNameForFile("a.b.TAB", "*.JPG"), "a.b.JPG");
}

}  // namespace
}  // namespace planset
