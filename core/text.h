// Small text rules shared by every reader of the system's files.
//
// Texts here are Windows-1251 bytes (one byte, one character) unless a name
// says otherwise.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace planset {

// Removes blanks (code 32) at both ends; tabs and everything else stay.
std::string_view Trim(std::string_view text);

// The upper-cased keyword test: the upper-case form of `text` equals the
// upper-case literal `keyword`.
bool UpperEquals(std::string_view text, std::string_view keyword);

// The first `count` characters of `text` (all of it when shorter), upper-cased,
// equal `keyword`. Used for tests such as "its first eight characters
// upper-cased equal !VERSION".
bool UpperStartsWith(std::string_view text, size_t count, std::string_view keyword);

// The lines joined by `separator` ("\r" or "\r\n"), as the messages join
// theirs; an empty line stands as an empty piece.
std::string JoinLines(std::initializer_list<std::string_view> lines, std::string_view separator);

}  // namespace planset
