// The riser layout on generated distribution trees: no two boxes overlap,
// every feeder is orthogonal and meets no other feeder and no box, rows by
// level, children under their parent; equipment already drawn stays put.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "oneline/riser_layout.h"

namespace {

using namespace qs::elec::riser;

// A tree of N pieces of equipment: a few sources, each further piece fed by
// an earlier one, most by the last few (deep chains), some by any (wide
// fan-outs); sizes vary.
std::vector<Equipment> generatedTree(int n, unsigned seed, int sources = 3) {
  std::mt19937 random(seed);
  std::vector<Equipment> out;
  for (int i = 0; i < n; ++i) {
    Equipment e;
    e.width = 40.0 + static_cast<double>(random() % 80);
    e.height = 30.0 + static_cast<double>(random() % 90);
    if (i >= sources) {
      const int span = random() % 3 == 0 ? i : std::min(i, 6);
      e.parent = i - 1 - static_cast<int>(random() % static_cast<unsigned>(span));
    }
    out.push_back(e);
  }
  return out;
}

struct Segment {
  Point a, b;
};

// Closed segments that share at least one point (axis-aligned only).
bool meet(const Segment& s, const Segment& t) {
  const double sx0 = std::min(s.a.x, s.b.x), sx1 = std::max(s.a.x, s.b.x);
  const double sy0 = std::min(s.a.y, s.b.y), sy1 = std::max(s.a.y, s.b.y);
  const double tx0 = std::min(t.a.x, t.b.x), tx1 = std::max(t.a.x, t.b.x);
  const double ty0 = std::min(t.a.y, t.b.y), ty1 = std::max(t.a.y, t.b.y);
  return sx0 <= tx1 && tx0 <= sx1 && sy0 <= ty1 && ty0 <= sy1;
}

// A segment through the open inside of a box (segments are horizontal or
// vertical; touching an edge is not entering).
bool enters(const Segment& s, const Box& b) {
  const double x0 = std::min(s.a.x, s.b.x), x1 = std::max(s.a.x, s.b.x);
  const double y0 = std::min(s.a.y, s.b.y), y1 = std::max(s.a.y, s.b.y);
  if (x0 == x1) return b.left < x0 && x0 < b.right && y0 < b.top && y1 > b.bottom;
  return b.bottom < y0 && y0 < b.top && x0 < b.right && x1 > b.left;
}

bool boxesOverlap(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

// Every property the diagram must have; the first fault found, or "".
std::string faults(const std::vector<Equipment>& equipment, const Layout& layout) {
  const size_t n = equipment.size();
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      if (boxesOverlap(layout.boxes[i], layout.boxes[j])) {
        return "boxes " + std::to_string(i) + " and " + std::to_string(j) + " overlap";
      }
    }
  }
  std::vector<std::vector<Segment>> routes(n);
  for (size_t i = 0; i < n; ++i) {
    const auto& f = layout.feeders[i];
    const int p = layout.parents[i];
    if (p < 0) {
      if (!f.empty()) return "source " + std::to_string(i) + " has a feeder";
      continue;
    }
    if (f.size() < 2) return "no feeder into " + std::to_string(i);
    const Box& from = layout.boxes[static_cast<size_t>(p)];
    const Box& to = layout.boxes[i];
    if (f.front().y != from.bottom || f.front().x < from.left || f.front().x > from.right) {
      return "feeder into " + std::to_string(i) + " does not leave its parent's bottom";
    }
    if (f.back().y != to.top || f.back().x != to.centreX()) {
      return "feeder into " + std::to_string(i) + " does not end at its top centre";
    }
    for (size_t k = 0; k + 1 < f.size(); ++k) {
      if (f[k].x != f[k + 1].x && f[k].y != f[k + 1].y) return "feeder into " + std::to_string(i) + " not orthogonal";
      routes[i].push_back({f[k], f[k + 1]});
    }
  }
  for (size_t i = 0; i < n; ++i) {
    for (const Segment& s : routes[i]) {
      for (size_t b = 0; b < n; ++b) {
        if (enters(s, layout.boxes[b])) {
          return "feeder into " + std::to_string(i) + " crosses box " + std::to_string(b);
        }
      }
      for (size_t j = i + 1; j < n; ++j) {
        for (const Segment& t : routes[j]) {
          if (meet(s, t)) return "feeders into " + std::to_string(i) + " and " + std::to_string(j) + " meet";
        }
      }
    }
  }
  return "";
}

TEST(RiserLayout, GeneratedTreesDrawCleanly) {
  const Spacing spacing{20.0, 60.0};
  for (const unsigned seed : {1u, 2u, 3u, 7u, 42u}) {
    SCOPED_TRACE(seed);
    const std::vector<Equipment> tree = generatedTree(200, seed);
    const Layout layout = layOut(tree, spacing, {100.0, 500.0});
    EXPECT_EQ(faults(tree, layout), "");
    // Rows by level: one top per level, each level below its parents, and a
    // parent's centre between its outermost children's.
    std::vector<int> depth(tree.size(), 0);
    std::vector<double> top;
    for (size_t i = 0; i < tree.size(); ++i) {
      const int p = layout.parents[i];
      depth[i] = p < 0 ? 0 : depth[static_cast<size_t>(p)] + 1;  // parents come first in these trees
      if (top.size() <= static_cast<size_t>(depth[i])) top.resize(static_cast<size_t>(depth[i]) + 1, NAN);
      double& rowTop = top[static_cast<size_t>(depth[i])];
      if (std::isnan(rowTop)) rowTop = layout.boxes[i].top;
      EXPECT_EQ(layout.boxes[i].top, rowTop) << i;
      if (p >= 0) {
        EXPECT_LT(layout.boxes[i].top, layout.boxes[static_cast<size_t>(p)].bottom) << i;
      }
    }
    EXPECT_EQ(top.front(), 500.0);
    for (size_t p = 0; p < tree.size(); ++p) {
      double lo = INFINITY, hi = -INFINITY;
      for (size_t c = 0; c < tree.size(); ++c) {
        if (layout.parents[c] != static_cast<int>(p)) continue;
        lo = std::min(lo, layout.boxes[c].centreX());
        hi = std::max(hi, layout.boxes[c].centreX());
      }
      if (lo > hi) continue;
      EXPECT_GE(layout.boxes[p].centreX(), lo - 1e-9) << p;
      EXPECT_LE(layout.boxes[p].centreX(), hi + 1e-9) << p;
    }
  }
}

TEST(RiserLayout, SmallCasesByHand) {
  const Spacing spacing{10.0, 40.0};
  // One source over two children of width 20: bands side by side, centred.
  std::vector<Equipment> tree{{-1, 60.0, 30.0, {}}, {0, 20.0, 20.0, {}}, {0, 20.0, 20.0, {}}};
  Layout layout = layOut(tree, spacing);
  EXPECT_EQ(layout.boxes[0].left, 0.0);
  EXPECT_EQ(layout.boxes[0].right, 60.0);
  EXPECT_EQ(layout.boxes[1].left, 5.0);  // children span 50, centred under 30
  EXPECT_EQ(layout.boxes[2].left, 35.0);
  EXPECT_EQ(layout.boxes[1].top, -70.0);
  // A single child hangs straight under its parent's centre.
  tree = {{-1, 60.0, 30.0, {}}, {0, 20.0, 20.0, {}}};
  layout = layOut(tree, spacing);
  ASSERT_EQ(layout.feeders[1].size(), 2u);
  EXPECT_EQ(layout.feeders[1][0].x, 30.0);
  EXPECT_EQ(layout.feeders[1][1].y, layout.boxes[1].top);
  // Parents that are no index, point at themselves or close a loop become
  // sources; nothing is lost and the drawing stays clean.
  tree = {{5, 10.0, 10.0, {}}, {1, 10.0, 10.0, {}}, {3, 10.0, 10.0, {}}, {2, 10.0, 10.0, {}}, {-7, 10.0, 10.0, {}}};
  layout = layOut(tree, spacing);
  EXPECT_EQ(layout.parents[0], -1);
  EXPECT_EQ(layout.parents[1], -1);
  EXPECT_TRUE((layout.parents[2] == -1) != (layout.parents[3] == -1));
  EXPECT_EQ(faults(tree, layout), "");
  EXPECT_TRUE(layOut({}, spacing).boxes.empty());
}

// A second run keeps every box that is already drawn, moved by hand or not,
// and places new equipment under its parent's actual box, clear of the rest.
TEST(RiserLayout, DrawnEquipmentStaysAndNewEquipmentFindsRoom) {
  const Spacing spacing{20.0, 60.0};
  std::vector<Equipment> tree = generatedTree(40, 5, 1);
  const Layout first = layOut(tree, spacing);
  for (size_t i = 0; i < tree.size(); ++i) tree[i].placed = first.boxes[i];
  // The user drags one panel well to the right.
  Box& moved = *tree[7].placed;
  moved.left += 300.0;
  moved.right += 300.0;
  // New equipment under the moved panel and under the source.
  tree.push_back({7, 50.0, 40.0, {}});
  tree.push_back({0, 50.0, 40.0, {}});
  const Layout second = layOut(tree, spacing);
  for (size_t i = 0; i + 2 < tree.size(); ++i) {
    EXPECT_EQ(second.boxes[i].left, tree[i].placed->left) << i;
    EXPECT_EQ(second.boxes[i].top, tree[i].placed->top) << i;
  }
  for (size_t added : {tree.size() - 2, tree.size() - 1}) {
    for (size_t j = 0; j < tree.size(); ++j) {
      if (j != added) {
        EXPECT_FALSE(boxesOverlap(second.boxes[added], second.boxes[j])) << added << " " << j;
      }
    }
    EXPECT_LT(second.boxes[added].top, second.boxes[static_cast<size_t>(tree[added].parent)].bottom);
  }
  EXPECT_GT(second.boxes[tree.size() - 2].left, moved.left - 200.0);  // followed its moved parent
}

}  // namespace
