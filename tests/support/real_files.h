// The short questions of core/fs.h and core/textfile.h asked of the
// platform's file system, for tests that look at the files a run left in a
// temporary directory.
#pragma once

#include <string>
#include <vector>

#include "core/file/file.h"
#include "core/fs.h"
#include "core/textfile.h"

namespace planset {

inline bool PathExists(const std::string& path) { return PathExists(FileSystem::Default(), path); }
inline bool IsDirectory(const std::string& path) {
  return IsDirectory(FileSystem::Default(), path);
}
inline bool IsRegularFile(const std::string& path) {
  return IsRegularFile(FileSystem::Default(), path);
}
inline bool IsReadOnly(const std::string& path) { return IsReadOnly(FileSystem::Default(), path); }
inline void RemoveFile(const std::string& path) { RemoveFile(FileSystem::Default(), path); }
inline Result<std::string> ReadFileStart(const std::string& path, size_t maxBytes) {
  return ReadFileStart(FileSystem::Default(), path, maxBytes);
}
inline Result<std::string> ReadWholeFile(const std::string& path) {
  return ReadWholeFile(FileSystem::Default(), path);
}
inline Result<std::vector<std::string>> ReadLines(const std::string& path) {
  return ReadLines(FileSystem::Default(), path);
}

}  // namespace planset
