/*
 * Takes a dialog's filter text apart into pairs, derives a default extension from the chosen pair
 * and completes a typed file name with it. An empty extension means there is none to add, and the
 * last step then returns the path unchanged.
 */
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
  // An odd count of parts leaves the last description alone: "A|*.a|B" gives the pairs A with
  // "*.a" and B with "*".
  for (size_t i = 0; i < parts.size(); i += 2) {
    pairs.push_back({parts[i], i + 1 < parts.size() ? parts[i + 1] : std::string("*")});
  }
  return pairs;
}

std::string FilterExtension(std::string_view filter, size_t chosen) {
  const std::vector<FilterPair> pairs = SplitFilterText(filter);
  if (chosen >= pairs.size()) return {};
  std::string_view pattern = pairs[chosen].pattern;
  pattern = pattern.substr(0, pattern.find(';'));
  while (!pattern.empty() && pattern.front() == ' ') pattern.remove_prefix(1);
  while (!pattern.empty() && pattern.back() == ' ') pattern.remove_suffix(1);
  // At least one character must follow "*.", so a bare "*." gives no extension.
  if (pattern.size() < 3 || pattern.substr(0, 2) != "*.") return {};
  std::string ext(pattern.substr(1));
  for (char& c : ext) {
    if (c == '*' || c == '?' || c == '/' || c == '\\') return {};
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

std::string WithDefaultExtension(std::string path, std::string_view extension) {
  if (path.empty() || extension.empty()) return path;
  const size_t slash = path.find_last_of("/\\");
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  if (nameStart == path.size()) return path;  // a directory, no name
  const size_t dot = path.find('.', nameStart);
  if (dot == std::string::npos) return path + std::string(extension);
  // The point is already there: "list." with ".txt" becomes "list.txt", not "list..txt".
  if (dot + 1 == path.size() && extension.front() == '.')
    return path + std::string(extension.substr(1));
  return path;
}

}  // namespace planset
