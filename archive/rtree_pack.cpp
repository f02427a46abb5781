/*
 * Builds an R-tree in the node format of SQLite's rtree module from a whole set of boxes at once,
 * instead of inserting them one by one. The boxes are rounded outwards to floats and tiled into
 * leaves, and each level's enclosing boxes are tiled again until a single root is left. Only then
 * are nodes numbered from the root down and written as blobs, since a parent's cells need the
 * numbers of its children.
 */
#include "archive/rtree_pack.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace planset::archive {
namespace {

constexpr size_t kHeaderBytes = 4;
constexpr size_t kCellBytes = 8 + 4 * 4;  // the id, then min x, max x, min y, max y

struct Cell {
  int64_t ref = 0;  // a leaf's: the entry's id; above: the child node's place in its level
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
  // Halved before adding, so that the sum of two large floats cannot overflow.
  float CentreX() const { return minX / 2 + maxX / 2; }
  float CentreY() const { return minY / 2 + maxY / 2; }
};

using Node = std::vector<Cell>;

// The next level up: `cells` tiled into nodes of at most `capacity` cells.
std::vector<Node> Tile(std::vector<Cell> cells, size_t capacity) {
  // With 1000 cells and a capacity of 51 this gives 20 nodes, 5 slices and 255 cells a slice. The
  // cells are cut by x into slices of 255, 255, 255 and 235, and each slice by y into 5 nodes.
  const size_t nodes = (cells.size() + capacity - 1) / capacity;
  const auto slices = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(nodes))));
  const size_t perSlice = slices * capacity;
  std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
    // Equal centres are ordered by ref, because std::sort keeps no order among equals and the tree
    // could otherwise differ between libraries.
    return a.CentreX() != b.CentreX() ? a.CentreX() < b.CentreX() : a.ref < b.ref;
  });
  std::vector<Node> out;
  out.reserve(nodes + slices);
  for (size_t from = 0; from < cells.size(); from += perSlice) {
    const auto begin = cells.begin() + static_cast<std::ptrdiff_t>(from);
    const auto end =
        cells.begin() + static_cast<std::ptrdiff_t>(std::min(cells.size(), from + perSlice));
    std::sort(begin, end, [](const Cell& a, const Cell& b) {
      return a.CentreY() != b.CentreY() ? a.CentreY() < b.CentreY() : a.ref < b.ref;
    });
    // The step is cut to what is left of the slice, since moving an iterator past the end of the
    // vector is undefined.
    for (auto at = begin; at < end;
         at += std::min<std::ptrdiff_t>(end - at, static_cast<std::ptrdiff_t>(capacity))) {
      out.emplace_back(
          at, at + std::min<std::ptrdiff_t>(end - at, static_cast<std::ptrdiff_t>(capacity)));
    }
  }
  return out;
}

// `node` must not be empty. Tile makes no empty nodes, and the empty leaf of a tree without boxes
// is already the root, so it never gets here.
Cell Enclosing(const Node& node, int64_t ref) {
  Cell c = node.front();
  c.ref = ref;
  for (const Cell& e : node) {
    c.minX = std::min(c.minX, e.minX);
    c.maxX = std::max(c.maxX, e.maxX);
    c.minY = std::min(c.minY, e.minY);
    c.maxY = std::max(c.maxY, e.maxY);
  }
  return c;
}

void PutBigEndian(std::string& blob, size_t at, uint64_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) {
    blob[at + i] = static_cast<char>((value >> (8 * (bytes - 1 - i))) & 0xff);
  }
}

}  // namespace

// The float nearest to d may lie above it, and a box's lower bound must not. Then d is moved down
// by 2^-23 of itself, about one float step, and converted again; for a negative d, down means away
// from zero.
float RTreeValueDown(double d) {
  constexpr double kTowards = 1.0 - 1.0 / 8388608.0;
  constexpr double kAway = 1.0 + 1.0 / 8388608.0;
  float f = static_cast<float>(d);
  if (f > d) f = static_cast<float>(d * (d < 0 ? kAway : kTowards));
  return f;
}

// The mirror of RTreeValueDown, for upper bounds. 16777217 has no float of its own and converts to
// 16777216, which is too low, so the result is 16777220.
float RTreeValueUp(double d) {
  constexpr double kTowards = 1.0 - 1.0 / 8388608.0;
  constexpr double kAway = 1.0 + 1.0 / 8388608.0;
  float f = static_cast<float>(d);
  if (f < d) f = static_cast<float>(d * (d < 0 ? kTowards : kAway));
  return f;
}

PackedRTree PackRTree(std::vector<RTreeBox> boxes, size_t nodeBytes) {
  // A node of 1228 bytes holds (1228 - 4) / 24 = 51 cells. nodeBytes must leave room for at least
  // two, or the levels above would never shrink to one root.
  const size_t capacity = (nodeBytes - kHeaderBytes) / kCellBytes;
  PackedRTree out;
  // The levels from the leaves up; a cell above the leaves refers to its
  // child by the child's place in the level below.
  std::vector<std::vector<Node>> levels;
  {
    std::vector<Cell> leaves;
    leaves.reserve(boxes.size());
    for (const RTreeBox& b : boxes) {
      leaves.push_back({b.id, RTreeValueDown(b.minX), RTreeValueUp(b.maxX), RTreeValueDown(b.minY),
                        RTreeValueUp(b.maxY)});
    }
    // SQLite's tree has a root even when empty, so no boxes still give one node with no cells.
    levels.push_back(leaves.empty() ? std::vector<Node>{Node{}}
                                    : Tile(std::move(leaves), capacity));
  }
  while (levels.back().size() > 1) {
    std::vector<Cell> up;
    up.reserve(levels.back().size());
    for (size_t i = 0; i < levels.back().size(); ++i) {
      up.push_back(Enclosing(levels.back()[i], static_cast<int64_t>(i)));
    }
    levels.push_back(Tile(std::move(up), capacity));
  }
  // Node numbers from the root down: the root 1, then each level in order.
  std::vector<std::vector<int64_t>> numbers(levels.size());
  int64_t next = 1;
  for (size_t l = levels.size(); l-- > 0;) {
    for (size_t i = 0; i < levels[l].size(); ++i) numbers[l].push_back(next++);
  }
  const size_t depth = levels.size() - 1;
  for (size_t l = levels.size(); l-- > 0;) {
    for (size_t i = 0; i < levels[l].size(); ++i) {
      const Node& node = levels[l][i];
      const int64_t number = numbers[l][i];
      std::string blob(nodeBytes, '\0');
      // Only the root carries the depth, 0 when it is itself a leaf; in other nodes these two
      // bytes stay zero.
      if (number == 1) PutBigEndian(blob, 0, depth, 2);
      PutBigEndian(blob, 2, node.size(), 2);
      size_t at = kHeaderBytes;
      for (const Cell& c : node) {
        // A leaf's ref is already the entry's id. Higher up it is a place in the level below,
        // which survived Tile's sorting with its cell and is turned into a node number here.
        const int64_t ref = l == 0 ? c.ref : numbers[l - 1][static_cast<size_t>(c.ref)];
        PutBigEndian(blob, at, static_cast<uint64_t>(ref), 8);
        PutBigEndian(blob, at + 8, std::bit_cast<uint32_t>(c.minX), 4);
        PutBigEndian(blob, at + 12, std::bit_cast<uint32_t>(c.maxX), 4);
        PutBigEndian(blob, at + 16, std::bit_cast<uint32_t>(c.minY), 4);
        PutBigEndian(blob, at + 20, std::bit_cast<uint32_t>(c.maxY), 4);
        at += kCellBytes;
        if (l == 0) {
          out.rowids.emplace_back(ref, number);
        } else {
          out.parents.emplace_back(ref, number);
        }
      }
      out.nodes.emplace_back(number, std::move(blob));
    }
  }
  // Tiling has scattered the ids over the leaves; sorting brings the pairs into the order of their
  // first member.
  std::sort(out.rowids.begin(), out.rowids.end());
  std::sort(out.parents.begin(), out.parents.end());
  return out;
}

}  // namespace planset::archive
