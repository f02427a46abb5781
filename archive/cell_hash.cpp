#include "archive/cell_hash.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>

namespace planset::archive {
namespace {

constexpr long long kLargeCells = 4096;

Box Shrunk(const Polygon& footprint) {
  Box b = BoundsOf(footprint);
  b.minX += kTolerance;
  b.minY += kTolerance;
  b.maxX -= kTolerance;
  b.maxY -= kTolerance;
  return b;
}

bool Meet(const Box& a, const Box& b) {
  return a.minX < b.maxX && b.minX < a.maxX && a.minY < b.maxY && b.minY < a.maxY;
}

}  // namespace

CellHash::CellHash(const std::vector<SheetFile>& sheets) : sheets_(sheets) {
  std::map<int, size_t> sides;
  std::vector<double> extents;
  for (const SheetFile& s : sheets) {
    if (s.standardSide) ++sides[s.standardSide];
    extents.push_back(std::max(s.dx, s.dy));
  }
  if (!sides.empty()) {
    side_ = std::max_element(sides.begin(), sides.end(), [](auto& a, auto& b) {
              return a.second < b.second;
            })->first;
  } else if (!extents.empty()) {
    std::nth_element(extents.begin(),
                     extents.begin() + static_cast<std::ptrdiff_t>(extents.size() / 2),
                     extents.end());
    side_ = std::max(1.0, extents[extents.size() / 2]);
  }
  shrunk_.reserve(sheets.size());
  seen_.assign(sheets.size(), 0);
  for (size_t i = 0; i < sheets.size(); ++i) {
    shrunk_.push_back(Shrunk(sheets[i].footprint));
    // A footprint in degrees (or another unit) is not on the metres' grid:
    // it meets no sheet in metres and is no pair of the overlap search. All
    // of an archive's would lie in one cell of a few hundred metres.
    if (!sheets[i].metres) continue;
    Range r = CellsOf(shrunk_.back());
    if ((r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1) > kLargeCells) {
      large_.push_back(static_cast<uint32_t>(i));
      continue;
    }
    for (long long x = r.x0; x <= r.x1; ++x) {
      for (long long y = r.y0; y <= r.y1; ++y)
        cells_[Key(x, y)].push_back(static_cast<uint32_t>(i));
    }
  }
}

CellHash::Range CellHash::CellsOf(const Box& b) const {
  auto cell = [&](double v) { return static_cast<long long>(std::floor(v / side_)); };
  Range r{cell(b.minX), cell(b.minY), cell(b.maxX), cell(b.maxY)};
  r.x1 = std::max(r.x1, r.x0);
  r.y1 = std::max(r.y1, r.y0);
  return r;
}

void CellHash::ForEachMeetingPair(const std::function<void(size_t, size_t)>& fn,
                                  const std::atomic<bool>* cancel) const {
  auto cell = [&](double v) { return static_cast<long long>(std::floor(v / side_)); };
  auto cancelled = [cancel] {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
  };
  compared_ = 0;
  // In each cell the footprints are taken from west to east: a footprint
  // is compared only with those that start before it ends, not with every
  // other of the cell (thousands of small sheets in one cell, sheets in
  // degrees on a grid of metres, would pair up with the square of their
  // number).
  std::vector<uint32_t> order;
  for (const auto& [key, list] : cells_) {
    order.assign(list.begin(), list.end());
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      return shrunk_[a].minX < shrunk_[b].minX || (shrunk_[a].minX == shrunk_[b].minX && a < b);
    });
    for (size_t p = 0; p < order.size(); ++p) {
      if (cancelled()) return;
      const Box& a = shrunk_[order[p]];
      for (size_t q = p + 1; q < order.size(); ++q) {
        const Box& b = shrunk_[order[q]];
        if (b.minX >= a.maxX) break;  // this one and every later one start east of `a`
        ++compared_;
        if (!Meet(a, b)) continue;
        // Reported in the one cell that holds the lower-left corner of the
        // common bounds.
        const long long cx = cell(std::max(a.minX, b.minX));
        const long long cy = cell(std::max(a.minY, b.minY));
        if (Key(cx, cy) != key) continue;
        fn(std::min(order[p], order[q]), std::max(order[p], order[q]));
      }
    }
  }
  std::vector<char> isLarge(sheets_.size(), 0);
  for (uint32_t i : large_) isLarge[i] = 1;
  for (size_t p = 0; p < large_.size(); ++p) {
    if (cancelled()) return;
    for (size_t i = 0; i < sheets_.size(); ++i) {
      if (i == large_[p] || (isLarge[i] && i < large_[p]) || !sheets_[i].metres) continue;
      ++compared_;
      if (Meet(shrunk_[large_[p]], shrunk_[i]))
        fn(std::min<size_t>(i, large_[p]), std::max<size_t>(i, large_[p]));
    }
  }
}

void CellHash::ForEachNear(const Box& box, const std::function<void(size_t)>& fn) const {
  ++stamp_;
  Range r = CellsOf(box);
  for (long long x = r.x0; x <= r.x1; ++x) {
    for (long long y = r.y0; y <= r.y1; ++y) {
      auto it = cells_.find(Key(x, y));
      if (it == cells_.end()) continue;
      for (uint32_t i : it->second) {
        if (seen_[i] == stamp_) continue;
        seen_[i] = stamp_;
        if (Meet(shrunk_[i], box)) fn(i);
      }
    }
  }
  for (uint32_t i : large_) {
    if (Meet(shrunk_[i], box)) fn(i);
  }
}

}  // namespace planset::archive
