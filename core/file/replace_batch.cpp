#include "core/file/replace_batch.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#endif

namespace planset {

#ifndef _WIN32
namespace {

// How many descriptors the process holds now: what it inherited counts
// against the same limit as the batch's own.
size_t OpenDescriptors(rlim_t limit) {
  size_t open = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (const dirent* e = ::readdir(dir)) {
      if (e->d_name[0] != '.') ++open;
    }
    ::closedir(dir);
    return open > 0 ? open - 1 : 0;  // less the listing's own
  }
  // Without /proc, ask each descriptor under the limit (only a low limit
  // needs the count: above it the batch fits either way).
  const int top = static_cast<int>(std::min<rlim_t>(limit, 4096));
  for (int fd = 0; fd < top; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) ++open;
  }
  return open;
}

}  // namespace
#endif

size_t ReplaceBatch::FittingLimit([[maybe_unused]] size_t batchesHeld) {
#ifndef _WIN32
  struct rlimit lim {};
  if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) {
    // Kept beside the descriptors open now: the reader of the file at hand,
    // its copy, the directory listings and the libraries' own.
    constexpr rlim_t kKept = 8;
    const rlim_t used = static_cast<rlim_t>(OpenDescriptors(lim.rlim_cur)) + kKept;
    const rlim_t each = 3 * static_cast<rlim_t>(std::max<size_t>(1, batchesHeld));
    const rlim_t room = lim.rlim_cur > used ? (lim.rlim_cur - used) / each : 0;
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

  // One sync for each file system the copies are on (none when every copy
  // was made durable by an earlier Commit that stopped before it); each
  // directory's name looked at once (what it leads to now).
  const bool sync = synced_ < pending_.size();
  std::map<std::string, std::optional<FileId>> directories;
  std::set<uint64_t> devices;
  for (const auto& r : pending_) {
    auto [at, fresh] = directories.emplace(r->directory(), std::nullopt);
    if (!fresh) continue;
    Result<FileInfo> dir = fs.Stat(r->directory());
    if (dir.ok() && dir.value().kind == FileKind::kDirectory) at->second = dir.value().id;
    // Copies whose directory's name no longer leads to the directory they
    // were made in go nowhere (below): nothing to force for them.
    const std::optional<FileId> held = r->heldDirectory();
    if (held && at->second != held) continue;
    uint64_t device = dir.ok() ? dir.value().id.device : 0;
    if (!sync || !devices.insert(device).second) continue;
    Status st = fs.SyncFileSystemOf(r->directory());
    if (!st.ok()) {
      out.status = st;
      out.syncFailed = true;
      return out;
    }
  }
  synced_ = pending_.size();

  std::set<std::string> touched;
  size_t i = 0;
  for (; i < pending_.size(); ++i) {
    Replacement& r = *pending_[i];
    // A copy made through a directory the run holds since its start, whose
    // name leads elsewhere now (swapped for a link, renamed away): the file
    // is not where the operator named it any more.
    const std::optional<FileId> held = r.heldDirectory();
    Status st;
    if (held && directories[r.directory()] != held) {
      r.Abandon();
      st = Status::Changed("\"" + r.target() +
                           "\": его каталог заменён во время работы; ничего не записано");
    } else {
      st = r.Install(/*syncDirectory=*/false);
    }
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
  synced_ -= leaving;
  return out;
}

void ReplaceBatch::Abandon() {
  for (auto& r : pending_) r->Abandon();
  pending_.clear();
  synced_ = 0;
}

}  // namespace planset
