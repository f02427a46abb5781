/*
 * Measures how many system calls a command makes for each file and how long a process lives after
 * SIGINT, on registration files made for the purpose. CallsGroup restores the files before each
 * command, runs it under strace and divides the counts read from the summary by the number of
 * files. StopGroup starts its processes through Start instead of the child launcher, because
 * InterruptOnce needs the pid to watch for the right moment, send the signal and wait. Both groups
 * point XDG_STATE_HOME at a directory of their own under the root and delete it with their data at
 * the end.
 */
#include "bench/runner/file_layer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "bench/runner/child.h"
#include "bench/runner/data.h"
#include "bench/runner/table.h"

// POSIX leaves this declaration to the program; Start copies the list to build the child's
// environment.
extern char** environ;

namespace planset::bench {
namespace {

namespace fs = std::filesystem;

// A program on the PATH, or empty.
std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty entry in PATH stands for the current directory.
    const std::string at = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(at.c_str(), X_OK) == 0) return at;
  }
  return {};
}

std::vector<std::string> With(std::vector<std::string> argv,
                              const std::vector<std::string>& files) {
  argv.insert(argv.end(), files.begin(), files.end());
  return argv;
}

// What strace -c wrote: the calls of each system call, and "total".
std::map<std::string, long> CallCounts(const std::string& path) {
  std::map<std::string, long> calls;
  std::istringstream text(ReadFile(path));
  std::string line;
  while (std::getline(text, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    std::string w;
    while (fields >> w) f.push_back(w);
    // "% time  seconds  usecs/call  calls  [errors]  syscall"
    if (f.size() < 5 || f[0].find_first_not_of("0123456789.") != std::string::npos) continue;
    // The errors column may be blank, which makes five fields or six. The calls are the fourth
    // either way and the name is the last, hence f[3] and back(). The heading and the dashed rules
    // fail the digit test on the first field.
    calls[f.back()] = std::atol(f[3].c_str());
  }
  return calls;
}

// `what` is the printed label, and CallsGroup also matches its beginning to decide which rows have
// a target.
struct Counted {
  std::string what;
  std::map<std::string, long> calls;
};

// Seconds on the monotonic clock, which setting the system time does not move; only differences
// between two calls mean anything.
double Now() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Whether `pid` has a handler for SIGINT (it has taken its stop signals).
bool TakesInterrupts(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) == 0) {
      // The mask is hexadecimal with signal n at bit n - 1. SIGINT is 2, so a mask of 4002 shifted
      // right by one has its lowest bit set. Between fork and execve the child still shows the
      // runner's handlers, so this test relies on the runner having none for SIGINT.
      const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
      return (caught >> (SIGINT - 1) & 1ULL) != 0;
    }
  }
  return false;
}

// Starts the program without waiting for it; the caller must reap the pid. There is no PATH
// search, so argv[0] must be a path. errPath is opened before the chdir and so is relative to the
// runner's directory, while a relative argv[0] is looked up from `cwd`.
pid_t Start(const std::vector<std::string>& argv, const std::string& cwd,
            const std::vector<std::string>& env, const std::string& errPath) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envText;
  // The child's own values stand in for the runner's of the same names.
  for (char** e = environ; *e; ++e) {
    bool mine = false;
    for (const auto& v : env) {
      const size_t eq = v.find('=');
      // Comparing eq + 1 characters includes the "=", so XDG_STATE_HOME= does not also drop a
      // variable whose name merely begins that way.
      mine = mine || (eq != std::string::npos && std::strncmp(*e, v.c_str(), eq + 1) == 0);
    }
    if (!mine) envText.emplace_back(*e);
  }
  for (const auto& e : env) envText.push_back(e);
  std::vector<char*> envp;
  // The pointers are taken only after the last push_back, since growth of envText may move the
  // strings' characters.
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // _exit skips the exit handlers inherited from the runner, one of which removes the benchmark
    // directories, and does not flush its buffered output a second time. 126 means the directory
    // could not be entered, 127 that the program could not be started.
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

struct Stopped {
  double delay = -1;  // from the signal to the process's end; -1: ended before it
  // Exit status, or -1 when a signal ended the process, as SIGINT does without a handler.
  int status = -1;
};

// When the signal is sent: given the process, the number of the first file
// before the start and the time since the start.
using Moment = std::function<bool(pid_t, ino_t, double)>;

// Starts `argv` in `dir`, waits until `ready` says the moment has come,
// sends SIGINT and takes the time until the process has ended.
Stopped InterruptOnce(const std::vector<std::string>& argv, const std::string& dir,
                      const std::vector<std::string>& env, const Moment& ready,
                      const std::string& firstFile) {
  // Taken before the start, while the file is certainly the old one, and afresh for each run
  // because an earlier run may have replaced it.
  struct stat before {};
  ::stat(firstFile.c_str(), &before);
  // Beside the data directory, not in it, so that a command working on the whole directory does
  // not meet it; each run truncates it.
  const std::string errPath = dir + "/../stop-stderr.txt";
  const double started = Now();
  const pid_t pid = Start(argv, dir, env, errPath);
  Stopped s;
  int wstatus = 0;
  bool ended = false;
  while (!ready(pid, before.st_ino, Now() - started)) {
    // A process that ends before its moment is reaped here, and `ended` then keeps the signal from
    // going to a pid that may already belong to another process.
    if (::waitpid(pid, &wstatus, WNOHANG) == pid) {
      ended = true;
      break;
    }
    // Yielding instead of sleeping keeps the lag between the moment and the signal short, at the
    // price of a busy processor.
    std::this_thread::yield();
  }
  if (!ended) {
    const double sent = Now();
    ::kill(pid, SIGINT);
    ::waitpid(pid, &wstatus, 0);
    s.delay = Now() - sent;
  }
  s.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return s;
}

// The inode of `path` is another than `ino`: the file has been replaced.
bool Replaced(const std::string& path, ino_t ino) {
  // Relies on replacement by a new file under the old name; a write in place keeps the inode and
  // is not seen. While the path cannot be read the answer is false, and the caller asks again.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_ino != ino;
}

}  // namespace

void CallsGroup(const std::string& cli, const std::string& baseline, const std::string& root,
                int n) {
  const std::string strace = OnPath("strace");
  if (strace.empty()) {
    std::printf("\n(strace is not installed: no figures of system calls a file)\n");
    return;
  }
  const std::string dir = root + "/calls";
  const std::string state = root + "/calls-state";
  std::printf("  [tmpfs] %d registration files for the system calls ...\n", n);
  std::fflush(stdout);
  std::vector<std::string> files = MakeRegistrationFiles(cli, dir, n);
  const std::string orig = root + "/calls-orig";
  CopyFiles(dir, orig);
  // The catalog is made among the originals, so each restore brings it along with the files.
  int lines = MakeReregistrationCatalog(cli, orig, files, "kat.txt");
  CopyFiles(orig, dir);
  const std::vector<std::string> env = {"XDG_STATE_HOME=" + state};
  const std::string out = root + "/strace.txt";
  auto count = [&](const std::string& what, std::vector<std::string> argv) {
    // Each command starts from the original points; after a shift, the catalog's old coordinates
    // would no longer match the files.
    CopyFiles(orig, dir);
    // -f follows child processes and threads, -c writes only the summary, and -o keeps it apart
    // from the command's own standard error. The next command overwrites the file, so the counts
    // are parsed before returning.
    argv.insert(argv.begin(), {strace, "-f", "-c", "-o", out});
    ChildCommand command;
    command.argv = std::move(argv);
    command.cwd = dir;
    command.env = env;
    RunChildOrDie(command);
    return Counted{what, CallCounts(out)};
  };
  // The order matters: the breakdown below takes counted[1] as the shift with its journal.
  std::vector<Counted> counted = {
      count("baseline rewrite (read, write, rename)", With({baseline, "rewrite"}, files)),
      count("planset-cli shift (journal)", With({cli, "shift", "--x", "5", "--y", "7"}, files)),
      count("planset-cli shift --no-journal",
            With({cli, "shift", "--no-journal", "--x", "5", "--y", "7"}, files)),
      count("planset-cli reregister (" + std::to_string(lines) + "-line catalog)",
            With({cli, "reregister", "--catalog", "kat.txt"}, files)),
  };
  std::printf(
      "\nSystem calls a file, %d files on tmpfs (strace -f -c, one run each, every file "
      "replaced)\n\n",
      n);
  std::printf("  %-44s %10s %8s  %s\n", "command", "calls", "a file", "target");
  for (const Counted& c : counted) {
    const long total = c.calls.count("total") ? c.calls.at("total") : 0;
    const double each = static_cast<double>(total) / n;
    std::string target = "-";
    // The prefix matches the shift both with and without the journal. With 10000 files, 120000
    // calls are 12.00 a file and still meet the target.
    if (c.what.rfind("planset-cli shift", 0) == 0) {
      target = std::string("<= 12, ") + (each <= 12.0 ? "met" : "missed");
    }
    std::printf("  %-44s %10ld %8.2f  %s\n", c.what.c_str(), total, each, target.c_str());
  }
  // What a file of the shift costs, call by call.
  std::printf("\n  planset-cli shift (journal), calls a file:");
  std::vector<std::pair<long, std::string>> byCount;
  for (const auto& [name, calls] : counted[1].calls) {
    // Keeps the calls made for at least about every second file, 5000 or more with 10000 files;
    // rarer ones fall into the rest printed at the end.
    if (name != "total" && calls >= n / 2) byCount.push_back({calls, name});
  }
  // The count comes first in the pair, so sorting through reverse iterators puts the most frequent
  // call first.
  std::sort(byCount.rbegin(), byCount.rend());
  for (const auto& [calls, name] : byCount) {
    std::printf(" %s %.2f", name.c_str(), static_cast<double>(calls) / n);
  }
  long others = counted[1].calls.count("total") ? counted[1].calls.at("total") : 0;
  for (const auto& [calls, name] : byCount) others -= calls;
  std::printf("; the rest (the process's start, batches, journal) %.3f\n",
              static_cast<double>(others) / n);
  fs::remove_all(dir);
  fs::remove_all(orig);
  fs::remove_all(state);
  fs::remove(out);
}

// Needs n of at least 1, since the first file is the one watched. The files are not restored
// between runs.
void StopGroup(const std::string& cli, const std::string& wineCli, const std::string& root, int n,
               int runs) {
  const std::string dir = root + "/stop";
  const std::string state = root + "/stop-state";
  std::printf("  [tmpfs] %d registration files for the stop ...\n", n);
  std::fflush(stdout);
  std::vector<std::string> files = MakeRegistrationFiles(cli, dir, n);
  const std::string first = dir + "/" + files.front();
  const std::vector<std::string> env = {"XDG_STATE_HOME=" + state};
  struct Case {
    std::string what;
    std::vector<std::string> argv;
    Moment ready;
  };
  const Moment signalsTaken = [](pid_t pid, ino_t, double) { return TakesInterrupts(pid); };
  // Holds `first` by reference, which is sound because the cases using it do not outlive this
  // function.
  const Moment firstReplaced = [&first](pid_t, ino_t ino, double) { return Replaced(first, ino); };
  const std::vector<std::string> shift = {"shift", "--x", "1", "--y", "1"};
  std::vector<Case> cases = {
      {"shift, as soon as it has taken the signals (gathering and looking at its names)",
       With(With({cli}, shift), files), signalsTaken},
      {"shift, once its first file is replaced", With(With({cli}, shift), files), firstReplaced},
      {"check --no-raster-sizes ., as soon as it has taken the signals",
       {cli, "check", "--no-raster-sizes", "."},
       signalsTaken},
  };
  const std::string wine = OnPath("wine");
  if (!wineCli.empty() && !wine.empty()) {
    // Under wine the signals are wine's from its start, and the program's
    // own handler is not seen from here: one moment is a second after the
    // start (wine has started the program, which gathers and looks at its
    // names), the other the first file replaced. The names go as one
    // wildcard, which the program expands itself.
    const std::vector<std::string> wineShift = {wine, wineCli, "shift", "--x",
                                                "1",  "--y",   "1",     "*.TAB"};
    cases.push_back({"wine: shift *.TAB, 1 s after the start (expanding and looking at its names)",
                     wineShift, [](pid_t, ino_t, double since) { return since >= 1.0; }});
    cases.push_back(
        {"wine: shift *.TAB, once its first file is replaced", wineShift, firstReplaced});
  } else {
    std::printf("  (no Windows build of planset-cli given, or no wine: no figure under wine)\n");
  }
  std::printf(
      "\nCtrl+C (SIGINT) during a run of %d files on tmpfs: the time from the signal to the "
      "process's end, %d runs each\n\n",
      n, runs);
  std::printf("  %-84s %9s %9s  %-9s %s\n", "when", "median s", "worst s", "status", "target");
  for (Case& c : cases) {
    std::vector<double> delays;
    std::map<int, int> statuses;
    int early = 0;
    for (int i = 0; i < runs; ++i) {
      Stopped s = InterruptOnce(c.argv, dir, env, c.ready, first);
      // A run that ended by itself has no delay; it is counted apart and kept out of both the
      // times and the statuses.
      if (s.delay < 0) {
        ++early;
        continue;
      }
      delays.push_back(s.delay);
      ++statuses[s.status];
    }
    std::string status;
    for (const auto& [code, times] : statuses) {
      // Ten runs with status 130 and one with 0 print as "0,130x10", in ascending order because
      // the map is sorted.
      status += (status.empty() ? "" : ",") + std::to_string(code) +
                (times > 1 ? "x" + std::to_string(times) : "");
    }
    // The median and the worst below need at least one delay.
    if (delays.empty()) {
      std::printf("  %-84s %9s %9s  %-9s ended before the signal in every run\n", c.what.c_str(),
                  "-", "-", "-");
      continue;
    }
    std::sort(delays.begin(), delays.end());
    // With an even number of delays, as when one of eleven runs ended early, this takes the upper
    // of the two middle values.
    const double median = delays[delays.size() / 2];
    const double worst = delays.back();
    // The target is judged by the worst run, not by the median.
    std::printf(
        "  %-84s %9.3f %9.3f  %-9s <= 0.5 s, %s%s\n", c.what.c_str(), median, worst, status.c_str(),
        worst <= 0.5 ? "met" : "missed",
        early > 0 ? (" (" + std::to_string(early) + " ended before the signal)").c_str() : "");
  }
  fs::remove_all(dir);
  fs::remove_all(state);
  // InterruptOnce writes this file directly under the root, so removing the data directory does
  // not take it along.
  fs::remove(root + "/stop-stderr.txt");
}

}  // namespace planset::bench
