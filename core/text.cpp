/*
 * Trims, compares and joins text; Trim returns a view into the caller's text.
 */
#include "core/text.h"

#include "core/encoding.h"

namespace planset {

std::string_view Trim(std::string_view text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  return text.substr(b, e - b);
}

bool UpperEquals(std::string_view text, std::string_view keyword) {
  if (text.size() != keyword.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    // Just the text is turned to capitals, so the keyword must already be in capitals.
    if (UpperCp1251(text[i]) != keyword[i]) return false;
  }
  return true;
}

bool UpperStartsWith(std::string_view text, size_t count, std::string_view keyword) {
  // A count other than the keyword's length gives false, and so does a shorter text.
  return UpperEquals(text.substr(0, count), keyword);
}

std::string JoinLines(std::initializer_list<std::string_view> lines, std::string_view separator) {
  std::string out;
  bool first = true;
  for (std::string_view line : lines) {
    // Testing the flag, not out.empty(), keeps the separator after an empty first line.
    if (!first) out.append(separator);
    out.append(line);
    first = false;
  }
  return out;
}

}  // namespace planset
