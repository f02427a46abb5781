// A file system that reads and writes nothing: a run given it (a dry run)
// reads every file as it would and decides everything as it would, and each
// write, creation and removal it asks for is kept here instead of made.
//
// Reading goes to the file system beneath. A replace takes no lock and makes
// no copy: its original is opened for reading, its new content is held in
// memory, and Install keeps the file's old and new content as a planned
// change. A read-only file is refused at Install as the real replace refuses
// it (kReadOnly), but no copy is left beside it. Remove keeps the name as a
// planned removal; syncs do nothing.
//
// Afterwards the planned changes, in the order the run made them, say what
// the run would have done.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/file/file.h"

namespace planset {

struct PlannedChange {
  enum class Kind : uint8_t { kReplace, kCreate, kRemove };
  Kind kind = Kind::kReplace;
  std::string path;    // as the run named it
  std::string before;  // the file's bytes now (empty for a new file)
  std::string after;   // what the run would write (empty for a removal)
};

class DryRunFileSystem : public FileSystem {
 public:
  explicit DryRunFileSystem(FileSystem& beneath) : beneath_(beneath) {}

  Result<FileInfo> Stat(const std::string& path) override { return beneath_.Stat(path); }
  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::string& path) override {
    return beneath_.OpenForReading(path);
  }
  Result<std::unique_ptr<Replacement>> BeginReplace(const std::string& target,
                                                    const ReplaceOptions& options) override;
  Status SyncFileSystemOf(const std::string&) override { return Status::Ok(); }
  Status SyncDirectory(const std::string&) override { return Status::Ok(); }
  Status Remove(const std::string& path) override;
  Result<std::vector<DirectoryEntry>> List(const std::string& directory) override {
    return beneath_.List(directory);
  }
  Result<std::vector<ListedFile>> ListRegularFiles(const std::string& directory,
                                                   size_t limit) override {
    return beneath_.ListRegularFiles(directory, limit);
  }
  std::string CurrentDirectory() override { return beneath_.CurrentDirectory(); }

  // Every change the run would have made, in its order. A file replaced
  // twice is listed twice.
  const std::vector<PlannedChange>& changes() const { return changes_; }

  // Kept by an installed replacement (library use).
  void Keep(PlannedChange change) { changes_.push_back(std::move(change)); }

 private:
  FileSystem& beneath_;
  std::vector<PlannedChange> changes_;
};

// The lines that differ between two texts (lines ended by LF, CR LF or CR):
// each removed line with its number in `before`, each added one with its
// number in `after`, in order (a changed line: its old line, then its new
// one). The texts' common lines are left out.
struct LineChange {
  bool added = false;  // false: removed
  size_t line = 0;     // 1-based
  std::string text;    // without its line end
};
std::vector<LineChange> ChangedLines(const std::string& before, const std::string& after);

}  // namespace planset
