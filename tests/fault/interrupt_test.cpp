// planset-cli shift interrupted by SIGINT, SIGTERM and SIGHUP: the run ends
// at a file's border with the signal's exit status, removes its temporary
// files, lists the files done (--done-list) and the files not reached, and a
// rerun over the files not reached completes the work with each file
// shifted exactly once.
#include <gtest/gtest.h>

#include <chrono>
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

// Runs planset-cli in `cwd`, sends `signal` after `delay`, and collects its
// exit status and standard error.
testsupport::ProcessResult RunAndSignal(const std::string& cwd, const std::vector<std::string>& args,
                                        int signal, std::chrono::microseconds delay) {
  std::string errPath = cwd + "/../stderr.txt", outPath = cwd + "/../stdout.txt";
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDONLY);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(null, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    std::vector<std::string> argv = {PLANSET_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> p;
    for (auto& a : argv) p.push_back(a.data());
    p.push_back(nullptr);
    ::execv(p[0], p.data());
    ::_exit(127);
  }
  std::this_thread::sleep_for(delay);
  ::kill(pid, signal);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  testsupport::ProcessResult r;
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
    if (line.size() >= suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0) {
      out.push_back(line.substr(0, line.size() - suffix.size()));
    }
  }
  return out;
}

TEST(Interrupt, EachSignalEndsTheRunCleanlyAndARerunFinishesTheRest) {
  const std::vector<std::string> original = testsupport::WrittenTab();
  TransformedLines once = ShiftTabLines(original, ShiftOffsetsFrom("1", "1"));
  ASSERT_EQ(once.result, RewriteResult::kRewritten);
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
    // A signal that comes after the run has finished proves nothing: the
    // delay is halved until the run is caught in its middle.
    testsupport::ProcessResult r;
    auto delay = std::chrono::microseconds(200000);
    for (int attempt = 0; attempt < 8; ++attempt) {
      r = RunAndSignal(dir, args, signal, delay);
      if (r.status != 0) break;
      // Finished: start again from the original files.
      for (int i = 0; i < kFiles; ++i) WriteBytes(dir + "/" + Name(i), before);
      delay /= 2;
    }
    ASSERT_EQ(r.status, 128 + signal) << r.err;
    EXPECT_NE(r.out.find("Прервано: перезаписано файлов - "), std::string::npos) << r.out;

    std::vector<std::string> done = LinesOf(ReadBytes(top.Path("done.txt")), "");
    std::vector<std::string> notReached = LinesEndingWith(r.err, " - не взят в работу");
    EXPECT_FALSE(notReached.empty());
    EXPECT_EQ(done.size() + notReached.size(), static_cast<size_t>(kFiles));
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
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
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
