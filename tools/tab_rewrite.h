// Replacing a registration file by its rewritten copy, the step that the
// shift and the raster type change share.
//
// A tool describes its rewrite as a TabTransform: how many header lines it
// reads, what it writes for them (and whether the header test lets the file
// through), and what becomes of each further line. The same transform runs on
// a file held in memory (TransformTabLines) and on a file on disk
// (TabRewrite), so both give the same lines.
//
// On disk the copy is written completely to a temporary file beside the file
// (TemporaryPathFor when that name is free, a unique name otherwise) and then
// moved over the file in one step through the file layer's Replacement, so
// the file holds either its old or its complete new content at every moment.
// A read-only file is not replaced; the complete copy then stays beside it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/file/file.h"
#include "core/run_outcome.h"
#include "core/status.h"
#include "tools/line_io.h"

namespace planset {

enum class BodyStep {
  kWriteUnchanged,  // write the line as it was read, go on
  kWrite,           // write the line put in `out`, go on
  kWriteAndStop,    // write it and read no further
  kFail,            // the line cannot be taken: the file fails
};

class TabTransform {
 public:
  virtual ~TabTransform() = default;
  // How many header lines are read before the header test: 6 or 7.
  virtual size_t HeaderLines() const = 0;
  // Given exactly HeaderLines() lines: false when the header test refuses the
  // file; otherwise true, with `header` changed to what is written for it.
  virtual bool TakeHeader(std::vector<std::string>& header) = 0;
  // One further line; on kWrite and kWriteAndStop `out` holds the line to write.
  virtual BodyStep TakeLine(std::string_view line, std::string& out) = 0;
  // After kFail: why the line cannot be taken (English, for logs); empty
  // for a line that cannot be taken apart.
  virtual std::string FailureReason() const { return {}; }
  // After TakeHeader refused the file: why, for the operator (UTF-8), as
  // RasterHeaderRefusal says it.
  virtual std::string RefusalReason() const { return {}; }
  // Lines written after the last one taken (after a stop, or at the end).
  virtual std::vector<std::string> TailLines() { return {}; }
};

// How a rewrite ended (`result`, one of the FileOutcome values):
// - kRewritten: the file holds its rewritten content;
// - kRefused: refused by the header test; no temporary file was made;
// - kFailed: opening, reading or writing failed before the replacement (a
//   file shorter than its header, a line that cannot be taken, a temporary
//   file that cannot be created); the file is unchanged;
// - kReplaceFailed: the copy is complete but could not take the file's
//   place (the file is read-only, typically); the file is unchanged and the
//   copy stays at the temporary path.
struct RewriteOutcome {
  FileOutcome result = FileOutcome::kFailed;
  Status status;                      // why, for kFailed and kReplaceFailed (English, for logs);
                                      // kRefused: the transform's RefusalReason as kFormat
  std::string tempPath;               // kReplaceFailed: where the complete copy stays
  std::vector<std::string> warnings;  // kRewritten: see Replacement::warnings()
};

// The temporary path of a registration file: its full path (UTF-8) with the
// last three characters replaced by "tmp", so /maps/list.TAB gives
// /maps/list.tmp. A path of fewer than three characters becomes "tmp".
std::string TemporaryPathFor(std::string_view path);

// The transform run on a file held in memory: its lines in, the lines of the
// rewritten file out. `result` is kRewritten, kRefused or kFailed (a file
// shorter than the header, a line that cannot be taken); `lines` holds the
// new content only for kRewritten.
struct TransformedLines {
  FileOutcome result = FileOutcome::kFailed;
  std::vector<std::string> lines;
};
TransformedLines TransformTabLines(const std::vector<std::string>& lines, TabTransform& transform);

// Rewrites the file at `path` (UTF-8) through a temporary file:
// 1. lock the file against other runs (kFailed with kBusy when another run
//    keeps it), open it and read the header lines; refused: kRefused, and no
//    temporary file is made;
// 2. create the temporary file exclusively (an existing file of its name is
//    never touched: another name is taken), write the header as the
//    transform says and every further line as it says;
// 3. finish the copy (owner, mode, data synced) and move it over the file:
//    kRewritten, or kReplaceFailed when that is refused or fails (the copy
//    then stays at `tempPath`); kNotDurable when the file was replaced but
//    its directory could not be forced to the disk afterwards (the file
//    holds its new content; the status says why).
// On kFailed no temporary file remains. Streams: one line in memory at a time.
RewriteOutcome TabRewrite(FileSystem& files, const std::string& path, TabTransform& transform);

// TabRewrite up to its last step, for a run that installs many files at
// once (ReplaceBatch): on kRewritten the complete copy is finished and
// `pending` holds it, the file still locked and unchanged until the copy is
// installed. Every other result is final, as TabRewrite gives it.
struct PrepareOptions {
  bool durable = true;               // force the copy to the disk now (false: the batch will)
  int lockWaitMs = 5000;             // how long to wait for another run that holds the file
  ReplaceOptions::Start start = {};  // what the run found for the name at its start
};
struct PreparedRewrite {
  RewriteOutcome outcome;
  std::unique_ptr<Replacement> pending;
};
PreparedRewrite PrepareTabRewrite(FileSystem& files, const std::string& path,
                                  TabTransform& transform, const PrepareOptions& options);

}  // namespace planset
