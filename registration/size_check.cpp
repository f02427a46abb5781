/*
 * Compares a raster's real size with the pixel counts derived from the sheet settings and words
 * the outcome in Russian for the main window. CheckRasterSize gathers the differences and, for a
 * raster that departs, tries the other resolutions; SizeLineText turns its result into text.
 * ReadFailureLineText stands apart and words the case where no size could be read.
 */
#include "registration/size_check.h"

#include <cmath>
#include <cstdlib>

#include "core/numbers.h"
#include "registration/sheet_grid.h"

namespace planset::raster {
namespace {

int64_t Count(const std::string& text) { return static_cast<int64_t>(ReadNumber(text)); }

// With an expected count of 0 the per cent is given as 0, though WithinTolerance still makes the
// raster depart unless its own count is 0 too.
double Percent(int64_t difference, int64_t expected) {
  return expected == 0 ? 0.0
                       : 100.0 * static_cast<double>(difference) / static_cast<double>(expected);
}

// A signed figure: "+19", "-111", "0".
std::string Signed(int64_t v) {
  std::string text = IntText(v);
  if (v > 0) text.insert(text.begin(), '+');
  return text;
}

// A signed per cent with at most two decimals: "+0.16", "-50", "0".
std::string SignedPercent(double p) {
  const double r = std::round(p * 100.0) / 100.0;
  // A value such as -0.001 rounds to negative zero; the plain 0.0 keeps a minus sign out of the
  // text.
  std::string text = NumberText(r == 0 ? 0.0 : r);
  if (r > 0) text.insert(text.begin(), '+');
  return text;
}

}  // namespace

RasterSize SheetPixelCounts(const SheetSettings& settings) {
  // Width is taken from YDpi and height from XDpi. SheetPixelCountsAt crosses Dy and Dx the same
  // way, and the two must agree.
  return {Count(settings.YDpi()), Count(settings.XDpi())};
}

RasterSize SheetPixelCountsAt(const SheetSettings& settings, int dpi) {
  if (settings.sheetMetres() == 0 || settings.sizeDivisor() == 0) return {};
  auto count = [&](const std::string& extent) {
    double q = static_cast<double>(SheetPixelsFor(dpi)) /
               static_cast<double>(settings.sheetMetres()) * ReadNumber(extent) /
               static_cast<double>(settings.sizeDivisor());
    return static_cast<int64_t>(std::floor(q));
  };
  return {count(settings.Dy()), count(settings.Dx())};
}

// For 11811 expected pixels the limit is 59.055, so a difference of 59 passes and 60 does not.
bool WithinTolerance(int64_t actual, int64_t expected) {
  return static_cast<double>(std::llabs(actual - expected)) <=
         kSizeTolerance * static_cast<double>(expected);
}

SizeCheck CheckRasterSize(const RasterSize& raster, const SheetSettings& settings) {
  SizeCheck c;
  c.raster = raster;
  c.sheet = SheetPixelCounts(settings);
  c.widthDifference = raster.width - c.sheet.width;
  c.heightDifference = raster.height - c.sheet.height;
  c.widthPercent = Percent(c.widthDifference, c.sheet.width);
  c.heightPercent = Percent(c.heightDifference, c.sheet.height);
  c.departs = !WithinTolerance(raster.width, c.sheet.width) ||
              !WithinTolerance(raster.height, c.sheet.height);
  if (c.departs) {
    for (const SheetResolution& r : kSheetResolutions) {
      const int dpi = r.dpi;
      if (dpi == settings.chosenResolution()) continue;
      RasterSize at = SheetPixelCountsAt(settings, dpi);
      // With 600 dpi chosen, a 5906 × 5906 raster departs from an 11811 × 11811 sheet but fits the
      // 300 dpi counts, so likeDpi becomes 300. The width test keeps a zero count from matching an
      // empty raster.
      if (at.width > 0 && WithinTolerance(raster.width, at.width) &&
          WithinTolerance(raster.height, at.height)) {
        c.likeDpi = dpi;
        break;
      }
    }
  }
  return c;
}

std::string SizeLineText(const SizeCheck& c) {
  std::string text = "Растр " + IntText(c.raster.width) + " × " + IntText(c.raster.height);
  if (!c.departs) return text;
  text += ", отличие " + Signed(c.widthDifference) + " × " + Signed(c.heightDifference) +
          " пикс. (" + SignedPercent(c.widthPercent) + " % × " + SignedPercent(c.heightPercent) +
          " %)";
  if (c.likeDpi) text += ", похоже на " + IntText(*c.likeDpi) + " Dpi";
  return text;
}

std::string ReadFailureLineText(const Status& status) {
  if (status.message() == kRasterCheckUnavailable)
    return "Проверка растра недоступна в этой сборке";
  if (status.code() == Status::Code::kNotFound) return "Растр не найден";
  // The reasons in the window's words; the reader's detail is the command
  // line's.
  const std::string& m = status.message();
  // This test and the next go by the message's exact wording. They come before the kFormat test so
  // that the more exact reason wins over the general one.
  if (m.rfind("GDAL для проверки растра не загружается", 0) == 0 ||
      m.rfind("GDAL не загружается", 0) == 0) {
    return "Проверка растра недоступна: не загружена библиотека GDAL";
  }
  if (m.find(" - каталог, а не") != std::string::npos)
    return "Растр не прочитан: это папка, а не файл";
  if (status.code() == Status::Code::kFormat) {
    return "Растр не прочитан: это не растр TIFF, JPEG, GIF, TGA, BMP или PCX, или файл повреждён";
  }
  return "Растр не прочитан: ошибка чтения файла";
}

}  // namespace planset::raster
