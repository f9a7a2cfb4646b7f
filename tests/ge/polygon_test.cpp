#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "ge_test_util.h"

using qs::ge::PointLocation;

namespace {

using Polygon = std::vector<AcGePoint2d>;

Polygon reversed(Polygon p) {
  std::reverse(p.begin(), p.end());
  return p;
}

Polygon moved(Polygon p, const AcGeVector2d& by) {
  for (AcGePoint2d& v : p) v += by;
  return p;
}

// Counterclockwise outlines.
const Polygon kSquare = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
// An L: the unit square at top right is cut out of the 2x2 square.
const Polygon kEll = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
// A U opening upwards: the notch is x in (1,2), y in (1,3).
const Polygon kCup = {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
const Polygon kDiamond = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

}  // namespace

TEST(Polygon, SignedAreaBothOrientations) {
  struct Case {
    std::string name;
    Polygon ccw;
    double area;
  };
  const Case cases[] = {
      {"square", kSquare, 4},
      {"L", kEll, 3},
      {"U", kCup, 7},
      {"diamond", kDiamond, 2},
      {"closing vertex repeated", {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}, 4},
      {"far from origin", moved(kEll, {1e7, -3e7}), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(qs::ge::signedArea(c.ccw), c.area, 1e-9);
    EXPECT_NEAR(qs::ge::signedArea(reversed(c.ccw)), -c.area, 1e-9);
  }
  EXPECT_EQ(qs::ge::signedArea(Polygon{{0, 0}, {5, 5}}), 0.0);
}

TEST(Polygon, LocatePoint) {
  struct Case {
    std::string name;
    const Polygon* polygon;
    AcGePoint2d point;
    PointLocation where;
  };
  const Case cases[] = {
      {"square middle", &kSquare, {1, 1}, PointLocation::kInside},
      {"square right", &kSquare, {3, 1}, PointLocation::kOutside},
      {"square corner", &kSquare, {2, 2}, PointLocation::kOnBoundary},
      {"square bottom edge", &kSquare, {1.5, 0}, PointLocation::kOnBoundary},
      {"L cut-out corner", &kEll, {1.5, 1.5}, PointLocation::kOutside},
      {"L arm", &kEll, {0.5, 1.5}, PointLocation::kInside},
      {"L reflex vertex", &kEll, {1, 1}, PointLocation::kOnBoundary},
      {"L inner edge", &kEll, {1, 1.7}, PointLocation::kOnBoundary},
      {"U notch", &kCup, {1.5, 2}, PointLocation::kOutside},
      {"U left arm, ray crosses notch", &kCup, {0.5, 2}, PointLocation::kInside},
      {"U base", &kCup, {1.5, 0.5}, PointLocation::kInside},
      {"U notch floor", &kCup, {1.5, 1}, PointLocation::kOnBoundary},
      {"U above notch", &kCup, {1.5, 3}, PointLocation::kOutside},
      {"U level with top edges", &kCup, {-1, 3}, PointLocation::kOutside},
      {"diamond, ray through a vertex", &kDiamond, {-0.5, 0}, PointLocation::kInside},
      {"diamond, ray through two vertices", &kDiamond, {-2, 0}, PointLocation::kOutside},
      {"diamond just off an edge", &kDiamond, {0.5, 0.5 + 1e-6}, PointLocation::kOutside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(qs::ge::locatePoint(c.point, *c.polygon), c.where);
    EXPECT_EQ(qs::ge::locatePoint(c.point, reversed(*c.polygon)), c.where);
    EXPECT_EQ(qs::ge::pointInPolygon(c.point, *c.polygon, true),
              c.where != PointLocation::kOutside);
    EXPECT_EQ(qs::ge::pointInPolygon(c.point, *c.polygon, false),
              c.where == PointLocation::kInside);
  }
}

TEST(Polygon, EvenOddTreatsOverlapAsHole) {
  // A five-pointed star drawn in one stroke covers its centre twice.
  Polygon star;
  for (int k = 0; k < 5; ++k) {
    const double a = std::numbers::pi / 2 + k * 4 * std::numbers::pi / 5;
    star.emplace_back(std::cos(a), std::sin(a));
  }
  EXPECT_EQ(qs::ge::locatePoint({0, 0}, star), PointLocation::kOutside);
  EXPECT_EQ(qs::ge::locatePoint({0, 0.8}, star), PointLocation::kInside);
}

TEST(Polygon, BoundaryWidthFollowsTolerance) {
  const AcGePoint2d nearEdge(1, -1e-4);
  EXPECT_EQ(qs::ge::locatePoint(nearEdge, kSquare), PointLocation::kOutside);
  EXPECT_EQ(qs::ge::locatePoint(nearEdge, kSquare, AcGeTol(1e-3, 1e-10)),
            PointLocation::kOnBoundary);
}
