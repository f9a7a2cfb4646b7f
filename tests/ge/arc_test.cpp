#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "ge_test_util.h"

using getest::near;
using std::numbers::pi;

namespace {

const double kRoot2 = std::sqrt(2.0);
const double kRoot3 = std::sqrt(3.0);

struct ArcLineCase {
  std::string name;
  double startAngle, endAngle;  // of a radius-2 arc about the origin
  AcGePoint2d s0, s1;           // the segment
  std::vector<AcGePoint2d> expected;
};

const ArcLineCase kArcLineCases[] = {
    {"chord across upper half", 0, pi, {-3, 1}, {3, 1}, {{-kRoot3, 1}, {kRoot3, 1}}},
    {"chord across lower half misses", 0, pi, {-3, -1}, {3, -1}, {}},
    {"vertical: one point on the arc", 0, pi, {0, -3}, {0, 3}, {{0, 2}}},
    {"reversed segment keeps its order", 0, pi, {3, 1}, {-3, 1}, {{kRoot3, 1}, {-kRoot3, 1}}},
    {"tangent", 0, pi, {-3, 2}, {3, 2}, {{0, 2}}},
    {"tangent at 45 degrees", 0, pi, {0, 2 * kRoot2}, {2 * kRoot2, 0}, {{kRoot2, kRoot2}}},
    {"tangent within equalPoint", 0, pi, {-3, 2 - 1e-12}, {3, 2 - 1e-12}, {{0, 2 - 1e-12}}},
    {"segment inside circle", 0, pi, {-1, 1}, {1, 1}, {}},
    {"segment ends on circle", 0, pi, {0, 0}, {0, 2}, {{0, 2}}},
    {"through arc start point", 0, pi, {0, 0}, {3, 0}, {{2, 0}}},
    {"full circle", 0, 2 * pi, {-3, -1}, {3, -1}, {{-kRoot3, -1}, {kRoot3, -1}}},
    {"arc across angle zero", 1.5 * pi, 0.5 * pi, {1, -3}, {1, 3}, {{1, -kRoot3}, {1, kRoot3}}},
    {"outside", 0, 2 * pi, {-3, 2.5}, {3, 2.5}, {}},
};

}  // namespace

TEST(CircArc2d, IntersectWithSegment) {
  for (const ArcLineCase& c : kArcLineCases) {
    SCOPED_TRACE(c.name);
    const AcGeCircArc2d arc(AcGePoint2d(0, 0), 2.0, c.startAngle, c.endAngle);
    int count = -1;
    AcGePoint2d p[2];
    const bool any = arc.intersectWith(AcGeLineSeg2d(c.s0, c.s1), count, p[0], p[1]);
    ASSERT_EQ(count, static_cast<int>(c.expected.size()));
    EXPECT_EQ(any, count > 0);
    for (int i = 0; i < count; ++i) EXPECT_TRUE(near(p[i], c.expected[i]));
  }
}

TEST(CircArc2d, UnboundedLineReachesWhatItsSegmentDoesNot) {
  const AcGeCircArc2d upper(AcGePoint2d(0, 0), 2.0, 0.0, pi);
  int count = 0;
  AcGePoint2d p1, p2;
  EXPECT_FALSE(
      upper.intersectWith(AcGeLineSeg2d(AcGePoint2d(-1, 1), AcGePoint2d(1, 1)), count, p1, p2));
  EXPECT_TRUE(
      upper.intersectWith(AcGeLine2d(AcGePoint2d(-1, 1), AcGePoint2d(1, 1)), count, p1, p2));
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(upper.intersectWith(AcGeRay2d(AcGePoint2d(0, 1), AcGePoint2d(1, 1)), count, p1, p2));
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(near(p1, AcGePoint2d(kRoot3, 1)));
}

TEST(CircArc2d, ClosestPoint) {
  const AcGeCircArc2d quarter(AcGePoint2d(0, 0), 2.0, 0.0, pi / 2);
  const std::pair<AcGePoint2d, AcGePoint2d> cases[] = {
      {{3, 3}, {std::sqrt(2.0), std::sqrt(2.0)}},
      {{0.5, 0.5}, {std::sqrt(2.0), std::sqrt(2.0)}},  // from inside the circle
      {{3, -1}, {2, 0}},
      {{-1, -3}, {2, 0}},  // outside the sweep: nearer end point
      {{-3, 0.5}, {0, 2}},
  };
  for (const auto& [query, closest] : cases) {
    EXPECT_TRUE(near(quarter.closestPointTo(query), closest)) << ::testing::PrintToString(query);
    EXPECT_NEAR(quarter.distanceTo(query), query.distanceTo(closest), 1e-12);
  }
  EXPECT_TRUE(quarter.isOn(AcGePoint2d(0, 2)));
  EXPECT_FALSE(quarter.isOn(AcGePoint2d(0, -2)));
}

TEST(CircArc3d, IntersectWithLinearEntity) {
  const AcGeCircArc3d upper(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, AcGeVector3d::kXAxis, 2.0,
                            0.0, pi);
  int count = 0;
  AcGePoint3d p1, p2;
  // In the arc's plane it behaves as in 2-D.
  EXPECT_TRUE(upper.intersectWith(AcGeLineSeg3d(AcGePoint3d(-3, 1, 0), AcGePoint3d(3, 1, 0)), count,
                                  p1, p2));
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(near(p1, AcGePoint3d(-kRoot3, 1, 0)));
  EXPECT_TRUE(near(p2, AcGePoint3d(kRoot3, 1, 0)));
  // Across the plane: at most one point, and only where the arc is.
  EXPECT_TRUE(upper.intersectWith(AcGeLineSeg3d(AcGePoint3d(0, 2, -1), AcGePoint3d(0, 2, 1)), count,
                                  p1, p2));
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(near(p1, AcGePoint3d(0, 2, 0)));
  EXPECT_FALSE(upper.intersectWith(AcGeLineSeg3d(AcGePoint3d(0, -2, -1), AcGePoint3d(0, -2, 1)),
                                   count, p1, p2));
  EXPECT_EQ(count, 0);
  // Parallel to the plane but above it.
  EXPECT_FALSE(
      upper.intersectWith(AcGeLine3d(AcGePoint3d(-3, 1, 1), AcGeVector3d::kXAxis), count, p1, p2));

  // Angles run right-handed about the normal from refVec.
  const AcGeCircArc3d side(AcGePoint3d(1, 1, 1), AcGeVector3d::kXAxis, AcGeVector3d(0, 5, 0), 1.0,
                           0.0, pi / 2);
  EXPECT_TRUE(near(side.evalPoint(pi / 2), AcGePoint3d(1, 1, 2)));
  EXPECT_TRUE(near(side.closestPointTo(AcGePoint3d(9, 1, 7)), AcGePoint3d(1, 1, 2)));
  EXPECT_TRUE(side.isOn(AcGePoint3d(1, 2, 1)));
  EXPECT_FALSE(side.isOn(AcGePoint3d(1, 0, 1)));
}

TEST(Bulge, ArcFromBulgeAndBack) {
  struct Case {
    double bulge;
    AcGePoint2d center;
    double radius;
    AcGePoint2d middle;  // the arc point halfway between the ends
  };
  // Every arc runs from (0,0) to (2,0).
  const Case cases[] = {
      {1.0, {1, 0}, 1.0, {1, -1}},  // counterclockwise half turn bulges below
      {-1.0, {1, 0}, 1.0, {1, 1}},
      {std::tan(pi / 8), {1, 1}, std::sqrt(2.0), {1, 1 - std::sqrt(2.0)}},
      {-std::tan(pi / 8), {1, -1}, std::sqrt(2.0), {1, std::sqrt(2.0) - 1}},
      {std::tan(3 * pi / 8), {1, -1}, std::sqrt(2.0), {1, -1 - std::sqrt(2.0)}},
  };
  const AcGePoint2d p1(0, 0), p2(2, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bulge);
    AcGeCircArc2d arc;
    ASSERT_TRUE(qs::ge::arcFromBulge(p1, p2, c.bulge, arc));
    EXPECT_TRUE(near(arc.center(), c.center));
    EXPECT_NEAR(arc.radius(), c.radius, 1e-12);
    EXPECT_TRUE(near(arc.startPoint(), c.bulge > 0 ? p1 : p2));
    EXPECT_TRUE(near(arc.endPoint(), c.bulge > 0 ? p2 : p1));
    EXPECT_TRUE(near(arc.evalPoint(arc.startAng() + arc.includedAngle() / 2), c.middle));
    EXPECT_NEAR(arc.includedAngle(), 4 * std::atan(std::abs(c.bulge)), 1e-12);
    EXPECT_NEAR(qs::ge::bulgeFromArc(arc), std::abs(c.bulge), 1e-12);
  }
  AcGeCircArc2d untouched;
  EXPECT_FALSE(qs::ge::arcFromBulge(p1, p2, 0.0, untouched));
  EXPECT_FALSE(qs::ge::arcFromBulge(p1, p1, 1.0, untouched));
}

TEST(Angle, NormalizeAngle) {
  const std::pair<double, double> cases[] = {{0, 0},         {-pi / 2, 1.5 * pi}, {5 * pi, pi},
                                             {2 * pi, 0},    {-2 * pi, 0},        {-1e-300, 0},
                                             {7, 7 - 2 * pi}};
  for (const auto& [in, out] : cases) {
    const double a = qs::ge::normalizeAngle(in);
    EXPECT_NEAR(a, out, 1e-12) << in;
    EXPECT_GE(a, 0.0);
    EXPECT_LT(a, 2 * pi);
  }
}
