// The GeoPackage's rows and SQLite's check of the R-tree that comes with
// them: a file whose R-tree does not agree with itself is not given as
// checked.
#include "archive/geopackage_rows.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "archive/sheet_index.h"
#include "tests/support/run_context.h"
#include "tests/support/temp_dir.h"

namespace planset::archive {
namespace {

using testsupport::ReadBytes;
using testsupport::TempDir;

ArchiveReport ThreeSheets() {
  ArchiveReport report;
  for (int i = 0; i < 3; ++i) {
    SheetFile s;
    s.kind = SheetFile::Kind::kSheet;
    s.tabPath = "arch/s" + std::to_string(i) + ".TAB";
    s.rasterName = "s" + std::to_string(i) + ".tif";
    const double x = 1400000.0 + 250.0 * i, y = 6000000.0;
    s.footprint = {{x, y + 250}, {x + 250, y + 250}, {x + 250, y}, {x, y}};
    report.sheets.push_back(s);
  }
  report.problemsOfSheet.assign(3, {});
  return report;
}

// The empty GeoPackage OGR makes for a layer "empty" (the index of no
// sheets), with `sql` run on it first.
std::string EmptyGeoPackage(const TempDir& dir, const std::string& sql) {
  const std::string path = dir.Path("empty.gpkg");
  Result<RunOutcome> run = WriteSheetIndex(Context(), ArchiveReport{}, path, false);
  EXPECT_TRUE(run.ok() && run.value().end == RunEnd::kCompleted);
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
  return ReadBytes(path);
}

// An entry of the R-tree's rowid table that no leaf holds (as a fault of the
// packer would leave one) fails SQLite's check; without it the check passes.
TEST(GeoPackageRows, TheCheckOfTheRTreeFailsOnATreeThatDisagreesWithItself) {
  if (!SheetIndexAvailable()) GTEST_SKIP() << "no GDAL on this machine";
  struct Case {
    const char* sql;
    bool passes;
  };
  for (const Case& c :
       {Case{"SELECT 1", true}, Case{"INSERT INTO rtree_empty_geom_rowid VALUES (99, 1)", false}}) {
    SCOPED_TRACE(c.sql);
    TempDir dir;
    bool stopped = true;
    auto filled = FillGeoPackage(EmptyGeoPackage(dir, c.sql), "empty", "geom", ThreeSheets(),
                                 StopToken([] { return false; }), stopped);
    ASSERT_TRUE(filled.ok()) << filled.status().message();
    EXPECT_FALSE(stopped);
    ASSERT_NE(filled.value(), nullptr);
    EXPECT_FALSE(filled.value()->bytes().empty());
    const Status checked = filled.value()->Checked();
    EXPECT_EQ(checked.ok(), c.passes) << checked.message();
    if (!c.passes) {
      EXPECT_NE(checked.message().find("не прошёл проверку SQLite: Wrong number of entries in "
                                       "%_rowid table"),
                std::string::npos)
          << checked.message();
    }
  }
}

}  // namespace
}  // namespace planset::archive
