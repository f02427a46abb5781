/*
 * Compares where a raster's own georeferencing puts its corners with where the registration will
 * put them. FrameOf turns the sheet's texts into numbers, CheckGeoreference sets the mapped
 * corners against that frame, and GeoLineText words the result. X, the northing, goes with pixel
 * rows and Y, the easting, with columns.
 */
#include "registration/georef_check.h"

#include <cmath>

#include "core/numbers.h"

namespace planset::raster {

SheetFrame FrameOf(const SheetSettings& settings, std::optional<RasterSize> fitted) {
  SheetFrame f;
  f.X = ReadNumber(settings.X());
  f.Y = ReadNumber(settings.Y());
  f.Dx = ReadNumber(settings.Dx());
  f.Dy = ReadNumber(settings.Dy());
  // Width comes from YDpi and height from XDpi, since Y runs along the columns; the casts drop a
  // fraction.
  f.pixels = fitted ? *fitted
                    : RasterSize{static_cast<int64_t>(ReadNumber(settings.YDpi())),
                                 static_cast<int64_t>(ReadNumber(settings.XDpi()))};
  return f;
}

GeoCheck CheckGeoreference(const GeoReference& geo, const RasterSize& size,
                           const SheetFrame& frame) {
  GeoCheck c;
  c.source = geo.source;
  const double w = static_cast<double>(size.width), h = static_cast<double>(size.height);
  c.lowerLeftX = geo.Northing(0, h);
  c.lowerLeftY = geo.Easting(0, h);
  c.upperRightX = geo.Northing(w, 0);
  c.upperRightY = geo.Easting(w, 0);
  // One pixel on the ground: Dx = 1000 over 4000 rows gives 0.25. A frame without pixels gets 0,
  // which leaves only the 1e-9 for rounding.
  const double alongX =
      frame.pixels.height > 0 ? frame.Dx / static_cast<double>(frame.pixels.height) : 0;
  const double alongY =
      frame.pixels.width > 0 ? frame.Dy / static_cast<double>(frame.pixels.width) : 0;
  auto near = [](double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance + 1e-9;
  };
  c.agrees = near(c.lowerLeftX, frame.X, alongX) && near(c.lowerLeftY, frame.Y, alongY) &&
             near(c.upperRightX, frame.X + frame.Dx, alongX) &&
             near(c.upperRightY, frame.Y + frame.Dy, alongY);
  return c;
}

std::string GeoLineText(const GeoCheck& c) {
  std::string text = "Привязка растра (" + c.source + ") ";
  if (c.agrees) return text + "совпадает с углом.";
  // Rounds to thousandths: 6123000.12345 gives 6123000.123.
  auto metres = [](double v) { return NumberText(std::round(v * 1000.0) / 1000.0); };
  return text + "не совпадает с углом: её левый нижний угол X = " + metres(c.lowerLeftX) +
         ", Y = " + metres(c.lowerLeftY) + ", правый верхний X = " + metres(c.upperRightX) +
         ", Y = " + metres(c.upperRightY);
}

}  // namespace planset::raster
