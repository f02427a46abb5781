// A spatial hash of sheet footprints by grid cell: each footprint is filed
// under every cell of one size that its bounds cover, so the footprints that
// may meet a given one are those filed under the same cells.
#pragma once

#include <atomic>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "archive/sheet_file.h"

namespace planset::archive {

class CellHash {
 public:
  // The sheets must outlive the hash. The cell side is the commonest
  // standard sheet side among them (the median extent when none is
  // standard); a footprint over very many cells is kept aside and compared
  // with all. Only sheets in metres are filed (the others are on no grid of
  // metres): neither pairing nor ForEachNear gives one in another unit.
  explicit CellHash(const std::vector<SheetFile>& sheets);

  // Calls `fn(a, b)` (a < b) once for each pair of sheets whose bounds,
  // shrunk by kTolerance, overlap.
  // `cancel`, when given and set, ends the pairing early (a stop request;
  // many sheets on one place pair up with the square of their number).
  // Within a cell the footprints are swept from west to east, so the work
  // grows with the sheets and the pairs that meet, not with the square of
  // the sheets a cell holds.
  void ForEachMeetingPair(const std::function<void(size_t, size_t)>& fn,
                          const std::atomic<bool>* cancel = nullptr) const;

  // Calls `fn(i)` once for each sheet whose bounds may meet `box`.
  void ForEachNear(const Box& box, const std::function<void(size_t)>& fn) const;

  double cellSide() const { return side_; }
  // How many pairs of bounds the last ForEachMeetingPair compared: about
  // the number of meeting pairs plus the sheets, whatever their sizes.
  size_t comparedPairs() const { return compared_; }

 private:
  struct Range {
    long long x0, y0, x1, y1;
  };
  Range CellsOf(const Box& shrunk) const;
  static uint64_t Key(long long x, long long y) {
    return (static_cast<uint64_t>(x) << 32) ^ (static_cast<uint64_t>(y) & 0xffffffffu);
  }

  const std::vector<SheetFile>& sheets_;
  double side_ = 1;
  std::vector<Box> shrunk_;
  std::unordered_map<uint64_t, std::vector<uint32_t>> cells_;
  std::vector<uint32_t> large_;
  mutable std::vector<uint32_t> seen_;  // a stamp per sheet for ForEachNear
  mutable uint32_t stamp_ = 0;
  mutable size_t compared_ = 0;
};

}  // namespace planset::archive
