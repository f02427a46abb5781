#include "core/file/replace_batch.h"

#include <algorithm>
#include <set>
#include <string>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace planset {

size_t ReplaceBatch::FittingLimit() {
#ifndef _WIN32
  struct rlimit lim {};
  if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) {
    // Kept for the standard streams, the reader of the file at hand, its
    // copy, the directory listings and the libraries' own.
    constexpr rlim_t kKept = 16;
    const rlim_t room = lim.rlim_cur > kKept ? (lim.rlim_cur - kKept) / 2 : 0;
    return std::max<size_t>(1, std::min<size_t>(kDefaultLimit, static_cast<size_t>(room)));
  }
#endif
  return kDefaultLimit;
}

void ReplaceBatch::Add(std::unique_ptr<Replacement> replacement) {
  pending_.push_back(std::move(replacement));
}

ReplaceBatch::Committed ReplaceBatch::Commit() {
  Committed out;
  if (pending_.empty()) return out;
  FileSystem& fs = files_;

  // One sync for each file system the copies are on.
  std::set<std::string> directories;
  std::set<uint64_t> devices;
  for (const auto& r : pending_) {
    if (!directories.insert(r->directory()).second) continue;
    Result<FileInfo> dir = fs.Stat(r->directory());
    uint64_t device = dir.ok() ? dir.value().id.device : 0;
    if (!devices.insert(device).second) continue;
    Status st = fs.SyncFileSystemOf(r->directory());
    if (!st.ok()) {
      out.status = st;
      out.syncFailed = true;
      return out;
    }
  }

  std::set<std::string> touched;
  size_t i = 0;
  for (; i < pending_.size(); ++i) {
    Replacement& r = *pending_[i];
    Status st = r.Install(/*syncDirectory=*/false);
    if (!st.ok()) {
      out.status = st;
      out.copyFailed = true;
      break;
    }
    touched.insert(r.directory());
    out.warnings.push_back(r.warnings());
  }
  out.installed = i;
  std::set<std::string> unsynced;
  for (const auto& dir : touched) {
    Status st = fs.SyncDirectory(dir);
    if (st.ok()) continue;
    unsynced.insert(dir);
    if (out.directoryStatus.ok()) out.directoryStatus = st;
  }
  for (size_t k = 0; k < out.installed && !unsynced.empty(); ++k) {
    if (unsynced.count(pending_[k]->directory()) != 0) out.notDurable.push_back(k);
  }
  // The installed ones and the failed one leave the batch.
  size_t leaving = out.copyFailed ? i + 1 : i;
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(leaving));
  return out;
}

void ReplaceBatch::Abandon() {
  for (auto& r : pending_) r->Abandon();
  pending_.clear();
}

}  // namespace planset
