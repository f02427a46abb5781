/*
 * Opens GDAL with dlopen and fills one table of function pointers, which callers get only once it
 * is complete. LoadGdal runs Load a single time; Load resolves the names through Bind, registers
 * the drivers and then publishes the table through `loaded`. The outcome, table or failure text,
 * is kept in this namespace's variables and handed to each later caller.
 */
#include "archive/gdal_api.h"

#include <dlfcn.h>

#include <mutex>

#ifndef PLANSET_GDAL_LIBRARY
// A build may define another name; one without a slash is looked for along the dynamic loader's
// search path.
#define PLANSET_GDAL_LIBRARY "libgdal.so"
#endif

namespace planset::archive {
namespace {

GdalApi api;
// Stays null until every pointer is bound and the drivers are registered, so a half-filled `api`
// is never handed out.
const GdalApi* loaded = nullptr;
std::string failure;

// F is deduced from the slot, so the untyped address from dlsym takes the signature GDAL's own
// headers declare.
template <typename F>
bool Bind(void* lib, F& slot, const char* name) {
  slot = reinterpret_cast<F>(::dlsym(lib, name));
  if (!slot) failure = std::string("GDAL has no ") + name;
  return slot != nullptr;
}

void Load() {
  // RTLD_NOW makes unresolved symbols fail here, not at a later call; RTLD_LOCAL keeps GDAL's
  // symbols from resolving references in libraries loaded afterwards.
  void* lib = ::dlopen(PLANSET_GDAL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    // Read once into `e`, since dlerror clears its message when called.
    const char* e = ::dlerror();
    failure = std::string("GDAL cannot be loaded: ") + (e ? e : PLANSET_GDAL_LIBRARY);
    return;
  }
  // The chain stops at the first name not found, so `failure` names that one.
  bool ok = Bind(lib, api.AllRegister, "GDALAllRegister") &&
            Bind(lib, api.GetDriverByName, "GDALGetDriverByName") &&
            Bind(lib, api.Create, "GDALCreate") && Bind(lib, api.Close, "GDALClose") &&
            Bind(lib, api.CreateLayer, "GDALDatasetCreateLayer") &&
            Bind(lib, api.ExecuteSQL, "GDALDatasetExecuteSQL") &&
            Bind(lib, api.ReleaseResultSet, "GDALDatasetReleaseResultSet") &&
            Bind(lib, api.NewSpatialReference, "OSRNewSpatialReference") &&
            Bind(lib, api.ReleaseSpatialReference, "OSRRelease") &&
            Bind(lib, api.FieldCreate, "OGR_Fld_Create") &&
            Bind(lib, api.FieldSetWidth, "OGR_Fld_SetWidth") &&
            Bind(lib, api.FieldSetPrecision, "OGR_Fld_SetPrecision") &&
            Bind(lib, api.FieldDestroy, "OGR_Fld_Destroy") &&
            Bind(lib, api.LayerCreateField, "OGR_L_CreateField") &&
            Bind(lib, api.LayerGetDefn, "OGR_L_GetLayerDefn") &&
            Bind(lib, api.LayerCreateFeature, "OGR_L_CreateFeature") &&
            Bind(lib, api.LayerGetName, "OGR_L_GetName") &&
            Bind(lib, api.LayerGetGeometryColumn, "OGR_L_GetGeometryColumn") &&
            Bind(lib, api.LayerGetNextFeature, "OGR_L_GetNextFeature") &&
            Bind(lib, api.DefnFieldCount, "OGR_FD_GetFieldCount") &&
            Bind(lib, api.FeatureCreate, "OGR_F_Create") &&
            Bind(lib, api.FeatureDestroy, "OGR_F_Destroy") &&
            Bind(lib, api.GetFieldString, "OGR_F_GetFieldAsString") &&
            Bind(lib, api.SetFieldString, "OGR_F_SetFieldString") &&
            Bind(lib, api.SetFieldDouble, "OGR_F_SetFieldDouble") &&
            Bind(lib, api.SetFieldInteger, "OGR_F_SetFieldInteger") &&
            Bind(lib, api.SetFieldNull, "OGR_F_SetFieldNull") &&
            Bind(lib, api.SetGeometryDirectly, "OGR_F_SetGeometryDirectly") &&
            Bind(lib, api.GeometryCreate, "OGR_G_CreateGeometry") &&
            Bind(lib, api.GeometryAddPoint, "OGR_G_AddPoint_2D") &&
            Bind(lib, api.GeometryAddDirectly, "OGR_G_AddGeometryDirectly") &&
            Bind(lib, api.SetErrorHandler, "CPLSetErrorHandler") &&
            Bind(lib, api.QuietErrorHandler, "CPLQuietErrorHandler") &&
            Bind(lib, api.LastErrorMsg, "CPLGetLastErrorMsg") &&
            Bind(lib, api.LastErrorType, "CPLGetLastErrorType") &&
            Bind(lib, api.ErrorReset, "CPLErrorReset") && Bind(lib, api.ReadDir, "VSIReadDir") &&
            Bind(lib, api.DestroyList, "CSLDestroy") &&
            Bind(lib, api.MemFileBuffer, "VSIGetMemFileBuffer") &&
            Bind(lib, api.RemoveDirRecursive, "VSIRmdirRecursive");
  if (!ok) return;  // the library stays loaded: some of it may be bound
  api.AllRegister();
  // Errors are no longer printed to stderr, but LastErrorMsg can still fetch them.
  api.SetErrorHandler(api.QuietErrorHandler);
  loaded = &api;
}

}  // namespace

const GdalApi* LoadGdal(std::string* why) {
  static std::once_flag once;
  // Simultaneous first callers wait here until Load ends. A failed load also counts as done: it is
  // not tried again, and later calls get the same reason.
  std::call_once(once, Load);
  if (!loaded && why) *why = failure;
  return loaded;
}

}  // namespace planset::archive
