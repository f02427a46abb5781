/*
 * Checks that the help file is found in the first listed directory holding it as a regular file,
 * with an empty string when none does, and that a topic's anchor is its context number in decimal.
 */
#include "forms/help_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace planset {
namespace {

using testsupport::TempDir;
using testsupport::WriteBytes;

TEST(HelpFile, FirstDirectoryHoldingTheFileWins) {
  TempDir a, b, c;
  WriteBytes(b.Path(kHelpFileName), "<html></html>");
  WriteBytes(c.Path(kHelpFileName), "<html></html>");
  // A directory of that name is not the file.
  std::filesystem::create_directory(a.Path(kHelpFileName));
  // An empty directory entry is passed over.
  EXPECT_EQ(FindHelpFile(FileSystem::Default(), {"", a.path(), b.path(), c.path()}),
            b.Path(kHelpFileName));
  EXPECT_EQ(FindHelpFile(FileSystem::Default(), {a.path()}), "");
  EXPECT_EQ(FindHelpFile(FileSystem::Default(), {}), "");
}

TEST(HelpFile, TopicAnchorIsTheContextNumber) {
  EXPECT_EQ(HelpTopicAnchor(kHelpContentsContext), "1000");
}

}  // namespace
}  // namespace planset
