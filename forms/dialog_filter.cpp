#include "forms/dialog_filter.h"

namespace planset {

std::vector<FilterPair> SplitFilterText(std::string_view filter) {
  std::vector<std::string> parts;
  if (filter.empty()) return {};
  size_t start = 0;
  while (true) {
    size_t bar = filter.find('|', start);
    parts.emplace_back(filter.substr(start, bar == std::string_view::npos ? bar : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  std::vector<FilterPair> pairs;
  for (size_t i = 0; i < parts.size(); i += 2) {
    pairs.push_back({parts[i], i + 1 < parts.size() ? parts[i + 1] : std::string("*")});
  }
  return pairs;
}

}  // namespace planset
