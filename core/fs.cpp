#include "core/fs.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace planset {
namespace {

FileInfo InfoOf(FileSystem& fs, const std::string& path) {
  Result<FileInfo> info = fs.Stat(path);
  return info.ok() ? info.value() : FileInfo{};
}

}  // namespace

bool PathExists(FileSystem& fs, const std::string& path) {
  return PathKind(fs, path) != FileKind::kMissing;
}
bool IsDirectory(FileSystem& fs, const std::string& path) {
  return PathKind(fs, path) == FileKind::kDirectory;
}
bool IsRegularFile(FileSystem& fs, const std::string& path) {
  return PathKind(fs, path) == FileKind::kRegular;
}
bool IsReadOnly(FileSystem& fs, const std::string& path) { return InfoOf(fs, path).readOnly; }

Result<std::string> ReadWholeFile(FileSystem& fs, const std::string& path) {
  return ReadFileStart(fs, path, std::numeric_limits<size_t>::max());
}

Result<std::string> ReadFileStart(FileSystem& fs, const std::string& path, size_t maxBytes) {
  Result<std::unique_ptr<ReadableFile>> file = fs.OpenForReading(path);
  if (!file.ok()) return file.status();
  // Grown as it fills: the limit may be far above the file's size.
  std::string bytes;
  size_t got = 0;
  while (got < maxBytes) {
    if (bytes.size() == got) bytes.resize(std::min(maxBytes, std::max<size_t>(got * 2, 4096)));
    Result<size_t> n = file.value()->Read(bytes.data() + got, bytes.size() - got);
    if (!n.ok()) return n.status();
    if (n.value() == 0) break;
    got += n.value();
  }
  bytes.resize(got);
  return bytes;
}

Result<std::string> ReadToEnd(ReadableFile& file) {
  std::string bytes;
  char buf[1 << 16];
  for (;;) {
    Result<size_t> got = file.Read(buf, sizeof buf);
    if (!got.ok()) return got.status();
    if (got.value() == 0) return bytes;
    bytes.append(buf, got.value());
  }
}

void RemoveFile(FileSystem& fs, const std::string& path) { (void)fs.Remove(path); }

}  // namespace planset
