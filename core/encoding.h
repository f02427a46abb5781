// Windows-1251 text and Unicode.
//
// Every file the system reads or writes is 8-bit Windows-1251 text, and the
// logic works on those bytes (one byte, one character). File names and the
// texts shown to the operator are Unicode, held as UTF-8. These two calls are
// the only bridge between the two.
//
// The mapping covers all 256 bytes one to one (the byte 0x98, which the code
// page leaves unassigned, maps to U+0098), so a line read from a file and
// converted to Unicode and back is the same bytes.
#pragma once

#include <string>
#include <string_view>

#include "core/status.h"

namespace planset {

// Windows-1251 bytes to UTF-8. Never fails.
std::string Cp1251ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1251 bytes. Fails with kInvalidInput, naming the first
// offending character, when the text holds a character the code page cannot
// hold or is not valid UTF-8.
Result<std::string> Utf8ToCp1251(std::string_view utf8);

// Windows-1251 upper case of one byte (Latin and Cyrillic letters).
char UpperCp1251(char c);
// Windows-1251 upper case of a text.
std::string UpperCp1251(std::string_view text);

}  // namespace planset
