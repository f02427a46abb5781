// planset-cli shift and register killed with SIGKILL at random moments,
// then undone: the journal lists every file the killed run changed or made
// (it is written ahead), and undo gives every file its original bytes,
// removes every file the run made and touches no other.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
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

// A journalled command and the files it is run on.
struct KillCase {
  const char* name;
  std::map<std::string, std::string> files;  // by name, with their bytes
  std::vector<std::string> args;
};

KillCase Shift() {
  KillCase c{"shift", {}, {"shift", "--x", "100", "--y=-50"}};
  for (int i = 0; i < kFiles; ++i) {
    c.files[Name(i)] = Sheet(i);
    c.args.push_back(Name(i));
  }
  return c;
}

// The registration makes a registration file beside each raster.
KillCase Register() {
  KillCase c{"register",
             {},
             {"register", "--scale", "500", "--dpi", "200", "--x", "6000000", "--y", "1400000",
              "--step", "y"}};
  for (int i = 0; i < kFiles; ++i) {
    const std::string raster = "sheet-" + std::to_string(i) + ".tif";
    c.files[raster] = "";
    c.args.push_back(raster);
  }
  return c;
}

void WriteFiles(const TempDir& dir, const KillCase& c) {
  for (const auto& [name, bytes] : c.files) WriteBytes(dir.Path(name), bytes);
}

// The paths of the files that are not as they were: changed, or made.
std::set<std::string> Touched(const TempDir& dir, const KillCase& c) {
  std::set<std::string> touched;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string n = e.path().filename().string();
    if (n.ends_with(".tmp")) continue;  // a copy the kill left
    auto it = c.files.find(n);
    if (it == c.files.end() || ReadBytes(dir.Path(n)) != it->second) touched.insert(dir.Path(n));
  }
  return touched;
}

// `c` run and killed at random moments, each time then undone.
void KillAndUndo(const KillCase& c) {
  const unsigned seed = Seed();
  std::mt19937 rng(seed);

  // A whole run first, for how long one takes (and a whole undo).
  double wholeRun = 0;
  {
    TempDir dir, state;
    ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    WriteFiles(dir, c);
    auto start = std::chrono::steady_clock::now();
    auto r = Cli(dir.path(), c.args);
    wholeRun = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(Touched(dir, c).empty());
    auto undo = Cli(dir.path(), {"undo"});
    ASSERT_EQ(undo.status, 0) << undo.err;
    ASSERT_TRUE(Touched(dir, c).empty());
  }

  int filesChecked = 0, filesLost = 0, touchedSeen = 0;
  for (int k = 0; k < kTrials; ++k) {
    SCOPED_TRACE("trial " + std::to_string(k + 1) + ", seed " + std::to_string(seed));
    TempDir dir, state;
    ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    WriteFiles(dir, c);
    std::uniform_real_distribution<double> moment(0.0, wholeRun);
    pid_t pid = StartCli(dir.path(), c.args);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::duration<double>(moment(rng)));
    ::kill(pid, SIGKILL);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);

    const std::set<std::string> touched = Touched(dir, c);
    touchedSeen += static_cast<int>(touched.size());
    auto runs = ReadRuns(FileSystem::Default(), RunsDirectory(), /*withEntries=*/true);
    ASSERT_TRUE(runs.ok()) << runs.status().message();
    if (runs.value().empty()) {
      // Killed before its journal was in place: it had touched nothing.
      EXPECT_TRUE(touched.empty()) << touched.size() << " files touched without a journal";
      continue;
    }
    ASSERT_EQ(runs.value().size(), 1u);
    std::set<std::string> listed;
    for (const auto& e : runs.value()[0].entries) listed.insert(e.path);
    for (const auto& p : touched)
      EXPECT_TRUE(listed.contains(p)) << p << " touched, not in the journal";

    auto undo = Cli(dir.path(), {"undo"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    // Every file as it was, none made left; nothing else but the copies
    // the kill left.
    for (const auto& [name, bytes] : c.files) {
      ++filesChecked;
      if (ReadBytes(dir.Path(name)) != bytes) {
        ++filesLost;
        ADD_FAILURE() << name << " is not its original after the undo";
      }
    }
    for (const auto& p : Touched(dir, c)) ADD_FAILURE() << p << " is left after the undo";
  }
  PrintSummary(std::string("journal kill, ") + c.name, kTrials, filesChecked, filesLost,
               "seed " + std::to_string(seed) + ", " + std::to_string(touchedSeen) +
                   " files found touched after the kills");
  EXPECT_EQ(filesLost, 0);
}

TEST(JournalKill, UndoAfterAKillAtARandomMomentRestoresEveryFileTheJournalLists) {
  KillAndUndo(Shift());
}

TEST(JournalKill, UndoAfterAKillAtARandomMomentRemovesEveryFileTheRegistrationMade) {
  KillAndUndo(Register());
}

}  // namespace
}  // namespace planset
