// The raster's real size against the sheet's pixel counts: YDpi (columns)
// by XDpi (rows) of the sheet settings. A raster departs from its sheet when
// its width or its height differs by more than 0.5 % of the sheet's; a
// raster that departs but lies within 0.5 % of the sheet at another of the
// four resolutions was most likely scanned at that one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "raster/raster_info.h"
#include "registration/sheet_settings.h"

namespace planset::raster {

inline constexpr double kSizeTolerance = 0.005;

// The sheet's pixel counts as the registration file writes them: YDpi by
// XDpi (read with ReadNumber).
RasterSize SheetPixelCounts(const SheetSettings& settings);

// The pixel counts the sheet of `settings` would have at `dpi` (200, 300,
// 600 or 800), its extents Dx, Dy unchanged: PixelCount with that
// resolution's pixels across 50 cm.
RasterSize SheetPixelCountsAt(const SheetSettings& settings, int dpi);

// True when `actual` lies within 0.5 % of `expected` (both 0 counts as equal).
bool WithinTolerance(int64_t actual, int64_t expected);

struct SizeCheck {
  RasterSize raster;
  RasterSize sheet;
  int64_t widthDifference = 0;  // raster minus sheet, pixels
  int64_t heightDifference = 0;
  double widthPercent = 0;  // the difference in per cent of the sheet's count
  double heightPercent = 0;
  bool departs = false;        // more than 0.5 % in width or height
  std::optional<int> likeDpi;  // departs, but matches the sheet at this resolution
};

SizeCheck CheckRasterSize(const RasterSize& raster, const SheetSettings& settings);

// The main window's line: "Растр 11790 × 11830", and when the raster
// departs the differences in pixels and per cent and, when one fits, the
// resolution it looks like: "Растр 5906 × 5906, отличие -5905 × -5905 пикс.
// (-50 % × -50 %), похоже на 300 Dpi".
std::string SizeLineText(const SizeCheck& check);

// The main window's line for a raster whose size could not be read:
// "Проверка растра недоступна в этой сборке" (a build without GDAL), "Растр
// не найден", or "Растр не прочитан: " and the reason in Russian (not a
// raster of the known types or damaged, a directory, a read error).
std::string ReadFailureLineText(const Status& status);

}  // namespace planset::raster
