// The order of names as the file selection window lists them, and of paths
// as this system's own listings give them.
#pragma once

#include <string_view>

namespace planset {

// Reads the code point at `pos` of UTF-8 text and moves `pos` past it. A
// byte that does not start a well-formed sequence is returned as a value
// above the Unicode range (so it equals only itself) and consumes one byte.
char32_t NextCodePoint(std::string_view s, size_t& pos);

// Lower case for the letters a file name of this office may hold: Latin and
// Cyrillic (Ё and the other letters of U+0400..U+040F included).
char32_t FoldLetter(char32_t c);

// Natural and case-insensitive: runs of digits compare by their value
// ("2.tif" before "10.tif"), letters without regard to case; names equal
// under these rules are ordered by their bytes, so the order is total.
bool NaturalBefore(std::string_view a, std::string_view b);

// The order of paths in a listing: on Windows part by part (between "\" or
// "/") in the natural order above, as the system's own lists and the
// program's expansion of wildcards give them; elsewhere by their bytes, as
// a shell's expansion does.
bool PathBefore(std::string_view a, std::string_view b);

}  // namespace planset
