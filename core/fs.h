// File-system operations with the system's rules for replacing files.
//
// A file that is rewritten is written completely to a temporary file and then
// moved over the original in one step (rename), so that at every moment the
// file holds either its old or its complete new content, also when the disk
// fills up or the process is killed.
//
// Read-only: a file whose permission bits grant no write access (to anybody),
// or that the calling process may not write, counts as read-only; root is no
// exception. The system refuses to replace such a file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/status.h"

namespace planset {

bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);
bool IsReadOnly(const std::string& path);

// Moves the complete file `temp` over `target` in one step. When `target`
// exists and is read-only it is left alone and kReadOnly is returned, `temp`
// staying beside it. The replacement keeps the permission bits of `target`.
// kIoError when the move itself fails (another file system, say); `temp`
// then stays where it is.
Status ReplaceFile(const std::string& temp, const std::string& target);

// Writes `lines` (each followed by CR LF) as the new content of `path`
// through a temporary file beside it, which is removed again on any failure:
// the earlier file, if any, is then unchanged. kReadOnly for a read-only
// `path`.
Status WriteLinesAtomically(const std::string& path, const std::vector<std::string>& lines);

// Writes `bytes` as they are as the new content of `path`, the same way.
Status WriteFileAtomically(const std::string& path, std::string_view bytes);

// The first `maxBytes` bytes of a file (fewer when it is shorter), for
// readers of file headers. kNotFound when it does not exist, kIoError when it
// cannot be read (a directory, no permission).
Result<std::string> ReadFileStart(const std::string& path, size_t maxBytes);

// Creates a directory and its missing parents; an existing directory is no
// error. kIoError naming the path when one cannot be created.
Status MakeDirectories(const std::string& path);

// Removes a file; a missing file is no error.
void RemoveFile(const std::string& path);

// The working directory of the process (UTF-8), or an empty text when it
// cannot be found out.
std::string CurrentDirectory();

}  // namespace planset
