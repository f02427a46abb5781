/*
 * Fits a map from pixels to ground and measures, clips and bounds polygons, with free functions
 * that share no state. FitAffine sums up the normal equations of least squares and has Solve3
 * solve them once for each ground axis. ConvexIntersection first turns both polygons
 * counter-clockwise, because it reads the sign of Cross as inside or outside.
 */
#include "archive/geometry.h"

#include <algorithm>
#include <cmath>

namespace planset::archive {
namespace {

// Solves the 3x3 system m * v = r by Cramer's rule; none when singular
// (relative to the size of its entries).
std::optional<std::array<double, 3>> Solve3(const std::array<std::array<double, 3>, 3>& m,
                                            const std::array<double, 3>& r) {
  auto det = [](const std::array<std::array<double, 3>, 3>& a) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  const double d = det(m);
  double scale = 0;
  for (const auto& row : m) {
    for (double v : row) scale = std::max(scale, std::abs(v));
  }
  // The determinant sums products of three entries, hence the cube: with every entry doubled both
  // sides grow eightfold and the verdict stays the same.
  if (scale == 0 || std::abs(d) <= 1e-12 * scale * scale * scale) return std::nullopt;
  std::array<double, 3> v{};
  for (size_t c = 0; c < 3; ++c) {
    auto mc = m;
    for (size_t r2 = 0; r2 < 3; ++r2) mc[r2][c] = r[r2];
    v[c] = det(mc) / d;
  }
  return v;
}

// Twice the signed area of the triangle o, a, b: positive when b lies left of the way from o to a.
// For (0,0), (1,0), (0,1) it is 1.
double Cross(GroundPoint o, GroundPoint a, GroundPoint b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The corners in counter-clockwise order.
Polygon CounterClockwise(Polygon p) {
  double s = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const GroundPoint& a = p[i];
    const GroundPoint& b = p[(i + 1) % p.size()];
    s += a.x * b.y - b.x * a.y;
  }
  // `s` is twice the signed area, negative for a clockwise polygon.
  if (s < 0) std::reverse(p.begin(), p.end());
  return p;
}

}  // namespace

std::optional<Affine> FitAffine(std::span<const ControlPair> points) {
  if (points.size() < 3) return std::nullopt;
  // Centred on the first point so that coordinates of millions of metres do
  // not swallow the digits of the fit.
  const ControlPair& o = points[0];
  std::array<std::array<double, 3>, 3> m{};
  std::array<double, 3> rx{}, ry{};
  for (const ControlPair& p : points) {
    // The row of the design matrix for this point; `m` gathers its products with itself, `rx` and
    // `ry` those with the ground offsets.
    const double u[3] = {1, p.column - o.column, p.row - o.row};
    const double gx = p.ground.x - o.ground.x;
    const double gy = p.ground.y - o.ground.y;
    for (size_t i = 0; i < 3; ++i) {
      for (size_t j = 0; j < 3; ++j) m[i][j] += u[i] * u[j];
      rx[i] += u[i] * gx;
      ry[i] += u[i] * gy;
    }
  }
  auto a = Solve3(m, rx);
  auto b = Solve3(m, ry);
  if (!a || !b) return std::nullopt;
  Affine f;
  f.a1 = (*a)[1];
  f.a2 = (*a)[2];
  f.b1 = (*b)[1];
  f.b2 = (*b)[2];
  // Takes the centring back out. With o at column 10 and ground x 1000, a1 = 2 and the other terms
  // 0, a0 is 1000 - 20 = 980, and column 10 maps to 1000 again.
  f.a0 = o.ground.x + (*a)[0] - f.a1 * o.column - f.a2 * o.row;
  f.b0 = o.ground.y + (*b)[0] - f.b1 * o.column - f.b2 * o.row;
  return f;
}

double PolygonArea(const Polygon& polygon) {
  if (polygon.size() < 3) return 0;
  const GroundPoint& o = polygon[0];
  double s = 0;
  // A fan of triangles from the first corner. The signs are kept until the end, so that triangles
  // turning the other way at a concave corner are subtracted.
  for (size_t i = 1; i + 1 < polygon.size(); ++i) s += Cross(o, polygon[i], polygon[i + 1]);
  return std::abs(s) / 2;
}

Polygon ConvexIntersection(const Polygon& a, const Polygon& b) {
  // Sutherland-Hodgman: `a` clipped by every edge of `b`, both
  // counter-clockwise.
  Polygon out = CounterClockwise(a);
  const Polygon clip = CounterClockwise(b);
  for (size_t i = 0; i < clip.size() && !out.empty(); ++i) {
    const GroundPoint e0 = clip[i];
    const GroundPoint e1 = clip[(i + 1) % clip.size()];
    Polygon in;
    in.swap(out);
    for (size_t j = 0; j < in.size(); ++j) {
      const GroundPoint p = in[j];
      const GroundPoint q = in[(j + 1) % in.size()];
      const double dp = Cross(e0, e1, p);
      const double dq = Cross(e0, e1, q);
      if (dp >= 0) out.push_back(p);
      if ((dp >= 0) != (dq >= 0)) {
        // One distance is negative and the other is not, so the divisor is never 0. For dp = 3 and
        // dq = -1, t is 0.75. A corner exactly on the edge may be added twice, which leaves the
        // area as it is.
        const double t = dp / (dp - dq);
        out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
      }
    }
  }
  return out;
}

// An empty polygon gives the default box, all zeros.
Box BoundsOf(const Polygon& polygon) {
  Box b;
  if (polygon.empty()) return b;
  b.minX = b.maxX = polygon[0].x;
  b.minY = b.maxY = polygon[0].y;
  for (const GroundPoint& p : polygon) {
    b.minX = std::min(b.minX, p.x);
    b.maxX = std::max(b.maxX, p.x);
    b.minY = std::min(b.minY, p.y);
    b.maxY = std::max(b.maxY, p.y);
  }
  return b;
}

}  // namespace planset::archive
