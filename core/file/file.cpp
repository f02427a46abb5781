// The parts of the file layer that are the same on every platform.
#include "core/file/file.h"
#include "core/paths.h"

#include <cerrno>

#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

namespace planset {

Result<size_t> ReadableFile::ReadAt(uint64_t, char*, size_t) {
  return Status::IoError("\"" + path() + "\" не прочитать с места в середине");
}

namespace {

// Appending by rewriting: the file's content is kept and each Sync puts it
// in place whole, so the file always holds a state some Sync left.
class ReplacingAppendFile final : public AppendableFile {
 public:
  ReplacingAppendFile(FileSystem& files, std::string path, std::string content)
      : files_(files), path_(std::move(path)), content_(std::move(content)) {}
  Status Append(std::string_view bytes) override {
    content_.append(bytes);
    return Status::Ok();
  }
  Status Sync() override {
    auto begun = files_.BeginReplace(path_, ReplaceOptions{});
    if (!begun.ok()) return begun.status();
    Replacement& r = *begun.value();
    Status st = r.CreateTemporary();
    if (st.ok()) st = r.Write(content_);
    if (st.ok()) st = r.Finish(/*sync=*/true);
    if (st.ok()) st = r.Install(/*syncDirectory=*/true);
    if (!st.ok()) r.Abandon();
    return st;
  }

 private:
  FileSystem& files_;
  std::string path_;
  std::string content_;
};

template <typename WriteAll>
Status ReplaceWith(FileSystem& fs, const std::string& path, const ReplaceOptions& options,
                   std::vector<std::string>* warnings, Status* directorySync, WriteAll writeAll) {
  auto begun = fs.BeginReplace(path, options);
  if (!begun.ok()) return begun.status();
  Replacement& r = *begun.value();
  if (r.targetInfo().readOnly) return Status::ReadOnly("\"" + path + "\" - только для чтения");
  if (options.existing && r.original() != nullptr) {
    Status refused = options.existing(*r.original());
    if (!refused.ok()) return refused;  // abandoned with the replacement
  }
  Status st = r.CreateTemporary();
  if (st.ok()) st = writeAll(r);
  if (st.ok()) st = r.Finish(/*sync=*/true);
  if (!st.ok()) {
    r.Abandon();
    return st;
  }
  // Asked for apart, the directory's sync comes after the rename, as a
  // batch has it: its failure leaves the file holding its new content.
  st = r.Install(/*syncDirectory=*/directorySync == nullptr);
  if (warnings != nullptr) *warnings = r.warnings();
  if (st.ok() && directorySync != nullptr) *directorySync = fs.SyncDirectory(r.directory());
  if (!st.ok() && st.code() == Status::Code::kReadOnly) {
    // Made read-only since Begin: the copy is not wanted here. One that
    // cannot be removed stays; the outcome is the read-only file's anyway.
    (void)fs.Remove(r.tempPath());
  }
  return st;
}

}  // namespace

Result<std::unique_ptr<AppendableFile>> FileSystem::OpenForAppend(const std::string& path) {
  auto opened = OpenForReading(path);
  if (!opened.ok()) return opened.status();
  std::string content;
  char buf[1 << 16];
  for (;;) {
    Result<size_t> n = opened.value()->Read(buf, sizeof buf);
    if (!n.ok()) return n.status();
    if (n.value() == 0) break;
    content.append(buf, n.value());
  }
  return std::unique_ptr<AppendableFile>(
      std::make_unique<ReplacingAppendFile>(*this, path, std::move(content)));
}

FileKind PathKind(FileSystem& fs, const std::string& path) {
  Result<FileInfo> info = fs.Stat(path);
  return info.ok() ? info.value().kind : FileKind::kMissing;
}

Status WriteFileAtomically(const std::string& path, std::string_view bytes,
                           const ReplaceOptions& options, std::vector<std::string>* warnings) {
  return WriteFileAtomically(FileSystem::Default(), path, bytes, options, warnings);
}

Status WriteLinesAtomically(const std::string& path, const std::vector<std::string>& lines,
                            const ReplaceOptions& options, std::vector<std::string>* warnings) {
  return WriteLinesAtomically(FileSystem::Default(), path, lines, options, warnings);
}

Status WriteFileAtomically(FileSystem& fs, const std::string& path, std::string_view bytes,
                           const ReplaceOptions& options, std::vector<std::string>* warnings) {
  return ReplaceWith(fs, path, options, warnings, nullptr,
                     [&](Replacement& r) { return r.Write(bytes); });
}

Status WriteLinesAtomically(FileSystem& fs, const std::string& path,
                            const std::vector<std::string>& lines, const ReplaceOptions& options,
                            std::vector<std::string>* warnings, Status* directorySync) {
  return ReplaceWith(fs, path, options, warnings, directorySync, [&](Replacement& r) {
    std::string buf;
    for (const auto& line : lines) {
      buf += line;
      buf += "\r\n";
      if (buf.size() >= (1u << 16)) {
        Status st = r.Write(buf);
        if (!st.ok()) return st;
        buf.clear();
      }
    }
    return r.Write(buf);
  });
}

Status FileSystem::MakeDirectories(const std::string& path) {
  Result<FileInfo> info = Stat(path);
  if (info.ok() && info.value().kind == FileKind::kDirectory) return Status::Ok();
  return Status::IoError("\"" + path + "\" - каталог не создать на этой файловой системе");
}

PrivateDirectory::PrivateDirectory(FileSystem& fs, const std::string& directory,
                                   const std::string& prefix)
    : fs_(fs) {
  Result<std::string> made = fs.MakePrivateDirectory(directory, prefix);
  if (made.ok()) {
    path_ = std::move(made).value();
  } else {
    status_ = made.status();
  }
}

PrivateDirectory::~PrivateDirectory() {
  if (path_.empty()) return;
  Result<std::vector<DirectoryEntry>> entries = fs_.List(path_);
  if (entries.ok()) {
    for (const DirectoryEntry& e : entries.value()) (void)fs_.Remove(JoinPath(path_, e.name));
  }
  (void)fs_.RemoveEmptyDirectory(path_);
}

bool IsShortOfResources(const Status& status) {
  switch (status.systemError()) {
#ifdef EDQUOT
    case EDQUOT:
#endif
    case ENOSPC:
    case EMFILE:
    case ENFILE:
    case ENOMEM:
      return true;
    default:
      return false;
  }
}

bool IsOutOfRoom(const Status& status) {
#ifdef EDQUOT
  if (status.systemError() == EDQUOT) return true;
#endif
  return status.systemError() == ENOSPC;
}

bool IsMachineFault(const Status& status) {
  return IsShortOfResources(status) || status.systemError() == EROFS;
}

const char* MachineFaultWords(int systemError) {
  switch (systemError) {
#ifdef EDQUOT
    case EDQUOT:
#endif
    case ENOSPC:
      return "нет места на диске";
    case EROFS:
      return "файловая система только для чтения";
    case EMFILE:
    case ENFILE:
      return "открыто слишком много файлов";
    case ENOMEM:
      return "недостаточно памяти";
    default:
      return nullptr;
  }
}

std::string MachineFaultText(const Status& status) {
  const char* words = MachineFaultWords(status.systemError());
  return words ? words : status.message();
}

namespace {

// The directory part of `path` by its text ("." when it has none) and the
// name after it.
std::pair<std::string, std::string> SplitName(const std::string& path) {
#ifdef _WIN32
  const size_t slash = path.find_last_of("/\\");
#else
  const size_t slash = path.find_last_of('/');
#endif
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

NameLook LookAlone(FileSystem& fs, const std::string& path) {
  NameLook look;
  Result<FileInfo> info = fs.Stat(path);
  if (!info.ok()) {
    look.status = info.status();
    return look;
  }
  look.kind = info.value().kind;
  look.isLink = info.value().isLink;
  look.id = info.value().id;
  return look;
}

}  // namespace

std::vector<NameLook> LookAtNames(FileSystem& fs, const std::vector<std::string>& paths,
                                  const std::function<bool()>& stopped, bool* wasStopped) {
  if (wasStopped != nullptr) *wasStopped = false;
  auto stop = [&] {
    if (!stopped || !stopped()) return false;
    if (wasStopped != nullptr) *wasStopped = true;
    return true;
  };
  // A directory named by this many of the paths is listed once (cheaper
  // than a look a name from here on); its listing is given up when the
  // directory holds many more entries than the paths name in it.
  constexpr size_t kListedFrom = 32;
  constexpr size_t kEntriesPerName = 16;
  std::map<std::string, size_t> named;
  for (const auto& path : paths) ++named[SplitName(path).first];
  std::map<std::string, std::unordered_map<std::string, FileId>> listings;
  for (const auto& [directory, count] : named) {
    if (count < kListedFrom) continue;
    if (stop()) return {};
    Result<std::vector<ListedFile>> listed =
        fs.ListRegularFiles(directory, count * kEntriesPerName + 1024);
    if (!listed.ok()) continue;
    auto& names = listings[directory];
    names.reserve(listed.value().size());
    for (ListedFile& f : listed.value()) names.emplace(std::move(f.name), f.id);
  }
  std::vector<NameLook> out;
  out.reserve(paths.size());
  for (const auto& path : paths) {
    // A look at each of many thousands of files takes long where a look is
    // slow (Windows, a network share): a stop request is heard between two.
    if (stop()) return {};
    auto [directory, name] = SplitName(path);
    auto listing = listings.find(directory);
    if (listing != listings.end()) {
      auto at = listing->second.find(name);
      if (at != listing->second.end()) {
        NameLook look;
        look.kind = FileKind::kRegular;
        look.id = at->second;
        out.push_back(look);
        continue;
      }
    }
    out.push_back(LookAlone(fs, path));
  }
  return out;
}

DistinctFiles DistinctByIdentity(FileSystem& fs, const std::vector<std::string>& paths) {
  return DistinctByIdentity(paths, fs);
}

DistinctFiles DistinctByIdentity(const std::vector<std::string>& paths, FileSystem& fs,
                                 const std::function<bool()>& stopped) {
  DistinctFiles out;
  out.files.reserve(paths.size());
  // Each file's identity with the first name that gave it.
  std::map<std::pair<uint64_t, uint64_t>, std::string> seen;
  auto idOf = [&](const std::string& path) -> std::optional<std::pair<uint64_t, uint64_t>> {
    Result<FileInfo> info = fs.Stat(path);
    if (!info.ok() || info.value().kind != FileKind::kRegular) return std::nullopt;
    return std::make_pair(info.value().id.device, info.value().id.inode);
  };
  // Each directory examined once, and the first ones opened for the run to
  // reach their files through (a handle holds a descriptor: a run over
  // more directories goes by the names of the others, checked at each file).
  struct Directory {
    std::optional<FileId> id;
    std::shared_ptr<const DirectoryHandle> handle;
  };
  constexpr size_t kHeldDirectories = 64;
  size_t held = 0;
  std::map<std::string, Directory> directories;
  // (the Windows half holds no run to its directories: unused there)
  [[maybe_unused]] auto directoryOf = [&](const std::string& path) -> const Directory& {
    const size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    auto [at, fresh] = directories.emplace(dir, Directory{});
    if (fresh) {
      FileId id;
      if (held < kHeldDirectories) at->second.handle = fs.OpenDirectory(dir, id);
      if (at->second.handle) {
        ++held;
        at->second.id = id;
      } else {
        Result<FileInfo> info = fs.Stat(dir);
        if (info.ok() && info.value().kind == FileKind::kDirectory) at->second.id = info.value().id;
      }
    }
    return at->second;
  };
  bool lookStopped = false;
  const std::vector<NameLook> looks = LookAtNames(fs, paths, stopped, &lookStopped);
  if (lookStopped) {
    out.stopped = true;
    return out;
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    const NameLook& look = looks[i];
    if (stopped && stopped()) {
      out.stopped = true;
      return out;
    }
    ReplaceOptions::Start start;
    std::optional<std::pair<uint64_t, uint64_t>> id;
    if (look.status.ok() && look.kind == FileKind::kRegular) {
      id = std::make_pair(look.id.device, look.id.inode);
#ifndef _WIN32  // the POSIX half holds a run to them
      const Directory& dir = directoryOf(path);
      // A link's file lies elsewhere: it is found at its turn.
      if (dir.id) start = {true, look.isLink, *dir.id, look.isLink ? nullptr : dir.handle};
#endif
    }
    if (id) {
      auto [at, fresh] = seen.emplace(*id, path);
      // Another program may have replaced the earlier name's file since it
      // was examined, and the freed inode gone to this name's new file: a
      // repeat is one only when both names denote the same file now.
      if (!fresh) {
        auto earlier = idOf(at->second);
        auto now = idOf(path);
        if (earlier && now && *earlier == *now) {
          out.repeats.push_back(path);
          continue;
        }
      }
      if (!fresh) at->second = path;
    }
    out.files.push_back(path);
    out.starts.push_back(start);
  }
  return out;
}

}  // namespace planset
