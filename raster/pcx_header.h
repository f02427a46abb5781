// The header of a PCX (ZSoft Paintbrush) raster: the first 128 bytes, which
// give the image window (Xmin, Ymin, Xmax, Ymax) and so its size.
#pragma once

#include <string_view>

#include "core/status.h"
#include "raster/raster_info.h"

namespace planset::raster {

inline constexpr size_t kPcxHeaderSize = 128;

// True when the file's extension is ".pcx" in any letter case.
bool IsPcxName(std::string_view path);

// The size from the header bytes (at least the first 128 bytes of the file).
// kFormat, saying what is wrong, when they are no PCX header: a short file,
// another maker byte than 10, an unknown version, encoding, bit depth or
// plane count, or a window whose maximum lies before its minimum.
Result<RasterSize> ParsePcxHeader(std::string_view bytes);

}  // namespace planset::raster
