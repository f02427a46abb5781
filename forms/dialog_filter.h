// The filter text of the platform's open and save dialogs, taken apart.
//
// A filter text is a list of pairs, each a description and a pattern joined
// by "|", the pairs joined by "|" too: "Файлы MapInfo(*.Tab) |*.Tab".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace planset {

struct FilterPair {
  std::string description;  // as written, blanks included
  std::string pattern;      // one or more patterns joined by ";", such as "*.txt;*.csv"
};

// The pairs of a filter text in order. A last description without a pattern
// gets the pattern "*". An empty text gives no pair.
std::vector<FilterPair> SplitFilterText(std::string_view filter);

// The extension a save dialog adds to a name typed without one: that of the
// first pattern of pair `chosen` (the filter the operator had chosen), in
// lower case with its point (".txt" for "*.Txt;*.csv"); empty for a pattern
// without a plain extension ("*", "*.*", "*.t?t") or a pair that is not there.
std::string FilterExtension(std::string_view filter, size_t chosen);

// `path` as a save dialog returns it: a file name without any "." gets
// `extension` ("каталог" becomes "каталог.txt"; a name ending in "." gets it
// without its point); a name with an extension of its own, an empty path and
// an empty extension leave it as it is. "/" and "\" end the directory part.
std::string WithDefaultExtension(std::string path, std::string_view extension);

}  // namespace planset
