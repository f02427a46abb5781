// One registration file of an archive read as a sheet: its raster name, its
// control points and the footprint that follows from them.
//
// Reading follows the tools' rules for registration files: Windows-1251
// lines ending at CR LF or a lone CR; the seven-line header test
// (RasterHeaderTest); the raster name between the first and the last double
// quote of line 6; every further line whose trimmed text begins with "(" is a
// control point, split as the tools split it (SplitControlPoint), with its
// pixel position read from the pair in parentheses that follows. A file with
// four or more control points is a sheet; MapInfo's files (indented lines,
// another !version, another letter case) are read like the system's own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archive/geometry.h"
#include "archive/raster_size.h"
#include "core/textfile.h"

namespace planset::archive {

// Agreement of coordinates, metres: corners, extents and the grid are
// compared to within 1 cm.
inline constexpr double kTolerance = 0.01;

struct SheetFile {
  enum class Kind {
    kSheet,       // a raster registration file with four or more control points
    kRefused,     // the header test refuses it; `reason` says which lines fail
    kUnreadable,  // not a usable sheet for another `reason` (too few points, ...)
  };
  Kind kind = Kind::kUnreadable;
  std::string reason;      // UTF-8, Russian; empty for a sheet

  std::string tabPath;     // UTF-8, as found
  std::string rasterName;  // UTF-8: the name between the quotes of line 6 (also
                           // for a refused file when its line 6 has one)
  std::string rasterPath;  // UTF-8: where that name puts the raster

  std::vector<ControlPair> points;
  Affine fit;
  double width = 0;        // pixels: the raster's own size when known, else
  double height = 0;       // the largest column and row of the control points
  double pointsWidth = 0;  // the largest column and row of the control points:
  double pointsHeight = 0; // the size the registration gives the raster
  std::optional<PixelSize> rasterSize;  // from RasterPixelSize, when known
  Polygon footprint;       // the image's corners (0,0), (W,0), (W,H), (0,H) mapped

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
SheetFile ReadSheetFile(const std::string& tabPath, LineReader& reader);

// The same for lines held in memory (Windows-1251, without terminators).
SheetFile SheetFromLines(const std::string& tabPath, const std::vector<std::string>& lines);

// Gives `sheet` its footprint, bounds and standard side from its points and
// size (called by the readers; again after `rasterSize` was set). A sheet
// whose points cannot be fitted becomes kUnreadable.
void PlaceSheet(SheetFile& sheet);

}  // namespace planset::archive
