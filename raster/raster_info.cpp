#include "raster/raster_info.h"

#include <memory>

#include "core/fs.h"
#include "raster/gdal_reader.h"
#include "raster/header_size.h"
#include "raster/pcx_header.h"
#include "raster/world_file.h"

namespace planset::raster {
namespace {

Result<RasterSize> ReadPcxSize(ReadableFile& file) {
  std::string header(kPcxHeaderSize, '\0');
  size_t got = 0;
  while (got < header.size()) {
    Result<size_t> n = file.Read(header.data() + got, header.size() - got);
    if (!n.ok()) return n.status();
    if (n.value() == 0) break;
    got += n.value();
  }
  header.resize(got);
  return ParsePcxHeader(header);
}

bool FileIsEmpty(ReadableFile& file) {
  char byte = 0;
  Result<size_t> n = file.ReadAt(0, &byte, 1);
  return n.ok() && n.value() == 0;
}

// One open of the raster: its header read by hand where it says plainly what
// it is (header_size.h), GDAL for the rest and for GeoTIFF tags when
// `withGeo`; a world file looked for only when `withGeo`.
Result<RasterInfo> Read(FileSystem& fs, const std::string& path, bool withGeo) {
  Result<std::unique_ptr<ReadableFile>> opened = fs.OpenForReading(path);
  if (!opened.ok()) {
    if (opened.status().code() == Status::Code::kNotFound)
      return Status::NotFound("нет такого файла: " + path);
    if (IsDirectory(fs, path)) return Status::IoError("\"" + path + "\" - каталог, а не растр");
    return opened.status();
  }
  ReadableFile& file = *opened.value();
  RasterInfo info;
  if (IsPcxName(path)) {
    Result<RasterSize> size = ReadPcxSize(file);
    if (!size.ok()) return size.status();
    info.size = size.value();
    info.format = "PCX";
  } else {
    std::optional<HeaderSize> header = ReadHeaderSize(file, path);
    // An empty file is no raster of any kind: GDAL would try each of its
    // drivers on it only to say so.
    if (!header && GdalReaderAvailable() && FileIsEmpty(file)) {
      return Status::Format("\"" + path + "\" - не растр TIFF, JPEG, GIF, TGA или BMP");
    }
    if (!header || (withGeo && header->geoTiffTags)) {
      opened.value().reset();
      Result<RasterInfo> read = ReadWithGdal(path);
      if (read.ok() && withGeo && !read.value().geo) read.value().geo = FindWorldFile(fs, path);
      return read;
    }
    info.size = header->size;
    info.format = header->format;
  }
  if (withGeo) info.geo = FindWorldFile(fs, path);
  return info;
}

}  // namespace

bool RasterCheckAvailable() { return GdalReaderAvailable(); }

Status RasterReaderFor(FileSystem& fs, const std::string& path) {
  // With GDAL every type can be read: no file is looked at.
  Status gdal = GdalReaderReady();
  if (gdal.ok() || IsPcxName(path)) return Status::Ok();
  // Without it, only a header that the program reads itself.
  Result<std::unique_ptr<ReadableFile>> opened = fs.OpenForReading(path);
  if (!opened.ok()) return Status::Ok();  // the run says what is wrong with the file
  if (ReadHeaderSize(*opened.value(), path)) return Status::Ok();
  return gdal;
}

Result<RasterInfo> ReadRasterInfo(FileSystem& fs, const std::string& path) {
  return Read(fs, path, /*withGeo=*/true);
}

Result<RasterSize> ReadRasterSize(FileSystem& fs, const std::string& path) {
  Result<RasterInfo> info = Read(fs, path, /*withGeo=*/false);
  if (!info.ok()) return info.status();
  return info.value().size;
}

}  // namespace planset::raster
