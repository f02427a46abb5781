// The POSIX half of the file layer (Linux and the other Unix systems).
#include "core/file/file.h"
#include "core/file/temp_name.h"
#include "core/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <tuple>

namespace planset {
namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// What the system said, in the operator's words: those of the machine's
// faults (MachineFaultWords), Russian for the errors a file meets, the
// system's own text for the rest.
std::string ErrorText(int err) {
  if (const char* words = MachineFaultWords(err)) return words;
  switch (err) {
    case ENOENT:
      return "нет такого файла или каталога";
    case EACCES:
      return "доступ запрещён";
    case EPERM:
      return "операция не позволена";
    case ENAMETOOLONG:
      return "слишком длинное имя файла";
    case EINVAL:
      return "недопустимый аргумент";
    case EXDEV:
      return "перенос между разными устройствами";
    case ELOOP:
      return "слишком много уровней символических ссылок";
    case EISDIR:
      return "это каталог";
    case ENOTDIR:
      return "часть пути - не каталог";
    case EIO:
      return "ошибка ввода-вывода";
    case EBUSY:
      return "устройство или ресурс занят";
    case EEXIST:
      return "файл уже существует";
    case ENOTEMPTY:
      return "каталог не пуст";
    case ETXTBSY:
      return "файл занят";
    default:
      return std::strerror(err);
  }
}

std::string ErrnoText(const std::string& what, const std::string& path, int err) {
  return what + " " + Quoted(path) + ": " + ErrorText(err);
}

Status IoErrno(const std::string& what, const std::string& path, int err) {
  return Status::IoError(ErrnoText(what, path, err), err);
}

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  return FileKind::kOther;
}

FileId IdOf(const struct stat& st) {
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// The same file in the same state: its identity, size, and the times of its
// last change of content and of status (a rename over it, a write, a chmod
// by anyone give other values).
bool SameState(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The file that came out of a swap (RENAME_EXCHANGE) is the one that was
// read, as it was read: its identity, size, last change of content, and
// the permissions and owner (the swap itself gives it a new change time, so
// that time cannot tell; a chmod or chown by anyone shows here instead).
bool SameFileAsRead(const struct stat& now, const struct stat& read) {
  return now.st_dev == read.st_dev && now.st_ino == read.st_ino && now.st_size == read.st_size &&
         now.st_mtim.tv_sec == read.st_mtim.tv_sec && now.st_mtim.tv_nsec == read.st_mtim.tv_nsec &&
         now.st_mode == read.st_mode && now.st_uid == read.st_uid && now.st_gid == read.st_gid;
}

// File systems (by device) found not to swap two names in one step, or to
// hold no extended attributes at all: asked once, not at every file.
class DeviceSet {
 public:
  bool Has(dev_t device) {
    std::lock_guard<std::mutex> hold(mutex_);
    return devices_.count(device) != 0;
  }
  void Add(dev_t device) {
    std::lock_guard<std::mutex> hold(mutex_);
    devices_.insert(device);
  }

 private:
  std::mutex mutex_;
  std::set<dev_t> devices_;
};
DeviceSet& WithoutExchange() {
  static DeviceSet set;
  return set;
}
DeviceSet& WithoutAttributes() {
  static DeviceSet set;
  return set;
}

// The format's temporary names (ReplaceOptions::preferredTemp) that copies
// of this process hold now, by their directory: the copies of a batch all
// ask for the run's one name, and every one after the first goes straight
// to a name of its own instead of trying it first. A name missing here is
// only tried and found taken.
class HeldNames {
 public:
  bool Has(const struct stat& dir, const std::string& name) {
    std::lock_guard<std::mutex> hold(mutex_);
    return names_.count(Key(dir, name)) != 0;
  }
  void Add(const struct stat& dir, const std::string& name) {
    std::lock_guard<std::mutex> hold(mutex_);
    names_.insert(Key(dir, name));
  }
  void Remove(const struct stat& dir, const std::string& name) {
    std::lock_guard<std::mutex> hold(mutex_);
    names_.erase(Key(dir, name));
  }

 private:
  using NameKey = std::tuple<dev_t, ino_t, std::string>;
  static NameKey Key(const struct stat& dir, const std::string& name) {
    return {dir.st_dev, dir.st_ino, name};
  }
  std::mutex mutex_;
  std::set<NameKey> names_;
};
HeldNames& HeldPreferredNames() {
  static HeldNames names;
  return names;
}

// The identity of the directory a preferred temporary name lies in, by its
// text, asked once a process: the answer only chooses between two names of
// the copy beside its file (the format's, when that directory is the
// file's, or one of its own), so an answer gone stale costs nothing.
std::optional<FileId> PreferredDirectoryId(const std::string& dir) {
  static std::mutex mutex;
  static std::map<std::string, std::optional<FileId>> known;
  std::lock_guard<std::mutex> hold(mutex);
  auto [at, fresh] = known.emplace(dir, std::nullopt);
  if (fresh) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) at->second = IdOf(st);
  }
  return at->second;
}

// The process's identity, asked once: the bulk runs ask for every file.
uid_t EffectiveUid() {
  static const uid_t uid = ::geteuid();
  return uid;
}
gid_t EffectiveGid() {
  static const gid_t gid = ::getegid();
  return gid;
}

// The read-only rule for a file whose status `st` was just read: no write
// bit for anybody, or the process may not write it. `dirFd`/`name` (or an
// absolute/relative `path` with AT_FDCWD) name it for the access test.
bool ReadOnlyGiven(const struct stat& st, int dirFd, const char* name) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  // The owner with the owner's write bit, and root with any write bit, may
  // write the file (a read-only file system aside, where nothing can be
  // created or renamed anyway): no need to ask the system.
  const uid_t me = EffectiveUid();
  if (me == 0 || (me == st.st_uid && (st.st_mode & S_IWUSR) != 0)) return false;
  return ::faccessat(dirFd, name, W_OK, AT_EACCESS) != 0 && errno != ENOENT;
}

// The directory part of `path` ("." when it has none) and its last name.
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir == ".") return name;
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

mode_t ProcessUmask() {
  // Read once, before any other thread could create a file meanwhile.
  static const mode_t mask = [] {
    mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
  return mask;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

Status WriteAll(int fd, const char* data, size_t size, const std::string& path) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return IoErrno("не удаётся записать", path, errno);
    done += static_cast<size_t>(n);
  }
  return Status::Ok();
}

// Takes an exclusive advisory lock on `fd`, waiting until `deadline`. False
// when another holder keeps it that long. A file system without locks counts
// as locked: there is nothing else to wait for (`noLocks` then says so).
// `waited` says whether another holder had it first.
bool LockUntil(int fd, std::chrono::steady_clock::time_point deadline, bool& noLocks,
               bool& waited) {
  // Short waits first: another run holds a file for a millisecond or so.
  auto wait = std::chrono::microseconds(50);
  noLocks = false;
  waited = false;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      noLocks = true;
      return true;
    }
    waited = true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(wait);
    wait = std::min(wait * 2, std::chrono::microseconds(20000));
  }
}

// True the first time a file system (by device) is found to take no locks
// in this process: the operator is told once, not at every file.
bool FirstWithoutLocks(dev_t device) {
  static std::mutex mutex;
  static std::set<dev_t> told;
  std::lock_guard<std::mutex> hold(mutex);
  return told.insert(device).second;
}

std::string NoLocksWarning(const std::string& directory) {
  return "файловая система " + Quoted(directory) +
         " не даёт блокировок: другой запуск может переписывать те же файлы одновременно";
}

// Links. The operator's own names may be links, and so may the names on
// their way; a link is followed only by the rule of the kernel's protected
// links, kept by the system itself for every link on every path, in any
// directory others may write (sticky or not): a link whose owner is neither
// the process nor the directory's owner, in a directory with the sticky bit
// or group or world write access, is another user's planted link and is
// never followed. Every name is opened in the directory reached so far
// (openat with O_NOFOLLOW), and a link is read there (readlinkat) and its
// text walked on from there, so a link swapped in after it was looked at is
// met again, never followed by its name.
constexpr int kMostLinks = 40;  // as the kernel's own limit

bool PlantedLink(const struct stat& link, const struct stat& dir) {
  const bool shared = (dir.st_mode & (S_ISVTX | S_IWGRP | S_IWOTH)) != 0;
  return shared && link.st_uid != EffectiveUid() && link.st_uid != dir.st_uid;
}

Status PlantedLinkRefused(const std::string& path, const std::string& link) {
  return Status::IoError(Quoted(path) + ": " + Quoted(link) +
                         " - ссылка другого пользователя в общем каталоге; по ней не переходят");
}

// Opens `path` (from `at`) refusing every link on it, where the kernel can
// (openat2, Linux 5.6 on): the descriptor, or -1 with errno (ELOOP: a link
// on the way; ENOSYS: the kernel cannot, the caller walks the path).
int OpenWithoutLinks(int at, const char* path, int flags) {
#if defined(__linux__) && defined(SYS_openat2)
  static std::atomic<bool> unknownToKernel{false};
  if (!unknownToKernel.load(std::memory_order_relaxed)) {
    struct open_how how {};
    how.flags = static_cast<__u64>(static_cast<unsigned int>(flags));
    how.resolve = RESOLVE_NO_SYMLINKS;
    for (;;) {
      const long fd = ::syscall(SYS_openat2, at, path, &how, sizeof how);
      if (fd >= 0) return static_cast<int>(fd);
      if (errno == EINTR || errno == EAGAIN) continue;  // EAGAIN: a rename raced the lookup
      break;
    }
    if (errno != ENOSYS && errno != E2BIG && errno != EPERM) return -1;
    unknownToKernel.store(true, std::memory_order_relaxed);
  }
#else
  (void)at;
  (void)path;
  (void)flags;
#endif
  errno = ENOSYS;
  return -1;
}

// The names of `path` in order ("a//b/./c" gives a, b, c; ".." kept).
std::deque<std::string> NamesOf(const std::string& path) {
  std::deque<std::string> out;
  for (size_t at = 0; at < path.size();) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    if (end > at && path.compare(at, end - at, ".") != 0) out.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// The text of the link `name` in the directory `dirFd` whose status is
// `dirSt`, when the rule lets it be followed. `path` names it in messages.
Result<std::string> FollowableLink(int dirFd, const struct stat& dirSt, const std::string& name,
                                   const std::string& path) {
  struct stat lst {};
  if (::fstatat(dirFd, name.c_str(), &lst, AT_SYMLINK_NOFOLLOW) != 0) {
    return IoErrno("не удаётся проверить", path, errno);
  }
  if (!S_ISLNK(lst.st_mode)) return IoErrno("не удаётся открыть", path, ENOTDIR);
  if (PlantedLink(lst, dirSt)) return PlantedLinkRefused(path, name);
  std::string text(PATH_MAX, '\0');
  const ssize_t n = ::readlinkat(dirFd, name.c_str(), text.data(), text.size());
  if (n < 0) return IoErrno("не удаётся прочитать ссылку", path, errno);
  text.resize(static_cast<size_t>(n));
  if (text.empty()) return IoErrno("не удаётся открыть", path, ENOENT);
  return text;
}

// Opens the directory `dir` (from `at`: AT_FDCWD for the working
// directory) as the kernel would resolve it, every link on the way
// followed by the rule above. `hops` counts the links followed, with the
// caller's. `path` names what is looked for in messages.
Result<int> WalkToDirectory(int at, const std::string& dir, int& hops, const std::string& path) {
  const std::string start = dir.empty() ? "." : dir;
  int fd = OpenWithoutLinks(at, start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) return fd;
  if (errno != ELOOP && errno != ENOSYS)
    return IoErrno("не удаётся открыть каталог файла", path, errno);
  // Name by name from where the path begins.
  fd = ::openat(at, start[0] == '/' ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return IoErrno("не удаётся открыть каталог файла", path, errno);
  std::deque<std::string> names = NamesOf(start);
  while (!names.empty()) {
    const std::string name = std::move(names.front());
    names.pop_front();
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next >= 0) {
      ::close(fd);
      fd = next;
      continue;
    }
    const int err = errno;
    if (err != ELOOP && err != ENOTDIR) {
      ::close(fd);
      return IoErrno("не удаётся открыть каталог файла", path, err);
    }
    struct stat dirSt {};
    if (++hops > kMostLinks || ::fstat(fd, &dirSt) != 0) {
      ::close(fd);
      return IoErrno("не удаётся открыть каталог файла", path, ELOOP);
    }
    Result<std::string> text = FollowableLink(fd, dirSt, name, path);
    if (!text.ok()) {
      ::close(fd);
      return text.status();
    }
    std::deque<std::string> more = NamesOf(text.value());
    names.insert(names.begin(), more.begin(), more.end());
    if (text.value()[0] == '/') {
      ::close(fd);
      fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) return IoErrno("не удаётся открыть каталог файла", path, errno);
    }
  }
  return fd;
}

// A directory reached by a walk, with its status; its descriptor owned
// when `own` (a run's held directory is not).
struct Reached {
  int fd = -1;
  bool own = false;
  struct stat st {};
  void Close() {
    if (own && fd >= 0) ::close(fd);
    fd = -1;
    own = false;
  }
};

// Whether the directory `fd` is on the proc file system, whose links
// (/proc/self/fd/N, /dev/fd/N after its own link: a pipe, a descriptor of
// the process's own) nobody can plant and only the kernel can follow: the
// link's text ("pipe:[123]", "/memfd:x (deleted)") names no path.
bool OnProcFileSystem(int fd) {
#if defined(__linux__)
  struct statfs fs {};
  return ::fstatfs(fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
#else
  (void)fd;
  return false;
#endif
}

// Opens the last name `name` of `path` in the directory `dir` with `flags`
// (O_NOFOLLOW added). A link there is followed by the rule above, and each
// link it leads to, through the directories they lead to: `dir`, `name`
// and `path` move with them (`path` the file's name as text, for
// messages). With `refuseLink` a link at the start is not followed (-1,
// errno ELOOP). The descriptor, or -1 with errno for a name that cannot be
// opened (ENOENT: there is no such file; `dir` and `name` say where one
// would be made); a link that is not to be followed, or a directory on the
// way that cannot be opened, is an error.
Result<int> OpenFollowing(Reached& dir, std::string& name, std::string& path, int flags,
                          bool refuseLink = false) {
  int hops = 0;
  for (;;) {
    if (name.empty() || name == "." || name == "..") {
      errno = EISDIR;
      return -1;
    }
    const int fd = ::openat(dir.fd, name.c_str(), flags | O_NOFOLLOW);
    if (fd >= 0 || errno != ELOOP) return fd;
    if (refuseLink) {
      errno = ELOOP;
      return -1;
    }
    // A descriptor of the process's own, to read (a process substitution,
    // /dev/stdin): opened by the kernel.
    if ((flags & O_ACCMODE) == O_RDONLY && OnProcFileSystem(dir.fd)) {
      return ::openat(dir.fd, name.c_str(), flags);
    }
    if (++hops > kMostLinks) return IoErrno("не удаётся открыть", path, ELOOP);
    Result<std::string> text = FollowableLink(dir.fd, dir.st, name, path);
    // No link any more (put back meanwhile): opened again as it is now.
    if (!text.ok() && text.status().systemError() == ENOTDIR) continue;
    if (!text.ok()) return text.status();
    const std::string& to = text.value();
    const size_t slash = to.find_last_of('/');
    if (slash != std::string::npos) {
      const std::string toDir = slash == 0 ? "/" : to.substr(0, slash);
      Result<int> next = WalkToDirectory(dir.fd, toDir, hops, path);
      if (!next.ok()) return next.status();
      dir.Close();
      dir.fd = next.value();
      dir.own = true;
      ::fstat(dir.fd, &dir.st);
    }
    path = to[0] == '/' ? to : JoinPath(DirectoryOf(path), to);
    name = NameOf(to);
  }
}

class PosixReadableFile final : public ReadableFile {
 public:
  // Owns `fd` when `owned`. `size`, when known (a replaced file: its
  // replacement finds any later growth by its size), ends the reading
  // there without asking the system once more.
  PosixReadableFile(int fd, std::string path, bool owned, std::optional<uint64_t> size = {})
      : fd_(fd), path_(std::move(path)), owned_(owned), size_(size) {}
  ~PosixReadableFile() override {
    if (owned_) CloseFd(fd_);
  }

  Result<size_t> Read(char* buf, size_t n) override {
    if (size_ && done_ >= *size_) return size_t{0};
    for (;;) {
      ssize_t got = ::read(fd_, buf, n);
      if (got >= 0) {
        done_ += static_cast<uint64_t>(got);
        return static_cast<size_t>(got);
      }
      if (errno == EINTR) continue;
      return IoErrno("не удаётся прочитать", path_, errno);
    }
  }
  Result<size_t> ReadAt(uint64_t offset, char* buf, size_t n) override {
    for (;;) {
      ssize_t got = ::pread(fd_, buf, n, static_cast<off_t>(offset));
      if (got >= 0) return static_cast<size_t>(got);
      if (errno == EINTR) continue;
      return IoErrno("не удаётся прочитать", path_, errno);
    }
  }
  const std::string& path() const override { return path_; }

 private:
  int fd_;
  std::string path_;
  bool owned_;
  std::optional<uint64_t> size_;
  uint64_t done_ = 0;
};

// A directory held open for a run (FileSystem::OpenDirectory).
class PosixDirectoryHandle final : public DirectoryHandle {
 public:
  PosixDirectoryHandle(int fd, const struct stat& st) : fd_(fd), st_(st) {}
  ~PosixDirectoryHandle() override { ::close(fd_); }
  int fd() const { return fd_; }
  const struct stat& status() const { return st_; }

 private:
  int fd_;
  struct stat st_;
};

class PosixReplacement final : public Replacement {
 public:
  // `dirFd` is the replacement's own unless `held` gives it.
  PosixReplacement(std::string target, std::string preferredTemp, int dirFd, int origFd,
                   const struct stat& dirSt, const struct stat* origSt,
                   std::shared_ptr<const PosixDirectoryHandle> held = nullptr)
      : target_(std::move(target)),
        preferredTemp_(std::move(preferredTemp)),
        held_(std::move(held)),
        dirFd_(held_ ? held_->fd() : dirFd),
        origFd_(origFd),
        dirSt_(held_ ? held_->status() : dirSt) {
    name_ = NameOf(target_);
    directory_ = DirectoryOf(target_);
    if (origSt != nullptr) {
      origSt_ = *origSt;
      info_.kind = FileKind::kRegular;
      info_.readOnly = ReadOnlyGiven(origSt_, dirFd_, name_.c_str());
      info_.size = static_cast<uint64_t>(origSt_.st_size);
      info_.links = static_cast<uint64_t>(origSt_.st_nlink);
      info_.id = IdOf(origSt_);
      original_ = std::make_unique<PosixReadableFile>(origFd_, target_, /*owned=*/false,
                                                      static_cast<uint64_t>(origSt_.st_size));
    }
  }

  ~PosixReplacement() override {
    if (!installed_ && !keepTemp_) Abandon();
    CloseFd(tempFd_);
    CloseFd(origFd_);
    if (!held_) CloseFd(dirFd_);
  }

  const std::string& target() const override { return target_; }
  const std::string& tempPath() const override { return tempPath_; }
  const FileInfo& targetInfo() const override { return info_; }
  const std::string& directory() const override { return directory_; }
  ReadableFile* original() override { return original_.get(); }
  const std::vector<std::string>& warnings() const override { return warnings_; }
  std::optional<FileId> heldDirectory() const override {
    if (!held_) return std::nullopt;
    return IdOf(dirSt_);
  }
  void Note(std::string warning) { warnings_.push_back(std::move(warning)); }

  Status CreateTemporary() override {
    if (!status_.ok()) return status_;
    if (tempFd_ >= 0) return status_;
    // The format's own name first, when it is free and beside the target.
    std::string preferred = PreferredName();
    if (!preferred.empty() && !HeldPreferredNames().Has(dirSt_, preferred) &&
        TryCreate(preferred)) {
      HeldPreferredNames().Add(dirSt_, preferred);
      heldPreferred_ = true;
      return status_;
    }
    if (!status_.ok()) return status_;
    for (int attempt = 0; attempt < file_detail::kTemporaryCandidates; ++attempt) {
      if (TryCreate(file_detail::TemporaryCandidate(name_, attempt))) return status_;
      if (!status_.ok()) return status_;
    }
    status_ = Status::IoError("нет свободного временного имени рядом с " + Quoted(target_));
    return status_;
  }

  Status Write(std::string_view bytes) override {
    if (!status_.ok()) return status_;
    if (tempFd_ < 0) {
      status_ = Status::IoError("не открыт временный файл для " + Quoted(target_));
      return status_;
    }
    status_ = WriteAll(tempFd_, bytes.data(), bytes.size(), tempPath_);
    return status_;
  }

  Status Finish(bool sync) override {
    if (!status_.ok()) return status_;
    if (tempFd_ < 0) (void)CreateTemporary();  // its failure is kept in status_
    if (!status_.ok()) return status_;
    if (info_.kind == FileKind::kRegular) {
      status_ = KeepMetadata();
      if (!status_.ok()) return status_;
      if (info_.links > 1) {
        warnings_.push_back(Quoted(target_) + ": других имён (жёстких ссылок) - " +
                            std::to_string(info_.links - 1) +
                            "; у них остаётся прежнее содержимое");
      }
    } else if (::fchmod(tempFd_, 0666 & ~ProcessUmask()) != 0) {
      status_ = IoErrno("не удаётся задать права доступа", tempPath_, errno);
      return status_;
    }
    if (sync && ::fdatasync(tempFd_) != 0 && errno != EINVAL) {
      status_ = IoErrno("не удаётся записать", tempPath_, errno);
      return status_;
    }
    finished_ = true;
    // The copy's descriptor stays open until the copy is in place: should a
    // swap have to be undone, it tells the copy from another program's file
    // (CheckSwapped), and only then is its identity asked for. Its data
    // were forced to the disk above or by the batch's sync before any
    // rename, so its close has nothing left to report.
    return status_;
  }

  Status Install(bool syncDirectory) override {
    if (!status_.ok()) return status_;
    if (!finished_) {
      status_ = Status::IoError("копия " + Quoted(target_) + " не закончена");
      return status_;
    }
    // A directory held since the run's start whose name leads elsewhere
    // now (swapped for a link, renamed away): the run's file is not where
    // it was named. (A batch looks once for all its copies.)
    if (held_ && syncDirectory) {
      struct stat dir {};
      if (::stat(directory_.c_str(), &dir) != 0 || IdOf(dir) != IdOf(dirSt_)) {
        DropCopy();
        status_ = Status::Changed(Quoted(target_) +
                                  ": его каталог заменён во время работы; ничего не записано");
        return status_;
      }
    }
    Status st = info_.kind == FileKind::kRegular ? SwapIn() : PlaceNew();
    if (!st.ok() || !installed_) return st;
    if (syncDirectory && ::fsync(dirFd_) != 0 && errno != EINVAL) {
      int err = errno;
      Release();
      status_ = IoErrno("не удаётся сбросить на диск каталог файла", target_, err);
      return status_;
    }
    Release();
    return status_;
  }

  void LeaveCopy() override {
    if (!finished_ || installed_ || keepTemp_ || tempName_.empty()) return Abandon();
    keepTemp_ = true;
    Release();
    if (status_.ok()) {
      status_ = Status::IoError("копия " + Quoted(target_) + " оставлена в " + Quoted(tempPath_));
    }
  }

  void Abandon() override {
    if (keepTemp_) return;
    if (tempFd_ >= 0 || !tempName_.empty()) {
      CloseFd(tempFd_);
      if (!tempName_.empty() && !installed_) ::unlinkat(dirFd_, tempName_.c_str(), 0);
      tempName_.clear();
      tempPath_.clear();
    }
    if (status_.ok() && !installed_) status_ = Status::IoError("замена оставлена");
    Release();
  }

 private:
  Status ReadOnlyNow() {
    keepTemp_ = true;
    Release();
    status_ = Status::ReadOnly(Quoted(target_) + " - только для чтения; его новое содержимое в " +
                               Quoted(tempPath_));
    return status_;
  }
  Status ChangedMeanwhile() {
    DropCopy();
    status_ = Status::Changed(Quoted(target_) + " изменён другой программой во время работы");
    return status_;
  }
  // Removes the copy (never installed) and ends the lock.
  void DropCopy() {
    if (!tempName_.empty()) ::unlinkat(dirFd_, tempName_.c_str(), 0);
    tempName_.clear();
    tempPath_.clear();
    Release();
  }
  Status MoveFailed(int err) {
    keepTemp_ = true;
    Release();
    status_ = Status::IoError("не удаётся поставить " + Quoted(tempPath_) + " на место " +
                                  Quoted(target_) + ": " + ErrorText(err),
                              err);
    return status_;
  }

  // Puts the copy in place of the file that was read. The copy and the
  // name's file are swapped in one step, then the file that came out (now
  // under the copy's name) is looked at: the one that was read, unchanged,
  // goes; any other (another program replaced or rewrote it, or made it
  // read-only) is swapped back. Where the file system cannot swap, the
  // name is looked at just before the rename instead.
  Status SwapIn() {
    if (!WithoutExchange().Has(dirSt_.st_dev)) {
      if (::renameat2(dirFd_, tempName_.c_str(), dirFd_, name_.c_str(), RENAME_EXCHANGE) == 0) {
        return CheckSwapped();
      }
      const int err = errno;
      if (err == ENOENT) return ChangedMeanwhile();  // removed by another program
      if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return MoveFailed(err);
      WithoutExchange().Add(dirSt_.st_dev);
    }
    struct stat now {};
    if (::fstatat(dirFd_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return ChangedMeanwhile();
    if (ReadOnlyGiven(now, dirFd_, name_.c_str())) return ReadOnlyNow();
    if (!SameState(now, origSt_)) return ChangedMeanwhile();
    if (::renameat(dirFd_, tempName_.c_str(), dirFd_, name_.c_str()) != 0) return MoveFailed(errno);
    installed_ = true;
    return status_;
  }

  Status CheckSwapped() {
    struct stat out {};
    const bool seen = ::fstatat(dirFd_, tempName_.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0;
    const bool readOnly =
        seen && S_ISREG(out.st_mode) && ReadOnlyGiven(out, dirFd_, tempName_.c_str());
    if (seen && !readOnly && SameFileAsRead(out, origSt_)) {
      installed_ = true;
      ::unlinkat(dirFd_, tempName_.c_str(), 0);  // the file that was read
      return status_;
    }
    // Not the file that was read, or read-only now: it goes back under its
    // name, and the copy under its own.
    std::optional<FileId> mine;
    struct stat copy {};
    if (tempFd_ >= 0 && ::fstat(tempFd_, &copy) == 0) mine = IdOf(copy);
    if (::renameat2(dirFd_, tempName_.c_str(), dirFd_, name_.c_str(), RENAME_EXCHANGE) != 0) {
      const int err = errno;
      keepTemp_ = true;
      Release();
      status_ = Status::Changed(Quoted(target_) +
                                " изменён другой программой во время работы, "
                                "и её файл не вернуть на место (" +
                                ErrorText(err) + "): it is in " + Quoted(tempPath_));
      return status_;
    }
    // Between the two swaps yet another file may have been put under the
    // name: it came out now and is kept, under the copy's name.
    struct stat back {};
    if (!mine || ::fstatat(dirFd_, tempName_.c_str(), &back, AT_SYMLINK_NOFOLLOW) != 0 ||
        IdOf(back) != *mine) {
      keepTemp_ = true;
      Release();
      status_ = Status::Changed(Quoted(target_) +
                                " изменён другой программой во время работы; "
                                "её последний файл в " +
                                Quoted(tempPath_));
      return status_;
    }
    if (readOnly) return ReadOnlyNow();
    return ChangedMeanwhile();
  }

  // A new file: the copy takes the name only if nothing holds it, in one
  // step where the file system can (else the name is looked at just before).
  Status PlaceNew() {
    if (!WithoutExchange().Has(dirSt_.st_dev)) {
      if (::renameat2(dirFd_, tempName_.c_str(), dirFd_, name_.c_str(), RENAME_NOREPLACE) == 0) {
        installed_ = true;
        return status_;
      }
      const int err = errno;
      if (err == EEXIST) return ChangedMeanwhile();
      if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return MoveFailed(err);
      WithoutExchange().Add(dirSt_.st_dev);
    }
    struct stat now {};
    if (::fstatat(dirFd_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0) {
      if (ReadOnlyGiven(now, dirFd_, name_.c_str())) return ReadOnlyNow();
      return ChangedMeanwhile();
    }
    if (::renameat(dirFd_, tempName_.c_str(), dirFd_, name_.c_str()) != 0) return MoveFailed(errno);
    installed_ = true;
    return status_;
  }

  // The preferred temporary name when it lies in the target's directory;
  // empty otherwise.
  std::string PreferredName() {
    if (preferredTemp_.empty()) return {};
    // The same directory by its text (the usual case) or by its identity.
    std::string dir = DirectoryOf(preferredTemp_);
    if (dir != directory_ && PreferredDirectoryId(dir) != IdOf(dirSt_)) return {};
    std::string name = NameOf(preferredTemp_);
    if (name.empty() || name == "." || name == ".." || name == name_) return {};
    return name;
  }

  // Creates `name` exclusively; true when made. False with status_ ok when
  // the name is taken (by anything), false with status_ set on another
  // failure.
  bool TryCreate(const std::string& name) {
    int fd = ::openat(dirFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      CreationMode());
    if (fd < 0) {
      if (errno == EEXIST || errno == ELOOP || errno == EISDIR) return false;
      status_ = IoErrno("не удаётся создать временный файл рядом с", target_, errno);
      return false;
    }
    tempFd_ = fd;
    tempName_ = name;
    tempPath_ = JoinPath(directory_, name);
    return true;
  }

  // The copy's own process and group, no set-ID or sticky bits, and bits
  // the process's mask lets through: the copy may get the target's bits at
  // its creation, and needs no change of them later. Otherwise the owner
  // alone may use it until it is given the target's owner and bits.
  bool OwnPlainBits() const {
    const mode_t bits = origSt_.st_mode & 07777;
    return info_.kind == FileKind::kRegular && origSt_.st_uid == EffectiveUid() &&
           origSt_.st_gid == EffectiveGid() && (dirSt_.st_mode & S_ISGID) == 0 &&
           (bits & 07000) == 0 && (bits & ProcessUmask()) == 0 && (bits & S_IWUSR) != 0;
  }
  mode_t CreationMode() const {
    return OwnPlainBits() ? (origSt_.st_mode & 0777) : (S_IRUSR | S_IWUSR);
  }

  Status KeepMetadata() {
    // A new file is the process's own, in the directory's group when the
    // directory says so (set-group-ID): only then can it differ.
    const bool ownAlready = origSt_.st_uid == EffectiveUid() && origSt_.st_gid == EffectiveGid() &&
                            (dirSt_.st_mode & S_ISGID) == 0;
    struct stat tst {};
    if (!ownAlready && ::fstat(tempFd_, &tst) != 0)
      return IoErrno("не удаётся проверить", tempPath_, errno);
    if (!ownAlready && (tst.st_uid != origSt_.st_uid || tst.st_gid != origSt_.st_gid) &&
        ::fchown(tempFd_, origSt_.st_uid, origSt_.st_gid) != 0) {
      int err = errno;
      return Status::IoError("не удаётся сохранить владельца и группу " + Quoted(target_) + ": " +
                                 ErrorText(err) + "; файл оставлен как был",
                             err);
    }
    // Attributes may carry an access list, which sets the bits too: they
    // are set again after them.
    const bool copied = CopyExtendedAttributes();
    if ((copied || !OwnPlainBits()) && ::fchmod(tempFd_, origSt_.st_mode & 07777) != 0) {
      return IoErrno("не удаётся сохранить права доступа", target_, errno);
    }
    return Status::Ok();
  }

  // True when the file had any to copy.
  bool CopyExtendedAttributes() {
    if (WithoutAttributes().Has(origSt_.st_dev)) return false;
    ssize_t size = ::flistxattr(origFd_, nullptr, 0);
    if (size < 0 && errno == ENOTSUP) WithoutAttributes().Add(origSt_.st_dev);
    if (size <= 0) return false;
    std::string names(static_cast<size_t>(size), '\0');
    size = ::flistxattr(origFd_, names.data(), names.size());
    if (size <= 0) return false;
    names.resize(static_cast<size_t>(size));
    for (size_t at = 0; at < names.size();) {
      std::string name(names.c_str() + at);
      at += name.size() + 1;
      if (name.empty()) continue;
      ssize_t len = ::fgetxattr(origFd_, name.c_str(), nullptr, 0);
      if (len < 0) continue;
      std::string value(static_cast<size_t>(len), '\0');
      len = ::fgetxattr(origFd_, name.c_str(), value.data(), value.size());
      if (len < 0) continue;
      if (::fsetxattr(tempFd_, name.c_str(), value.data(), static_cast<size_t>(len), 0) != 0) {
        warnings_.push_back("расширенный атрибут " + name + " файла " + Quoted(target_) +
                            " не сохранён: " + ErrorText(errno));
      }
    }
    return true;
  }

  // Ends the lock; the temporary file (if kept) stays where it is.
  void Release() {
    if (heldPreferred_) {
      HeldPreferredNames().Remove(dirSt_, NameOf(preferredTemp_));
      heldPreferred_ = false;
    }
    CloseFd(tempFd_);
    CloseFd(origFd_);
    original_.reset();
  }

  std::string target_;
  std::string name_;  // the target's last name, in dirFd_
  std::string directory_;
  std::string preferredTemp_;
  std::shared_ptr<const PosixDirectoryHandle> held_;
  int dirFd_;
  int origFd_;
  struct stat dirSt_ {};
  struct stat origSt_ {};
  FileInfo info_;
  std::unique_ptr<PosixReadableFile> original_;
  int tempFd_ = -1;             // open from CreateTemporary until Install or Abandon
  bool heldPreferred_ = false;  // tempName_ is the format's name, in HeldPreferredNames()
  std::string tempName_;
  std::string tempPath_;
  bool finished_ = false;
  bool installed_ = false;
  bool keepTemp_ = false;
  Status status_;
  std::vector<std::string> warnings_;
};

class PosixAppendableFile final : public AppendableFile {
 public:
  PosixAppendableFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixAppendableFile() override { CloseFd(fd_); }
  PosixAppendableFile(const PosixAppendableFile&) = delete;
  PosixAppendableFile& operator=(const PosixAppendableFile&) = delete;
  Status Append(std::string_view bytes) override {
    return WriteAll(fd_, bytes.data(), bytes.size(), path_);
  }
  Status Sync() override {
    if (::fdatasync(fd_) != 0) return IoErrno("не удаётся сбросить на диск", path_, errno);
    return Status::Ok();
  }

 private:
  int fd_;
  std::string path_;
};

// Removes the last name of `path` (unlinkat `flags`: 0 for a file or a
// link, AT_REMOVEDIR for an empty directory) from its directory, reached by
// the walk's rule: a link another user planted on the way leads nowhere, so
// nothing is removed where it points. A name or a directory on the way that
// is missing is no error.
Status RemoveName(const std::string& path, int flags) {
  const std::string name = NameOf(path);
  if (name.empty() || name == "." || name == "..") {
    return IoErrno("не удаётся удалить", path, flags == 0 ? EISDIR : EINVAL);
  }
  int hops = 0;
  Result<int> walked = WalkToDirectory(AT_FDCWD, DirectoryOf(path), hops, path);
  if (!walked.ok()) {
    return walked.status().systemError() == ENOENT ? Status::Ok() : walked.status();
  }
  const int rc = ::unlinkat(walked.value(), name.c_str(), flags);
  const int err = errno;
  ::close(walked.value());
  if (rc != 0 && err != ENOENT) return IoErrno("не удаётся удалить", path, err);
  return Status::Ok();
}

class PosixFileSystem final : public FileSystem {
 public:
  // A lock (flock) belongs to the open file; the sets above are guarded.
  bool UsableFromTwoThreads() const override { return true; }

  Result<std::unique_ptr<AppendableFile>> OpenForAppend(const std::string& path) override {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return IoErrno("не удаётся открыть", path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return Status::IoError(Quoted(path) + " - не обычный файл");
    }
    return std::unique_ptr<AppendableFile>(std::make_unique<PosixAppendableFile>(fd, path));
  }

  Result<FileInfo> Stat(const std::string& path) override {
    FileInfo info;
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return info;
      return IoErrno("не удаётся проверить", path, errno);
    }
    info.isLink = S_ISLNK(lst.st_mode);
    struct stat st = lst;
    if (info.isLink && ::stat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return info;  // a dangling link
      return IoErrno("не удаётся проверить", path, errno);
    }
    info.kind = KindOf(st.st_mode);
    info.readOnly = ReadOnlyGiven(st, AT_FDCWD, path.c_str());
    info.size = static_cast<uint64_t>(st.st_size);
    info.links = static_cast<uint64_t>(st.st_nlink);
    info.id = IdOf(st);
    info.modified = static_cast<int64_t>(st.st_mtime);
    return info;
  }

  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::string& path) override {
    // Never waits at the open: a FIFO put where a file was (or named on
    // purpose) opens at once; with nobody writing it reads as empty.
    // Links on the way followed by the rule above (the kernel refuses them
    // all in one call where it can; a path that holds one is walked).
    int fd = OpenWithoutLinks(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && (errno == ELOOP || errno == ENOSYS)) {
      int hops = 0;
      Result<int> walked = WalkToDirectory(AT_FDCWD, DirectoryOf(path), hops, path);
      if (!walked.ok()) return walked.status();
      Reached dir;
      dir.fd = walked.value();
      dir.own = true;
      ::fstat(dir.fd, &dir.st);
      std::string name = NameOf(path);
      std::string shown = path;
      Result<int> opened = OpenFollowing(dir, name, shown, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
      const int err = errno;
      dir.Close();
      if (!opened.ok()) return opened.status();
      fd = opened.value();
      errno = err;
    }
    if (fd < 0) {
      int err = errno;
      if (err == EISDIR) return Status::IoError(Quoted(path) + " - каталог, а не файл");
      if (err == ENOENT) return Status::NotFound(ErrnoText("не удаётся открыть", path, err));
      return IoErrno("не удаётся открыть", path, err);
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      return Status::IoError(Quoted(path) + " - каталог, а не файл");
    }
    // Reading waits for data as usual (a pipe's writer).
    if (!S_ISREG(st.st_mode)) {
      int flags = ::fcntl(fd, F_GETFL);
      if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return std::unique_ptr<ReadableFile>(std::make_unique<PosixReadableFile>(fd, path, true));
  }

  Result<std::unique_ptr<Replacement>> BeginReplace(const std::string& target,
                                                    const ReplaceOptions& options) override {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(options.lockWaitMs);
    for (;;) {
      // The directory the run opened at its start, when it did: the file is
      // reached through it. Otherwise it is walked to from its name, which
      // must lead to the directory the run found at its start: one swapped
      // for a link leads elsewhere.
      std::shared_ptr<const PosixDirectoryHandle> held;
      if (options.start.known) {
        held = std::dynamic_pointer_cast<const PosixDirectoryHandle>(options.start.handle);
      }
      Reached dir;
      if (held) {
        dir.fd = held->fd();
        dir.st = held->status();
      } else {
        int hops = 0;
        Result<int> walked = WalkToDirectory(AT_FDCWD, DirectoryOf(target), hops, target);
        if (!walked.ok()) return walked.status();
        dir.fd = walked.value();
        dir.own = true;
        ::fstat(dir.fd, &dir.st);
        if (options.start.known && IdOf(dir.st) != options.start.directory) {
          dir.Close();
          return Status::Changed(Quoted(target) +
                                 ": его каталог заменён во время работы; ничего не записано");
        }
      }
      std::string path = target;
      std::string name = NameOf(target);
      // A name that was a file at the start and is a link now: another
      // program put it there, and where it points is not the run's file.
      const bool noLink = options.start.known && !options.start.wasLink;
      Result<int> opened =
          OpenFollowing(dir, name, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC, noLink);
      if (!opened.ok()) {
        dir.Close();
        return opened.status();
      }
      // A link followed leads away from the held directory.
      if (held && dir.fd != held->fd()) held.reset();
      const std::string parent = DirectoryOf(path);
      int fd = opened.value();
      if (fd < 0) {
        int err = errno;
        if (err == ELOOP && noLink) {
          dir.Close();
          return Status::Changed(Quoted(target) +
                                 " заменён ссылкой во время работы; ничего не записано");
        }
        if (err == EISDIR) {
          dir.Close();
          return Status::IoError(Quoted(target) + " - каталог");
        }
        if (err != ENOENT) {
          dir.Close();
          return IoErrno("не удаётся открыть", target, err);
        }
        // A new file: the directory's lock keeps two runs from creating it
        // at once. The lock is its own descriptor's: a held one is shared,
        // so the same directory is opened again through it.
        if (held) {
          int own = ::openat(held->fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
          if (own < 0) return IoErrno("не удаётся открыть каталог файла", target, errno);
          held.reset();
          dir.fd = own;
          dir.own = true;
        }
        bool noLocks = false;
        bool waited = false;
        if (!LockUntil(dir.fd, deadline, noLocks, waited)) {
          dir.Close();
          return Status::Busy(Quoted(target) + " записывается другим запуском");
        }
        struct stat again {};
        if (::fstatat(dir.fd, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) == 0) {
          dir.Close();  // it appeared meanwhile: take it as an existing file
          continue;
        }
        dir.own = false;  // the replacement's from here on
        auto made = std::make_unique<PosixReplacement>(path, options.preferredTemp, dir.fd, -1,
                                                       dir.st, nullptr, held);
        if (noLocks && FirstWithoutLocks(dir.st.st_dev)) made->Note(NoLocksWarning(parent));
        return std::unique_ptr<Replacement>(std::move(made));
      }
      struct stat st {};
      ::fstat(fd, &st);
      if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        dir.Close();
        return Status::IoError(Quoted(target) + " - каталог");
      }
      if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        dir.Close();
        return Status::IoError(Quoted(target) + " - не обычный файл");
      }
      bool noLocks = false;
      bool waited = false;
      if (!LockUntil(fd, deadline, noLocks, waited)) {
        ::close(fd);
        dir.Close();
        return Status::Busy(Quoted(target) + " перезаписывается другим запуском");
      }
      // Another run may have replaced the file while this one waited: the
      // lock then belongs to the old file, which no name shows any more. A
      // lock taken at once needs no second look: the file's identity is the
      // descriptor's, and Install finds a file replaced since.
      struct stat now = st;
      if (waited && (::fstatat(dir.fd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
                     IdOf(now) != IdOf(st))) {
        ::close(fd);
        dir.Close();
        continue;
      }
      dir.own = false;  // the replacement's from here on
      auto made = std::make_unique<PosixReplacement>(path, options.preferredTemp, dir.fd, fd,
                                                     dir.st, &now, held);
      if (noLocks && FirstWithoutLocks(dir.st.st_dev)) made->Note(NoLocksWarning(parent));
      return std::unique_ptr<Replacement>(std::move(made));
    }
  }

  Status SyncFileSystemOf(const std::string& path) override {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return IoErrno("не удаётся открыть", path, errno);
    int rc = ::syncfs(fd);
    int err = errno;
    ::close(fd);
    if (rc != 0) return IoErrno("не удаётся сбросить на диск файлы рядом с", path, err);
    return Status::Ok();
  }

  Status SyncDirectory(const std::string& directory) override {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return IoErrno("не удаётся открыть", directory, errno);
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    if (rc != 0 && err != EINVAL) return IoErrno("не удаётся сбросить на диск", directory, err);
    return Status::Ok();
  }

  std::shared_ptr<const DirectoryHandle> OpenDirectory(const std::string& directory,
                                                       FileId& id) override {
    int hops = 0;
    Result<int> walked = WalkToDirectory(AT_FDCWD, directory, hops, directory);
    if (!walked.ok()) return nullptr;
    const int fd = walked.value();
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      return nullptr;
    }
    id = IdOf(st);
    return std::make_shared<const PosixDirectoryHandle>(fd, st);
  }

  Status Remove(const std::string& path) override { return RemoveName(path, 0); }

  Status MakeDirectories(const std::string& path) override {
    if (path.empty()) return Status::Ok();
    // Name by name: each reached from the one before by the walk's rule,
    // each missing one made there by the descriptor held and then reached
    // the same way (a name made meanwhile by anybody is looked at as it is).
    int fd = ::open(path[0] == '/' ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return IoErrno("не удаётся открыть каталог", path, errno);
    int hops = 0;
    for (const std::string& name : NamesOf(path)) {
      Result<int> next = WalkToDirectory(fd, name, hops, path);
      if (!next.ok() && next.status().systemError() == ENOENT) {
        if (::mkdirat(fd, name.c_str(), 0777) != 0 && errno != EEXIST) {
          const int err = errno;
          ::close(fd);
          return IoErrno("не удаётся создать каталог", path, err);
        }
        next = WalkToDirectory(fd, name, hops, path);
      }
      ::close(fd);
      if (!next.ok()) return next.status();
      fd = next.value();
    }
    ::close(fd);
    return Status::Ok();
  }

  Result<std::string> MakePrivateDirectory(const std::string& directory,
                                           const std::string& prefix) override {
    // Made in the directory the walk reached, by its descriptor: a link
    // another user planted on the way leads nowhere, and the name cannot
    // be turned elsewhere between the walk and the making. 0700 under a
    // random name; a name taken is passed over for the next.
    const std::string base = directory.empty() ? std::string(".") : directory;
    int hops = 0;
    Result<int> walked = WalkToDirectory(AT_FDCWD, base, hops, base);
    if (!walked.ok()) return walked.status();
    const int fd = walked.value();
    for (int attempt = file_detail::kTemporaryCandidates / 2;
         attempt < file_detail::kTemporaryCandidates; ++attempt) {
      const std::string name = file_detail::TemporaryCandidate(prefix, attempt);
      if (::mkdirat(fd, name.c_str(), 0700) == 0) {
        ::close(fd);
        return JoinPath(base, name);
      }
      const int err = errno;
      if (err != EEXIST) {
        ::close(fd);
        return IoErrno("не удаётся создать закрытый каталог в", base, err);
      }
    }
    ::close(fd);
    return Status::IoError("нет свободного имени для закрытого каталога в " + Quoted(base));
  }

  Status RemoveEmptyDirectory(const std::string& path) override {
    return RemoveName(path, AT_REMOVEDIR);
  }

  Result<std::vector<DirectoryEntry>> List(const std::string& directory) override {
    DIR* d = ::opendir(directory.c_str());
    if (d == nullptr) return IoErrno("не удаётся просмотреть каталог", directory, errno);
    std::vector<DirectoryEntry> out;
    while (struct dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      DirectoryEntry entry{name, FileKind::kOther};
      // The listing names most entries' kinds itself; links (followed) and
      // file systems that do not say cost a look at the entry.
      if (e->d_type == DT_REG) {
        entry.kind = FileKind::kRegular;
      } else if (e->d_type == DT_DIR) {
        entry.kind = FileKind::kDirectory;
      } else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
        struct stat st {};
        entry.isLink = e->d_type == DT_LNK;
        if (e->d_type == DT_UNKNOWN &&
            ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
          entry.isLink = S_ISLNK(st.st_mode);
          entry.kind = KindOf(st.st_mode);
        }
        if (entry.isLink && ::fstatat(::dirfd(d), e->d_name, &st, 0) == 0) {
          entry.kind = KindOf(st.st_mode);
        }
      }
      out.push_back(std::move(entry));
    }
    ::closedir(d);
    return out;
  }

  Result<std::vector<ListedFile>> ListRegularFiles(const std::string& directory,
                                                   size_t limit) override {
    DIR* d = ::opendir(directory.c_str());
    if (d == nullptr) return IoErrno("не удаётся просмотреть каталог", directory, errno);
    struct stat dirSt {};
    if (::fstat(::dirfd(d), &dirSt) != 0) {
      const int err = errno;
      ::closedir(d);
      return IoErrno("не удаётся проверить", directory, err);
    }
    std::vector<ListedFile> out;
    size_t entries = 0;
    while (struct dirent* e = ::readdir(d)) {
      if (++entries > limit + 2) {  // "." and ".." aside
        ::closedir(d);
        return Status::IoError(Quoted(directory) + " - записей больше, чем ищется");
      }
      // An entry whose kind or number the listing does not give is left to
      // a look of its own; so is every link.
      if (e->d_type != DT_REG || e->d_ino == 0) continue;
      out.push_back({e->d_name,
                     FileId{static_cast<uint64_t>(dirSt.st_dev), static_cast<uint64_t>(e->d_ino)}});
    }
    ::closedir(d);
    return out;
  }

  std::string CurrentDirectory() override {
    std::string buf(PATH_MAX, '\0');
    if (::getcwd(buf.data(), buf.size()) == nullptr) return {};
    buf.resize(std::strlen(buf.c_str()));
    return buf;
  }
};

}  // namespace

Status MakeDirectories(const std::string& path) {
  struct stat st {};
  if (path.empty() || (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) return Status::Ok();
  const size_t cut = path.find_last_of('/');
  if (cut != std::string::npos && cut > 0) {
    Status parent = MakeDirectories(path.substr(0, cut));
    if (!parent.ok()) return parent;
  }
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    return IoErrno("не удаётся создать каталог", path, errno);
  }
  return Status::Ok();
}

Status MakePrivateDirectories(const std::string& path) {
  struct stat st {};
  if (!path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    if ((st.st_mode & 077) != 0 && st.st_uid == EffectiveUid() &&
        ::chmod(path.c_str(), 0700) != 0) {
      return IoErrno("не удаётся закрыть доступ к каталогу", path, errno);
    }
    return Status::Ok();
  }
  const size_t cut = path.find_last_of('/');
  if (cut != std::string::npos && cut > 0) {
    const std::string parent = path.substr(0, cut);
    if (::stat(parent.c_str(), &st) != 0) {
      Status made = MakePrivateDirectories(parent);
      if (!made.ok()) return made;
    }
  }
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return IoErrno("не удаётся создать каталог", path, errno);
  }
  return Status::Ok();
}

FileSystem& FileSystem::Default() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace planset
