// The zoom line of a MapInfo workspace: how it is recognised, read and
// written.
//
// A layer that carries a display zoom range has, inside its block, a line such
// as
//     Zoom (0, 2000) Units "m" Off
// where " Off" at the end means the range is switched off. Lines are
// Windows-1251 bytes; every rule here counts bytes. All functions are pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace planset {

// The range of one zoom line, in metres (the unit written in the line is not
// read). Held in single precision, as the editor shows it.
struct ZoomRange {
  float minimum = 0;
  float maximum = 0;
  bool off = false;
};

// True when the line, after leading blanks (code 32 only; a tab is not
// skipped), begins with "Zoom (" exactly (capital Z, case-sensitive). The map
// window's own "Zoom 12 Units ..." is not a zoom line.
bool IsZoomLine(std::string_view line);

// Reads a zoom line. The minimum is ReadNumber of the text between the first
// "(" and the first "," after it; the maximum is ReadNumber of the text that
// starts two characters after that "," (the one character after the comma is
// skipped, whatever it is) and ends before the first ")" from there; `off` is
// true when the last three characters of the line are "Off". Returns nothing
// when the line has no "(", no "," after it or no ")" after that, or when the
// minimum or the maximum is a number too large for single precision (fifty
// million digits would otherwise read as 0): a zoom line of that kind is
// malformed, and `fault`, when given, says why (Russian).
std::optional<ZoomRange> ReadZoomLine(std::string_view line, std::string* fault = nullptr);

// Whether a number text reads, in a zoom line, as an end of the range: its
// value neither too large for a double nor, held in single precision,
// infinite. A zoom line with a number that does not is malformed
// (ReadZoomLine); no rewrite writes one.
bool FitsInAZoomLine(std::string_view numberText);
// What the messages give as the bound such numbers stay within.
inline constexpr char kZoomNumberBound[] = "3.4e38";

// The line written in place of every zoom line: four blanks, "Zoom (", the
// minimum text, ", ", the maximum text, ") Units ", "m" in double quotes, and
// " Off" when `off`. The texts go in exactly as given, blanks included; the
// caller makes sure they are numbers (IsPlainNumber, core/numbers.h) that
// fit in a zoom line (FitsInAZoomLine).
std::string NewZoomLine(std::string_view minimumText, std::string_view maximumText, bool off);

}  // namespace planset
