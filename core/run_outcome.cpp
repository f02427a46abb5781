/*
 * Keeps the books of a run in its RunOutcome: TakeDistinct reduces the paths to distinct files,
 * MarkNotReached lists those left over, and RewrittenCount counts from the reports.
 */
#include "core/run_outcome.h"

#include "core/file/file.h"

namespace planset {

std::vector<std::string> TakeDistinct(FileSystem& fs, const std::vector<std::string>& paths,
                                      RunOutcome& out, std::vector<ReplaceOptions::Start>& starts,
                                      const std::function<bool()>& stopped) {
  DistinctFiles d = DistinctByIdentity(paths, fs, stopped);
  if (d.stopped) {
    // What was examined so far is dropped: `starts` and `out.repeats` stay as the caller passed
    // them.
    out.notReached = paths;
    out.end = RunEnd::kInterrupted;
    return {};
  }
  out.repeats = std::move(d.repeats);
  starts = std::move(d.starts);
  return std::move(d.files);
}

int RewrittenCount(const RunOutcome& out) {
  int n = 0;
  for (const auto& f : out.files) {
    n += f.outcome == FileOutcome::kRewritten || f.outcome == FileOutcome::kNotDurable ? 1 : 0;
  }
  return n;
}

void MarkNotReached(const std::vector<std::string>& files, size_t next, RunOutcome& out,
                    const std::vector<std::string>& dropped) {
  // Replaces whatever the list held; with `next` at or past the end only `dropped` remains.
  out.notReached = dropped;
  if (next < files.size()) {
    out.notReached.insert(out.notReached.end(), files.begin() + static_cast<long>(next),
                          files.end());
  }
}

}  // namespace planset
