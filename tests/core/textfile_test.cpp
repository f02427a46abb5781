/*
 * Checks line-based reading and writing of byte files, and the guess whether a file is text.
 * SplitLines is pinned by literal cases first and then serves as the reference for LineReader's
 * views. Writing goes through a temporary that replaces the target only at the end, either step by
 * step with LineWriter or in one call with WriteLinesAtomically. TextLooks is fed the split lines
 * one at a time and judges from them.
 */
#include "core/textfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "core/fs.h"
#include "tests/support/real_files.h"
#include "tests/support/temp_dir.h"

namespace planset {
namespace {

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// A line end closes a line and does not open another, so "a\r\n" is one line and an empty file has
// none. LF followed by CR is two ends, not a pair: "a\n\rb" has an empty line in the middle.
TEST(TextFile, LineEndsAtCrLfLoneCrOrLoneLf) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\rb", {"a", "b"}},
      {"a\nb\r\n", {"a", "b"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\r\r", {"", ""}},
      {"\n\n", {"", ""}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\n\rb\n", {"a", "", "b"}},
      {"a\nb\nc", {"a", "b", "c"}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    // The split in memory and the reader on a file must agree on each case.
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
  // The CR is byte 65536 and its LF byte 65537, so a 64 KB buffer ends between them. A reader that
  // forgot the CR would report an extra empty line, which the count of 3 rules out.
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
  // One byte short of 64 KB, so that whatever follows it lands on the buffer's last byte. With
  // "\r" and then "\r\n" behind it, that first CR is a line end of its own and an empty line
  // follows.
  const std::string inBuffer(65535, 'x');
  const std::string bytesList[] = {
      "",
      "a",
      "a\r\n\r\n",
      "\r\r",
      "a\r\n\rb\n",
      "a\nb\n\r\n\r",
      inBuffer + "\n" + std::string(70000, 'l') + "\nx\ny",
      std::string(3000, '\n') + inBuffer,
      inBuffer + "\r\n" + "tail" + "\r" + std::string(70000, 'y'),
      inBuffer + "\r" + "\r\n",
      std::string(65536 * 2 + 7, 'z') + "\r\nend",
  };
  TempDir dir;
  for (const auto& bytes : bytesList) {
    WriteBytes(dir.Path("f"), bytes);
    LineReader reader;
    ASSERT_TRUE(reader.Open(FileSystem::Default(), dir.Path("f")).ok());
    // Owned copies, because a view is no longer valid once the next line is asked for.
    std::vector<std::string> viewed;
    std::string_view line;
    while (reader.NextView(line)) viewed.emplace_back(line);
    // The loop's end alone does not show whether the file ran out or a read failed.
    EXPECT_TRUE(reader.status().ok());
    EXPECT_EQ(viewed, SplitLines(bytes)) << bytes.size() << " bytes";
  }
}

TEST(TextFile, WriterEndsEveryLineInCrLf) {
  TempDir dir;
  auto begun = FileSystem::Default().BeginReplace(dir.Path("out"), {});
  ASSERT_TRUE(begun.ok());
  Replacement& r = *begun.value();
  ASSERT_TRUE(r.CreateTemporary().ok());
  LineWriter w(r);
  w.WriteLine("one");
  w.WriteLine("");
  w.WriteLine("\xCF\xF0");
  // Write adds no line end, unlike WriteLine, so the expected bytes stop at the last x.
  w.Write(std::string(70000, 'x'));  // more than the writer's buffer
  // The writer buffers, so its bytes must reach the temporary before Finish completes it and
  // Install puts it in place.
  ASSERT_TRUE(w.Flush().ok());
  ASSERT_TRUE(r.Finish().ok());
  ASSERT_TRUE(r.Install().ok());
  EXPECT_EQ(ReadBytes(dir.Path("out")), "one\r\n\r\n\xCF\xF0\r\n" + std::string(70000, 'x'));
}

TEST(TextFile, OpenFailures) {
  TempDir dir;
  LineReader r;
  EXPECT_EQ(r.Open(FileSystem::Default(), dir.Path("missing")).code(), Status::Code::kNotFound);
  // A directory exists but cannot be read as a file, so the code must differ from that of a
  // missing path.
  EXPECT_EQ(r.Open(FileSystem::Default(), dir.path()).code(), Status::Code::kIoError);
}

TEST(Fs, WriteLinesAtomicallyReplacesAndRefusesReadOnly) {
  TempDir dir;
  std::string path = dir.Path("a.TAB");
  WriteBytes(path, "old\r\n");
  ASSERT_TRUE(WriteLinesAtomically(path, {"new"}).ok());
  EXPECT_EQ(ReadBytes(path), "new\r\n");

  ::chmod(path.c_str(), 0444);
  EXPECT_TRUE(IsReadOnly(path));
  // Renaming over a file needs write permission on the directory only, so the file's own mode has
  // to be checked for this refusal.
  EXPECT_EQ(WriteLinesAtomically(path, {"newer"}).code(), Status::Code::kReadOnly);
  EXPECT_EQ(ReadBytes(path), "new\r\n");
  // Nothing is left beside the file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace planset

namespace planset {
namespace {

// Stray control characters are tolerated: the second workspace has two NULs and is still text,
// while in the UTF-16 case every second byte is NUL. Bytes beyond the first 64 KB do not count, so
// random data after 70000 letters changes nothing.
TEST(TextLooks, TextByTheControlCharactersOfItsFirst64KB) {
  using namespace std::string_literals;
  // The fixed seed gives the same bytes on each run and platform.
  std::mt19937 rng(3);
  std::string random(4096, '\0');
  for (char& c : random) c = static_cast<char>(rng() & 0xFF);
  const std::string workspace =
      "!Workspace\r\n!Version 400\r\n!Charset WindowsCyrillic\r\nOpen Table \"Лист\"\r\n";
  struct Case {
    const char* what;
    // A std::string, since some cases contain NUL bytes that would end a C string early.
    std::string bytes;
    bool text;
  } cases[] = {
      {"a workspace", workspace, true},
      {"a workspace with a NUL byte in a line and a line of one",
       "!Workspace\r\nMap From \"M\0p\"\r\n\0\r\n"s + workspace, true},
      {"tabs and form feeds", "a\tb\f\r\n\t\t\r\n", true},
      {"random bytes", random, false},
      {"UTF-16", "!\0W\0o\0r\0k\0s\0p\0a\0c\0e\0\r\0\n\0"s, false},
      {"random bytes after 64 KB of text", std::string(70000, 'a') + random, true},
      {"nothing", "", true},
  };
  for (const Case& c : cases) {
    TextLooks looks;
    // For the empty case Take is never called, so a fresh object must already answer that it is
    // text.
    for (const std::string& line : SplitLines(c.bytes)) looks.Take(line);
    EXPECT_EQ(looks.IsText(), c.text) << c.what;
  }
}

}  // namespace
}  // namespace planset
