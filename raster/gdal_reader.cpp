#include "raster/gdal_reader.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>

#include <dlfcn.h>

#include <mutex>

#include "raster/world_file.h"
#include "tabfile/raster_types.h"

#ifndef PLANSET_GDAL_LIBRARY
#define PLANSET_GDAL_LIBRARY "libgdal.so"
#endif

namespace planset::raster {
namespace {

// GDAL is loaded when the first raster is read, not at the start of every
// program that links the raster check: the library and the hundred others
// it needs take some 50 ms to load, which every planset-cli command would
// pay (the shift of 1,000 files takes less).
struct Gdal {
  bool loaded = false;
  std::string why;  // when not loaded
  decltype(&::CPLSetConfigOption) SetConfigOption = nullptr;
  decltype(&::GDALAllRegister) AllRegister = nullptr;
  decltype(&::CPLErrorReset) ErrorReset = nullptr;
  decltype(&::CPLPushErrorHandler) PushErrorHandler = nullptr;
  decltype(&::CPLPopErrorHandler) PopErrorHandler = nullptr;
  decltype(&::CPLQuietErrorHandler) QuietErrorHandler = nullptr;
  decltype(&::CPLGetLastErrorMsg) GetLastErrorMsg = nullptr;
  decltype(&::GDALOpenEx) OpenEx = nullptr;
  decltype(&::GDALGetDriverShortName) GetDriverShortName = nullptr;
  decltype(&::GDALGetDatasetDriver) GetDatasetDriver = nullptr;
  decltype(&::GDALGetRasterXSize) GetRasterXSize = nullptr;
  decltype(&::GDALGetRasterYSize) GetRasterYSize = nullptr;
  decltype(&::GDALGetGeoTransform) GetGeoTransform = nullptr;
  decltype(&::GDALClose) Close = nullptr;
};

template <typename F>
bool Bind(void* lib, const char* name, F& f, std::string& why) {
  f = reinterpret_cast<F>(::dlsym(lib, name));
  if (f == nullptr && why.empty()) why = std::string("в ") + PLANSET_GDAL_LIBRARY + " нет " + name;
  return f != nullptr;
}

Gdal LoadGdal() {
  Gdal g;
  void* lib = ::dlopen(PLANSET_GDAL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    const char* e = ::dlerror();
    g.why = e != nullptr ? e : "не загружается " PLANSET_GDAL_LIBRARY;
    return g;
  }
  bool ok = Bind(lib, "CPLSetConfigOption", g.SetConfigOption, g.why) &
            Bind(lib, "GDALAllRegister", g.AllRegister, g.why) &
            Bind(lib, "CPLErrorReset", g.ErrorReset, g.why) &
            Bind(lib, "CPLPushErrorHandler", g.PushErrorHandler, g.why) &
            Bind(lib, "CPLPopErrorHandler", g.PopErrorHandler, g.why) &
            Bind(lib, "CPLQuietErrorHandler", g.QuietErrorHandler, g.why) &
            Bind(lib, "CPLGetLastErrorMsg", g.GetLastErrorMsg, g.why) &
            Bind(lib, "GDALOpenEx", g.OpenEx, g.why) &
            Bind(lib, "GDALGetDriverShortName", g.GetDriverShortName, g.why) &
            Bind(lib, "GDALGetDatasetDriver", g.GetDatasetDriver, g.why) &
            Bind(lib, "GDALGetRasterXSize", g.GetRasterXSize, g.why) &
            Bind(lib, "GDALGetRasterYSize", g.GetRasterYSize, g.why) &
            Bind(lib, "GDALGetGeoTransform", g.GetGeoTransform, g.why) &
            Bind(lib, "GDALClose", g.Close, g.why);
  g.loaded = ok;
  return g;
}

// The drivers of the six raster types (PCX aside), from the table of
// raster types, ended by nullptr as GDAL wants the list.
struct DriverList {
  const char* names[kRasterKindCount + 1] = {};
  constexpr DriverList() {
    size_t n = 0;
    for (const RasterKind& k : kRasterKinds) {
      if (!k.gdalDriver.empty()) names[n++] = k.gdalDriver.data();
    }
  }
};
constexpr DriverList kDriverList;
const char* const* const kDrivers = kDriverList.names;

// The loaded library, set up once; nullptr with `why` when it cannot be.
const Gdal* SetUpGdal(std::string& why) {
  static std::once_flag once;
  static Gdal gdal;
  std::call_once(once, [] {
    gdal = LoadGdal();
    if (!gdal.loaded) return;
    // No side files are ever written (.aux.xml), and none is looked for by
    // listing the raster's directory: world files are found by name
    // (world_file.h), and a registration file beside the raster, which the
    // drivers would otherwise read, is not the raster's own georeferencing.
    // Listing the directory on each open would also cost as much as the
    // directory is large, for every raster of it.
    gdal.SetConfigOption("GDAL_PAM_ENABLED", "NO");
    gdal.SetConfigOption("GDAL_DISABLE_READDIR_ON_OPEN", "EMPTY_DIR");
    gdal.AllRegister();
  });
  why = gdal.why;
  return gdal.loaded ? &gdal : nullptr;
}

// Collects GDAL's messages instead of printing them.
class QuietErrors {
 public:
  explicit QuietErrors(const Gdal& g) : g_(g) {
    g_.ErrorReset();
    g_.PushErrorHandler(g_.QuietErrorHandler);
  }
  ~QuietErrors() { g_.PopErrorHandler(); }
  std::string Last() const {
    const char* msg = g_.GetLastErrorMsg();
    return msg != nullptr ? msg : "";
  }

 private:
  const Gdal& g_;
};

}  // namespace

bool GdalReaderAvailable() { return true; }

Status GdalReaderReady() {
  std::string why;
  if (SetUpGdal(why) == nullptr) return Status::IoError("GDAL не загружается: " + why);
  return Status::Ok();
}

Result<RasterInfo> ReadWithGdal(const std::string& path) {
  std::string why;
  const Gdal* g = SetUpGdal(why);
  if (g == nullptr) return Status::IoError("GDAL для проверки растра не загружается: " + why);
  QuietErrors errors(*g);
  // One open, by whichever of the drivers takes the file; only the GeoTIFF
  // driver knows the option (the others' warning about it is not shown).
  const char* const tiffOptions[] = {"GEOREF_SOURCES=INTERNAL", nullptr};
  GDALDatasetH ds =
      g->OpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, kDrivers, tiffOptions, nullptr);
  if (ds == nullptr) {
    const std::string reason = errors.Last();
    if (reason.empty() || reason.find("not recognized as") != std::string::npos) {
      return Status::Format("\"" + path + "\" - не растр TIFF, JPEG, GIF, TGA или BMP");
    }
    return Status::Format("\"" + path + "\" не прочитать: " + reason);
  }
  const std::string name = g->GetDriverShortName(g->GetDatasetDriver(ds));
  RasterInfo info;
  info.size = {g->GetRasterXSize(ds), g->GetRasterYSize(ds)};
  info.format = name == "BIGGIF" ? "GIF" : name;
  if (name == "GTiff") {
    GeoReference geo;
    if (g->GetGeoTransform(ds, geo.t.data()) == CE_None) {
      geo.source = "GeoTIFF";
      info.geo = geo;
    }
  }
  g->Close(ds);
  return info;
}

}  // namespace planset::raster
