/*
 * Names the anchor of a help topic and looks for the help file in the given directories.
 */
#include "forms/help_file.h"

#include "core/numbers.h"
#include "forms/data_file.h"

namespace planset {

std::string HelpTopicAnchor(int context) { return IntText(context); }

std::string FindHelpFile(FileSystem& fs, const std::vector<std::string>& directories) {
  return FindDataFile(fs, directories, kHelpFileName);
}

}  // namespace planset
