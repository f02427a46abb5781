// A file system that does what the platform's does and counts each call, so
// that a test can bound the work of an operation by its calls (a number that
// does not depend on the machine's speed) instead of by its time.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/file/file.h"

namespace planset::testsupport {

class CountingFileSystem final : public FileSystem {
 public:
  explicit CountingFileSystem(FileSystem& real = FileSystem::Default()) : real_(real) {}

  // Called after each call is counted, with the count so far: a test sets
  // a stop request from here at a chosen call.
  std::function<void(long calls)> onCall;

  // Every call so far, the listings among them, and the calls that are no
  // listing (a count of its own, so that a listing made meanwhile in
  // another thread never shows in it half-counted).
  long calls() const { return calls_; }
  long lists() const { return lists_; }
  long others() const { return others_; }
  void Reset() {
    calls_ = 0;
    lists_ = 0;
    others_ = 0;
  }

  Result<FileInfo> Stat(const std::string& path) override {
    CountOther();
    return real_.Stat(path);
  }
  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::string& path) override {
    CountOther();
    return real_.OpenForReading(path);
  }
  Result<std::unique_ptr<Replacement>> BeginReplace(const std::string& target,
                                                    const ReplaceOptions& options) override {
    CountOther();
    return real_.BeginReplace(target, options);
  }
  Status SyncFileSystemOf(const std::string& path) override {
    CountOther();
    return real_.SyncFileSystemOf(path);
  }
  Status SyncDirectory(const std::string& directory) override {
    CountOther();
    return real_.SyncDirectory(directory);
  }
  Status Remove(const std::string& path) override {
    CountOther();
    return real_.Remove(path);
  }
  Result<std::vector<DirectoryEntry>> List(const std::string& directory) override {
    ++lists_;
    Count();
    return real_.List(directory);
  }
  Result<std::vector<ListedFile>> ListRegularFiles(const std::string& directory,
                                                   size_t limit) override {
    ++lists_;
    Count();
    return real_.ListRegularFiles(directory, limit);
  }
  std::string CurrentDirectory() override {
    CountOther();
    return real_.CurrentDirectory();
  }

 private:
  void Count() {
    const long n = ++calls_;
    if (onCall) onCall(n);
  }
  void CountOther() {
    ++others_;
    Count();
  }

  FileSystem& real_;
  std::atomic<long> calls_{0};
  std::atomic<long> lists_{0};
  std::atomic<long> others_{0};
};

}  // namespace planset::testsupport
