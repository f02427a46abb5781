// The raster-size seam while the raster-size module is not in the build.
#include "archive/raster_size.h"

namespace planset::archive {

bool RasterSizeKnown() { return false; }

std::optional<PixelSize> RasterPixelSize(const std::string&) { return std::nullopt; }

}  // namespace planset::archive
