// What other programs and the kernel do to a run's files while the run holds
// them: another program that takes no lock replaces or rewrites a file
// between its read and its replacement; a directory cannot be forced to the
// disk after a batch's renames, or the copies before them.
//
// The kernel's faults are made by this test program itself: it defines
// fsync and syncfs, which the library linked into it calls, and fails the
// ones a test asks for (the real calls otherwise).
#include <gtest/gtest.h>

#ifndef _WIN32
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>

#include "core/file/replace_batch.h"
#include "tests/support/scripted.h"
#include "tests/support/tab_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/file_picker.h"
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

namespace planset {
namespace {

using testsupport::CrLf;
using testsupport::Names;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;
using Lines = std::vector<std::string>;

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
      {"rewritten in place, same size", [](const std::string& p) { WriteInPlace(p, "OLD"); }, "OLD"},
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
    return ShiftFiles(paths, ShiftOffsetsFrom("1", "1"), prompter);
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

// The batch's directory cannot be forced to the disk after its renames:
// every file of that batch holds its new content and is reported so (not
// durable yet), the run stops there, the files after it are not taken up,
// and no file is reported as not rewritten that was.
TEST_F(ShiftWithOthersTest, AFailedDirectorySyncMarksTheWholeBatchAndStops) {
  const size_t files = ReplaceBatch::kDefaultLimit + 44;
  std::vector<std::string> paths;
  for (size_t i = 0; i < files; ++i) paths.push_back(WriteTab("s" + std::to_string(100000 + i) + ".TAB"));
  failingDirectorySyncs = 1;
  RunOutcome out = Shift(paths);
  failingDirectorySyncs = 0;
  EXPECT_EQ(out.end, RunEnd::kStopped);
  ASSERT_EQ(out.files.size(), ReplaceBatch::kDefaultLimit);
  for (size_t i = 0; i < out.files.size(); ++i) {
    EXPECT_EQ(out.files[i].path, paths[i]);
    EXPECT_EQ(out.files[i].outcome, FileOutcome::kNotDurable) << paths[i];
    EXPECT_EQ(ReadBytes(paths[i]), Shifted()) << paths[i];
  }
  EXPECT_EQ(out.notReached,
            std::vector<std::string>(paths.begin() + ReplaceBatch::kDefaultLimit, paths.end()));
  for (size_t i = ReplaceBatch::kDefaultLimit; i < files; ++i) {
    EXPECT_EQ(ReadBytes(paths[i]), CrLf(testsupport::WrittenTab())) << paths[i];
  }
  EXPECT_EQ(out.rewritten, static_cast<int>(ReplaceBatch::kDefaultLimit));
  // No message blames a file for what the directory did.
  for (const auto& call : prompter.calls) EXPECT_EQ(call.text.find("Только чтение"), std::string::npos);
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
