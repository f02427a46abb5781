// The run that the shift and the raster type change share: their files in
// order, each rewritten by a transform of its own and installed in batches
// (tools/run_batch.h), with the rules both keep:
// - a file that another run holds is waited for only while nothing is
//   queued (the queued copies are committed first);
// - a stop request (core/stop_request.h) commits what is finished and ends
//   the run (kInterrupted) at the next file;
// - a file whose copy did not reach the batch (refused, failed, read-only)
//   is reported, then the tool's rule decides: go on, stop (the files
//   before it take their places, no message), or the replacement failure;
// - the replacement failure ("Снимите с файлов атрибут < Только чтение >")
//   commits the files before it and ends the run, as does a copy that
//   cannot take its place at a commit.
// The end-of-run message is the tool's: the run shows none.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/prompter.h"
#include "core/run_outcome.h"
#include "tools/tab_rewrite.h"

namespace planset {

enum class FileVerdict {
  kGoOn,            // take the next file
  kStop,            // end the run (kStopped)
  kReplaceFailure,  // the replacement failure message, end the run (kStopped)
};

struct TabRun {
  // A fresh transform for each file.
  std::function<std::unique_ptr<TabTransform>()> transform;
  // What becomes of a file whose copy did not reach the batch; its report
  // is in the outcome already.
  std::function<FileVerdict(const std::string& path, const RewriteOutcome& outcome)> onUnbatched;
};

struct TabRunResult {
  RunOutcome out;            // end kCompleted, kStopped or kInterrupted
  bool replaceFailure = false;  // ended by the replacement failure
};

TabRunResult RunTabRewrites(const std::vector<std::string>& paths, const TabRun& run,
                            Prompter& prompter);

}  // namespace planset
