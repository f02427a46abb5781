#include "tools/tab_run.h"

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
  auto prepare = [&](const std::string& path) {
    std::unique_ptr<TabTransform> transform = run.transform();
    return PrepareTabRewrite(path, *transform, PrepareOptions{/*durable=*/false, batch.lockWaitMs()});
  };

  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i];
    if (StopRequested()) return batch.Commit() ? end(RunEnd::kInterrupted, i) : commitFailed(i);
    PreparedRewrite r = prepare(path);
    if (r.outcome.status.code() == Status::Code::kBusy && !batch.empty()) {
      if (!batch.Commit()) return commitFailed(i);
      r = prepare(path);
    }
    if (r.pending) {
      if (!batch.Add(path, std::move(r.pending))) return commitFailed(i + 1);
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
