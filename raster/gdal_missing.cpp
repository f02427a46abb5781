// The raster reader of a build without GDAL: only PCX, which raster_info.cpp
// reads itself, can be checked.
#include "raster/gdal_reader.h"

namespace planset::raster {

bool GdalReaderAvailable() { return false; }

Status GdalReaderReady() { return Status::InvalidInput(kRasterCheckUnavailable); }

Result<RasterInfo> ReadWithGdal(const std::string&) {
  return Status::InvalidInput(kRasterCheckUnavailable);
}

}  // namespace planset::raster
