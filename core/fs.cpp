#include "core/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/textfile.h"

namespace planset {

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// IsReadOnly for a file whose status `st` was just read.
bool IsReadOnlyGiven(const std::string& path, const struct stat& st) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return ::access(path.c_str(), W_OK) != 0 && errno != ENOENT;
}

}  // namespace

bool IsReadOnly(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return IsReadOnlyGiven(path, st);
}

Status ReplaceFile(const std::string& temp, const std::string& target) {
  // One stat serves the read-only test and the permission bits: the bulk
  // tools replace thousands of files in a run.
  struct stat st {};
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && IsReadOnlyGiven(target, st)) {
    return Status::ReadOnly("\"" + target + "\" is read-only");
  }
  if (exists) ::chmod(temp.c_str(), st.st_mode & 07777);
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int err = errno;
    return Status::IoError("cannot move \"" + temp + "\" to \"" + target + "\": " + std::strerror(err));
  }
  return Status::Ok();
}

namespace {

template <typename WriteAll>
Status WriteAtomically(const std::string& path, WriteAll write_all) {
  if (IsDirectory(path)) return Status::IoError("\"" + path + "\" is a directory");
  if (PathExists(path) && IsReadOnly(path)) return Status::ReadOnly("\"" + path + "\" is read-only");
  std::string pattern = path + ".XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    int err = errno;
    return Status::IoError("cannot create a file beside \"" + path + "\": " + std::strerror(err));
  }
  ::close(fd);
  const std::string& temp = pattern;
  // mkstemp makes the file private; a new file gets the usual permissions.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(temp.c_str(), 0666 & ~mask);

  LineWriter writer;
  Status st = writer.Create(temp);
  if (st.ok()) {
    write_all(writer);
    st = writer.Close();
  }
  if (st.ok()) st = ReplaceFile(temp, path);
  if (!st.ok()) RemoveFile(temp);
  return st;
}

}  // namespace

Status WriteLinesAtomically(const std::string& path, const std::vector<std::string>& lines) {
  return WriteAtomically(path, [&](LineWriter& writer) {
    for (const auto& line : lines) writer.WriteLine(line);
  });
}

Status WriteFileAtomically(const std::string& path, std::string_view bytes) {
  return WriteAtomically(path, [&](LineWriter& writer) { writer.Write(bytes); });
}

Result<std::string> ReadFileStart(const std::string& path, size_t maxBytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    std::string text = "cannot open \"" + path + "\": " + std::strerror(err);
    return err == ENOENT ? Status::NotFound(text) : Status::IoError(text);
  }
  // Grown as it fills: the limit may be far above the file's size.
  std::string bytes;
  size_t got = 0;
  while (got < maxBytes) {
    if (bytes.size() == got) bytes.resize(std::min(maxBytes, std::max<size_t>(got * 2, 4096)));
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return Status::IoError("cannot read \"" + path + "\": " + std::strerror(err));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return bytes;
}

Status MakeDirectories(const std::string& path) {
  if (path.empty() || IsDirectory(path)) return Status::Ok();
  size_t cut = path.find_last_of('/');
  if (cut != std::string::npos && cut > 0) {
    Status st = MakeDirectories(path.substr(0, cut));
    if (!st.ok()) return st;
  }
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    int err = errno;
    return Status::IoError("cannot create the directory \"" + path + "\": " + std::strerror(err));
  }
  return Status::Ok();
}

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

std::string CurrentDirectory() {
  std::string buf(PATH_MAX, '\0');
  if (::getcwd(buf.data(), buf.size()) == nullptr) return {};
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

}  // namespace planset
