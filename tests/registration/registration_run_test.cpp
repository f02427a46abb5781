// The run over a list of rasters (RegisterRasters) as the library gives it:
// a repeat is decided by the policy, each raster's report is told as it is
// settled, and a file system that fails at any step of one raster's file
// leaves every file whole and that raster reported.
#include "registration/registration_run.h"

#include <gtest/gtest.h>

#include "core/fs.h"
#include "tabfile/registration_file.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/real_files.h"
#include "tests/support/temp_dir.h"

namespace planset::raster {
namespace {

using testsupport::Fault;
using testsupport::FaultFileSystem;
using testsupport::FaultKind;
using testsupport::ReadBytes;
using testsupport::Step;
using testsupport::StepName;
using testsupport::TempDir;
using testsupport::WriteBytes;

class Told : public RunObserver {
 public:
  void FileDone(const FileReport& report) override { paths.push_back(report.path); }
  std::vector<std::string> paths;
};

RegisterRunOptions At(double x, double y) {
  RegisterRunOptions options;
  options.scale = 2000;
  options.dpi = 600;
  options.x = x;
  options.y = y;
  return options;
}

// a and b on one corner, c on a corner of its own (its list line's).
TEST(RegisterRastersRun, ThePolicyDecidesACornerAnotherRasterHas) {
  struct Case {
    RegisterRunPolicy::Repeat repeat;
    FileOutcome b;  // the report of b, the raster on a's corner
    bool bWritten;
    int registered;
  };
  const Case cases[] = {
      {RegisterRunPolicy::Repeat::kRegister, FileOutcome::kRewritten, true, 3},
      {RegisterRunPolicy::Repeat::kSkip, FileOutcome::kSkipped, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.repeat));
    TempDir dir;
    for (const char* name : {"a.tif", "b.tif", "c.tif"}) WriteBytes(dir.Path(name), "x");
    CornerListEntry line;
    line.raster = dir.Path("c.tif");
    line.x = "6125000";
    line.y = "1456000";
    const std::vector<RasterToRegister> rasters = {
        {dir.Path("a.tif"), {}}, {dir.Path("b.tif"), {}}, {dir.Path("c.tif"), line}};
    Told told;
    RunContext context(FileSystem::Default(), {}, &told);
    RegisterRunPolicy policy;
    policy.repeat = c.repeat;
    const RegisterRunResult result =
        RegisterRasters(context, rasters, At(6123000, 1456000), policy);
    const RunOutcome& out = result.out;

    EXPECT_EQ(out.end, RunEnd::kCompleted);
    ASSERT_EQ(out.files.size(), 3u);
    ASSERT_EQ(result.notes.size(), 3u);
    EXPECT_EQ(out.files[0].outcome, FileOutcome::kRewritten);
    EXPECT_EQ(out.files[1].path, dir.Path("b.tif"));
    EXPECT_EQ(out.files[1].outcome, c.b);
    EXPECT_EQ(out.files[2].outcome, FileOutcome::kRewritten);
    // The repeat names the raster that has the corner, decided or not.
    ASSERT_TRUE(result.notes[1].repeat.has_value());
    EXPECT_EQ(result.notes[1].repeat->kind, CornerRepeat::Kind::kCornerOfAnother);
    EXPECT_EQ(result.notes[1].repeat->otherRaster, dir.Path("a.tif"));
    EXPECT_EQ(result.notes[1].why, c.bWritten ? NotRegistered::kNone : NotRegistered::kRepeat);
    EXPECT_FALSE(result.notes[2].repeat.has_value());
    EXPECT_EQ(result.notes[2].tabPath, dir.Path("c.TAB"));
    EXPECT_EQ(PathExists(dir.Path("b.TAB")), c.bWritten);
    EXPECT_NE(ReadBytes(dir.Path("c.TAB")).find("(1456000,6125000) (0,11811)"), std::string::npos);
    EXPECT_EQ(result.registered, c.registered);
    EXPECT_EQ(told.paths,
              (std::vector<std::string>{dir.Path("a.tif"), dir.Path("b.tif"), dir.Path("c.tif")}));
  }
}

// The corner steps by the sheet's extent after every raster, as numbers:
// an arbitrary extent of 12.5 metres moves X by 12.5 each time.
TEST(RegisterRastersRun, TheCornerStepsByTheExtent) {
  TempDir dir;
  for (const char* name : {"a.tif", "b.tif", "c.tif"}) WriteBytes(dir.Path(name), "x");
  RegisterRunOptions options = At(100.25, 7);
  options.dx = 12.5;
  options.step = CornerStepAxis::kX;
  RunContext context(FileSystem::Default());
  const RegisterRunResult result = RegisterRasters(
      context, {{dir.Path("a.tif"), {}}, {dir.Path("b.tif"), {}}, {dir.Path("c.tif"), {}}},
      options);
  ASSERT_EQ(result.out.rewritten, 3);
  EXPECT_EQ(result.notes[2].cornerX, "125.25");
  // Point 4 is the lower-left corner: (Y, X).
  EXPECT_NE(ReadBytes(dir.Path("c.TAB")).find("(7,125.25) (0,"), std::string::npos)
      << ReadBytes(dir.Path("c.TAB"));
}

// A raster not registered: the policy passes over it or stops the run there.
TEST(RegisterRastersRun, ThePolicyStopsAtARasterWithoutCorner) {
  TempDir dir;
  for (const char* name : {"scan.tif", "6123-1456.tif", "6124-1456.tif"})
    WriteBytes(dir.Path(name), "x");
  RegisterRunOptions options;
  options.scale = 2000;
  options.dpi = 600;
  options.cornerFromName = NamePattern::Parse("{x}-{y}").value();
  // No corner given: the first raster whose name does not match has none
  // (a later one would take the corner as it stands).
  const std::vector<RasterToRegister> rasters = {
      {dir.Path("scan.tif"), {}}, {dir.Path("6123-1456.tif"), {}}, {dir.Path("6124-1456.tif"), {}}};
  for (FileDecision decision : {FileDecision::kSkip, FileDecision::kStopRun}) {
    SCOPED_TRACE(static_cast<int>(decision));
    RemoveFile(dir.Path("6124-1456.TAB"));
    RunContext context(FileSystem::Default());
    RegisterRunPolicy policy;
    policy.notDone = decision;
    const RegisterRunResult result = RegisterRasters(context, rasters, options, policy);
    ASSERT_GE(result.out.files.size(), 1u);
    EXPECT_EQ(result.out.files[0].outcome, FileOutcome::kRefused);
    EXPECT_EQ(result.notes[0].why, NotRegistered::kNoCorner);
    if (decision == FileDecision::kSkip) {
      EXPECT_EQ(result.out.end, RunEnd::kCompleted);
      EXPECT_EQ(result.out.files.size(), 3u);
      EXPECT_TRUE(PathExists(dir.Path("6124-1456.TAB")));
    } else {
      EXPECT_EQ(result.out.end, RunEnd::kStopped);
      EXPECT_EQ(result.out.files.size(), 1u);
      EXPECT_EQ(result.out.notReached,
                (std::vector<std::string>{dir.Path("6123-1456.tif"), dir.Path("6124-1456.tif")}));
      EXPECT_FALSE(PathExists(dir.Path("6124-1456.TAB")));
    }
  }
}

// The stop token is asked before each raster.
TEST(RegisterRastersRun, AStopBeforeARasterEndsTheRunThere) {
  TempDir dir;
  for (const char* name : {"a.tif", "b.tif"}) WriteBytes(dir.Path(name), "x");
  Told told;
  RunContext context(FileSystem::Default(), StopToken([&told] { return !told.paths.empty(); }),
                     &told);
  RegisterRunOptions options = At(0, 0);
  options.step = CornerStepAxis::kY;
  const RegisterRunResult result =
      RegisterRasters(context, {{dir.Path("a.tif"), {}}, {dir.Path("b.tif"), {}}}, options);
  EXPECT_EQ(result.out.end, RunEnd::kInterrupted);
  EXPECT_EQ(result.out.files.size(), 1u);
  EXPECT_EQ(result.out.notReached, std::vector<std::string>{dir.Path("b.tif")});
  EXPECT_FALSE(PathExists(dir.Path("b.TAB")));
}

// A failure at each step of the second raster's file (or a short write, or
// a full disk): that raster's earlier file stays as it was, its report is a
// failure naming the step, and the rasters before and after it are
// registered. A directory that cannot be synced after the rename leaves the
// file written: it is reported rewritten, not yet on the disk.
TEST(RegisterRastersRun, AFailureAtAnyStepLeavesTheFileWholeAndIsThatRastersReport) {
  struct Case {
    Step step;
    FaultKind kind;
  };
  const Case cases[] = {
      {Step::kBegin, FaultKind::kFail},     {Step::kCreateTemp, FaultKind::kFail},
      {Step::kWrite, FaultKind::kFail},     {Step::kWrite, FaultKind::kShortWrite},
      {Step::kWrite, FaultKind::kFullDisk}, {Step::kFinish, FaultKind::kFail},
      {Step::kRename, FaultKind::kFail},    {Step::kDirectorySync, FaultKind::kFail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(StepName(c.step)) + " " + std::to_string(static_cast<int>(c.kind)));
    TempDir dir;
    for (const char* name : {"a.tif", "b.tif", "c.tif"}) WriteBytes(dir.Path(name), "x");
    WriteBytes(dir.Path("b.TAB"), "earlier");
    FaultFileSystem files(FileSystem::Default());
    const std::string target = c.step == Step::kDirectorySync ? dir.path() : dir.Path("b.TAB");
    // The directory is synced once a file: its second sync is b's.
    files.Inject(Fault{c.step, c.step == Step::kDirectorySync ? 2 : 1, target, c.kind});
    Told told;
    RunContext context(files, {}, &told);
    RegisterRunOptions options = At(6123000, 1456000);
    options.step = CornerStepAxis::kX;
    const RegisterRunResult result = RegisterRasters(
        context, {{dir.Path("a.tif"), {}}, {dir.Path("b.tif"), {}}, {dir.Path("c.tif"), {}}},
        options);
    ASSERT_EQ(result.out.files.size(), 3u);
    EXPECT_EQ(told.paths.size(), 3u);
    EXPECT_EQ(files.injected() > 0, true);
    const FileReport& b = result.out.files[1];
    if (c.kind == FaultKind::kFullDisk) {
      // The disk stays full: the rasters from b on fail alike.
      EXPECT_EQ(result.out.files[0].outcome, FileOutcome::kRewritten);
      EXPECT_EQ(b.outcome, FileOutcome::kFailed);
      EXPECT_EQ(ReadBytes(dir.Path("b.TAB")), "earlier");
      EXPECT_FALSE(PathExists(dir.Path("c.TAB")));
      continue;
    }
    const bool inPlace = c.step == Step::kDirectorySync;
    if (inPlace) {
      // The file is in place before the directory is synced: its new
      // content whole, registered and counted, reported not yet on the disk.
      EXPECT_EQ(b.outcome, FileOutcome::kNotDurable);
      EXPECT_NE(ReadBytes(dir.Path("b.TAB")).find("File \"b.tif\""), std::string::npos);
      EXPECT_EQ(result.notes[1].why, NotRegistered::kNone);
    } else {
      EXPECT_EQ(b.outcome, FileOutcome::kFailed);
      EXPECT_EQ(ReadBytes(dir.Path("b.TAB")), "earlier");
      EXPECT_EQ(result.notes[1].why, NotRegistered::kWriteFailed);
    }
    EXPECT_NE(b.status.message().find(std::string("injected ") + StepName(c.step)),
              std::string::npos)
        << b.status.message();
    EXPECT_EQ(result.out.files[0].outcome, FileOutcome::kRewritten);
    EXPECT_EQ(result.out.files[2].outcome, FileOutcome::kRewritten);
    EXPECT_NE(ReadBytes(dir.Path("c.TAB")).find("File \"c.tif\""), std::string::npos);
    EXPECT_EQ(result.registered, inPlace ? 3 : 2);
    EXPECT_EQ(result.out.rewritten, inPlace ? 3 : 2);
    // No copy is left beside the files, but where the rename failed: the
    // finished copy stays beside b, as the file layer leaves it.
    Result<std::vector<DirectoryEntry>> entries = FileSystem::Default().List(dir.path());
    ASSERT_TRUE(entries.ok());
    EXPECT_EQ(entries.value().size(), c.step == Step::kRename ? 7u : 6u);
  }
}

}  // namespace
}  // namespace planset::raster
