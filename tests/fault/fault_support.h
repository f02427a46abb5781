// Shared by the fault tests: planset-cli as a child process (the tests'
// own Cli and StartCli), pictures of a directory tree byte for byte, and
// small tmpfs mounts.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/cli.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace planset::faulttest {

using testsupport::Cli;
using testsupport::ProcessResult;
using testsupport::StartCli;
using testsupport::WaitProcess;

// One entry of a directory tree: a file with its bytes or a directory, and
// its permission bits.
struct Entry {
  bool directory = false;
  unsigned mode = 0;
  std::string bytes;
  bool operator==(const Entry&) const = default;
};
// Every entry under a root, by its path relative to the root.
using Tree = std::map<std::string, Entry>;

inline Tree Snapshot(const std::string& root) {
  Tree tree;
  namespace fs = std::filesystem;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    Entry entry;
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    entry.directory = S_ISDIR(st.st_mode);
    entry.mode = st.st_mode & 07777;
    if (!entry.directory) entry.bytes = testsupport::ReadBytes(e.path().string());
    tree[fs::relative(e.path(), root).string()] = std::move(entry);
  }
  return tree;
}

// A tmpfs mounted on a fresh directory, unmounted (and the directory
// removed) when the object goes away, also when a test fails half-way.
// Mounting needs root; `ok()` false tells why it did not happen.
class TmpfsMount {
 public:
  explicit TmpfsMount(const std::string& options) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "planset-fault-XXXXXX").string();
    char* p = ::mkdtemp(tmpl.data());
    if (p == nullptr) {
      error_ = std::strerror(errno);
      return;
    }
    path_ = p;
    if (::geteuid() != 0) {
      error_ = "not running as root";
    } else if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      error_ = std::string("mount failed: ") + std::strerror(errno);
    } else {
      mounted_ = true;
    }
  }
  ~TmpfsMount() {
    if (mounted_ && ::umount2(path_.c_str(), 0) != 0) ::umount2(path_.c_str(), MNT_DETACH);
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool ok() const { return mounted_; }
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

  // Makes the file system read-only from now on.
  bool RemountReadOnly() {
    return mounted_ &&
           ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::string path_;
  std::string error_;
  bool mounted_ = false;
};

// The summary line of a group of fault cases.
inline void PrintSummary(const std::string& group, int cases, int filesChecked, int filesLost,
                         const std::string& note = "") {
  std::cout << "[fault] " << group << ": cases tried " << cases << ", files checked "
            << filesChecked << ", files lost: " << filesLost;
  if (!note.empty()) std::cout << " (" << note << ")";
  std::cout << std::endl;
}

}  // namespace planset::faulttest
