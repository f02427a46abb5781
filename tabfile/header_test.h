// The test that tells a raster registration file by its first lines.
#pragma once

#include <span>
#include <string>

namespace planset {

enum class HeaderForm {
  kSixLines,    // !table, !version, !charset WindowsCyrillic, empty, Definition Table, File
  kSevenLines,  // the same and Type "RASTER"
};

// The number of header lines the form tests: 6 or 7.
size_t HeaderLineCount(HeaderForm form);

// True when `header` begins with the lines of a raster registration file in
// the given form (Windows-1251 bytes, without terminators):
//   1  trimmed, upper-cased: "!TABLE"
//   2  trimmed, its first eight characters upper-cased: "!VERSION"
//   3  trimmed, upper-cased: "!CHARSET WINDOWSCYRILLIC"
//   4  empty (a line of blanks fails)
//   5  trimmed, upper-cased: "DEFINITION TABLE"
//   6  trimmed, its first four characters upper-cased: "FILE"
//   7  seven-line form only: trimmed, upper-cased: TYPE "RASTER"
// Lines beyond the form's count are not looked at; fewer lines than the form
// needs give false.
bool RasterHeaderTest(std::span<const std::string> header, HeaderForm form);

// The lines of `header` that fail the test above, each on its own: bit i
// for line i + 1 (the lines missing from a short header included). 0 when
// the test passes.
unsigned RasterHeaderFailures(std::span<const std::string> header, HeaderForm form);

// Why RasterHeaderTest refuses `header`, for the operator (UTF-8): the first
// line that fails, as "строка 3 не «!charset WindowsCyrillic»", or
// "меньше 7 строк" for a header too short; empty when the test passes.
std::string RasterHeaderRefusal(std::span<const std::string> header, HeaderForm form);

}  // namespace planset
