/*
 * Probes the directories in the caller's order and stops at the first hit, so an earlier
 * directory's copy hides later ones.
 */
#include "forms/data_file.h"

#include "core/fs.h"
#include "core/paths.h"

namespace planset {

std::string FindDataFile(FileSystem& fs, const std::vector<std::string>& directories,
                         std::string_view name) {
  for (const auto& dir : directories) {
    if (dir.empty()) continue;
    std::string path = JoinPath(dir, std::string(name));
    if (IsRegularFile(fs, path)) return path;
  }
  return {};
}

}  // namespace planset
