#include "tools/tab_run.h"

#include <algorithm>
#include <utility>

#include "core/file/file.h"
#include "tools/run_batch.h"

namespace planset {
namespace {

FileOutcome OutcomeOf(RewriteResult result) {
  switch (result) {
    case RewriteResult::kRewritten:
      return FileOutcome::kRewritten;
    case RewriteResult::kRefused:
      return FileOutcome::kRefused;
    case RewriteResult::kFailed:
      return FileOutcome::kFailed;
    case RewriteResult::kReplaceFailed:
      break;
  }
  return FileOutcome::kReplaceFailed;
}

FileDecision Decide(const TabRunPolicy& policy, const FileReport& report) {
  switch (report.outcome) {
    case FileOutcome::kRefused:
      return policy.refused ? policy.refused(report) : FileDecision::kSkip;
    case FileOutcome::kReplaceFailed:
      return policy.readOnly ? policy.readOnly(report) : FileDecision::kStopRun;
    default:
      return policy.failed ? policy.failed(report) : FileDecision::kSkip;
  }
}

}  // namespace

TabRunResult RunTabRewrites(RunContext& context, const std::vector<std::string>& paths,
                            const TabRun& run) {
  TabRunResult result;
  RunOutcome& out = result.out;
  std::vector<ReplaceOptions::Start> starts;
  const std::vector<std::string> files = TakeDistinct(paths, out, starts, context.files,
                                                      [&context] { return context.stop.requested(); });
  if (out.end == RunEnd::kInterrupted) return result;
  // One report a file: reserved at once, so that a run over thousands of
  // files does not hold the list twice while it grows.
  out.files.reserve(files.size());
  // A copy that cannot take its file's place at the batch's commit ends
  // the run like a read-only file found before it. A file that another
  // program changed since it was read keeps that program's content, is
  // reported, and the run goes on.
  RunBatch batch(context.files, out, [](FileReport& report, const Status& failure) {
    report.status = failure;
    if (failure.code() == Status::Code::kChanged) {
      report.outcome = FileOutcome::kFailed;
      return true;
    }
    report.outcome = FileOutcome::kReplaceFailed;
    return false;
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
  auto end = [&](RunEnd how, size_t next, TabRunStop stop = TabRunStop::kNone) {
    tell();
    MarkNotReached(files, next, out, batch.dropped());
    out.rewritten = RewrittenCount(out);
    out.end = how;
    result.stop = stop;
    return result;
  };
  // A commit that stopped the run: a copy that could not take its place,
  // or the batch as a whole (its files' reports say what became of them).
  auto commitFailed = [&](size_t next) {
    return end(RunEnd::kStopped, next,
               batch.failedWhole() ? TabRunStop::kBatchFailed : TabRunStop::kCopyFailed);
  };
  // Once one file was found busy for the whole wait (another run holds
  // its files, a stopped one say), the others are tried without waiting:
  // each busy one is reported at once.
  bool waitedOut = false;
  size_t at = 0;  // the file at hand
  auto prepare = [&](const std::string& path, int lockWaitMs) {
    std::unique_ptr<TabTransform> transform = run.transform();
    return PrepareTabRewrite(context.files, path, *transform,
                             PrepareOptions{/*durable=*/false, lockWaitMs, starts[at]});
  };
  auto report = [&](const std::string& path, FileOutcome outcome, const Status& status) {
    out.files.push_back({path, outcome, status, {}});
    context.Tell(out.files.back());
  };

  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i];
    at = i;
    if (context.stop.requested()) {
      return batch.Commit() ? end(RunEnd::kInterrupted, i) : commitFailed(i);
    }
    PreparedRewrite r = prepare(path, waitedOut ? 0 : batch.lockWaitMs());
    auto busy = [&] { return r.outcome.status.code() == Status::Code::kBusy; };
    if (busy() && !batch.empty() && !waitedOut) {
      if (!batch.Commit()) return commitFailed(i);
      tell();
      r = prepare(path, RunBatch::kLockWaitMs);
    }
    if (IsShortOfResources(r.outcome.status) && !r.pending && !batch.empty()) {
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
    if (IsMachineFault(r.outcome.status)) {
      // Not the file's fault. A file too large for the room left is passed
      // over as one at a time would (a smaller one may fit); a read-only
      // file system, or no descriptor or memory even for one file, ends the
      // run (the files after it not taken up).
      report(path, FileOutcome::kFailed, r.outcome.status);
      if (IsOutOfRoom(r.outcome.status)) continue;
      if (!batch.Commit()) return commitFailed(i + 1);
      return end(RunEnd::kStopped, i + 1, TabRunStop::kMachineFault);
    }
    if (r.outcome.status.code() == Status::Code::kChanged) {
      // Another program changed what the name denotes since the start
      // (a link put in its place, its directory swapped): reported, and
      // the run goes on without asking.
      report(path, FileOutcome::kFailed, r.outcome.status);
      continue;
    }
    if (busy()) {
      // Busy is no fault of the file's: it is reported so, and the run
      // goes on, deciding nothing.
      waitedOut = true;
      report(path, FileOutcome::kFailed, r.outcome.status);
      continue;
    }
    report(path, OutcomeOf(r.outcome.result), r.outcome.status);
    if (Decide(run.policy, out.files.back()) == FileDecision::kSkip) continue;
    // The files before it take their places; it and the rest do not.
    if (!batch.Commit()) return commitFailed(i + 1);
    return end(RunEnd::kStopped, i + 1, TabRunStop::kByPolicy);
  }
  if (!batch.Commit()) return commitFailed(files.size());
  return end(RunEnd::kCompleted, files.size());
}

}  // namespace planset
