/*
 * Returns the first directory's help file that is a regular file, so the order of directories sets
 * precedence; empty when none has it.
 */
#include "core/help_file.h"

#include "core/fs.h"
#include "core/numbers.h"
#include "core/paths.h"

namespace planset {

std::string HelpTopicAnchor(int context) { return IntText(context); }

std::string FindHelpFile(const std::vector<std::string>& directories) {
  for (const auto& dir : directories) {
    if (dir.empty()) continue;
    std::string path = JoinPath(dir, kHelpFileName);
    if (IsRegularFile(path)) return path;
  }
  return {};
}

}  // namespace planset
