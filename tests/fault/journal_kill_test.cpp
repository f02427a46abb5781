// planset-cli shift killed with SIGKILL at random moments, then undone: the
// journal lists every file the killed run shifted (it is written ahead),
// and undo gives every file its original bytes and touches no other.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <set>
#include <thread>

#include "core/textfile.h"
#include "journal/run_journal.h"
#include "tests/fault/fault_support.h"
#include "tests/support/tab_fixtures.h"
#include "tools/shift.h"

namespace planset {
namespace {

using faulttest::Cli;
using faulttest::PrintSummary;
using faulttest::StartCli;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// Times one complete shift and undo, then repeats the shift in fresh directories and kills it at a
// random moment within that measured time. After each kill the files are compared with regenerated
// originals to find the shifted ones, the journal is read in-process, and undo runs through the
// command line. Each round points XDG_STATE_HOME at its own new directory before starting the
// child, which keeps the rounds' journals apart.
constexpr int kFiles = 400;
constexpr int kTrials = 20;
constexpr unsigned kDefaultSeed = 20261224;

// A variable that is set but does not start with a number gives seed 0, not the default, because
// strtoul then returns 0.
unsigned Seed() {
  const char* s = std::getenv("PLANSET_FAULT_SEED");
  return s ? static_cast<unsigned>(std::strtoul(s, nullptr, 10)) : kDefaultSeed;
}

std::string Name(int i) { return "sheet-" + std::to_string(i) + ".TAB"; }

// The result depends on `i` alone, so originals are regenerated for comparison instead of being
// stored. Each sheet differs in its first point: Sheet(7) holds (1456000,6124007).
std::string Sheet(int i) {
  std::vector<std::string> lines = testsupport::WrittenTab();
  lines[7] = "(1456000," + std::to_string(6124000 + i) + ") (0,0) Label \"Point 1\",";
  return testsupport::CrLf(lines);
}

TEST(JournalKill, UndoAfterAKillAtARandomMomentRestoresEveryFileTheJournalLists) {
  const unsigned seed = Seed();
  std::mt19937 rng(seed);
  std::vector<std::string> args = {"shift", "--x", "100", "--y=-50"};
  for (int i = 0; i < kFiles; ++i) args.push_back(Name(i));

  // A whole run first, for how long one takes (and a whole undo).
  double wholeRun = 0;
  {
    TempDir dir, state;
    ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    for (int i = 0; i < kFiles; ++i) WriteBytes(dir.Path(Name(i)), Sheet(i));
    auto start = std::chrono::steady_clock::now();
    auto r = Cli(dir.path(), args);
    wholeRun = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(r.status, 0) << r.err;
    auto undo = Cli(dir.path(), {"undo"});
    ASSERT_EQ(undo.status, 0) << undo.err;
    // Stops here if undo cannot even restore a completed run, before any kill is tried.
    for (int i = 0; i < kFiles; ++i) ASSERT_EQ(ReadBytes(dir.Path(Name(i))), Sheet(i)) << Name(i);
  }

  int filesChecked = 0, filesLost = 0, shiftedSeen = 0;
  for (int k = 0; k < kTrials; ++k) {
    SCOPED_TRACE("trial " + std::to_string(k + 1) + ", seed " + std::to_string(seed));
    TempDir dir, state;
    ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    for (int i = 0; i < kFiles; ++i) WriteBytes(dir.Path(Name(i)), Sheet(i));
    // The measured time includes process start, so a kill can come before the journal exists, or
    // after a faster run has ended. In the latter case the child is still unreaped, so its pid
    // cannot have been reused.
    std::uniform_real_distribution<double> moment(0.0, wholeRun);
    pid_t pid = StartCli(dir.path(), args);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::duration<double>(moment(rng)));
    ::kill(pid, SIGKILL);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);

    // Full paths are kept, to match the journal's entries. A file with any changed byte counts as
    // shifted.
    std::set<std::string> shifted;
    for (int i = 0; i < kFiles; ++i) {
      if (ReadBytes(dir.Path(Name(i))) != Sheet(i)) shifted.insert(dir.Path(Name(i)));
    }
    shiftedSeen += static_cast<int>(shifted.size());
    auto runs = ReadRuns(FileSystem::Default(), RunsDirectory(), /*withEntries=*/true);
    ASSERT_TRUE(runs.ok()) << runs.status().message();
    if (runs.value().empty()) {
      // Killed before its journal was in place: it had touched nothing.
      EXPECT_TRUE(shifted.empty()) << shifted.size() << " files shifted without a journal";
      // Such a trial adds nothing to `filesChecked`; one of them lowers the total from 8000 to
      // 7600.
      continue;
    }
    ASSERT_EQ(runs.value().size(), 1u);
    std::set<std::string> listed;
    for (const auto& e : runs.value()[0].entries) listed.insert(e.path);
    // Checked one way only: a journal may list 12 files when 11 were shifted, since entries are
    // written ahead.
    for (const auto& p : shifted) EXPECT_TRUE(listed.contains(p)) << p << " shifted, not in the journal";

    auto undo = Cli(dir.path(), {"undo"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    for (int i = 0; i < kFiles; ++i) {
      ++filesChecked;
      if (ReadBytes(dir.Path(Name(i))) != Sheet(i)) {
        ++filesLost;
        ADD_FAILURE() << Name(i) << " is not its original after the undo";
      }
    }
    // Nothing but the files and the copies the kill left.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      const std::string n = e.path().filename().string();
      EXPECT_TRUE(n.starts_with("sheet-") && (n.ends_with(".TAB") || n.ends_with(".tmp"))) << n;
    }
  }
  PrintSummary("journal kill", kTrials, filesChecked, filesLost,
               "seed " + std::to_string(seed) + ", " + std::to_string(shiftedSeen) +
                   " files found shifted after the kills");
  EXPECT_EQ(filesLost, 0);
}

}  // namespace
}  // namespace planset
