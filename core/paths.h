// Path-text rules. Paths are UTF-8 texts; both "\" and "/" count as
// separators, so "D:\Scans\1234.tif" and "/home/scans/1234.tif" follow the
// same rules.
#pragma once

#include <string>
#include <string_view>

namespace planset {

bool IsSeparator(char c);

// The part after the last separator (the whole path when it has none).
std::string_view FileNamePart(std::string_view path);

// The directory and the name with exactly one separator between them: a
// directory that already ends in one ("C:\", "/") is followed by the name
// directly. A directory without separators gets the one it is most likely to
// use: "\" when it looks like a drive ("C:"), "/" otherwise.
std::string JoinPath(std::string_view directory, std::string_view name);

// JoinPath for a path this system makes itself (a directory's walk): on
// Windows the separator is "\" unless the directory is written with "/"
// alone; elsewhere JoinPath's.
std::string JoinNativePath(std::string_view directory, std::string_view name);

// The raster's full path from the directory and name of a file list entry.
std::string RasterPath(std::string_view directory, std::string_view name);

// The registration file's path for a raster path: in the file-name part the
// characters after the last "." become "TAB"; a name without "." loses the
// blanks at the end of the path and gets ".TAB". "TAB" is always in capitals.
// D:\Scans\1234.tif gives D:\Scans\1234.TAB.
std::string TabPathFor(std::string_view rasterPath);

}  // namespace planset
