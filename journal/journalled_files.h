// A file system that journals every file a run replaces, creates or
// removes through it (journal/run_journal.h), over the file system that
// does the work. A front that starts a journalled run gives its run context
// this file system; the run itself is the same with or without a journal.
//
// - A replace notes its file when its copy is finished (the bytes the file
//   held, as read through original() and the rest read then; the size and
//   hash of the bytes written), and the first install after any note
//   flushes the journal: in a batch every copy is finished before the
//   first install, so a batch costs one journal sync. When the journal
//   cannot be written the install fails with that reason and the file
//   keeps its content.
// - A removal notes the file with its bytes and flushes before it removes.
// - Everything else is passed on as it is.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/file/file.h"
#include "journal/run_journal.h"

namespace planset {

class JournalledFiles final : public FileSystem {
 public:
  JournalledFiles(FileSystem& real, RunJournal& journal)
      : real_(real), journal_(journal), workingDirectory_(real.CurrentDirectory()) {}

  RunJournal& journal() { return journal_; }

  Result<FileInfo> Stat(const std::string& path) override { return real_.Stat(path); }
  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::string& path) override {
    return real_.OpenForReading(path);
  }
  Result<std::unique_ptr<Replacement>> BeginReplace(const std::string& target,
                                                    const ReplaceOptions& options) override;
  Status SyncFileSystemOf(const std::string& path) override { return real_.SyncFileSystemOf(path); }
  // The journal takes notes and flushes them from any thread.
  bool UsableFromTwoThreads() const override { return real_.UsableFromTwoThreads(); }
  Status SyncDirectory(const std::string& directory) override {
    return real_.SyncDirectory(directory);
  }
  Status Remove(const std::string& path) override;
  Result<std::vector<DirectoryEntry>> List(const std::string& directory) override {
    return real_.List(directory);
  }
  Result<std::vector<ListedFile>> ListRegularFiles(const std::string& directory,
                                                   size_t limit) override {
    return real_.ListRegularFiles(directory, limit);
  }
  std::string CurrentDirectory() override { return real_.CurrentDirectory(); }
  Result<std::unique_ptr<AppendableFile>> OpenForAppend(const std::string& path) override {
    return real_.OpenForAppend(path);
  }
  // The run reaches its files through the directories it holds, as it does
  // without a journal.
  std::shared_ptr<const DirectoryHandle> OpenDirectory(const std::string& directory,
                                                       FileId& id) override {
    return real_.OpenDirectory(directory, id);
  }
  Status MakeDirectories(const std::string& path) override { return real_.MakeDirectories(path); }
  Result<std::string> MakePrivateDirectory(const std::string& directory,
                                           const std::string& prefix) override {
    return real_.MakePrivateDirectory(directory, prefix);
  }
  Status RemoveEmptyDirectory(const std::string& path) override {
    return real_.RemoveEmptyDirectory(path);
  }

 private:
  FileSystem& real_;
  RunJournal& journal_;
  std::string workingDirectory_;
};

// A run's journal and the file system that keeps it, for the fronts: Start
// writes the run's head (the tool, its options, the time, the working
// directory) before the run touches anything; from then on files() is the
// journalled file system, before it (or when Start failed) the real one.
class JournalledRun {
 public:
  explicit JournalledRun(FileSystem& real) : real_(real) {}
  // The journal's own failure when it cannot be written: the run must not
  // start.
  Status Start(const std::string& directory, const std::string& tool,
               std::vector<std::string> options, int undoes = 0);
  FileSystem& files() { return files_ ? static_cast<FileSystem&>(*files_) : real_; }
  bool started() const { return journal_ != nullptr; }
  // Closes the journal (what it holds stays): files() is the real file
  // system again, and Start may begin another run.
  void End();
  // As End, but a journal in which no file was noted is removed: for a run
  // that a front starts before it knows whether anything will be written
  // (the window's registration session), so that a session that wrote
  // nothing leaves no run to be shown and taken back. A run that noted a
  // file ends as with End.
  void EndForgettingIfNothingNoted();

 private:
  FileSystem& real_;
  std::unique_ptr<RunJournal> journal_;
  std::unique_ptr<JournalledFiles> files_;
};

}  // namespace planset
