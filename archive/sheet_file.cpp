/*
 * Builds a SheetFile from one registration file's lines. Both entry points hand the lines to a
 * RasterTabReader and its result to SheetOf, which copies the fields and, when there is no fault,
 * calls PlaceSheet. PlaceSheet fits the pixel-to-ground map, measures its misses through Residuals
 * and derives footprint, bounds and standard side. It changes the sheet in place, so it can run
 * again once the raster's size is set.
 */
#include "archive/sheet_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

#include "core/encoding.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/text.h"
#include "registration/sheet_grid.h"

namespace planset::archive {
namespace {

bool Near(double a, double b) { return std::abs(a - b) <= kTolerance; }

// The reader's outcome as a sheet.
SheetFile SheetOf(const std::string& tabPath, RasterTab tab) {
  SheetFile sheet;
  sheet.tabPath = tabPath;
  sheet.toolsRefusal = std::move(tab.toolsRefusal);
  sheet.units = std::move(tab.units);
  sheet.metres = tab.metres;
  if (!tab.rasterName.empty()) {
    sheet.rasterName = std::move(tab.rasterName);
    sheet.rasterPath = RasterPathFor(tabPath, sheet.rasterName);
  }
  // The raster name is already filled in here, so a refused or unreadable file still shows it.
  if (!tab.fault.empty()) {
    sheet.kind = tab.notRaster ? SheetFile::Kind::kRefused : SheetFile::Kind::kUnreadable;
    sheet.reason = std::move(tab.fault);
    return sheet;
  }
  sheet.points.reserve(tab.points.size());
  for (const RasterTabPoint& p : tab.points) {
    sheet.points.push_back({{p.x, p.y}, p.column, p.row});
    sheet.pointLines.push_back(p.line);
  }
  // Set before PlaceSheet, which may lower the kind to kUnreadable but never sets kSheet itself.
  sheet.kind = SheetFile::Kind::kSheet;
  PlaceSheet(sheet);
  return sheet;
}

// The map of two points: upright, each axis scaled on its own. None when
// they share a column or a row.
std::optional<Affine> TwoPointMap(const ControlPair& p, const ControlPair& q) {
  // Guards the divisions below, which use these two differences.
  if (p.column == q.column || p.row == q.row) return std::nullopt;
  Affine a;
  // Columns 0 and 1000 at eastings 5000 and 5500 give a1 = 0.5 and a0 = 5000; rows 0 and 1000 at
  // northings 9000 and 8500 give b2 = -0.5.
  a.a1 = (q.ground.x - p.ground.x) / (q.column - p.column);
  a.b2 = (q.ground.y - p.ground.y) / (q.row - p.row);
  a.a0 = p.ground.x - p.column * a.a1;
  a.b0 = p.ground.y - p.row * a.b2;
  return a;
}

// How far `fit` misses the points, pixels (see SheetFile::residual).
void Residuals(SheetFile& sheet) {
  const Affine& f = sheet.fit;
  const double det = f.a1 * f.b2 - f.a2 * f.b1;
  sheet.affine = true;
  sheet.residual = 0;
  sheet.residualPoint = 0;
  if (det == 0) return;
  for (size_t i = 0; i < sheet.points.size(); ++i) {
    const ControlPair& p = sheet.points[i];
    const double gx = p.ground.x - f.a0, gy = p.ground.y - f.b0;
    // The inverse of the map takes the ground point back to pixels, so the misses come out in
    // pixels whatever the ground unit.
    const double column = (f.b2 * gx - f.a2 * gy) / det;
    const double row = (f.a1 * gy - f.b1 * gx) / det;
    const double dc = column - p.column, dr = row - p.row;
    // Tested per axis, not on the distance: misses of 0.2 and 0.2 keep `affine` true though the
    // residual is 0.28.
    if (std::abs(dc) > kPixelTolerance || std::abs(dr) > kPixelTolerance) sheet.affine = false;
    const double d = std::hypot(dc, dr);
    if (d > sheet.residual) sheet.residual = d, sheet.residualPoint = i;
  }
}

}  // namespace

int ScaleOfSide(int side) {
  switch (side) {
    case 250:
      return 500;
    case 500:
      return 1000;
    case 1000:
      return 2000;
    case 2000:
      return 5000;
    default:
      return 0;
  }
}

std::string RasterPathFor(const std::string& tabPath, const std::string& rasterName) {
  std::string name = rasterName;
  // Must come first: the tests and the file-name split below then deal with one separator only.
  std::replace(name.begin(), name.end(), '\\', '/');
  if (!name.empty() && name[0] == '/') return name;
  std::string_view tabName = FileNamePart(tabPath);
  // Keeps its trailing separator, so the name can be appended directly; empty for a bare file
  // name.
  std::string dir = tabPath.substr(0, tabPath.size() - tabName.size());
  if (name.size() >= 2 && name[1] == ':') name = std::string(FileNamePart(name));
  return dir + name;
}

void PlaceSheet(SheetFile& sheet) {
  double maxColumn = 0, maxRow = 0;
  bool left = false, top = false;
  for (const ControlPair& p : sheet.points) {
    maxColumn = std::max(maxColumn, p.column);
    maxRow = std::max(maxRow, p.row);
    // Half a pixel of slack counts as lying on the edge.
    left = left || std::abs(p.column) <= 0.5;
    top = top || std::abs(p.row) <= 0.5;
  }
  sheet.pointsAtEdges = left && top;
  sheet.width = sheet.pointsWidth = maxColumn;
  sheet.height = sheet.pointsHeight = maxRow;
  if (sheet.rasterSize && sheet.rasterSize->width > 0 && sheet.rasterSize->height > 0) {
    sheet.width = static_cast<double>(sheet.rasterSize->width);
    sheet.height = static_cast<double>(sheet.rasterSize->height);
  }
  std::optional<Affine> fit = sheet.points.size() == 2
                                  ? TwoPointMap(sheet.points[0], sheet.points[1])
                                  : FitAffine(sheet.points);
  if (!fit || sheet.width <= 0 || sheet.height <= 0) {
    sheet.kind = SheetFile::Kind::kUnreadable;
    sheet.reason = "пиксельные координаты точек привязки лежат на одной прямой";
    return;
  }
  sheet.fit = *fit;
  Residuals(sheet);
  const double w = sheet.width, h = sheet.height;
  sheet.footprint = {fit->Map(0, 0), fit->Map(w, 0), fit->Map(w, h), fit->Map(0, h)};
  Box b = BoundsOf(sheet.footprint);
  // Geodetic X is the northing, so the map's y bounds go to cornerX and dx, its x bounds to
  // cornerY and dy.
  sheet.cornerX = b.minY;
  sheet.cornerY = b.minX;
  sheet.dx = b.maxY - b.minY;
  sheet.dy = b.maxX - b.minX;
  sheet.metresPerPixel = sheet.dy / w;
  // Upright: the image's columns run along the easting, its rows along the
  // northing.
  const bool upright = std::abs(fit->a2 * h) <= kTolerance && std::abs(fit->b1 * w) <= kTolerance;
  sheet.standardSide = 0;
  if (upright && sheet.metres) {
    for (const SheetScale& scale : kSheetScales) {
      const int side = scale.sheetMetres;
      // Both extents must agree with the same side: 500.006 by 499.995 gives 500, 500 by 250
      // leaves 0.
      if (Near(sheet.dx, side) && Near(sheet.dy, side)) sheet.standardSide = side;
    }
  }
}

SheetFile ReadSheetFile(FileSystem& fs, const std::string& tabPath, LineReader& reader) {
  Status st = reader.Open(fs, tabPath);
  if (!st.ok()) {
    // The kind stays at its default, kUnreadable.
    SheetFile s;
    s.tabPath = tabPath;
    s.reason = "не открыть: " + st.message();
    return s;
  }
  // One reader a thread: its header lines keep their storage from file to file.
  thread_local RasterTabReader tab;
  std::string_view view;
  while (reader.NextView(view)) tab.Line(view);
  // NextView returns false at the end and on an error alike; only the status tells them apart.
  st = reader.status();
  reader.Close();
  if (!st.ok()) {
    SheetFile s;
    s.tabPath = tabPath;
    s.reason = "ошибка чтения: " + st.message();
    return s;
  }
  return SheetOf(tabPath, tab.Finish());
}

SheetFile SheetFromLines(const std::string& tabPath, const std::vector<std::string>& lines) {
  return SheetOf(tabPath, ReadRasterTabLines(lines));
}

}  // namespace planset::archive
