// Where the program finds its help, and how a help topic is named in it.
//
// The help is one HTML file, "Planset.html", with an anchor per topic: the
// topic of context number N is the anchor named by N's decimal digits. The
// contents, which the Help menu opens, are context 1000.
#pragma once

#include <string>
#include <vector>
#include "core/file/file.h"

namespace planset {

inline constexpr char kHelpFileName[] = "Planset.html";
inline constexpr int kHelpContentsContext = 1000;

// The anchor of a context number in the help file: "1000" for 1000.
std::string HelpTopicAnchor(int context);

// The full path of the help file in the first of `directories` (in order)
// that holds it as a regular file; empty when none does. Empty directory
// texts are passed over.
std::string FindHelpFile(FileSystem& fs, const std::vector<std::string>& directories);

}  // namespace planset
