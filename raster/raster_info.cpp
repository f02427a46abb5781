#include "raster/raster_info.h"

#include "core/fs.h"
#include "raster/gdal_reader.h"
#include "raster/pcx_header.h"
#include "raster/world_file.h"

namespace planset::raster {
namespace {

Result<RasterInfo> ReadPcx(const std::string& path) {
  Result<std::string> header = ReadFileStart(path, kPcxHeaderSize);
  if (!header.ok()) return header.status();
  Result<RasterSize> size = ParsePcxHeader(header.value());
  if (!size.ok()) return size.status();
  RasterInfo info;
  info.size = size.value();
  info.format = "PCX";
  info.geo = FindWorldFile(path);
  return info;
}

}  // namespace

bool RasterCheckAvailable() { return GdalReaderAvailable(); }

Status RasterReaderFor(const std::string& path) {
  if (IsPcxName(path)) return Status::Ok();
  return GdalReaderReady();
}

Result<RasterInfo> ReadRasterInfo(const std::string& path) {
  if (!PathExists(path)) return Status::NotFound("no such file: " + path);
  if (IsDirectory(path)) return Status::IoError("\"" + path + "\" is a directory, not a raster");
  if (IsPcxName(path)) return ReadPcx(path);
  return ReadWithGdal(path);
}

Result<RasterSize> ReadRasterSize(const std::string& path) {
  Result<RasterInfo> info = ReadRasterInfo(path);
  if (!info.ok()) return info.status();
  return info.value().size;
}

}  // namespace planset::raster
