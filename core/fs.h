// Short questions about paths, answered through the file layer
// (core/file/file.h), for callers that need one fact and no error.
#pragma once

#include <string>

#include "core/file/file.h"

namespace planset {

// All of them on the file system they are given. False also when the path
// cannot be examined.
bool PathExists(FileSystem& fs, const std::string& path);
bool IsDirectory(FileSystem& fs, const std::string& path);
bool IsRegularFile(FileSystem& fs, const std::string& path);
// The read-only rule of core/file/file.h; false for a missing file.
bool IsReadOnly(FileSystem& fs, const std::string& path);

// The first `maxBytes` bytes of a file (fewer when it is shorter), for
// readers of file headers. kNotFound when it does not exist, kIoError when it
// cannot be read (a directory, no permission).
Result<std::string> ReadFileStart(FileSystem& fs, const std::string& path, size_t maxBytes);
// The whole file, with the same errors.
Result<std::string> ReadWholeFile(FileSystem& fs, const std::string& path);
// What is left of a file already open, read to its end.
Result<std::string> ReadToEnd(ReadableFile& file);

// Removes a file; a missing file is no error, nor is a failure.
void RemoveFile(FileSystem& fs, const std::string& path);

}  // namespace planset
