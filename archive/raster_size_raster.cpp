// The raster-size seam filled by the raster reader (raster/): the size from
// the raster's header, without decoding its pixels.
#include "archive/raster_size.h"
#include "raster/raster_info.h"

namespace planset::archive {

bool RasterSizeKnown() { return true; }

std::optional<PixelSize> RasterPixelSize(FileSystem& fs, const std::string& rasterPath) {
  // Called from the check's reading threads at once (raster_info.h allows it).
  Result<raster::RasterSize> size = raster::ReadRasterSize(fs, rasterPath);
  if (!size.ok()) return std::nullopt;
  return PixelSize{size.value().width, size.value().height};
}

}  // namespace planset::archive
