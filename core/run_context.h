// What every run of the library is given besides its request: the file
// system it works on, the stop token it asks before each file, and the
// observer that hears each file's outcome as soon as it is final.
//
// The fronts make the context: the window program and planset-cli with the
// platform's file system (FileSystem::Default()) and the process's stop
// request, the tests with a file system of their own (tests/support). The
// library asks no one: what a run does with a file it cannot do is decided
// beforehand, by the run's policy (typed decisions, each with a value for
// every case), which the windows fill from the operator's answers and the
// command line from its options.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "core/file/file.h"
#include "core/run_outcome.h"
#include "core/stop_request.h"

namespace planset {

// Whether the run has been asked to stop. By default the process's request
// (core/stop_request.h: Ctrl+C, SIGTERM, SIGHUP, the window's stop).
class StopToken {
 public:
  StopToken() = default;
  explicit StopToken(std::function<bool()> asked) : asked_(std::move(asked)) {}
  bool requested() const { return asked_ ? asked_() : StopRequested(); }
  // The process's own request (StopRequested), which any thread may ask.
  bool processWide() const { return !asked_; }

 private:
  std::function<bool()> asked_;
};

// Hears a run's files as they are settled: each report once, when nothing
// will change it any more. A copy queued in a batch is told after the
// batch's commit, so a file the run could not do may be told before the
// files queued ahead of it.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void FileDone(const FileReport& report) = 0;
};

struct RunContext {
  explicit RunContext(FileSystem& fileSystem, StopToken stopToken = {},
                      RunObserver* runObserver = nullptr)
      : files(fileSystem), stop(std::move(stopToken)), observer(runObserver) {}

  FileSystem& files;
  StopToken stop;
  RunObserver* observer = nullptr;

  void Tell(const FileReport& report) const {
    if (observer != nullptr) observer->FileDone(report);
  }
};

// What a run does with a file it cannot do (refused, unreadable, read-only):
// pass over it and go on, or stop the run there (the files before it keep
// what they got; the rest are not taken up).
enum class FileDecision : uint8_t { kSkip, kStopRun };

}  // namespace planset
