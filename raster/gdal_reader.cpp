#include "raster/gdal_reader.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>

#include <mutex>

#include "raster/world_file.h"

namespace planset::raster {
namespace {

// The drivers of the six raster types (PCX aside). BIGGIF rather than GIF:
// the GIF driver decodes the whole image when it opens it, BIGGIF only when
// pixels are asked for.
const char* const kDrivers[] = {"GTiff", "JPEG", "BIGGIF", "TGA", "BMP", nullptr};

void SetUpGdal() {
  static std::once_flag once;
  std::call_once(once, [] {
    // No side files are ever written (.aux.xml), and none is looked for by
    // listing the raster's directory: world files are found by name
    // (world_file.h), and a registration file beside the raster, which the
    // drivers would otherwise read, is not the raster's own georeferencing.
    // Listing the directory on each open would also cost as much as the
    // directory is large, for every raster of it.
    CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
    CPLSetConfigOption("GDAL_DISABLE_READDIR_ON_OPEN", "EMPTY_DIR");
    GDALAllRegister();
  });
}

// Collects GDAL's messages instead of printing them.
class QuietErrors {
 public:
  QuietErrors() {
    CPLErrorReset();
    CPLPushErrorHandler(CPLQuietErrorHandler);
  }
  ~QuietErrors() { CPLPopErrorHandler(); }
  std::string Last() const {
    const char* msg = CPLGetLastErrorMsg();
    return msg != nullptr ? msg : "";
  }
};

}  // namespace

bool GdalReaderAvailable() { return true; }

Result<RasterInfo> ReadWithGdal(const std::string& path) {
  SetUpGdal();
  QuietErrors errors;
  // One open, by whichever of the drivers takes the file; only the GeoTIFF
  // driver knows the option (the others' warning about it is not shown).
  const char* const tiffOptions[] = {"GEOREF_SOURCES=INTERNAL", nullptr};
  GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, kDrivers, tiffOptions, nullptr);
  if (ds == nullptr) {
    std::string why = errors.Last();
    if (why.empty() || why.find("not recognized as") != std::string::npos) {
      return Status::Format("\"" + path + "\" is no TIFF, JPEG, GIF, TGA or BMP raster");
    }
    return Status::Format("\"" + path + "\" cannot be read: " + why);
  }
  const std::string name = GDALGetDriverShortName(GDALGetDatasetDriver(ds));
  RasterInfo info;
  info.size = {GDALGetRasterXSize(ds), GDALGetRasterYSize(ds)};
  info.format = name == "BIGGIF" ? "GIF" : name;
  if (name == "GTiff") {
    GeoReference g;
    if (GDALGetGeoTransform(ds, g.t.data()) == CE_None) {
      g.source = "GeoTIFF";
      info.geo = g;
    }
  }
  GDALClose(ds);
  if (!info.geo) info.geo = FindWorldFile(path);
  return info;
}

}  // namespace planset::raster
