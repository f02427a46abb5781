#include "tools/tab_rewrite.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>

#include "core/fs.h"
#include "tests/support/real_files.h"
#include "tests/support/tab_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/shift.h"

namespace planset {
namespace {

using testsupport::CrLf;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

TEST(TemporaryPathFor, LastThreeCharactersBecomeTmp) {
  EXPECT_EQ(TemporaryPathFor("D:\\maps\\list.TAB"), "D:\\maps\\list.tmp");
  EXPECT_EQ(TemporaryPathFor("/maps/list.TAB"), "/maps/list.tmp");
  EXPECT_EQ(TemporaryPathFor("/maps/list"), "/maps/ltmp");
  // Characters, not bytes: Cyrillic letters are two bytes in UTF-8.
  EXPECT_EQ(TemporaryPathFor("/карты/лист.ТАБ"), "/карты/лист.tmp");
  EXPECT_EQ(TemporaryPathFor("ab"), "tmp");
}

class TabRewriteTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string p = dir.Path(name);
    WriteBytes(p, bytes);
    return p;
  }
  RewriteOutcome Shift(const std::string& path) { return ShiftBy(path, ShiftOffsets{100, -50}); }
  RewriteOutcome ShiftBy(const std::string& path, ShiftOffsets offsets) {
    ShiftTransform t(offsets);
    return TabRewrite(FileSystem::Default(), path, t);
  }
  TempDir dir;
};

TEST_F(TabRewriteTest, RewritesAndKeepsPermissions) {
  std::string p = Write("a.TAB", CrLf(testsupport::WrittenTab()));
  ::chmod(p.c_str(), 0640);
  RewriteOutcome r = Shift(p);
  ASSERT_EQ(r.result, FileOutcome::kRewritten) << r.status.message();
  auto expected = ShiftTabLines(testsupport::WrittenTab(), ShiftOffsets{100, -50});
  ASSERT_EQ(expected.result, FileOutcome::kRewritten);
  EXPECT_EQ(ReadBytes(p), CrLf(expected.lines));
  EXPECT_FALSE(PathExists(dir.Path("a.tmp")));
#ifndef _WIN32
  // Permission bits: POSIX only (Windows keeps attributes, tested with the
  // file layer).
  struct stat st {};
  ::stat(p.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
#endif
}

TEST_F(TabRewriteTest, RefusedMakesNoTemporaryFile) {
  auto lines = testsupport::WrittenTab();
  lines[2] = "!charset WindowsLatin1";
  std::string bytes = CrLf(lines);
  std::string p = Write("a.TAB", bytes);
  EXPECT_EQ(Shift(p).result, FileOutcome::kRefused);
  EXPECT_EQ(ReadBytes(p), bytes);
  EXPECT_FALSE(PathExists(dir.Path("a.tmp")));
}

TEST_F(TabRewriteTest, FailuresBeforeTheReplacementLeaveTheFile) {
  auto lines = testsupport::WrittenTab();
  std::string five = CrLf({lines.begin(), lines.begin() + 5});
  auto bad = lines;
  bad[9] = "(1457000 6123000) (11811 11811) Label \"Point 3\"";
  // A sum beyond the range of a number has no text: never written as 0.
  auto huge = lines;
  huge[7] = "(1E+308,1E+308) (0,0) Label \"Point 1\",";
  for (const std::string& bytes : {five, CrLf(bad), CrLf(huge)}) {
    std::string p = Write("a.TAB", bytes);
    RewriteOutcome r = bytes == CrLf(huge) ? ShiftBy(p, {1E+308, 1E+308}) : Shift(p);
    EXPECT_EQ(r.result, FileOutcome::kFailed);
    EXPECT_FALSE(r.status.ok());
    EXPECT_EQ(ReadBytes(p), bytes);
  }
  EXPECT_EQ(Shift(dir.Path("missing.TAB")).result, FileOutcome::kFailed);
}

TEST_F(TabRewriteTest, LineEndsOfOtherToolsAreRead) {
  // LF lines (Linux tools, awk, editors) and a mix of all three endings:
  // every point is shifted and every line comes out in CR LF.
  auto lines = testsupport::WrittenTab();
  auto expected = ShiftTabLines(lines, ShiftOffsets{100, -50});
  ASSERT_EQ(expected.result, FileOutcome::kRewritten);
  std::string lf, mixed;
  const char* ends[] = {"\n", "\r", "\r\n"};
  for (size_t i = 0; i < lines.size(); ++i) {
    lf += lines[i] + "\n";
    mixed += lines[i] + ends[i % 3];
  }
  for (const std::string& bytes : {lf, mixed}) {
    std::string p = Write("a.TAB", bytes);
    EXPECT_EQ(Shift(p).result, FileOutcome::kRewritten);
    EXPECT_EQ(ReadBytes(p), CrLf(expected.lines));
  }
}

TEST_F(TabRewriteTest, ReadOnlyFileIsNotReplaced) {
  std::string bytes = CrLf(testsupport::WrittenTab());
  std::string p = Write("a.TAB", bytes);
  ::chmod(p.c_str(), 0444);
  RewriteOutcome r = Shift(p);
  EXPECT_EQ(r.result, FileOutcome::kReplaceFailed);
  EXPECT_EQ(r.status.code(), Status::Code::kReadOnly);
  EXPECT_EQ(ReadBytes(p), bytes);
  // The complete copy stays beside it.
  auto expected = ShiftTabLines(testsupport::WrittenTab(), ShiftOffsets{100, -50});
  EXPECT_EQ(ReadBytes(dir.Path("a.tmp")), CrLf(expected.lines));
}

TEST_F(TabRewriteTest, TemporaryPathThatCannotServe) {
  std::string bytes = CrLf(testsupport::WrittenTab());
  // A read-only file at the temporary path is not touched; the copy takes
  // another name beside the file.
  std::string p = Write("a.TAB", bytes);
  std::string t = Write("a.tmp", "keep");
  ::chmod(t.c_str(), 0444);
  RewriteOutcome r = Shift(p);
  EXPECT_EQ(r.result, FileOutcome::kRewritten);
  EXPECT_NE(ReadBytes(p), bytes);
  EXPECT_EQ(ReadBytes(t), "keep");
  // A file whose name ends in "tmp" would be its own temporary file.
  std::string self = Write("b.tmp", bytes);
  EXPECT_EQ(Shift(self).result, FileOutcome::kRewritten);
  EXPECT_EQ(ReadBytes(self), ReadBytes(p));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            3);
}

}  // namespace
}  // namespace planset
