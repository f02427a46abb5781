/*
 * Checks how paths are built, taken apart and ordered. The joining, extension and file name tests
 * expect the same results on every platform, with both "\\" and "/" understood as separators.
 * JoinNativePath and PathBefore depend on the system, so their expectations are split by _WIN32.
 */
#include "core/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/natural_order.h"

namespace planset {
namespace {

// The separator follows the style of the directory, and one already at its end, as in "C:\\" or
// "/", is not doubled.
TEST(Paths, RasterPathPutsOneSeparator) {
  EXPECT_EQ(RasterPath("D:\\Scans", "1234.tif"), "D:\\Scans\\1234.tif");
  EXPECT_EQ(RasterPath("C:\\", "1234.tif"), "C:\\1234.tif");
  EXPECT_EQ(RasterPath("/home/scans", "1.tif"), "/home/scans/1.tif");
  EXPECT_EQ(RasterPath("/", "1.tif"), "/1.tif");
  // Length does not matter, only the trailing separator: a short POSIX
  // directory with a Cyrillic name still gets its separator.
  EXPECT_EQ(RasterPath("/я", "1.tif"), "/я/1.tif");
}

// Only a dot in the last path part starts an extension: "Scans.2006\\1234" keeps its directory and
// gets .TAB appended. Of "a.b.pcx" only the last extension goes, and trailing blanks are dropped
// first.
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

// A separator already in the directory decides the style on either system; only a bare name such
// as "sub" takes the system's own.
TEST(Paths, NativeJoinOfTheSystemsOwnWalks) {
  struct Case {
    const char* directory;
    const char* windows;  // on Windows
    const char* posix;    // elsewhere
  } cases[] = {
      {"sub", "sub\\1.TAB", "sub/1.TAB"},
      {"D:\\Scans\\2006", "D:\\Scans\\2006\\1.TAB", "D:\\Scans\\2006\\1.TAB"},
      {"arch/sub", "arch/sub/1.TAB", "arch/sub/1.TAB"},  // written with "/": kept
      {"C:\\", "C:\\1.TAB", "C:\\1.TAB"},
      {"/", "/1.TAB", "/1.TAB"},
  };
  for (const Case& c : cases) {
#ifdef _WIN32
    EXPECT_EQ(JoinNativePath(c.directory, "1.TAB"), c.windows) << c.directory;
#else
    EXPECT_EQ(JoinNativePath(c.directory, "1.TAB"), c.posix) << c.directory;
    EXPECT_EQ(JoinNativePath(c.directory, "1.TAB"), JoinPath(c.directory, "1.TAB")) << c.directory;
#endif
  }
}

TEST(Paths, ListingOrderOfPaths) {
  std::vector<std::string> paths = {"10.TAB", "2.TAB",       "1.TAB",    "b\\1.TAB",
                                    "a.TAB",  "b\\c\\1.TAB", "b\\9.TAB", "B.TAB"};
  // The input is out of order under both rules: natural order puts 2 before 10, byte order puts
  // "10" before "2" and "B" before "a".
  std::sort(paths.begin(), paths.end(),
            [](const std::string& a, const std::string& b) { return PathBefore(a, b); });
#ifdef _WIN32
  // Natural and letter case aside, part by part; a directory's files before
  // the directories below it.
  const std::vector<std::string> listed = {"1.TAB", "2.TAB",    "10.TAB",   "a.TAB",
                                           "B.TAB", "b\\1.TAB", "b\\9.TAB", "b\\c\\1.TAB"};
#else
  // By bytes, as a shell's expansion in the C locale.
  const std::vector<std::string> listed = {"1.TAB", "10.TAB",   "2.TAB",    "B.TAB",
                                           "a.TAB", "b\\1.TAB", "b\\9.TAB", "b\\c\\1.TAB"};
#endif
  EXPECT_EQ(paths, listed);
  for (const std::string& a : paths) {
    // std::sort needs a strict order; a path that came before itself would break its precondition.
    EXPECT_FALSE(PathBefore(a, a)) << a;
    for (const std::string& b : paths) {
      if (a != b) {
        // Exactly one direction must hold, so no two different paths tie. std::sort is not stable
        // and could leave tied paths in either order.
        EXPECT_NE(PathBefore(a, b), PathBefore(b, a)) << a << " / " << b;
      }
    }
  }
}

}  // namespace
}  // namespace planset
