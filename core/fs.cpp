/*
 * Answers path questions and reads files through the file layer. The predicates share one Stat
 * helper that drops errors, while the readers return theirs. The path-based readers and both
 * whole-file forms end in one bounded loop, the whole file being a read with the largest possible
 * limit.
 */
#include "core/fs.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace planset {
namespace {

FileInfo InfoOf(const std::string& path) {
  Result<FileInfo> info = FileSystem::Default().Stat(path);
  // A failed Stat turns into a default FileInfo, so callers cannot tell an error from that answer.
  return info.ok() ? info.value() : FileInfo{};
}

}  // namespace

bool PathExists(const std::string& path) { return InfoOf(path).kind != FileKind::kMissing; }
bool IsDirectory(const std::string& path) { return InfoOf(path).kind == FileKind::kDirectory; }
bool IsRegularFile(const std::string& path) { return InfoOf(path).kind == FileKind::kRegular; }
bool IsReadOnly(const std::string& path) { return InfoOf(path).readOnly; }

Result<std::string> ReadFileStart(const std::string& path, size_t maxBytes) {
  return ReadFileStart(FileSystem::Default(), path, maxBytes);
}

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
    // Grows only when full, so a short read just continues in the remaining room. With maxBytes
    // 10000 the sizes are 4096, 8192, 10000.
    if (bytes.size() == got) bytes.resize(std::min(maxBytes, std::max<size_t>(got * 2, 4096)));
    Result<size_t> n = file.value()->Read(bytes.data() + got, bytes.size() - got);
    // Bytes already read are discarded on an error; no partial content is returned.
    if (!n.ok()) return n.status();
    if (n.value() == 0) break;
    got += n.value();
  }
  // Cuts off the unfilled tail left by the last growth.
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

Result<std::string> ReadWholeFile(const std::string& path) {
  return ReadFileStart(path, std::numeric_limits<size_t>::max());
}

void RemoveFile(const std::string& path) { (void)FileSystem::Default().Remove(path); }

std::string CurrentDirectory() { return FileSystem::Default().CurrentDirectory(); }

}  // namespace planset
