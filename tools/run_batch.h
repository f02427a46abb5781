// The bulk runs' replacements, installed many at a time (ReplaceBatch), with
// the run's per-file reports kept true to what happened.
//
// A run queues each finished copy with Add; its report goes into the run's
// outcome at once as kRewritten, in file order, and stays so once the batch
// is committed. When a copy cannot take its file's place at the commit
// (the file was made read-only meanwhile, say), the run's rule decides: go
// on with the rest, or stop, in which case the copies queued after it are
// removed, their reports taken back and their paths kept for the run's list
// of files not reached.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/file/replace_batch.h"
#include "core/run_outcome.h"

namespace planset {

class RunBatch {
 public:
  // Called for a copy that failed at the commit with its report (to be set
  // to the outcome the run gives such a file) and the failure: true to go
  // on with the rest of the batch, false to stop.
  //
  // A failure of the batch as a whole is no one copy's and is not passed
  // to it: copies that could not be forced to the disk before their
  // renames leave every file of the batch unchanged (each reported kFailed
  // with that failure); a directory that could not be forced to the disk
  // after the renames makes each file installed into it kNotDurable. Both
  // stop the run (failedWhole() then says so), so that a rerun over the
  // files not done does nothing twice.
  using OnFailure = std::function<bool(FileReport& report, const Status& failure)>;

  RunBatch(RunOutcome& out, OnFailure onFailure, size_t limit = ReplaceBatch::FittingLimit())
      : out_(out), onFailure_(std::move(onFailure)), batch_(limit) {}
  // The same on the run's file system.
  RunBatch(FileSystem& files, RunOutcome& out, OnFailure onFailure,
           size_t limit = ReplaceBatch::kDefaultLimit)
      : out_(out), onFailure_(std::move(onFailure)), batch_(files, limit) {}

  // Queues `pending`, the finished copy of `path`. A full batch is
  // committed: false when that commit stopped the run.
  [[nodiscard]] bool Add(const std::string& path, std::unique_ptr<Replacement> pending);
  // Installs every queued copy in order: false when a failure stopped it.
  [[nodiscard]] bool Commit();
  // Removes the queued copies (a run that ends without installing them);
  // their reports are taken back.
  void Abandon();
  bool empty() const { return batch_.empty(); }

  // How long the run's next file may wait for another run that holds it:
  // not at all while copies are queued (their files stay locked), so two
  // runs never wait on each other. A file found busy that way is tried
  // again after Commit, with kLockWaitMs.
  static constexpr int kLockWaitMs = 5000;
  int lockWaitMs() const { return batch_.empty() ? kLockWaitMs : 0; }

  // A commit stopped by a failure of the batch as a whole (see OnFailure).
  bool failedWhole() const { return failedWhole_; }

  // The files whose reports a stopping commit or Abandon took back, in order.
  const std::vector<std::string>& dropped() const { return dropped_; }

 private:
  void DropQueued();
  RunOutcome& out_;
  OnFailure onFailure_;
  ReplaceBatch batch_;
  std::vector<size_t> reports_;  // the index in out_.files of each queued copy
  std::vector<std::string> dropped_;
  bool failedWhole_ = false;
};

}  // namespace planset
