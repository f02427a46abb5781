#include "core/textfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/fs.h"
#include "tests/support/temp_dir.h"

namespace planset {
namespace {

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

TEST(TextFile, LineEndsAtCrLfOrLoneCr) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\rb", {"a", "b"}},
      {"a\nb\r\n", {"a\nb"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\r\r", {"", ""}},
      {"a\r\n\rb\n", {"a", "", "b\n"}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    EXPECT_EQ(SplitLines(c.bytes), c.lines);
    std::string path = dir.Path("f.txt");
    WriteBytes(path, c.bytes);
    auto r = ReadLines(path);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), c.lines);
  }
}

TEST(TextFile, ReaderHandlesCrLfAcrossItsBuffer) {
  TempDir dir;
  std::string big(65535, 'x');
  std::string bytes = big + "\r\n" + "tail" + "\r" + std::string(70000, 'y');
  WriteBytes(dir.Path("f"), bytes);
  auto r = ReadLines(dir.Path("f"));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.value().size(), 3u);
  EXPECT_EQ(r.value()[0], big);
  EXPECT_EQ(r.value()[1], "tail");
  EXPECT_EQ(r.value()[2].size(), 70000u);
}

// NextView hands out the same lines as Next, each valid until the next call,
// also where a line or its CR LF runs over the end of the reader's buffer.
TEST(TextFile, ViewsGiveTheSameLinesAsNext) {
  const std::string inBuffer(65535, 'x');
  const std::string bytesList[] = {
      "", "a", "a\r\n\r\n", "\r\r", "a\r\n\rb\n",
      inBuffer + "\r\n" + "tail" + "\r" + std::string(70000, 'y'),
      inBuffer + "\r" + "\r\n",
      std::string(65536 * 2 + 7, 'z') + "\r\nend",
  };
  TempDir dir;
  for (const auto& bytes : bytesList) {
    WriteBytes(dir.Path("f"), bytes);
    LineReader reader;
    ASSERT_TRUE(reader.Open(dir.Path("f")).ok());
    std::vector<std::string> viewed;
    std::string_view line;
    while (reader.NextView(line)) viewed.emplace_back(line);
    EXPECT_TRUE(reader.status().ok());
    EXPECT_EQ(viewed, SplitLines(bytes)) << bytes.size() << " bytes";
  }
}

TEST(TextFile, WriterEndsEveryLineInCrLf) {
  TempDir dir;
  LineWriter w;
  ASSERT_TRUE(w.Create(dir.Path("out")).ok());
  w.WriteLine("one");
  w.WriteLine("");
  w.WriteLine("\xCF\xF0");
  ASSERT_TRUE(w.Close().ok());
  EXPECT_EQ(ReadBytes(dir.Path("out")), "one\r\n\r\n\xCF\xF0\r\n");
}

TEST(TextFile, OpenFailures) {
  TempDir dir;
  LineReader r;
  EXPECT_EQ(r.Open(dir.Path("missing")).code(), Status::Code::kNotFound);
  EXPECT_EQ(r.Open(dir.path()).code(), Status::Code::kIoError);
  LineWriter w;
  EXPECT_FALSE(w.Create(dir.Path("no/such/dir/f")).ok());
}

TEST(Fs, WriteLinesAtomicallyReplacesAndRefusesReadOnly) {
  TempDir dir;
  std::string path = dir.Path("a.TAB");
  WriteBytes(path, "old\r\n");
  ASSERT_TRUE(WriteLinesAtomically(path, {"new"}).ok());
  EXPECT_EQ(ReadBytes(path), "new\r\n");

  ::chmod(path.c_str(), 0444);
  EXPECT_TRUE(IsReadOnly(path));
  EXPECT_EQ(WriteLinesAtomically(path, {"newer"}).code(), Status::Code::kReadOnly);
  EXPECT_EQ(ReadBytes(path), "new\r\n");
  // Nothing is left beside the file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(Fs, ReplaceFileKeepsPermissionsAndRefusesReadOnly) {
  TempDir dir;
  std::string target = dir.Path("t"), temp = dir.Path("t.tmp");
  WriteBytes(target, "old");
  ::chmod(target.c_str(), 0640);
  WriteBytes(temp, "new");
  ASSERT_TRUE(ReplaceFile(temp, target).ok());
  EXPECT_EQ(ReadBytes(target), "new");
  struct stat st {};
  ::stat(target.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_FALSE(PathExists(temp));

  WriteBytes(temp, "newer");
  ::chmod(target.c_str(), 0440);
  EXPECT_EQ(ReplaceFile(temp, target).code(), Status::Code::kReadOnly);
  EXPECT_EQ(ReadBytes(target), "new");
  EXPECT_EQ(ReadBytes(temp), "newer");
}

}  // namespace
}  // namespace planset
