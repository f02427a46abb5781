// The directories the file selection dialog remembers from one program run
// to the next: the last directory confirmed in each of its modes, and the
// recent directories, most recent first.
//
// They live in a small file of the user's own (in the user's configuration
// directory, never in the settings file "planset.cfg"): Windows-1251 text,
// one line per directory, each "<mode>\t<path>" for the last directory of a
// mode (1, 2 or 3) or "recent\t<path>" for an entry of the recent list, in
// order. A path that the code page cannot hold is not remembered.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/file/file.h"
#include "core/file_selection.h"
#include "core/status.h"

namespace planset {

// How many recent directories are kept.
inline constexpr size_t kRecentDirectoriesKept = 10;

struct RememberedDirectories {
  std::map<DialogMode, std::string> lastByMode;  // UTF-8 paths
  std::vector<std::string> recent;               // most recent first, each once
};

// `directory` confirmed in `mode`: it becomes that mode's last directory and
// the first of the recent list (moved up when listed already); the list
// keeps kRecentDirectoriesKept entries. A mode outside 1..3 only moves the
// recent list. An empty directory changes nothing.
void RememberDirectory(RememberedDirectories& remembered, DialogMode mode,
                       const std::string& directory);

// The file's lines for `remembered`, and `remembered` from a file's lines.
// Lines that are not of the form above are passed over.
std::vector<std::string> RememberedDirectoriesLines(const RememberedDirectories& remembered);
RememberedDirectories ParseRememberedDirectories(const std::vector<std::string>& lines);

// Reads the file at `path`; a missing or unreadable file remembers nothing.
RememberedDirectories LoadRememberedDirectories(FileSystem& fs, const std::string& path);

// The file in the user's configuration directory: UserConfigDirectory()
// followed by "directories.txt"; empty when there is no such directory.
std::string RememberedDirectoriesPath();

// Writes the file at `path` through the safe replace, creating its directory
// when missing. On failure the earlier file is unchanged.
Status SaveRememberedDirectories(FileSystem& fs, const std::string& path,
                                 const RememberedDirectories& remembered);

}  // namespace planset
