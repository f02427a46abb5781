/*
 * Checks the export of control points from registration files to a text catalog, first for one
 * file's lines and then for whole runs with scripted dialogs and messages. A run shows the
 * information, asks for the input files, asks for the catalog name, reads the inputs and only then
 * replaces the catalog. A run that is cancelled or stopped leaves an earlier catalog as it was and
 * the flag unset, so the information appears again next time.
 */
#include "tools/catalog_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/fs.h"
#include "forms/tool_runs.h"
#include "tests/support/real_files.h"
#include "tests/support/scripted.h"
#include "tests/support/tab_fixtures.h"
#include "tests/support/temp_dir.h"

namespace planset {
namespace {

using testsupport::CrLf;
using testsupport::ReadBytes;
using testsupport::ScriptedFileDialog;
using testsupport::ScriptedPrompter;
using testsupport::TempDir;
using testsupport::WriteBytes;
using Lines = std::vector<std::string>;

// The rows are separated by a carriage return alone, and the comparison is exact, so adding line
// feeds would fail the test.
const std::string kInformation =
    "1. Выбрать файлы регистрации растров MapInfo. \r"
    "2. Определить имя файла результатов работы.\r"
    "Получим каталог координат всех точек привязки растров.\r"
    "Задумывалась для того, чтобы перепривязать все растры из,\r"
    " системы 42 года в местную (или наоборот).";

// The two ground coordinates change places: a point line starting (1456000,6124000) becomes
// "6124000 1456000" after the raster name.
const Lines kWrittenCatalog = {
    "6123-1456.tif 6124000 1456000",
    "6123-1456.tif 6124000 1457000",
    "6123-1456.tif 6123000 1457000",
    "6123-1456.tif 6123000 1456000",
};

// Only the sixth and seventh header lines vary between the cases; the first five stay valid, so a
// result depends on the File line, the Type line or the body.
Lines Tab(const std::string& fileLine, const std::string& typeLine, const Lines& body) {
  return testsupport::TabWith({"!table", "!version 400", "!charset WindowsCyrillic", "",
                               "Definition Table", fileLine, typeLine},
                              body);
}

TEST(CatalogLinesOf, WrittenFileGivesFourLines) {
  CatalogLinesResult r = CatalogLinesOf(testsupport::WrittenTab());
  EXPECT_EQ(r.kind, FilePointsKind::kPoints);
  EXPECT_EQ(r.lines, kWrittenCatalog);
}

// Coordinates are copied as text, not converted, so "2.0" and "1.50" keep their zeros. The line is
// trimmed, its first character is dropped as if it were the bracket, and the text is cut at the
// first comma and the next closing bracket. That is why the CoordSys case yields "oordSys Earth
// Projection 8" as its last field.
TEST(CatalogLinesOf, LineRules) {
  struct Case {
    std::string fileLine, typeLine;
    Lines body;
    FilePointsKind kind;
    Lines catalog;
  } cases[] = {
      {"File \"1234.tif\"",
       "Type \"RASTER\"",
       {"(2500,6000) (0,0) Label \"Point 1\","},
       FilePointsKind::kPoints,
       {"1234.tif 6000 2500"}},
      // The easting keeps its blanks, the northing is trimmed.
      {"File \"1234.tif\"",
       "Type \"RASTER\"",
       {"( 2500 , 6000 ) (0,0) Label \"Point 1\","},
       FilePointsKind::kPoints,
       {"1234.tif 6000  2500 "}},
      // Line 7 in lower case with leading blanks passes; a name with a blank.
      {"  File \"a b.tif\"  ",
       "   type \"raster\"",
       {"  (1.50,2.0) (0,0)"},
       FilePointsKind::kPoints,
       {"a b.tif 2.0 1.50"}},
      // A "(" anywhere makes a point line: its fragments are exported.
      {"File \"1.tif\"",
       "Type \"RASTER\"",
       {"CoordSys NonEarth Units \"m\"", "CoordSys Earth Projection 8, 1001 Bounds (1, 2) (3, 4)",
        "  RasterStyle 4 1"},
       FilePointsKind::kPoints,
       {"1.tif 1001 Bounds (1, 2 oordSys Earth Projection 8"}},
      // Another table type contributes nothing.
      {"File \"1.tif\"", "Type \"NATIVE\"", {"(1,2)"}, FilePointsKind::kNotRaster, {}},
      // Faults: a point line without "," or without ")" after it; a short
      // File line.
      {"File \"1.tif\"",
       "Type \"RASTER\"",
       {"(1,2)", "(1 2)"},
       FilePointsKind::kError,
       {"1.tif 2 1"}},
      {"File \"1.tif\"", "Type \"RASTER\"", {"(1,2"}, FilePointsKind::kError, {}},
      {"File", "Type \"RASTER\"", {"(1,2)"}, FilePointsKind::kError, {}},
  };
  for (const auto& c : cases) {
    CatalogLinesResult r = CatalogLinesOf(Tab(c.fileLine, c.typeLine, c.body));
    // The messages read body[0], so a case needs at least one body line.
    EXPECT_EQ(r.kind, c.kind) << c.fileLine << " / " << c.body[0];
    // Lines collected before a fault are still returned: "(1,2)" followed by "(1 2)" gives kError
    // together with "1.tif 2 1". A caller has to look at the kind before using the lines.
    EXPECT_EQ(r.lines, c.catalog) << c.fileLine << " / " << c.body[0];
  }
  // With the Type line cut off the file is a fault, not a table of another type.
  Lines six = Tab("File \"1.tif\"", "Type \"RASTER\"", {});
  six.pop_back();
  EXPECT_EQ(CatalogLinesOf(six).kind, FilePointsKind::kError);
}

// State shared by the calls within one test; GoogleTest builds a new fixture for each test, so the
// flags and scripts start fresh. Answers are queued in opens and saves before the export runs, and
// a dialog that finds no answer counts as cancelled.
class ExportTest : public ::testing::Test {
 protected:
  std::string WriteTab(const std::string& name, const Lines& lines) {
    std::string p = dir.Path(name);
    WriteBytes(p, CrLf(lines));
    return p;
  }
  TempDir dir;
  RunContext context{FileSystem::Default()};
  // Carried from one export to the next: a completed run sets Flag1, and later runs then skip the
  // information.
  ToolFlags flags;
  ScriptedPrompter prompter;
  ScriptedFileDialog dialog;
};

TEST_F(ExportTest, SeveralFilesInSelectionOrder) {
  Lines other = Tab("File \"x.tif\"", "Type \"NATIVE\"", {"(1,2)"});
  Lines second = Tab("File \"b.tif\"", "Type \"RASTER\"", {"(10,20) (0,0)"});
  std::string a = WriteTab("a.TAB", testsupport::WrittenTab());
  std::string n = WriteTab("n.TAB", other);
  std::string b = WriteTab("b.TAB", second);
  std::string catalog = dir.Path("kat.txt");
  WriteBytes(catalog, "old content\r\n");
  // The selection order differs from both the alphabetical order and the order of creation, so the
  // expected lines can only come from the selection.
  dialog.opens.push_back({b, n, a});
  dialog.saves.push_back(catalog);

  ExportOutcome r = ExportCatalog(context, flags, prompter, dialog);
  EXPECT_EQ(r.end, RunEnd::kCompleted);
  EXPECT_EQ(r.rasterFiles, 2);
  EXPECT_EQ(r.otherFiles, 1);
  // The NATIVE table between the two rasters is counted in otherFiles but adds no line, which
  // leaves one line from b and four from a.
  Lines expected = {"b.tif 20 10"};
  expected.insert(expected.end(), kWrittenCatalog.begin(), kWrittenCatalog.end());
  EXPECT_EQ(ReadBytes(catalog), CrLf(expected));
  EXPECT_FALSE(PathExists(catalog + ".tmp"));
  EXPECT_TRUE(flags.Flag1);

  ASSERT_EQ(prompter.calls.size(), 2u);
  EXPECT_EQ(prompter.calls[0].title, "Информация!");
  EXPECT_EQ(prompter.calls[0].text, kInformation);
  EXPECT_EQ(prompter.calls[0].icon, Icon::kInformation);
  EXPECT_EQ(prompter.calls[1].title, "Сообщение об успешном завершении!");
  EXPECT_EQ(prompter.calls[1].text, "Усё!");
  EXPECT_EQ(prompter.calls[1].icon, Icon::kInformation);
  EXPECT_EQ(prompter.calls[1].buttons, Buttons::kOk);

  // The file dialog comes first and allows several files; the catalog name is asked for second.
  ASSERT_EQ(dialog.calls.size(), 2u);
  EXPECT_FALSE(dialog.calls[0].save);
  EXPECT_EQ(dialog.calls[0].title, "Файлы регистрации для выгрузки в каталог");
  EXPECT_EQ(dialog.calls[0].filter, "Файлы MapInfo(*.Tab) |*.Tab");
  EXPECT_TRUE(dialog.calls[0].multiSelect);
  EXPECT_TRUE(dialog.calls[1].save);
  EXPECT_EQ(dialog.calls[1].title, "Сохранение каталога координат");
  EXPECT_EQ(dialog.calls[1].filter,
            "Текстовые (*.txt) |*.Txt|Текстовые (*.doc) |*.doc|Все файлы (*.*) |*.*");

  // The next export does not show the information again.
  prompter.calls.clear();
  dialog.opens.push_back({a});
  dialog.saves.push_back(catalog);
  ExportCatalog(context, flags, prompter, dialog);
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].text, "Усё!");
  // The line from b is gone: an export replaces the whole catalog and does not append to it.
  EXPECT_EQ(ReadBytes(catalog), CrLf(kWrittenCatalog));
}

TEST_F(ExportTest, OneFileIsOpenedBeforeTheSaveDialog) {
  dialog.opens.push_back({dir.Path("missing.TAB")});
  // A save answer is queued although it must not be used. Without it, a missing save dialog could
  // not be told from a cancelled one.
  dialog.saves.push_back(dir.Path("kat.txt"));
  ExportOutcome r = ExportCatalog(context, flags, prompter, dialog);
  EXPECT_EQ(r.end, RunEnd::kStopped);
  EXPECT_EQ(dialog.calls.size(), 1u);    // no save dialog
  EXPECT_EQ(prompter.calls.size(), 1u);  // only the information
  EXPECT_FALSE(flags.Flag1);
  EXPECT_FALSE(PathExists(dir.Path("kat.txt")));
}

TEST_F(ExportTest, CancelledDialogs) {
  std::string a = WriteTab("a.TAB", testsupport::WrittenTab());
  // Open cancelled.
  EXPECT_EQ(ExportCatalog(context, flags, prompter, dialog).end, RunEnd::kNotStarted);
  // A cancelled file selection ends the run before the catalog name is asked for.
  EXPECT_EQ(dialog.calls.size(), 1u);
  // Save cancelled, for one and for several files.
  for (const Lines& paths : {Lines{a}, Lines{a, a}}) {
    // No save answer is queued, so the run gets as far as the second dialog and is cancelled
    // there.
    dialog.opens.push_back(paths);
    EXPECT_EQ(ExportCatalog(context, flags, prompter, dialog).end, RunEnd::kNotStarted);
  }
  // Three runs, three information messages: none of them completed, so Flag1 never suppressed the
  // next one.
  EXPECT_EQ(prompter.calls.size(), 3u);  // the information each time, nothing else
  EXPECT_FALSE(flags.Flag1);
}

TEST_F(ExportTest, AFaultEndsSilentlyAndKeepsTheEarlierCatalog) {
  std::string a = WriteTab("a.TAB", testsupport::WrittenTab());
  std::string bad = WriteTab("bad.TAB", Tab("File \"1.tif\"", "Type \"RASTER\"", {"(1 2)"}));
  std::string c = WriteTab("c.TAB", testsupport::WrittenTab());
  std::string catalog = dir.Path("kat.txt");
  WriteBytes(catalog, "earlier\r\n");
  // The faulty file, whose point line has no comma, stands between two good ones. The lines
  // already taken from a must not reach the catalog.
  dialog.opens.push_back({a, bad, c});
  dialog.saves.push_back(catalog);
  ExportOutcome r = ExportCatalog(context, flags, prompter, dialog);
  EXPECT_EQ(r.end, RunEnd::kStopped);
  EXPECT_EQ(r.failedPath, bad);
  EXPECT_EQ(ReadBytes(catalog), "earlier\r\n");
  EXPECT_FALSE(PathExists(catalog + ".tmp"));
  // The one message is the information; a fault shows none of its own and is reported only through
  // the outcome.
  EXPECT_EQ(prompter.calls.size(), 1u);
  EXPECT_FALSE(flags.Flag1);

  // A read-only catalog is not replaced.
  ::chmod(catalog.c_str(), 0444);
  // Called without the dialogs. The input is a good file, so the stop is due to the read-only
  // catalog.
  EXPECT_EQ(ExportCatalogFiles(context, {a}, catalog).end, RunEnd::kStopped);
  EXPECT_EQ(ReadBytes(catalog), "earlier\r\n");
}

TEST_F(ExportTest, NothingToExportKeepsTheEarlierCatalog) {
  std::string n = WriteTab("n.TAB", Tab("File \"x.tif\"", "Type \"NATIVE\"", {"(1,2)"}));
  std::string catalog = dir.Path("kat.txt");
  WriteBytes(catalog, "earlier\r\n");
  // The same file given twice is counted twice. Here nothingExported tells the caller that the run
  // stopped for lack of raster tables and not because of a fault.
  ExportOutcome r = ExportCatalogFiles(context, {n, n}, catalog);
  EXPECT_EQ(r.end, RunEnd::kStopped);
  EXPECT_TRUE(r.nothingExported);
  EXPECT_EQ(r.otherFiles, 2);
  EXPECT_EQ(ReadBytes(catalog), "earlier\r\n");
  EXPECT_FALSE(PathExists(catalog + ".tmp"));
  // One raster file among them is enough: the catalog is written.
  std::string a = WriteTab("a.TAB", testsupport::WrittenTab());
  r = ExportCatalogFiles(context, {n, a}, catalog);
  EXPECT_EQ(r.end, RunEnd::kCompleted);
  EXPECT_FALSE(r.nothingExported);
  EXPECT_EQ(ReadBytes(catalog), CrLf(kWrittenCatalog));
}

TEST_F(ExportTest, CatalogChosenOverARegistrationFile) {
  // The registration files are read before the catalog takes the name.
  std::string a = WriteTab("a.TAB", testsupport::WrittenTab());
  std::string b = WriteTab("b.TAB", testsupport::WrittenTab());
  // Here b is both an input and the target. Its own four lines must follow those of a, eight in
  // all, which works only if b is read in full before it is replaced.
  ExportOutcome r = ExportCatalogFiles(context, {a, b}, b);
  EXPECT_EQ(r.end, RunEnd::kCompleted);
  Lines twice = kWrittenCatalog;
  twice.insert(twice.end(), kWrittenCatalog.begin(), kWrittenCatalog.end());
  EXPECT_EQ(ReadBytes(b), CrLf(twice));
}

}  // namespace
}  // namespace planset
