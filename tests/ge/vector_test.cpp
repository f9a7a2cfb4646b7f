#include <cmath>
#include <numbers>
#include <utility>

#include "ge_test_util.h"

using getest::near;
using std::numbers::pi;

TEST(Vector2d, AnglesAreCounterclockwiseInFullTurn) {
  struct Case {
    AcGeVector2d from, to;
    double angle;
  };
  const Case cases[] = {
      {{1, 0}, {0, 1}, pi / 2},   {{1, 0}, {0, -1}, 1.5 * pi}, {{1, 0}, {-1, 0}, pi},
      {{0, 1}, {1, 0}, 1.5 * pi}, {{2, 2}, {3, 3}, 0},         {{-1, -1}, {1, -1}, pi / 2},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.from.angleTo(c.to), c.angle, 1e-12)
        << ::testing::PrintToString(c.from) << " to " << ::testing::PrintToString(c.to);
    EXPECT_NEAR(qs::ge::normalizeAngle(c.to.angle() - c.from.angle()), c.angle, 1e-12);
  }
  EXPECT_NEAR(AcGeVector2d(0, -1).angle(), 1.5 * pi, 1e-12);
  EXPECT_TRUE(near(AcGeVector2d(3, 1).rotateBy(pi / 2), AcGeVector2d(-1, 3)));
  EXPECT_TRUE(near(AcGeVector2d(3, 1).perpVector(), AcGeVector2d(-1, 3)));
  EXPECT_DOUBLE_EQ(AcGeVector2d(1, 0).crossProduct(AcGeVector2d(0, 2)), 2.0);
}

TEST(Vector3d, AngleToWithReference) {
  const AcGeVector3d x = AcGeVector3d::kXAxis;
  const AcGeVector3d y = AcGeVector3d::kYAxis;
  const AcGeVector3d z = AcGeVector3d::kZAxis;
  EXPECT_NEAR(x.angleTo(y), pi / 2, 1e-12);
  EXPECT_NEAR(x.angleTo(-x), pi, 1e-12);
  EXPECT_NEAR(x.angleTo(y, z), pi / 2, 1e-12);
  EXPECT_NEAR(x.angleTo(y, -z), 1.5 * pi, 1e-12);
  EXPECT_NEAR(x.angleTo(AcGeVector3d(1, 1, 0), AcGeVector3d(0, 0, 5)), pi / 4, 1e-12);
  EXPECT_NEAR(x.angleTo(x * 3, z), 0.0, 1e-12);
  EXPECT_TRUE(near(AcGeVector3d(x).rotateBy(pi / 2, z), y));
  EXPECT_TRUE(near(AcGeVector3d(y).rotateBy(pi / 2, AcGeVector3d(3, 0, 0)), z));
  EXPECT_TRUE(near(x.crossProduct(y), z));
}

TEST(Vector3d, DirectionRelations) {
  struct Case {
    AcGeVector3d a, b;
    bool parallel, codirectional, perpendicular;
  };
  const Case cases[] = {
      {{1, 2, 3}, {2, 4, 6}, true, true, false},
      {{1, 2, 3}, {-0.5, -1, -1.5}, true, false, false},
      {{1, 0, 0}, {0, 0, 4}, false, false, true},
      {{1, 1, 0}, {1, -1, 7}, false, false, true},
      {{1, 0, 0}, {1, 1e-6, 0}, false, false, false},
      {{0, 0, 0}, {1, 0, 0}, false, false, false},  // a zero vector has no direction
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.a) + " vs " + ::testing::PrintToString(c.b));
    EXPECT_EQ(c.a.isParallelTo(c.b), c.parallel);
    EXPECT_EQ(c.a.isCodirectionalTo(c.b), c.codirectional);
    EXPECT_EQ(c.a.isPerpendicularTo(c.b), c.perpendicular);
    EXPECT_EQ(c.b.isParallelTo(c.a), c.parallel);
  }
  EXPECT_TRUE(AcGeVector3d(1, 0, 0).isParallelTo(AcGeVector3d(1, 1e-6, 0), AcGeTol(1e-10, 1e-5)));
}

TEST(Vector3d, NormalAndPerpVector) {
  EXPECT_TRUE(near(AcGeVector3d(0, 3, 4).normal(), AcGeVector3d(0, 0.6, 0.8)));
  const AcGeVector3d zero = AcGeVector3d::kIdentity.normal();
  EXPECT_TRUE(zero.isZeroLength());
  EXPECT_FALSE(std::isnan(zero.x));
  for (const AcGeVector3d v : {AcGeVector3d(0, 0, 1), AcGeVector3d(0.01, 0, -3),
                               AcGeVector3d(5, -2, 1), AcGeVector3d(0, 1, 0)}) {
    const AcGeVector3d p = v.perpVector();
    EXPECT_TRUE(p.isUnitLength()) << ::testing::PrintToString(v);
    EXPECT_TRUE(p.isPerpendicularTo(v)) << ::testing::PrintToString(v);
  }
}

TEST(Point, ArithmeticAndConversions) {
  const AcGePoint3d p(1, 2, 3);
  const AcGePoint3d q(4, 6, 3);
  EXPECT_TRUE(near(q - p, AcGeVector3d(3, 4, 0)));
  EXPECT_DOUBLE_EQ(p.distanceTo(q), 5.0);
  EXPECT_TRUE(near(p + (q - p) / 2, AcGePoint3d(2.5, 4, 3)));
  EXPECT_TRUE(near(AcGePoint3d(q).scaleBy(2, p), AcGePoint3d(7, 10, 3)));
  EXPECT_TRUE(near(AcGePoint3d().setToSum(p, AcGeVector3d::kZAxis), AcGePoint3d(1, 2, 4)));
  EXPECT_TRUE(near(p.convert2d(), AcGePoint2d(1, 2)));
  EXPECT_TRUE(near(AcGePoint3d(AcGePoint2d(7, 8), 9), AcGePoint3d(7, 8, 9)));
  EXPECT_TRUE(near(p.asVector().asPoint(), p));
  EXPECT_DOUBLE_EQ(p[2], 3.0);
  EXPECT_TRUE(near(AcGePoint3d(p).transformBy(AcGeMatrix3d::translation(AcGeVector3d(1, 1, 1))),
                   AcGePoint3d(2, 3, 4)));
  // Vectors ignore the translation part of a matrix.
  EXPECT_TRUE(
      near(AcGeVector3d(1, 0, 0).transformBy(AcGeMatrix3d::translation(AcGeVector3d(5, 5, 5))),
           AcGeVector3d(1, 0, 0)));
}

TEST(Tolerance, GlobalToleranceIsTheDefault) {
  const AcGeTol saved = AcGeContext::gTol;
  const AcGePoint2d a(0, 0), b(1e-6, 0);
  EXPECT_FALSE(a.isEqualTo(b));
  AcGeContext::gTol.setEqualPoint(1e-5);
  const bool loosened = a.isEqualTo(b) && a == b;
  AcGeContext::gTol = saved;
  EXPECT_TRUE(loosened);
  EXPECT_DOUBLE_EQ(AcGeTol().equalPoint(), 1e-10);
  EXPECT_DOUBLE_EQ(AcGeTol().equalVector(), 1e-10);
}
