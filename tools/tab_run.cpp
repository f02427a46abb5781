#include "tools/tab_run.h"

#include "core/file/file.h"
#include "core/stop_request.h"
#include "tools/run_batch.h"
#include "tools/run_messages.h"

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

}  // namespace

TabRunResult RunTabRewrites(const std::vector<std::string>& paths, const TabRun& run,
                            Prompter& prompter) {
  TabRunResult result;
  RunOutcome& out = result.out;
  const std::vector<std::string> files = TakeDistinct(paths, out);
  // One report a file: reserved at once, so that a run over thousands of
  // files does not hold the list twice while it grows.
  out.files.reserve(files.size());
  // A copy that cannot take its file's place at the batch's commit ends
  // the run like a read-only file found before it. A file that another
  // program changed since it was read keeps that program's content, is
  // reported, and the run goes on.
  RunBatch batch(out, [](FileReport& report, const Status& failure) {
    report.status = failure;
    if (failure.code() == Status::Code::kChanged) {
      report.outcome = FileOutcome::kFailed;
      return true;
    }
    report.outcome = FileOutcome::kReplaceFailed;
    return false;
  });
  auto end = [&](RunEnd how, size_t next) {
    MarkNotReached(files, next, out, batch.dropped());
    out.rewritten = RewrittenCount(out);
    out.end = how;
    return result;
  };
  auto replaceFailure = [&](size_t next) {
    ShowReplaceFailure(prompter);
    result.replaceFailure = true;
    return end(RunEnd::kStopped, next);
  };
  // A commit that stopped the run: a copy that could not take its place
  // (the replacement failure), or the batch as a whole (its files' reports
  // say what became of them).
  auto commitFailed = [&](size_t next) {
    return batch.failedWhole() ? end(RunEnd::kStopped, next) : replaceFailure(next);
  };
  // Once one file was found busy for the whole wait (another run holds
  // its files, a stopped one say), the others are tried without waiting:
  // each busy one is reported at once.
  bool waitedOut = false;
  bool roomSaid = false;  // the full disk was said once
  auto prepare = [&](const std::string& path, int lockWaitMs) {
    std::unique_ptr<TabTransform> transform = run.transform();
    return PrepareTabRewrite(path, *transform, PrepareOptions{/*durable=*/false, lockWaitMs});
  };

  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i];
    if (StopRequested()) return batch.Commit() ? end(RunEnd::kInterrupted, i) : commitFailed(i);
    PreparedRewrite r = prepare(path, waitedOut ? 0 : batch.lockWaitMs());
    auto busy = [&] { return r.outcome.status.code() == Status::Code::kBusy; };
    if (busy() && !batch.empty() && !waitedOut) {
      if (!batch.Commit()) return commitFailed(i);
      r = prepare(path, RunBatch::kLockWaitMs);
    }
    if (r.pending) {
      if (!batch.Add(path, std::move(r.pending))) return commitFailed(i + 1);
      continue;
    }
    if (IsShortOfResources(r.outcome.status) && !batch.empty()) {
      // The queued copies hold descriptors, and the files they replace
      // room on the disk: committing them frees both. The file is tried
      // again alone.
      if (!batch.Commit()) return commitFailed(i);
      r = prepare(path, RunBatch::kLockWaitMs);
      if (r.pending) {
        if (!batch.Add(path, std::move(r.pending))) return commitFailed(i + 1);
        continue;
      }
    }
    if (IsMachineFault(r.outcome.status)) {
      // Not the file's fault: said as it is. A file too large for the
      // room left is passed over as one at a time would (a smaller one may
      // fit; the message once a run); a read-only file system, or no
      // descriptor or memory even for one file, ends the run (the files
      // after it not taken up).
      out.files.push_back({path, FileOutcome::kFailed, r.outcome.status, {}});
      const bool room = IsOutOfRoom(r.outcome.status);
      if (!room || !roomSaid) ShowMachineFault(prompter, path, r.outcome.status);
      if (!room) return end(RunEnd::kStopped, i + 1);
      roomSaid = true;
      continue;
    }
    if (busy()) {
      // Busy is no fault of the file's: it is reported so, and the run
      // goes on, asking nothing.
      waitedOut = true;
      out.files.push_back({path, FileOutcome::kFailed, r.outcome.status, {}});
      continue;
    }
    out.files.push_back({path, OutcomeOf(r.outcome.result), r.outcome.status, {}});
    switch (run.onUnbatched(path, r.outcome)) {
      case FileVerdict::kGoOn:
        continue;
      case FileVerdict::kStop:
        if (!batch.Commit()) return commitFailed(i + 1);
        return end(RunEnd::kStopped, i + 1);
      case FileVerdict::kReplaceFailure:
        // The files before it take their places; it and the rest do not (a
        // commit that fails as well names its own file in its report).
        (void)batch.Commit();
        return replaceFailure(i + 1);
    }
  }
  if (!batch.Commit()) return commitFailed(files.size());
  return end(RunEnd::kCompleted, files.size());
}

}  // namespace planset
