/*
 * Checks the directories remembered for the file dialogs: the last one for each dialog mode and a
 * short list of recent ones shared by all modes. Directories are added one at a time, saved as
 * tab-separated lines in the Cyrillic code page, and read back by a parser that passes over lines
 * it can't use.
 */
#include "forms/remembered_directories.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace planset {
namespace {

using testsupport::ReadBytes;
using testsupport::TempDir;

TEST(RememberedDirectories, LastPerModeAndRecentFirstEachOnce) {
  RememberedDirectories r;
  RememberDirectory(r, DialogMode::kRasters, "/scans/2023");
  RememberDirectory(r, DialogMode::kRegistrationFiles, "/tabs");
  RememberDirectory(r, DialogMode::kRasters, "/scans/2024");
  RememberDirectory(r, DialogMode::kWorkspace, "/tabs");
  // A call with no mode and an empty directory leaves both the modes and the recent list alone.
  RememberDirectory(r, DialogMode::kNone, "");
  EXPECT_EQ(r.lastByMode[DialogMode::kRasters], "/scans/2024");
  EXPECT_EQ(r.lastByMode[DialogMode::kRegistrationFiles], "/tabs");
  EXPECT_EQ(r.lastByMode[DialogMode::kWorkspace], "/tabs");
  // "/tabs" was remembered twice. The second time moves it to the front instead of listing it
  // again.
  EXPECT_EQ(r.recent, (std::vector<std::string>{"/tabs", "/scans/2024", "/scans/2023"}));
  EXPECT_EQ(r.lastByMode.count(DialogMode::kNone), 0u);

  for (int i = 0; i < 15; ++i) RememberDirectory(r, DialogMode::kRasters, "/d" + std::to_string(i));
  ASSERT_EQ(r.recent.size(), kRecentDirectoriesKept);
  EXPECT_EQ(r.recent.front(), "/d14");
  // Fifteen more directories, d0 to d14, push out the oldest: the ten from d14 down to d5 are
  // left.
  EXPECT_EQ(r.recent.back(), "/d5");
}

TEST(RememberedDirectories, FileRoundTripInTheCodePage) {
  TempDir dir;
  RememberedDirectories r;
  RememberDirectory(r, DialogMode::kRasters, "/планшеты/2024");
  RememberDirectory(r, DialogMode::kWorkspace, "/наборы");
  RememberDirectory(r, DialogMode::kRegistrationFiles, "/日本");  // no place in the code page
  const std::string path = dir.Path("planset/directories.txt");   // its folder made at need
  ASSERT_TRUE(SaveRememberedDirectories(FileSystem::Default(), path, r).ok());
  // The mode lines come first, then the recent ones, newest first. The Japanese directory is left
  // out of both parts, and the save still succeeds.
  EXPECT_EQ(
      ReadBytes(path),
      "1\t/\xEF\xEB\xE0\xED\xF8\xE5\xF2\xFB/2024\r\n2\t/\xED\xE0\xE1\xEE\xF0\xFB\r\n"
      "recent\t/\xED\xE0\xE1\xEE\xF0\xFB\r\nrecent\t/\xEF\xEB\xE0\xED\xF8\xE5\xF2\xFB/2024\r\n");

  RememberedDirectories back = LoadRememberedDirectories(FileSystem::Default(), path);
  EXPECT_EQ(back.lastByMode[DialogMode::kRasters], "/планшеты/2024");
  EXPECT_EQ(back.lastByMode[DialogMode::kWorkspace], "/наборы");
  EXPECT_EQ(back.lastByMode.count(DialogMode::kRegistrationFiles), 0u);
  EXPECT_EQ(back.recent, (std::vector<std::string>{"/наборы", "/планшеты/2024"}));
}

TEST(RememberedDirectories, MissingFileAndStrangeLinesRememberNothing) {
  TempDir dir;
  EXPECT_TRUE(
      LoadRememberedDirectories(FileSystem::Default(), dir.Path("none.txt")).recent.empty());
  // Passed over are an empty line, an unknown mode 7, a mode without a directory and "recent"
  // without one; the repeated "/a" counts once. A mode line sets only its mode, so "/b" does not
  // join the recent list.
  RememberedDirectories r = ParseRememberedDirectories(
      {"", "7\t/x", "1\t", "recent", "recent\t/a", "recent\t/a", "1\t/b"});
  EXPECT_EQ(r.recent, std::vector<std::string>{"/a"});
  ASSERT_EQ(r.lastByMode.size(), 1u);
  EXPECT_EQ(r.lastByMode[DialogMode::kRasters], "/b");
}

}  // namespace
}  // namespace planset
