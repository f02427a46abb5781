/*
 * Joins each selected name to the directory in one pass; with nothing selected the result is
 * empty.
 */
#include "core/file_selection.h"

#include "core/paths.h"

namespace planset {

std::vector<std::string> SelectedPaths(const FileSelection& selection) {
  std::vector<std::string> paths;
  for (const auto& e : selection.entries) {
    if (e.selected) paths.push_back(JoinPath(selection.directory, e.name));
  }
  return paths;
}

}  // namespace planset
