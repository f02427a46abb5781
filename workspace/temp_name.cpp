/*
 * Cuts the path at a dot and appends a fixed suffix.
 */
#include "workspace/temp_name.h"

namespace planset {

std::string WorkspaceTempName(std::string_view workspacePath) {
  // Starting at 1 passes over a leading dot.
  size_t dot = workspacePath.find('.', 1);
  std::string_view stem =
      dot == std::string_view::npos ? std::string_view() : workspacePath.substr(0, dot);
  std::string name(stem);
  name += kNoWorkspaceTempName;
  return name;
}

}  // namespace planset
