// The raster-size seam in a build without the raster reader (raster/).
#include "archive/raster_size.h"

namespace planset::archive {

bool RasterSizeKnown() { return false; }

std::optional<PixelSize> RasterPixelSize(FileSystem&, const std::string&) { return std::nullopt; }

}  // namespace planset::archive
