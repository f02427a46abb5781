// The features of the sheet index's GeoPackage, written through SQLite
// itself into the GeoPackage that OGR made empty.
//
// OGR makes the file: its tables, the layer with its fields, the spatial
// index (the R-tree of GeoPackage's extension with its triggers) and the
// triggers that keep the layer's feature count. Its writing of features, one
// by one through its feature objects, took 3 µs a sheet; here the sheets are
// rows of a prepared statement of 64 rows (about 1 µs a sheet), their values
// made in a thread ahead, the geometry the GeoPackage's binary (the header
// "GP", version 0, little-endian, the box of the footprint, srs_id 0; then
// the polygon as WKB), the same bytes OGR writes for it. The spatial index is
// packed at once from the footprints (archive/rtree_pack.h), with the
// triggers of the spatial index and of the feature count set aside while the
// rows are written and made again, from their own SQL, afterwards; the
// layer's box in gpkg_contents and its count in gpkg_ogr_contents are what
// OGR writes at its close. SQLite's own check of the R-tree (rtreecheck) must
// pass before the file is the index.
//
// All of it in memory: the file's bytes in, the filled file's bytes out.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "archive/archive_check.h"
#include "core/status.h"
#include "core/stop_request.h"

namespace planset::archive {

// The columns of the layer, in the order of its fields after the geometry.
inline constexpr const char* kIndexColumns[] = {
    "raster", "tab_path", "corner_x", "corner_y", "dx",       "dy",   "m_per_px",
    "px_w",   "px_h",     "raster_w", "raster_h", "problems", "codes"};

// `text` in SQLite's quotes: a name in double ones ("), a text in single
// ones ('), each quote inside doubled.
std::string SqlQuoted(std::string_view text, char quote);

// The filled file: its bytes, and SQLite's check of its R-tree, which runs
// beside whatever the caller does with the bytes meanwhile.
class FilledGeoPackage {
 public:
  virtual ~FilledGeoPackage() = default;
  // Valid as long as the object is.
  virtual std::string_view bytes() const = 0;
  // Waits for the check: Ok when it passed, else kIoError with SQLite's
  // words. The bytes are not the index before it has passed.
  virtual Status Checked() = 0;
};

// `geoPackage` (the bytes of the empty file OGR made) with the sheets of
// `report` as the rows of `table` (feature ids 1, 2, ... in the order of the
// sheets), the geometry in `geometryColumn`. kIoError with SQLite's words
// when SQLite refuses; `stopped` set (and nothing given) when `stop` asked,
// every kStopEvery sheets.
Result<std::unique_ptr<FilledGeoPackage>> FillGeoPackage(std::string geoPackage,
                                                         const std::string& table,
                                                         const std::string& geometryColumn,
                                                         const ArchiveReport& report,
                                                         const StopToken& stop, bool& stopped);

}  // namespace planset::archive
