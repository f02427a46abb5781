// What a run of a registration-file tool did, file by file, for callers that
// need more than the messages the operator has seen (the command-line program
// computes its exit status from it).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/file/file.h"
#include "core/status.h"

namespace planset {

enum class FileOutcome {
  kRewritten,      // the file holds its rewritten content
  kRefused,        // not a raster registration file by the header test; unchanged
  kFailed,         // could not be read or its copy written; unchanged
  kReplaceFailed,  // its complete copy could not take its place (read-only); unchanged
  kNotDurable,     // it holds its rewritten content, but its directory could not
                   // be forced to the disk: a crash may still give back the old
  kSkipped,        // re-registration: passed over and counted as skipped; unchanged
  kCatalogError,   // re-registration: the catalog's format stopped the work on it; unchanged
};

struct FileReport {
  std::string path;  // UTF-8
  FileOutcome outcome;
  Status status;                      // why, when the outcome is not kRewritten (English, for logs)
  std::vector<std::string> warnings;  // kRewritten: see Replacement::warnings()
};

// How the run as a whole ended.
enum class RunEnd {
  kNotStarted,   // ended before any file: instructions, missing offsets, a
                 // cancelled dialog
  kCompleted,    // every path was taken up and the end-of-run message shown
  kStopped,      // ended by the run's own rule before its normal end: No to
                 // a question, a failed replacement, a catalog error
  kInterrupted,  // ended by a stop request (core/stop_request.h) before its
                 // normal end; no end-of-run message
};

struct RunOutcome {
  RunEnd end = RunEnd::kNotStarted;
  int rewritten = 0;              // files rewritten in this run
  int skipped = 0;                // re-registration only: files counted as skipped
  bool summaryShown = false;      // the end-of-run (completion) message was shown
  std::vector<FileReport> files;  // every file taken up, in order
  // Later names of a file already taken up (the same file by device and
  // inode: a second spelling, a link): passed over, a file is rewritten once.
  std::vector<std::string> repeats;
  // kStopped, kInterrupted: the files after the one the run stopped at,
  // never taken up (or taken up, but their copies not installed).
  std::vector<std::string> notReached;
};

// The files of the run's reports that hold their rewritten content (also
// those not yet durable).
int RewrittenCount(const RunOutcome& out);

// The files a run takes up, examined on `fs`: each file once, in first
// order, with what each file's name was at this start (for its replace,
// ReplaceOptions::start) in `starts`; the later names of a file already
// listed go to `out.repeats`. When `stopped` answers true before the last
// path has been looked at, the run has taken up nothing: no file is
// returned, every path is in `out.notReached` and `out.end` is kInterrupted.
std::vector<std::string> TakeDistinct(FileSystem& fs, const std::vector<std::string>& paths,
                                      RunOutcome& out, std::vector<ReplaceOptions::Start>& starts,
                                      const std::function<bool()>& stopped = {});
// Records `dropped` and then files[next...] as not reached.
void MarkNotReached(const std::vector<std::string>& files, size_t next, RunOutcome& out,
                    const std::vector<std::string>& dropped = {});

}  // namespace planset
