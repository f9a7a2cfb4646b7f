#include <cmath>
#include <numbers>

#include "ge_test_util.h"

using getest::near;

TEST(Plane, IntersectWithLinearEntities) {
  const AcGePlane plane(AcGePoint3d(0, 0, 5), AcGeVector3d(0, 0, 3));
  AcGePoint3d p;
  EXPECT_TRUE(plane.intersectWith(AcGeLineSeg3d(AcGePoint3d(1, 1, 0), AcGePoint3d(1, 1, 10)), p));
  EXPECT_TRUE(near(p, AcGePoint3d(1, 1, 5)));
  EXPECT_TRUE(plane.intersectWith(AcGeLine3d(AcGePoint3d(0, 0, 0), AcGeVector3d(1, 0, 1)), p));
  EXPECT_TRUE(near(p, AcGePoint3d(5, 0, 5)));
  EXPECT_FALSE(plane.intersectWith(AcGeLineSeg3d(AcGePoint3d(1, 1, 0), AcGePoint3d(1, 1, 4)), p));
  EXPECT_FALSE(plane.intersectWith(AcGeRay3d(AcGePoint3d(1, 1, 0), AcGeVector3d(0, 0, -1)), p));
  EXPECT_FALSE(plane.intersectWith(AcGeLine3d(AcGePoint3d(0, 0, 5), AcGeVector3d::kXAxis), p));
}

TEST(Plane, DistanceProjectionAndCoefficients) {
  const AcGePlane plane(AcGePoint3d(1, 0, 0), AcGeVector3d(1, 1, 0));
  const AcGePoint3d q(3, 2, 7);
  EXPECT_NEAR(plane.signedDistanceTo(q), 4 / std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(plane.signedDistanceTo(AcGePoint3d(-1, 0, 0)), -2 / std::sqrt(2.0), 1e-12);
  EXPECT_TRUE(near(plane.closestPointTo(q), AcGePoint3d(1, 0, 7)));
  EXPECT_TRUE(near(q.orthoProject(plane), AcGePoint3d(1, 0, 7)));
  AcGePoint3d along;
  ASSERT_TRUE(plane.project(q, AcGeVector3d::kXAxis, along));
  EXPECT_TRUE(near(along, AcGePoint3d(-1, 2, 7)));
  EXPECT_FALSE(plane.project(q, AcGeVector3d::kZAxis, along));

  double a, b, c, d;
  plane.getCoefficients(a, b, c, d);
  const AcGePlane rebuilt(a * 3, b * 3, c * 3, d * 3);
  EXPECT_TRUE(rebuilt.isCoplanarTo(plane));
  EXPECT_TRUE(plane.isOn(rebuilt.pointOnPlane()));
  EXPECT_TRUE(
      AcGePlane(0, 0, 2, -10).isCoplanarTo(AcGePlane(AcGePoint3d(4, 4, 5), AcGeVector3d::kZAxis)));
  EXPECT_TRUE(
      near(AcGePlane(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), AcGePoint3d(0, 1, 0)).normal(),
           AcGeVector3d::kZAxis));
}

TEST(Plane, PlanePlaneAndTransform) {
  AcGeLine3d line;
  ASSERT_TRUE(AcGePlane(AcGePoint3d(0, 0, 2), AcGeVector3d::kZAxis)
                  .intersectWith(AcGePlane(AcGePoint3d(3, 0, 0), AcGeVector3d::kXAxis), line));
  EXPECT_TRUE(line.isColinearTo(AcGeLine3d(AcGePoint3d(3, 0, 2), AcGeVector3d::kYAxis)));
  EXPECT_FALSE(AcGePlane::kXYPlane.intersectWith(
      AcGePlane(AcGePoint3d(0, 0, 1), AcGeVector3d(0, 0, -1)), line));

  // Non-uniform scaling tilts a plane's normal differently from its vectors.
  AcGePlane slanted(AcGePoint3d(0, 0, 0), AcGeVector3d(1, 0, 1));
  AcGeMatrix3d stretch;
  stretch.setCoordSystem(AcGePoint3d(0, 0, 1), AcGeVector3d(2, 0, 0), AcGeVector3d::kYAxis,
                         AcGeVector3d::kZAxis);
  slanted.transformBy(stretch);
  EXPECT_TRUE(slanted.isOn(stretch * AcGePoint3d(1, 0, -1)));
  EXPECT_TRUE(slanted.isOn(stretch * AcGePoint3d(-3, 5, 3)));
}

TEST(BoundBlock3d, GrowsAndTests) {
  AcGeBoundBlock3d box;
  EXPECT_TRUE(box.isEmpty());
  EXPECT_FALSE(box.contains(AcGePoint3d::kOrigin));
  box.extend(AcGePoint3d(1, 5, -2)).extend(AcGePoint3d(-1, 2, 3));
  EXPECT_TRUE(near(box.minPoint(), AcGePoint3d(-1, 2, -2)));
  EXPECT_TRUE(near(box.maxPoint(), AcGePoint3d(1, 5, 3)));
  EXPECT_TRUE(box.contains(AcGePoint3d(0, 2, 0)));
  EXPECT_FALSE(box.contains(AcGePoint3d(0, 1.9, 0)));
  EXPECT_TRUE(box.isDisjoint(AcGeBoundBlock3d(AcGePoint3d(2, 2, 2), AcGePoint3d(3, 3, 3))));
  EXPECT_FALSE(box.isDisjoint(AcGeBoundBlock3d(AcGePoint3d(1, 5, 3), AcGePoint3d(3, 3, 3))));
  box.transformBy(AcGeMatrix3d::rotation(std::numbers::pi / 2, AcGeVector3d::kZAxis));
  EXPECT_TRUE(near(box.minPoint(), AcGePoint3d(-5, -1, -2)));
  EXPECT_TRUE(near(box.maxPoint(), AcGePoint3d(-2, 1, 3)));
}
