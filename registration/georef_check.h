// A raster's own georeferencing against the registration about to be
// written: do its outer corners lie where the registration file will put
// them?
#pragma once

#include <optional>
#include <string>

#include "raster/raster_info.h"
#include "registration/sheet_settings.h"

namespace planset::raster {

// The registration about to be written: the sheet's corner and extents and
// the pixel positions of its corners.
struct SheetFrame {
  double X = 0;   // lower-left corner, northing
  double Y = 0;   // lower-left corner, easting
  double Dx = 0;  // extent along X
  double Dy = 0;  // extent along Y
  RasterSize pixels;
};

// The frame of `settings` (ReadNumber of X, Y, Dx, Dy); the pixel positions
// are `fitted` (the raster's own size) when given, else YDpi by XDpi.
SheetFrame FrameOf(const SheetSettings& settings, std::optional<RasterSize> fitted = std::nullopt);

struct GeoCheck {
  std::string source;     // "GeoTIFF", "world file"
  bool agrees = false;    // both corners within one pixel of the frame's
  double lowerLeftX = 0;  // the raster's own lower-left outer corner
  double lowerLeftY = 0;
  double upperRightX = 0;  // and its upper-right one
  double upperRightY = 0;
};

// Maps the raster's outer corners (0, height) and (width, 0) through its own
// georeferencing and compares them with the frame's lower-left (X, Y) and
// upper-right (X + Dx, Y + Dy) corners. They agree when every coordinate lies
// within one pixel of the frame (Dx / rows along X, Dy / columns along Y).
GeoCheck CheckGeoreference(const GeoReference& geo, const RasterSize& size,
                           const SheetFrame& frame);

// The main window's line: "Привязка растра (GeoTIFF) совпадает с углом." or
// "Привязка растра (world file) не совпадает с углом: её левый нижний угол
// X = 6123000, Y = 1456000, правый верхний X = 6124000, Y = 1457000".
std::string GeoLineText(const GeoCheck& check);

}  // namespace planset::raster
