/*
 * Rewrites the text in one pass over its bytes; multi-byte UTF-8 characters never contain a CR or
 * blank byte.
 */
#include "forms/message_text.h"

namespace planset {

std::string MessageDisplayText(std::string_view text) {
  constexpr char kNoBreakSpace[] = "\xC2\xA0";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      // Skipping the LF here makes CR LF one break, not two.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += '\n';
    } else if (c == ' ') {
      out += kNoBreakSpace;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace planset
