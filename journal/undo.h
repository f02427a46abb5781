// Taking a run back from its journal (journal/run_journal.h).
//
// Each file the journal lists is looked at once, the last first: the bytes
// it held before the run are those of its first entry, the bytes the run
// left are those of its last.
// - A file whose present content is what the run wrote gets back the bytes
//   it held (a safe replace, in batches), or is removed when the run
//   created it.
// - A file the run removed, and that is still missing, is made again with
//   the bytes it held.
// - A file that already is as it was before the run (the run was killed
//   before its copy took the file's place, or someone put it back) is left
//   and counted so.
// - Any other file was changed since by someone (or removed, or made
//   anew): it is left as it is and reported, and so is a read-only one or
//   one that cannot be read or written.
// The undo's own writes and removals go through the context's file system:
// given a journalled one (journal/journalled_files.h), the undo is a run
// that can be taken back in turn. A stop request ends it before the next
// file; what is done stays done. The context's observer hears each file as
// it is settled: restored, removed or recreated as kRewritten, as before as
// kSkipped, left as kFailed (its status says why).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/run_context.h"
#include "journal/run_journal.h"

namespace planset {

enum class UndoResult : uint8_t {
  kRestored,      // holds again the bytes it held before the run
  kRemoved,       // the run made it; it is gone again
  kRecreated,     // the run removed it; it is back
  kAsBefore,      // it already was as before the run: left
  kChangedSince,  // changed since the run by someone: left
  kFailed,        // could not be read, written or removed (read-only, say): left
};

// How a file left as changed since the run (kChangedSince) was changed: the
// fronts tell it in their words from this, never from the status's text.
enum class UndoChange : uint8_t {
  kContent,    // it holds other bytes than the run left
  kRemoved,    // it is gone
  kMadeAgain,  // the run removed it, and a file of its name is there again
};

struct UndoFile {
  std::string path;
  UndoResult result = UndoResult::kFailed;
  Status status;  // why, for kChangedSince and kFailed (English, for logs)
  UndoChange change = UndoChange::kContent;  // how, for kChangedSince
};

struct UndoOutcome {
  std::vector<UndoFile> files;  // in the order they were taken up
  bool interrupted = false;     // a stop request ended it early
  // Restored, removed or recreated.
  size_t restored() const;
  // Changed since, or failed.
  size_t left() const;
};

// Takes back `run`, read with its entries.
UndoOutcome UndoRun(RunContext& context, const RunRecord& run);

// The number of files UndoRun takes up for `run` (each path once).
size_t UndoFileCount(const RunRecord& run);

}  // namespace planset
