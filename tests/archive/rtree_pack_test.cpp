// The packed R-tree read back as SQLite reads its tables: every entry in
// exactly one leaf and named there by the rowid table, every node's box
// inside its parent's cell, all leaves at the depth the root says, no node
// over its capacity, and the parent table naming each node's parent.
#include "archive/rtree_pack.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <set>

namespace planset::archive {
namespace {

constexpr size_t kNodeBytes = 1228;  // SQLite's node of a 4096-byte page: 51 cells
constexpr size_t kCapacity = 51;

struct ReadCell {
  int64_t ref;
  float minX, maxX, minY, maxY;
};

uint64_t BigEndian(const std::string& blob, size_t at, size_t bytes) {
  uint64_t v = 0;
  for (size_t i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(blob[at + i]);
  return v;
}

std::vector<ReadCell> Cells(const std::string& blob) {
  std::vector<ReadCell> out;
  const size_t count = BigEndian(blob, 2, 2);
  for (size_t c = 0; c < count; ++c) {
    const size_t at = 4 + 24 * c;
    auto f = [&](size_t off) {
      return std::bit_cast<float>(static_cast<uint32_t>(BigEndian(blob, at + off, 4)));
    };
    out.push_back({static_cast<int64_t>(BigEndian(blob, at, 8)), f(8), f(12), f(16), f(20)});
  }
  return out;
}

// A grid of sheets of 250 m, with every seventh far away in degrees, as an
// archive of mixed files gives them; ids from 1 in the order given.
std::vector<RTreeBox> Boxes(size_t n) {
  std::vector<RTreeBox> out;
  for (size_t i = 0; i < n; ++i) {
    double x = 1400000.0 + 250.0 * static_cast<double>(i % 40);
    double y = 6000000.0 + 250.0 * static_cast<double>(i / 40);
    double side = 250;
    if (i % 7 == 6) {
      x = 37 + static_cast<double>(i % 40) / 100;
      y = 55 + static_cast<double>(i / 40) / 100;
      side = 0.01;
    }
    out.push_back({static_cast<int64_t>(i + 1), x, x + side, y, y + side});
  }
  return out;
}

TEST(RTreePack, TheTreeHoldsEveryBoxOnceUnderItsParents) {
  // Empty, one leaf, a full leaf, one over, a full two-level tree, one over.
  for (size_t n : {size_t{0}, size_t{1}, kCapacity, kCapacity + 1, kCapacity * kCapacity,
                   kCapacity * kCapacity + 1, size_t{20000}}) {
    SCOPED_TRACE(n);
    const std::vector<RTreeBox> boxes = Boxes(n);
    const PackedRTree tree = PackRTree(boxes, kNodeBytes);
    std::map<int64_t, std::string> nodes;
    for (const auto& [number, blob] : tree.nodes) {
      EXPECT_EQ(blob.size(), kNodeBytes);
      EXPECT_TRUE(nodes.emplace(number, blob).second) << "node " << number << " twice";
    }
    ASSERT_TRUE(nodes.contains(1));
    const size_t depth = BigEndian(nodes[1], 0, 2);
    const size_t expectedDepth =
        n <= kCapacity ? 0 : static_cast<size_t>(std::ceil(std::log(n) / std::log(kCapacity))) - 1;
    EXPECT_EQ(depth, expectedDepth);
    const std::map<int64_t, int64_t> rowids(tree.rowids.begin(), tree.rowids.end());
    const std::map<int64_t, int64_t> parents(tree.parents.begin(), tree.parents.end());
    EXPECT_EQ(rowids.size(), n);
    EXPECT_EQ(parents.size(), nodes.size() - 1);
    EXPECT_FALSE(parents.contains(1));

    // Down from the root: each cell's box holds its child's cells.
    std::map<int64_t, RTreeBox> found;
    std::set<int64_t> reached;
    struct Visit {
      int64_t node;
      size_t level;
      ReadCell bounds;
    };
    std::vector<Visit> todo{{1, depth, {}}};
    while (!todo.empty()) {
      const Visit v = todo.back();
      todo.pop_back();
      ASSERT_TRUE(nodes.contains(v.node));
      EXPECT_TRUE(reached.insert(v.node).second);
      if (v.node != 1) {
        EXPECT_EQ(BigEndian(nodes[v.node], 0, 2), 0u);
      }
      const std::vector<ReadCell> cells = Cells(nodes[v.node]);
      EXPECT_LE(cells.size(), kCapacity);
      if (n > 0) {
        EXPECT_FALSE(cells.empty());
      }
      for (const ReadCell& c : cells) {
        if (v.node != 1) {
          EXPECT_GE(c.minX, v.bounds.minX);
          EXPECT_LE(c.maxX, v.bounds.maxX);
          EXPECT_GE(c.minY, v.bounds.minY);
          EXPECT_LE(c.maxY, v.bounds.maxY);
        }
        if (v.level == 0) {
          EXPECT_TRUE(found.emplace(c.ref, RTreeBox{c.ref, c.minX, c.maxX, c.minY, c.maxY}).second);
          EXPECT_EQ(rowids.at(c.ref), v.node);
        } else {
          EXPECT_EQ(parents.at(c.ref), v.node);
          todo.push_back({c.ref, v.level - 1, c});
        }
      }
    }
    EXPECT_EQ(reached.size(), nodes.size());
    ASSERT_EQ(found.size(), n);
    for (const RTreeBox& b : boxes) {
      const RTreeBox& f = found.at(b.id);
      EXPECT_EQ(f.minX, RTreeValueDown(b.minX));
      EXPECT_EQ(f.maxX, RTreeValueUp(b.maxX));
      EXPECT_EQ(f.minY, RTreeValueDown(b.minY));
      EXPECT_EQ(f.maxY, RTreeValueUp(b.maxY));
    }
  }
}

TEST(RTreePack, BoundsRoundOutwardsToSinglePrecision) {
  for (double d : {0.0, 1.0, -1.0, 0.1, -0.1, 6062500.02065887, -6062500.02065887, 1e30, 54.99}) {
    SCOPED_TRACE(d);
    const float down = RTreeValueDown(d);
    const float up = RTreeValueUp(d);
    EXPECT_LE(static_cast<double>(down), d);
    EXPECT_GE(static_cast<double>(up), d);
    if (static_cast<double>(static_cast<float>(d)) == d) {
      EXPECT_EQ(down, up);
    } else {
      EXPECT_LT(down, up);
    }
  }
}

}  // namespace
}  // namespace planset::archive
