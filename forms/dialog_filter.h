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

}  // namespace planset
