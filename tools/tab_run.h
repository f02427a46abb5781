// The run that the shift and the raster type change share: their files in
// order, each rewritten by a transform of its own and installed in batches
// (RunBatched, tools/run_batch.h), with the rules both keep:
// - a file that another run holds is waited for only while nothing is
//   queued (the queued copies are committed first);
// - a stop request (the context's stop token) commits what is finished and
//   ends the run (kInterrupted) at the next file;
// - a file whose copy did not reach the batch (refused, failed, read-only)
//   is reported (and told to the context's observer at once: a queued
//   copy's report is told after its commit), then the policy decides: pass
//   over it, or stop the run there (the files before it take their places);
// - a copy that cannot take its place at a commit ends the run;
// - a file another run holds for the whole wait is reported busy and the
//   others are tried without waiting; a copy short of room, descriptors or
//   memory commits the batch and is tried alone; a file too large for the
//   room left is passed over, a fault of the machine (IsMachineFault) other
//   than room ends the run.
// The run asks no one and shows nothing: its caller tells the operator
// (forms/tool_runs.h for the windows, cli/ for the command line).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/run_context.h"
#include "core/run_outcome.h"
#include "tools/run_batch.h"
#include "tools/tab_rewrite.h"

namespace planset {

// What becomes of a file whose copy did not reach the batch. Each decider
// is given the file's report (in the outcome already) and may be empty:
// kSkip for a refused or failed file, kStopRun for a read-only one.
struct TabRunPolicy {
  // Refused by the header test.
  std::function<FileDecision(const FileReport&)> refused;
  // Could not be read, or its copy could not be written.
  std::function<FileDecision(const FileReport&)> failed;
  // Read-only: its complete copy stays beside it.
  std::function<FileDecision(const FileReport&)> readOnly;
};

struct TabRun {
  // A fresh transform for each file.
  std::function<std::unique_ptr<TabTransform>()> transform;
  TabRunPolicy policy;
};

TabRunResult RunTabRewrites(RunContext& context, const std::vector<std::string>& paths,
                            const TabRun& run);

}  // namespace planset
