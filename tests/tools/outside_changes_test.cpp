// What other programs and the kernel do to a run's files while the run holds
// them: another program that takes no lock replaces or rewrites a file
// between its read and its replacement; a directory cannot be forced to the
// disk after a batch's renames, or the copies before them.
//
// The kernel's faults are made by this test program itself: it defines
// fsync and syncfs, which the library linked into it calls, and fails the
// ones a test asks for (the real calls otherwise).
#include <gtest/gtest.h>
#include "forms/tool_runs.h"
#include "tests/support/run_context.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/file.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <random>

#include "core/file/replace_batch.h"
#include "tests/support/scripted.h"
#include "tests/support/tab_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/catalog_export.h"
#include "tools/file_picker.h"
#include "tools/raster_type.h"
#include "tools/reregister.h"
#include "tools/run_batch.h"
#include "tools/shift.h"

namespace {
// How many of the next directory fsyncs, and of the next syncfs calls, fail
// with EIO.
std::atomic<int> failingDirectorySyncs{0};
std::atomic<int> failingFileSystemSyncs{0};
}  // namespace

extern "C" int fsync(int fd) {
  using Real = int (*)(int);
  static Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
  struct stat st {};
  if (failingDirectorySyncs.load() > 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    failingDirectorySyncs.fetch_sub(1);
    errno = EIO;
    return -1;
  }
  return real(fd);
}

extern "C" int syncfs(int fd) {
  using Real = int (*)(int);
  static Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "syncfs"));
  if (failingFileSystemSyncs.load() > 0) {
    failingFileSystemSyncs.fetch_sub(1);
    errno = EIO;
    return -1;
  }
  return real(fd);
}

namespace {
// Called before each lstat of the library with its path (to change files
// between two examinations).
std::function<void(const char*)> beforeLstat;
}  // namespace

extern "C" int lstat(const char* path, struct stat* st) {
  using Real = int (*)(const char*, struct stat*);
  static Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "lstat"));
  if (beforeLstat) beforeLstat(path);
  return real(path, st);
}

namespace {
// How often a lock attempt found each file (by inode) held by another.
std::mutex lockMutex;
std::map<ino_t, int> busyAttempts;
}  // namespace

// While on, flock fails as on a file system that takes no locks.
std::atomic<bool> noLocks{false};
// Called once before the next flock (another program acting mid-run).
std::function<void()> beforeNextFlock;
// Called at the library's steps while set (another program acting
// throughout a run): before each flock, and before and after each swap or
// move of a copy into place (renameat2), after each plain rename. Never
// from inside itself.
std::function<void()> atEachStep;
// While on, renameat2 fails with EINVAL, as on a file system that cannot
// swap two names.
std::atomic<bool> noSwaps{false};

namespace {
bool inStep = false;
void Step() {
  if (!atEachStep || inStep) return;
  inStep = true;
  atEachStep();
  inStep = false;
}
}  // namespace

extern "C" int flock(int fd, int operation) {
  using Real = int (*)(int, int);
  static Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "flock"));
  if (beforeNextFlock) {
    std::function<void()> act = std::move(beforeNextFlock);
    beforeNextFlock = nullptr;
    act();
  }
  Step();
  if (noLocks.load()) {
    errno = ENOLCK;
    return -1;
  }
  int rc = real(fd, operation);
  struct stat st {};
  if (rc != 0 && errno == EWOULDBLOCK && ::fstat(fd, &st) == 0) {
    int err = errno;
    std::lock_guard<std::mutex> hold(lockMutex);
    ++busyAttempts[st.st_ino];
    errno = err;
  }
  return rc;
}

namespace {
// A disk with room for `diskRoom` more copies, while `diskModel` is on:
// each write to a temporary copy (a name ending ".tmp") takes one, and
// fails with ENOSPC when none is left; each rename gives one back (the file
// replaced frees its blocks).
std::atomic<bool> diskModel{false};
std::atomic<int> diskRoom{0};

bool IsTemporaryCopy(int fd) {
  char link[4096];
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = ::readlink(proc.c_str(), link, sizeof link - 1);
  if (n < 4) return false;
  return std::string(link, static_cast<size_t>(n)).ends_with(".tmp");
}
}  // namespace

extern "C" ssize_t write(int fd, const void* buf, size_t n) {
  using Real = ssize_t (*)(int, const void*, size_t);
  static Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "write"));
  if (diskModel.load() && IsTemporaryCopy(fd)) {
    if (diskRoom.load() <= 0) {
      errno = ENOSPC;
      return -1;
    }
    diskRoom.fetch_sub(1);
  }
  return real(fd, buf, n);
}

extern "C" int renameat(int fromDir, const char* from, int toDir, const char* to) {
  using Real = int (*)(int, const char*, int, const char*);
  static Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "renameat"));
  int rc = real(fromDir, from, toDir, to);
  const int err = errno;
  if (rc == 0 && diskModel.load()) diskRoom.fetch_add(1);
  // (Not before it: between the look at the name and the rename is the one
  // moment a file system without swaps leaves open.)
  Step();
  errno = err;
  return rc;
}

// A copy swapped in (or moved to a new name) counts as a rename: the earlier
// file it replaces is removed right after it.
extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to,
                         unsigned int flags) {
  using Real = int (*)(int, const char*, int, const char*, unsigned int);
  static Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "renameat2"));
  if (noSwaps.load()) {
    errno = EINVAL;
    return -1;
  }
  Step();
  int rc = real(fromDir, from, toDir, to, flags);
  const int err = errno;
  if (rc == 0 && diskModel.load()) diskRoom.fetch_add(1);
  Step();
  errno = err;
  return rc;
}

namespace planset {
namespace {

using testsupport::CrLf;
using testsupport::Names;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;
using Lines = std::vector<std::string>;

// The names in the directory `path`, sorted.
std::vector<std::string> Names(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::unique_ptr<Replacement> FinishedCopy(const std::string& path, const std::string& bytes) {
  auto begun = FileSystem::Default().BeginReplace(path, {});
  EXPECT_TRUE(begun.ok());
  EXPECT_TRUE(begun.value()->CreateTemporary().ok());
  EXPECT_TRUE(begun.value()->Write(bytes).ok());
  EXPECT_TRUE(begun.value()->Finish(false).ok());
  return std::move(begun.value());
}

// What another program does to a file the run has read and holds.
struct OutsideChange {
  const char* what;
  std::function<void(const std::string& path)> act;
  std::optional<std::string> leaves;  // the file's content afterwards; none: gone
};

// Writes `bytes` to `path` the way an editor saves: a new file renamed over it.
void SaveByRename(const std::string& path, const std::string& bytes) {
  WriteBytes(path + ".editor", bytes);
  ASSERT_EQ(std::rename((path + ".editor").c_str(), path.c_str()), 0);
}

// Rewrites `path` in place, as `cat > path` does.
void WriteInPlace(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// Every kind of change another program makes to a file while a batch holds
// its copy: the file stays as that program made it, reported changed, no
// copy left, and the run goes on with the rest.
TEST(OutsideChanges, AFileChangedAfterItWasReadKeepsTheOtherProgramsContent) {
  const std::vector<OutsideChange> changes = {
      {"saved by rename (mv)", [](const std::string& p) { SaveByRename(p, "theirs"); }, "theirs"},
      {"rewritten in place, same size", [](const std::string& p) { WriteInPlace(p, "OLD"); },
       "OLD"},
      {"rewritten in place, longer", [](const std::string& p) { WriteInPlace(p, "older"); },
       "older"},
      {"its mode changed", [](const std::string& p) { ::chmod(p.c_str(), 0640); }, "old"},
      {"removed", [](const std::string& p) { ::unlink(p.c_str()); }, std::nullopt},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    TempDir dir;
    std::string a = dir.Path("a.TAB"), b = dir.Path("b.TAB"), c = dir.Path("c.TAB");
    for (const auto& p : {a, b, c}) WriteBytes(p, "old");
    RunOutcome out;
    int failures = 0;
    RunBatch batch(out, [&](FileReport& report, const Status& failure) {
      ++failures;
      EXPECT_EQ(failure.code(), Status::Code::kChanged) << failure.message();
      report.outcome = FileOutcome::kFailed;
      report.status = failure;
      return true;
    });
    ASSERT_TRUE(batch.Add(a, FinishedCopy(a, "new")));
    ASSERT_TRUE(batch.Add(b, FinishedCopy(b, "new")));
    ASSERT_TRUE(batch.Add(c, FinishedCopy(c, "new")));
    change.act(b);

    EXPECT_TRUE(batch.Commit());
    EXPECT_EQ(failures, 1);
    ASSERT_EQ(out.files.size(), 3u);
    EXPECT_EQ(out.files[0].outcome, FileOutcome::kRewritten);
    EXPECT_EQ(out.files[1].outcome, FileOutcome::kFailed);
    EXPECT_EQ(out.files[1].path, b);
    EXPECT_EQ(out.files[2].outcome, FileOutcome::kRewritten);
    EXPECT_EQ(ReadBytes(a), "new");
    EXPECT_EQ(ReadBytes(c), "new");
    if (change.leaves) {
      EXPECT_EQ(ReadBytes(b), *change.leaves);
      EXPECT_EQ(Names(dir), (std::vector<std::string>{"a.TAB", "b.TAB", "c.TAB"}));
    } else {
      EXPECT_EQ(Names(dir), (std::vector<std::string>{"a.TAB", "c.TAB"}));
    }
  }
}

// A new file that another program creates under the name meanwhile is not
// overwritten either.
TEST(OutsideChanges, ANewFileMadeMeanwhileByAnotherProgramStays) {
  TempDir dir;
  std::string p = dir.Path("list.txt");
  auto begun = FileSystem::Default().BeginReplace(p, {});
  ASSERT_TRUE(begun.ok());
  Replacement& r = *begun.value();
  ASSERT_TRUE(r.CreateTemporary().ok());
  ASSERT_TRUE(r.Write("ours").ok());
  ASSERT_TRUE(r.Finish().ok());
  WriteBytes(p, "theirs");
  EXPECT_EQ(r.Install().code(), Status::Code::kChanged);
  EXPECT_EQ(ReadBytes(p), "theirs");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"list.txt"});
}

class ShiftWithOthersTest : public ::testing::Test {
 protected:
  std::string WriteTab(const std::string& name) {
    std::string p = dir.Path(name);
    WriteBytes(p, CrLf(testsupport::WrittenTab()));
    return p;
  }
  RunOutcome Shift(const std::vector<std::string>& paths) {
    return ShiftFiles(Context(), paths, ShiftOffsetsFrom("1", "1"), prompter);
  }
  static std::string Shifted() {
    return CrLf(ShiftTabLines(testsupport::WrittenTab(), ShiftOffsets{1, 1}).lines);
  }
  TempDir dir;
  testsupport::ScriptedPrompter prompter;
};

// A run holds its batch while it asks about a file it cannot take; another
// program saves two of the queued files meanwhile: both edits stay, the two
// are reported, the count says what was rewritten.
TEST_F(ShiftWithOthersTest, EditsMadeWhileTheBatchIsHeldAreKeptAndReported) {
  std::string a = WriteTab("a.TAB"), b = WriteTab("b.TAB"), c = WriteTab("c.TAB");
  std::string odd = dir.Path("odd.TAB");
  WriteBytes(odd, "not a registration file\r\n");
  std::string d = WriteTab("d.TAB");
  prompter.onShow = [&](const testsupport::PromptCall& call) {
    if (call.title != "Сообщение об ошибке!") return;
    SaveByRename(a, "edited a\r\n");
    WriteInPlace(c, "edited c\r\n");
  };
  RunOutcome out = Shift({a, b, c, odd, d});
  EXPECT_EQ(out.end, RunEnd::kCompleted);
  EXPECT_EQ(ReadBytes(a), "edited a\r\n");
  EXPECT_EQ(ReadBytes(b), Shifted());
  EXPECT_EQ(ReadBytes(c), "edited c\r\n");
  EXPECT_EQ(ReadBytes(d), Shifted());
  ASSERT_EQ(out.files.size(), 5u);
  std::map<std::string, FileReport> by;
  for (const auto& f : out.files) by[f.path] = f;
  EXPECT_EQ(by[a].outcome, FileOutcome::kFailed);
  EXPECT_EQ(by[a].status.code(), Status::Code::kChanged);
  EXPECT_EQ(by[c].outcome, FileOutcome::kFailed);
  EXPECT_EQ(by[c].status.code(), Status::Code::kChanged);
  EXPECT_EQ(by[b].outcome, FileOutcome::kRewritten);
  EXPECT_EQ(by[d].outcome, FileOutcome::kRewritten);
  EXPECT_EQ(out.rewritten, 2);
  ASSERT_FALSE(prompter.calls.empty());
  EXPECT_EQ(prompter.calls.back().text, "Перезаписано файлов - 2");
}

// Links swapped in mid-run: a name that was a file at the start and is a
// link at its turn, and a directory swapped for a link to another one. The
// files they lead to are not written; each name is reported changed.
TEST_F(ShiftWithOthersTest, LinksSwappedInMidRunLeadNowhere) {
  std::filesystem::create_directories(dir.Path("outside"));
  std::filesystem::create_directories(dir.Path("d"));
  std::filesystem::create_directories(dir.Path("other"));
  std::string a = WriteTab("a.TAB"), b = WriteTab("b.TAB"), c = WriteTab("d/c.TAB");
  std::string victim = WriteTab("outside/victim.TAB"), otherC = WriteTab("other/c.TAB");
  std::string odd = dir.Path("odd.TAB");
  WriteBytes(odd, "not a registration file\r\n");
  // A link named at the start is that file: it is followed.
  std::string linked = WriteTab("outside/linked.TAB");
  ASSERT_EQ(::symlink(linked.c_str(), dir.Path("l.TAB").c_str()), 0);
  prompter.onShow = [&](const testsupport::PromptCall& call) {
    if (call.title != "Сообщение об ошибке!") return;
    ASSERT_EQ(::unlink(b.c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), b.c_str()), 0);
    ASSERT_EQ(::rename(dir.Path("d").c_str(), dir.Path("d.old").c_str()), 0);
    ASSERT_EQ(::symlink(dir.Path("other").c_str(), dir.Path("d").c_str()), 0);
  };
  RunOutcome out = Shift({a, odd, b, c, dir.Path("l.TAB")});
  EXPECT_EQ(out.end, RunEnd::kCompleted);
  ASSERT_EQ(out.files.size(), 5u);
  EXPECT_EQ(out.files[0].outcome, FileOutcome::kRewritten);
  for (size_t i : {2u, 3u}) {
    EXPECT_EQ(out.files[i].outcome, FileOutcome::kFailed) << out.files[i].path;
    EXPECT_EQ(out.files[i].status.code(), Status::Code::kChanged) << out.files[i].status.message();
  }
  EXPECT_EQ(out.files[4].outcome, FileOutcome::kRewritten);
  EXPECT_EQ(ReadBytes(a), Shifted());
  EXPECT_EQ(ReadBytes(linked), Shifted());
  const std::string original = CrLf(testsupport::WrittenTab());
  EXPECT_EQ(ReadBytes(victim), original);
  EXPECT_EQ(ReadBytes(otherC), original);
  EXPECT_EQ(ReadBytes(dir.Path("d.old/c.TAB")), original);
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"a.TAB", "b.TAB", "d", "d.old", "l.TAB",
                                                  "odd.TAB", "other", "outside"}));
}

// Another program replaces and rewrites random files of a shift throughout
// it, as an editor, a script, mv or cat > would, at the run's own steps (as
// it locks a file, just before and just after it swaps a copy in): not one
// of its edits is lost. Each file ends with the other program's last
// content, or with the run's copy of exactly that content; a file left
// with the other program's content was reported changed (or its copy went
// in before that edit); where yet another file was put under the name
// between a swap and its swap back, the report names where it is kept.
// The same on a file system that cannot swap two names, for the edits the
// run can see (its look just before the rename is the last).
TEST_F(ShiftWithOthersTest, AnotherProgramEditingThroughoutTheRunLosesNoEdit) {
  struct Trial {
    const char* what;
    bool swaps;
    uint32_t seed;
  };
  for (const Trial& trial : {Trial{"swapping the copy in", true, 20261224u},
                             Trial{"swapping the copy in, another order", true, 7u},
                             Trial{"no swaps (look, then rename)", false, 20261224u}}) {
    SCOPED_TRACE(trial.what);
    TempDir here;
    constexpr int kFiles = 200;
    std::vector<std::string> paths;
    // Each file's contents in the order they were made: the first is the
    // run's input, the others the other program's.
    std::map<std::string, std::vector<std::vector<std::string>>> made;
    for (int i = 0; i < kFiles; ++i) {
      std::string p = here.Path("s" + std::to_string(1000 + i) + ".TAB");
      WriteBytes(p, CrLf(testsupport::WrittenTab()));
      paths.push_back(p);
      made[p].push_back(testsupport::WrittenTab());
    }
    std::mt19937 random(trial.seed);
    int edits = 0;
    atEachStep = [&] {
      if (random() % 4 != 0) return;
      const std::string& p = paths[random() % paths.size()];
      std::vector<std::string> lines = testsupport::WrittenTab();
      lines[5] = "File \"edit-" + std::to_string(++edits) + ".tif\"";
      const std::string bytes = CrLf(lines);
      if (random() % 2 == 0) {
        SaveByRename(p, bytes);
      } else {
        WriteInPlace(p, bytes);
      }
      made[p].push_back(lines);
    };
    noSwaps = !trial.swaps;
    RunOutcome out = Shift(paths);
    noSwaps = false;
    atEachStep = nullptr;
    EXPECT_EQ(out.end, RunEnd::kCompleted);
    ASSERT_EQ(out.files.size(), paths.size());
    int changed = 0, keptAside = 0, editedAfterTheCopy = 0;
    for (const FileReport& f : out.files) {
      const auto& contents = made[f.path];
      const std::string last = CrLf(contents.back());
      const std::string lastShifted =
          CrLf(ShiftTabLines(contents.back(), ShiftOffsets{1, 1}).lines);
      const std::string now = ReadBytes(f.path);
      if (now == lastShifted) {
        EXPECT_EQ(f.outcome, FileOutcome::kRewritten) << f.path;
        continue;
      }
      if (f.outcome == FileOutcome::kRewritten) {
        // The copy went in, then the other program saved over it.
        EXPECT_EQ(now, last) << f.path << " lost an edit";
        EXPECT_GT(contents.size(), 1u) << f.path;
        ++editedAfterTheCopy;
        continue;
      }
      EXPECT_EQ(f.outcome, FileOutcome::kFailed) << f.path;
      EXPECT_EQ(f.status.code(), Status::Code::kChanged) << f.path << ": " << f.status.message();
      if (now == last) {
        ++changed;
        continue;
      }
      // The last edit came between the swap and the swap back: it is kept
      // where the report says, the name holds the one before it.
      ++keptAside;
      const std::string& said = f.status.message();
      const size_t in = said.rfind(" is in \"");
      ASSERT_NE(in, std::string::npos) << f.path << " lost an edit: " << said;
      const std::string aside = said.substr(in + 8, said.size() - in - 9);
      EXPECT_EQ(ReadBytes(aside), last) << f.path;
      ASSERT_GE(contents.size(), 2u);
      EXPECT_EQ(now, CrLf(contents[contents.size() - 2])) << f.path;
    }
    // The trial did what it is for: many edits, and files caught between
    // their read and their replacement.
    EXPECT_GT(edits, 60);
    EXPECT_GT(changed, 10);
    EXPECT_GT(editedAfterTheCopy, 0);
    RecordProperty(std::string(trial.what) + " kept aside", keptAside);
    // No copy of the run is left but those a report names.
    size_t others = 0;
    for (const auto& name : Names(here)) others += name.ends_with(".TAB") ? 0u : 1u;
    EXPECT_EQ(others, static_cast<size_t>(keptAside));
  }
}

// A directory changed while the run holds a copy made in it (its file
// opened, read and copied through the directory the run opened at its
// start): swapped for a link to another one, renamed away with a new one in
// its place, or renamed away alone. The copy does not go in anywhere: the
// file is reported changed, the directory the run had (under its new name)
// keeps its file as it was and no copy, the other one is not touched.
TEST_F(ShiftWithOthersTest, ADirectoryChangedWhileItsCopyIsHeldIsReportedAndNothingIsWritten) {
  struct Case {
    const char* what;
    std::function<void(const std::string& d, const std::string& other)> act;
  };
  const std::vector<Case> cases = {
      {"swapped for a link",
       [](const std::string& d, const std::string& other) {
         ASSERT_EQ(::rename(d.c_str(), (d + ".old").c_str()), 0);
         ASSERT_EQ(::symlink(other.c_str(), d.c_str()), 0);
       }},
      {"renamed away, another in its place",
       [](const std::string& d, const std::string& other) {
         ASSERT_EQ(::rename(d.c_str(), (d + ".old").c_str()), 0);
         std::filesystem::copy(other, d);
       }},
      {"renamed away",
       [](const std::string& d, const std::string&) {
         ASSERT_EQ(::rename(d.c_str(), (d + ".old").c_str()), 0);
       }},
  };
  const std::string original = CrLf(testsupport::WrittenTab());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir here;
    const std::string d = here.Path("d"), other = here.Path("other");
    std::filesystem::create_directories(d);
    std::filesystem::create_directories(other);
    WriteBytes(d + "/c.TAB", original);
    WriteBytes(other + "/c.TAB", original);
    WriteBytes(here.Path("e.TAB"), original);
    int locks = 0;
    atEachStep = [&] {
      if (++locks == 2) c.act(d, other);  // as the run locks e.TAB, c's copy made
    };
    RunOutcome out = Shift({d + "/c.TAB", here.Path("e.TAB")});
    atEachStep = nullptr;
    EXPECT_EQ(out.end, RunEnd::kCompleted);
    ASSERT_EQ(out.files.size(), 2u);
    EXPECT_EQ(out.files[0].outcome, FileOutcome::kFailed);
    EXPECT_EQ(out.files[0].status.code(), Status::Code::kChanged) << out.files[0].status.message();
    EXPECT_EQ(out.files[1].outcome, FileOutcome::kRewritten);
    EXPECT_EQ(ReadBytes(here.Path("e.TAB")), Shifted());
    EXPECT_EQ(ReadBytes(d + ".old/c.TAB"), original);
    EXPECT_EQ(ReadBytes(other + "/c.TAB"), original);
    EXPECT_EQ(Names(d + ".old"), std::vector<std::string>{"c.TAB"});
    EXPECT_EQ(Names(other), std::vector<std::string>{"c.TAB"});
  }
}

// The re-registration holds names to what they were at its start as well:
// a file swapped for a link once the run has begun is left alone, and so
// is the link's target.
TEST_F(ShiftWithOthersTest, TheReregistrationFollowsNoLinkSwappedInMidRun) {
  std::filesystem::create_directories(dir.Path("outside"));
  std::string a = WriteTab("a.TAB"), b = WriteTab("b.TAB");
  std::string victim = WriteTab("outside/victim.TAB");
  WriteBytes(dir.Path("cat.txt"), CrLf({"6123-1456.tif 6124000 1456000 6124010 1456020"}));
  beforeNextFlock = [&] {  // as the run locks a.TAB
    ASSERT_EQ(::unlink(b.c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), b.c_str()), 0);
  };
  ToolFlags flags;
  RunOutcome out = ReregisterFiles(Context(), {a, b}, dir.Path("cat.txt"), flags, prompter);
  beforeNextFlock = nullptr;
  ASSERT_EQ(out.files.size(), 2u);
  EXPECT_EQ(out.files[0].outcome, FileOutcome::kRewritten);
  EXPECT_EQ(out.files[1].status.code(), Status::Code::kChanged) << out.files[1].status.message();
  EXPECT_NE(out.files[1].outcome, FileOutcome::kRewritten);
  EXPECT_EQ(ReadBytes(victim), CrLf(testsupport::WrittenTab()));
  EXPECT_NE(ReadBytes(a), CrLf(testsupport::WrittenTab()));
}

// The batch's directory cannot be forced to the disk after its renames:
// every file of that batch holds its new content and is reported so (not
// durable yet), the run stops there, the files after it are not taken up,
// and no file is reported as not rewritten that was.
TEST_F(ShiftWithOthersTest, AFailedDirectorySyncMarksTheWholeBatchAndStops) {
  const size_t limit = ReplaceBatch::FittingLimit();
  const size_t files = limit + 44;
  std::vector<std::string> paths;
  for (size_t i = 0; i < files; ++i)
    paths.push_back(WriteTab("s" + std::to_string(100000 + i) + ".TAB"));
  failingDirectorySyncs = 1;
  RunOutcome out = Shift(paths);
  failingDirectorySyncs = 0;
  EXPECT_EQ(out.end, RunEnd::kStopped);
  ASSERT_EQ(out.files.size(), limit);
  for (size_t i = 0; i < out.files.size(); ++i) {
    EXPECT_EQ(out.files[i].path, paths[i]);
    EXPECT_EQ(out.files[i].outcome, FileOutcome::kNotDurable) << paths[i];
    EXPECT_EQ(ReadBytes(paths[i]), Shifted()) << paths[i];
  }
  EXPECT_EQ(out.notReached,
            std::vector<std::string>(paths.begin() + static_cast<long>(limit), paths.end()));
  for (size_t i = limit; i < files; ++i) {
    EXPECT_EQ(ReadBytes(paths[i]), CrLf(testsupport::WrittenTab())) << paths[i];
  }
  EXPECT_EQ(out.rewritten, static_cast<int>(limit));
  // No message blames a file for what the directory did.
  for (const auto& call : prompter.calls)
    EXPECT_EQ(call.text.find("Только чтение"), std::string::npos);
}

// The copies cannot be forced to the disk before their renames: no file of
// the batch is changed, each is reported with that failure, and the run stops.
TEST_F(ShiftWithOthersTest, AFailedSyncBeforeTheRenamesLeavesTheBatchUnchanged) {
  std::vector<std::string> paths = {WriteTab("a.TAB"), WriteTab("b.TAB"), WriteTab("c.TAB")};
  failingFileSystemSyncs = 1;
  RunOutcome out = Shift(paths);
  failingFileSystemSyncs = 0;
  EXPECT_EQ(out.end, RunEnd::kStopped);
  ASSERT_EQ(out.files.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(out.files[i].outcome, FileOutcome::kFailed);
    EXPECT_EQ(ReadBytes(paths[i]), CrLf(testsupport::WrittenTab()));
  }
  EXPECT_EQ(out.rewritten, 0);
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"a.TAB", "b.TAB", "c.TAB"}));
}

// Another run holds three of five files (a stopped run, say): the first of
// them is waited for, the two after it are tried once each and reported busy
// at once; the run asks nothing about them and goes on past them, the shift
// and the raster type change alike.
TEST_F(ShiftWithOthersTest, AfterOneFileWasBusyTheOthersAreNotWaitedFor) {
  const std::vector<
      std::pair<const char*, std::function<RunOutcome(const std::vector<std::string>&)>>>
      tools = {
          {"shift", [&](const std::vector<std::string>& p) { return Shift(p); }},
          {"retype",
           [&](const std::vector<std::string>& p) {
             return ChangeRasterType(Context(), p, {}, prompter);
           }},
      };
  for (const auto& [tool, run] : tools) {
    SCOPED_TRACE(tool);
    TempDir here;
    std::vector<std::string> paths;
    for (const char* n : {"a.TAB", "b.TAB", "c.TAB", "d.TAB", "e.TAB"}) {
      paths.push_back(here.Path(n));
      WriteBytes(paths.back(), CrLf(testsupport::WrittenTab()));
    }
    std::vector<int> held;
    std::vector<ino_t> inodes;
    for (size_t i : {1u, 3u, 4u}) {
      int fd = ::open(paths[i].c_str(), O_RDONLY);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
      held.push_back(fd);
      struct stat st {};
      ASSERT_EQ(::fstat(fd, &st), 0);
      inodes.push_back(st.st_ino);
    }
    {
      std::lock_guard<std::mutex> hold(lockMutex);
      busyAttempts.clear();
    }
    prompter.calls.clear();
    RunOutcome out = run(paths);
    for (int fd : held) ::close(fd);

    EXPECT_EQ(out.end, RunEnd::kCompleted);
    ASSERT_EQ(out.files.size(), 5u);
    for (size_t i : {0u, 2u}) EXPECT_EQ(out.files[i].outcome, FileOutcome::kRewritten) << paths[i];
    for (size_t i : {1u, 3u, 4u}) {
      EXPECT_EQ(out.files[i].outcome, FileOutcome::kFailed) << paths[i];
      EXPECT_EQ(out.files[i].status.code(), Status::Code::kBusy) << paths[i];
      EXPECT_EQ(ReadBytes(paths[i]), CrLf(testsupport::WrittenTab())) << paths[i];
    }
    {
      std::lock_guard<std::mutex> hold(lockMutex);
      EXPECT_GT(busyAttempts[inodes[0]], 2);  // waited for: tried again and again
      EXPECT_EQ(busyAttempts[inodes[1]], 1);
      EXPECT_EQ(busyAttempts[inodes[2]], 1);
    }
    // Only the end-of-run message: no question, no read-only message.
    ASSERT_EQ(prompter.calls.size(), 1u);
    EXPECT_EQ(prompter.calls[0].text.find("Перезаписано"), 0u) << prompter.calls[0].text;
  }
}

// A registration file swapped for a FIFO after the run checked its names:
// the export does not wait for a writer that never comes; the FIFO reads as
// empty and ends the export as a file of the wrong form does.
TEST(OutsideChanges, AFifoInPlaceOfAFileNeverBlocksTheExport) {
  TempDir dir;
  std::string fifo = dir.Path("s.TAB");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  auto opened = FileSystem::Default().OpenForReading(fifo);
  ASSERT_TRUE(opened.ok()) << opened.status().message();
  char buf[16];
  Result<size_t> got = opened.value()->Read(buf, sizeof buf);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), 0u);

  ExportOutcome exported = ExportCatalogFiles(Context(), {fifo}, dir.Path("cat.txt"));
  EXPECT_EQ(exported.end, RunEnd::kStopped);
  EXPECT_EQ(exported.failedPath, fifo);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("cat.txt")));
  // Nor does the shift, which reports it as no file it can rewrite.
  testsupport::ScriptedPrompter prompter;
  RunOutcome out = ShiftFiles(Context(), {fifo}, ShiftOffsets{1, 1}, prompter);
  ASSERT_EQ(out.files.size(), 1u);
  EXPECT_EQ(out.files[0].outcome, FileOutcome::kFailed);
}

// A disk with room for three more copies: a batch meets the full disk at
// its fourth copy, commits the three (which frees their files' room) and
// tries the fourth alone: every file is done, as one at a time would do it.
TEST_F(ShiftWithOthersTest, ABatchOnANearlyFullDiskCommitsAndTriesTheFileAlone) {
  std::vector<std::string> paths;
  for (int i = 0; i < 10; ++i) paths.push_back(WriteTab("s" + std::to_string(i) + ".TAB"));
  diskRoom = 3;
  diskModel = true;
  RunOutcome out = Shift(paths);
  diskModel = false;
  EXPECT_EQ(out.end, RunEnd::kCompleted);
  EXPECT_EQ(out.rewritten, 10);
  for (const auto& p : paths) EXPECT_EQ(ReadBytes(p), Shifted()) << p;
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].text, "Перезаписано файлов - 10");
}

// No room at all: the first file says so ("нет места на диске", not an
// unknown file type), once for the run; each file is reported and left as
// it was, as one at a time would leave them.
TEST_F(ShiftWithOthersTest, AFullDiskIsSaidAsItIsOnceARun) {
  std::vector<std::string> paths = {WriteTab("a.TAB"), WriteTab("b.TAB"), WriteTab("c.TAB")};
  diskRoom = 0;
  diskModel = true;
  RunOutcome out = Shift(paths);
  diskModel = false;
  EXPECT_EQ(out.end, RunEnd::kCompleted);
  ASSERT_EQ(out.files.size(), 3u);
  for (const auto& f : out.files) {
    EXPECT_EQ(f.outcome, FileOutcome::kFailed);
    EXPECT_TRUE(IsOutOfRoom(f.status)) << f.status.message();
  }
  for (const auto& p : paths) EXPECT_EQ(ReadBytes(p), CrLf(testsupport::WrittenTab()));
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"a.TAB", "b.TAB", "c.TAB"}));
  ASSERT_EQ(prompter.calls.size(), 2u);
  EXPECT_EQ(prompter.calls[0].title, "Ошибка записи на диск!");
  EXPECT_EQ(prompter.calls[0].text, paths[0] + " - не записан: нет места на диске");
  EXPECT_EQ(prompter.calls[1].text, "Перезаписано файлов - 0");
}

// On a file system that takes no locks the run goes on (there is nothing
// to wait for) and says so once, not at every file.
TEST_F(ShiftWithOthersTest, AFileSystemWithoutLocksIsNamedOnce) {
  std::vector<std::string> paths = {WriteTab("a.TAB"), WriteTab("b.TAB"), WriteTab("c.TAB")};
  noLocks = true;
  RunOutcome out = Shift(paths);
  noLocks = false;
  EXPECT_EQ(out.end, RunEnd::kCompleted);
  EXPECT_EQ(out.rewritten, 3);
  int told = 0;
  for (const auto& f : out.files) {
    for (const auto& w : f.warnings)
      told += w.find("не даёт блокировок") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(told, 1);
}

// A name whose file another program replaced after the names were examined
// may now hold the inode an earlier name had: it is not taken for a repeat.
// Here the other program moves a's file to b and saves a new a between the
// two examinations; a hard link is a repeat all the same.
TEST(OutsideChanges, ARepeatIsOnlyANameOfTheSameFileNow) {
  TempDir dir;
  std::string a = dir.Path("a.TAB"), b = dir.Path("b.TAB"), c = dir.Path("c.TAB");
  WriteBytes(a, "a");
  WriteBytes(b, "b");
  ASSERT_EQ(::link(a.c_str(), c.c_str()), 0);
  bool moved = false;
  beforeLstat = [&](const char* path) {
    if (moved || path != b) return;
    moved = true;
    ASSERT_EQ(std::rename(a.c_str(), b.c_str()), 0);
    WriteBytes(a, "new a");
  };
  DistinctFiles d = DistinctByIdentity({a, b});
  beforeLstat = nullptr;
  ASSERT_TRUE(moved);
  EXPECT_EQ(d.files, (std::vector<std::string>{a, b}));
  EXPECT_TRUE(d.repeats.empty());

  WriteBytes(a, "a");
  ASSERT_EQ(::unlink(c.c_str()), 0);
  ASSERT_EQ(::link(a.c_str(), c.c_str()), 0);
  DistinctFiles same = DistinctByIdentity({a, b, c});
  EXPECT_EQ(same.files, (std::vector<std::string>{a, b}));
  EXPECT_EQ(same.repeats, std::vector<std::string>{c});
}

}  // namespace
}  // namespace planset
#endif  // _WIN32
