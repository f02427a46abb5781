// The shift, the raster type change and the re-registration on a file
// system that fails at one
// step of one file (tests/support/fault_file_system.h): whatever the step,
// every file ends whole — its old content or its complete new one — its
// report says which, the failed file's report names the step, and the files
// the failure did not concern are done (by the run, or by a rerun over the
// files a stopped run did not do).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/file/file.h"
#include "core/file/replace_batch.h"
#include "core/run_context.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/tab_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/catalog_index.h"
#include "tools/raster_type.h"
#include "tools/reregister.h"
#include "tools/shift.h"
#include "tools/tab_rewrite.h"

namespace planset {
namespace {

using testsupport::CrLf;
using testsupport::Fault;
using testsupport::FaultFileSystem;
using testsupport::FaultKind;
using testsupport::MemoryFileSystem;
using testsupport::ReadBytes;
using testsupport::Step;
using testsupport::StepName;
using testsupport::TempDir;
using testsupport::WriteBytes;

// Collects what the observer is told.
class Told : public RunObserver {
 public:
  void FileDone(const FileReport& report) override { reports.push_back(report); }
  std::vector<FileReport> reports;
};

// Every decision passes over the file, so that a failure of one file leaves
// the others to the run.
TabRunPolicy PassOver() {
  TabRunPolicy policy;
  auto skip = [](const FileReport&) { return FileDecision::kSkip; };
  policy.refused = skip;
  policy.failed = skip;
  policy.readOnly = skip;
  return policy;
}

bool HoldsNewContent(FileOutcome outcome) {
  return outcome == FileOutcome::kRewritten || outcome == FileOutcome::kNotDurable;
}

struct Tool {
  const char* name;
  TabRunResult (*run)(RunContext&, const std::vector<std::string>&);
  std::string (*after)();  // a written file's content after the tool
};

TabRunResult Shift(RunContext& context, const std::vector<std::string>& paths) {
  return RunShift(context, paths, ShiftOffsets{1, 0}, PassOver());
}
std::string Shifted() { return CrLf(ShiftTabLines(testsupport::WrittenTab(), {1, 0}).lines); }
TabRunResult Retype(RunContext& context, const std::vector<std::string>& paths) {
  return RunRasterTypeChange(context, paths, RasterTypeChoice{5, false}, PassOver());
}
std::string Retyped() {
  return CrLf(RasterTypeTabLines(testsupport::WrittenTab(), RasterTypeChoice{5, false}).lines);
}

struct Injection {
  Step step;
  FaultKind kind;
};

const Injection kInjections[] = {
    {Step::kBegin, FaultKind::kFail},       {Step::kRead, FaultKind::kFail},
    {Step::kCreateTemp, FaultKind::kFail},  {Step::kWrite, FaultKind::kFail},
    {Step::kWrite, FaultKind::kShortWrite}, {Step::kWrite, FaultKind::kFullDisk},
    {Step::kFinish, FaultKind::kFail},      {Step::kRename, FaultKind::kFail},
    {Step::kSync, FaultKind::kFail},        {Step::kDirectorySync, FaultKind::kFail},
};

// A step of no one file fails for the batch the file is in.
bool OfOneFile(Step step) { return step != Step::kSync && step != Step::kDirectorySync; }

// Checks that each of `paths` is whole and its report agrees, and that the
// observer was told each report once. Returns the paths not done.
std::set<std::string> CheckWhole(const std::vector<std::string>& paths, const TabRunResult& result,
                                 const Told& told, const std::string& before,
                                 const std::string& after) {
  std::map<std::string, const FileReport*> by;
  for (const auto& f : result.out.files) by[f.path] = &f;
  std::set<std::string> notDone;
  for (const auto& p : paths) {
    std::string now = ReadBytes(p);
    auto it = by.find(p);
    const bool done = it != by.end() && HoldsNewContent(it->second->outcome);
    EXPECT_EQ(now, done ? after : before) << p;
    if (!done) notDone.insert(p);
  }
  EXPECT_EQ(told.reports.size(), result.out.files.size());
  std::set<std::string> toldOnce;
  for (const auto& r : told.reports) EXPECT_TRUE(toldOnce.insert(r.path).second) << r.path;
  return notDone;
}

TEST(FaultInjection, EachStepOfEachToolLeavesTheFileWholeAndSaysWhichStepFailed) {
  const Tool tools[] = {{"shift", Shift, Shifted}, {"retype", Retype, Retyped}};
  const std::string before = CrLf(testsupport::WrittenTab());
  for (const Tool& tool : tools) {
    for (const Injection& in : kInjections) {
      SCOPED_TRACE(std::string(tool.name) + ", " + StepName(in.step) +
                   (in.kind == FaultKind::kShortWrite ? " (short)"
                    : in.kind == FaultKind::kFullDisk ? " (full disk)"
                                                      : ""));
      TempDir dir;
      std::vector<std::string> paths;
      for (const char* name : {"a.TAB", "b.TAB", "c.TAB"}) {
        paths.push_back(dir.Path(name));
        WriteBytes(paths.back(), before);
      }
      FaultFileSystem files(FileSystem::Default());
      files.Inject(Fault{in.step, 1, OfOneFile(in.step) ? paths[1] : std::string(), in.kind});
      Told told;
      RunContext context(files, StopToken([] { return false; }), &told);
      TabRunResult result = tool.run(context, paths);
      EXPECT_GE(files.injected(), 1);

      std::set<std::string> notDone = CheckWhole(paths, result, told, before, tool.after());
      // b's report (a batch's: every file of it) names the failed step.
      const FileReport* b = nullptr;
      for (const auto& f : result.out.files) {
        if (f.path == paths[1]) b = &f;
      }
      ASSERT_NE(b, nullptr);
      EXPECT_NE(b->outcome, FileOutcome::kRewritten);
      EXPECT_NE(b->status.message().find(std::string("injected ") + StepName(in.step)),
                std::string::npos)
          << b->status.message();
      // A full disk fails every file after b as well; otherwise a and c
      // are done by the run or by a rerun over what it did not do.
      if (in.kind == FaultKind::kFullDisk) {
        EXPECT_EQ(notDone, (std::set<std::string>{paths[1], paths[2]}));
      } else {
        std::vector<std::string> rest;
        for (const auto& p : paths) {
          if (notDone.count(p) != 0 && p != paths[1]) rest.push_back(p);
        }
        FaultFileSystem clean(FileSystem::Default());
        Told toldAgain;
        RunContext again(clean, StopToken([] { return false; }), &toldAgain);
        TabRunResult rerun = tool.run(again, rest);
        EXPECT_EQ(rerun.out.end, RunEnd::kCompleted);
        EXPECT_EQ(ReadBytes(paths[0]), tool.after());
        EXPECT_EQ(ReadBytes(paths[2]), tool.after());
      }
      // No copy stays behind, but where the rename failed: the finished
      // copy is left beside the file, as the file layer leaves it.
      std::vector<std::string> left = {"a.TAB", "b.TAB", "c.TAB"};
      if (in.step == Step::kRename) {
        left.insert(left.begin() + 2, "b.tmp");
        EXPECT_EQ(ReadBytes(dir.Path("b.tmp")), tool.after());
      }
      EXPECT_EQ(testsupport::Names(dir), left);
    }
  }
}

// The re-registration with the window's rules (a file that cannot be
// opened or read is passed over, a copy that cannot be written ends the
// run): the same steps, the catalog read on the same file system.
TEST(FaultInjection, EachStepOfTheReregistrationLeavesTheFileWholeAndSaysWhichStepFailed) {
  const std::vector<std::string> catalogLines = {"p1 6124000 1456000 6124005 1456007"};
  const std::string before = CrLf(testsupport::WrittenTab());
  const std::string after = CrLf(
      ReregisterTabLines(testsupport::WrittenTab(), CatalogIndex::FromLines(catalogLines)).lines);
  ASSERT_NE(after, before);
  for (const Injection& in : kInjections) {
    SCOPED_TRACE(std::string(StepName(in.step)) + (in.kind == FaultKind::kShortWrite ? " (short)"
                                                   : in.kind == FaultKind::kFullDisk
                                                       ? " (full disk)"
                                                       : ""));
    TempDir dir;
    std::vector<std::string> paths;
    for (const char* name : {"a.TAB", "b.TAB", "c.TAB"}) {
      paths.push_back(dir.Path(name));
      WriteBytes(paths.back(), before);
    }
    const std::string catalog = dir.Path("kat.txt");
    WriteBytes(catalog, CrLf(catalogLines));
    FaultFileSystem files(FileSystem::Default());
    files.Inject(Fault{in.step, 1, OfOneFile(in.step) ? paths[1] : std::string(), in.kind});
    Told told;
    RunContext context(files, StopToken([] { return false; }), &told);
    ReregisterResult result = RunReregister(context, paths, catalog, ReregisterPolicy{});
    EXPECT_GE(files.injected(), 1);
    EXPECT_EQ(result.run.stop == TabRunStop::kNone, result.run.out.end == RunEnd::kCompleted);

    std::set<std::string> notDone = CheckWhole(paths, result.run, told, before, after);
    const FileReport* b = nullptr;
    for (const auto& f : result.run.out.files) {
      if (f.path == paths[1]) b = &f;
    }
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->outcome, FileOutcome::kRewritten);
    EXPECT_NE(b->status.message().find(std::string("injected ") + StepName(in.step)),
              std::string::npos)
        << b->status.message();
    // Whatever was not done (b, and what a stopped run did not reach) a
    // rerun on a sound file system does, b included.
    std::vector<std::string> rest(notDone.begin(), notDone.end());
    Told toldAgain;
    RunContext again(FileSystem::Default(), StopToken([] { return false; }), &toldAgain);
    ReregisterResult rerun = RunReregister(again, rest, catalog, ReregisterPolicy{});
    EXPECT_EQ(rerun.run.out.end, RunEnd::kCompleted);
    EXPECT_EQ(rerun.run.out.rewritten, static_cast<int>(rest.size()));
    for (const auto& p : paths) EXPECT_EQ(ReadBytes(p), after) << p;
    // No copy stays behind but the run's own name beside the catalog, which
    // the window has always left empty when the last file took none.
    std::vector<std::string> names = testsupport::Names(dir);
    std::erase(names, "kat.Tmp");
    // A failed rename leaves b's finished copy beside it, under a name of
    // its own (the run's name was taken).
    if (in.step == Step::kRename) {
      auto copy = std::find_if(names.begin(), names.end(), [](const std::string& n) {
        return n.starts_with("b.TAB.") && n.ends_with(".tmp");
      });
      ASSERT_NE(copy, names.end());
      EXPECT_EQ(ReadBytes(dir.Path(*copy)), after);
      names.erase(copy);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a.TAB", "b.TAB", "c.TAB", "kat.txt"}));
  }
}

// One file replaced alone (the shift's and the re-registration's one-file
// steps) says what a batch says of it: a directory that cannot be forced
// to the disk after the rename leaves the file rewritten, not yet durable;
// a rename that fails leaves the file old and the finished copy beside it.
TEST(FaultInjection, OneFileAloneIsReportedAsInABatch) {
  const std::vector<std::string> catalogLines = {"p1 6124000 1456000 6124005 1456007"};
  const CatalogIndex catalog = CatalogIndex::FromLines(catalogLines);
  const std::string before = CrLf(testsupport::WrittenTab());
  struct Way {
    const char* what;
    std::string after;
    // The file's outcome, and where the run's copy would be.
    std::pair<FileOutcome, std::string> (*run)(FileSystem&, const std::string& path,
                                               const CatalogIndex&);
  };
  const Way ways[] = {
      {"shift, one file alone", Shifted(),
       [](FileSystem& files, const std::string& path, const CatalogIndex&) {
         ShiftTransform t(ShiftOffsets{1, 0});
         RewriteOutcome r = TabRewrite(files, path, t);
         return std::make_pair(r.result, TemporaryPathFor(path));
       }},
      {"shift, a batched run", Shifted(),
       [](FileSystem& files, const std::string& path, const CatalogIndex&) {
         RunContext context(files, StopToken([] { return false; }));
         TabRunResult r = Shift(context, {path});
         return std::make_pair(r.out.files.at(0).outcome, TemporaryPathFor(path));
       }},
      {"re-registration, one file alone",
       CrLf(ReregisterTabLines(testsupport::WrittenTab(), catalog).lines),
       [](FileSystem& files, const std::string& path, const CatalogIndex& index) {
         const std::string temp = path + ".copy";
         return std::make_pair(ReregisterFile(files, path, temp, index).outcome, temp);
       }},
  };
  for (const Way& way : ways) {
    for (Step step : {Step::kDirectorySync, Step::kRename}) {
      SCOPED_TRACE(std::string(way.what) + ", " + StepName(step));
      TempDir dir;
      const std::string a = dir.Path("a.TAB");
      WriteBytes(a, before);
      FaultFileSystem files(FileSystem::Default());
      files.Inject(Fault{step, 1, step == Step::kRename ? a : std::string(), FaultKind::kFail});
      auto [outcome, copy] = way.run(files, a, catalog);
      EXPECT_EQ(files.injected(), 1);
      if (step == Step::kDirectorySync) {
        EXPECT_EQ(outcome, FileOutcome::kNotDurable);
        EXPECT_EQ(ReadBytes(a), way.after);
        EXPECT_EQ(testsupport::Names(dir), (std::vector<std::string>{"a.TAB"}));
      } else {
        EXPECT_FALSE(HoldsNewContent(outcome));
        EXPECT_EQ(ReadBytes(a), before);
        EXPECT_EQ(ReadBytes(copy), way.after);
      }
    }
  }
}

// A catalog that cannot be opened or read ends the run before any file:
// every file is as it was, and the reason names the step.
TEST(FaultInjection, ACatalogThatCannotBeReadTakesUpNoFile) {
  const std::string before = CrLf(testsupport::WrittenTab());
  for (Step step : {Step::kOpen, Step::kRead}) {
    SCOPED_TRACE(StepName(step));
    TempDir dir;
    const std::string a = dir.Path("a.TAB");
    WriteBytes(a, before);
    const std::string catalog = dir.Path("kat.txt");
    WriteBytes(catalog, "p1 6124000 1456000 6124005 1456007\r\n");
    FaultFileSystem files(FileSystem::Default());
    files.Inject(Fault{step, 1, catalog, FaultKind::kFail});
    Told told;
    RunContext context(files, StopToken([] { return false; }), &told);
    ReregisterResult result = RunReregister(context, {a}, catalog);
    EXPECT_EQ(result.run.stop, TabRunStop::kNoCatalog);
    EXPECT_EQ(result.run.out.end, RunEnd::kStopped);
    EXPECT_TRUE(result.run.out.files.empty());
    EXPECT_TRUE(told.reports.empty());
    EXPECT_NE(result.catalog.message().find(std::string("injected ") + StepName(step)),
              std::string::npos)
        << result.catalog.message();
    EXPECT_EQ(ReadBytes(a), before);
  }
}

// A run over many files in memory, of a tool whose content after k runs is
// content(k).
struct BulkTool {
  const char* name;
  TabRunResult (*run)(RunContext&, const std::vector<std::string>&);
  std::string (*content)(int runs);
  bool withCatalog;  // reads the catalog kBulkCatalog
};

const std::string kBulkCatalog = "/archive/kat.txt";
const std::vector<std::string> kBulkCatalogLines = {"p1 6124000 1456000 6124005 1456007"};

std::string ShiftedTimes(int k) {
  return CrLf(k == 0 ? testsupport::WrittenTab()
                     : ShiftTabLines(testsupport::WrittenTab(), ShiftOffsets{double(k), 0}).lines);
}
// Re-registration gives every file the catalog's corner: once or many times,
// the same content.
std::string ReregisteredTimes(int k) {
  return CrLf(k == 0 ? testsupport::WrittenTab()
                     : ReregisterTabLines(testsupport::WrittenTab(),
                                          CatalogIndex::FromLines(kBulkCatalogLines))
                           .lines);
}
TabRunResult ReregisterPassingOver(RunContext& context, const std::vector<std::string>& paths) {
  ReregisterPolicy policy;
  policy.failed = FileDecision::kSkip;
  policy.catalogError = FileDecision::kSkip;
  policy.readOnly = FileDecision::kSkip;
  ReregisterResult result = RunReregister(context, paths, kBulkCatalog, policy);
  EXPECT_TRUE(result.catalog.ok()) << result.catalog.message();
  return std::move(result.run);
}

// 2,000 files (in memory), one failure at a random step of a random file,
// 200 times over the same files, for the shift and the re-registration: each
// time every file is whole, the failed one's report names the step, and
// after a rerun over what a stopped run did not do every other file has been
// done once more.
TEST(FaultInjection, ARandomFailureInARunOverTwoThousandFiles) {
  constexpr size_t kFiles = 2000;
  constexpr int kRuns = 200;
  const BulkTool tools[] = {{"shift", Shift, ShiftedTimes, false},
                            {"reregister", ReregisterPassingOver, ReregisteredTimes, true}};
  ASSERT_NE(ReregisteredTimes(1), ReregisteredTimes(0));
  for (const BulkTool& tool : tools) {
    SCOPED_TRACE(tool.name);
    MemoryFileSystem memory;
    if (tool.withCatalog) memory.Put(kBulkCatalog, CrLf(kBulkCatalogLines));
    std::vector<std::string> paths;
    std::vector<int> done(kFiles, 0);  // how often each file has been done
    for (size_t i = 0; i < kFiles; ++i) {
      paths.push_back("/archive/s" + std::to_string(10000 + i) + ".TAB");
      memory.Put(paths.back(), tool.content(0));
    }
    std::map<int, std::string> contentOf;  // by count of runs
    auto content = [&](int k) -> const std::string& {
      auto it = contentOf.find(k);
      if (it == contentOf.end()) it = contentOf.emplace(k, tool.content(k)).first;
      return it->second;
    };
    std::mt19937 random(20261224);
    FaultFileSystem files(memory);
    int stopped = 0;
    for (int run = 0; run < kRuns; ++run) {
      // Not the full disk: every later file fails too (the tests above).
      Injection in;
      do {
        in = kInjections[random() % std::size(kInjections)];
      } while (in.kind == FaultKind::kFullDisk);
      const size_t victim = random() % kFiles;
      // A batch step fails at the commit of the victim's batch.
      const int nth =
          OfOneFile(in.step) ? 1 : static_cast<int>(victim / ReplaceBatch::kDefaultLimit) + 1;
      files.Inject(
          Fault{in.step, nth, OfOneFile(in.step) ? paths[victim] : std::string(), in.kind});
      SCOPED_TRACE("run " + std::to_string(run) + ": " + StepName(in.step) + " at file " +
                   std::to_string(victim));
      Told told;
      RunContext context(files, StopToken([] { return false; }), &told);
      TabRunResult result = tool.run(context, paths);
      ASSERT_EQ(files.injected(), 1);

      std::map<std::string, const FileReport*> by;
      for (const auto& f : result.out.files) by[f.path] = &f;
      std::vector<std::string> rest;
      for (size_t i = 0; i < kFiles; ++i) {
        auto it = by.find(paths[i]);
        const bool holdsNew = it != by.end() && HoldsNewContent(it->second->outcome);
        if (holdsNew) ++done[i];
        ASSERT_EQ(memory.Get(paths[i]), content(done[i])) << paths[i];
        if (!holdsNew && i != victim) rest.push_back(paths[i]);
      }
      // The failed file's report (its batch's, for a batch step) names the step.
      ASSERT_TRUE(by.count(paths[victim]) == 1 &&
                  by[paths[victim]]->outcome != FileOutcome::kRewritten);
      EXPECT_NE(
          by[paths[victim]]->status.message().find(std::string("injected ") + StepName(in.step)),
          std::string::npos)
          << by[paths[victim]]->status.message();
      EXPECT_EQ(told.reports.size(), result.out.files.size());
      if (result.out.end == RunEnd::kStopped) ++stopped;
      if (rest.empty()) continue;
      // The files a stopped run did not do (a rename, or a batch that could
      // not be made durable, stops it): a rerun does them, and only them.
      files.Inject(std::vector<Fault>{});
      RunContext again(files, StopToken([] { return false; }));
      TabRunResult rerun = tool.run(again, rest);
      ASSERT_EQ(rerun.out.end, RunEnd::kCompleted);
      std::set<std::string> redone(rest.begin(), rest.end());
      for (const auto& f : rerun.out.files) {
        EXPECT_TRUE(HoldsNewContent(f.outcome)) << f.path;
        EXPECT_EQ(redone.count(f.path), 1u) << f.path;
      }
      for (size_t i = 0; i < kFiles; ++i) {
        if (redone.count(paths[i]) != 0) ++done[i];
      }
    }
    // Every file holds what its count of runs says, and each was done in
    // every run except those in which it was the one that failed.
    for (size_t i = 0; i < kFiles; ++i) {
      ASSERT_EQ(memory.Get(paths[i]), content(done[i])) << paths[i];
      EXPECT_GE(done[i], 1);
    }
    EXPECT_EQ(memory.size(), kFiles + (tool.withCatalog ? 1 : 0));  // no copy stays behind
    std::printf("[fault] %s: %d runs over %zu files, %d stopped by their failure\n", tool.name,
                kRuns, kFiles, stopped);
  }
}

}  // namespace
}  // namespace planset
