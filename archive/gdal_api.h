// The part of GDAL's C interface that the sheet index uses, reached through
// dlopen at the first index written: programs that never write an index
// (every other command of planset-cli, the window program until it saves an
// index) do not load GDAL and its hundred libraries at start.
#pragma once

#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <string>

namespace planset::archive {

struct GdalApi {
  decltype(&::GDALAllRegister) AllRegister;
  decltype(&::GDALGetDriverByName) GetDriverByName;
  decltype(&::GDALCreate) Create;
  decltype(&::GDALClose) Close;
  decltype(&::GDALDatasetCreateLayer) CreateLayer;
  decltype(&::GDALDatasetExecuteSQL) ExecuteSQL;
  decltype(&::GDALDatasetReleaseResultSet) ReleaseResultSet;
  decltype(&::OSRNewSpatialReference) NewSpatialReference;
  decltype(&::OSRRelease) ReleaseSpatialReference;
  decltype(&::OGR_Fld_Create) FieldCreate;
  decltype(&::OGR_Fld_SetWidth) FieldSetWidth;
  decltype(&::OGR_Fld_SetPrecision) FieldSetPrecision;
  decltype(&::OGR_Fld_Destroy) FieldDestroy;
  decltype(&::OGR_L_CreateField) LayerCreateField;
  decltype(&::OGR_L_GetLayerDefn) LayerGetDefn;
  decltype(&::OGR_L_CreateFeature) LayerCreateFeature;
  decltype(&::OGR_L_GetName) LayerGetName;
  decltype(&::OGR_L_GetGeometryColumn) LayerGetGeometryColumn;
  decltype(&::OGR_L_GetNextFeature) LayerGetNextFeature;
  decltype(&::OGR_FD_GetFieldCount) DefnFieldCount;
  decltype(&::OGR_F_Create) FeatureCreate;
  decltype(&::OGR_F_Destroy) FeatureDestroy;
  decltype(&::OGR_F_GetFieldAsString) GetFieldString;
  decltype(&::OGR_F_SetFieldString) SetFieldString;
  decltype(&::OGR_F_SetFieldDouble) SetFieldDouble;
  decltype(&::OGR_F_SetFieldInteger) SetFieldInteger;
  decltype(&::OGR_F_SetFieldNull) SetFieldNull;
  decltype(&::OGR_F_SetGeometryDirectly) SetGeometryDirectly;
  decltype(&::OGR_G_CreateGeometry) GeometryCreate;
  decltype(&::OGR_G_AddPoint_2D) GeometryAddPoint;
  decltype(&::OGR_G_AddGeometryDirectly) GeometryAddDirectly;
  decltype(&::CPLSetErrorHandler) SetErrorHandler;
  decltype(&::CPLQuietErrorHandler) QuietErrorHandler;
  decltype(&::CPLGetLastErrorMsg) LastErrorMsg;
  decltype(&::CPLGetLastErrorType) LastErrorType;
  decltype(&::CPLErrorReset) ErrorReset;
  // GDAL's files in memory (/vsimem/), for an index made without writing.
  decltype(&::VSIReadDir) ReadDir;
  decltype(&::CSLDestroy) DestroyList;
  decltype(&::VSIGetMemFileBuffer) MemFileBuffer;
  decltype(&::VSIRmdirRecursive) RemoveDirRecursive;
};

// GDAL, loaded and registered once (thread-safe); nullptr when it cannot be
// loaded, `why` then says why.
const GdalApi* LoadGdal(std::string* why);

}  // namespace planset::archive
