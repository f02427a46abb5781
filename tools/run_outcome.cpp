/*
 * Keeps a run's list free of repeats and records the files left undone.
 */
#include "tools/run_outcome.h"

#include "core/file/file.h"

namespace planset {

std::vector<std::string> TakeDistinct(const std::vector<std::string>& paths, RunOutcome& out) {
  DistinctFiles d = DistinctByIdentity(paths);
  out.repeats = std::move(d.repeats);
  return std::move(d.files);
}

void MarkNotReached(const std::vector<std::string>& files, size_t next, RunOutcome& out) {
  // With three files, `next` 1 lists the last two; 3 leaves `notReached` alone.
  if (next < files.size()) out.notReached.assign(files.begin() + static_cast<long>(next), files.end());
}

}  // namespace planset
