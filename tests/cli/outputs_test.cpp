// planset-cli's outputs against its inputs and its surroundings: an output
// that is one of the inputs (often made so by the shell's expansion of a file
// name that looks like an option), a done list that cannot be written or
// whose names hold line breaks, a reader that goes away mid-run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/support/cli.h"
#include "tests/support/process.h"
#include "tests/support/tab_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/undo_step.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#ifdef __linux__
#include <sys/inotify.h>
#endif
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace planset {
namespace {

using testsupport::Cli;
using testsupport::CrLf;
using testsupport::Names;
using testsupport::NamesIn;
using testsupport::ProcessResult;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

const std::string kTab = CrLf(testsupport::WrittenTab());

class OutputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* n : {"s00001.TAB", "s00002.TAB", "s00003.TAB"}) WriteBytes(dir.Path(n), kTab);
  }
  // Every registration file as it was, and nothing else in the directory
  // but `also`.
  void ExpectUntouched(std::vector<std::string> also = {}) {
    for (const char* n : {"s00001.TAB", "s00002.TAB", "s00003.TAB"}) {
      EXPECT_EQ(ReadBytes(dir.Path(n)), kTab) << n;
    }
    std::vector<std::string> names = {"s00001.TAB", "s00002.TAB", "s00003.TAB"};
    names.insert(names.end(), also.begin(), also.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(Names(dir), names);
  }
  void ExpectUntouchedFiles() {
    for (const char* n : {"s00001.TAB", "s00002.TAB", "s00003.TAB"}) {
      EXPECT_EQ(ReadBytes(dir.Path(n)), kTab) << n;
    }
  }
  TempDir dir;
};

// Each output named as one of the inputs, or as another registration file
// or a workspace, is refused before anything is touched.
TEST_F(OutputsTest, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsTouched) {
  WriteBytes(dir.Path("other.TAB"), kTab);
  WriteBytes(dir.Path("w.WOR"), "!Workspace\r\n!Version 400\r\n");
  const std::vector<std::string> files = {"s00001.TAB", "s00002.TAB", "s00003.TAB"};
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), files.begin(), files.end());
    return args;
  };
  struct Case {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      // The shell made these two from file names "--done-list=s00001.TAB" and "-os00002.TAB".
      {"a done list expanded from a name",
       with({"shift", "--x", "1", "--y", "1", "--done-list=s00001.TAB"})},
      {"a catalog expanded from a name", with({"export", "-os00002.TAB"})},
      {"a done list named as an input",
       with({"shift", "--x", "1", "--y", "1", "--done-list", "s00003.TAB"})},
      {"an input by another spelling", with({"retype", "--done-list", "./sub/../s00002.TAB"})},
      {"a catalog that is an input", with({"export", "-o", "s00003.TAB"})},
      {"a done list that is the catalog read",
       with({"reregister", "--catalog", "cat.txt", "--done-list", "cat.txt"})},
      {"a done list over another registration file",
       with({"shift", "--x", "1", "--y", "1", "--done-list", "other.TAB"})},
      {"a catalog over a workspace", with({"export", "-o", "w.WOR"})},
  };
  WriteBytes(dir.Path("cat.txt"), "s00001 1456000 6124000 1 1\r\n");
  std::filesystem::create_directory(dir.Path("sub"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessResult r = Cli(dir, c.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("не будет перезаписан"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    ExpectUntouched({"cat.txt", "other.TAB", "sub", "w.WOR"});
    EXPECT_EQ(ReadBytes(dir.Path("other.TAB")), kTab);
    EXPECT_EQ(ReadBytes(dir.Path("w.WOR")), "!Workspace\r\n!Version 400\r\n");
    EXPECT_EQ(ReadBytes(dir.Path("cat.txt")), "s00001 1456000 6124000 1 1\r\n");
  }
}

// The inputs of a large run are looked at in several ranges: an output that
// is one of them is found in whichever range holds it, by its identity or,
// spelled otherwise, by its name.
TEST_F(OutputsTest, AnOutputAmongThousandsOfInputsIsRefused) {
  std::filesystem::create_directory(dir.Path("many"));
  constexpr int kFiles = 9000;
  auto name = [](int i) {
    char n[16];
    std::snprintf(n, sizeof n, "t%05d.TAB", i);
    return std::string(n);
  };
  for (int i = 0; i < kFiles; ++i) WriteBytes(dir.Path("many/" + name(i)), kTab);
  for (int i : {0, kFiles / 2, kFiles - 1}) {
    for (const std::string& list : {"many/" + name(i), "./many/../many/" + name(i)}) {
      SCOPED_TRACE(list);
      ProcessResult r =
          Cli(dir, {"shift", "--x", "1", "--y", "1", "--done-list", list, "--recursive", "many"});
      EXPECT_EQ(r.status, 2) << r.err;
      EXPECT_NE(r.err.find("один из обрабатываемых файлов"), std::string::npos) << r.err;
      EXPECT_EQ(ReadBytes(dir.Path("many/" + name(i))), kTab);
    }
  }
  EXPECT_EQ(ReadBytes(dir.Path("many/" + name(1))), kTab);
}

#ifdef PLANSET_TEST_GDAL
// The index over the archive's registration files: its layer, and the
// files written beside it, are none of them.
TEST_F(OutputsTest, TheIndexWritesOverNoRegistrationFile) {
  // A registration file where a .tab layer's data file would go.
  WriteBytes(dir.Path("idx.DAT"), kTab);
  for (const char* out : {"s00003.TAB", "idx.tab"}) {
    SCOPED_TRACE(out);
    ProcessResult r = Cli(dir, {"index", ".", "--no-raster-sizes", "-o", out});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("не будет перезаписан"), std::string::npos) << r.err;
    ExpectUntouched({"idx.DAT"});
    EXPECT_EQ(ReadBytes(dir.Path("idx.DAT")), kTab);
  }
  // A layer of its own name, written again over the one written before.
  for (int twice = 0; twice < 2; ++twice) {
    ProcessResult r = Cli(dir, {"index", ".", "--no-raster-sizes", "-o", "sheets.tab"});
    EXPECT_EQ(r.status, 0) << r.err;
  }
}
#endif

#ifndef _WIN32
// Another user's links in a sticky world-writable directory, at an output's
// name, on its way or at an input's name, pointing at root's own files: no
// run follows one, as root either; root's files keep their bytes and the
// links stay links.
TEST_F(OutputsTest, AnotherUsersPlantedLinkIsFollowedByNoOutputAndNoInput) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link another owner";
  const uid_t other = 54321;
  std::filesystem::create_directory(dir.Path("secret"));
  std::filesystem::create_directory(dir.Path("shared"));
  ASSERT_EQ(::chmod(dir.Path("secret").c_str(), 0700), 0);
  ASSERT_EQ(::chmod(dir.Path("shared").c_str(), 01777), 0);
  WriteBytes(dir.Path("secret/notes.txt"), "root's notes");
  WriteBytes(dir.Path("secret/x.TAB"), kTab);
  struct Planted {
    const char* at;
    const char* to;
  };
  const Planted links[] = {
      {"shared/done.txt", "../secret/notes.txt"},
      {"shared/cat.txt", "../secret/notes.txt"},
      {"shared/d", "../secret"},
      {"shared/x.TAB", "../secret/x.TAB"},
      {"shared/idx.dat", "../secret/notes.txt"},
  };
  for (const Planted& l : links) {
    const std::string at = dir.Path(l.at);
    ASSERT_EQ(::symlink(l.to, at.c_str()), 0) << at;
    ASSERT_EQ(::lchown(at.c_str(), other, static_cast<gid_t>(-1)), 0);
  }
  struct Case {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"a done list at the link",
       {"shift", "--x", "1", "--y", "1", "--done-list", "shared/done.txt", "s00001.TAB"}},
      {"a catalog at the link", {"export", "-o", "shared/cat.txt", "s00001.TAB"}},
      {"a catalog through a directory link", {"export", "-o", "shared/d/notes.txt", "s00001.TAB"}},
      {"a done list through a directory link",
       {"retype", "--done-list", "shared/d/notes.txt", "s00001.TAB"}},
      {"an input at the link", {"shift", "--x", "1", "--y", "1", "shared/x.TAB"}},
      {"an input through a directory link", {"shift", "--x", "1", "--y", "1", "shared/d/x.TAB"}},
      {"the catalog read through the link", {"export", "shared/x.TAB"}},
#ifdef PLANSET_TEST_GDAL
      {"the index at the link", {"index", ".", "--no-raster-sizes", "-o", "shared/cat.txt"}},
      {"the index's side file at the link",
       {"index", ".", "--no-raster-sizes", "-o", "shared/idx.tab"}},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessResult r = Cli(dir, c.args);
    EXPECT_NE(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("root's notes"), std::string::npos);
    EXPECT_EQ(ReadBytes(dir.Path("secret/notes.txt")), "root's notes");
    EXPECT_EQ(ReadBytes(dir.Path("secret/x.TAB")), kTab);
    std::vector<std::string> secret;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path("secret"))) {
      secret.push_back(e.path().filename().string());
    }
    std::sort(secret.begin(), secret.end());
    EXPECT_EQ(secret, (std::vector<std::string>{"notes.txt", "x.TAB"}));
    for (const Planted& l : links) EXPECT_TRUE(std::filesystem::is_symlink(dir.Path(l.at))) << l.at;
  }
}
#endif

#if defined(__linux__) && defined(PLANSET_TEST_GDAL)
// The sheet index's layer is made in a private directory beside -o. With
// another user's link to root's directory on -o's way, no directory is made
// there, not even for a moment (the directory is watched for every entry
// made, moved in or removed while the run lasts), and the run fails.
TEST_F(OutputsTest, TheIndexMakesNoDirectoryThroughAnotherUsersPlantedLink) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link another owner";
  std::filesystem::create_directory(dir.Path("secret"));
  std::filesystem::create_directory(dir.Path("shared"));
  ASSERT_EQ(::chmod(dir.Path("secret").c_str(), 0700), 0);
  ASSERT_EQ(::chmod(dir.Path("shared").c_str(), 01777), 0);
  WriteBytes(dir.Path("secret/notes.txt"), "root's notes");
  const std::string planted = dir.Path("shared/d");
  ASSERT_EQ(::symlink("../secret", planted.c_str()), 0);
  ASSERT_EQ(::lchown(planted.c_str(), 54321, static_cast<gid_t>(-1)), 0);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir.Path("secret").c_str(),
                                IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM),
            0);
  ProcessResult r =
      Cli(dir, {"index", "s00001.TAB", "--no-raster-sizes", "-o", "shared/d/idx.tab"});
  // The run has ended: whatever it did in the directory is in the queue.
  std::vector<std::string> seen;
  alignas(struct inotify_event) char buf[4096];
  for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;) {
    for (char* at = buf; at < buf + n;) {
      const auto* e = reinterpret_cast<const struct inotify_event*>(at);
      seen.push_back(e->len > 0 ? e->name : "?");
      at += sizeof(struct inotify_event) + e->len;
    }
  }
  ::close(watch);
  EXPECT_NE(r.status, 0) << r.err;
  EXPECT_TRUE(seen.empty()) << seen.front();
  EXPECT_EQ(NamesIn(dir.Path("secret")), std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(ReadBytes(dir.Path("secret/notes.txt")), "root's notes");
  EXPECT_TRUE(std::filesystem::is_symlink(planted));
}
#endif

// A done list that cannot be written fails the run (exit 1); the files are
// done all the same.
TEST_F(OutputsTest, ADoneListThatCannotBeWrittenFailsTheRun) {
  std::filesystem::create_directory(dir.Path("list-dir"));
  for (const char* list : {"list-dir", "no-such-dir/done.txt"}) {
    SCOPED_TRACE(list);
    ProcessResult r = Cli(dir, {"retype", "--done-list", list, "s00001.TAB"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("список сделанного не записан"), std::string::npos) << r.err;
  }
}

#ifndef _WIN32  // no line break in a Windows file name
TEST_F(OutputsTest, NamesWithLineBreaksNeedNullSeparatedDoneLists) {
  const std::string odd = "a\nb.TAB";
  WriteBytes(dir.Path(odd), kTab);
  ProcessResult r =
      Cli(dir, {"shift", "--x", "1", "--y", "1", "--done-list", "done.txt", "s00001.TAB", odd});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(odd), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(dir.Path(odd)), kTab);
  ExpectUntouched({odd});

  r = Cli(dir, {"shift", "--x", "1", "--y", "1", "--null", "--done-list", "done.txt", "s00001.TAB",
                odd});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir.Path("done.txt")), std::string("s00001.TAB") + '\0' + odd + '\0');
}
#endif

#ifndef _WIN32
// Standard output and error go to a pipe whose reader has gone: the run is
// not killed mid-batch by SIGPIPE but ends at a file's border as after an
// interrupt: exit 1, the done list written, no copy left behind.
TEST_F(OutputsTest, AReaderThatGoesAwayEndsTheRunAtAFilesBorder) {
  WriteBytes(dir.Path("odd.TAB"), "not a registration file\r\n");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);  // the reader is gone before the first write
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::execl(PLANSET_CLI, PLANSET_CLI, "shift", "--x", "1", "--y", "1", "--done-list", "done.txt",
            "s00001.TAB", "odd.TAB", "s00002.TAB", "s00003.TAB", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // The question about odd.TAB found nobody: s00001 was done, the rest not.
  EXPECT_EQ(ReadBytes(dir.Path("done.txt")), "s00001.TAB\n");
  EXPECT_NE(ReadBytes(dir.Path("s00001.TAB")), kTab);
  EXPECT_EQ(ReadBytes(dir.Path("s00002.TAB")), kTab);
  EXPECT_EQ(ReadBytes(dir.Path("s00003.TAB")), kTab);
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"done.txt", "odd.TAB", "s00001.TAB", "s00002.TAB",
                                                  "s00003.TAB"}));
}

// Copies a killed run left: the check lists them, clean shows and removes
// them; a copy whose file another run holds stays, and files that only look
// alike (no file beside them, not a registration file) are no copies.
TEST_F(OutputsTest, StrayCopiesAreListedAndCleaned) {
  WriteBytes(dir.Path("s00001.TAB.3.tmp"), "half");
  WriteBytes(dir.Path("s00002.TAB.ab12cd.tmp"), "half");
  WriteBytes(dir.Path("s00003.tmp"), kTab);
  WriteBytes(dir.Path("cat.txt"), "catalog");
  WriteBytes(dir.Path("cat.txt.tmp"), "half a catalog");
  // No copies: no file beside them, or no registration file for list.tmp.
  WriteBytes(dir.Path("orphan.TAB.5.tmp"), "x");
  WriteBytes(dir.Path("notes.tmp"), "notes");
  WriteBytes(dir.Path("user.TAB"), kTab);
  WriteBytes(dir.Path("user.tmp"), "a user's own file");

  ProcessResult check = Cli(dir, {"check", "--no-raster-sizes", "."});
  EXPECT_EQ(check.status, 1);
  for (const char* copy :
       {"s00001.TAB.3.tmp", "s00002.TAB.ab12cd.tmp", "s00003.tmp", "cat.txt.tmp"}) {
    EXPECT_NE(check.out.find(std::string("прерванной работой: ") + copy), std::string::npos)
        << copy << "\n"
        << check.out;
  }
  for (const char* other : {"orphan", "notes.tmp", "user.tmp"}) {
    EXPECT_EQ(check.out.find(other), std::string::npos) << other;
  }

  // Another run holds s00002.TAB: its copy is that run's own.
  int held = ::open(dir.Path("s00002.TAB").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const auto before = testsupport::Snapshot(dir);
  ProcessResult clean = Cli(dir, {"clean", "."});
  ::close(held);
  EXPECT_EQ(clean.status, 1) << clean.err;
  EXPECT_NE(clean.out.find("Удалено копий: 3"), std::string::npos) << clean.out;
  EXPECT_NE(clean.err.find("s00002.TAB.ab12cd.tmp"), std::string::npos) << clean.err;
  EXPECT_EQ(Names(dir), (std::vector<std::string>{
                            "cat.txt", "notes.tmp", "orphan.TAB.5.tmp", "s00001.TAB", "s00002.TAB",
                            "s00002.TAB.ab12cd.tmp", "s00003.TAB", "user.TAB", "user.tmp"}));
  EXPECT_EQ(ReadBytes(dir.Path("cat.txt")), "catalog");
  ExpectUntouchedFiles();
  // Undo puts the removed copies back as they were.
  testsupport::ExpectUndoRestores(dir, before, 3);
}

// Under a low descriptor limit the batches are made smaller: a shift of 300
// files under `ulimit -n 32` does every file.
TEST(CliLimits, AShiftUnderALowDescriptorLimitFinishes) {
  TempDir dir;
  TempDir side;  // the program's messages, told when it fails
  const std::string errPath = side.Path("err.txt");
  std::vector<std::string> args = {PLANSET_CLI, "shift", "--x", "1", "--y", "1"};
  for (int i = 0; i < 300; ++i) {
    std::string name = "s" + std::to_string(10000 + i) + ".TAB";
    WriteBytes(dir.Path(name), kTab);
    args.push_back(name);
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    struct rlimit lim {
      32, 32
    };
    if (::setrlimit(RLIMIT_NOFILE, &lim) != 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(127);
    int null = ::open("/dev/null", O_WRONLY);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (null < 0 || err < 0 || ::dup2(null, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
    // Only the standard streams: what this test's own runner holds open
    // is not the program's (the batch's room for them has its own test).
    ::close_range(3, ~0U, 0);
    ::execv(PLANSET_CLI, argv.data());
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  const std::string said = ReadBytes(errPath);
  ASSERT_TRUE(WIFEXITED(status)) << said;
  EXPECT_EQ(WEXITSTATUS(status), 0) << said;
  std::vector<std::string> unchanged;
  for (int i = 0; i < 300; ++i) {
    std::string name = "s" + std::to_string(10000 + i) + ".TAB";
    if (ReadBytes(dir.Path(name)) == kTab) unchanged.push_back(name);
  }
  EXPECT_EQ(unchanged, std::vector<std::string>{}) << said;
  EXPECT_EQ(Names(dir).size(), 300u) << said;
}

// A file another run holds (it has the file's lock for longer than a run
// waits) is said to be busy, first and in those words alone, by each writing
// command; it stays as it was and the run goes on with the other files.
TEST(CliBusy, AFileAnotherRunHoldsIsSaidToBeInUse) {
  struct Case {
    std::string what;
    std::string held;               // the file whose lock is held
    std::vector<std::string> args;  // the command, with the held file first
    std::string free;               // a file the same run writes ("" when none)
    std::string said;               // the first line on standard error
  } cases[] = {
      {"shift",
       "a.TAB",
       {"shift", "--x", "1", "--y", "1", "a.TAB", "b.TAB"},
       "b.TAB",
       "a.TAB - занят другой программой"},
      {"zoom",
       "ws.wor",
       {"zoom", "--min", "0", "--max", "2000", "--on", "ws.wor"},
       "",
       "ws.wor - занят другой программой"},
      {"register",
       "a.TAB",
       {"register", "--scale", "2000", "--dpi", "600", "--x", "6123000", "--y", "1456000", "--step",
        "y", "a.tif", "b.tif"},
       "b.TAB",
       "a.tif - файл регистрации занят другой программой"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteBytes(dir.Path("a.TAB"), kTab);
    WriteBytes(dir.Path("b.TAB"), kTab);
    WriteBytes(dir.Path("a.tif"), "");
    WriteBytes(dir.Path("b.tif"), "");
    WriteBytes(dir.Path("ws.wor"), CrLf({"  Layer 1", "    Zoom (0, 5) Units \"km\""}));
    const std::string before = ReadBytes(dir.Path(c.held));
    int held = ::open(dir.Path(c.held).c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ProcessResult r = Cli(dir, c.args);
    ::close(held);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.said) << r.out << r.err;
    for (const char* other :
         {"неизвестный тип", "CD-диск", "Невозможно создать", "не хватает строк"}) {
      EXPECT_EQ((r.out + r.err).find(other), std::string::npos) << other << "\n" << r.out << r.err;
    }
    EXPECT_EQ(ReadBytes(dir.Path(c.held)), before);
    if (!c.free.empty()) {
      EXPECT_NE(ReadBytes(dir.Path(c.free)), kTab) << c.free << " was not done";
    }
  }
}
#endif

}  // namespace
}  // namespace planset
