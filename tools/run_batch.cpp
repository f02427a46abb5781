#include "tools/run_batch.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "core/file/file.h"

namespace planset {

RunBatch::RunBatch(RunOutcome& out, OnFailure onFailure, size_t limit)
    : out_(out),
      onFailure_(std::move(onFailure)),
      batch_(std::make_unique<ReplaceBatch>(limit)),
      aside_(std::make_unique<ReplaceBatch>(limit)) {}

RunBatch::RunBatch(FileSystem& files, RunOutcome& out, OnFailure onFailure, size_t limit)
    : out_(out),
      onFailure_(std::move(onFailure)),
      batch_(std::make_unique<ReplaceBatch>(files, limit)),
      aside_(std::make_unique<ReplaceBatch>(files, limit)) {
  // Two batches held at once hold twice the descriptors: only where both
  // fit at the size asked for (otherwise one batch at a time, as before).
  twoThreads_ = files.UsableFromTwoThreads() && limit > 1 &&
                limit <= ReplaceBatch::FittingLimit(/*batchesHeld=*/2);
}

RunBatch::~RunBatch() {
  if (!installer_.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  // The thread finishes the batch it was handed, if any, before it ends.
  installer_.join();
}

void RunBatch::Installer() {
  std::unique_lock<std::mutex> hold(mutex_);
  for (;;) {
    changed_.wait(hold, [this] { return handed_ || quit_; });
    if (!handed_) return;
    hold.unlock();
    ReplaceBatch::Committed c = aside_->Commit();
    hold.lock();
    committed_ = std::move(c);
    handed_ = false;
    changed_.notify_all();
  }
}

bool RunBatch::HandOver() {
  if (!installer_.joinable()) {
    try {
      installer_ = std::thread([this] { Installer(); });
    } catch (const std::system_error&) {
      twoThreads_ = false;  // no thread to be had: one batch at a time
      return false;
    }
  }
  std::swap(batch_, aside_);
  installingReports_ = std::move(reports_);
  reports_.clear();
  installing_ = true;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    handed_ = true;
  }
  changed_.notify_all();
  return true;
}

bool RunBatch::Settle() {
  if (!installing_) return true;
  std::optional<ReplaceBatch::Committed> c;
  {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait(hold, [this] { return !handed_; });
    c = std::move(committed_);
    committed_.reset();
  }
  installing_ = false;
  // What is left of it after a copy that failed and let the run go on is
  // installed here, as a commit of one batch at a time would.
  const bool goOn = Install(*aside_, installingReports_, std::move(c));
  installingReports_.clear();
  return goOn;
}

bool RunBatch::Add(const std::string& path, std::unique_ptr<Replacement> pending) {
  out_.files.push_back({path, FileOutcome::kRewritten, Status::Ok(), {}});
  reports_.push_back(out_.files.size() - 1);
  batch_->Add(std::move(pending));
  if (!batch_->full()) return true;
  if (!twoThreads_) return Commit();
  // The batch before goes in whole before this one begins to.
  if (!Settle()) return false;
  return HandOver() || Commit();
}

bool RunBatch::Commit() {
  if (!Settle()) return false;
  const bool goOn = Install(*batch_, reports_, std::nullopt);
  reports_.clear();
  return goOn;
}

bool RunBatch::Install(ReplaceBatch& batch, std::vector<size_t>& reports,
                       std::optional<ReplaceBatch::Committed> first) {
  while (first || !batch.empty()) {
    ReplaceBatch::Committed c = first ? std::move(*first) : batch.Commit();
    first.reset();
    for (size_t i = 0; i < c.installed; ++i)
      out_.files[reports[i]].warnings = std::move(c.warnings[i]);
    if (c.syncFailed) {
      // Nothing was installed: every file of the batch is as it was.
      for (size_t at : reports) {
        out_.files[at].outcome = FileOutcome::kFailed;
        out_.files[at].status = c.status;
      }
      reports.clear();
      batch.Abandon();
      failedWhole_ = true;
      // The copies queued after them are not installed either.
      DropQueued();
      return false;
    }
    for (size_t k : c.notDurable) {
      FileReport& report = out_.files[reports[k]];
      report.outcome = FileOutcome::kNotDurable;
      report.status = c.directoryStatus;
    }
    bool goOn = true;
    if (c.copyFailed) goOn = onFailure_(out_.files[reports[c.installed]], c.status);
    reports.erase(reports.begin(),
                  reports.begin() + static_cast<long>(c.installed + (c.copyFailed ? 1 : 0)));
    if (!c.notDurable.empty()) {
      // The run cannot vouch for what it did: it stops, the copies not yet
      // installed stay old.
      failedWhole_ = true;
      goOn = false;
    }
    if (!goOn) {
      DropQueued();
      return false;
    }
    if (!c.copyFailed) break;
  }
  reports.clear();
  return true;
}

void RunBatch::Abandon() {
  (void)Settle();
  DropQueued();
}

void RunBatch::DropQueued() {
  // Never while the second thread holds a batch: every caller settled it.
  aside_->Abandon();
  batch_->Abandon();
  // Reports of files the run took up meanwhile without queueing them (a
  // refused file) stay; only the queued ones are taken back, those of the
  // batch installed first (they came first).
  std::vector<size_t> queued = installingReports_;
  queued.insert(queued.end(), reports_.begin(), reports_.end());
  for (size_t at : queued) dropped_.push_back(out_.files[at].path);
  for (auto it = queued.rbegin(); it != queued.rend(); ++it) {
    out_.files.erase(out_.files.begin() + static_cast<long>(*it));
  }
  installingReports_.clear();
  reports_.clear();
}

TabRunResult RunBatched(RunContext& context, const std::vector<std::string>& paths,
                        const BatchedSteps& steps) {
  TabRunResult result;
  RunOutcome& out = result.out;
  std::vector<ReplaceOptions::Start> starts;
  const std::vector<std::string> files = TakeDistinct(
      context.files, paths, out, starts, [&context] { return context.stop.requested(); });
  if (out.end == RunEnd::kInterrupted) return result;
  if (steps.ready) {
    result.stop = steps.ready();
    if (result.stop != TabRunStop::kNone) {
      out.end = RunEnd::kStopped;
      return result;
    }
  }
  // One report a file: reserved at once, so that a run over thousands of
  // files does not hold the list twice while it grows.
  out.files.reserve(files.size());
  // The file whose copy failed at a commit that stopped the run.
  std::string copyFailed;
  RunBatch batch(context.files, out, [&](FileReport& report, const Status& failure) {
    const bool goOn = steps.onCommitFailure(report, failure);
    if (!goOn) copyFailed = report.path;
    return goOn;
  });
  // The reports of the copies queued since the last commit, by their place
  // in out.files and their path: told once their commit has settled them.
  // A report that did not reach the batch is final at once and told then.
  std::vector<std::pair<size_t, std::string>> queued;
  auto tell = [&] {
    if (!batch.empty()) {
      // The copies of a batch the second thread installed are settled once
      // the next batch is handed over: all reports but the last unsettled.
      const size_t settled = queued.size() - std::min(queued.size(), batch.unsettled());
      for (size_t k = 0; k < settled; ++k) context.Tell(out.files[queued[k].first]);
      queued.erase(queued.begin(), queued.begin() + static_cast<long>(settled));
      return;
    }
    // A commit that stopped the run took the reports of the copies after the
    // failed one back (batch.dropped()): those are not told, and the places
    // of the others moved up by as many.
    const std::vector<std::string>& dropped = batch.dropped();
    size_t gone = 0;
    for (const auto& [at, path] : queued) {
      if (std::find(dropped.begin(), dropped.end(), path) != dropped.end()) {
        ++gone;
        continue;
      }
      context.Tell(out.files[at - gone]);
    }
    queued.clear();
  };
  auto end = [&](RunEnd how, size_t next, TabRunStop stop = TabRunStop::kNone,
                 std::string stoppedAt = {}) {
    tell();
    MarkNotReached(files, next, out, batch.dropped());
    out.rewritten = RewrittenCount(out);
    out.end = how;
    result.stop = stop;
    result.stoppedAt = std::move(stoppedAt);
    return std::move(result);
  };
  // A commit that stopped the run: a copy that could not take its place,
  // or the batch as a whole (its files' reports say what became of them).
  auto commitFailed = [&](size_t next) {
    if (batch.failedWhole()) return end(RunEnd::kStopped, next, TabRunStop::kBatchFailed);
    return end(RunEnd::kStopped, next, TabRunStop::kCopyFailed, copyFailed);
  };
  // Once one file was found busy for the whole wait (another run holds
  // its files, a stopped one say), the others are tried without waiting:
  // each busy one is reported at once.
  bool waitedOut = false;
  size_t at = 0;  // the file at hand
  auto prepare = [&](const std::string& path, int lockWaitMs) {
    return steps.prepare(path, lockWaitMs, starts[at]);
  };
  auto report = [&](FileReport r) {
    out.files.push_back(std::move(r));
    context.Tell(out.files.back());
  };

  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i];
    at = i;
    if (context.stop.requested()) {
      return batch.Commit() ? end(RunEnd::kInterrupted, i) : commitFailed(i);
    }
    PreparedFile r = prepare(path, waitedOut ? 0 : batch.lockWaitMs());
    auto busy = [&] { return r.report.status.code() == Status::Code::kBusy; };
    if (busy() && !batch.empty() && !waitedOut) {
      if (!batch.Commit()) return commitFailed(i);
      tell();
      r = prepare(path, RunBatch::kLockWaitMs);
    }
    if (IsShortOfResources(r.report.status) && !r.pending && !batch.empty()) {
      // The queued copies hold descriptors, and the files they replace
      // room on the disk: committing them frees both. The file is tried
      // again alone.
      if (!batch.Commit()) return commitFailed(i);
      tell();
      r = prepare(path, RunBatch::kLockWaitMs);
    }
    if (r.pending) {
      queued.emplace_back(out.files.size(), path);
      if (!batch.Add(path, std::move(r.pending))) return commitFailed(i + 1);
      tell();
      continue;
    }
    if (r.report.status.code() == Status::Code::kChanged) {
      // Another program changed what the name denotes since the start
      // (a link put in its place, its directory swapped): reported, and
      // the run goes on without asking.
      report(std::move(r.report));
      continue;
    }
    if (busy()) {
      // Busy is no fault of the file's: it is reported so, and the run
      // goes on, deciding nothing.
      waitedOut = true;
      report(std::move(r.report));
      continue;
    }
    report(std::move(r.report));
    const FileReport& last = out.files.back();
    if (steps.decide(last) == FileDecision::kSkip) continue;
    // The files before it take their places; it and the rest do not.
    const TabRunStop why =
        IsMachineFault(last.status) ? TabRunStop::kMachineFault : TabRunStop::kByPolicy;
    std::string stoppedAt = last.path;
    if (!batch.Commit()) return commitFailed(i + 1);
    return end(RunEnd::kStopped, i + 1, why, std::move(stoppedAt));
  }
  if (!batch.Commit()) return commitFailed(files.size());
  return end(RunEnd::kCompleted, files.size());
}

}  // namespace planset
