#include "archive/archive_check.h"
#include "archive/archive_scan.h"
#include "archive/cell_hash.h"
#include "core/paths.h"
#include "core/textfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "tests/support/archive_fixture.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/run_context.h"
#include "tests/support/tab_fixtures.h"
#include "tests/support/temp_dir.h"

namespace planset::archive {
namespace {

using testsupport::MakeSheetArchive;
using testsupport::TempDir;

std::string Name(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// Each problem as its code and the names of its files, in the report's order.
std::vector<std::string> Summary(const ArchiveReport& r) {
  std::vector<std::string> out;
  for (const Problem& p : r.problems) {
    std::string s = ProblemCode(p.kind);
    for (size_t i : p.sheets) s += " " + Name(r.sheets[i].tabPath);
    if (!p.path.empty()) s += " " + Name(p.path);
    out.push_back(s);
  }
  return out;
}

ArchiveReport Check(const std::vector<std::string>& paths, bool recursive = false) {
  Result<ArchiveReport> r = CheckArchive(Context(), {paths, recursive});
  EXPECT_TRUE(r.ok()) << r.status().message();
  return r.ok() ? r.value() : ArchiveReport{};
}

TEST(ArchiveCheck, FindsExactlyTheProblemsOfTheArchive) {
  TempDir dir;
  MakeSheetArchive(dir.path());
  ArchiveReport r = Check({dir.path()});
  EXPECT_EQ(r.registrationFiles, 15u);
  EXPECT_EQ(r.sheets.size(), static_cast<size_t>(testsupport::kArchiveSheets));
  EXPECT_EQ(Summary(r), (std::vector<std::string>{
                            "missing_raster s20.TAB",
                            "raster_case s21.TAB",
                            "no_registration lonely.PCX",
                            "no_registration s20-renamed.tif",
                            "duplicate_corner dup.TAB s23.TAB",
                            "overlap m1000.TAB s00.TAB",
                            "off_grid off.TAB",
                            "gap",
                            "refused data.TAB",
                        }));
  auto find = [&](ProblemKind k) {
    return *std::find_if(r.problems.begin(), r.problems.end(),
                         [&](const Problem& p) { return p.kind == k; });
  };
  EXPECT_EQ(find(ProblemKind::kRasterCase).detail, "S21.TIF");
  EXPECT_NEAR(find(ProblemKind::kOverlap).area, 62500, 1e-3);
  const Problem gap = find(ProblemKind::kGap);
  EXPECT_EQ(gap.x, 6000500);
  EXPECT_EQ(gap.y, 1400500);
  EXPECT_EQ(gap.side, 250);
  const Problem dup = find(ProblemKind::kDuplicateCorner);
  EXPECT_EQ(dup.x, 6000750);
  EXPECT_EQ(dup.y, 1401000);
  EXPECT_EQ(find(ProblemKind::kOffGrid).x, 6002050);
  EXPECT_EQ(find(ProblemKind::kRefused).detail,
            "строка 6: таблица не растровая («Type NATIVE Charset \"WindowsCyrillic\"»)");

  // The MapInfo-style sheet is read like the system's own.
  auto s12 = std::find_if(r.sheets.begin(), r.sheets.end(),
                          [](const SheetFile& s) { return Name(s.tabPath) == "s12.TAB"; });
  ASSERT_NE(s12, r.sheets.end());
  EXPECT_EQ(s12->rasterName, "s12.jpg");
  EXPECT_EQ(s12->cornerX, 6000500);
  EXPECT_EQ(s12->cornerY, 1400750);
  EXPECT_EQ(s12->standardSide, 250);
  EXPECT_TRUE(r.problemsOfSheet[static_cast<size_t>(s12 - r.sheets.begin())].empty());

  // Every sheet's problems point back at it.
  for (size_t k = 0; k < r.problems.size(); ++k) {
    for (size_t s : r.problems[k].sheets) {
      const auto& of = r.problemsOfSheet[s];
      EXPECT_NE(std::find(of.begin(), of.end(), k), of.end());
    }
  }
}

TEST(ArchiveCheck, TextLinesNameTheFilesAndTheFigures) {
  TempDir dir;
  MakeSheetArchive(dir.path());
  std::vector<std::string> lines = ProblemLines(Check({dir.path()}));
  ASSERT_EQ(lines.size(), 10u);
  const std::string d = dir.Path("");
  EXPECT_EQ(lines[0], "Нет растра: " + d + "s20.TAB называет \"s20.tif\", такого файла нет");
  EXPECT_EQ(lines[5], "Перекрытие 62500 кв.м: " + d + "m1000.TAB и " + d + "s00.TAB");
  EXPECT_EQ(lines[6],
            "Угол не на сетке 250 м (масштаб 1:500): " + d + "off.TAB, X=6002050 Y=1400000");
  EXPECT_EQ(lines[7], "Пропуск: нет планшета 1:500 с левым нижним углом X=6000500 Y=1400500");
  EXPECT_EQ(lines[9], "Файлов регистрации: 15, планшетов: 14, замечаний: 9.");
}

TEST(ArchiveCheck, AWholeBlockHasNoProblems) {
  TempDir dir;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 5; ++c) {
      testsupport::RegisterSheet(dir.path(), "b" + std::to_string(r) + std::to_string(c),
                                 6000000 + 500 * r, 1400000 + 500 * c, 500);
    }
  }
  ArchiveReport r = Check({dir.path()});
  EXPECT_EQ(r.sheets.size(), 20u);
  EXPECT_EQ(Summary(r), std::vector<std::string>{});
}

TEST(ArchiveCheck, DirectoriesBelowOnlyWhenRecursive) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path("sub"));
  testsupport::RegisterSheet(dir.path(), "a", 6000000, 1400000, 250);
  testsupport::RegisterSheet(dir.Path("sub"), "b", 6000000, 1400000, 250);
  EXPECT_EQ(Check({dir.path()}).sheets.size(), 1u);
  ArchiveReport r = Check({dir.path()}, true);
  EXPECT_EQ(Summary(r), std::vector<std::string>{"duplicate_corner a.TAB b.TAB"});
  // A registration file named directly is read whatever its name, and its
  // raster looked for beside it.
  ArchiveReport one = Check({dir.Path("sub/b.TAB")});
  EXPECT_EQ(one.sheets.size(), 1u);
  EXPECT_TRUE(one.problems.empty());
}

#ifndef _WIN32
// A link to a registration file is that file: the check reads it once,
// under its own name, and calls no link and its file a duplicate corner;
// a copy is another file and is one. A link to a file outside what is
// checked is that file's only name there.
TEST(ArchiveCheck, ALinkToAFileIsThatFile) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> links;  // name, what it says
    std::vector<std::string> paths;                          // below the directory
    bool recursive;
    std::vector<std::string> sheets;
    std::vector<std::string> problems;
  };
  const Case cases[] = {
      {"a link beside its file", {{"z.TAB", "a.TAB"}}, {""}, false, {"a.TAB"}, {}},
      {"a link listed before its file", {{"0.TAB", "a.TAB"}}, {""}, false, {"a.TAB"}, {}},
      {"a link below, looked at recursively",
       {{"sub/l.TAB", "../a.TAB"}},
       {""},
       true,
       {"a.TAB"},
       {}},
      {"a link named beside its directory",
       {{"z.TAB", "a.TAB"}},
       {"", "z.TAB"},
       false,
       {"a.TAB"},
       {}},
      {"two links to a file outside",
       {{"x.TAB", "../out/o.TAB"}, {"y.TAB", "../out/o.TAB"}},
       {""},
       false,
       {"a.TAB", "x.TAB"},
       {}},
      {"a copy is another file",
       {},
       {""},
       false,
       {"a.TAB", "c.TAB"},
       {"duplicate_corner a.TAB c.TAB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root;
    const std::string dir = root.Path("archive");
    std::filesystem::create_directories(dir + "/sub");
    std::filesystem::create_directories(root.Path("out"));
    testsupport::RegisterSheet(dir, "a", 6000000, 1400000, 250);
    testsupport::RegisterSheet(root.Path("out"), "o", 6001000, 1400000, 250);
    if (c.problems.size() == 1) std::filesystem::copy_file(dir + "/a.TAB", dir + "/c.TAB");
    for (const auto& [name, text] : c.links) {
      std::filesystem::create_symlink(text, dir + "/" + name);
    }
    std::vector<std::string> paths;
    for (const auto& p : c.paths) paths.push_back(p.empty() ? dir : dir + "/" + p);
    ArchiveReport r = Check(paths, c.recursive);
    std::vector<std::string> sheets;
    for (const SheetFile& sheet : r.sheets) sheets.push_back(Name(sheet.tabPath));
    std::sort(sheets.begin(), sheets.end());
    EXPECT_EQ(sheets, c.sheets);
    std::vector<std::string> problems = Summary(r);
    std::erase_if(problems,
                  [](const std::string& p) { return p.rfind("duplicate_corner", 0) != 0; });
    EXPECT_EQ(problems, c.problems);
  }
}
#endif

// A PCX header (ZSoft, version 5, RLE, 8 bits, 1 plane) for `width` x `height`.
std::string PcxHeader(int width, int height) {
  std::string h(128, '\0');
  h[0] = 10;
  h[1] = 5;
  h[2] = 1;
  h[3] = 8;
  h[8] = static_cast<char>((width - 1) & 0xff);
  h[9] = static_cast<char>((width - 1) >> 8);
  h[10] = static_cast<char>((height - 1) & 0xff);
  h[11] = static_cast<char>((height - 1) >> 8);
  h[65] = 1;
  return h;
}

TEST(ArchiveCheck, ARasterWhoseSizeDepartsFromItsRegistration) {
  if (!RasterSizeKnown()) GTEST_SKIP() << "no raster reader in this build";
  TempDir dir;
  for (auto [stem, y, width] : {std::tuple{"right", 1400000, 5906}, {"narrow", 1400250, 5000}}) {
    RegistrationFileData d;
    d.rasterName = std::string(stem) + ".pcx";
    d.X = 6000000;
    d.Y = y;
    d.Dx = d.Dy = 250;
    d.W = d.H = 5906;
    ASSERT_TRUE(
        WriteRegistrationFile(FileSystem::Default(), dir.Path(std::string(stem) + ".TAB"), d).ok());
    testsupport::WriteBytes(dir.Path(std::string(stem) + ".pcx"), PcxHeader(width, 5906));
  }
  ArchiveReport r = Check({dir.path()});
  // The footprint is the raster's own: 5000 columns of 250/5906 m.
  EXPECT_EQ(Summary(r),
            (std::vector<std::string>{"non_standard_extent narrow.TAB", "raster_size narrow.TAB"}));
  const SheetFile& narrow = r.sheets[0];
  ASSERT_TRUE(narrow.rasterSize);
  EXPECT_EQ(narrow.rasterSize->width, 5000);
  EXPECT_NEAR(narrow.dy, 250.0 * 5000 / 5906, 1e-6);
  EXPECT_EQ(r.problems[1].rasterSize.width, 5000);
  // Without the sizes, the registration alone.
  Result<ArchiveReport> plain = CheckArchive(Context(), {{dir.path()}, false, false});
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(Summary(plain.value()), std::vector<std::string>{});
  EXPECT_EQ(ProblemText(r, r.problems[1]),
            "Размер растра не совпадает с регистрацией: " + dir.Path("narrow.TAB") +
                ", растр 5000x5906, в регистрации 5906x5906");
}

// A raster that the listing of its checked directory does not hold is
// reported missing without being looked for on the disk; a raster that is
// there, or lies in a directory the check did not list, is opened for its
// size.
TEST(ArchiveCheck, ARasterItsListedDirectoryLacksIsNotOpenedForItsSize) {
  if (!RasterSizeKnown()) GTEST_SKIP() << "no raster reader in this build";
  TempDir dir;
  std::filesystem::create_directory(dir.Path("scans"));
  std::filesystem::create_directory(dir.Path("elsewhere"));
  struct Row {
    const char* tab;
    const char* raster;  // as the File line names it
    bool present;
    bool opened;
  } rows[] = {
      {"scans/right.TAB", "right.pcx", true, true},
      {"scans/gone.TAB", "gone.pcx", false, false},
      {"scans/far.TAB", "../elsewhere/far.pcx", true, true},
  };
  int y = 1400000;
  for (const Row& row : rows) {
    RegistrationFileData d;
    d.rasterName = row.raster;
    d.X = 6000000;
    d.Y = y += 250;
    d.Dx = d.Dy = 250;
    d.W = d.H = 5906;
    ASSERT_TRUE(WriteRegistrationFile(FileSystem::Default(), dir.Path(row.tab), d).ok());
    if (row.present)
      testsupport::WriteBytes(dir.Path("scans/" + std::string(row.raster)), PcxHeader(5906, 5906));
  }
  // Each sheet's raster as the check spells its path (the platform's
  // separators), by the registration file's name.
  Result<ArchiveReport> plain = CheckArchive(Context(), {{dir.Path("scans")}, false, false});
  ASSERT_TRUE(plain.ok());
  ASSERT_EQ(plain.value().sheets.size(), std::size(rows));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tab);
    const std::string name(FileNamePart(row.tab));
    auto sheet = std::find_if(plain.value().sheets.begin(), plain.value().sheets.end(),
                              [&](const SheetFile& s) { return FileNamePart(s.tabPath) == name; });
    ASSERT_NE(sheet, plain.value().sheets.end());
    testsupport::FaultFileSystem files(FileSystem::Default());
    files.Inject(testsupport::Fault{testsupport::Step::kOpen, 1, sheet->rasterPath});
    RunContext context(files);
    Result<ArchiveReport> r = CheckArchive(context, {{dir.Path("scans")}, false});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(files.injected(), row.opened ? 1 : 0);
    const bool missing =
        std::any_of(r.value().problems.begin(), r.value().problems.end(), [&](const Problem& p) {
          return p.kind == ProblemKind::kMissingRaster &&
                 r.value().sheets[p.sheets[0]].tabPath == sheet->tabPath;
        });
    EXPECT_EQ(missing, !row.present);
  }
}

// Whether a listed directory lacks a name, in any letter case.
TEST(ListedNames, AbsentOnlyFromADirectoryListed) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> listings = {
      {"arch/a", {"1.TAB", "1.tif", "Scan.PCX"}},
      {"arch/b/", {}},
  };
  ListedNames names(listings);
  struct Row {
    const char* path;
    bool absent;
  } rows[] = {
      {"arch/a/1.tif", false},     {"arch/a/2.tif", true}, {"arch/a/scan.pcx", false},
      {"arch/a/SCAN.PCX", false},  {"arch/b/1.tif", true}, {"arch/c/1.tif", false},
      {"arch/a/sub/1.tif", false}, {"1.tif", false},
  };
  for (const Row& row : rows) EXPECT_EQ(names.Absent(row.path), row.absent) << row.path;
}

TEST(ArchiveCheck, AMissingPathIsRefusedBeforeAnythingIsRead) {
  Result<ArchiveReport> r = CheckArchive(Context(), {{"/no/such/archive"}, false});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.status().code(), Status::Code::kNotFound);
}

TEST(ArchiveCheck, CancelEndsTheCheckAndProgressCounts) {
  TempDir dir;
  MakeSheetArchive(dir.path());
  std::atomic<bool> cancel{true};
  Result<ArchiveReport> stopped = CheckArchive(Context(), {{dir.path()}, false}, {{}, &cancel});
  ASSERT_TRUE(stopped.ok());
  EXPECT_TRUE(stopped.value().cancelled);
  EXPECT_TRUE(stopped.value().sheets.empty());

  size_t last = 0, total = 0;
  cancel = false;
  Result<ArchiveReport> full =
      CheckArchive(Context(), {{dir.path()}, false},
                   {[&](size_t d, size_t t) { last = d, total = t; }, &cancel});
  ASSERT_TRUE(full.ok());
  EXPECT_FALSE(full.value().cancelled);
  EXPECT_EQ(total, 15u);
  EXPECT_EQ(last, 15u);
}

// The look at the paths and the listing of the directories hear the stop
// too: nothing is listed once it is set.
TEST(ArchiveCheck, CancelHeardWhileTheArchiveIsListed) {
  TempDir dir;
  MakeSheetArchive(dir.path());
  std::atomic<bool> cancel{true};
  Result<ArchiveFiles> found = FindArchiveFiles(FileSystem::Default(), {dir.path(), dir.path()},
                                                false, {}, [&cancel] { return cancel.load(); });
  ASSERT_TRUE(found.ok());
  EXPECT_TRUE(found.value().cancelled);
  EXPECT_TRUE(found.value().listings.empty());
  EXPECT_TRUE(found.value().registrationFiles.empty());
  cancel = false;
  Result<ArchiveFiles> all = FindArchiveFiles(FileSystem::Default(), {dir.path()}, false, {},
                                              [&cancel] { return cancel.load(); });
  ASSERT_TRUE(all.ok());
  EXPECT_FALSE(all.value().cancelled);
  EXPECT_EQ(all.value().registrationFiles.size(), 15u);
}

// Sheets on one place pair up with the square of their number: the pairing
// hears the stop between two sheets and ends there.
TEST(ArchiveCheck, CancelHeardWhileSheetsArePaired) {
  TempDir dir;
  testsupport::WriteBytes(dir.Path("a.TAB"), testsupport::CrLf(testsupport::WrittenTab()));
  LineReader reader;
  SheetFile one = ReadSheetFile(FileSystem::Default(), dir.Path("a.TAB"), reader);
  ASSERT_EQ(one.kind, SheetFile::Kind::kSheet);
  const std::vector<SheetFile> sheets(40, one);
  CellHash hash(sheets);
  std::atomic<bool> cancel{false};
  size_t pairs = 0;
  hash.ForEachMeetingPair([&](size_t, size_t) { ++pairs; }, &cancel);
  EXPECT_EQ(pairs, 40u * 39u / 2u);
  pairs = 0;
  hash.ForEachMeetingPair(
      [&](size_t, size_t) {
        ++pairs;
        cancel = true;  // the request comes with the first pair
      },
      &cancel);
  EXPECT_LT(pairs, 40u);
}

// Many small footprints in one cell of the hash: each is compared with the
// footprints that start before it ends, not with every other of the cell;
// footprints in degrees take no part in the pairing at all.
TEST(ArchiveCheck, PairingGrowsWithTheSheetsNotWithTheirSquare) {
  TempDir dir;
  testsupport::WriteBytes(dir.Path("a.TAB"), testsupport::CrLf(testsupport::WrittenTab()));
  LineReader reader;
  const SheetFile standard = ReadSheetFile(FileSystem::Default(), dir.Path("a.TAB"), reader);
  ASSERT_EQ(standard.kind, SheetFile::Kind::kSheet);
  ASSERT_EQ(standard.standardSide, 1000);  // the hash's cells are 1000 m then
  auto square = [&](double x, double y, double side, bool metres) {
    SheetFile s = standard;
    s.footprint = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
    s.dx = s.dy = side;
    s.standardSide = 0;
    s.metres = metres;
    return s;
  };
  struct Case {
    const char* what;
    bool metres;
    size_t pairs;  // the meeting pairs
  };
  for (const Case& c : {Case{"metres", true, 2 * 1999}, Case{"degrees", false, 0}}) {
    std::vector<SheetFile> sheets = {standard};
    // 2,000 squares of 0.1 side by side in one row of one cell, and one
    // across each joint of two of them: every one of those meets two.
    for (int i = 0; i < 2000; ++i)
      sheets.push_back(square(1000.0 + 0.1 * i, 1000.0, 0.1, c.metres));
    for (int i = 0; i < 1999; ++i)
      sheets.push_back(square(1000.05 + 0.1 * i, 1000.0, 0.1, c.metres));
    CellHash hash(sheets);
    size_t pairs = 0;
    hash.ForEachMeetingPair([&](size_t a, size_t b) {
      EXPECT_LT(a, b);
      ++pairs;
    });
    EXPECT_EQ(pairs, c.pairs) << c.what;
    // All pairs of the cell would be about eight million.
    EXPECT_LT(hash.comparedPairs(), 4 * sheets.size()) << c.what;
  }
}

TEST(ArchiveCheck, JsonNamesEveryProblem) {
  TempDir dir;
  MakeSheetArchive(dir.path());
  std::string json = ReportJson(Check({dir.path()}));
  EXPECT_EQ(json.rfind("{\"registration_files\":15,\"sheets\":14,\"rasters\":", 0), 0u);
  for (const char* kind : {"missing_raster", "raster_case", "no_registration", "duplicate_corner",
                           "overlap", "off_grid", "gap", "refused"}) {
    EXPECT_NE(json.find(std::string("\"kind\":\"") + kind + "\""), std::string::npos) << kind;
  }
  EXPECT_NE(json.find("\"area\":62500"), std::string::npos);
  EXPECT_NE(json.find("\"on_disk\":\"S21.TIF\""), std::string::npos);
  EXPECT_NE(json.find("\"x\":6000500,\"y\":1400500,\"side\":250,\"scale\":500"), std::string::npos);
  // Quotes in texts are escaped.
  EXPECT_NE(json.find("Charset \\\"WindowsCyrillic\\\"»"), std::string::npos);
}

}  // namespace
}  // namespace planset::archive

namespace planset::archive {
namespace {

TEST(ArchiveCheck, FiguresReadAsTheFileMeansThem) {
  // A sheet of 0.1 m by 0.2 m far from the origin: the differences of its
  // coordinates hold rounding noise (0.100000000558794), the text does not.
  TempDir dir;
  testsupport::RegisterSheet(dir.path(), "tiny", 6123000, 1456000, 0.1);
  std::vector<std::string> lines = ProblemLines(Check({dir.path()}));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "Размер не стандартного планшета: " + dir.Path("tiny.TAB") + ", Dx=0.1 Dy=0.1");
}

// The check reads through the context's file system: a file that cannot
// be opened there is a rejected file of the report, told to the observer
// with why; the other files are sheets. The context's stop token ends the
// check as the window's flag does.
TEST(ArchiveCheck, ReadsThroughTheContextsFileSystemAndTellsTheFilesItRejects) {
  TempDir dir;
  MakeSheetArchive(dir.path());
  Result<ArchiveReport> whole = CheckArchive(Context(), {{dir.path()}, false});
  ASSERT_TRUE(whole.ok());
  ASSERT_FALSE(whole.value().sheets.empty());
  const std::string victim = whole.value().sheets.front().tabPath;

  testsupport::FaultFileSystem files(FileSystem::Default());
  files.Inject(testsupport::Fault{testsupport::Step::kOpen, 1, victim});
  struct Told : RunObserver {
    void FileDone(const FileReport& r) override { reports.push_back(r); }
    std::vector<FileReport> reports;
  } told;
  RunContext context(files, {}, &told);
  Result<ArchiveReport> r = CheckArchive(context, {{dir.path()}, false});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(files.injected(), 1);
  EXPECT_EQ(r.value().sheets.size(), whole.value().sheets.size() - 1);
  ASSERT_EQ(r.value().rejected.size(), whole.value().rejected.size() + 1);
  ASSERT_EQ(told.reports.size(), r.value().rejected.size());
  bool found = false;
  for (const FileReport& f : told.reports) {
    if (f.path != victim) continue;
    found = true;
    EXPECT_EQ(f.outcome, FileOutcome::kFailed);
    EXPECT_NE(f.status.message().find("injected open"), std::string::npos) << f.status.message();
  }
  EXPECT_TRUE(found);

  RunContext stopped(FileSystem::Default(), StopToken([] { return true; }));
  Result<ArchiveReport> none = CheckArchive(stopped, {{dir.path()}, false});
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none.value().cancelled);
  EXPECT_TRUE(none.value().sheets.empty());
}

}  // namespace
}  // namespace planset::archive
