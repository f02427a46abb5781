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

namespace {

// The first `maxBytes` of the file, read into a buffer of `firstSize` that
// grows as it fills.
Result<std::string> ReadStart(FileSystem& fs, const std::string& path, size_t maxBytes,
                              size_t firstSize) {
  Result<std::unique_ptr<ReadableFile>> file = fs.OpenForReading(path);
  if (!file.ok()) return file.status();
  std::string bytes;
  size_t got = 0;
  while (got < maxBytes) {
    if (bytes.size() == got) {
      bytes.resize(std::min(maxBytes, got == 0 ? firstSize : got * 2));
    }
    Result<size_t> n = file.value()->Read(bytes.data() + got, bytes.size() - got);
    if (!n.ok()) return n.status();
    if (n.value() == 0) break;
    got += n.value();
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

// The buffer is made as large as the file was a moment before (one byte
// more, to see its end in the same read), not doubled from 4 KiB: a file of
// 40 MB took 0.06 s, most of it copying and clearing the buffers on the way.
Result<std::string> ReadWholeFile(FileSystem& fs, const std::string& path) {
  Result<FileInfo> info = fs.Stat(path);
  const size_t size = info.ok() && info.value().kind == FileKind::kRegular &&
                              info.value().size < std::numeric_limits<size_t>::max() / 2
                          ? static_cast<size_t>(info.value().size)
                          : 0;
  return ReadStart(fs, path, std::numeric_limits<size_t>::max(), std::max<size_t>(size + 1, 4096));
}

// Grown as it fills: the limit may be far above the file's size.
Result<std::string> ReadFileStart(FileSystem& fs, const std::string& path, size_t maxBytes) {
  return ReadStart(fs, path, maxBytes, 4096);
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
