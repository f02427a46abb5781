/*
 * Checks what the zoom scan reports for a workspace: the bounds and Off state of the last zoom
 * line it could read, and whether it got to the end of the text. Samples go through ScanBothWays,
 * which scans the same bytes from a file and from memory and demands equal answers; only the test
 * of paths that cannot be read calls the file scan directly.
 */
#include "workspace/zoom_scan.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tests/workspace/workspace_sample.h"

namespace planset {
namespace {

using testsupport::CrLf;
using testsupport::TempDir;
using testsupport::WorkspaceLines;
using testsupport::WriteBytes;

// Scans the text both in memory and from a file and checks that they agree.
ZoomScan ScanBothWays(const std::string& bytes) {
  TempDir dir;
  std::string path = dir.Path("city.wor");
  WriteBytes(path, bytes);
  ZoomScan fromFile = ScanWorkspaceZoom(FileSystem::Default(), path);
  ZoomScan inMemory = ScanZoomText(bytes);
  EXPECT_EQ(fromFile.reachedEnd, inMemory.reachedEnd);
  EXPECT_EQ(fromFile.range.has_value(), inMemory.range.has_value());
  // Dereferences only when both have a range; a range on one side alone has been reported just
  // above.
  if (fromFile.range && inMemory.range) {
    EXPECT_EQ(fromFile.range->minimum, inMemory.range->minimum);
    EXPECT_EQ(fromFile.range->maximum, inMemory.range->maximum);
    EXPECT_EQ(fromFile.range->off, inMemory.range->off);
  }
  return fromFile;
}

// The last line wins as a whole. In the second sample the earlier line has Off and the last has
// not, so off must be false and not carried over.
TEST(ScanWorkspaceZoom, LastZoomLineWithAndWithoutOff) {
  ZoomScan off = ScanBothWays(CrLf(
      WorkspaceLines({"    Zoom (0, 5) Units \"km\"", "    Zoom (100, 2500) Units \"m\" Off"})));
  ASSERT_TRUE(off.range.has_value());
  EXPECT_EQ(off.range->minimum, 100);
  EXPECT_EQ(off.range->maximum, 2500);
  EXPECT_TRUE(off.range->off);
  EXPECT_TRUE(off.reachedEnd);

  ZoomScan on = ScanBothWays(CrLf(WorkspaceLines(
      {"    Zoom (100, 2500) Units \"m\" Off", "    Zoom (0.5, 12.25) Units \"m\""})));
  ASSERT_TRUE(on.range.has_value());
  // 0.5 and 12.25 are exact in binary, so the floats can be compared for equality.
  EXPECT_EQ(on.range->minimum, 0.5f);
  EXPECT_EQ(on.range->maximum, 12.25f);
  EXPECT_FALSE(on.range->off);
  EXPECT_TRUE(on.reachedEnd);
}

// A tab before the keyword or a lower-case "zoom" makes an ordinary line, not a malformed one, so
// the scan goes on to the end.
TEST(ScanWorkspaceZoom, NoZoomLineGivesNothingButReachesTheEnd) {
  for (const auto& zoomLines : std::vector<std::vector<std::string>>{
           {}, {"\tZoom (100, 2500) Units \"m\" Off"}, {"    zoom (100, 2500) Units \"m\""}}) {
    ZoomScan scan = ScanBothWays(CrLf(WorkspaceLines(zoomLines)));
    EXPECT_FALSE(scan.range.has_value());
    EXPECT_TRUE(scan.reachedEnd);
  }
  ZoomScan empty = ScanBothWays("");
  EXPECT_FALSE(empty.range.has_value());
  EXPECT_TRUE(empty.reachedEnd);
}

// The second line lacks its comma. The scan stops there, keeps (10, 20) Off from the line before
// and never gets to (50, 60).
TEST(ScanWorkspaceZoom, MalformedZoomLineStopsWithTheEarlierRange) {
  ZoomScan scan = ScanBothWays(
      CrLf(WorkspaceLines({"    Zoom (10, 20) Units \"m\" Off", "    Zoom (30 40) Units \"m\"",
                           "    Zoom (50, 60) Units \"m\""})));
  ASSERT_TRUE(scan.range.has_value());
  EXPECT_EQ(scan.range->minimum, 10);
  EXPECT_EQ(scan.range->maximum, 20);
  EXPECT_TRUE(scan.range->off);
  EXPECT_FALSE(scan.reachedEnd);

  // Here the closing bracket is missing and no earlier line supplies a range.
  ZoomScan first = ScanBothWays(CrLf(WorkspaceLines({"    Zoom (30, 40 Units \"m\""})));
  EXPECT_FALSE(first.range.has_value());
  EXPECT_FALSE(first.reachedEnd);
}

TEST(ScanWorkspaceZoom, LinesEndAtLoneCrAndLastLineMayLackOne) {
  ZoomScan scan = ScanBothWays("Set Map\r  Layer 1\r    Zoom (7, 8) Units \"m\" Off");
  ASSERT_TRUE(scan.range.has_value());
  EXPECT_EQ(scan.range->minimum, 7);
  EXPECT_EQ(scan.range->maximum, 8);
  EXPECT_TRUE(scan.range->off);
}

// reachedEnd is what tells these apart from an empty file, which has no range either but is read
// to its end.
TEST(ScanWorkspaceZoom, MissingFileOrDirectoryGivesNothing) {
  TempDir dir;
  for (const std::string& path : {dir.Path("none.wor"), dir.path()}) {
    ZoomScan scan = ScanWorkspaceZoom(FileSystem::Default(), path);
    EXPECT_FALSE(scan.range.has_value());
    EXPECT_FALSE(scan.reachedEnd);
    EXPECT_FALSE(scan.status.ok()) << path;
    EXPECT_FALSE(scan.status.message().empty()) << path;
  }
}

}  // namespace
}  // namespace planset
