// The text form of a multiple choice in the platform's open dialog.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace planset {

// Splits the text an open dialog returns into the chosen paths, in order:
// - no blank at or after the second character: the text is one full path;
// - otherwise the directory part is the text up to that blank, trimmed, and
//   the rest, trimmed, is a list of names separated by blanks (one or more);
//   each path is the directory part directly followed by a name, with no
//   separator inserted ("C:\maps\ a.TAB b.TAB" gives C:\maps\a.TAB and
//   C:\maps\b.TAB).
// An empty text gives no path. A directory part followed by nothing but
// blanks gives no path either (there is no name to join).
std::vector<std::string> SplitSelection(std::string_view text);

}  // namespace planset
