#include "core/fs.h"

namespace planset {
namespace {

FileInfo InfoOf(const std::string& path) {
  Result<FileInfo> info = FileSystem::Default().Stat(path);
  return info.ok() ? info.value() : FileInfo{};
}

}  // namespace

bool PathExists(const std::string& path) { return InfoOf(path).kind != FileKind::kMissing; }
bool IsDirectory(const std::string& path) { return InfoOf(path).kind == FileKind::kDirectory; }
bool IsRegularFile(const std::string& path) { return InfoOf(path).kind == FileKind::kRegular; }
bool IsReadOnly(const std::string& path) { return InfoOf(path).readOnly; }

void RemoveFile(const std::string& path) { (void)FileSystem::Default().Remove(path); }

std::string CurrentDirectory() { return FileSystem::Default().CurrentDirectory(); }

}  // namespace planset
