// planset-cli's command line: usage errors touch nothing, help and version.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "tests/support/cli.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace planset {
namespace {

using testsupport::Cli;
using testsupport::CrLf;
using testsupport::ReadBytes;
using testsupport::RunProcess;
using testsupport::TempDir;
using testsupport::WriteBytes;

// Every file of the directory with its bytes.
std::map<std::string, std::string> Snapshot(const TempDir& dir) {
  // The map is sorted by name, so two snapshots compare equal whatever order the directory
  // iterator gives. The walk isn't recursive: a subdirectory counts only as "<dir>", and a change
  // inside it would go unseen.
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    if (e.is_regular_file())
      files[e.path().filename().string()] = ReadBytes(e.path().string());
    else
      files[e.path().filename().string()] = "<dir>";
  }
  return files;
}

// The space after each argument, the last included, keeps the command apart from the standard
// error text streamed after it in a failure message.
std::string Joined(const std::vector<std::string>& args) {
  std::string s;
  for (const auto& a : args) s += a + " ";
  return s;
}

TEST(CliUsage, ErrorsGiveOneLineAndTouchNothing) {
  TempDir dir;
  WriteBytes(dir.Path("a.TAB"), CrLf({"!table", "!version 400", "!charset WindowsCyrillic", "",
                                      "Definition Table", "File \"a.tif\"", "Type \"RASTER\"",
                                      "(1456000,6124000) (0,0) Label \"Point 1\"", "Units \"m\""}));
  // The row names the raster of a.TAB and holds its corner with the two numbers swapped:
  // (1456000,6124000) there, 6124000 1456000 here.
  WriteBytes(dir.Path("cat.txt"), "a.tif 6124000 1456000 1 2\r\n");
  WriteBytes(dir.Path("ws.wor"), CrLf({"  Layer 1", "    Zoom (0, 5) Units \"km\""}));
  // Same Zoom line as in ws.wor, but with no Layer line and no extension on the name; the zoom
  // case on this file must be refused all the same.
  WriteBytes(dir.Path("plain"), CrLf({"    Zoom (0, 5) Units \"km\""}));
  std::filesystem::create_directory(dir.Path("sub"));
  // Taken once, after the last fixture, and compared after each run, so a case that changes
  // anything makes the later cases fail too.
  const auto before = Snapshot(dir);

  // Where a good file stands beside a missing one, the good one comes first: a program that
  // rewrote a.TAB before finding missing.TAB absent would fail the snapshot check. The number
  // cases cover text, a decimal comma and values too large for a double (1e999, -1e400). The last
  // row has two unknown options and must still give a single line.
  const std::vector<std::vector<std::string>> bad = {
      {"frob"},
      {"--bogus"},
      {"shift", "--x", "abc", "--y", "0", "a.TAB"},
      {"shift", "--x", "10,5", "--y", "0", "a.TAB"},
      {"shift", "--x", "1e999", "--y", "0", "a.TAB"},
      {"shift", "--x", "1", "a.TAB"},
      {"shift", "--x", "1", "--y", "0"},
      {"shift", "--x", "1", "--y", "0", "a.TAB", "missing.TAB"},
      {"shift", "--x", "1", "--y", "0", "sub"},
      {"shift", "--x", "1", "--y", "0", "--bogus", "a.TAB"},
      {"retype", "--type", "png", "a.TAB"},
      {"retype", "--type", "JPG", "a.TAB"},
      {"retype", "--opaque", "a.TAB", "missing.TAB"},
      {"export", "-o", "out.txt", "a.TAB", "missing.TAB"},
      {"export", "-o", "out.txt"},
      {"reregister", "--catalog", "missing.txt", "a.TAB"},
      {"reregister", "--catalog", "cat.txt", "missing.TAB"},
      {"reregister", "a.TAB"},
      {"zoom", "--min", "0", "--max", "x", "--on", "ws.wor"},
      {"zoom", "--min", "0", "--max", "-1e400", "--on", "ws.wor"},
      {"zoom", "--min", "0", "--max", "10", "ws.wor"},
      {"zoom", "--min", "0", "--on", "ws.wor"},
      {"zoom", "--min", "0", "--max", "10", "--on", "--off", "ws.wor"},
      {"zoom", "--min", "0", "--max", "10", "--on", "plain"},
      {"zoom", "missing.wor"},
      {"zoom"},
      {"undo", "--bogus"},
      {"shift", "--x", "1", "--y", "0", "a.TAB", "--bogus", "--other"},
  };
  for (const auto& args : bad) {
    auto r = Cli(dir, args);
    // 2 means the command was refused; a run that fails while writing its output gives 1, as the
    // next test expects.
    EXPECT_EQ(r.status, 2) << Joined(args) << r.err;
    EXPECT_EQ(r.out, "") << Joined(args);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << Joined(args) << r.err;
    // rfind with position 0 can match only at the start, so this is a "begins with" test.
    EXPECT_EQ(r.err.rfind("planset-cli: ", 0), 0u) << Joined(args) << r.err;
    // In Russian: none of the parser's own English words.
    for (const char* english : {"The following", "expected", "required", "argument", "is not"}) {
      EXPECT_EQ(r.err.find(english), std::string::npos) << Joined(args) << r.err;
    }
    // Checked inside the loop so that the failure names the command that touched the directory.
    EXPECT_EQ(Snapshot(dir), before) << Joined(args);
  }
}

// Output that cannot be written is no success: standard output on a full
// device.
TEST(CliUsage, UnwritableStandardOutputFails) {
  // Writes to this device fail as if the disk were full; systems without it skip the test.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  WriteBytes(dir.Path("a.TAB"),
             CrLf({"!table", "!version 400", "!charset WindowsCyrillic", "", "Definition Table",
                   "File \"a.tif\"", "Type \"RASTER\"", "(1,2) (0,0) Label \"Point 1\""}));
  WriteBytes(dir.Path("ws.wor"), CrLf({"  Zoom (1, 2) Units \"m\""}));
  for (const char* command : {"export a.TAB", "zoom ws.wor"}) {
    // The shell is needed for the redirection. PLANSET_CLI becomes $0, quoted so a path with
    // spaces stays whole, while the command is pasted into the script and split into words. With
    // exec the program replaces the shell, so the status is its own.
    auto r = RunProcess(
        {"/bin/sh", "-c", std::string("exec \"$0\" ") + command + " >/dev/full", PLANSET_CLI},
        dir.path());
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_EQ(r.err, "planset-cli: стандартный вывод не записан\n") << command;
  }
}

TEST(CliUsage, HelpOnEveryCommandAndVersion) {
  TempDir dir;
  for (const char* command : {"register", "shift", "retype", "export", "reregister", "zoom"}) {
    auto r = Cli(dir, {command, "--help"});
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_NE(r.out.find(std::string("Использование: planset-cli ") + command), std::string::npos)
        << r.out;
    EXPECT_EQ(r.err, "") << command;
  }
  // Kept for comparison: the run without arguments must print exactly this text.
  auto help = Cli(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* command : {"register", "shift", "retype", "export", "reregister", "zoom"}) {
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
  }
  // With nothing to do the program says what it can do.
  auto bare = Cli(dir, {});
  EXPECT_EQ(bare.status, 0);
  EXPECT_EQ(bare.out, help.out);
  EXPECT_EQ(bare.err, "");
  auto version = Cli(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("planset-cli ", 0), 0u) << version.out;
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1) << version.out;
  EXPECT_EQ(version.err, "");
  // The test writes no file itself, so anything found here was left by one of the runs above.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace planset
