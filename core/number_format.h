// The number formatting of the process.
//
// The program reads and writes its own numbers (ReadNumber, NumberText) with
// "." whatever the locale; the C library's conversions follow the locale's
// LC_NUMERIC instead, and under a Russian desktop write "3,75". At start the
// program sets LC_NUMERIC to "C", so that every conversion in the process
// writes "."; the decimal-separator test of LoadSettings is then made on this
// formatting and ends the program only where it still writes a comma.
#pragma once

#include <string>

namespace planset {

// Sets the process's LC_NUMERIC to "C". The other categories (messages,
// character classes, collation) stay as the desktop has them. False when the
// C library refused, which it does not on the systems the program runs on.
bool UseDotNumberFormatting();

// 15 ÷ 4 as the C library formats it under the present LC_NUMERIC: "3.75",
// or "3,75" under a locale with a decimal comma.
std::string ProcessFormatted375();

}  // namespace planset
