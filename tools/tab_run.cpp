#include "tools/tab_run.h"

#include <utility>

#include "core/file/file.h"
#include "tools/run_batch.h"

namespace planset {
namespace {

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
  BatchedSteps steps;
  steps.prepare = [&context, &run](const std::string& path, int lockWaitMs,
                                   const ReplaceOptions::Start& start) {
    std::unique_ptr<TabTransform> transform = run.transform();
    PreparedRewrite r = PrepareTabRewrite(context.files, path, *transform,
                                          PrepareOptions{/*durable=*/false, lockWaitMs, start});
    PreparedFile prepared;
    prepared.pending = std::move(r.pending);
    // A file changed by another program, a busy one and a fault of the
    // machine are no outcome of the rewrite's own: each is a failure.
    const Status& st = r.outcome.status;
    const bool notTheFiles = st.code() == Status::Code::kChanged ||
                             st.code() == Status::Code::kBusy || IsMachineFault(st);
    FileOutcome outcome =
        notTheFiles && !prepared.pending ? FileOutcome::kFailed : r.outcome.result;
    prepared.report = {path, outcome, r.outcome.status, {}};
    return prepared;
  };
  // A copy that cannot take its place at the batch's commit ends the run
  // like a read-only file found before it. A file that another program
  // changed since it was read keeps that program's content, is reported,
  // and the run goes on.
  steps.onCommitFailure = [](FileReport& report, const Status& failure) {
    report.status = failure;
    if (failure.code() == Status::Code::kChanged) {
      report.outcome = FileOutcome::kFailed;
      return true;
    }
    report.outcome = FileOutcome::kReplaceFailed;
    return false;
  };
  // A fault of the machine is not the file's: a file too large for the
  // room left is passed over as one at a time would (a smaller one may
  // fit); a read-only file system, or no descriptor or memory even for one
  // file, ends the run. Everything else as the policy says.
  steps.decide = [&run](const FileReport& report) {
    if (IsMachineFault(report.status)) {
      return IsOutOfRoom(report.status) ? FileDecision::kSkip : FileDecision::kStopRun;
    }
    return Decide(run.policy, report);
  };
  return RunBatched(context, paths, steps);
}

}  // namespace planset
