#include "tools/run_batch.h"

#include <algorithm>
#include <utility>

#include "core/file/file.h"

namespace planset {

bool RunBatch::Add(const std::string& path, std::unique_ptr<Replacement> pending) {
  out_.files.push_back({path, FileOutcome::kRewritten, Status::Ok(), {}});
  reports_.push_back(out_.files.size() - 1);
  batch_.Add(std::move(pending));
  return !batch_.full() || Commit();
}

bool RunBatch::Commit() {
  while (!batch_.empty()) {
    ReplaceBatch::Committed c = batch_.Commit();
    for (size_t i = 0; i < c.installed; ++i)
      out_.files[reports_[i]].warnings = std::move(c.warnings[i]);
    if (c.syncFailed) {
      // Nothing was installed: every file of the batch is as it was.
      for (size_t at : reports_) {
        out_.files[at].outcome = FileOutcome::kFailed;
        out_.files[at].status = c.status;
      }
      reports_.clear();
      batch_.Abandon();
      failedWhole_ = true;
      return false;
    }
    for (size_t k : c.notDurable) {
      FileReport& report = out_.files[reports_[k]];
      report.outcome = FileOutcome::kNotDurable;
      report.status = c.directoryStatus;
    }
    bool goOn = true;
    if (c.copyFailed) goOn = onFailure_(out_.files[reports_[c.installed]], c.status);
    reports_.erase(reports_.begin(),
                   reports_.begin() + static_cast<long>(c.installed + (c.copyFailed ? 1 : 0)));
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
  reports_.clear();
  return true;
}

void RunBatch::Abandon() { DropQueued(); }

void RunBatch::DropQueued() {
  batch_.Abandon();
  // Reports of files the run took up meanwhile without queueing them (a
  // refused file) stay; only the queued ones are taken back.
  for (size_t at : reports_) dropped_.push_back(out_.files[at].path);
  for (auto it = reports_.rbegin(); it != reports_.rend(); ++it) {
    out_.files.erase(out_.files.begin() + static_cast<long>(*it));
  }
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
    if (!batch.empty()) return;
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
