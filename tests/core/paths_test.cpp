#include "core/paths.h"

#include <gtest/gtest.h>

namespace planset {
namespace {

TEST(Paths, RasterPathPutsOneSeparator) {
  EXPECT_EQ(RasterPath("D:\\Scans", "1234.tif"), "D:\\Scans\\1234.tif");
  EXPECT_EQ(RasterPath("C:\\", "1234.tif"), "C:\\1234.tif");
  EXPECT_EQ(RasterPath("/home/scans", "1.tif"), "/home/scans/1.tif");
  EXPECT_EQ(RasterPath("/", "1.tif"), "/1.tif");
  // Length does not matter, only the trailing separator: a short POSIX
  // directory with a Cyrillic name still gets its separator.
  EXPECT_EQ(RasterPath("/я", "1.tif"), "/я/1.tif");
}

TEST(Paths, TabPathForReplacesTheExtension) {
  EXPECT_EQ(TabPathFor("D:\\Scans\\1234.tif"), "D:\\Scans\\1234.TAB");
  EXPECT_EQ(TabPathFor("D:\\Scans.2006\\a.b.pcx"), "D:\\Scans.2006\\a.b.TAB");
  EXPECT_EQ(TabPathFor("D:\\Scans.2006\\1234"), "D:\\Scans.2006\\1234.TAB");
  EXPECT_EQ(TabPathFor("/srv/scans.old/1234  "), "/srv/scans.old/1234.TAB");
  EXPECT_EQ(TabPathFor("/srv/1234.TIF"), "/srv/1234.TAB");
  EXPECT_EQ(TabPathFor("C:\\1.tif"), "C:\\1.TAB");
}

TEST(Paths, FileNamePart) {
  EXPECT_EQ(FileNamePart("D:\\Scans\\6123-1456.TAB"), "6123-1456.TAB");
  EXPECT_EQ(FileNamePart("/a/b.tab"), "b.tab");
  EXPECT_EQ(FileNamePart("b.tab"), "b.tab");
}

}  // namespace
}  // namespace planset
