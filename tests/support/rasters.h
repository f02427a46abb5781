// Rasters made by the tests: PCX and TGA headers written byte by byte, and,
// where the tests are built with GDAL (PLANSET_TEST_GDAL), TIFF, JPEG, GIF
// and BMP rasters written by GDAL itself, a GeoTIFF with its geotransform.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

#ifdef PLANSET_TEST_GDAL
#include <cpl_conv.h>
#include <gdal.h>
#endif

namespace planset::testsupport {

inline void PutWord(std::string& b, size_t at, unsigned v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// A PCX header of a 1-bit image with the window (xMin, yMin)-(xMax, yMax),
// followed by a few bytes of image data.
inline std::string PcxBytes(unsigned width, unsigned height, unsigned xMin = 0, unsigned yMin = 0) {
  std::string b(128, '\0');
  b[0] = 10;  // ZSoft
  b[1] = 5;   // version
  b[2] = 1;   // run-length encoded
  b[3] = 1;   // bits per pixel
  PutWord(b, 4, xMin);
  PutWord(b, 6, yMin);
  PutWord(b, 8, xMin + width - 1);
  PutWord(b, 10, yMin + height - 1);
  PutWord(b, 12, 600);
  PutWord(b, 14, 600);
  b[65] = 1;                                // planes
  PutWord(b, 66, ((width + 15) / 16) * 2);  // bytes per line, even
  PutWord(b, 68, 1);
  return b + std::string(16, '\xC1');
}

// An uncompressed 8-bit grey TGA of the given size, pixels included.
inline std::string TgaBytes(unsigned width, unsigned height) {
  std::string b(18, '\0');
  b[2] = 3;  // uncompressed grey
  PutWord(b, 12, width);
  PutWord(b, 14, height);
  b[16] = 8;
  return b + std::string(static_cast<size_t>(width) * height, '\x80');
}

#ifdef PLANSET_TEST_GDAL
// Writes a one-band byte raster of the given size by `driver` ("GTiff",
// "JPEG", "GIF", "BMP"), with `transform` as its GeoTIFF georeferencing when
// given. Returns false when GDAL could not write it.
inline bool MakeGdalRaster(const std::string& path, const char* driver, int width, int height,
                           std::optional<std::array<double, 6>> transform = std::nullopt,
                           const char* const* options = nullptr) {
  GDALAllRegister();
  GDALDriverH mem = GDALGetDriverByName("MEM");
  GDALDriverH out = GDALGetDriverByName(driver);
  if (mem == nullptr || out == nullptr) return false;
  if (std::string(driver) == "GTiff") {
    // Written directly: no image in memory first (a sparse TIFF of a whole
    // sheet is written in no time).
    GDALDatasetH ds =
        GDALCreate(out, path.c_str(), width, height, 1, GDT_Byte, const_cast<char**>(options));
    if (ds == nullptr) return false;
    if (transform) GDALSetGeoTransform(ds, transform->data());
    GDALClose(ds);
    std::error_code ec;
    std::filesystem::remove(path + ".aux.xml", ec);
    return true;
  }
  GDALDatasetH src = GDALCreate(mem, "", width, height, 1, GDT_Byte, nullptr);
  if (src == nullptr) return false;
  if (transform) GDALSetGeoTransform(src, transform->data());
  GDALDatasetH dst =
      GDALCreateCopy(out, path.c_str(), src, FALSE, const_cast<char**>(options), nullptr, nullptr);
  GDALClose(src);
  if (dst == nullptr) return false;
  GDALClose(dst);
  // A side file GDAL may leave (.aux.xml) is not part of the fixture.
  std::error_code ec;
  std::filesystem::remove(path + ".aux.xml", ec);
  return true;
}
#endif

}  // namespace planset::testsupport
