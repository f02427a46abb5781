// One registration file of an archive read as a sheet: its raster name, its
// control points and the footprint that follows from them.
//
// Reading is RasterTabReader's (tabfile/raster_tab.h): every raster
// registration file that GDAL takes as its raster's georeferencing, in any
// character set, with two or more control points. The footprint is the
// image's four corners mapped as GDAL maps them: two points give an upright
// map (each axis scaled on its own), three or more the least-squares affine
// map. When that map misses a point by more than a quarter of a pixel along
// a row or a column (a turned or rubber-sheeted scan, which GDAL keeps as
// bare control points), the footprint is still the least-squares one and
// `residual` says how far it misses.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archive/geometry.h"
#include "archive/raster_size.h"
#include "core/textfile.h"
#include "tabfile/raster_tab.h"

namespace planset::archive {

// Agreement of coordinates, metres: corners, extents and the grid are
// compared to within 1 cm.
inline constexpr double kTolerance = 0.01;
// Pixels: an affine map that misses a control point by more than this along
// a row or a column does not fit the points (GDAL's rule too).
inline constexpr double kPixelTolerance = 0.25;

struct SheetFile {
  enum class Kind {
    kSheet,       // a raster registration file with four or more control points
    kRefused,     // no raster table at all (a data table); `reason` says why
    kUnreadable,  // a raster table that is no usable sheet: `reason` names the line and why
  };
  Kind kind = Kind::kUnreadable;
  std::string reason;  // UTF-8, Russian; empty for a sheet

  std::string tabPath;     // UTF-8, as found
  std::string rasterName;  // UTF-8: the name between the quotes of line 6 (also
                           // for a refused file when its line 6 has one)
  std::string rasterPath;  // UTF-8: where that name puts the raster

  std::vector<ControlPair> points;
  std::vector<size_t> pointLines;  // the line of each point, 1-based
  std::string units = "m";         // the unit of the ground coordinates, as the file names it
  bool metres = true;
  // The lines the bulk tools' header test refuses (empty when they take the
  // file), "строка 3 «!charset WindowsLatin1»".
  std::string toolsRefusal;
  Affine fit;
  // How far the affine map misses the control points, pixels: the largest
  // distance between a point's pixel position and where the map puts its
  // ground point, and that point's index; `affine` false when it misses one
  // by more than kPixelTolerance along a row or a column.
  bool affine = true;
  double residual = 0;
  size_t residualPoint = 0;
  double width = 0;         // pixels: the raster's own size when known, else
  double height = 0;        // the largest column and row of the control points
  double pointsWidth = 0;   // the largest column and row of the control points:
  double pointsHeight = 0;  // the size the registration gives the raster
  // Some point lies on the image's left edge and some on its top edge (as
  // in the system's own files, whose points are the image's corners): only
  // then do the largest column and row say how large the raster is.
  bool pointsAtEdges = false;
  std::optional<PixelSize> rasterSize;  // from RasterPixelSize, when known
  Polygon footprint;                    // the image's corners (0,0), (W,0), (W,H), (0,H) mapped

  // The footprint's bounds in the geodetic names: the lower-left corner
  // (X northing, Y easting) and the extents along X and along Y.
  double cornerX = 0, cornerY = 0;
  double dx = 0, dy = 0;
  double metresPerPixel = 0;  // dy / width
  // The standard sheet side (250, 500, 1000, 2000 m) when the footprint is
  // an upright square of that side, else 0.
  int standardSide = 0;
};

// The scale denominator of a standard sheet side (500, 1000, 2000, 5000);
// 0 for any other side.
int ScaleOfSide(int side);

// Where a File line's raster name puts the raster, for a registration file at
// `tabPath`: the name relative to the file's directory, "\" read as "/"; a
// name with a drive ("D:\scans\a.tif") by its file-name part in that
// directory; an absolute "/" path as it is.
std::string RasterPathFor(const std::string& tabPath, const std::string& rasterName);

// Reads the registration file at `tabPath` through `reader` (opened and
// closed here; one reader serves many files). A file that cannot be opened
// or read is kUnreadable with the reason. Never fails otherwise.
SheetFile ReadSheetFile(FileSystem& fs, const std::string& tabPath, LineReader& reader);

// The same for lines held in memory (bytes, without terminators).
SheetFile SheetFromLines(const std::string& tabPath, const std::vector<std::string>& lines);

// Gives `sheet` its footprint, bounds and standard side from its points and
// size (called by the readers; again after `rasterSize` was set). A sheet
// whose points cannot be fitted becomes kUnreadable.
void PlaceSheet(SheetFile& sheet);

}  // namespace planset::archive
