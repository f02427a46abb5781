/*
 * Cuts names off the front of a shrinking view, copying text only into the finished paths.
 */
#include "tools/selection_text.h"

#include "core/text.h"

namespace planset {
namespace {

// The position of the first blank at or after the second character.
size_t BlankFromSecond(std::string_view text) {
  return text.size() < 2 ? std::string_view::npos : text.find(' ', 1);
}

}  // namespace

std::vector<std::string> SplitSelection(std::string_view text) {
  std::vector<std::string> paths;
  if (text.empty()) return paths;
  size_t blank = BlankFromSecond(text);
  if (blank == std::string_view::npos) {
    paths.emplace_back(text);
    return paths;
  }
  std::string_view directory = Trim(text.substr(0, blank));
  std::string_view rest = Trim(text.substr(blank));
  while (!rest.empty()) {
    // The blank is sought from the second character on, so each round shortens `rest` and the loop
    // ends.
    size_t next = BlankFromSecond(rest);
    std::string_view name = next == std::string_view::npos ? rest : Trim(rest.substr(0, next));
    paths.push_back(std::string(directory) + std::string(name));
    // In "a.TAB  b.TAB" the cut is at 5; trimming both blanks keeps an empty name out.
    rest = next == std::string_view::npos ? std::string_view() : Trim(rest.substr(next));
  }
  return paths;
}

}  // namespace planset
