// planset-cli shift interrupted by SIGINT, SIGTERM and SIGHUP: the run ends
// at a file's border with the signal's exit status, removes its temporary
// files, lists the files done (--done-list) and the files not reached, and a
// rerun over the files not reached completes the work with each file
// shifted exactly once.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "core/textfile.h"
#include "tests/fault/fault_support.h"
#include "tests/support/tab_fixtures.h"
#include "tools/shift.h"

namespace planset {
namespace {

using faulttest::Cli;
using faulttest::PrintSummary;
using testsupport::CrLf;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

constexpr int kFiles = 3000;

std::string Name(int i) { return "sheet-" + std::to_string(i) + ".TAB"; }

// The run is signalled once it has replaced its first file: by then it has
// taken the signals, and it is at work. So that it cannot have finished
// before the signal comes, however long the signal takes, the test holds
// the lock of a file half-way (the lock every replace takes) until it has
// sent the signal: the run cannot get past that file before then. It stops
// at the border of a file at or before the held one.
constexpr int kHeld = kFiles / 2;

// Runs planset-cli in `cwd` with file kHeld locked, sends `signal` once the
// first file has been replaced, lets the held file go, and collects the exit
// status and output.
testsupport::ProcessResult RunAndSignal(const std::string& cwd,
                                        const std::vector<std::string>& args, int signal,
                                        const std::string& shifted) {
  const std::string errPath = cwd + "/../stderr.txt", outPath = cwd + "/../stdout.txt";
  testsupport::ProcessResult r;
  const int held = ::open((cwd + "/" + Name(kHeld)).c_str(), O_RDONLY | O_CLOEXEC);
  if (held < 0 || ::flock(held, LOCK_EX) != 0) {
    ADD_FAILURE() << "cannot lock " << Name(kHeld);
    return r;
  }
  const pid_t pid = faulttest::StartCli(cwd, args, outPath, errPath);
  // A replace installs a file whole (by a rename): each poll reads its old
  // or its new bytes.
  const std::string first = cwd + "/" + Name(0);
  int wstatus = 0;
  bool exited = false;
  while (!exited && ReadBytes(first) != shifted) {
    exited = ::waitpid(pid, &wstatus, WNOHANG) == pid;
    std::this_thread::yield();
  }
  EXPECT_FALSE(exited) << "the run ended before it replaced its first file";
  if (!exited) ::kill(pid, signal);
  ::flock(held, LOCK_UN);
  ::close(held);
  if (!exited) ::waitpid(pid, &wstatus, 0);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.out = ReadBytes(outPath);
  r.err = ReadBytes(errPath);
  return r;
}

std::vector<std::string> LinesOf(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
  }
  return out;
}

// The lines of `text` that end with `suffix`, without it.
std::vector<std::string> LinesEndingWith(const std::string& text, const std::string& suffix) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() >= suffix.size() &&
        line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0) {
      out.push_back(line.substr(0, line.size() - suffix.size()));
    }
  }
  return out;
}

TEST(Interrupt, EachSignalEndsTheRunCleanlyAndARerunFinishesTheRest) {
  const std::vector<std::string> original = testsupport::WrittenTab();
  TransformedLines once = ShiftTabLines(original, ShiftOffsetsFrom("1", "1"));
  ASSERT_EQ(once.result, FileOutcome::kRewritten);
  const std::string before = CrLf(original), after = CrLf(once.lines);

  int checked = 0, lost = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDir top;
    std::string dir = top.Path("work");
    std::filesystem::create_directory(dir);
    std::vector<std::string> args = {"shift", "--x", "1", "--y", "1", "--done-list", "../done.txt"};
    for (int i = 0; i < kFiles; ++i) {
      WriteBytes(dir + "/" + Name(i), before);
      args.push_back(Name(i));
    }
    testsupport::ProcessResult r = RunAndSignal(dir, args, signal, after);
    ASSERT_EQ(r.status, 128 + signal) << r.err;
    EXPECT_NE(r.out.find("Прервано: перезаписано файлов - "), std::string::npos) << r.out;

    // The files before the stop done, in order, the rest not reached; the
    // stop came at the held file at the latest.
    std::vector<std::string> done = LinesOf(ReadBytes(top.Path("done.txt")), "");
    std::vector<std::string> notReached = LinesEndingWith(r.err, " - не взят в работу");
    EXPECT_FALSE(done.empty());
    EXPECT_LE(done.size(), static_cast<size_t>(kHeld + 1));
    std::vector<std::string> all = done;
    all.insert(all.end(), notReached.begin(), notReached.end());
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) names.push_back(Name(i));
    EXPECT_EQ(all, names);
    std::set<std::string> doneSet(done.begin(), done.end());
    for (int i = 0; i < kFiles; ++i) {
      ++checked;
      std::string bytes = ReadBytes(dir + "/" + Name(i));
      const std::string& want = doneSet.contains(Name(i)) ? after : before;
      if (bytes != want) {
        ++lost;
        ADD_FAILURE() << Name(i) << " is not as the lists say";
      }
    }
    // No temporary file stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              kFiles);

    // The rerun over the rest: every file ends shifted exactly once.
    std::vector<std::string> rerun = {"shift", "--x", "1", "--y", "1"};
    rerun.insert(rerun.end(), notReached.begin(), notReached.end());
    auto second = Cli(dir, rerun);
    EXPECT_EQ(second.status, 0) << second.err;
    for (int i = 0; i < kFiles; ++i) {
      ++checked;
      if (ReadBytes(dir + "/" + Name(i)) != after) {
        ++lost;
        ADD_FAILURE() << Name(i) << " is not shifted exactly once after the rerun";
      }
    }
  }
  PrintSummary("interrupt", 3, checked, lost, "SIGINT, SIGTERM, SIGHUP");
  EXPECT_EQ(lost, 0);
}

}  // namespace
}  // namespace planset

namespace planset {
namespace {

// Whether process `pid` has taken SIGINT (its handler is installed) and is
// waiting (asleep in a call), from /proc/PID/status.
bool TakesInterruptsAndWaits(pid_t pid) {
  std::istringstream status(ReadBytes("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  bool waiting = false, takes = false;
  while (std::getline(status, line)) {
    if (line.rfind("State:", 0) == 0) waiting = line.find("S (sleeping)") != std::string::npos;
    if (line.rfind("SigCgt:", 0) == 0) {
      const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
      takes = (caught >> (SIGINT - 1) & 1ULL) != 0;
    }
  }
  return waiting && takes;
}

// A stop request while the command still gathers its names (here it waits
// for the rest of its --files-from list on standard input, after its stop
// signals are taken and before it has looked at any file): it ends there
// with the signal's status; nothing is touched.
TEST(Interrupt, AStopWhileTheNamesAreGatheredEndsTheCommandBeforeAnyFile) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path("work"));
  const std::string cwd = dir.Path("work");
  const std::string original = CrLf(testsupport::WrittenTab());
  WriteBytes(cwd + "/" + Name(0), original);
  const std::string fifo = dir.Path("names");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string errPath = dir.Path("stderr.txt"), outPath = dir.Path("stdout.txt");
  const pid_t pid = faulttest::StartCli(cwd, {"shift", "--x", "1", "--y", "1", "--files-from", "-"},
                                        outPath, errPath, fifo);
  // Meets the command's opening of its standard input.
  const int names = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(names, 0);
  const std::string first = Name(0) + "\n";
  ASSERT_EQ(::write(names, first.data(), first.size()), static_cast<ssize_t>(first.size()));
  int wstatus = 0;
  bool exited = false;
  while (!exited && !TakesInterruptsAndWaits(pid)) {
    exited = ::waitpid(pid, &wstatus, WNOHANG) == pid;
    std::this_thread::yield();
  }
  ASSERT_FALSE(exited) << "the command ended before it waited for its list";
  ::kill(pid, SIGINT);
  const int status = faulttest::WaitProcess(pid);
  ::close(names);
  EXPECT_EQ(status, 130) << ReadBytes(errPath);
  EXPECT_NE(ReadBytes(errPath).find("прервано; ничего не записано"), std::string::npos)
      << ReadBytes(errPath);
  EXPECT_EQ(ReadBytes(cwd + "/" + Name(0)), original);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(cwd))
    left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{Name(0)});
}

}  // namespace
}  // namespace planset
