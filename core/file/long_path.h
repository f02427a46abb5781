// Long paths on Windows: the classic limit of a path is MAX_PATH (260
// characters with the terminator, 248 for a directory to be created); past
// it the system takes a path only in its extended-length form, "\\?\"
// before the full path. The file layer's Windows half gives every path of
// that length this form (file_windows.cpp). Compiled on every system, so
// that the conversion is tested everywhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace planset {

// From this many UTF-16 units on, the file layer uses the extended form.
inline constexpr size_t kLongPathFrom = 248;

// The extended-length form of `fullPath`, a full Windows path in UTF-16 (as
// GetFullPathNameW gives it: "." and ".." resolved): "C:\a\b" becomes
// "\\?\C:\a\b" and "\\server\share\a" becomes "\\?\UNC\server\share\a",
// forward slashes turned into backslashes (the system takes the extended
// form literally). A path shorter than kLongPathFrom, one in the extended
// or the device form already ("\\?\", "\\.\"), and one that is not full
// (relative, "C:a", "\a") come back as they are.
std::wstring ExtendedLengthPath(std::wstring_view fullPath);

}  // namespace planset
