// The GDAL half of the raster reader (gdal_reader.cpp), or its stand-in in a
// build without GDAL (gdal_missing.cpp). Internal to raster/.
#pragma once

#include <string>

#include "raster/raster_info.h"

namespace planset::raster {

bool GdalReaderAvailable();

// Ok when GDAL is built in and its library loads (it is loaded here, once,
// if it is not yet); otherwise why no TIFF, JPEG, GIF, TGA or BMP raster can
// be read.
Status GdalReaderReady();

// A TIFF, JPEG, GIF, TGA or BMP raster: its size from its header; its
// georeferencing from its GeoTIFF tags (a world file beside it is the
// caller's to look for). GDAL opens the file itself. The path exists and is
// no directory. Without GDAL: kInvalidInput with
// kRasterCheckUnavailable.
Result<RasterInfo> ReadWithGdal(const std::string& path);

}  // namespace planset::raster
