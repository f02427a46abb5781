// planset-cli history and undo, and a rewriting command whose journal
// cannot be written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "tests/support/cli.h"
#include "tests/support/tab_fixtures.h"
#include "tests/support/temp_dir.h"

namespace planset {
namespace {

using testsupport::Cli;
using testsupport::CrLf;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

#ifndef _WIN32
// The journals of the programs started from here go to `dir`.
void StateHome(const std::string& dir) { ::setenv("XDG_STATE_HOME", dir.c_str(), 1); }

TEST(UndoCli, HistoryListsTheRunAndUndoRestoresAllButTheFileChangedSince) {
  TempDir dir, state;
  // Set before the first Cli call, since a started program takes its environment from this
  // process. The variable stays set for the whole process, so each test sets its own; the fresh
  // directory makes the run numbers start at 1.
  StateHome(state.path());
  const std::string original = CrLf(testsupport::WrittenTab());
  WriteBytes(dir.Path("a.TAB"), original);
  WriteBytes(dir.Path("b.TAB"), original);
  auto shifted = Cli(dir, {"shift", "--x", "10", "--y=-20", "a.TAB", "b.TAB"});
  ASSERT_EQ(shifted.status, 0) << shifted.err;
  ASSERT_NE(ReadBytes(dir.Path("a.TAB")), original);

  auto history = Cli(dir, {"history"});
  EXPECT_EQ(history.status, 0) << history.err;
  // The offset went in as "--y=-20" and is listed as two words: the history prints the parsed
  // options, not the command line as typed.
  EXPECT_NE(history.out.find("\tshift\t--x 10 --y -20\tфайлов - 2\tне отменена\n"),
            std::string::npos)
      << history.out;
  // rfind from position 0 can match only at the very start, so this checks that the output begins
  // with run 1.
  EXPECT_EQ(history.out.rfind("1\t", 0), 0u) << history.out;

  // One added line is enough: b.TAB no longer holds what the run wrote, so undo must not put the
  // old bytes over it.
  const std::string changed = ReadBytes(dir.Path("b.TAB")) + "Units \"m\"\r\n";
  WriteBytes(dir.Path("b.TAB"), changed);
  auto undo = Cli(dir, {"undo"});
  // Status 1 tells that a file was left, even though a.TAB was restored; the undo further down
  // that leaves nothing ends with 0.
  EXPECT_EQ(undo.status, 1) << undo.err;
  EXPECT_EQ(ReadBytes(dir.Path("a.TAB")), original);
  EXPECT_EQ(ReadBytes(dir.Path("b.TAB")), changed);
  const std::string b = testsupport::Utf8Path(std::filesystem::path(dir.Path("b.TAB")));
  EXPECT_NE(undo.err.find(b + " - изменён после операции 1 и оставлен как есть (его содержимое не "
                              "то, что записала операция)\n"),
            std::string::npos)
      << undo.err;
  EXPECT_NE(undo.out.find("восстановлено файлов - 1, оставлено файлов - 1"), std::string::npos)
      << undo.out;

  history = Cli(dir, {"history"});
  // Run 1 counts as undone although b.TAB was left as it is.
  EXPECT_NE(history.out.find("\tshift\t--x 10 --y -20\tфайлов - 2\tотменена\n"), std::string::npos)
      << history.out;
  // The undo is a run of its own, with the number of the run it took back as its argument. It
  // counts one file because it wrote only a.TAB.
  EXPECT_NE(history.out.find("\tundo\t1\tфайлов - 1\tне отменена\n"), std::string::npos)
      << history.out;

  // The run is undone already; the undo itself is the last run not undone.
  auto again = Cli(dir, {"undo", "1"});
  // A refused request gives 2, apart from the 1 of an undo that ran but left files.
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("операция 1 уже отменена"), std::string::npos) << again.err;
  auto redo = Cli(dir, {"undo"});
  EXPECT_EQ(redo.status, 0) << redo.err;
  EXPECT_NE(ReadBytes(dir.Path("a.TAB")), original);

  auto keep = Cli(dir, {"history", "--keep", "1"});
  EXPECT_EQ(keep.status, 0) << keep.err;
  // Three journals exist by now: the shift, its undo and the undo of that. Keeping one removes 3 -
  // 1 = 2, which also shows that the refused "undo 1" added none.
  EXPECT_NE(keep.out.find("Удалено журналов - 2\n"), std::string::npos) << keep.out;
  EXPECT_EQ(keep.out.find("\tshift\t"), std::string::npos) << keep.out;
}

// Each file undo leaves is told how it was changed since the run, whatever
// words its name holds: here every file lies in directories named with the
// words of the other changes.
TEST(UndoCli, EachFileLeftIsToldHowItChangedWhateverItsName) {
  TempDir dir, state;
  StateHome(state.path());
  const std::string original = CrLf(testsupport::WrittenTab());
  const std::string removedDir = dir.Path("was removed");
  const std::string madeDir = dir.Path("was made again");
  std::filesystem::create_directory(removedDir);
  std::filesystem::create_directory(madeDir);
  WriteBytes(removedDir + "/changed.TAB", original);
  WriteBytes(madeDir + "/changed.TAB", original);
  WriteBytes(madeDir + "/gone.TAB", original);
  // A leftover temporary copy beside its target gone.TAB, for the clean below to remove. Its
  // content differs from the "someone's" written later, so the two can be told apart.
  WriteBytes(removedDir + "/gone.TAB.3.tmp", "half");
  WriteBytes(removedDir + "/gone.TAB", original);
  auto shifted = Cli(dir, {"shift", "--x", "10", "--y", "20", "was removed/changed.TAB",
                           "was made again/changed.TAB", "was made again/gone.TAB"});
  ASSERT_EQ(shifted.status, 0) << shifted.err;
  // The shift was run 1, so this clean is run 2, the number its undo reports below.
  auto cleaned = Cli(dir, {"clean", "was removed"});
  ASSERT_EQ(cleaned.status, 0) << cleaned.err;
  ASSERT_FALSE(std::filesystem::exists(removedDir + "/gone.TAB.3.tmp"));

  // The copy the clean removed is there again; the shifted files are
  // changed and removed.
  WriteBytes(removedDir + "/gone.TAB.3.tmp", "someone's");
  // Without a number undo takes the last run not undone, here the clean. The path it would fill is
  // occupied again, so the file there is left.
  auto undoClean = Cli(dir, {"undo"});
  EXPECT_EQ(undoClean.status, 1);
  const std::string copy = testsupport::Utf8Path(removedDir + "/gone.TAB.3.tmp");
  // The whole error output is compared, so a second message or a different reason fails the test.
  EXPECT_EQ(undoClean.err,
            copy + " - изменён после операции 2 и оставлен как есть (файл создан снова)\n");
  for (const std::string& changed : {removedDir + "/changed.TAB", madeDir + "/changed.TAB"}) {
    WriteBytes(changed, ReadBytes(changed) + "Units \"m\"\r\n");
  }
  std::filesystem::remove(madeDir + "/gone.TAB");
  // Run 1 is given by number, so the choice does not depend on what the undo of the clean added to
  // the history.
  auto undo = Cli(dir, {"undo", "1"});
  EXPECT_EQ(undo.status, 1);
  for (const auto& [path, how] : std::vector<std::pair<std::string, std::string>>{
           {removedDir + "/changed.TAB", "его содержимое не то, что записала операция"},
           {madeDir + "/changed.TAB", "его содержимое не то, что записала операция"},
           {madeDir + "/gone.TAB", "файл удалён"}}) {
    // Path and reason are searched for as one string: the right reason reported against another
    // file does not pass.
    EXPECT_NE(undo.err.find(testsupport::Utf8Path(path) +
                            " - изменён после операции 1 и оставлен как есть (" + how + ")\n"),
              std::string::npos)
        << path << "\n"
        << undo.err;
  }
}

// No journal, no run: the files keep their bytes and no copy is left;
// --no-journal runs without one.
TEST(UndoCli, ARunWhoseJournalCannotBeWrittenDoesNotStart) {
  TempDir dir, state;
  // A plain file stands where the state directory should be. Nothing can be created beneath it,
  // whatever rights the user running the tests has.
  const std::string blocker = state.Path("not-a-directory");
  WriteBytes(blocker, "x");
  StateHome(blocker);
  const std::string original = CrLf(testsupport::WrittenTab());
  WriteBytes(dir.Path("a.TAB"), original);
  WriteBytes(dir.Path("b.tif"), "");
  // The list mixes commands that rewrite a.TAB with ones that would make a new file, such as
  // cat.txt. An empty b.tif is enough, because the run is expected to end at its journal.
  const std::vector<std::vector<std::string>> runs = {
      {"shift", "--x", "10", "--y", "20", "a.TAB"},
      {"retype", "a.TAB"},
      {"register", "--scale", "2000", "--dpi", "600", "--x", "6123000", "--y", "1456000", "b.tif"},
      {"export", "-o", "cat.txt", "a.TAB"},
  };
  for (const auto& args : runs) {
    const std::string& tool = args[0];
    auto r = Cli(dir, args);
    EXPECT_EQ(r.status, 1) << tool;
    // The match stops at the opening bracket, as the cause that follows it is not part of what is
    // tested.
    EXPECT_NE(r.err.find(" - журнал операции не записан, операция не начата; без журнала её можно "
                         "выполнить с --no-journal ("),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadBytes(dir.Path("a.TAB")), original) << tool;
    // The exact listing catches both a new output file and a temporary copy left behind.
    EXPECT_EQ(testsupport::Names(dir), (std::vector<std::string>{"a.TAB", "b.tif"})) << tool;
  }
  // The state directory is still blocked here, so success shows that the option does without the
  // journal altogether.
  auto r = Cli(dir, {"shift", "--x", "10", "--y", "20", "--no-journal", "a.TAB"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadBytes(dir.Path("a.TAB")), original);
}

// Each journalled command of the command line over its own files, then
// undo: every file holds its original bytes again.
TEST(UndoCli, EachCommandTakenBackToTheOriginalBytes) {
  std::vector<std::string> ws = {"!Workspace",
                                 "!Version 600",
                                 "!Charset WindowsCyrillic",
                                 "Open Table \"a\" As a Interactive",
                                 "Map From a",
                                 "Set Map",
                                 "  CoordSys NonEarth Units \"m\"",
                                 "  Layer 1",
                                 "    Display Graphic",
                                 "    Zoom (0, 5) Units \"km\""};
  std::vector<std::string> sheet = testsupport::WrittenTab();
  struct Case {
    const char* tool;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"shift", {"shift", "--x", "10", "--y=-20", "a.TAB", "b.TAB"}},
      {"retype", {"retype", "--type", "jpg", "--opaque", "a.TAB", "b.TAB"}},
      {"zoom", {"zoom", "--min", "0", "--max", "2000", "--off", "ws.wor"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    TempDir dir, state;
    // A new state directory for each case, so the plain undo below can only find the run of this
    // case.
    StateHome(state.path());
    WriteBytes(dir.Path("a.TAB"), CrLf(sheet));
    sheet[7] = "(1456000,6125000) (0,0) Label \"Point 1\",";
    WriteBytes(dir.Path("b.TAB"), CrLf(sheet));
    WriteBytes(dir.Path("ws.wor"), CrLf(ws));
    std::map<std::string, std::string> before;
    // Files the command is not given are recorded too, so a change to one of them would be counted
    // and would have to be undone.
    for (const char* n : {"a.TAB", "b.TAB", "ws.wor"}) before[n] = ReadBytes(dir.Path(n));
    auto r = Cli(dir, c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    int changed = 0;
    for (const auto& [n, bytes] : before) changed += ReadBytes(dir.Path(n)) != bytes;
    // Without this check a command that did nothing would pass, since its files would equal their
    // originals anyway.
    ASSERT_GT(changed, 0);
    auto undo = Cli(dir, {"undo"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    // The expected number comes from the files whose bytes really changed, not from the arguments:
    // zoom is given ws.wor alone, so its line should report 1.
    EXPECT_NE(undo.out.find("(" + std::string(c.tool) + "): восстановлено файлов - " +
                            std::to_string(changed) + ", оставлено файлов - 0"),
              std::string::npos)
        << undo.out;
    for (const auto& [n, bytes] : before) EXPECT_EQ(ReadBytes(dir.Path(n)), bytes) << n;
    // The three files written above and nothing more: neither the command nor its undo may leave a
    // copy. The journals lie in the separate state directory and do not count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              3);
  }
}
#endif

}  // namespace
}  // namespace planset
