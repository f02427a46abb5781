// The sheet index as a run: on the file system it is given, each of its
// files told as it is put in place, a failure at one file leaving the files
// before it and the failed one whole, a stop request heard.
#include "archive/sheet_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "archive/archive_check.h"
#include "core/run_context.h"
#include "tests/support/archive_fixture.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/process.h"
#include "tests/support/run_context.h"
#include "tests/support/temp_dir.h"

namespace planset::archive {
namespace {

using testsupport::Count;
using testsupport::Fault;
using testsupport::FaultFileSystem;
using testsupport::FaultKind;
using testsupport::NamesIn;
using testsupport::ProcessResult;
using testsupport::ReadBytes;
using testsupport::RunProcess;
using testsupport::Step;
using testsupport::TempDir;
using testsupport::WriteBytes;

class Told : public RunObserver {
 public:
  void FileDone(const FileReport& report) override { paths.push_back(report.path); }
  std::vector<std::string> paths;
};

// The checked sheet archive of tests/support/archive_fixture.h in `dir`/arch.
ArchiveReport CheckedArchive(const TempDir& dir) {
  std::filesystem::create_directory(testsupport::FsPath(dir.Path("arch")));
  testsupport::MakeSheetArchive(dir.Path("arch"));
  Result<ArchiveReport> checked = CheckArchive(Context(), {{dir.Path("arch")}, false, false});
  EXPECT_TRUE(checked.ok());
  return checked.ok() ? checked.value() : ArchiveReport{};
}

// A MapInfo table is four files, put in place in the order of their names.
const std::vector<std::string> kTableFiles = {"sheets.dat", "sheets.id", "sheets.map",
                                              "sheets.tab"};

class SheetIndexRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SheetIndexAvailable()) GTEST_SKIP() << "no GDAL in this build or on this machine";
    report_ = CheckedArchive(dir_);
    ASSERT_FALSE(report_.sheets.empty());
  }
  std::string Out(const std::string& name) const { return dir_.Path("out/" + name); }
  std::vector<std::string> Targets() const {
    std::vector<std::string> t;
    for (const auto& n : kTableFiles) t.push_back(Out(n));
    return t;
  }

  TempDir dir_;
  ArchiveReport report_;
};

TEST_F(SheetIndexRun, EachFileToldAsItIsPutInPlace) {
  std::filesystem::create_directory(testsupport::FsPath(dir_.Path("out")));
  FaultFileSystem files(FileSystem::Default());
  Told told;
  RunContext context(files, StopToken([] { return false; }), &told);
  Result<RunOutcome> run = WriteSheetIndex(context, report_, Out("sheets.tab"), /*inMemory=*/false);
  ASSERT_TRUE(run.ok()) << run.status().message();
  EXPECT_EQ(run.value().end, RunEnd::kCompleted);
  EXPECT_EQ(run.value().rewritten, static_cast<int>(kTableFiles.size()));
  EXPECT_EQ(told.paths, Targets());
  for (const FileReport& f : run.value().files)
    EXPECT_EQ(f.outcome, FileOutcome::kRewritten) << f.path;
  // The files went through the file system given: its replace of each.
  EXPECT_EQ(NamesIn(dir_.Path("out")), kTableFiles);
}

// A failure at any step of the second file: the first is in place, the
// second holds what it held before, the rest are not reached, and the
// second's report names the step.
TEST_F(SheetIndexRun, AFailureAtAFileStopsTheRunThereAndLeavesItWhole) {
  for (Step step : {Step::kBegin, Step::kCreateTemp, Step::kWrite, Step::kFinish, Step::kRename}) {
    SCOPED_TRACE(testsupport::StepName(step));
    std::filesystem::remove_all(testsupport::FsPath(dir_.Path("out")));
    std::filesystem::create_directory(testsupport::FsPath(dir_.Path("out")));
    WriteBytes(Out(kTableFiles[1]), "earlier");
    FaultFileSystem files(FileSystem::Default());
    files.Inject({Fault{step, 1, Out(kTableFiles[1]), FaultKind::kFail}});
    Told told;
    RunContext context(files, StopToken([] { return false; }), &told);
    Result<RunOutcome> run =
        WriteSheetIndex(context, report_, Out("sheets.tab"), /*inMemory=*/false);
    ASSERT_TRUE(run.ok()) << run.status().message();
    const RunOutcome& o = run.value();
    EXPECT_EQ(o.end, RunEnd::kStopped);
    ASSERT_EQ(o.files.size(), 2u);
    EXPECT_EQ(o.files[0].outcome, FileOutcome::kRewritten);
    EXPECT_EQ(o.files[1].outcome, FileOutcome::kFailed);
    EXPECT_NE(
        o.files[1].status.message().find(std::string("injected ") + testsupport::StepName(step)),
        std::string::npos)
        << o.files[1].status.message();
    EXPECT_EQ(o.notReached, (std::vector<std::string>{Out(kTableFiles[2]), Out(kTableFiles[3])}));
    EXPECT_EQ(told.paths, (std::vector<std::string>{Out(kTableFiles[0]), Out(kTableFiles[1])}));
    EXPECT_EQ(ReadBytes(Out(kTableFiles[1])), "earlier");
    // No copy and no private directory of OGR's stays behind, but where the
    // rename failed: the finished copy is left beside the file, as the file
    // layer leaves it.
    std::vector<std::string> names = NamesIn(dir_.Path("out"));
    if (step == Step::kRename) {
      auto copy = std::find_if(names.begin(), names.end(), [](const std::string& n) {
        return n.starts_with(kTableFiles[1] + ".") && n.ends_with(".tmp");
      });
      ASSERT_NE(copy, names.end());
      EXPECT_NE(ReadBytes(dir_.Path("out/" + *copy)), "earlier");
      names.erase(copy);
    }
    EXPECT_EQ(names, (std::vector<std::string>{kTableFiles[0], kTableFiles[1]}));
  }
}

// A stop request before the first file writes nothing; one after a file
// leaves that file and names the rest as not reached.
TEST_F(SheetIndexRun, AStopRequestEndsTheRunAtAFilesBorder) {
  for (size_t after : {size_t{0}, size_t{1}}) {
    SCOPED_TRACE("stop after " + std::to_string(after) + " files");
    std::filesystem::remove_all(testsupport::FsPath(dir_.Path("out")));
    std::filesystem::create_directory(testsupport::FsPath(dir_.Path("out")));
    Told told;
    RunContext context(FileSystem::Default(), StopToken([&] { return told.paths.size() >= after; }),
                       &told);
    Result<RunOutcome> run =
        WriteSheetIndex(context, report_, Out("sheets.tab"), /*inMemory=*/false);
    ASSERT_TRUE(run.ok()) << run.status().message();
    EXPECT_EQ(run.value().end, RunEnd::kInterrupted);
    EXPECT_EQ(run.value().files.size(), after);
    std::vector<std::string> written(kTableFiles.begin(),
                                     kTableFiles.begin() + static_cast<long>(after));
    EXPECT_EQ(NamesIn(dir_.Path("out")), written);
    // Before the first file nothing was taken up; after it, the rest wait.
    EXPECT_EQ(run.value().notReached.size(), after == 0 ? 0 : kTableFiles.size() - after);
  }
}

// `sheets` sheets of 250 m in rows of `columns`; every seventh in degrees,
// far from the others, as in a mixed archive.
ArchiveReport GridReport(size_t sheets, size_t columns) {
  ArchiveReport report;
  for (size_t i = 0; i < sheets; ++i) {
    SheetFile s;
    s.kind = SheetFile::Kind::kSheet;
    s.tabPath = "arch/s" + std::to_string(i) + ".TAB";
    s.rasterName = "s" + std::to_string(i) + ".tif";
    double x = 1400000.0 + 250.0 * static_cast<double>(i % columns);
    double y = 6000000.0 + 250.0 * static_cast<double>(i / columns);
    double side = 250;
    if (i % 7 == 6) {
      x = 37 + static_cast<double>(i % columns) / 100;
      y = 55 + static_cast<double>(i / columns) / 100;
      side = 0.01;
    }
    s.footprint = {{x, y + side}, {x + side, y + side}, {x + side, y}, {x, y}};
    report.sheets.push_back(s);
  }
  // Every fifth sheet with a problem or two, every third with its raster's
  // size.
  report.problemsOfSheet.assign(sheets, {});
  for (size_t i = 0; i < sheets; i += 5) {
    for (ProblemKind kind : {ProblemKind::kOverlap, ProblemKind::kMissingRaster}) {
      if (kind == ProblemKind::kMissingRaster && i % 10 != 0) continue;
      Problem p;
      p.kind = kind;
      p.sheets = {i};
      report.problemsOfSheet[i].push_back(report.problems.size());
      report.problems.push_back(p);
    }
  }
  for (size_t i = 0; i < sheets; i += 3) report.sheets[i].rasterSize = PixelSize{5906, 5906};
  return report;
}

// The GeoPackage's rows, written through SQLite into the file OGR made, are
// what OGR itself writes: OGR's copy of the file (ogr2ogr, which reads each
// feature and writes it anew) has the same rows, geometry bytes and all, the
// same feature count and extent; GDAL's own validation of GeoPackages finds
// nothing. The fixture archive's sheets (with their problems, no raster
// sizes), and more sheets than the rows made ahead of the inserts are held
// at a time.
TEST(SheetIndexGeoPackage, ItsRowsAreThoseOgrWrites) {
  if (!SheetIndexAvailable()) GTEST_SKIP() << "no GDAL in this build or on this machine";
  TempDir dir;
  for (const ArchiveReport& report : {CheckedArchive(dir), GridReport(9000, 100)}) {
    SCOPED_TRACE(std::to_string(report.sheets.size()) + " sheets");
    ASSERT_FALSE(report.sheets.empty());
    std::filesystem::remove_all(testsupport::FsPath(dir.Path("out")));
    std::filesystem::create_directory(testsupport::FsPath(dir.Path("out")));
    const std::string ours = dir.Path("out/sheets.gpkg"), copy = dir.Path("out/copy.gpkg");
    Result<RunOutcome> run = WriteSheetIndex(Context(), report, ours, false);
    ASSERT_TRUE(run.ok()) << run.status().message();
    ASSERT_EQ(run.value().end, RunEnd::kCompleted);
    ProcessResult copied =
        RunProcess({"/usr/bin/ogr2ogr", "-f", "GPKG", "-preserve_fid", copy, ours});
    ASSERT_EQ(copied.status, 0) << copied.err;

    auto sql = [&](const std::string& file, const std::string& query) {
      ProcessResult r = RunProcess({"/usr/bin/ogrinfo", "-ro", "-q", "-sql", query, file});
      EXPECT_EQ(r.status, 0) << r.err;
      return r.out;
    };
    const std::string rows =
        "SELECT fid, hex(geom) AS g, raster, tab_path, corner_x, corner_y, dx, dy, m_per_px, "
        "px_w, px_h, raster_w, raster_h, problems, codes FROM sheets ORDER BY fid";
    const std::string written = sql(ours, rows);
    EXPECT_EQ(written, sql(copy, rows));
    EXPECT_EQ(Count(written, "OGRFeature("), report.sheets.size());
    EXPECT_NE(written.find("problems (String) = перекрытие"), std::string::npos);
    const std::string layer =
        "SELECT c.min_x, c.min_y, c.max_x, c.max_y, o.feature_count FROM "
        "gpkg_contents c JOIN gpkg_ogr_contents o USING (table_name)";
    EXPECT_EQ(sql(ours, layer), sql(copy, layer));
    EXPECT_NE(sql(ours, layer)
                  .find("feature_count (Integer64) = " + std::to_string(report.sheets.size())),
              std::string::npos);

    ProcessResult valid =
        RunProcess({"/usr/bin/python3",
                    "/usr/lib/python3/dist-packages/osgeo_utils/samples/validate_gpkg.py", ours});
    EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
    EXPECT_EQ(valid.out + valid.err, "");
  }
}

// The GeoPackage's spatial index, packed at once from the footprints, is one
// SQLite and GDAL take as theirs: SQLite's own check of an R-tree passes, a
// spatial filter (which GDAL answers from the R-tree) gives the sheets that
// touch its rectangle and no other, and the triggers that keep the index up
// to date are there. Enough sheets for a tree of three levels.
TEST(SheetIndexGeoPackage, ItsSpatialIndexIsSQLitesAndAnswersAFilter) {
  if (!SheetIndexAvailable()) GTEST_SKIP() << "no GDAL in this build or on this machine";
  constexpr size_t kSheets = 3000, kColumns = 50;
  const ArchiveReport report = GridReport(kSheets, kColumns);
  TempDir dir;
  const std::string out = dir.Path("sheets.gpkg");
  Result<RunOutcome> run = WriteSheetIndex(Context(), report, out, /*inMemory=*/false);
  ASSERT_TRUE(run.ok()) << run.status().message();
  ASSERT_EQ(run.value().end, RunEnd::kCompleted);

  auto sql = [&](const std::string& query) {
    ProcessResult r = RunProcess({"/usr/bin/ogrinfo", "-ro", "-q", "-sql", query, out});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  EXPECT_NE(sql("SELECT rtreecheck('rtree_sheets_geom') AS verdict").find("verdict (String) = ok"),
            std::string::npos);
  EXPECT_NE(sql("SELECT count(*) AS n FROM rtree_sheets_geom").find("n (Integer) = 3000"),
            std::string::npos);
  EXPECT_NE(sql("SELECT count(*) AS n FROM sqlite_master WHERE type = 'trigger' AND name LIKE "
                "'rtree_sheets_geom_%'")
                .find("n (Integer) = 6"),
            std::string::npos);

  // A rectangle over columns 10 and 11, touching 12 by its edge, and rows
  // 20 and 21.
  ProcessResult filtered = RunProcess({"/usr/bin/ogrinfo", "-ro", "-q", "-al", "-spat", "1402600",
                                       "6005100", "1403000", "6005400", out});
  ASSERT_EQ(filtered.status, 0) << filtered.err;
  std::set<std::string> got;
  for (size_t at = filtered.out.find("tab_path (String) = "); at != std::string::npos;
       at = filtered.out.find("tab_path (String) = ", at + 1)) {
    const size_t from = at + std::string("tab_path (String) = ").size();
    got.insert(filtered.out.substr(from, filtered.out.find('\n', from) - from));
  }
  std::set<std::string> expected;
  for (size_t row = 20; row <= 21; ++row) {
    for (size_t column = 10; column <= 12; ++column) {
      const size_t i = row * kColumns + column;
      if (i % 7 != 6) expected.insert("arch/s" + std::to_string(i) + ".TAB");
    }
  }
  EXPECT_EQ(got, expected);
}

// A stop request while the rows are written (the second time the stop
// token is asked, at the 1,025th of 9,000 sheets, the rows made ahead then
// waiting for room): nothing is written, no file of the index and nothing of
// OGR's.
TEST(SheetIndexGeoPackage, AStopRequestAmongTheRowsWritesNothing) {
  if (!SheetIndexAvailable()) GTEST_SKIP() << "no GDAL in this build or on this machine";
  const ArchiveReport report = GridReport(9000, 100);
  TempDir dir;
  int asked = 0;
  RunContext context(FileSystem::Default(), StopToken([&] { return ++asked >= 2; }));
  Result<RunOutcome> run = WriteSheetIndex(context, report, dir.Path("sheets.gpkg"), false);
  ASSERT_TRUE(run.ok()) << run.status().message();
  EXPECT_EQ(run.value().end, RunEnd::kInterrupted);
  EXPECT_TRUE(run.value().files.empty());
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace planset::archive
