/*
 * Turns what the operator types, pastes, clicks or steps in a coordinate box into the text or
 * numbers for the window to apply. The functions keep no state: box text comes in as an argument
 * and new text, or none for no change, goes back. Typed characters and text arriving in one piece
 * share one character filter, while a paste is checked as a complete number. A step key yields a
 * scroll-bar value, and that value selects the direction of stepping.
 */
#include "forms/coordinate_entry.h"

#include <algorithm>

#include "core/numbers.h"

namespace planset {

std::optional<char32_t> TypedCharacter(EntryBox box, char32_t code) {
  if (code >= U'0' && code <= U'9') return code;
  if (code == 8 || code == U'.') return code;
  if (code == U',') return U'.';
  if (code == U'-' && (box == EntryBox::kX || box == EntryBox::kY)) return code;
  return std::nullopt;
}

bool AcceptsTypedCharacter(EntryBox box, char32_t code) {
  return TypedCharacter(box, code).has_value();
}

std::string AcceptedPart(EntryBox box, std::string_view text) {
  std::string out;
  for (char c : text) {
    // Every byte of a multi-byte UTF-8 character is 0x80 or above and so
    // fails the filter on its own; ASCII bytes are the characters themselves.
    const auto code = static_cast<unsigned char>(c);
    // The filter lets Backspace through as a keystroke; without this test the raw code 8 would
    // land in the text.
    if (code == 8) continue;
    if (const std::optional<char32_t> taken = TypedCharacter(box, code))
      out += static_cast<char>(*taken);
  }
  return out;
}

namespace {

// The blanks a pasted number may carry: grouping of digits, a table cell's
// line end. UTF-8 sequences of U+00A0, U+2007, U+2009, U+202F.
size_t BlankLength(std::string_view text, size_t i) {
  const char c = text[i];
  if (c == ' ' || c == '\t' || c == '\r' || c == '\n') return 1;
  static constexpr std::string_view kWideBlanks[] = {"\xC2\xA0", "\xE2\x80\x87", "\xE2\x80\x89",
                                                     "\xE2\x80\xAF"};
  for (std::string_view b : kWideBlanks) {
    // substr stops at the end of the text, so a sequence cut short there compares unequal instead
    // of reading past it.
    if (text.substr(i, b.size()) == b) return b.size();
  }
  return 0;
}

}  // namespace

std::optional<std::string> PastedNumber(EntryBox box, std::string_view text) {
  std::string number;
  for (size_t i = 0; i < text.size();) {
    if (size_t blank = BlankLength(text, i)) {
      i += blank;
      continue;
    }
    // Bytes of other multi-byte characters are copied here too and make the check below refuse the
    // paste. Blanks are already gone by then, so "- 5" passes in X as "-5".
    number += text[i] == ',' ? '.' : text[i];
    ++i;
  }
  size_t i = 0;
  if (!number.empty() && number[0] == '-') {
    if (box != EntryBox::kX && box != EntryBox::kY) return std::nullopt;
    ++i;
  }
  size_t digits = 0, points = 0;
  for (; i < number.size(); ++i) {
    if (number[i] >= '0' && number[i] <= '9') {
      ++digits;
    } else if (number[i] == '.') {
      if (++points > 1) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  // A lone "-" or "." gets this far and is refused here; "5." and ".5" pass with their one digit.
  if (digits == 0) return std::nullopt;
  return number;
}

std::optional<KeyStep> StepForKey(EntryBox box, bool arbitrarySize, StepKey key) {
  const bool corner = box == EntryBox::kX || box == EntryBox::kY;
  if (!corner && !arbitrarySize) return std::nullopt;
  switch (key) {
    case StepKey::kUp:
      return KeyStep{kStepperMinimum, 1};
    case StepKey::kDown:
      return KeyStep{kStepperMaximum, 1};
    case StepKey::kPageUp:
      return KeyStep{kStepperMinimum, 10};
    case StepKey::kPageDown:
      return KeyStep{kStepperMaximum, 10};
  }
  return std::nullopt;
}

int ClickSelectionLength(EntryBox box, int textLength) {
  const int length = box == EntryBox::kX || box == EntryBox::kY ? 20 : 8;
  return std::clamp(textLength, 0, length);
}

double CornerStep(bool arbitrarySize, std::string_view extent, int gridStep) {
  return arbitrarySize ? static_cast<double>(gridStep) : ReadNumber(extent);
}

std::optional<std::string> SteppedCorner(int value, std::string_view corner, double step) {
  if (value == kStepperMinimum) return CornerStepUp(corner, step);
  if (value == kStepperMaximum) return NumberText(ReadNumber(corner) - step);
  return std::nullopt;
}

std::optional<std::string> SteppedExtent(int value, std::string_view extent, int gridStep) {
  if (value == kStepperMinimum) return NumberText(ReadNumber(extent) + gridStep);
  if (value != kStepperMaximum) return std::nullopt;
  // With a grid step of 1000, an extent of 2500 becomes 1500, while 2000 and 1500 both end at
  // 1000. An extent already below the step, such as 300, is raised to 1000.
  std::string lowered = NumberText(ReadNumber(extent) - gridStep);
  // The test is on the number the box now holds, as written.
  if (ReadNumber(lowered) <= gridStep) return IntText(gridStep);
  return lowered;
}

}  // namespace planset
