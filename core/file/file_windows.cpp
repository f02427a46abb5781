// The Windows half of the file layer.
//
// Paths arrive as UTF-8 and are handed to the UTF-16 ("W") functions only;
// the narrow functions would take them in the ANSI code page. Files are
// opened in binary (there is no text mode at this level), so the bytes
// written are the bytes on the disk.
//
// Read-only is the read-only attribute (FILE_ATTRIBUTE_READONLY).
//
// The replace: the copy is created exclusively (CREATE_NEW) beside the
// file, given the file's attributes, creation time and access control list,
// forced to the disk (FlushFileBuffers, always: see Finish) and moved over the file with
// MoveFileExW(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH). A file
// that another program holds open (a sharing violation) is busy (kBusy),
// with a message of its own. The lock between runs is a named mutex of the session, named by
// the file's full path, upper-cased.
#include "core/file/file.h"
#include "core/file/long_path.h"
#include "core/file/temp_name.h"
#include "core/paths.h"

#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <cstdio>

namespace planset {
namespace {

constexpr char kInUse[] = "файл занят другой программой";

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Utf8(const wchar_t* text, size_t size) {
  if (size == 0) return {};
  int n =
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), out.data(), n, nullptr, nullptr);
  return out;
}

// The system's error in the words the POSIX half uses for the same case,
// so that the messages read alike on both systems; the system's own text
// for the rest.
std::string ErrorText(DWORD err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "нет такого файла или каталога";
    case ERROR_ACCESS_DENIED:
      return "доступ запрещён";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return kInUse;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "нет места на диске";
    case ERROR_WRITE_PROTECT:
      return "файловая система только для чтения";
    case ERROR_NOT_READY:
      return "устройство не готово";
    case ERROR_FILENAME_EXCED_RANGE:
      return "слишком длинное имя файла";
    case ERROR_INVALID_NAME:
      return "недопустимый аргумент";
    case ERROR_NOT_SAME_DEVICE:
      return "перенос между разными устройствами";
    default:
      break;
  }
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, err, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0,
      nullptr);
  std::string out;
  if (n > 0 && text != nullptr) {
    out = Utf8(text, n);
    while (!out.empty() &&
           (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.')) {
      out.pop_back();
    }
  }
  if (text != nullptr) LocalFree(text);
  char code[32];
  std::snprintf(code, sizeof code, "error %lu", static_cast<unsigned long>(err));
  return out.empty() ? code : out + " (" + code + ")";
}

bool IsInUseError(DWORD err) {
  return err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION ||
         err == ERROR_USER_MAPPED_FILE;
}

// A file another program holds open is busy, as one another run rewrites:
// nothing is wrong with it, and it is left alone.
Status IoWin(const std::string& what, const std::string& path, DWORD err) {
  std::string message = what + " " + Quoted(path) + ": " + ErrorText(err);
  if (IsInUseError(err)) return Status::Busy(std::move(message));
  return Status::IoError(std::move(message));
}

bool IsMissingError(DWORD err) {
  return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND || err == ERROR_INVALID_NAME ||
         err == ERROR_INVALID_DRIVE || err == ERROR_BAD_NETPATH || err == ERROR_BAD_NET_NAME ||
         err == ERROR_DIRECTORY;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The directory part of `path` ("." when it has none) and its last name.
// "C:\x" has the directory "C:\", "C:x" the directory "C:".
std::string DirectoryOf(const std::string& path) {
  size_t at = path.find_last_of("\\/");
  if (at == std::string::npos) {
    if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
    return ".";
  }
  if (at == 0) return path.substr(0, 1);
  if (at == 2 && path[1] == ':') return path.substr(0, 3);
  return path.substr(0, at);
}

std::string NameOf(const std::string& path) {
  size_t at = path.find_last_of("\\/");
  if (at == std::string::npos) {
    if (path.size() >= 2 && path[1] == ':') return path.substr(2);
    return path;
  }
  return path.substr(at + 1);
}

// The temporary file's path: beside the target, with the separator the
// target's path uses.
std::string BesidePath(const std::string& target, const std::string& name) {
  size_t at = target.find_last_of("\\/");
  if (at == std::string::npos) {
    if (target.size() >= 2 && target[1] == ':') return target.substr(0, 2) + name;
    return name;
  }
  return target.substr(0, at + 1) + name;
}

std::wstring FullPath(const std::wstring& path) {
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring out(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, out.data(), nullptr);
  out.resize(n);
  return out;
}

// A path for the system's functions: UTF-16, and from kLongPathFrom units
// on in the extended-length form (core/file/long_path.h), which the system
// takes past MAX_PATH whatever its long-path setting.
std::wstring WidePath(const std::string& utf8) {
  std::wstring wide = Wide(utf8);
  if (wide.size() < kLongPathFrom) return wide;
  return ExtendedLengthPath(FullPath(wide));
}

std::wstring Upper(std::wstring text) {
  if (text.empty()) return text;
  int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.c_str(),
                        static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr, 0);
  if (n <= 0) return text;
  std::wstring out(static_cast<size_t>(n), L'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.c_str(), static_cast<int>(text.size()),
                out.data(), n, nullptr, nullptr, 0);
  return out;
}

// Two paths of one directory (letter case and "." ignored).
bool SameDirectory(const std::string& a, const std::string& b) {
  std::wstring fa = Upper(FullPath(Wide(a))), fb = Upper(FullPath(Wide(b)));
  while (fa.size() > 3 && (fa.back() == L'\\' || fa.back() == L'/')) fa.pop_back();
  while (fb.size() > 3 && (fb.back() == L'\\' || fb.back() == L'/')) fb.pop_back();
  return fa == fb;
}

void CloseHandleOf(HANDLE& h) {
  if (h != INVALID_HANDLE_VALUE && h != nullptr) CloseHandle(h);
  h = INVALID_HANDLE_VALUE;
}

uint64_t Join(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

// Kind, size, links and identity of an open handle.
void FillFromHandle(HANDLE h, FileInfo& info) {
  BY_HANDLE_FILE_INFORMATION bh{};
  if (!GetFileInformationByHandle(h, &bh)) return;
  info.kind =
      (bh.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::kDirectory : FileKind::kRegular;
  info.readOnly =
      info.kind == FileKind::kRegular && (bh.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
  info.size = Join(bh.nFileSizeHigh, bh.nFileSizeLow);
  info.links = bh.nNumberOfLinks;
  info.id = FileId{bh.dwVolumeSerialNumber, Join(bh.nFileIndexHigh, bh.nFileIndexLow)};
}

Status WriteAll(HANDLE h, const char* data, size_t size, const std::string& path) {
  size_t done = 0;
  while (done < size) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
    DWORD wrote = 0;
    if (!WriteFile(h, data + done, chunk, &wrote, nullptr)) {
      return IoWin("не удаётся записать", path, GetLastError());
    }
    if (wrote == 0) return IoWin("не удаётся записать", path, ERROR_HANDLE_DISK_FULL);
    done += wrote;
  }
  return Status::Ok();
}

// The lock of one file against every other replace of it in the session: a
// named mutex. Held by the thread that took it.
class ReplaceLock {
 public:
  ReplaceLock() = default;
  ReplaceLock(const ReplaceLock&) = delete;
  ReplaceLock& operator=(const ReplaceLock&) = delete;
  ~ReplaceLock() { Release(); }

  // False when another holder keeps it longer than `waitMs`.
  bool Take(const std::string& target, int waitMs) {
    std::wstring key = Upper(FullPath(Wide(target)));
    // A mutex name may not hold "\" and is limited in length: the name is a
    // hash of the path (FNV-1a, 64 bits).
    uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : key) {
      hash ^= static_cast<uint16_t>(c);
      hash *= 1099511628211ull;
    }
    wchar_t name[64];
    swprintf(name, 64, L"Local\\planset-replace-%016llx", static_cast<unsigned long long>(hash));
    mutex_ = CreateMutexW(nullptr, FALSE, name);
    if (mutex_ == nullptr) return true;  // no lock to be had: nothing to wait for
    DWORD r = WaitForSingleObject(mutex_, static_cast<DWORD>(std::max(waitMs, 0)));
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) {
      held_ = true;
      return true;
    }
    CloseHandleOf(mutex_);
    mutex_ = nullptr;
    return false;
  }

  void Release() {
    if (mutex_ == nullptr || mutex_ == INVALID_HANDLE_VALUE) return;
    if (held_) ReleaseMutex(mutex_);
    held_ = false;
    CloseHandle(mutex_);
    mutex_ = nullptr;
  }

 private:
  HANDLE mutex_ = nullptr;
  bool held_ = false;
};

class WindowsReadableFile final : public ReadableFile {
 public:
  // Owns `h` when `owned`.
  WindowsReadableFile(HANDLE h, std::string path, bool owned)
      : h_(h), path_(std::move(path)), owned_(owned) {}
  ~WindowsReadableFile() override {
    if (owned_) CloseHandleOf(h_);
  }

  Result<size_t> Read(char* buf, size_t n) override {
    DWORD got = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
    if (!ReadFile(h_, buf, want, &got, nullptr)) {
      DWORD err = GetLastError();
      if (err == ERROR_HANDLE_EOF || err == ERROR_BROKEN_PIPE) return size_t{0};
      return IoWin("не удаётся прочитать", path_, err);
    }
    return static_cast<size_t>(got);
  }
  Result<size_t> ReadAt(uint64_t offset, char* buf, size_t n) override {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
    if (!ReadFile(h_, buf, want, &got, &at)) {
      DWORD err = GetLastError();
      if (err == ERROR_HANDLE_EOF) return size_t{0};
      return IoWin("не удаётся прочитать", path_, err);
    }
    return static_cast<size_t>(got);
  }
  const std::string& path() const override { return path_; }

 private:
  HANDLE h_;
  std::string path_;
  bool owned_;
};

class WindowsReplacement final : public Replacement {
 public:
  // Takes `lock` and, for an existing target, `orig` (its handle, open for
  // reading) with `origInfo`.
  WindowsReplacement(std::string target, std::string preferredTemp,
                     std::unique_ptr<ReplaceLock> lock, HANDLE orig, const FileInfo* origInfo)
      : target_(std::move(target)),
        directory_(DirectoryOf(target_)),
        preferredTemp_(std::move(preferredTemp)),
        lock_(std::move(lock)),
        orig_(orig) {
    if (origInfo != nullptr) {
      info_ = *origInfo;
      original_ = std::make_unique<WindowsReadableFile>(orig_, target_, /*owned=*/false);
      haveReadState_ = GetFileInformationByHandle(orig_, &readState_) != 0;
    }
  }

  ~WindowsReplacement() override {
    if (!installed_ && !keepTemp_) Abandon();
    Release();
  }

  const std::string& target() const override { return target_; }
  const std::string& tempPath() const override { return tempPath_; }
  const FileInfo& targetInfo() const override { return info_; }
  const std::string& directory() const override { return directory_; }
  ReadableFile* original() override { return original_.get(); }
  const std::vector<std::string>& warnings() const override { return warnings_; }

  Status CreateTemporary() override {
    if (!status_.ok()) return status_;
    if (temp_ != INVALID_HANDLE_VALUE) return status_;
    std::string preferred = PreferredPath();
    if (!preferred.empty() && TryCreate(preferred)) return status_;
    if (!status_.ok()) return status_;
    for (int attempt = 0; attempt < file_detail::kTemporaryCandidates; ++attempt) {
      std::string name = file_detail::TemporaryCandidate(NameOf(target_), attempt);
      if (TryCreate(BesidePath(target_, name))) return status_;
      if (!status_.ok()) return status_;
    }
    status_ = Status::IoError("нет свободного временного имени рядом с " + Quoted(target_));
    return status_;
  }

  Status Write(std::string_view bytes) override {
    if (!status_.ok()) return status_;
    if (temp_ == INVALID_HANDLE_VALUE) {
      status_ = Status::IoError("не открыт временный файл для " + Quoted(target_));
      return status_;
    }
    status_ = WriteAll(temp_, bytes.data(), bytes.size(), tempPath_);
    return status_;
  }

  // Windows has no sync of a whole file system for a normal user (see
  // SyncFileSystemOf): every copy is forced to the disk here, `sync` or not.
  Status Finish(bool /*sync*/) override {
    if (!status_.ok()) return status_;
    if (temp_ == INVALID_HANDLE_VALUE) (void)CreateTemporary();  // its failure is kept in status_
    if (!status_.ok()) return status_;
    if (info_.kind == FileKind::kRegular) KeepMetadata();
    if (info_.kind == FileKind::kRegular && info_.links > 1) {
      warnings_.push_back(Quoted(target_) + ": других имён (жёстких ссылок) - " +
                          std::to_string(info_.links - 1) + "; у них остаётся прежнее содержимое");
    }
    if (!FlushFileBuffers(temp_)) {
      status_ = IoWin("не удаётся записать", tempPath_, GetLastError());
      return status_;
    }
    // The move needs the copy closed.
    CloseHandleOf(temp_);
    finished_ = true;
    return status_;
  }

  Status Install(bool /*syncDirectory*/) override {
    if (!status_.ok()) return status_;
    if (!finished_) {
      status_ = Status::IoError("копия " + Quoted(target_) + " не закончена");
      return status_;
    }
    // The read-only test at the moment of the replacement: a file made
    // read-only during the run is not replaced either.
    const std::wstring wtarget = WidePath(target_);
    DWORD attributes = GetFileAttributesW(wtarget.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
      return KeepCopy(Status::ReadOnly(
          Quoted(target_) + " - только для чтения; его новое содержимое в " + Quoted(tempPath_)));
    }
    // The name must still denote the file that was read, as it was read
    // (identity, size, last write): a program that takes no lock (an editor
    // saving, a script, a copy over it) may have replaced or rewritten it
    // meanwhile. Its content stays, and the copy made from the earlier one
    // goes. A new file's name must still be free.
    if (!StillAsRead(wtarget)) {
      CloseHandleOf(temp_);
      DeleteFileW(WidePath(tempPath_).c_str());
      tempPath_.clear();
      Release();
      status_ = Status::Changed(Quoted(target_) + " изменён другой программой во время работы");
      return status_;
    }
    // The original's handle (which lets the move through) is closed first:
    // a file system without the newer rename rules refuses to replace a
    // file that is open at all. The lock stays until the move is done.
    original_.reset();
    CloseHandleOf(orig_);
    // MOVEFILE_WRITE_THROUGH: the call returns when the move is on the disk,
    // which is what the directory sync does on the POSIX half. A new file
    // replaces nothing: one made meanwhile makes the move fail.
    const DWORD how = info_.kind == FileKind::kRegular
                          ? MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH
                          : MOVEFILE_WRITE_THROUGH;
    if (!MoveFileExW(WidePath(tempPath_).c_str(), wtarget.c_str(), how)) {
      DWORD err = GetLastError();
      if (info_.kind != FileKind::kRegular &&
          (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS)) {
        CloseHandleOf(temp_);
        DeleteFileW(WidePath(tempPath_).c_str());
        tempPath_.clear();
        Release();
        status_ = Status::Changed(Quoted(target_) + " создан другой программой во время работы");
        return status_;
      }
      if (err == ERROR_ACCESS_DENIED && HeldOpenElsewhere(wtarget)) err = ERROR_SHARING_VIOLATION;
      attributes = GetFileAttributesW(wtarget.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        return KeepCopy(Status::ReadOnly(
            Quoted(target_) + " - только для чтения; его новое содержимое в " + Quoted(tempPath_)));
      }
      return KeepCopy(Status::IoError("не удаётся поставить " + Quoted(tempPath_) + " на место " +
                                      Quoted(target_) + ": " + ErrorText(err)));
    }
    installed_ = true;
    Release();
    return status_;
  }

  void LeaveCopy() override {
    if (!finished_ || installed_ || keepTemp_ || tempPath_.empty()) return Abandon();
    (void)KeepCopy(
        Status::IoError("копия " + Quoted(target_) + " оставлена в " + Quoted(tempPath_)));
  }

  void Abandon() override {
    if (keepTemp_) return;
    CloseHandleOf(temp_);
    if (!tempPath_.empty() && !installed_) DeleteFileW(WidePath(tempPath_).c_str());
    tempPath_.clear();
    if (status_.ok() && !installed_) status_ = Status::IoError("замена оставлена");
    Release();
  }

 private:
  // The preferred temporary path when it lies in the target's directory and
  // is not the target itself; empty otherwise.
  std::string PreferredPath() {
    if (preferredTemp_.empty()) return {};
    std::string name = NameOf(preferredTemp_);
    if (name.empty() || name == "." || name == "..") return {};
    if (Upper(Wide(name)) == Upper(Wide(NameOf(target_)))) return {};
    if (!SameDirectory(DirectoryOf(preferredTemp_), DirectoryOf(target_))) return {};
    return BesidePath(target_, name);
  }

  // Creates `path` exclusively; true when made. False with status_ ok when
  // the name is taken (by anything), false with status_ set otherwise.
  bool TryCreate(const std::string& path) {
    std::wstring wpath = WidePath(path);
    HANDLE h = CreateFileW(wpath.c_str(), GENERIC_WRITE | READ_CONTROL | WRITE_DAC, 0, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD err = GetLastError();
      if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) return false;
      // A directory of that name answers "access denied" on some systems.
      if (err == ERROR_ACCESS_DENIED &&
          GetFileAttributesW(wpath.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return false;
      }
      status_ = IoWin("не удаётся создать временный файл рядом с", target_, err);
      return false;
    }
    temp_ = h;
    tempPath_ = path;
    return true;
  }

  // The target's attributes (the read-only one apart), creation time and
  // access control list go to the copy. What cannot be kept is only noted:
  // a copy made in the same directory has the directory's inherited rights
  // anyway.
  void KeepMetadata() {
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(orig_, FileBasicInfo, &basic, sizeof basic)) {
      FILE_BASIC_INFO keep{};
      keep.CreationTime = basic.CreationTime;
      keep.FileAttributes = basic.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
      if (keep.FileAttributes == 0) keep.FileAttributes = FILE_ATTRIBUTE_NORMAL;
      if (!SetFileInformationByHandle(temp_, FileBasicInfo, &keep, sizeof keep)) {
        warnings_.push_back("атрибуты " + Quoted(target_) +
                            " не сохранены: " + ErrorText(GetLastError()));
      }
    }
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetSecurityInfo(orig_, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                        nullptr, &sd) == ERROR_SUCCESS) {
      SECURITY_DESCRIPTOR_CONTROL control = 0;
      DWORD revision = 0;
      GetSecurityDescriptorControl(sd, &control, &revision);
      SECURITY_INFORMATION which =
          DACL_SECURITY_INFORMATION |
          ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                         : UNPROTECTED_DACL_SECURITY_INFORMATION);
      DWORD r = SetSecurityInfo(temp_, SE_FILE_OBJECT, which, nullptr, nullptr, dacl, nullptr);
      if (r != ERROR_SUCCESS) {
        warnings_.push_back("права доступа " + Quoted(target_) + " не сохранены: " + ErrorText(r));
      }
      LocalFree(sd);
    }
  }

  // True when another program holds `path` open in a way that keeps it from
  // being deleted (no FILE_SHARE_DELETE).
  static bool HeldOpenElsewhere(const std::wstring& path) {
    HANDLE h =
        CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
  }

  // What `path` names now is the file that was read, unchanged since (its
  // volume, file index, size and last write time), or, for a new file,
  // still nothing.
  bool StillAsRead(const std::wstring& path) const {
    HANDLE h = CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD err = GetLastError();
      // Held without sharing by another program: the move says so.
      if (err == ERROR_SHARING_VIOLATION) return true;
      return info_.kind != FileKind::kRegular && IsMissingError(err);
    }
    BY_HANDLE_FILE_INFORMATION now{};
    const bool seen = GetFileInformationByHandle(h, &now) != 0;
    CloseHandle(h);
    if (info_.kind != FileKind::kRegular) return false;  // made meanwhile
    if (!seen || !haveReadState_) return seen;           // nothing to compare with
    return now.dwVolumeSerialNumber == readState_.dwVolumeSerialNumber &&
           now.nFileIndexHigh == readState_.nFileIndexHigh &&
           now.nFileIndexLow == readState_.nFileIndexLow &&
           now.nFileSizeHigh == readState_.nFileSizeHigh &&
           now.nFileSizeLow == readState_.nFileSizeLow &&
           now.ftLastWriteTime.dwHighDateTime == readState_.ftLastWriteTime.dwHighDateTime &&
           now.ftLastWriteTime.dwLowDateTime == readState_.ftLastWriteTime.dwLowDateTime;
  }

  Status KeepCopy(Status st) {
    keepTemp_ = true;
    Release();
    status_ = std::move(st);
    return status_;
  }

  // Ends the lock; the temporary file (if kept) stays where it is.
  void Release() {
    CloseHandleOf(temp_);
    original_.reset();
    CloseHandleOf(orig_);
    if (lock_) lock_->Release();
  }

  std::string target_;
  std::string directory_;
  std::string preferredTemp_;
  std::unique_ptr<ReplaceLock> lock_;
  HANDLE orig_;
  FileInfo info_;
  BY_HANDLE_FILE_INFORMATION readState_{};  // the original as it was read
  bool haveReadState_ = false;
  std::unique_ptr<WindowsReadableFile> original_;
  HANDLE temp_ = INVALID_HANDLE_VALUE;
  std::string tempPath_;
  bool finished_ = false;
  bool installed_ = false;
  bool keepTemp_ = false;
  Status status_;
  std::vector<std::string> warnings_;
};

class WindowsAppendableFile final : public AppendableFile {
 public:
  WindowsAppendableFile(HANDLE h, std::string path) : h_(h), path_(std::move(path)) {}
  ~WindowsAppendableFile() override { CloseHandle(h_); }
  WindowsAppendableFile(const WindowsAppendableFile&) = delete;
  WindowsAppendableFile& operator=(const WindowsAppendableFile&) = delete;
  Status Append(std::string_view bytes) override {
    return WriteAll(h_, bytes.data(), bytes.size(), path_);
  }
  Status Sync() override {
    if (!FlushFileBuffers(h_)) return IoWin("не удаётся записать", path_, GetLastError());
    return Status::Ok();
  }

 private:
  HANDLE h_;
  std::string path_;
};

class WindowsFileSystem final : public FileSystem {
 public:
  Result<std::unique_ptr<AppendableFile>> OpenForAppend(const std::string& path) override {
    const std::wstring wpath = WidePath(path);
    // FILE_APPEND_DATA alone: every write goes to the end of the file.
    // Others may read it, and remove it as on POSIX (the bound of the
    // journals removes the oldest, which a long run may still hold).
    HANDLE h = CreateFileW(wpath.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return IoWin("не удаётся открыть", path, GetLastError());
    return std::unique_ptr<AppendableFile>(std::make_unique<WindowsAppendableFile>(h, path));
  }

  Result<FileInfo> Stat(const std::string& path) override {
    FileInfo info;
    const std::wstring wpath = WidePath(path);
    if (wpath.empty()) return info;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(wpath.c_str(), GetFileExInfoStandard, &data)) {
      DWORD err = GetLastError();
      if (IsMissingError(err)) return info;
      return IoWin("не удаётся проверить", path, err);
    }
    info.isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    info.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::kDirectory
                                                                   : FileKind::kRegular;
    info.readOnly =
        info.kind == FileKind::kRegular && (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    info.size = Join(data.nFileSizeHigh, data.nFileSizeLow);
    info.links = 1;
    // FILETIME counts 100 ns from 1601-01-01; 11644473600 s lie before 1970.
    info.modified = static_cast<int64_t>(Join(data.ftLastWriteTime.dwHighDateTime,
                                              data.ftLastWriteTime.dwLowDateTime) /
                                         10000000ULL) -
                    11644473600LL;
    // The identity and the link count need the file itself; no access is
    // asked for, so no other program's sharing stands in the way.
    HANDLE h = CreateFileW(wpath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      FillFromHandle(h, info);
      CloseHandle(h);
    } else if (info.isLink && IsMissingError(GetLastError())) {
      info.kind = FileKind::kMissing;  // a dangling link
    }
    return info;
  }

  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::string& path) override {
    const std::wstring wpath = WidePath(path);
    DWORD attributes = GetFileAttributesW(wpath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return Status::IoError(Quoted(path) + " - каталог, а не файл");
    }
    HANDLE h = CreateFileW(wpath.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD err = GetLastError();
      if (wpath.empty() || IsMissingError(err)) {
        return Status::NotFound("не удаётся открыть " + Quoted(path) + ": " +
                                ErrorText(ERROR_FILE_NOT_FOUND));
      }
      return IoWin("не удаётся открыть", path, err);
    }
    return std::unique_ptr<ReadableFile>(std::make_unique<WindowsReadableFile>(h, path, true));
  }

  Result<std::unique_ptr<Replacement>> BeginReplace(const std::string& target,
                                                    const ReplaceOptions& options) override {
    const std::wstring wtarget = WidePath(target);
    if (wtarget.empty())
      return Status::IoError("не удаётся открыть " + Quoted(target) + ": недопустимый аргумент");
    auto lock = std::make_unique<ReplaceLock>();
    if (!lock->Take(target, options.lockWaitMs)) {
      return Status::Busy(Quoted(target) + " перезаписывается другим запуском");
    }
    DWORD attributes = GetFileAttributesW(wtarget.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      DWORD err = GetLastError();
      if (err != ERROR_FILE_NOT_FOUND) return IoWin("не удаётся открыть", target, err);
      // A new file; its directory must be there.
      DWORD dir = GetFileAttributesW(WidePath(DirectoryOf(target)).c_str());
      if (dir == INVALID_FILE_ATTRIBUTES || !(dir & FILE_ATTRIBUTE_DIRECTORY)) {
        return IoWin("не удаётся открыть каталог файла", target, ERROR_PATH_NOT_FOUND);
      }
      return std::unique_ptr<Replacement>(std::make_unique<WindowsReplacement>(
          target, options.preferredTemp, std::move(lock), INVALID_HANDLE_VALUE, nullptr));
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
      return Status::IoError(Quoted(target) + " - каталог");
    // Others may go on reading the file and may replace it only after this
    // run; a program that has it open for writing keeps this run out.
    HANDLE h = CreateFileW(wtarget.c_str(), GENERIC_READ | READ_CONTROL,
                           FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return IoWin("не удаётся открыть", target, GetLastError());
    FileInfo info;
    FillFromHandle(h, info);
    info.kind = FileKind::kRegular;
    info.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    return std::unique_ptr<Replacement>(std::make_unique<WindowsReplacement>(
        target, options.preferredTemp, std::move(lock), h, &info));
  }

  Status SyncFileSystemOf(const std::string&) override {
    // Forcing a whole volume to the disk needs administrator rights on
    // Windows; each copy was forced to the disk by its Finish instead, and
    // the moves are written through (MOVEFILE_WRITE_THROUGH).
    return Status::Ok();
  }

  Status SyncDirectory(const std::string&) override {
    // The moves were written through (MOVEFILE_WRITE_THROUGH).
    return Status::Ok();
  }

  Status Remove(const std::string& path) override {
    if (!DeleteFileW(WidePath(path).c_str())) {
      DWORD err = GetLastError();
      if (!IsMissingError(err)) return IoWin("не удаётся удалить", path, err);
    }
    return Status::Ok();
  }

  // Links on the way are the operator's here: no other user plants one in
  // a directory of the user's.
  Status MakeDirectories(const std::string& path) override {
    return ::planset::MakeDirectories(path);
  }

  Result<std::string> MakePrivateDirectory(const std::string& directory,
                                           const std::string& prefix) override {
    // A directory made under the user's account is the user's alone as far
    // as the parent's inherited rights allow; a name taken is passed over
    // for the next candidate.
    const std::string base = directory.empty() ? std::string(".") : directory;
    for (int attempt = file_detail::kTemporaryCandidates / 2;
         attempt < file_detail::kTemporaryCandidates; ++attempt) {
      std::string name = JoinPath(base, file_detail::TemporaryCandidate(prefix, attempt));
      if (CreateDirectoryW(WidePath(name).c_str(), nullptr)) return name;
      DWORD err = GetLastError();
      if (err != ERROR_ALREADY_EXISTS)
        return IoWin("не удаётся создать закрытый каталог в", base, err);
    }
    return Status::IoError("нет свободного имени для закрытого каталога в " + Quoted(base));
  }

  Status RemoveEmptyDirectory(const std::string& path) override {
    if (!RemoveDirectoryW(WidePath(path).c_str())) {
      DWORD err = GetLastError();
      if (!IsMissingError(err)) return IoWin("не удаётся удалить", path, err);
    }
    return Status::Ok();
  }

  Result<std::vector<DirectoryEntry>> List(const std::string& directory) override {
    // No name names no directory (not the current one), as on POSIX.
    if (directory.empty())
      return IoWin("не удаётся просмотреть каталог", directory, ERROR_PATH_NOT_FOUND);
    std::string pattern = directory;
    if (!IsSeparator(pattern.back()) && !(pattern.size() == 2 && pattern[1] == ':')) {
      pattern += "\\";
    }
    pattern += "*";
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileExW(WidePath(pattern).c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
      DWORD err = GetLastError();
      if (err == ERROR_FILE_NOT_FOUND) return std::vector<DirectoryEntry>{};  // an empty drive root
      return IoWin("не удаётся просмотреть каталог", directory, err);
    }
    std::vector<DirectoryEntry> out;
    do {
      std::string name = Utf8(found.cFileName, wcslen(found.cFileName));
      if (name == "." || name == "..") continue;
      DirectoryEntry entry{name,
                           (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                               ? FileKind::kDirectory
                               : FileKind::kRegular,
                           (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0};
      if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link: the kind of what it names.
        entry.isLink = true;
        Result<FileInfo> info = Stat(BesidePath(pattern, name));
        entry.kind = info.ok() && info.value().kind != FileKind::kMissing ? info.value().kind
                                                                          : FileKind::kOther;
      }
      out.push_back(std::move(entry));
    } while (FindNextFileW(find, &found));
    DWORD err = GetLastError();
    FindClose(find);
    if (err != ERROR_NO_MORE_FILES) return IoWin("не удаётся просмотреть каталог", directory, err);
    return out;
  }

  Result<std::vector<ListedFile>> ListRegularFiles(const std::string& directory,
                                                   size_t limit) override {
    if (directory.empty())
      return IoWin("не удаётся просмотреть каталог", directory, ERROR_PATH_NOT_FOUND);
    HANDLE dir = CreateFileW(WidePath(directory).c_str(), FILE_LIST_DIRECTORY,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (dir == INVALID_HANDLE_VALUE)
      return IoWin("не удаётся просмотреть каталог", directory, GetLastError());
    // The volume is the directory's; each entry gives its own file number,
    // as GetFileInformationByHandle gives it for the file (Stat's identity).
    BY_HANDLE_FILE_INFORMATION bh{};
    if (!GetFileInformationByHandle(dir, &bh)) {
      const DWORD err = GetLastError();
      CloseHandle(dir);
      return IoWin("не удаётся проверить", directory, err);
    }
    std::vector<ListedFile> out;
    std::vector<LONGLONG> buf(8192);  // 64 KiB, aligned for the entries
    const DWORD bytes = static_cast<DWORD>(buf.size() * sizeof(LONGLONG));
    size_t entries = 0;
    FILE_INFO_BY_HANDLE_CLASS step = FileIdBothDirectoryRestartInfo;
    for (;;) {
      if (!GetFileInformationByHandleEx(dir, step, buf.data(), bytes)) {
        const DWORD err = GetLastError();
        CloseHandle(dir);
        if (err == ERROR_NO_MORE_FILES) return out;
        return IoWin("не удаётся просмотреть каталог", directory, err);
      }
      step = FileIdBothDirectoryInfo;
      const unsigned char* at = reinterpret_cast<const unsigned char*>(buf.data());
      for (;;) {
        const auto* e = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
        if (++entries > limit + 2) {  // "." and ".." aside
          CloseHandle(dir);
          return Status::IoError(Quoted(directory) + " - записей больше, чем ищется");
        }
        // Directories and links (reparse points) are left to a look of
        // their own.
        if ((e->FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
          out.push_back(
              {Utf8(e->FileName, e->FileNameLength / sizeof(WCHAR)),
               FileId{bh.dwVolumeSerialNumber, static_cast<uint64_t>(e->FileId.QuadPart)}});
        }
        if (e->NextEntryOffset == 0) break;
        at += e->NextEntryOffset;
      }
    }
  }

  std::string CurrentDirectory() override {
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return {};
    std::wstring buf(n, L'\0');
    n = GetCurrentDirectoryW(n, buf.data());
    if (n == 0 || n >= buf.size()) return {};
    return Utf8(buf.data(), n);
  }
};

}  // namespace

// The user's local application data directory is the user's own already.
Status MakePrivateDirectories(const std::string& path) { return MakeDirectories(path); }

Status MakeDirectories(const std::string& path) {
  if (path.empty()) return Status::Ok();
  DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Status::Ok();
  }
  const size_t cut = path.find_last_of("\\/");
  // A drive root ("C:\") or a name without a directory needs no parent.
  if (cut != std::string::npos && cut > 0 && !(cut == 2 && path[1] == ':')) {
    Status parent = MakeDirectories(path.substr(0, cut));
    if (!parent.ok()) return parent;
  }
  if (!CreateDirectoryW(WidePath(path).c_str(), nullptr)) {
    DWORD err = GetLastError();
    if (err != ERROR_ALREADY_EXISTS) return IoWin("не удаётся создать каталог", path, err);
  }
  return Status::Ok();
}

FileSystem& FileSystem::Default() {
  static WindowsFileSystem fs;
  return fs;
}

}  // namespace planset
