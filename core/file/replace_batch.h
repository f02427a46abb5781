// Many replaces made durable together.
//
// Forcing each copy to the disk before its rename costs one journal commit a
// file. A batch takes up to `limit` finished copies (Replacement::Finish
// with sync false), then at Commit forces them all to the disk at once (one
// sync of each file system they are on), renames each in the order they
// were added, and forces each directory once. Every rename still follows
// its copy's durable data, so a kill or a power loss at any moment leaves
// each file its old or its complete new content.
//
// A batch holds, for each copy, its lock on the file and up to three
// descriptors (the file's, its copy's, and its directory's where the run
// holds none): memory grows with the batch only by those and by paths.
#pragma once

#include <memory>
#include <vector>

#include "core/file/file.h"

namespace planset {

class ReplaceBatch {
 public:
  static constexpr size_t kDefaultLimit = 256;
  // kDefaultLimit, or fewer when the process may not open that many
  // descriptors (three a copy, beside those it holds already, inherited ones
  // too, and some kept for everything else): a run under a low descriptor
  // limit makes smaller batches instead of failing. `batchesHeld` full
  // batches at once (one installed while the next is made) at that size.
  static size_t FittingLimit(size_t batchesHeld = 1);

  explicit ReplaceBatch(size_t limit = kDefaultLimit)
      : ReplaceBatch(FileSystem::Default(), limit) {}
  // The copies' file system, which syncs them (their own renames are theirs).
  explicit ReplaceBatch(FileSystem& files, size_t limit = kDefaultLimit)
      : files_(files), limit_(limit == 0 ? 1 : limit) {}
  // Abandons every copy not yet installed: the files stay as they were.
  ~ReplaceBatch() { Abandon(); }
  ReplaceBatch(const ReplaceBatch&) = delete;
  ReplaceBatch& operator=(const ReplaceBatch&) = delete;

  // Takes a replacement whose copy is written and finished.
  void Add(std::unique_ptr<Replacement> replacement);
  size_t size() const { return pending_.size(); }
  bool empty() const { return pending_.empty(); }
  bool full() const { return pending_.size() >= limit_; }

  struct Committed {
    size_t installed = 0;  // the first `installed` copies took their files' places
    Status status;         // the failure of the copy after them (copyFailed),
                           // or of the sync before the renames (syncFailed)
    bool copyFailed = false;
    // The copies could not be forced to the disk before their renames:
    // nothing was installed, and every copy is still in the batch.
    bool syncFailed = false;
    // The installed copies (by their place in this commit) whose
    // directory could not be forced to the disk after the renames: their
    // files hold the new content, which a crash may still take back.
    std::vector<size_t> notDurable;
    Status directoryStatus;  // why, when notDurable is not empty
    // The warnings of each installed copy, in order.
    std::vector<std::vector<std::string>> warnings;
  };
  // Makes the copies durable and installs them in order, stopping at the
  // first that fails (a file made read-only meanwhile, say). That one leaves
  // the batch (a read-only file's copy staying beside it, as Install says);
  // the copies after it stay in the batch, for another Commit or Abandon.
  Committed Commit();
  // Removes every copy still in the batch; their files stay as they were.
  void Abandon();

 private:
  FileSystem& files_;
  size_t limit_;
  std::vector<std::unique_ptr<Replacement>> pending_;
  size_t synced_ = 0;  // the first copies of pending_ already forced to the disk
};

}  // namespace planset
