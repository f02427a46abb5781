#include "registration/raster_press.h"

#include "registration/size_check.h"

namespace planset::raster {

RasterPressPlan PlanRasterPress(const std::string& raster, const Result<RasterInfo>& info,
                                const SheetSettings& settings, const RasterCheckOptions& options) {
  RasterPressPlan plan;
  if (!info.ok()) {
    if (options.fitRaster || options.strictSize) {
      plan.notes.push_back(raster + ": size not checked: " + info.status().message());
    }
    return plan;
  }
  const SizeCheck check = CheckRasterSize(info.value().size, settings);
  if (check.departs) plan.notes.push_back(SizeNoteText(raster, check));
  if (check.departs && options.strictSize) {
    plan.refused = true;
    plan.notes.push_back("refused: " + raster + " (--strict-size: its size departs from the sheet by more than 0.5 %)");
    return plan;
  }
  if (options.fitRaster) plan.pixels = RasterPixels{info.value().size.width, info.value().size.height};
  return plan;
}

RasterPressPlan PlanRasterPress(const std::string& raster, const SheetSettings& settings,
                                const RasterCheckOptions& options) {
  return PlanRasterPress(raster, ReadRasterInfo(raster), settings, options);
}

}  // namespace planset::raster
