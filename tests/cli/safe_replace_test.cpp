// planset-cli on a shared archive directory: names planted at the temporary
// names, links, repeated names, two runs at once, an unwritable output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/cli.h"
#include "tests/support/process.h"
#include "tests/support/tab_fixtures.h"
#include "tests/support/temp_dir.h"

namespace planset {
namespace {

using testsupport::Cli;
using testsupport::CrLf;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

const std::string kTab = CrLf(testsupport::WrittenTab());

// The first control point's ground pair after shifting by `metres` both ways.
std::string FirstPoint(int metres) {
  return "(" + std::to_string(1456000 + metres) + "," + std::to_string(6124000 + metres) +
         ") (0,0)";
}

int ShiftOf(const std::string& bytes) {
  for (int m = 0; m < 10; ++m) {
    if (bytes.find(FirstPoint(m)) != std::string::npos) return m;
  }
  return -1;
}

TEST(CliSafeReplace, PlantedTemporaryNamesAreLeftAlone) {
  TempDir dir;
  // A link at the temporary name pointing at another file of the operator.
  WriteBytes(dir.Path("a.TAB"), kTab);
  WriteBytes(dir.Path("victim.txt"), "victim");
  ::chmod(dir.Path("victim.txt").c_str(), 0600);
  ASSERT_EQ(::symlink("victim.txt", dir.Path("a.tmp").c_str()), 0);
  // A link at the temporary name pointing at the file itself.
  WriteBytes(dir.Path("self.TAB"), kTab);
  ASSERT_EQ(::symlink("self.TAB", dir.Path("self.tmp").c_str()), 0);
  // A real file at the temporary name that is also an input of the run.
  WriteBytes(dir.Path("b.TAB"), kTab);
  WriteBytes(dir.Path("b.tmp"), kTab);

  auto r = Cli(dir, {"shift", "--x", "1", "--y", "1", "a.TAB", "self.TAB", "b.TAB", "b.tmp"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir.Path("victim.txt")), "victim");
  struct stat st {};
  ::stat(dir.Path("victim.txt").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (const char* name : {"a.TAB", "self.TAB", "b.TAB", "b.tmp"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(std::filesystem::is_symlink(dir.Path(name)));
    EXPECT_EQ(ShiftOf(ReadBytes(dir.Path(name))), 1);
  }
  EXPECT_EQ(std::filesystem::read_symlink(dir.Path("a.tmp")), "victim.txt");
  EXPECT_EQ(std::filesystem::read_symlink(dir.Path("self.tmp")), "self.TAB");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            7);
}

TEST(CliSafeReplace, CatalogAndWorkspaceTemporaryNamesNeverDestroyAFile) {
  TempDir dir;
  // The catalog's temporary name links to the registration file.
  WriteBytes(dir.Path("r.TAB"), kTab);
  WriteBytes(dir.Path("kat.txt"), "1 6124000 1456000 6124005 1456005\r\n");
  ASSERT_EQ(::symlink("r.TAB", dir.Path("kat.Tmp").c_str()), 0);
  auto r = Cli(dir, {"reregister", "--catalog", "kat.txt", "r.TAB"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadBytes(dir.Path("r.TAB")).find("(1456005,6124005) (0,0)"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("kat.Tmp")));

  // A dotted directory: the workspace's temporary name would lie in the
  // parent directory, where an unrelated file holds it.
  std::filesystem::create_directory(dir.Path("maps.v2"));
  WriteBytes(dir.Path("maps.v2/city.WOR"), "!Workspace\r\n  Zoom (0, 5) Units \"km\"\r\n");
  WriteBytes(dir.Path("maps_.wor"), "unrelated");
  r = Cli(dir, {"zoom", "--min", "0", "--max", "2000", "--on", "maps.v2/city.WOR"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir.Path("maps_.wor")), "unrelated");
  EXPECT_EQ(ReadBytes(dir.Path("maps.v2/city.WOR")),
            "!Workspace\r\n    Zoom (0, 2000) Units \"m\"\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("maps.v2")),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(CliSafeReplace, LinksAndRepeatedNames) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path("store"));
  WriteBytes(dir.Path("store/real.TAB"), kTab);
  ASSERT_EQ(::symlink("store/real.TAB", dir.Path("link.TAB").c_str()), 0);
  WriteBytes(dir.Path("a.TAB"), kTab);
  ASSERT_EQ(::link(dir.Path("a.TAB").c_str(), dir.Path("second.TAB").c_str()), 0);

  auto r = Cli(dir, {"shift", "--x", "1", "--y", "1", "link.TAB", "a.TAB", "a.TAB", "./a.TAB",
                     "store/real.TAB"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link.TAB")));
  EXPECT_EQ(ShiftOf(ReadBytes(dir.Path("store/real.TAB"))), 1);
  EXPECT_EQ(ShiftOf(ReadBytes(dir.Path("a.TAB"))), 1);
  // The other hard link keeps the earlier content, and the run says so.
  EXPECT_EQ(ReadBytes(dir.Path("second.TAB")), kTab);
  EXPECT_NE(r.err.find("других имён (жёстких ссылок)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\na.TAB - взят один раз"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\n./a.TAB - взят один раз"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\nstore/real.TAB - взят один раз"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("Перезаписано файлов - 2"), std::string::npos) << r.out;
}

// Two runs over the same files at once, in opposite orders (they meet in
// the middle) and in the same order (they meet at every file).
void RunTwoAtOnce(bool opposite) {
  TempDir dir;
  constexpr int kFiles = 400;
  std::vector<std::string> forward, backward;
  for (int i = 0; i < kFiles; ++i) {
    std::string name = "s" + std::to_string(i) + ".TAB";
    WriteBytes(dir.Path(name), kTab);
    forward.push_back(name);
  }
  backward = forward;
  if (opposite) backward.assign(forward.rbegin(), forward.rend());
  auto start = [&](std::vector<std::string> files, const std::string& err) {
    std::vector<std::string> args = {"shift", "--x", "1", "--y", "1"};
    args.insert(args.end(), files.begin(), files.end());
    return testsupport::StartCli(dir.path(), args, "", err);
  };
  TempDir logs;
  pid_t a = start(forward, logs.Path("a.err"));
  pid_t b = start(backward, logs.Path("b.err"));
  testsupport::WaitProcess(a);
  testsupport::WaitProcess(b);
  std::string errs = ReadBytes(logs.Path("a.err")) + ReadBytes(logs.Path("b.err"));
  int both = 0;
  for (const auto& name : forward) {
    int shift = ShiftOf(ReadBytes(dir.Path(name)));
    if (shift == 2) {
      ++both;
      continue;
    }
    // Only a file that a run reported not done may lack that run's change:
    // busy, or changed by the other run after this one read it (a run that
    // opened the file just before the other replaced it, and locked it just
    // after), each on a line of its own.
    EXPECT_EQ(shift, 1) << name;
    EXPECT_NE(("\n" + errs).find("\n" + name + " - "), std::string::npos)
        << name << " lost an update silently:\n"
        << errs;
  }
  std::cout << "[ note ] " << both << " of " << kFiles << " files got both shifts\n";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            kFiles);
}

TEST(CliSafeReplace, TwoRunsAtOnceLoseNoUpdate) {
  {
    SCOPED_TRACE("opposite orders");
    RunTwoAtOnce(true);
  }
  {
    SCOPED_TRACE("the same order");
    RunTwoAtOnce(false);
  }
}

TEST(CliSafeReplace, UnwritableStandardOutputFailsEveryCommand) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  WriteBytes(dir.Path("a.TAB"), kTab);
  WriteBytes(dir.Path("w.WOR"), "!Workspace\r\n  Zoom (0, 5) Units \"km\"\r\n");
  WriteBytes(dir.Path("1.tif"), "");
  WriteBytes(dir.Path("kat.txt"), "1 6124000 1456000 6124005 1456005\r\n");
  const std::vector<std::vector<std::string>> commands = {
      {"shift", "--x", "1", "--y", "1", "a.TAB"},
      {"retype", "--type", "pcx", "a.TAB"},
      {"export", "a.TAB"},
      {"export", "-o", "cat.txt", "a.TAB"},
      {"reregister", "--catalog", "kat.txt", "a.TAB"},
      {"zoom", "w.WOR"},
      {"zoom", "--min", "0", "--max", "10", "--on", "w.WOR"},
      {"register", "--scale", "2000", "--dpi", "600", "--x", "6123000", "--y", "1456000", "1.tif"},
  };
  for (const auto& args : commands) {
    std::string cmd = "cd '" + dir.path() + "' && '" PLANSET_CLI "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " >/dev/full 2>/dev/null";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << args[0] << " " << args[1];
  }
}

TEST(CliSafeReplace, PathsThatCannotBeExaminedSayWhy) {
  TempDir dir;
  ASSERT_EQ(::symlink("loop.TAB", dir.Path("loop.TAB").c_str()), 0);
  auto r = Cli(dir, {"shift", "--x", "1", "--y", "1", "loop.TAB"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("слишком много уровней символических ссылок"), std::string::npos) << r.err;
  std::string longName(300, 'n');
  r = Cli(dir, {"shift", "--x", "1", "--y", "1", longName + ".TAB"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("слишком длинное имя файла"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace planset
