// World files: the six-line text beside a raster (name.tfw, name.tifw,
// name.wld and their kin) that gives its georeferencing by the centre of its
// upper-left pixel.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "raster/raster_info.h"

namespace planset::raster {

// The world files that may stand beside `rasterPath`, in the order they are
// looked for: the extension's first and last letters and "w" (".tfw" for
// ".tif"), the extension and "w" (".tifw"), then ".wld"; each in the
// extension's own letter case, then in lower and in upper case.
std::vector<std::string> WorldFileCandidates(const std::string& rasterPath);

// The georeferencing of a world file's text: six numbers, one a line (lines
// end in CR, LF or both; blanks around a number are ignored). The transform
// is shifted by half a pixel, from the centre of the upper-left pixel to its
// outer corner. None when the text is not six numbers.
std::optional<GeoReference> ParseWorldFile(std::string_view text);

// The first world file beside the raster that exists on `fs` and can be
// read, or none.
std::optional<GeoReference> FindWorldFile(FileSystem& fs, const std::string& rasterPath);

}  // namespace planset::raster
