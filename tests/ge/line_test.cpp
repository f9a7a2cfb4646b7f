#include <numbers>
#include <string>
#include <utility>

#include "ge_test_util.h"

using getest::near;
using qs::ge::SegmentIntersection;

namespace {

constexpr auto kNone = SegmentIntersection::kNone;
constexpr auto kPoint = SegmentIntersection::kPoint;
constexpr auto kOverlap = SegmentIntersection::kOverlap;

struct Shared {
  AcGePoint2d point;
  double onA, onB;  // parameters of point on each segment
};

struct SegmentCase {
  std::string name;
  AcGePoint2d a0, a1, b0, b1;
  SegmentIntersection::Kind kind;
  Shared first, second;  // second: far end of an overlap along a
};

// clang-format off
const SegmentCase kSegmentCases[] = {
    {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, kPoint, {{1, 1}, 0.5, 0.5}},
    {"crossing off-centre", {0, 0}, {4, 0}, {3, -1}, {3, 3}, kPoint, {{3, 0}, 0.75, 0.25}},
    {"T at end of b", {0, 0}, {4, 0}, {1, 0}, {1, 3}, kPoint, {{1, 0}, 0.25, 0}},
    {"ends touch at an angle", {0, 0}, {1, 1}, {1, 1}, {2, 0}, kPoint, {{1, 1}, 1, 0}},
    {"parallel", {0, 0}, {2, 0}, {0, 1}, {2, 1}, kNone},
    {"overlap", {0, 0}, {3, 0}, {2, 0}, {5, 0}, kOverlap,
     {{2, 0}, 2.0 / 3, 0}, {{3, 0}, 1, 1.0 / 3}},
    {"b in a, reversed", {0, 0}, {4, 0}, {3, 0}, {1, 0}, kOverlap,
     {{1, 0}, 0.25, 1}, {{3, 0}, 0.75, 0}},
    {"collinear ends touch", {0, 0}, {1, 0}, {1, 0}, {2, 0}, kPoint, {{1, 0}, 1, 0}},
    {"collinear apart", {0, 0}, {1, 0}, {2, 0}, {3, 0}, kNone},
    {"lines cross beyond b", {0, 0}, {1, 0}, {2, -1}, {2, 1}, kNone},
    {"near miss", {0, 0}, {1, 0}, {0.5, 1e-6}, {0.5, 1}, kNone},
};
// clang-format on

}  // namespace

TEST(SegmentIntersection, Cases) {
  for (const SegmentCase& c : kSegmentCases) {
    SCOPED_TRACE(c.name);
    const SegmentIntersection hit = qs::ge::intersectSegments(c.a0, c.a1, c.b0, c.b1);
    ASSERT_EQ(hit.kind, c.kind);
    const AcGeLineSeg2d a(c.a0, c.a1);
    const AcGeLineSeg2d b(c.b0, c.b1);
    AcGePoint2d viaMember;
    // Collinear segments are parallel to the member function, even touching.
    const bool expectMember = c.kind == kPoint && !a.isColinearTo(b);
    EXPECT_EQ(a.intersectWith(b, viaMember), expectMember);
    if (c.kind == kNone) continue;
    const unsigned ends = c.kind == kOverlap ? 2 : 1;
    for (unsigned i = 0; i < ends; ++i) {
      const Shared& want = i == 0 ? c.first : c.second;
      EXPECT_TRUE(near(hit.point[i], want.point));
      EXPECT_NEAR(hit.paramA[i], want.onA, 1e-12);
      EXPECT_NEAR(hit.paramB[i], want.onB, 1e-12);
    }
    if (expectMember) {
      EXPECT_TRUE(near(viaMember, c.first.point));
      AcGePoint2d reversed;
      EXPECT_TRUE(b.intersectWith(a, reversed));
      EXPECT_TRUE(near(reversed, c.first.point));
    }
  }
}

TEST(SegmentIntersection, DegenerateSegmentMeetsOnlyByLyingOnTheOther) {
  const AcGePoint2d dot(1, 0);
  EXPECT_EQ(qs::ge::intersectSegments(dot, dot, {0, 0}, {4, 0}).kind, SegmentIntersection::kPoint);
  EXPECT_DOUBLE_EQ(qs::ge::intersectSegments(dot, dot, {0, 0}, {4, 0}).paramB[0], 0.25);
  EXPECT_EQ(qs::ge::intersectSegments({0, 0}, {4, 0}, {1, 1}, {1, 1}).kind,
            SegmentIntersection::kNone);
}

TEST(LinearEnt2d, RangeOfEachKindDecidesIntersection) {
  const AcGeLine2d xAxis(AcGePoint2d(0, 0), AcGeVector2d(1, 0));
  AcGePoint2d p;
  EXPECT_TRUE(xAxis.intersectWith(AcGeRay2d(AcGePoint2d(2, 1), AcGeVector2d(0, -1)), p));
  EXPECT_TRUE(near(p, AcGePoint2d(2, 0)));
  EXPECT_FALSE(xAxis.intersectWith(AcGeRay2d(AcGePoint2d(2, 1), AcGeVector2d(0, 1)), p));
  EXPECT_TRUE(xAxis.intersectWith(AcGeLine2d(AcGePoint2d(-3, 7), AcGePoint2d(-3, 8)), p));
  EXPECT_TRUE(near(p, AcGePoint2d(-3, 0)));
  EXPECT_FALSE(xAxis.intersectWith(AcGeLineSeg2d(AcGePoint2d(5, 1), AcGePoint2d(6, 3)), p));
  EXPECT_FALSE(xAxis.intersectWith(AcGeLine2d(AcGePoint2d(0, 1), AcGeVector2d(-2, 0)), p));
  // Two rays from one point meet at that point.
  EXPECT_TRUE(AcGeRay2d(AcGePoint2d(1, 1), AcGeVector2d(1, 0))
                  .intersectWith(AcGeRay2d(AcGePoint2d(1, 1), AcGeVector2d(0, 1)), p));
  EXPECT_TRUE(near(p, AcGePoint2d(1, 1)));
}

TEST(LinearEnt2d, ClosestPointAndParam) {
  enum Kind { kLine, kRay, kSeg };
  struct Case {
    Kind kind;
    AcGePoint2d query;
    AcGePoint2d closest;
    double param;
  };
  // Every entity runs from (0,0) through (4,0), so parameter 1 is at (4,0).
  const Case cases[] = {
      {kLine, {-2, 3}, {-2, 0}, -0.5}, {kRay, {-2, 3}, {0, 0}, -0.5},
      {kRay, {10, 2}, {10, 0}, 2.5},   {kSeg, {6, -1}, {4, 0}, 1.5},
      {kSeg, {1, 5}, {1, 0}, 0.25},    {kSeg, {-1, -1}, {0, 0}, -0.25},
  };
  const AcGeLine2d line(AcGePoint2d(0, 0), AcGePoint2d(4, 0));
  const AcGeRay2d ray(AcGePoint2d(0, 0), AcGePoint2d(4, 0));
  const AcGeLineSeg2d seg(AcGePoint2d(0, 0), AcGePoint2d(4, 0));
  for (const Case& c : cases) {
    const AcGeLinearEnt2d& e = c.kind == kLine  ? static_cast<const AcGeLinearEnt2d&>(line)
                               : c.kind == kRay ? static_cast<const AcGeLinearEnt2d&>(ray)
                                                : static_cast<const AcGeLinearEnt2d&>(seg);
    SCOPED_TRACE(::testing::Message()
                 << "kind " << c.kind << " query " << ::testing::PrintToString(c.query));
    EXPECT_TRUE(near(e.closestPointTo(c.query), c.closest));
    EXPECT_NEAR(e.paramOf(c.query), c.param, 1e-12);
    EXPECT_NEAR(e.distanceTo(c.query), c.query.distanceTo(c.closest), 1e-12);
    EXPECT_TRUE(e.isOn(c.closest));
    EXPECT_FALSE(e.isOn(c.query));
    EXPECT_TRUE(near(e.evalPoint(e.paramOf(c.closest)), c.closest));
  }
}

TEST(LineSeg2d, AccessorsAndTransform) {
  AcGeLineSeg2d seg(AcGePoint2d(1, 1), AcGePoint2d(4, 5));
  EXPECT_DOUBLE_EQ(seg.length(), 5.0);
  EXPECT_TRUE(near(seg.midPoint(), AcGePoint2d(2.5, 3)));
  EXPECT_TRUE(near(seg.direction(), AcGeVector2d(0.6, 0.8)));
  seg.transformBy(AcGeMatrix2d::rotation(std::numbers::pi / 2, AcGePoint2d(1, 1)));
  EXPECT_TRUE(near(seg.startPoint(), AcGePoint2d(1, 1)));
  EXPECT_TRUE(near(seg.endPoint(), AcGePoint2d(-3, 4)));
  // Beyond the end, the distance is to the end point.
  EXPECT_NEAR(qs::ge::distancePointSegment(AcGePoint2d(-3, 6), seg.startPoint(), seg.endPoint()),
              2.0, 1e-12);
}

TEST(LinearEnt3d, IntersectWithinTolerance) {
  AcGePoint3d p;
  const AcGeLineSeg3d diagonal(AcGePoint3d(0, 0, 0), AcGePoint3d(2, 2, 2));
  EXPECT_TRUE(diagonal.intersectWith(AcGeLineSeg3d(AcGePoint3d(0, 2, 0), AcGePoint3d(2, 0, 2)), p));
  EXPECT_TRUE(near(p, AcGePoint3d(1, 1, 1)));
  // Skew lines pass each other at distance 1.
  EXPECT_FALSE(AcGeLine3d(AcGePoint3d(0, 0, 0), AcGeVector3d::kXAxis)
                   .intersectWith(AcGeLine3d(AcGePoint3d(0, 1, 1), AcGeVector3d::kZAxis), p));
  // The carrier lines meet at (3,0,0), beyond the end of the segment.
  const AcGeLine3d across(AcGePoint3d(3, -1, 0), AcGeVector3d::kYAxis);
  EXPECT_FALSE(AcGeLineSeg3d(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)).intersectWith(across, p));
  EXPECT_TRUE(AcGeRay3d(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)).intersectWith(across, p));
  EXPECT_TRUE(near(p, AcGePoint3d(3, 0, 0)));
  // A gap below equalPoint still counts as meeting; a larger one does not.
  const AcGeLineSeg3d low(AcGePoint3d(0, 2, 0), AcGePoint3d(2, 0, 2 - 1e-7));
  EXPECT_TRUE(diagonal.intersectWith(low, p, AcGeTol(1e-6, 1e-10)));
  EXPECT_FALSE(diagonal.intersectWith(low, p, AcGeTol(1e-9, 1e-10)));
  EXPECT_FALSE(diagonal.intersectWith(AcGeLine3d(AcGePoint3d(0, 0, 1), AcGeVector3d(1, 1, 1)), p));
}

TEST(LinearEnt3d, ClosestPointAndParam) {
  const AcGeLineSeg3d seg(AcGePoint3d(1, 1, 1), AcGePoint3d(1, 1, 5));
  const std::pair<AcGePoint3d, AcGePoint3d> cases[] = {
      {{3, 1, 2}, {1, 1, 2}}, {{1, 9, 9}, {1, 1, 5}}, {{0, 0, -4}, {1, 1, 1}}};
  for (const auto& [query, closest] : cases) {
    EXPECT_TRUE(near(seg.closestPointTo(query), closest));
    EXPECT_NEAR(seg.paramOf(closest), (closest.z - 1) / 4, 1e-12);
  }
  EXPECT_NEAR(seg.paramOf(AcGePoint3d(7, 7, 0)), -0.25, 1e-12);
  EXPECT_TRUE(seg.isColinearTo(AcGeLine3d(AcGePoint3d(1, 1, -10), AcGeVector3d(0, 0, -2))));
  EXPECT_FALSE(seg.isColinearTo(AcGeLine3d(AcGePoint3d(1, 2, -10), AcGeVector3d(0, 0, -2))));
}
