// What a raster file says about itself: its width and height in pixels, read
// from its header without decoding its pixels, and its own georeferencing
// when it carries one (GeoTIFF tags, a world file beside it).
//
// The six raster types of the file selection dialog are read. The size comes
// from the header itself where it says plainly what it is (header_size.h:
// TIFF, JPEG, GIF, BMP, TGA; PCX by its own reader, GDAL has no PCX driver);
// GDAL reads GeoTIFF georeferencing and every header that is damaged or
// unusual. A build without GDAL reads those plain headers too; every other
// raster then fails with kUnavailable's text (RasterCheckAvailable() is
// false).
//
// Nothing here writes a file: GDAL's side files (.aux.xml) are switched off.
// The calls may be made from several threads at once: GDAL is set up once,
// each call opens its own dataset and keeps GDAL's messages to its thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/file/file.h"
#include "core/status.h"

namespace planset::raster {

struct RasterSize {
  int64_t width = 0;   // columns
  int64_t height = 0;  // rows
  bool operator==(const RasterSize&) const = default;
};

// A raster's own georeferencing as an affine transform from a pixel position
// (column, row; (0,0) the upper-left outer corner, rows counted downwards) to
// a ground point (easting, northing):
//   easting  = t[0] + column * t[1] + row * t[2]
//   northing = t[3] + column * t[4] + row * t[5]
struct GeoReference {
  std::array<double, 6> t{};
  std::string source;  // where it was found: "GeoTIFF" or "world file"

  // The ground point of a pixel position.
  double Easting(double column, double row) const { return t[0] + column * t[1] + row * t[2]; }
  double Northing(double column, double row) const { return t[3] + column * t[4] + row * t[5]; }
};

struct RasterInfo {
  RasterSize size;
  std::string format;               // "GTiff", "JPEG", "GIF", "TGA", "BMP", "PCX"
  std::optional<GeoReference> geo;  // none when the raster carries none
};

// The text of the failure of a raster that this build cannot read.
inline constexpr const char* kRasterCheckUnavailable = "проверки растров в этой сборке нет";

// False in a build without GDAL: only PCX rasters can then be read.
bool RasterCheckAvailable();

// Ok when this build, as it runs, can read the size of the raster at `path`:
// a PCX (its own reader), any raster when GDAL is built in and its library
// loads (it is loaded here if it is not yet; no file is looked at then),
// otherwise one whose header the program reads itself (header_size.h: its
// first bytes are read). A file that cannot be opened is Ok too: reading it
// will say why. Otherwise the reason: kInvalidInput with
// kRasterCheckUnavailable (a build without GDAL) or kIoError (GDAL's library
// cannot be loaded).
Status RasterReaderFor(FileSystem& fs, const std::string& path);

// Reads the raster at `path` (UTF-8) on `fs`, and a world file beside it
// there; GDAL, for the rasters it reads, opens the raster by its name
// itself. Fails with kNotFound (no such file),
// kFormat (not a raster of the six types, or a damaged header: the message
// says what was wrong), kIoError (cannot be read) or kInvalidInput with
// kRasterCheckUnavailable. A MapInfo registration file beside the raster is
// never taken for the raster's own georeferencing.
Result<RasterInfo> ReadRasterInfo(FileSystem& fs, const std::string& path);

// The size alone, as ReadRasterInfo reads it, with no look for
// georeferencing (no world file asked for, a GeoTIFF's tags not read).
Result<RasterSize> ReadRasterSize(FileSystem& fs, const std::string& path);

}  // namespace planset::raster
