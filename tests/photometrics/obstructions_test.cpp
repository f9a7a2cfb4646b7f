// Obstructions: which straight lines from a light to a point each kind of
// obstruction stops, and the direction sectors that spare points the
// obstructions lying elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "photometrics/obstructions.h"

namespace {

using namespace qs::elec::photometry;

using Outline = std::vector<std::array<double, 2>>;

Outline rectangle(double x1, double y1, double x2, double y2) { return {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}; }

bool blocked(const Obstruction& o, const Point3& light, const Point3& point, bool useCeilings = true) {
  Extent3 extent;
  extent.add(point);
  return SightLines({o}, 1.0, useCeilings, light, extent).blocked(point);
}

TEST(Obstructions, EachKindStopsWhatPassesThroughIt) {
  const Outline box = rectangle(40, -5, 50, 5);
  const Outline wallAcross = {{45, -50}, {45, 50}};
  const Outline wallBeside = {{45, 10}, {45, 50}};
  const Outline uShape = {{40, 5}, {40, -5}, {50, -5}, {50, 5}};  // open on the side y = 5
  const Outline room = rectangle(-100, -100, 100, 100);
  const Point3 light{0, 0, 100};
  const Point3 behind{90, 0, 0};  // the line passes x = 45 at z = 50
  const struct {
    const char* name;
    Obstruction obstruction;
    Point3 light;
    Point3 point;
    bool useCeilings;
    bool blocked;
  } cases[] = {
      {"solid in the way", {ObstructionKind::Solid, false, false, box, 0, 60}, light, behind, true, true},
      {"box in the way", {ObstructionKind::Box, false, false, box, 0, 60}, light, behind, true, true},
      {"solid too low", {ObstructionKind::Solid, false, false, box, 0, 40}, light, behind, true, false},
      {"solid above the line", {ObstructionKind::Solid, false, false, box, 60, 90}, light, behind, true, false},
      {"solid beside the line", {ObstructionKind::Solid, false, false, rectangle(40, 10, 50, 20), 0, 60}, light,
       behind, true, false},
      {"entering through the top", {ObstructionKind::Solid, false, false, rectangle(40, -5, 200, 5), 0, 30}, light,
       behind, true, true},
      {"straight down through the top", {ObstructionKind::Solid, false, false, rectangle(-5, -5, 5, 5), 0, 30}, light,
       {0, 0, 0}, true, true},
      {"point inside a solid", {ObstructionKind::Solid, false, false, box, 0, 60}, light, {45, 0, 20}, true, true},
      {"point on the top face", {ObstructionKind::Solid, false, false, box, 0, 60}, light, {45, 0, 60}, true, false},
      {"light on a side face, shining away", {ObstructionKind::Solid, false, false, box, 0, 60}, {50, 0, 30},
       {90, 0, 0}, true, false},
      {"light on the top face, shining into the solid", {ObstructionKind::Solid, false, false, box, 0, 60},
       {45, 0, 60}, {45, 80, 0}, true, true},
      {"wall across the line", {ObstructionKind::Line, false, false, wallAcross, 0, 60}, light, behind, true, true},
      {"wall too low", {ObstructionKind::Line, false, false, wallAcross, 0, 40}, light, behind, true, false},
      {"wall beside the line", {ObstructionKind::Line, false, false, wallBeside, 0, 60}, light, behind, true, false},
      {"open side of an open outline", {ObstructionKind::Line, false, false, uShape, 0, 60}, {45, 40, 30},
       {45, 0, 30}, true, false},
      {"closing edge of a closed outline", {ObstructionKind::Line, false, true, uShape, 0, 60}, {45, 40, 30},
       {45, 0, 30}, true, true},
      {"ceiling between floors", {ObstructionKind::Solid, true, false, room, 96, 96}, {0, 0, 130}, {20, 20, 30}, true,
       true},
      {"ceilings left out", {ObstructionKind::Solid, true, false, room, 96, 96}, {0, 0, 130}, {20, 20, 30}, false,
       false},
      {"light below the ceiling", {ObstructionKind::Solid, true, false, room, 96, 96}, {0, 0, 90}, {20, 20, 30}, true,
       false},
      {"a ceiling has no walls", {ObstructionKind::Solid, true, false, room, 0, 96}, {0, 0, 90}, {150, 0, 30}, true,
       false},
      {"crossing the plane outside the outline", {ObstructionKind::Solid, true, false, room, 96, 96}, {0, 0, 130},
       {400, 0, 30}, true, false},
      {"a line obstruction as a ceiling", {ObstructionKind::Line, true, false, room, 96, 96}, {0, 0, 130},
       {20, 20, 30}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(blocked(c.obstruction, c.light, c.point, c.useCeilings), c.blocked);
  }
}

TEST(Obstructions, OutlinesAreInDrawingUnitsAndElevationsInInches) {
  // A wall at x = 3.75 feet from 0 to 60 inches: the line from (0, 0, 100)
  // to (7.5 ft, 0, 0) passes it at 50 inches.
  const Obstruction wall{ObstructionKind::Line, false, false, {{3.75, -4}, {3.75, 4}}, 0, 60};
  Extent3 extent;
  extent.add({90, 0, 0});
  EXPECT_TRUE(SightLines({wall}, 12.0, false, {0, 0, 100}, extent).blocked({90, 0, 0}));
  EXPECT_FALSE(SightLines({wall}, 1.0, false, {0, 0, 100}, extent).blocked({90, 0, 0}));
}

TEST(Obstructions, DegenerateOutlinesAndFarShapesAreLeftOut) {
  Extent3 extent;
  extent.add({90, 0, 0});
  const std::vector<Obstruction> none = {
      {ObstructionKind::Line, false, false, {{45, 0}}, 0, 60},            // one vertex
      {ObstructionKind::Solid, false, false, {{40, 0}, {50, 0}}, 0, 60},  // no area
      {ObstructionKind::Solid, false, false, rectangle(500, 500, 600, 600), 0, 60},  // far away
      {ObstructionKind::Solid, false, false, rectangle(40, -5, 50, 5), 200, 300},   // above everything
  };
  EXPECT_TRUE(SightLines(none, 1.0, true, {0, 0, 100}, extent).empty());
}

// Axis-aligned boxes have an independent exact test (the slab method), so
// many random boxes and points check that sorting shapes by direction never
// loses one.
bool slabBlocked(const Point3& a, const Point3& b, double x1, double y1, double z1, double x2, double y2, double z2) {
  double t0 = 0.0, t1 = 1.0;
  const double from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
  const double low[3] = {x1, y1, z1}, high[3] = {x2, y2, z2};
  for (int i = 0; i < 3; ++i) {
    const double d = to[i] - from[i];
    if (d == 0.0) {
      if (!(from[i] > low[i] && from[i] < high[i])) return false;
      continue;
    }
    const double ta = (low[i] - from[i]) / d, tb = (high[i] - from[i]) / d;
    t0 = std::max(t0, std::min(ta, tb));
    t1 = std::min(t1, std::max(ta, tb));
  }
  return t0 < t1;
}

TEST(Obstructions, DirectionSectorsKeepEveryShapeThatCanStopALine) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> across(-1000.0, 1000.0);
  std::uniform_real_distribution<double> size(5.0, 120.0);
  std::uniform_real_distribution<double> low(-20.0, 60.0);
  struct Box {
    double x1, y1, z1, x2, y2, z2;
  };
  std::vector<Box> boxes;
  std::vector<Obstruction> obstructions;
  for (int i = 0; i < 60; ++i) {
    const double x = across(random), y = across(random), z = low(random);
    const Box b{x, y, z, x + size(random), y + size(random), z + size(random)};
    boxes.push_back(b);
    obstructions.push_back({ObstructionKind::Box, false, false, rectangle(b.x1, b.y1, b.x2, b.y2), b.z1, b.z2});
  }
  for (const Point3 light : {Point3{0, 0, 110}, Point3{boxes[0].x1 + 1, boxes[0].y1 + 1, 110}}) {
    std::vector<Point3> points;
    Extent3 extent;
    for (int i = 0; i < 20000; ++i) {
      points.push_back({across(random), across(random), 30.0});
      extent.add(points.back());
    }
    const SightLines sight(obstructions, 1.0, false, light, extent);
    int stopped = 0;
    for (const Point3& p : points) {
      bool expected = false;
      for (const Box& b : boxes) expected = expected || slabBlocked(light, p, b.x1, b.y1, b.z1, b.x2, b.y2, b.z2);
      ASSERT_EQ(sight.blocked(p), expected) << p.x << "," << p.y;
      stopped += expected;
    }
    EXPECT_GT(stopped, 100);
  }
}

TEST(Obstructions, InsideOutlineByTheEvenOddRule) {
  const Outline l = {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}};
  EXPECT_TRUE(insideOutline(l, 2, 2));
  EXPECT_TRUE(insideOutline(l, 8, 2));
  EXPECT_TRUE(insideOutline(l, 2, 8));
  EXPECT_FALSE(insideOutline(l, 8, 8));
  EXPECT_FALSE(insideOutline(l, -1, 2));
}

}  // namespace
