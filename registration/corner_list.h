// A list of rasters with their corners, for registering a whole archive in
// one run: one raster a line, its path, X, Y and optionally Dx, Dy.
//
// The fields are separated by tabs, or else by ";", or else by "," — the
// first line that holds a tab or a ";" decides for the whole list. A field
// may be quoted ("..." with "" for a quote), so that "6123000,5" can stand in
// a comma-separated list. A decimal point may be "." or ",". The first line
// is a header, and skipped, when its X and Y fields are not numbers. Empty
// lines are skipped. The file is UTF-8 when it reads as such, else
// Windows-1251. A relative raster path is taken from the list's directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file/file.h"
#include "core/status.h"

namespace planset::raster {

struct CornerListEntry {
  int line = 0;                       // counted from 1
  std::string raster;                 // UTF-8 path
  std::string x, y;                   // the corner, as plain numbers with "."
  std::optional<std::string> dx, dy;  // the extents, both or neither
};

struct LineProblem {
  int line = 0;
  std::string reason;
};

struct CornerList {
  std::vector<CornerListEntry> entries;
  std::vector<LineProblem> problems;  // one a bad line, in line order
};

// Takes the lines of a list apart. `baseDirectory` is put before relative
// paths (empty: they stay as they are). Each bad line gives one problem: a
// wrong number of fields (3 or 5 are wanted), an empty path, a field that is
// not a number, an extent that is not greater than 0.
CornerList ParseCornerList(const std::vector<std::string>& lines, std::string_view baseDirectory);

// Reads the list at `path` (lines end in CR LF, LF or CR). Fails only when
// the file cannot be read; a line whose raster is no existing file is a
// problem ("no such file").
Result<CornerList> ReadCornerList(FileSystem& fs, const std::string& path);

}  // namespace planset::raster
