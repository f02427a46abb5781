// A raster's size read from its own header, without GDAL, where the first
// bytes say plainly what the file is: TIFF (BigTIFF too), JPEG, GIF, BMP and
// TGA. GDAL probes its drivers one after another and sets up a dataset for
// each file; the header itself holds the two numbers.
//
// Only what is plain is read here. A header that is damaged, unusual or out
// of reach (a TIFF whose first image is a reduced one, a JPEG frame that is
// neither baseline nor progressive 8-bit, a BMP stored top down, a header
// that points beyond the first MiB of the file) gives no answer, and the
// caller asks GDAL, which also says what is wrong with it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/file/file.h"
#include "raster/raster_info.h"

namespace planset::raster {

struct HeaderSize {
  RasterSize size;
  std::string format;        // as RasterInfo::format: "GTiff", "JPEG", "GIF", "BMP", "TGA"
  bool geoTiffTags = false;  // a TIFF with GeoTIFF georeferencing tags (GDAL reads those)
};

// The size from the header of `file`, opened from its start; `path` is its
// name (a TGA header, which has no mark of its own, is taken only from a
// ".tga" file). None: see above.
std::optional<HeaderSize> ReadHeaderSize(ReadableFile& file, std::string_view path);

}  // namespace planset::raster
