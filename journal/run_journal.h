// The run journals: what each rewriting run replaced, created or removed,
// and what those files held, so that a run can be taken back (journal/undo.h).
//
// Contract:
// - Written ahead. RunJournal::Start puts the run's head (tool, options,
//   time, working directory) in place durably, as a safe replace of a new
//   file, before the run touches any file; a run whose journal cannot be
//   started does not start. Each file's entry (path, identity, the bytes it
//   held, the size and hash of the bytes written) is noted when its copy is
//   finished and made durable (Flush: appended, then forced to the disk)
//   before the copy takes the file's place: the journalled file system
//   (journal/journalled_files.h) flushes at the first install after a note.
//   A batch of copies costs one append and one sync; a kill at any moment
//   leaves a journal that lists every file that may have been replaced
//   (and maybe some that were not, which undo finds untouched).
// - Append-only, one file a run. Every record is framed (length, type,
//   payload, check): a reader takes the records up to the first one that
//   is cut short or does not check, which only a kill or a power loss in
//   the middle of an append leaves, always last.
// - Bounded. Each new run removes the oldest journals beyond the bound
//   (by default the last 50 runs or 500 MB, whichever is smaller; the new
//   run is always kept).
// - Private. The directory is made readable by its owner only (0700): the
//   journals hold the bytes of the operator's files.
// - The journal's own files are written on the file system it is given
//   (never through a journalled one): the head with a safe replace, the
//   rest appended (core/file: AppendableFile).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/file/file.h"
#include "core/status.h"

namespace planset {

// Where the journals live: $XDG_STATE_HOME/planset/runs when that variable
// holds an absolute path, else $HOME/.local/state/planset/runs; on Windows
// %LOCALAPPDATA%\planset\runs. Empty when none of these is set.
std::string RunsDirectory();

struct RunHead {
  std::string tool;                  // "shift", "retype", "undo", ...
  std::vector<std::string> options;  // the run's own options, as given
  int64_t time = 0;                  // seconds since 1970-01-01 UTC
  std::string workingDirectory;      // UTF-8
  int undoes = 0;                    // an undo: the number of the run it takes back
};

enum class EntryKind : uint8_t {
  kReplaced = 1,  // the file existed and was replaced
  kCreated = 2,   // the file did not exist and was made
  kRemoved = 3,   // the file was removed
};

struct JournalEntry {
  EntryKind kind = EntryKind::kReplaced;
  std::string path;          // absolute, UTF-8
  FileId id;                 // the file's identity before the run (0 for a new file)
  std::string held;          // the bytes it held (kReplaced, kRemoved)
  uint64_t writtenSize = 0;  // the bytes written (kReplaced, kCreated)
  uint64_t writtenHash = 0;
};

// The hash the journal keeps of bytes written (64-bit FNV-1a), fed in parts.
class ContentHash {
 public:
  void Add(std::string_view bytes);
  uint64_t value() const { return h_; }
  static uint64_t Of(std::string_view bytes) {
    ContentHash h;
    h.Add(bytes);
    return h.value();
  }

 private:
  uint64_t h_ = 0xcbf29ce484222325ull;
};

struct JournalBound {
  size_t runs = 50;
  uint64_t bytes = 500ull * 1024 * 1024;
};

class RunJournal {
 public:
  // Makes the directory (private), puts the head of a new run in place
  // durably under the next free number, then removes the journals beyond
  // `bound`. The failure says why the journal could not be written.
  static Result<std::unique_ptr<RunJournal>> Start(FileSystem& files, const std::string& directory,
                                                   const RunHead& head, JournalBound bound = {});

  int number() const { return number_; }
  const std::string& path() const { return path_; }

  // Notes a file whose copy is finished (or that is about to be removed):
  // the note's number (1 for the first of the run). Any thread.
  uint64_t Note(const JournalEntry& entry);
  // Whether notes wait for Flush.
  bool pending() const;
  // Whether the note numbered `note` is on the disk (a Flush since it
  // succeeded); never after a failed Flush for a note not flushed before.
  bool Flushed(uint64_t note) const;
  // The files noted since Start, flushed or not.
  uint64_t noted() const;
  // Appends every note since the last Flush as one record and forces it to
  // the disk. After a failure every later Flush fails the same way. Notes
  // may be taken meanwhile from another thread: they wait for the next.
  Status Flush();

 private:
  RunJournal(int number, std::string path, std::unique_ptr<AppendableFile> file)
      : number_(number), path_(std::move(path)), file_(std::move(file)) {}
  int number_;
  std::string path_;
  std::unique_ptr<AppendableFile> file_;
  std::mutex flushing_;       // one Flush at a time, records in their order
  mutable std::mutex mutex_;  // the fields below
  std::string pending_;       // the encoded entries not yet flushed
  uint32_t count_ = 0;
  uint64_t noted_ = 0;
  uint64_t flushed_ = 0;  // the notes up to this number are on the disk
  std::string lastPath_;
  Status failed_;
};

// One journal as read back.
struct RunRecord {
  int number = 0;
  std::string path;    // the journal file
  uint64_t bytes = 0;  // its size
  RunHead head;
  size_t files = 0;  // entries (files the run may have replaced, created or removed)
  std::vector<JournalEntry> entries;  // when read with entries
  bool torn = false;                  // its last record was cut short (a killed run)
  bool undone = false;                // taken back by a later undo that is not itself undone
};

// The journals in `directory`, oldest first; the entries only when asked
// (the held bytes are kept only then). A directory that does not exist
// holds none. A file that is no journal is passed over.
Result<std::vector<RunRecord>> ReadRuns(FileSystem& files, const std::string& directory,
                                        bool withEntries = false);
// One run's journal with its entries.
Result<RunRecord> ReadRun(FileSystem& files, const std::string& journalPath, bool withEntries);

// Removes the oldest journals until at most bound.runs remain and their
// sizes add up to at most bound.bytes; `keep` (a number, or 0) is never
// removed, nor one that cannot be removed (another program holds it open).
// Returns how many were removed; fails only when the directory cannot be
// listed.
Result<size_t> PruneRuns(FileSystem& files, const std::string& directory, JournalBound bound,
                         int keep = 0);

// `path` made absolute against `workingDirectory` (as it is when absolute).
std::string AbsolutePath(const std::string& path, const std::string& workingDirectory);

}  // namespace planset
