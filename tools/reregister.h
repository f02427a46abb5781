// Re-registration from a catalog: the control points of the chosen
// registration files get the new coordinates that a catalog of old and new
// coordinates gives for them, and every "CoordSys Earth Projection" line
// becomes a plan coordinate system line.
//
// Each registration file ends either unchanged or completely rewritten: its
// new content is written to a temporary file and moved over it in one step.
// The temporary file takes the run's one name beside the catalog
// (CatalogTempPath) when that name lies in the registration file's own
// directory and no file holds it; otherwise a unique name beside the
// registration file (the file layer's Replacement).
//
// The run is RunReregister (on the batched loop of tools/run_batch.h); the
// main window's menu entry and its messages are in forms/tool_runs.h, the
// command line's in cli/. The whole rewrite of one file is
// ReregisterTabLines (in memory) or the same steps streamed through a file.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/file/file.h"
#include "core/run_context.h"
#include "core/run_outcome.h"
#include "tools/catalog_index.h"
#include "tools/line_io.h"
#include "tools/run_batch.h"

namespace planset {

// The run's temporary path: the catalog path (UTF-8) up to and including its
// first "." at or after the second character, then "Tmp" (kat.txt gives
// kat.Tmp, D:\kat.old\new.txt gives D:\kat.Tmp); "Tmp" when there is none.
std::string CatalogTempPath(std::string_view catalogPath);

// What becomes of one line after line 7, and what it does to its file:
// - a trimmed line holding "(" is a control point: its easting E is the
//   text from the second character to the first "," and its northing N the
//   text after that comma up to the next ")", both trimmed; when the catalog
//   gives new X and Y for the values of N and E, the line becomes two blanks,
//   "(", new Y, ",", new X, ")" and the trimmed line from its first blank on;
// - then a line whose first 27 characters, trimmed, are
//   "CoordSys Earth Projection" becomes `CoordSys NonEarth Units "m"`.
// `outcome` is kRewritten (`text` is the line to write, changed or not),
// kSkipped (a line with "(" lacks the "," or the ")" after it, or, when the
// catalog applies, holds no blank: the file is passed over) or
// kCatalogError (the catalog's format stopped the lookup).
struct ReregisteredLine {
  FileOutcome outcome = FileOutcome::kRewritten;
  std::string text;
};
ReregisteredLine ReregisterLine(std::string_view line, const CatalogIndex& catalog);

// Lines 1 to 7 written as they are (after the line 7 test), every further
// line as ReregisterLine says. The report (its path left empty) says how the
// file ends:
// - kRewritten: written completely;
// - kSkipped with an ok status: line 7, upper-cased, does not end in RASTER";
// - kSkipped with a kFormat status: fewer than seven lines ("has fewer than
//   seven lines"), or a point line that cannot be taken apart ("holds a
//   point line that cannot be taken apart");
// - kSkipped with the reader's status: the file could not be read to its end;
// - kCatalogError: the catalog's format error.
// On anything but kRewritten the lines put into `out` before the fault stay
// there.
FileReport ReregisterStream(LineSource& in, LineSink& out, const CatalogIndex& catalog);

// The same for a file in memory: `lines` holds the new content when the
// report says kRewritten.
struct ReregisteredLines {
  FileReport report;
  std::vector<std::string> lines;
};
ReregisteredLines ReregisterTabLines(const std::vector<std::string>& lines,
                                     const CatalogIndex& catalog);

// One registration file on `files` (the step behind each path of a run).
// Its report: kRewritten; kSkipped, unchanged (no raster table, fewer than
// seven lines, a point line that cannot be taken apart, a file that cannot
// be opened or read, a read-only file, a file that could not be replaced);
// kCatalogError, unchanged; kFailed, unchanged: no temporary file could be
// written; kNotDurable, rewritten, but its directory could not be forced to
// the disk after the rename. The status says why for anything but
// kRewritten (English, for logs; ok for a file that is no raster table).
FileReport ReregisterFile(FileSystem& files, const std::string& path, const std::string& tempPath,
                          const CatalogIndex& catalog);

// ReregisterFile up to its last step, for a run that installs many files at
// once: on kRewritten the finished copy is in `pending` (synced only when
// `durable`), the file locked and unchanged until it is installed.
// `start`: what the run found for the name at its start (a name that has
// become a link, or whose directory was swapped, is left alone: kChanged).
PreparedFile PrepareReregister(FileSystem& files, const std::string& path,
                               const std::string& tempPath, const CatalogIndex& catalog,
                               bool durable, int lockWaitMs,
                               const ReplaceOptions::Start& start = {});

// What the run does with a file it cannot do. A file that is no raster
// table, or cannot be read or taken apart, is always passed over (kSkipped).
struct ReregisterPolicy {
  // No copy could be written (kFailed), a full disk included.
  FileDecision failed = FileDecision::kStopRun;
  // The catalog's format stopped the lookup (kCatalogError).
  FileDecision catalogError = FileDecision::kStopRun;
  // Read-only, found before the copy was written or at its commit
  // (reported kSkipped with a kReadOnly status; no copy is kept).
  FileDecision readOnly = FileDecision::kSkip;
};

struct ReregisterResult {
  TabRunResult run;  // out.skipped counts the files reported kSkipped
  // Why the catalog could not be read (run.stop kNoCatalog): no file was
  // taken up.
  Status catalog;
};

// The run over `registrationPaths` with the catalog at `catalogPath` (all
// UTF-8), on the context's file system:
// - the catalog is read once into a CatalogIndex; when it cannot be read
//   the run ends kStopped (kNoCatalog) with the reason in `catalog`; a stop
//   request while it is read ends it kInterrupted, no file taken up;
// - each file in order through PrepareReregister, its copy installed in
//   batches (RunBatched); the policy decides what a file not done does to
//   the run. Asks no one and shows nothing.
ReregisterResult RunReregister(RunContext& context,
                               const std::vector<std::string>& registrationPaths,
                               const std::string& catalogPath, const ReregisterPolicy& policy = {});

}  // namespace planset
