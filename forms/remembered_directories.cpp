/*
 * Keeps the dialog's directories in memory and converts them to and from tab-separated lines.
 * RememberDirectory changes only the structure it is given; nothing reaches the disk until
 * SaveRememberedDirectories is called. Loading goes through the parser and saving through the line
 * builder, so the two must agree on the keys and on the tab between key and path.
 */
#include "forms/remembered_directories.h"

#include <algorithm>

#include "core/encoding.h"
#include "core/file/file.h"
#include "core/fs.h"
#include "core/paths.h"
#include "core/textfile.h"
#include "core/user_config.h"
#include "tabfile/tool_file.h"

namespace planset {
namespace {

constexpr char kRecentKey[] = "recent";

// Guards the map's keys: a directory stored under another mode would be written with a number the
// parser passes over.
bool IsDialogMode(DialogMode mode) {
  return mode == DialogMode::kRasters || mode == DialogMode::kWorkspace ||
         mode == DialogMode::kRegistrationFiles;
}

}  // namespace

void RememberDirectory(RememberedDirectories& remembered, DialogMode mode,
                       const std::string& directory) {
  if (directory.empty()) return;
  if (IsDialogMode(mode)) remembered.lastByMode[mode] = directory;
  auto& recent = remembered.recent;
  // The old entry goes before the new one is inserted, or the removal would take both. With A, B,
  // C and C confirmed again, the list becomes A, B and then C, A, B. Paths are compared as exact
  // text, so a different spelling of one directory is a separate entry.
  recent.erase(std::remove(recent.begin(), recent.end(), directory), recent.end());
  recent.insert(recent.begin(), directory);
  if (recent.size() > kRecentDirectoriesKept) recent.resize(kRecentDirectoriesKept);
}

std::vector<std::string> RememberedDirectoriesLines(const RememberedDirectories& remembered) {
  std::vector<std::string> lines;
  // A path that does not convert, or that contains a tab, is left out without an error, and the
  // other lines are still written.
  auto add = [&lines](const std::string& key, const std::string& path) {
    auto bytes = Utf8ToCp1251(path);
    if (bytes.ok() && bytes.value().find('\t') == std::string::npos) {
      lines.push_back(key + '\t' + bytes.value());
    }
  };
  for (const auto& [mode, path] : remembered.lastByMode) {
    add(std::to_string(static_cast<int>(mode)), path);
  }
  // Written in list order, since the position in the file is the only record of which directory is
  // more recent.
  for (const auto& path : remembered.recent) add(kRecentKey, path);
  return lines;
}

RememberedDirectories ParseRememberedDirectories(const std::vector<std::string>& lines) {
  RememberedDirectories remembered;
  for (const auto& line : lines) {
    const size_t tab = line.find('\t');
    // Passes over a line with no tab and one with no path: "recent" and a tab alone has its tab at
    // 6 and a size of 7.
    if (tab == std::string::npos || tab + 1 == line.size()) continue;
    const std::string key = line.substr(0, tab);
    const std::string path = Cp1251ToUtf8(std::string_view(line).substr(tab + 1));
    if (key == kRecentKey) {
      // Enforces the limit and the absence of duplicates on whatever the file holds. The first of
      // two equal paths is kept, as it is the more recent.
      if (remembered.recent.size() < kRecentDirectoriesKept &&
          std::find(remembered.recent.begin(), remembered.recent.end(), path) ==
              remembered.recent.end()) {
        remembered.recent.push_back(path);
      }
    } else if (key == "1" || key == "2" || key == "3") {
      // The key is a single digit here, so "2" gives mode 2. When a mode is repeated the later
      // line wins, unlike in the recent list.
      remembered.lastByMode[static_cast<DialogMode>(key[0] - '0')] = path;
    }
  }
  return remembered;
}

RememberedDirectories LoadRememberedDirectories(FileSystem& fs, const std::string& path) {
  auto lines = ReadLines(fs, path);
  if (!lines.ok()) return {};
  return ParseRememberedDirectories(lines.value());
}

std::string RememberedDirectoriesPath() {
  const std::string dir = UserConfigDirectory();
  return dir.empty() ? std::string() : JoinPath(dir, "directories.txt");
}

Status SaveRememberedDirectories(FileSystem& fs, const std::string& path,
                                 const RememberedDirectories& remembered) {
  const std::string_view name = FileNamePart(path);
  // Only a path with a directory part has something to create: "cfg/directories.txt" is 19
  // characters, its name 15, which leaves "cfg" without the separator.
  if (name.size() < path.size()) {
    Status st = fs.MakeDirectories(path.substr(0, path.size() - name.size() - 1));
    if (!st.ok()) return st;
  }
  return WriteSettingsLines(fs, path, RememberedDirectoriesLines(remembered));
}

}  // namespace planset
