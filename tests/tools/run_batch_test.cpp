// A run's reports when a batch of finished copies is committed, and when a
// copy cannot take its file's place.
#include "tools/run_batch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace planset {
namespace {

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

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
  EXPECT_EQ(out.files[2].path, paths[1]);
  EXPECT_EQ(batch.dropped(), std::vector<std::string>{paths[2]});
  EXPECT_EQ(ReadBytes(paths[0]), "new");
  EXPECT_EQ(ReadBytes(paths[1]), "old");
  EXPECT_EQ(ReadBytes(paths[2]), "old");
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

}  // namespace
}  // namespace planset
