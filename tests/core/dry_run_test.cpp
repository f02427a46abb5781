// The file system of a dry run: reads pass through, a replace or a removal
// changes nothing beneath and is kept as a planned change; and the lines
// that differ between a file's old and new content.
#include "core/file/dry_run.h"

#include <gtest/gtest.h>

#include "tests/support/memory_file_system.h"

namespace planset {
namespace {

using testsupport::MemoryFileSystem;

Status Replace(FileSystem& fs, const std::string& path, const std::string& bytes) {
  auto begun = fs.BeginReplace(path, {});
  if (!begun.ok()) return begun.status();
  Replacement& r = *begun.value();
  Status st = r.CreateTemporary();
  if (st.ok()) st = r.Write(bytes);
  if (st.ok()) st = r.Finish(false);
  if (st.ok()) st = r.Install(false);
  return st;
}

TEST(DryRunFileSystem, KeepsEveryChangeAndMakesNone) {
  MemoryFileSystem beneath;
  beneath.Put("/m/a.TAB", "old\r\n");
  beneath.Put("/m/r.TAB", "kept\r\n", /*readOnly=*/true);
  beneath.Put("/m/x.tmp", "half");
  DryRunFileSystem dry(beneath);

  EXPECT_TRUE(Replace(dry, "/m/a.TAB", "new\r\n").ok());
  EXPECT_TRUE(Replace(dry, "/m/n.TAB", "made\r\n").ok());
  EXPECT_EQ(Replace(dry, "/m/r.TAB", "other\r\n").code(), Status::Code::kReadOnly);
  EXPECT_TRUE(dry.Remove("/m/x.tmp").ok());
  EXPECT_TRUE(dry.Remove("/m/none.tmp").ok());  // missing: no error, nothing planned

  // Nothing beneath changed, no copy was made beside any file.
  EXPECT_EQ(beneath.size(), 3u);
  EXPECT_EQ(beneath.Get("/m/a.TAB"), "old\r\n");
  EXPECT_EQ(beneath.Get("/m/r.TAB"), "kept\r\n");
  EXPECT_EQ(beneath.Get("/m/x.tmp"), "half");
  // What the dry run reads is what is there.
  auto read = dry.OpenForReading("/m/a.TAB");
  ASSERT_TRUE(read.ok());
  char buf[16];
  EXPECT_EQ(read.value()->Read(buf, sizeof buf).value(), 5u);

  using Kind = PlannedChange::Kind;
  const auto& c = dry.changes();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].kind, Kind::kReplace);
  EXPECT_EQ(c[0].path, "/m/a.TAB");
  EXPECT_EQ(c[0].before, "old\r\n");
  EXPECT_EQ(c[0].after, "new\r\n");
  EXPECT_EQ(c[1].kind, Kind::kCreate);
  EXPECT_EQ(c[1].path, "/m/n.TAB");
  EXPECT_EQ(c[1].before, "");
  EXPECT_EQ(c[1].after, "made\r\n");
  EXPECT_EQ(c[2].kind, Kind::kRemove);
  EXPECT_EQ(c[2].path, "/m/x.tmp");
  EXPECT_EQ(c[2].before, "half");
}

TEST(DryRunFileSystem, AbandonedReplaceIsNoChange) {
  MemoryFileSystem beneath;
  beneath.Put("/m/a.TAB", "old");
  DryRunFileSystem dry(beneath);
  {
    auto begun = dry.BeginReplace("/m/a.TAB", {});
    ASSERT_TRUE(begun.ok());
    ASSERT_TRUE(begun.value()->Write("new").ok());
    ASSERT_TRUE(begun.value()->Finish(false).ok());
  }  // destroyed before Install
  EXPECT_TRUE(dry.changes().empty());
}

std::string Said(const std::vector<LineChange>& changes) {
  std::string s;
  for (const auto& c : changes)
    s += std::string(c.added ? "+" : "-") + std::to_string(c.line) + ":" + c.text + "|";
  return s;
}

TEST(ChangedLines, OnlyTheLinesThatDiffer) {
  struct Case {
    const char* before;
    const char* after;
    const char* said;
  } cases[] = {
      {"a\r\nb\r\nc\r\n", "a\r\nb\r\nc\r\n", ""},
      {"a\r\nb\r\nc\r\n", "a\r\nB\r\nc\r\n", "-2:b|+2:B|"},
      // The transparency lines dropped, then added.
      {"a\r\nR 4 1\r\nR 7 0\r\n", "a\r\nR 4 1\r\n", "-3:R 7 0|"},
      {"a\r\nR 4 1\r\n", "a\r\nR 4 1\r\nR 7 0\r\n", "+3:R 7 0|"},
      // A File line changed and a line dropped further on, in one file.
      {"h\r\nFile a.tif\r\np1\r\np2\r\nU\r\nR7\r\n", "h\r\nFile a.jpg\r\np1\r\np2\r\nU\r\n",
       "-2:File a.tif|+2:File a.jpg|-6:R7|"},
      // Every control point moved: the old lines, then the new.
      {"h\r\n1\r\n2\r\nt\r\n", "h\r\n3\r\n4\r\nt\r\n", "-2:1|-3:2|+2:3|+3:4|"},
      // Line ends alone are no change; a last line without one is a line.
      {"a\nb", "a\r\nb\r\n", ""},
      {"", "x\r\n", "+1:x|"},
      {"x\r\n", "", "-1:x|"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Said(ChangedLines(c.before, c.after)), c.said) << c.before << " -> " << c.after;
  }
}

}  // namespace
}  // namespace planset
