/*
 * Decides, before a raster is registered, which pixel positions its file gets or whether it is
 * refused, from the raster's size and the options; the second overload reads the raster and hands
 * the outcome to the first.
 */
#include "registration/raster_press.h"

namespace planset::raster {

RasterPressPlan PlanRasterPress(const std::string& /*raster*/, const Result<RasterInfo>& info,
                                const SheetSettings& settings, const RasterCheckOptions& options) {
  RasterPressPlan plan;
  if (!info.ok()) {
    if (options.fitRaster || options.strictSize) plan.unread = info.status();
    return plan;
  }
  const SizeCheck check = CheckRasterSize(info.value().size, settings);
  // Set before the strict return, so that a refused plan still carries the check that refused it.
  if (check.departs) plan.departs = check;
  if (check.departs && options.strictSize) {
    plan.refused = true;
    return plan;
  }
  if (options.fitRaster)
    plan.pixels = RasterPixels{info.value().size.width, info.value().size.height};
  return plan;
}

RasterPressPlan PlanRasterPress(FileSystem& fs, const std::string& raster,
                                const SheetSettings& settings, const RasterCheckOptions& options) {
  return PlanRasterPress(raster, ReadRasterInfo(fs, raster), settings, options);
}

}  // namespace planset::raster
