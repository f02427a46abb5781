// The raster-size seam filled by the raster reader (raster/): the size from
// the raster's header, without decoding its pixels.
#include <mutex>

#include "archive/raster_size.h"
#include "raster/raster_info.h"

namespace planset::archive {

bool RasterSizeKnown() { return true; }

std::optional<PixelSize> RasterPixelSize(const std::string& rasterPath) {
  // The reader takes one call at a time; the check reads from several threads.
  static std::mutex one;
  std::lock_guard<std::mutex> lock(one);
  Result<raster::RasterSize> size = raster::ReadRasterSize(rasterPath);
  if (!size.ok()) return std::nullopt;
  return PixelSize{size.value().width, size.value().height};
}

}  // namespace planset::archive
