// Plane geometry of sheet footprints: the affine fit of control points, the
// footprint polygon, its area and the overlap of two footprints.
//
// Ground points are in MapInfo's order: x the easting (the main window's
// Y), y the northing (X), metres. Pixel positions are (column, row) from the
// image's upper-left corner.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace planset::archive {

struct GroundPoint {
  double x = 0;  // easting
  double y = 0;  // northing
};

// One control point of a registration file.
struct ControlPair {
  GroundPoint ground;
  double column = 0;
  double row = 0;
};

// ground.x = a0 + a1 * column + a2 * row; ground.y = b0 + b1 * column + b2 * row.
struct Affine {
  double a0 = 0, a1 = 0, a2 = 0;
  double b0 = 0, b1 = 0, b2 = 0;
  GroundPoint Map(double column, double row) const {
    return {a0 + a1 * column + a2 * row, b0 + b1 * column + b2 * row};
  }
};

// The least-squares affine map of the pixel positions onto the ground points
// (exact for three points and for the four corners of a rectangle). None
// when fewer than three points are given or their pixel positions lie on one
// line.
std::optional<Affine> FitAffine(std::span<const ControlPair> points);

// A convex polygon, its corners in order (either turning sense).
using Polygon = std::vector<GroundPoint>;

// The area of a simple polygon (shoelace), always >= 0.
double PolygonArea(const Polygon& polygon);

// The common part of two convex polygons (empty when they do not meet).
Polygon ConvexIntersection(const Polygon& a, const Polygon& b);

struct Box {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
};
Box BoundsOf(const Polygon& polygon);

}  // namespace planset::archive
