// What the raster check adds to one press of the registration button (in the
// window and in `planset-cli register`): the raster's real size read, a note
// when it departs from the sheet by more than 0.5 %, and with the options
// the file's pixel positions at the raster's real corners (fit) or the
// raster refused (strict).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "raster/raster_info.h"
#include "registration/registration_session.h"
#include "registration/sheet_settings.h"
#include "registration/size_check.h"

namespace planset::raster {

struct RasterCheckOptions {
  // The registration file's pixel positions are the raster's real width and
  // height; the ground corners stay the sheet's.
  bool fitRaster = false;
  // A raster whose size departs from the sheet by more than 0.5 % is not
  // registered.
  bool strictSize = false;
};

struct RasterPressPlan {
  // The pixel positions for the file; none: the sheet's YDpi by XDpi.
  std::optional<RasterPixels> pixels;
  // True: the raster is not to be registered (strict, and its size departs).
  bool refused = false;
  // The check of a raster whose size departs from the sheet (registered or,
  // strict, refused); none when it does not depart or was not read.
  std::optional<SizeCheck> departs;
  // Why the raster could not be read, with one of the options (without them
  // the check is advice, and a raster that cannot be read is registered as
  // always); ok otherwise.
  Status unread;
};

// The plan for `info`, the outcome of reading the raster at `raster` (a
// raster that cannot be read is registered with the sheet's pixel counts).
RasterPressPlan PlanRasterPress(const std::string& raster, const Result<RasterInfo>& info,
                                const SheetSettings& settings, const RasterCheckOptions& options);

// The same, reading the raster on `fs` first.
RasterPressPlan PlanRasterPress(FileSystem& fs, const std::string& raster,
                                const SheetSettings& settings, const RasterCheckOptions& options);

}  // namespace planset::raster
