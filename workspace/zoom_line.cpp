/*
 * Recognises, reads and builds zoom lines by plain byte searches, with no state kept between
 * calls. ReadZoomLine cuts out the two number texts and lets FitsInAZoomLine judge both before
 * converting them; it does not call IsZoomLine itself.
 */
#include "workspace/zoom_line.h"

#include <cmath>

#include "core/numbers.h"
#include "core/text.h"

namespace planset {

bool IsZoomLine(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  return line.substr(i).starts_with("Zoom (");
}

std::optional<ZoomRange> ReadZoomLine(std::string_view line, std::string* fault) {
  auto malformed = [&](const char* why) {
    if (fault) *fault = why;
    return std::nullopt;
  };
  constexpr const char* kUnsplittable = "строка Zoom без «(», «,» или «)» после них";
  size_t open = line.find('(');
  if (open == std::string_view::npos) return malformed(kUnsplittable);
  std::string_view inner = line.substr(open + 1);
  size_t comma = inner.find(',');
  if (comma == std::string_view::npos) return malformed(kUnsplittable);
  // The length test keeps substr from throwing when the comma ends the line. In "Zoom (0, 2000)"
  // the comma is at 1 of the inner text, so the maximum starts at 3.
  std::string_view afterComma =
      comma + 2 <= inner.size() ? inner.substr(comma + 2) : std::string_view();
  size_t close = afterComma.find(')');
  if (close == std::string_view::npos) return malformed(kUnsplittable);

  const std::string_view minimumText = inner.substr(0, comma);
  const std::string_view maximumText = afterComma.substr(0, close);
  if (!FitsInAZoomLine(minimumText) || !FitsInAZoomLine(maximumText)) {
    return malformed("в строке Zoom слишком большое число");
  }
  ZoomRange range;
  range.minimum = static_cast<float>(ReadNumber(minimumText));
  range.maximum = static_cast<float>(ReadNumber(maximumText));
  range.off = line.ends_with("Off");
  return range;
}

bool FitsInAZoomLine(std::string_view numberText) {
  // A value such as 1e39 is finite as a double but infinite as a float, hence the second test.
  return !NumberTooLarge(numberText) && std::isfinite(static_cast<float>(ReadNumber(numberText)));
}

std::string NewZoomLine(std::string_view minimumText, std::string_view maximumText, bool off) {
  std::string line = "    Zoom (";
  line.append(minimumText);
  line += ", ";
  line.append(maximumText);
  line += ") Units \"m\"";
  if (off) line += " Off";
  return line;
}

}  // namespace planset
