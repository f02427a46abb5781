// Running one program as a child process and measuring it: wall-clock time
// from the fork to its end, and its peak resident memory as the kernel counts
// it (ru_maxrss of that process alone, from wait4). The program is started
// through the small launcher planset_bench_measure (bench/measure.cpp), which
// forks it, waits for it and reports both figures.
#pragma once

#include <string>
#include <vector>

namespace planset::bench {

struct ChildCommand {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::string cwd;                // empty: the runner's own
  std::vector<std::string> env;   // NAME=VALUE added to the runner's environment
  bool keepOutput = false;        // collect standard output (else /dev/null)
};

struct ChildRun {
  double seconds = 0;
  long peakKiB = 0;
  int status = -1;        // exit status; -1 when it did not exit normally
  long long startNs = 0;  // the fork, on CLOCK_MONOTONIC
  std::string out;        // standard output, when kept
  std::string err;        // standard error (the first 4 KiB), for reports of failures
};

ChildRun RunChild(const ChildCommand& command);

// The same, but a status other than 0 ends the runner with the child's
// command line and its standard error.
ChildRun RunChildOrDie(const ChildCommand& command);

}  // namespace planset::bench
