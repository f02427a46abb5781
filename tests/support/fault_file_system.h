// A file system that fails where a test says: a FileSystem over another one
// (the platform's, on a test's temporary directory) that passes every call
// on, except the one a Fault names, which fails as the machine would: the
// n-th read, write, temporary file, copy sync, rename or directory sync,
// of one file or of any; a write that puts only part of its bytes down; a
// disk that is full from a given write on. No root, no mounted file system,
// no permission bits are needed to stage a fault.
//
// Every injected failure's message begins with "injected " and names its
// step ("injected write", "injected rename"), so that a test can see which
// step a run's report is about.
#pragma once

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/file/file.h"

namespace planset::testsupport {

enum class Step {
  kBegin,          // BeginReplace: the file locked and opened
  kOpen,           // OpenForReading
  kRead,           // ReadableFile::Read, ReadAt
  kCreateTemp,     // Replacement::CreateTemporary
  kWrite,          // Replacement::Write
  kFinish,         // Replacement::Finish: the copy given its owner and synced
  kRename,         // Replacement::Install: the copy moved over the file
  kSync,           // SyncFileSystemOf: a batch's copies forced to the disk
  kDirectorySync,  // SyncDirectory, and Install's own directory sync
};

inline const char* StepName(Step step) {
  switch (step) {
    case Step::kBegin:
      return "begin";
    case Step::kOpen:
      return "open";
    case Step::kRead:
      return "read";
    case Step::kCreateTemp:
      return "temporary file";
    case Step::kWrite:
      return "write";
    case Step::kFinish:
      return "copy sync";
    case Step::kRename:
      return "rename";
    case Step::kSync:
      return "sync";
    case Step::kDirectorySync:
      return "directory sync";
  }
  return "?";
}

enum class FaultKind {
  kFail,        // the call fails (kIoError, EIO)
  kShortWrite,  // a write puts the first half of its bytes down, then fails
  kFullDisk,    // this write and every later one fail with ENOSPC
};

struct Fault {
  Step step = Step::kWrite;
  // The n-th call of the step (from 1) that concerns `path`; any file when
  // `path` is empty. A step of no one file (kSync) counts every call.
  int nth = 1;
  std::string path;
  FaultKind kind = FaultKind::kFail;
};

class FaultFileSystem : public FileSystem {
 public:
  explicit FaultFileSystem(FileSystem& real) : real_(real) {}

  // The faults to inject from now on; their counts start again.
  void Inject(std::vector<Fault> faults) {
    faults_ = std::move(faults);
    seen_.assign(faults_.size(), 0);
    diskFull_ = false;
    injected_ = 0;
  }
  void Inject(Fault fault) { Inject(std::vector<Fault>{std::move(fault)}); }
  // How many failures were injected since the last Inject.
  int injected() const { return injected_; }
  // Syncs are counted and may fail, but are not passed on: a test over
  // thousands of files need not wait for the disk.
  void SkipRealSyncs(bool skip) { skipSyncs_ = skip; }

  // Whether the call of `step` about `path` is to fail; counts it.
  bool Fails(Step step, const std::string& path, FaultKind* kind = nullptr) {
    if (step == Step::kWrite && diskFull_) {
      if (kind != nullptr) *kind = FaultKind::kFullDisk;
      ++injected_;
      return true;
    }
    for (size_t i = 0; i < faults_.size(); ++i) {
      const Fault& f = faults_[i];
      if (f.step != step || (!f.path.empty() && f.path != path)) continue;
      if (++seen_[i] != f.nth) continue;
      if (f.kind == FaultKind::kFullDisk) diskFull_ = true;
      if (kind != nullptr) *kind = f.kind;
      ++injected_;
      return true;
    }
    return false;
  }

  static Status Failure(Step step, const std::string& path, int error = EIO) {
    return Status::IoError("injected " + std::string(StepName(step)) + ": \"" + path + "\"", error);
  }

  Result<FileInfo> Stat(const std::string& path) override { return real_.Stat(path); }

  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::string& path) override {
    if (Fails(Step::kOpen, path)) return Failure(Step::kOpen, path);
    auto opened = real_.OpenForReading(path);
    if (!opened.ok()) return opened.status();
    return std::unique_ptr<ReadableFile>(
        std::make_unique<FaultReadable>(*this, std::move(opened).value()));
  }

  Result<std::unique_ptr<Replacement>> BeginReplace(const std::string& target,
                                                    const ReplaceOptions& options) override {
    if (Fails(Step::kBegin, target)) return Failure(Step::kBegin, target);
    auto begun = real_.BeginReplace(target, options);
    if (!begun.ok()) return begun.status();
    return std::unique_ptr<Replacement>(
        std::make_unique<FaultReplacement>(*this, target, std::move(begun).value()));
  }

  Status SyncFileSystemOf(const std::string& path) override {
    if (Fails(Step::kSync, path)) return Failure(Step::kSync, path);
    return skipSyncs_ ? Status::Ok() : real_.SyncFileSystemOf(path);
  }
  Status SyncDirectory(const std::string& directory) override {
    if (Fails(Step::kDirectorySync, directory)) return Failure(Step::kDirectorySync, directory);
    return skipSyncs_ ? Status::Ok() : real_.SyncDirectory(directory);
  }
  Status Remove(const std::string& path) override { return real_.Remove(path); }
  Status MakeDirectories(const std::string& path) override { return real_.MakeDirectories(path); }
  Result<std::string> MakePrivateDirectory(const std::string& directory,
                                           const std::string& prefix) override {
    return real_.MakePrivateDirectory(directory, prefix);
  }
  Status RemoveEmptyDirectory(const std::string& path) override {
    return real_.RemoveEmptyDirectory(path);
  }
  Result<std::vector<DirectoryEntry>> List(const std::string& directory) override {
    return real_.List(directory);
  }
  std::string CurrentDirectory() override { return real_.CurrentDirectory(); }

 private:
  class FaultReadable : public ReadableFile {
   public:
    FaultReadable(FaultFileSystem& fs, std::unique_ptr<ReadableFile> real)
        : fs_(fs), real_(std::move(real)) {}
    Result<size_t> Read(char* buf, size_t n) override {
      if (fs_.Fails(Step::kRead, real_->path())) return Failure(Step::kRead, real_->path());
      return real_->Read(buf, n);
    }
    Result<size_t> ReadAt(uint64_t offset, char* buf, size_t n) override {
      if (fs_.Fails(Step::kRead, real_->path())) return Failure(Step::kRead, real_->path());
      return real_->ReadAt(offset, buf, n);
    }
    const std::string& path() const override { return real_->path(); }

   private:
    FaultFileSystem& fs_;
    std::unique_ptr<ReadableFile> real_;
  };

  class FaultReplacement : public Replacement {
   public:
    FaultReplacement(FaultFileSystem& fs, std::string asked, std::unique_ptr<Replacement> real)
        : fs_(fs), asked_(std::move(asked)), real_(std::move(real)) {
      if (real_->original() != nullptr) {
        original_ =
            std::make_unique<FaultReadable>(fs_, std::make_unique<Borrowed>(*real_->original()));
      }
    }
    const std::string& target() const override { return real_->target(); }
    const std::string& tempPath() const override { return real_->tempPath(); }
    const FileInfo& targetInfo() const override { return real_->targetInfo(); }
    const std::string& directory() const override { return real_->directory(); }
    ReadableFile* original() override { return original_.get(); }

    Status CreateTemporary() override {
      if (fs_.Fails(Step::kCreateTemp, asked_)) return Remember(Failure(Step::kCreateTemp, asked_));
      return Remember(real_->CreateTemporary());
    }
    Status Write(std::string_view bytes) override {
      if (!failed_.ok()) return failed_;
      FaultKind kind = FaultKind::kFail;
      if (fs_.Fails(Step::kWrite, asked_, &kind)) {
        switch (kind) {
          case FaultKind::kShortWrite:
            (void)real_->Write(bytes.substr(0, bytes.size() / 2));
            return Remember(Failure(Step::kWrite, asked_));
          case FaultKind::kFullDisk:
            return Remember(Status::IoError("injected write: \"" + asked_ + "\": no room", ENOSPC));
          case FaultKind::kFail:
            break;
        }
        return Remember(Failure(Step::kWrite, asked_));
      }
      return Remember(real_->Write(bytes));
    }
    Status Finish(bool sync) override {
      if (!failed_.ok()) return failed_;
      if (fs_.Fails(Step::kFinish, asked_)) return Remember(Failure(Step::kFinish, asked_));
      return Remember(real_->Finish(sync && !fs_.skipSyncs_));
    }
    Status Install(bool syncDirectory) override {
      if (!failed_.ok()) return failed_;
      // A rename that fails leaves the finished copy beside the file, as
      // the file layer's own does.
      if (fs_.Fails(Step::kRename, asked_)) {
        real_->LeaveCopy();
        return Remember(Failure(Step::kRename, asked_));
      }
      Status st = real_->Install(/*syncDirectory=*/false);
      if (!st.ok() || !syncDirectory) return st;
      return fs_.SyncDirectory(real_->directory());
    }
    void Abandon() override { real_->Abandon(); }
    void LeaveCopy() override { real_->LeaveCopy(); }
    const std::vector<std::string>& warnings() const override { return real_->warnings(); }

   private:
    // The real replacement's original, read through the fault layer but
    // owned by the real replacement.
    class Borrowed : public ReadableFile {
     public:
      explicit Borrowed(ReadableFile& file) : file_(file) {}
      Result<size_t> Read(char* buf, size_t n) override { return file_.Read(buf, n); }
      Result<size_t> ReadAt(uint64_t offset, char* buf, size_t n) override {
        return file_.ReadAt(offset, buf, n);
      }
      const std::string& path() const override { return file_.path(); }

     private:
      ReadableFile& file_;
    };

    Status Remember(Status st) {
      if (!st.ok() && failed_.ok()) failed_ = st;
      return st;
    }

    FaultFileSystem& fs_;
    std::string asked_;
    std::unique_ptr<Replacement> real_;
    std::unique_ptr<ReadableFile> original_;
    Status failed_;
  };

  FileSystem& real_;
  std::vector<Fault> faults_;
  std::vector<int> seen_;
  bool diskFull_ = false;
  bool skipSyncs_ = false;
  int injected_ = 0;
};

}  // namespace planset::testsupport
