// A run's reports when a batch of finished copies is committed, and when a
// copy cannot take its file's place.
#include "tools/run_batch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>

#include "tests/support/tab_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/shift.h"

namespace planset {
namespace {

using testsupport::CrLf;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// Brings a replacement to the point where its copy is complete but the file at path still has its
// old bytes. Installing it is left to the batch, which takes over ownership through the returned
// pointer.
std::unique_ptr<Replacement> FinishedCopy(const std::string& path, const std::string& bytes) {
  auto begun = FileSystem::Default().BeginReplace(path, {});
  EXPECT_TRUE(begun.ok());
  EXPECT_TRUE(begun.value()->CreateTemporary().ok());
  EXPECT_TRUE(begun.value()->Write(bytes).ok());
  EXPECT_TRUE(begun.value()->Finish(false).ok());
  return std::move(begun.value());
}

std::vector<FileOutcome> Outcomes(const RunOutcome& out) {
  std::vector<FileOutcome> o;
  for (const auto& f : out.files) o.push_back(f.outcome);
  return o;
}

// Three copies are queued and the second can't be installed. The callback returns false, which
// ends the commit there: a.TAB keeps its new bytes, b.TAB is reported as failed, and c.TAB loses
// its report and is listed in dropped() instead. The mode is changed after the copies are
// finished, so the failure comes at the install and not while a copy is made.
TEST(RunBatchTest, AFailureThatStopsTakesBackTheQueuedFilesAfterIt) {
  TempDir dir;
  std::vector<std::string> paths;
  for (const char* n : {"a.TAB", "b.TAB", "c.TAB"}) {
    paths.push_back(dir.Path(n));
    WriteBytes(paths.back(), "old");
  }
  RunOutcome out;
  int failures = 0;
  RunBatch batch(out, [&](FileReport& report, const Status& failure) {
    ++failures;
    report.outcome = FileOutcome::kReplaceFailed;
    report.status = failure;
    return false;
  });
  ASSERT_TRUE(batch.Add(paths[0], FinishedCopy(paths[0], "new")));
  // A file the run took up without queueing it keeps its report.
  out.files.push_back({dir.Path("refused.TAB"), FileOutcome::kRefused, Status::Ok(), {}});
  ASSERT_TRUE(batch.Add(paths[1], FinishedCopy(paths[1], "new")));
  ASSERT_TRUE(batch.Add(paths[2], FinishedCopy(paths[2], "new")));
  ::chmod(paths[1].c_str(), 0444);

  EXPECT_FALSE(batch.Commit());
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(Outcomes(out), (std::vector<FileOutcome>{FileOutcome::kRewritten, FileOutcome::kRefused,
                                                     FileOutcome::kReplaceFailed}));
  // Index 2 and not 1, because the refused file was reported between the first and the second
  // queued one.
  EXPECT_EQ(out.files[2].path, paths[1]);
  EXPECT_EQ(batch.dropped(), std::vector<std::string>{paths[2]});
  EXPECT_EQ(ReadBytes(paths[0]), "new");
  EXPECT_EQ(ReadBytes(paths[1]), "old");
  EXPECT_EQ(ReadBytes(paths[2]), "old");
  // Emptied after a failure as well, so nothing is left to be installed by a later commit.
  EXPECT_TRUE(batch.empty());
}

TEST(RunBatchTest, AFailureThatGoesOnInstallsTheRest) {
  TempDir dir;
  std::string a = dir.Path("a.TAB"), b = dir.Path("b.TAB"), c = dir.Path("c.TAB");
  for (const auto& p : {a, b, c}) WriteBytes(p, "old");
  RunOutcome out;
  RunBatch batch(
      out,
      [](FileReport& report, const Status&) {
        report.outcome = FileOutcome::kSkipped;
        return true;
      },
      /*limit=*/3);
  ASSERT_TRUE(batch.Add(a, FinishedCopy(a, "new")));
  ASSERT_TRUE(batch.Add(b, FinishedCopy(b, "new")));
  ::chmod(b.c_str(), 0444);
  // The third fills the batch, which is committed at once.
  ASSERT_TRUE(batch.Add(c, FinishedCopy(c, "new")));
  EXPECT_TRUE(batch.empty());
  EXPECT_EQ(Outcomes(out), (std::vector<FileOutcome>{FileOutcome::kRewritten, FileOutcome::kSkipped,
                                                     FileOutcome::kRewritten}));
  EXPECT_EQ(ReadBytes(a), "new");
  EXPECT_EQ(ReadBytes(b), "old");
  EXPECT_EQ(ReadBytes(c), "new");
}

// Six files a.TAB ... f.TAB holding "old": two batches of three.
std::vector<std::string> SixOldFiles(const TempDir& dir) {
  std::vector<std::string> paths;
  for (const char* n : {"a.TAB", "b.TAB", "c.TAB", "d.TAB", "e.TAB", "f.TAB"}) {
    paths.push_back(dir.Path(n));
    WriteBytes(paths.back(), "old");
  }
  return paths;
}

size_t EntriesOf(const TempDir& dir) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir.path()),
                                           std::filesystem::directory_iterator()));
}

// On the platform's file system a full batch is installed by a second
// thread while the next one is made: the run's files stay locked (no
// waiting for another run's), each batch's reports settle once the next
// batch is handed over, and every file ends with its copy, in order.
TEST(RunBatchTest, BatchesInstalledBesideTheNextOneKeepTheirOrder) {
  if (!FileSystem::Default().UsableFromTwoThreads()) GTEST_SKIP() << "one batch at a time";
  TempDir dir;
  std::vector<std::string> paths;
  for (int i = 0; i < 7; ++i) {
    paths.push_back(dir.Path("f" + std::to_string(i) + ".TAB"));
    WriteBytes(paths.back(), "old");
  }
  RunOutcome out;
  int failures = 0;
  RunBatch batch(
      FileSystem::Default(), out,
      [&](FileReport&, const Status&) {
        ++failures;
        return false;
      },
      /*limit=*/2);
  std::vector<size_t> unsettled;
  for (const auto& p : paths) {
    ASSERT_TRUE(batch.Add(p, FinishedCopy(p, "new " + p)));
    unsettled.push_back(batch.unsettled());
    EXPECT_FALSE(batch.empty());
    EXPECT_EQ(batch.lockWaitMs(), 0);
  }
  // A full batch is handed over (its two reports unsettled); the one
  // before it settles then.
  EXPECT_EQ(unsettled, (std::vector<size_t>{1, 2, 3, 2, 3, 2, 3}));
  ASSERT_TRUE(batch.Commit());
  EXPECT_TRUE(batch.empty());
  EXPECT_EQ(batch.unsettled(), 0u);
  EXPECT_EQ(batch.lockWaitMs(), RunBatch::kLockWaitMs);
  EXPECT_EQ(failures, 0);
  ASSERT_EQ(out.files.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(out.files[i].path, paths[i]);
    EXPECT_EQ(out.files[i].outcome, FileOutcome::kRewritten);
    EXPECT_EQ(ReadBytes(paths[i]), "new " + paths[i]);
  }
  EXPECT_EQ(EntriesOf(dir), paths.size());  // no copy left beside them
}

// A copy of the batch being installed cannot take its place, and the run
// stops there: the copies after it in that batch and the whole batch made
// meanwhile are taken back, in order; their files stay as they were.
TEST(RunBatchTest, AFailureInTheBatchInstalledAsideTakesBackEveryCopyAfterIt) {
  if (!FileSystem::Default().UsableFromTwoThreads()) GTEST_SKIP() << "one batch at a time";
  TempDir dir;
  const std::vector<std::string> paths = SixOldFiles(dir);
  RunOutcome out;
  int failures = 0;
  RunBatch batch(
      FileSystem::Default(), out,
      [&](FileReport& report, const Status& failure) {
        ++failures;
        report.outcome = FileOutcome::kReplaceFailed;
        report.status = failure;
        return false;
      },
      /*limit=*/3);
  ASSERT_TRUE(batch.Add(paths[0], FinishedCopy(paths[0], "new")));
  std::unique_ptr<Replacement> b = FinishedCopy(paths[1], "new");
  ::chmod(paths[1].c_str(), 0444);  // before its batch is handed over
  ASSERT_TRUE(batch.Add(paths[1], std::move(b)));
  ASSERT_TRUE(batch.Add(paths[2], FinishedCopy(paths[2], "new")));
  ASSERT_TRUE(batch.Add(paths[3], FinishedCopy(paths[3], "new")));
  ASSERT_TRUE(batch.Add(paths[4], FinishedCopy(paths[4], "new")));
  // The next batch is full: the one before is settled first, and stops.
  EXPECT_FALSE(batch.Add(paths[5], FinishedCopy(paths[5], "new")));
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(batch.empty());
  EXPECT_EQ(Outcomes(out),
            (std::vector<FileOutcome>{FileOutcome::kRewritten, FileOutcome::kReplaceFailed}));
  EXPECT_EQ(out.files[1].path, paths[1]);
  EXPECT_EQ(batch.dropped(), std::vector<std::string>(paths.begin() + 2, paths.end()));
  EXPECT_EQ(ReadBytes(paths[0]), "new");
  for (size_t i = 1; i < paths.size(); ++i) EXPECT_EQ(ReadBytes(paths[i]), "old") << paths[i];
  // The read-only file's copy stays beside it; no other.
  EXPECT_EQ(EntriesOf(dir), paths.size() + 1);
}

// The same failure where the run goes on: the rest of the batch being
// installed goes in before the next batch does.
TEST(RunBatchTest, AFailureInTheBatchInstalledAsideThatGoesOnInstallsTheRest) {
  if (!FileSystem::Default().UsableFromTwoThreads()) GTEST_SKIP() << "one batch at a time";
  TempDir dir;
  const std::vector<std::string> paths = SixOldFiles(dir);
  RunOutcome out;
  RunBatch batch(
      FileSystem::Default(), out,
      [](FileReport& report, const Status&) {
        report.outcome = FileOutcome::kSkipped;
        return true;
      },
      /*limit=*/3);
  ASSERT_TRUE(batch.Add(paths[0], FinishedCopy(paths[0], "new")));
  std::unique_ptr<Replacement> b = FinishedCopy(paths[1], "new");
  ::chmod(paths[1].c_str(), 0444);
  ASSERT_TRUE(batch.Add(paths[1], std::move(b)));
  for (size_t i = 2; i < paths.size(); ++i) {
    ASSERT_TRUE(batch.Add(paths[i], FinishedCopy(paths[i], "new")));
  }
  ASSERT_TRUE(batch.Commit());
  EXPECT_EQ(Outcomes(out),
            (std::vector<FileOutcome>{FileOutcome::kRewritten, FileOutcome::kSkipped,
                                      FileOutcome::kRewritten, FileOutcome::kRewritten,
                                      FileOutcome::kRewritten, FileOutcome::kRewritten}));
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(out.files[i].path, paths[i]);
    EXPECT_EQ(ReadBytes(paths[i]), i == 1 ? "old" : "new") << paths[i];
  }
}

class Told final : public RunObserver {
 public:
  void FileDone(const FileReport& report) override { paths.push_back(report.path); }
  std::vector<std::string> paths;
};

// A shift over several full batches, one installed while the next is
// made: every file shifted once, and each told once, in order.
TEST(RunBatchTest, AShiftOverSeveralBatchesTellsEachFileOnceInOrder) {
  TempDir dir;
  const std::string before = CrLf(testsupport::WrittenTab());
  const std::string after =
      CrLf(ShiftTabLines(testsupport::WrittenTab(), ShiftOffsets{1, 1}).lines);
  const size_t files = 2 * ReplaceBatch::FittingLimit() + 17;
  std::vector<std::string> paths;
  for (size_t i = 0; i < files; ++i) {
    paths.push_back(dir.Path("s" + std::to_string(10000 + i) + ".TAB"));
    WriteBytes(paths.back(), before);
  }
  Told told;
  RunContext context(FileSystem::Default(), {}, &told);
  TabRunResult r = RunShift(context, paths, ShiftOffsets{1, 1}, {});
  EXPECT_EQ(r.out.end, RunEnd::kCompleted);
  EXPECT_EQ(r.out.rewritten, static_cast<int>(files));
  EXPECT_EQ(told.paths, paths);
  ASSERT_EQ(r.out.files.size(), files);
  for (size_t i = 0; i < files; ++i) {
    EXPECT_EQ(r.out.files[i].path, paths[i]);
    EXPECT_EQ(ReadBytes(paths[i]), after) << paths[i];
  }
  EXPECT_EQ(EntriesOf(dir), files);
}

}  // namespace
}  // namespace planset
