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
//
// RunBatched is the loop every bulk rewrite of registration files runs on
// (the shift and the raster type change through RunTabRewrites, the
// re-registration): each file prepared by the tool, its copy queued, the
// batch committed at the borders that need it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/file/replace_batch.h"
#include "core/run_context.h"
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

  // On the platform's file system, one batch at a time.
  RunBatch(RunOutcome& out, OnFailure onFailure, size_t limit = ReplaceBatch::FittingLimit());
  // The same on the run's file system. Where that file system lets a
  // replacement be installed from another thread and the descriptors allow
  // two full batches, a full batch is installed by a second thread while
  // the run makes the next one; each batch is still installed whole, in
  // order, before the next one begins to be installed.
  RunBatch(FileSystem& files, RunOutcome& out, OnFailure onFailure,
           size_t limit = ReplaceBatch::FittingLimit());
  ~RunBatch();
  RunBatch(const RunBatch&) = delete;
  RunBatch& operator=(const RunBatch&) = delete;

  // Queues `pending`, the finished copy of `path`. A full batch is
  // committed (handed to the second thread, once the batch before it has
  // been installed): false when that commit, or the one before it, stopped
  // the run.
  [[nodiscard]] bool Add(const std::string& path, std::unique_ptr<Replacement> pending);
  // Installs every queued copy in order: false when a failure stopped it.
  [[nodiscard]] bool Commit();
  // Removes the queued copies (a run that ends without installing them);
  // their reports are taken back. A batch being installed is installed
  // first.
  void Abandon();
  // No copy queued or being installed.
  bool empty() const { return batch_->empty() && !installing_; }
  // How many of the last reports added are not settled yet (their copies
  // queued or being installed); the ones before them are final.
  size_t unsettled() const { return reports_.size() + installingReports_.size(); }

  // How long the run's next file may wait for another run that holds it:
  // not at all while copies are queued (their files stay locked), so two
  // runs never wait on each other. A file found busy that way is tried
  // again after Commit, with kLockWaitMs.
  static constexpr int kLockWaitMs = 5000;
  int lockWaitMs() const { return empty() ? kLockWaitMs : 0; }

  // A commit stopped by a failure of the batch as a whole (see OnFailure).
  bool failedWhole() const { return failedWhole_; }

  // The files whose reports a stopping commit or Abandon took back, in order.
  const std::vector<std::string>& dropped() const { return dropped_; }

 private:
  // Commits `batch` until it is empty, `first` (when given) the outcome of
  // its first commit already made: false when a failure stopped the run.
  bool Install(ReplaceBatch& batch, std::vector<size_t>& reports,
               std::optional<ReplaceBatch::Committed> first);
  // Waits for the batch being installed and settles its reports: false
  // when it stopped the run.
  bool Settle();
  // Hands the full queued batch to the second thread: false when no thread
  // could be had (the batch is then still queued).
  bool HandOver();
  void Installer();
  void DropQueued();
  RunOutcome& out_;
  OnFailure onFailure_;
  std::unique_ptr<ReplaceBatch> batch_;    // the copies queued
  std::unique_ptr<ReplaceBatch> aside_;    // the copies the second thread installs
  std::vector<size_t> reports_;            // the index in out_.files of each queued copy
  std::vector<size_t> installingReports_;  // and of each in aside_
  std::vector<std::string> dropped_;
  bool failedWhole_ = false;
  // The second thread: handed a batch (aside_) it commits once and gives
  // back what the commit did.
  bool twoThreads_ = false;
  bool installing_ = false;  // aside_ is handed over and not settled
  std::thread installer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool handed_ = false;                               // under mutex_: aside_ waits for the thread
  bool quit_ = false;                                 // under mutex_
  std::optional<ReplaceBatch::Committed> committed_;  // under mutex_: its result
};

// Why a batched run ended kStopped.
enum class TabRunStop : uint8_t {
  kNone,          // it did not stop (completed or interrupted)
  kByPolicy,      // the policy said kStopRun for the last file reported
  kCopyFailed,    // a copy could not take its file's place at a commit
  kBatchFailed,   // a batch as a whole failed (not made durable: see RunBatch)
  kMachineFault,  // the machine, not the file: a read-only file system, no
                  // descriptor or memory left even for one file
  kNoCatalog,     // re-registration: its catalog could not be read; no file
                  // was taken up
};

struct TabRunResult {
  RunOutcome out;  // end kCompleted, kStopped or kInterrupted
  TabRunStop stop = TabRunStop::kNone;
  // kByPolicy, kCopyFailed, kMachineFault: the file whose report stopped
  // the run.
  std::string stoppedAt;
};

// One file made ready by a tool: its report, final unless `pending` holds
// its finished copy (then the report says kRewritten, and the file stays
// locked and unchanged until the copy is installed).
struct PreparedFile {
  FileReport report;
  std::unique_ptr<Replacement> pending;
};

// What a tool gives the batched loop.
struct BatchedSteps {
  // Prepares the file at `path`, waiting at most `lockWaitMs` for another
  // run that holds it; `start` is what the run found for the name at its
  // start. The copy is not forced to the disk (the batch's commit does it).
  std::function<PreparedFile(const std::string& path, int lockWaitMs,
                             const ReplaceOptions::Start& start)>
      prepare;
  // A copy that could not take its place at a commit (RunBatch::OnFailure):
  // sets the report's outcome; true to go on.
  RunBatch::OnFailure onCommitFailure;
  // A file whose report is final without a copy (refused, failed, skipped,
  // a fault of the machine), other than busy or changed: go on or stop.
  std::function<FileDecision(const FileReport&)> decide;
  // When given, called once the names are gathered, before the first file
  // is taken up (what the run reads beside its look at the names is ready
  // then): kNone goes on; anything else ends the run there as kStopped with
  // that reason, no file taken up.
  std::function<TabRunStop()> ready;
};

// The run over `paths` (UTF-8), each file once (TakeDistinct), in order:
// - a stop request (the context's stop token) commits what is finished and
//   ends the run (kInterrupted) at the next file;
// - a file that another run holds is waited for only while nothing is
//   queued (the queued copies are committed first and it is tried again);
//   one busy for the whole wait is reported as prepared, and the files
//   after it are tried without waiting;
// - a file changed by another program since the start is reported as
//   prepared, and the run goes on;
// - a file short of room, descriptors or memory while copies are queued
//   commits the batch and is tried again alone;
// - any other file without a copy: `decide`; kStopRun commits the files
//   before it and ends the run (kStopped: kMachineFault when its status is
//   a fault of the machine, kByPolicy otherwise), the files after it not
//   taken up;
// - a commit that stops ends the run (kCopyFailed, or kBatchFailed).
// Each report is told to the context's observer once final (a queued
// copy's after its commit).
TabRunResult RunBatched(RunContext& context, const std::vector<std::string>& paths,
                        const BatchedSteps& steps);

}  // namespace planset
