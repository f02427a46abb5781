/*
 * Names help topics by their number and leaves the directory search for the help file to
 * FindDataFile.
 */
#include "forms/help_file.h"

#include "forms/data_file.h"
#include "core/numbers.h"

namespace planset {

std::string HelpTopicAnchor(int context) { return IntText(context); }

std::string FindHelpFile(const std::vector<std::string>& directories) {
  return FindDataFile(directories, kHelpFileName);
}

}  // namespace planset
