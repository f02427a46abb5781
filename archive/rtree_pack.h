// A spatial index of the sheet index's GeoPackage built at once from all the
// footprints' boxes: the content of the three tables behind SQLite's R-tree
// (its file format: a node is a blob, the root node 1 carrying the tree's
// depth; the rowid table maps each entry to its leaf, the parent table each
// node but the root to its parent).
//
// The tree is packed by sort-tile-recursive: the boxes sorted by their
// centres across, cut into vertical slices, each slice sorted upwards and
// cut into full leaves; the same again for each level above until one node
// is left. Filling SQLite's R-tree one entry at a time takes about 7 µs an
// entry (0.7 s for 100,000 sheets); packing takes a few milliseconds, and the
// tree answers queries at least as well (its leaves are full and do not
// overlap within a slice).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace planset::archive {

struct RTreeBox {
  int64_t id = 0;  // the feature's id
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
};

struct PackedRTree {
  // Node number and blob (each `nodeBytes` long); node 1 is the root.
  std::vector<std::pair<int64_t, std::string>> nodes;
  // Entry id and its leaf's node number.
  std::vector<std::pair<int64_t, int64_t>> rowids;
  // Node number and its parent's, for every node but the root.
  std::vector<std::pair<int64_t, int64_t>> parents;
};

// The tree of `boxes` in nodes of `nodeBytes` (the length of the empty root
// blob SQLite made: 4 bytes of header, then cells of 24 bytes; at least two
// cells). Coordinates are stored as SQLite stores them: single precision,
// minima rounded down and maxima up. No boxes: the empty root alone.
PackedRTree PackRTree(std::vector<RTreeBox> boxes, size_t nodeBytes);

// SQLite's rounding of an R-tree's bounds to single precision.
float RTreeValueDown(double d);
float RTreeValueUp(double d);

}  // namespace planset::archive
