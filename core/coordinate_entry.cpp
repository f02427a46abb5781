#include "core/coordinate_entry.h"

#include <algorithm>

#include "core/numbers.h"

namespace planset {

bool AcceptsTypedCharacter(EntryBox box, char32_t code) {
  if (code >= U'0' && code <= U'9') return true;
  if (code == 8 || code == U'.') return true;
  if (code == U'-') return box == EntryBox::kX || box == EntryBox::kY;
  return false;
}

std::string AcceptedPart(EntryBox box, std::string_view text) {
  std::string out;
  for (char c : text) {
    // Every byte of a multi-byte UTF-8 character is 0x80 or above and so
    // fails the filter on its own; ASCII bytes are the characters themselves.
    const auto code = static_cast<unsigned char>(c);
    if (code != 8 && AcceptsTypedCharacter(box, code)) out += c;
  }
  return out;
}

int ClickSelectionLength(EntryBox box, int textLength) {
  const int length = box == EntryBox::kX || box == EntryBox::kY ? 20 : 8;
  return std::clamp(textLength, 0, length);
}

double CornerStep(bool arbitrarySize, std::string_view extent, int gridStep) {
  return arbitrarySize ? static_cast<double>(gridStep) : ReadNumber(extent);
}

std::optional<std::string> SteppedCorner(int value, std::string_view corner, double step) {
  if (value == kStepperMinimum) return NumberText(ReadNumber(corner) + step);
  if (value == kStepperMaximum) return NumberText(ReadNumber(corner) - step);
  return std::nullopt;
}

std::optional<std::string> SteppedExtent(int value, std::string_view extent, int gridStep) {
  if (value == kStepperMinimum) return NumberText(ReadNumber(extent) + gridStep);
  if (value != kStepperMaximum) return std::nullopt;
  std::string lowered = NumberText(ReadNumber(extent) - gridStep);
  // The test is on the number the box now holds, as written.
  if (ReadNumber(lowered) <= gridStep) return IntText(gridStep);
  return lowered;
}

}  // namespace planset
