#include "tools/reregister.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>

#include "core/fs.h"
#include "core/stop_request.h"
#include "forms/tool_runs.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/real_files.h"
#include "tests/support/scripted.h"
#include "tests/support/tab_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/catalog_export.h"

namespace planset {
namespace {

using testsupport::CrLf;
using testsupport::ReadBytes;
using testsupport::ScriptedFileDialog;
using testsupport::ScriptedPrompter;
using testsupport::TempDir;
using testsupport::WriteBytes;
using Lines = std::vector<std::string>;

// Compared as a whole, so the bare \r line ends, the doubled blanks and the blank before the
// second \r all count. A change of the message in the tool needs the same change here, character
// for character.
const std::string kInformation =
    "1. Выбираем файлы привязки растров MapInfo.\r"
    "2. Выбираем текстовый файл с координатами точек \r"
    "   привязки растров MapInfo в старой и в новой системах.\r"
    "Формат текстового файла должен быть следующим:\r"
    "В первом поле Название/номер точки без пробелов\r"
    "Затем X и Y в старой системе, затем X и Y в новой системе.\r"
    "Разделителями полей служат пробел/ы или символ табуляции.\r"
    "Задумывалась для того, чтобы перепривязать растры из,\r"
    " системы 42 года в местную (или наоборот).";
const std::string kFormatError =
    "Не правильный формат каталога координат!\rФормат: №/Назв    X1    Y1    X2    Y2";

// The noun keeps one form whatever the numbers are: Completion(2, 1) gives "2 файлов" and "1
// файлов". The question asked before the run does inflect it ("3 файла", "1 файл"), so the two
// texts can't share one helper.
std::string Completion(int rewritten, int skipped) {
  return "Перезаписано - " + std::to_string(rewritten) + " файлов,\rпропущено - " +
         std::to_string(skipped) + " файлов.";
}

// The exported catalog of the written file with new coordinates appended:
// every point moves by +10 in X and +20 in Y.
const Lines kCatalog = {
    "6123-1456.tif 6124000 1456000 6124010 1456020",
    "6123-1456.tif 6124000 1457000 6124010 1457020",
    "6123-1456.tif 6123000 1457000 6123010 1457020",
    "6123-1456.tif 6123000 1456000 6123010 1456020",
};

// The catalog gives X before Y, a registration line gives Y before X. The first catalog line,
// 6124000 1456000 to 6124010 1456020, therefore becomes (1456020,6124010). Indexes 7 to 10 are the
// four point lines that follow the Type line at index 6; the last one ends without a comma.
Lines Moved() {
  Lines l = testsupport::WrittenTab();
  l[7] = "  (1456020,6124010) (0,0) Label \"Point 1\",";
  l[8] = "  (1457020,6124010) (11811,0) Label \"Point 2\",";
  l[9] = "  (1457020,6123010) (11811,11811) Label \"Point 3\",";
  l[10] = "  (1456020,6123010) (0,11811) Label \"Point 4\"";
  return l;
}

// The text up to and including the dot is kept and "Tmp" put after it. The search runs over the
// whole path, not the file name, so a dot in a directory cuts there: D:\kat.old\new.txt gives
// D:\kat.Tmp. A dot in the first place is not seen, and with no dot found nothing of the path is
// kept. The run tests that look for kat.Tmp in their own directory thus need a directory path
// without a dot.
TEST(CatalogTempPath, FirstDotFromTheSecondCharacter) {
  EXPECT_EQ(CatalogTempPath("kat.txt"), "kat.Tmp");
  EXPECT_EQ(CatalogTempPath("D:\\kat.old\\new.txt"), "D:\\kat.Tmp");
  EXPECT_EQ(CatalogTempPath("/home/u/kat.txt"), "/home/u/kat.Tmp");
  EXPECT_EQ(CatalogTempPath("kat"), "Tmp");
  EXPECT_EQ(CatalogTempPath(".kat"), "Tmp");
}

TEST(ReregisterTabLines, ExportedCatalogMovesEveryPoint) {
  // The catalog made by the export, with the new columns.
  CatalogLinesResult exported = CatalogLinesOf(testsupport::WrittenTab());
  ASSERT_EQ(exported.lines.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(kCatalog[i].rfind(exported.lines[i], 0), 0u);
  ReregisteredLines r =
      ReregisterTabLines(testsupport::WrittenTab(), CatalogIndex::FromLines(kCatalog));
  ASSERT_EQ(r.report.outcome, FileOutcome::kRewritten);
  EXPECT_EQ(r.lines, Moved());
}

TEST(ReregisterLine, LineRules) {
  CatalogIndex catalog = CatalogIndex::FromLines(
      {"a 6000 2500 16000.0 12500.00", "b 6000 2500 1 1", "c 7000 1 2", "d 8000 300 5 6"});
  struct Case {
    std::string line;
    FileOutcome outcome;
    std::string text;
  } cases[] = {
      {"(2500,6000) (0,0) Label \"Point 1\",", FileOutcome::kRewritten,
       "  (12500.00,16000.0) (0,0) Label \"Point 1\","},
      // Texts compared by value; the tail begins at the first blank of the
      // trimmed line, wherever it stands.
      {"    (2500.0,+6000)(0,0) Label \"P\"", FileOutcome::kRewritten,
       "  (12500.00,16000.0) Label \"P\""},
      {"( 2500 , 6000 ) (0,0)", FileOutcome::kRewritten,
       "  (12500.00,16000.0) 2500 , 6000 ) (0,0)"},
      // No line applies: kept as read, indentation included.
      {"   (2501,6000) (0,0)", FileOutcome::kRewritten, "   (2501,6000) (0,0)"},
      {"Units \"m\"", FileOutcome::kRewritten, "Units \"m\""},
      // A three-field line with the point's old X.
      {"(1,7000) (0,0)", FileOutcome::kCatalogError, ""},
      // Lines with "(" that cannot be taken apart.
      {"(1 2) (0 0)", FileOutcome::kSkipped, ""},
      {"(1,2", FileOutcome::kSkipped, ""},
      {"(300,8000)(0,0)", FileOutcome::kSkipped, ""},
      // Without a match a line without blank is fine.
      {"(301,8000)(0,0)", FileOutcome::kRewritten, "(301,8000)(0,0)"},
      // The plan coordinate system.
      {"  CoordSys Earth Projection 1, 104", FileOutcome::kRewritten,
       "CoordSys NonEarth Units \"m\""},
      {"CoordSys Earth Projection 1, 104", FileOutcome::kRewritten,
       "CoordSys Earth Projection 1, 104"},
      {" CoordSys Earth Projection 1, 104", FileOutcome::kRewritten,
       "CoordSys NonEarth Units \"m\""},
      {"CoordSys Earth Projection", FileOutcome::kRewritten, "CoordSys NonEarth Units \"m\""},
      {"  coordsys earth projection 1", FileOutcome::kRewritten, "  coordsys earth projection 1"},
      {"CoordSys NonEarth Units \"m\"", FileOutcome::kRewritten, "CoordSys NonEarth Units \"m\""},
  };
  for (const auto& c : cases) {
    ReregisteredLine r = ReregisterLine(c.line, catalog);
    EXPECT_EQ(r.outcome, c.outcome) << c.line;
    if (c.outcome == FileOutcome::kRewritten) {
      EXPECT_EQ(r.text, c.text) << c.line;
    }
  }
}

TEST(ReregisterTabLines, LineSevenAndLength) {
  CatalogIndex empty;
  Lines written = testsupport::WrittenTab();
  struct Case {
    std::string line7;
    FileOutcome outcome;  // kSkipped: not a raster table, with an ok status
  } cases[] = {
      {"Type \"RASTER\"", FileOutcome::kRewritten},
      {"   tYpE \"raster\"", FileOutcome::kRewritten},
      {"Type \"RASTER\" ", FileOutcome::kSkipped},
      {"Type \"NATIVE\"", FileOutcome::kSkipped},
      {"RASTER", FileOutcome::kSkipped},
  };
  for (const auto& c : cases) {
    Lines in = written;
    in[6] = c.line7;
    ReregisteredLines r = ReregisterTabLines(in, empty);
    EXPECT_EQ(r.report.outcome, c.outcome) << c.line7;
    EXPECT_TRUE(r.report.status.ok()) << c.line7 << ": " << r.report.status.message();
    // Nothing matches in an empty catalog: a rewritten file is the same.
    if (c.outcome == FileOutcome::kRewritten) {
      EXPECT_EQ(r.lines, in);
    }
  }
  Lines seven(written.begin(), written.begin() + 7);
  EXPECT_EQ(ReregisterTabLines(seven, empty).lines, seven);
  Lines six(written.begin(), written.begin() + 6);
  const FileReport tooShort = ReregisterTabLines(six, empty).report;
  EXPECT_EQ(tooShort.outcome, FileOutcome::kSkipped);
  EXPECT_EQ(tooShort.status.message(), "в файле меньше семи строк");
}

class ReregisterRunTest : public ::testing::Test {
 protected:
  // Writes the lines with CR LF ends and returns the full path. The tool writes the same line
  // ends, so an untouched file and a rewritten one can both be compared with CrLf(...).
  std::string Write(const std::string& name, const Lines& lines) {
    std::string p = dir.Path(name);
    WriteBytes(p, CrLf(lines));
    return p;
  }
  // Queues the answers in the order in which the tool opens its dialogs: registration files first,
  // catalog second. Swapped, the tool would take the catalog for a registration file. Each call
  // queues its own pair, so one test can run several times.
  RunOutcome Run(const Lines& paths, const std::string& catalog) {
    dialog.opens.push_back(paths);
    dialog.opens.push_back({catalog});
    return ReregisterFromCatalog(context, flags, prompter, dialog);
  }
  TempDir dir;
  RunContext context{FileSystem::Default()};
  // Flag1 is cleared when a run starts and set when the run meets an error. Flag2 is set when a
  // run reaches its completion message, and while it is set the information window is left out. A
  // run whose last file has a format error ends with both set.
  ToolFlags flags;
  ScriptedPrompter prompter;
  ScriptedFileDialog dialog;
};

// The file of another type stands between two raster tables, so the test also shows that a skipped
// file doesn't disturb the temporary path used by the next one. No answer is scripted for the
// question, and the run goes on as after Да.
TEST_F(ReregisterRunTest, MainPath) {
  Lines other = testsupport::WrittenTab();
  other[6] = "Type \"NATIVE\"";
  std::string a = Write("a.TAB", testsupport::WrittenTab());
  std::string n = Write("n.TAB", other);
  std::string b = Write("b.TAB", testsupport::WrittenTab());
  std::string catalog = Write("kat.txt", kCatalog);
  // Set beforehand so that the check after the run proves the flag was cleared and not merely left
  // alone.
  flags.Flag1 = true;
  RunOutcome r = Run({a, n, b}, catalog);
  EXPECT_EQ(r.end, RunEnd::kCompleted);
  EXPECT_EQ(r.rewritten, 2);
  EXPECT_EQ(r.skipped, 1);
  EXPECT_EQ(ReadBytes(a), CrLf(Moved()));
  EXPECT_EQ(ReadBytes(b), CrLf(Moved()));
  EXPECT_EQ(ReadBytes(n), CrLf(other));
  EXPECT_FALSE(PathExists(dir.Path("kat.Tmp")));  // the last file took it
  EXPECT_FALSE(flags.Flag1);
  EXPECT_TRUE(flags.Flag2);

  // The information, the question after both choices (Да), the end.
  ASSERT_EQ(prompter.calls.size(), 3u);
  EXPECT_EQ(prompter.calls[0].title, "Информация!");
  EXPECT_EQ(prompter.calls[0].text, kInformation);
  EXPECT_EQ(prompter.calls[0].icon, Icon::kInformation);
  EXPECT_EQ(prompter.calls[1].text, "Перерегистрировать 3 файла по каталогу " + catalog + "?");
  EXPECT_EQ(prompter.calls[1].buttons, Buttons::kYesNoDefaultNo);
  EXPECT_EQ(prompter.calls[2].title, "Сообщение о завершении!");
  EXPECT_EQ(prompter.calls[2].text, Completion(2, 1));
  EXPECT_EQ(prompter.calls[2].icon, Icon::kInformation);
  EXPECT_EQ(prompter.calls[2].buttons, Buttons::kOk);

  ASSERT_EQ(dialog.calls.size(), 2u);
  EXPECT_EQ(dialog.calls[0].title, "Файлы регистрации для перепривязки");
  EXPECT_EQ(dialog.calls[0].filter, "Файлы MapInfo(*.Tab) |*.Tab");
  EXPECT_TRUE(dialog.calls[0].multiSelect);
  EXPECT_EQ(dialog.calls[1].title,
            "Каталог координат для перепривязки (старые и новые координаты)");
  EXPECT_EQ(dialog.calls[1].filter,
            "Текстовые (*.txt) |*.Txt|Текстовые (*.doc) |*.doc|Все файлы (*.*) |*.*");
  EXPECT_FALSE(dialog.calls[1].multiSelect);

  // No information the next time; a skipped last file leaves the empty
  // temporary file beside the catalog.
  prompter.calls.clear();
  Run({n}, catalog);
  // With Flag2 set by the first run the question is now calls[0] and the completion message
  // calls[1].
  ASSERT_EQ(prompter.calls.size(), 2u);
  EXPECT_EQ(prompter.calls[1].text, Completion(0, 1));
  EXPECT_EQ(ReadBytes(dir.Path("kat.Tmp")), "");
}

// Нет to the question: no file is read or written, no other message.
TEST_F(ReregisterRunTest, NoToTheQuestionChangesNothing) {
  std::string a = Write("a.TAB", testsupport::WrittenTab());
  std::string catalog = Write("kat.txt", kCatalog);
  // Suppresses the information window, which makes the question the only window of this run.
  flags.Flag2 = true;
  prompter.Then(Answer::kNo);
  RunOutcome r = Run({a}, catalog);
  EXPECT_EQ(r.end, RunEnd::kNotStarted);
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].text, "Перерегистрировать 1 файл по каталогу " + catalog + "?");
  EXPECT_EQ(ReadBytes(a), CrLf(testsupport::WrittenTab()));
  EXPECT_FALSE(PathExists(dir.Path("kat.Tmp")));
}

// A stop request that comes before the catalog has been read through (here
// while the first message is open) ends the run before any file.
TEST_F(ReregisterRunTest, StopRequestWhileTheCatalogIsRead) {
  std::string a = Write("a.TAB", testsupport::WrittenTab());
  std::string b = Write("b.TAB", testsupport::WrittenTab());
  Lines catalog = kCatalog;
  // Makes the catalog long enough that reading it takes 10004 lines. None of the added ones has
  // the old X of a point in the tables, so they would not change the result if the run did go on.
  for (int i = 0; i < 10000; ++i) catalog.push_back(std::to_string(i) + " 1 2 3 4");
  std::string kat = Write("kat.txt", catalog);
  prompter.onShow = [](const testsupport::PromptCall&) { RequestStop(SIGINT); };
  RunOutcome r = Run({a, b}, kat);
  // The request is state of the process and not of the fixture. Left standing, it would interrupt
  // the later runs in the same test program.
  ClearStopRequest();
  EXPECT_EQ(r.end, RunEnd::kInterrupted);
  EXPECT_EQ(r.rewritten, 0);
  EXPECT_EQ(r.notReached, (Lines{a, b}));
  EXPECT_EQ(ReadBytes(a), CrLf(testsupport::WrittenTab()));
  EXPECT_EQ(ReadBytes(b), CrLf(testsupport::WrittenTab()));
  EXPECT_FALSE(PathExists(dir.Path("kat.Tmp")));
}

// No choice is queued for the first run, so its first dialog counts as cancelled. The second run
// gets files but no catalog. That makes one dialog and then two, three in all. Since neither run
// is completed, Flag2 stays clear and the information is shown both times.
TEST_F(ReregisterRunTest, CancelledDialogsChangeNothing) {
  std::string a = Write("a.TAB", testsupport::WrittenTab());
  flags.Flag1 = true;
  EXPECT_EQ(ReregisterFromCatalog(context, flags, prompter, dialog).end, RunEnd::kNotStarted);
  EXPECT_FALSE(flags.Flag1);
  dialog.opens.push_back({a});
  EXPECT_EQ(ReregisterFromCatalog(context, flags, prompter, dialog).end, RunEnd::kNotStarted);
  EXPECT_EQ(dialog.calls.size(), 3u);
  EXPECT_EQ(prompter.calls.size(), 2u);  // the information each time
  EXPECT_FALSE(flags.Flag2);
  EXPECT_EQ(ReadBytes(a), CrLf(testsupport::WrittenTab()));
}

// In the runs below calls[0] is the information and calls[1] the question
// (Да) after both choices; the run's own messages follow.
TEST_F(ReregisterRunTest, FormatErrorStopsTheRunUnlessLast) {
  Lines catalog = kCatalog;
  // The catalog is searched from the top. Points 1 and 2 have old X 6124000 and find their lines
  // before this one. Point 3, (1457000,6123000), reaches it first: the old X agrees, and that is
  // enough for the format error although the Y is 1. Placed after the 6123000 lines, it would
  // never be met.
  catalog.insert(catalog.begin() + 2, "bad 6123000 1");  // before the 6123000 lines
  std::string kat = Write("kat.txt", catalog);
  std::string a = Write("a.TAB", testsupport::WrittenTab());
  std::string b = Write("b.TAB", testsupport::WrittenTab());

  RunOutcome r = Run({a, b}, kat);
  EXPECT_EQ(r.end, RunEnd::kStopped);
  EXPECT_EQ(r.rewritten, 0);
  EXPECT_EQ(r.skipped, 0);
  EXPECT_TRUE(flags.Flag1);
  EXPECT_FALSE(flags.Flag2);
  EXPECT_EQ(ReadBytes(a), CrLf(testsupport::WrittenTab()));
  EXPECT_EQ(ReadBytes(b), CrLf(testsupport::WrittenTab()));
  ASSERT_EQ(prompter.calls.size(), 3u);
  EXPECT_EQ(prompter.calls[2].title, "Сообщение об ошибке!");
  EXPECT_EQ(prompter.calls[2].text, kFormatError);
  EXPECT_EQ(prompter.calls[2].icon, Icon::kError);
  EXPECT_EQ(prompter.calls[2].buttons, Buttons::kOk);
  // No partial copy is left behind.
  EXPECT_FALSE(PathExists(dir.Path("kat.Tmp")));

  // The failing file is the last one: the completion message follows.
  Lines other = testsupport::WrittenTab();
  other[6] = "Type \"NATIVE\"";
  std::string n = Write("n.TAB", other);
  prompter.calls.clear();
  // Now a.TAB fails as the last file, after a skipped one. The run counts as completed, yet the
  // failing file is in neither number: none rewritten, one skipped.
  r = Run({n, a}, kat);
  EXPECT_EQ(r.end, RunEnd::kCompleted);
  ASSERT_EQ(prompter.calls.size(), 4u);
  EXPECT_EQ(prompter.calls[2].text, kFormatError);
  EXPECT_EQ(prompter.calls[3].text, Completion(0, 1));
  EXPECT_TRUE(flags.Flag1);
  EXPECT_TRUE(flags.Flag2);
}

// Four reasons for a skip in one run: a read-only file, a table of six lines, a point line without
// commas, and a path that doesn't exist. None of them shows a window or stops the run, and the
// good file at the end is still rewritten.
TEST_F(ReregisterRunTest, FilesThatCannotBeRewrittenAreSkippedUnchanged) {
  std::string kat = Write("kat.txt", kCatalog);
  Lines written = testsupport::WrittenTab();
  std::string ro = Write("ro.TAB", written);
  ::chmod(ro.c_str(), 0444);
  Lines shortLines(written.begin(), written.begin() + 6);
  std::string shortFile = Write("short.TAB", shortLines);
  Lines bad = written;
  bad[9] = "(1457000 6123000) (11811 11811)";
  std::string badFile = Write("bad.TAB", bad);
  std::string missing = dir.Path("missing.TAB");
  std::string a = Write("a.TAB", written);

  RunOutcome r = Run({ro, shortFile, badFile, missing, a}, kat);
  EXPECT_EQ(r.end, RunEnd::kCompleted);
  EXPECT_EQ(r.rewritten, 1);
  EXPECT_EQ(r.skipped, 4);
  EXPECT_EQ(ReadBytes(ro), CrLf(written));
  EXPECT_EQ(ReadBytes(shortFile), CrLf(shortLines));
  EXPECT_EQ(ReadBytes(badFile), CrLf(bad));
  EXPECT_FALSE(PathExists(missing));
  EXPECT_EQ(ReadBytes(a), CrLf(Moved()));
  EXPECT_EQ(prompter.calls.back().text, Completion(1, 4));
  // The reports stand in the order of the chosen paths, so the first four belong to the files that
  // were skipped.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(r.files[i].outcome, FileOutcome::kSkipped);
}

TEST_F(ReregisterRunTest, UnreadableCatalog) {
  std::string a = Write("a.TAB", testsupport::WrittenTab());
  RunOutcome r = Run({a}, dir.Path("none.txt"));
  EXPECT_EQ(r.end, RunEnd::kStopped);
  ASSERT_EQ(prompter.calls.size(), 3u);
  EXPECT_EQ(prompter.calls[2].title, "Сообщение об ошибке!");
  EXPECT_EQ(prompter.calls[2].text,
            dir.Path("none.txt") + " - не удалось прочитать каталог координат!");
  EXPECT_TRUE(flags.Flag1);
  EXPECT_FALSE(flags.Flag2);
  EXPECT_EQ(ReadBytes(a), CrLf(testsupport::WrittenTab()));
}

// Input lines may end in LF alone, but the rewritten file gets CR LF, whatever it had before.
TEST_F(ReregisterRunTest, CatalogAndFileWithLfLinesAreReadLineByLine) {
  std::string catalog, tab;
  for (const auto& l : kCatalog) catalog += l + "\n";
  for (const auto& l : testsupport::WrittenTab()) tab += l + "\n";
  WriteBytes(dir.Path("kat.txt"), catalog);
  WriteBytes(dir.Path("a.TAB"), tab);
  RunOutcome r = Run({dir.Path("a.TAB")}, dir.Path("kat.txt"));
  EXPECT_EQ(r.rewritten, 1);
  EXPECT_EQ(ReadBytes(dir.Path("a.TAB")), CrLf(Moved()));
}

TEST_F(ReregisterRunTest, TemporaryPathThatCannotServe) {
  std::string a = Write("a.TAB", testsupport::WrittenTab());
  // The run's temporary path is a directory: the copy is written beside the
  // registration file instead.
  std::string kat = Write("kat.txt", kCatalog);
  // The directory stays for the whole test, so the last run below, with the same catalog, can't
  // use kat.Tmp either and has to go to the name beside c.TAB.
  std::filesystem::create_directory(dir.Path("kat.Tmp"));
  RunOutcome r = Run({a}, kat);
  EXPECT_EQ(r.rewritten, 1);
  EXPECT_EQ(ReadBytes(a), CrLf(Moved()));
  EXPECT_FALSE(PathExists(dir.Path("a.tmp")));

  // A catalog whose name is its own temporary path is never overwritten.
  std::string b = Write("b.TAB", testsupport::WrittenTab());
  // The rule of CatalogTempPath turns own.Tmp into own.Tmp again. Using that path would destroy
  // the coordinates before they were applied.
  std::string own = Write("own.Tmp", kCatalog);
  r = Run({b}, own);
  EXPECT_EQ(r.rewritten, 1);
  EXPECT_EQ(ReadBytes(own), CrLf(kCatalog));
  EXPECT_EQ(ReadBytes(b), CrLf(Moved()));

  // A read-only file of the file's own temporary name does not stop it.
  std::string c = Write("c.TAB", testsupport::WrittenTab());
  std::string blocker = Write("c.tmp", {"keep"});
  ::chmod(blocker.c_str(), 0444);
  r = Run({c}, kat);
  EXPECT_EQ(r.rewritten, 1);
  EXPECT_EQ(ReadBytes(c), CrLf(Moved()));
  EXPECT_EQ(ReadBytes(blocker), CrLf({"keep"}));
}

// No temporary file can be made for the first file (on a file system that
// refuses it): its message, and the run ends with both files as they were.
TEST_F(ReregisterRunTest, NoTemporaryFileCanBeWritten) {
  std::string kat = Write("kat.txt", kCatalog);
  std::string c = Write("c.TAB", testsupport::WrittenTab());
  std::string d = Write("d.TAB", testsupport::WrittenTab());
  testsupport::FaultFileSystem files(FileSystem::Default());
  files.Inject({testsupport::Step::kCreateTemp, 1, c, testsupport::FaultKind::kFail});
  // The context works through the fault file system, so that object is declared first and outlives
  // it. Run() can't be used here because it passes the fixture's own context; the dialog answers
  // are queued by hand in the same order.
  RunContext refusing(files);
  dialog.opens.push_back({c, d});
  dialog.opens.push_back({kat});
  RunOutcome r = ReregisterFromCatalog(refusing, flags, prompter, dialog);
  EXPECT_EQ(r.end, RunEnd::kStopped);
  // Only d.TAB counts as not reached; c.TAB was taken up and is the file that failed.
  EXPECT_EQ(r.notReached, (Lines{d}));
  EXPECT_EQ(ReadBytes(c), CrLf(testsupport::WrittenTab()));
  EXPECT_EQ(ReadBytes(d), CrLf(testsupport::WrittenTab()));
  ASSERT_EQ(prompter.calls.size(), 3u);
  EXPECT_EQ(prompter.calls[2].title, "Ошибка записи на диск!");
  EXPECT_EQ(prompter.calls[2].text, c + " - не удалось записать временный файл!");
  EXPECT_EQ(prompter.calls[2].icon, Icon::kError);
  EXPECT_TRUE(flags.Flag1);
  EXPECT_FALSE(flags.Flag2);
}

// The copies of a batch cannot be forced to the disk before their renames:
// every file stays as it was, and the window says that the first copy
// could not be written (the run no longer ends without a word).
TEST_F(ReregisterRunTest, ABatchThatCannotBeSyncedIsToldAsACopyNotWritten) {
  std::string kat = Write("kat.txt", kCatalog);
  std::string a = Write("a.TAB", testsupport::WrittenTab());
  std::string b = Write("b.TAB", testsupport::WrittenTab());
  testsupport::FaultFileSystem files(FileSystem::Default());
  files.Inject({testsupport::Step::kSync, 1, "", testsupport::FaultKind::kFail});
  RunContext refusing(files);
  RunOutcome r = ReregisterFiles(refusing, {a, b}, kat, flags, prompter);
  EXPECT_EQ(r.end, RunEnd::kStopped);
  EXPECT_EQ(r.rewritten, 0);
  ASSERT_EQ(r.files.size(), 2u);
  for (const auto& f : r.files) EXPECT_EQ(f.outcome, FileOutcome::kFailed) << f.path;
  EXPECT_EQ(ReadBytes(a), CrLf(testsupport::WrittenTab()));
  EXPECT_EQ(ReadBytes(b), CrLf(testsupport::WrittenTab()));
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].title, "Ошибка записи на диск!");
  EXPECT_EQ(prompter.calls[0].text, a + " - не удалось записать временный файл!");
  EXPECT_TRUE(flags.Flag1);
  EXPECT_FALSE(flags.Flag2);
}

#ifndef _WIN32
// POSIX only: a second file system at /dev/shm.
TEST_F(ReregisterRunTest, CatalogOnAnotherFileSystem) {
  std::error_code ec;
  std::filesystem::path shm = "/dev/shm";
  struct stat here {
  }, there{};
  if (::stat(dir.path().c_str(), &here) != 0 || ::stat(shm.c_str(), &there) != 0 ||
      here.st_dev == there.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  std::string katDir = (shm / ("planset-kat-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directory(katDir, ec);
  ASSERT_FALSE(ec);
  std::string kat = katDir + "/kat.txt";
  WriteBytes(kat, CrLf(kCatalog));
  std::string a = Write("a.TAB", testsupport::WrittenTab());
  std::string b = Write("b.TAB", testsupport::WrittenTab());
  RunOutcome r = Run({a, b}, kat);
  EXPECT_EQ(r.rewritten, 2);
  EXPECT_EQ(ReadBytes(a), CrLf(Moved()));
  EXPECT_EQ(ReadBytes(b), CrLf(Moved()));
  EXPECT_FALSE(PathExists(katDir + "/kat.Tmp"));
  EXPECT_FALSE(PathExists(dir.Path("a.tmp")));
  std::filesystem::remove_all(katDir, ec);
}

#endif  // _WIN32

// The run's catalog read beside its look at the names (the platform's file
// system, the process's own stop) and read first (a stop of the caller's
// own) give the same outcomes: the points moved; a catalog that cannot be
// read stops the run with no file taken up and no report; the files as
// they were.
TEST(ReregisterBesideTheNames, CatalogReadBesideTheNamesOrFirstEndsAlike) {
  struct Case {
    const char* what;
    bool processStop;
  };
  for (const Case& c : {Case{"beside the names", true}, Case{"first", false}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string a = dir.Path("a.TAB"), b = dir.Path("b.TAB");
    WriteBytes(a, CrLf(testsupport::WrittenTab()));
    WriteBytes(b, CrLf(testsupport::WrittenTab()));
    WriteBytes(dir.Path("kat.txt"), CrLf(kCatalog));
    RunContext context = c.processStop
                             ? RunContext(FileSystem::Default())
                             : RunContext(FileSystem::Default(), StopToken([] { return false; }));
    ReregisterResult done = RunReregister(context, {a, b}, dir.Path("kat.txt"));
    EXPECT_EQ(done.run.out.end, RunEnd::kCompleted);
    EXPECT_EQ(done.run.out.rewritten, 2);
    EXPECT_EQ(ReadBytes(a), CrLf(Moved()));
    EXPECT_EQ(ReadBytes(b), CrLf(Moved()));

    WriteBytes(a, CrLf(testsupport::WrittenTab()));
    ReregisterResult missing =
        RunReregister(context, {a, dir.Path("gone.TAB")}, dir.Path("missing.txt"));
    EXPECT_EQ(missing.run.out.end, RunEnd::kStopped);
    EXPECT_EQ(missing.run.stop, TabRunStop::kNoCatalog);
    EXPECT_FALSE(missing.catalog.ok());
    EXPECT_TRUE(missing.run.out.files.empty());
    EXPECT_TRUE(missing.run.out.notReached.empty());
    EXPECT_EQ(ReadBytes(a), CrLf(testsupport::WrittenTab()));
  }
}

}  // namespace
}  // namespace planset
