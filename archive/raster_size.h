// The raster-size seam of the archive check: the size in pixels of a raster
// image, read from the image itself.
//
// The archive check asks this one function for every sheet's raster. The
// raster reader (raster/) fills it in where it is built
// (raster_size_raster.cpp); without it (raster_size_none.cpp) no size is
// known: the footprints are then taken from the registration files' pixel
// positions alone, the raster-size columns of the index stay empty and no
// raster is reported for a size that departs from its registration. A raster
// whose size cannot be read is treated the same way.
#pragma once

#include <optional>
#include <string>

#include "core/file/file.h"

namespace planset::archive {

struct PixelSize {
  long long width = 0;   // columns
  long long height = 0;  // rows
};

// True when RasterPixelSize can tell sizes in this build.
bool RasterSizeKnown();

// The size of the raster at `rasterPath` (UTF-8) on `fs`; none when it cannot be
// told (no raster-size module, an unreadable image). Safe to call from any
// thread.
std::optional<PixelSize> RasterPixelSize(FileSystem& fs, const std::string& rasterPath);

}  // namespace planset::archive
