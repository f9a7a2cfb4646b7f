#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "ge_test_util.h"

using getest::near;
using std::numbers::pi;

namespace {

AcGeMatrix3d coordSystem(const AcGePoint3d& o, const AcGeVector3d& x, const AcGeVector3d& y,
                         const AcGeVector3d& z) {
  AcGeMatrix3d m;
  return m.setCoordSystem(o, x, y, z);
}

struct NamedMatrix {
  std::string name;
  AcGeMatrix3d m;
};

// Affine maps of every kind the builders produce, plus shear and extreme
// scales, so that inversion is exercised away from the orthonormal case.
std::vector<NamedMatrix> sampleMatrices() {
  const AcGePlane tilted(AcGePoint3d(1, -2, 3), AcGeVector3d(1, 1, -2));
  return {
      {"rotation", AcGeMatrix3d::rotation(0.7, AcGeVector3d(1, 2, 3), AcGePoint3d(4, -5, 6))},
      {"scaled rotation", AcGeMatrix3d::scaling(2.5, AcGePoint3d(1, 1, 1)) *
                              AcGeMatrix3d::rotation(-1.9, AcGeVector3d(0, 1, 1))},
      {"mirror then move",
       AcGeMatrix3d::mirroring(tilted) * AcGeMatrix3d::translation(AcGeVector3d(3, 0, -7))},
      {"shear", coordSystem(AcGePoint3d(10, -3, 7), AcGeVector3d(1, 0.2, 0),
                            AcGeVector3d(0.3, 1, 0.1), AcGeVector3d(0, 0.4, 2))},
      {"tiny scale", AcGeMatrix3d::scaling(1e-4, AcGePoint3d(2, 2, 2))},
      {"far translation", AcGeMatrix3d::translation(AcGeVector3d(1e6, -2e6, 5e5)) *
                              AcGeMatrix3d::rotation(2.2, AcGeVector3d::kXAxis)},
      {"non-uniform", coordSystem(AcGePoint3d(0, 0, 1), AcGeVector3d(0.5, 0, 0),
                                  AcGeVector3d(0, 4, 0), AcGeVector3d(0, 0, -3))},
  };
}

}  // namespace

TEST(Matrix3d, TimesInverseIsIdentity) {
  for (const auto& [name, m] : sampleMatrices()) {
    SCOPED_TRACE(name);
    AcGeMatrix3d inv;
    ASSERT_TRUE(m.inverse(inv));
    // Translations of 1e6 leave rounding of about 1e-10 in the product.
    const double tol = 1e-9 * std::max(1.0, m.getTranslation().length());
    EXPECT_TRUE(near(m * inv, AcGeMatrix3d::kIdentity, tol));
    EXPECT_TRUE(near(inv * m, AcGeMatrix3d::kIdentity, tol));
    const AcGePoint3d p(0.3, -7, 12);
    EXPECT_TRUE(near(inv * (m * p), p, tol));
    EXPECT_FALSE(m.isSingular());
  }
}

TEST(Matrix3d, CompositionAppliesRightOperandFirst) {
  const auto samples = sampleMatrices();
  const AcGePoint3d p(1, 2, 3);
  for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
    const AcGeMatrix3d& a = samples[i].m;
    const AcGeMatrix3d& b = samples[i + 1].m;
    SCOPED_TRACE(samples[i].name + " * " + samples[i + 1].name);
    const double tol =
        1e-9 * std::max({1.0, a.getTranslation().length(), b.getTranslation().length()});
    EXPECT_TRUE(near((a * b) * p, a * (b * p), tol));
    EXPECT_TRUE(near(AcGeMatrix3d(a).postMultBy(b), a * b, tol));
    EXPECT_TRUE(near(AcGeMatrix3d(a).preMultBy(b), b * a, tol));
    EXPECT_TRUE(near((a * b).inverse(), b.inverse() * a.inverse(), tol));
  }
}

TEST(Matrix3d, SingularMatrixHasNoInverse) {
  const AcGeMatrix3d flat = AcGeMatrix3d::scaling(0.0);
  const AcGeMatrix3d dependent = coordSystem(AcGePoint3d(1, 2, 3), AcGeVector3d(1, 2, 3),
                                             AcGeVector3d(0, 1, 0), AcGeVector3d(2, 4, 6));
  for (const AcGeMatrix3d& m : {flat, dependent}) {
    EXPECT_TRUE(m.isSingular());
    AcGeMatrix3d out = AcGeMatrix3d::translation(AcGeVector3d(9, 9, 9));
    EXPECT_FALSE(m.inverse(out));
    EXPECT_TRUE(near(out, AcGeMatrix3d::translation(AcGeVector3d(9, 9, 9))));
    AcGeMatrix3d copy = m;
    EXPECT_TRUE(near(copy.invert(), m));
  }
}

TEST(Matrix3d, RotationAboutCentre) {
  struct Case {
    double angle;
    AcGeVector3d axis;
    AcGePoint3d center;
    AcGePoint3d from;
    AcGePoint3d to;
  };
  const Case cases[] = {
      {pi / 2, AcGeVector3d::kZAxis, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}},
      {-pi / 2, AcGeVector3d::kZAxis, {1, 1, 5}, {2, 1, 5}, {1, 0, 5}},
      {pi, AcGeVector3d::kXAxis, {0, 1, 1}, {0, 2, 1}, {0, 0, 1}},
      {2 * pi / 3, {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},         // cycles the axes
      {2 * pi / 3, {2, 2, 2}, {1, 1, 1}, {2, 1, 1}, {1, 2, 1}},         // axis length is irrelevant
      {pi / 3, AcGeVector3d::kYAxis, {2, 0, 3}, {2, 7, 3}, {2, 7, 3}},  // on the axis
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.from) + " about " + ::testing::PrintToString(c.axis));
    const AcGeMatrix3d m = AcGeMatrix3d::rotation(c.angle, c.axis, c.center);
    EXPECT_TRUE(near(m * c.from, c.to));
    EXPECT_TRUE(near(AcGePoint3d(c.from).rotateBy(c.angle, c.axis, c.center), c.to));
    EXPECT_NEAR(m.det(), 1.0, 1e-12);
    EXPECT_TRUE(m.isUniScaledOrtho());
  }
}

TEST(Matrix3d, Mirroring) {
  struct Case {
    AcGePoint3d onPlane;
    AcGeVector3d normal;
    AcGePoint3d from;
    std::optional<AcGePoint3d> to;
  };
  const Case cases[] = {
      {{0, 0, 2}, AcGeVector3d::kZAxis, {1, 2, 5}, AcGePoint3d(1, 2, -1)},
      {{0, 0, 0}, {1, -1, 0}, {3, 1, 4}, AcGePoint3d(1, 3, 4)},  // the plane x = y swaps them
      {{5, 5, 5}, {0, 3, 0}, {0, 0, 0}, AcGePoint3d(0, 10, 0)},
      {{1, -2, 3}, {1, 1, -2}, {4, 4, 4}, std::nullopt},  // properties only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.normal));
    const AcGePlane plane(c.onPlane, c.normal);
    const AcGeMatrix3d m = AcGeMatrix3d::mirroring(plane);
    const AcGePoint3d image = m * c.from;
    if (c.to) {
      EXPECT_TRUE(near(image, *c.to));
    }
    EXPECT_TRUE(near(m * image, c.from));
    EXPECT_NEAR(plane.signedDistanceTo(image), -plane.signedDistanceTo(c.from), 1e-9);
    EXPECT_TRUE(near(m * c.onPlane, c.onPlane));
    EXPECT_NEAR(m.det(), -1.0, 1e-12);
    EXPECT_TRUE(near(m * m, AcGeMatrix3d::kIdentity));
  }
}

TEST(Matrix3d, MirroringInPointAndLine) {
  const AcGeMatrix3d throughPoint = AcGeMatrix3d::mirroring(AcGePoint3d(1, 1, 1));
  EXPECT_TRUE(near(throughPoint * AcGePoint3d(3, 0, 1), AcGePoint3d(-1, 2, 1)));
  EXPECT_NEAR(throughPoint.det(), -1.0, 1e-12);
  // Reflection in a line is a half turn: it keeps orientation.
  const AcGeMatrix3d inLine =
      AcGeMatrix3d::mirroring(AcGeLine3d(AcGePoint3d(0, 1, 0), AcGeVector3d::kXAxis));
  EXPECT_TRUE(near(inLine * AcGePoint3d(5, 3, 2), AcGePoint3d(5, -1, -2)));
  EXPECT_NEAR(inLine.det(), 1.0, 1e-12);
}

TEST(Matrix3d, AlignCoordSysMapsOriginAndAxes) {
  struct Frame {
    AcGePoint3d o;
    AcGeVector3d x, y, z;
  };
  const Frame world{AcGePoint3d::kOrigin, AcGeVector3d::kXAxis, AcGeVector3d::kYAxis,
                    AcGeVector3d::kZAxis};
  const Frame turned{{5, 0, -1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  const Frame skewed{{1, 2, 3}, {2, 0, 0}, {1, 1, 0}, {0, 1, 3}};
  const Frame flipped{{-4, 4, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
  const std::pair<Frame, Frame> cases[] = {
      {world, turned}, {turned, world}, {turned, skewed}, {skewed, flipped}, {flipped, turned}};
  for (const auto& [from, to] : cases) {
    const AcGeMatrix3d m =
        AcGeMatrix3d::alignCoordSys(from.o, from.x, from.y, from.z, to.o, to.x, to.y, to.z);
    // A point with coordinates (a, b, c) in one frame keeps them in the other.
    for (const AcGeVector3d abc :
         {AcGeVector3d(0, 0, 0), AcGeVector3d(1, 0, 0), AcGeVector3d(0, 1, 0),
          AcGeVector3d(0, 0, 1), AcGeVector3d(2, -3, 0.5)}) {
      const AcGePoint3d in = from.o + from.x * abc.x + from.y * abc.y + from.z * abc.z;
      const AcGePoint3d out = to.o + to.x * abc.x + to.y * abc.y + to.z * abc.z;
      EXPECT_TRUE(near(m * in, out)) << "coordinates " << ::testing::PrintToString(abc);
    }
  }
  // Aligning from the world frame is the target frame's own matrix.
  EXPECT_TRUE(near(AcGeMatrix3d::alignCoordSys(world.o, world.x, world.y, world.z, skewed.o,
                                               skewed.x, skewed.y, skewed.z),
                   coordSystem(skewed.o, skewed.x, skewed.y, skewed.z)));
}

TEST(Matrix3d, CoordSystemRoundTripAndMeasures) {
  const AcGeMatrix3d m = coordSystem(AcGePoint3d(1, 2, 3), AcGeVector3d(0, 2, 0),
                                     AcGeVector3d(-1, 0, 0), AcGeVector3d(0, 0, 3));
  AcGePoint3d o;
  AcGeVector3d x, y, z;
  m.getCoordSystem(o, x, y, z);
  EXPECT_TRUE(near(o, AcGePoint3d(1, 2, 3)));
  EXPECT_TRUE(near(x, AcGeVector3d(0, 2, 0)));
  EXPECT_TRUE(near(y, AcGeVector3d(-1, 0, 0)));
  EXPECT_TRUE(near(z, AcGeVector3d(0, 0, 3)));
  EXPECT_TRUE(near(m.getTranslation(), AcGeVector3d(1, 2, 3)));
  EXPECT_DOUBLE_EQ(m.scale(), 3.0);
  EXPECT_NEAR(m.det(), 6.0, 1e-12);
  EXPECT_FALSE(m.isUniScaledOrtho());
  EXPECT_TRUE(near(m.transpose().transpose(), m));
  EXPECT_DOUBLE_EQ(m.transpose()(3, 0), 1.0);

  const AcGeMatrix3d uniform = AcGeMatrix3d::rotation(0.4, AcGeVector3d(1, 2, 2)) *
                               AcGeMatrix3d::scaling(3.0, AcGePoint3d(1, 0, 0));
  EXPECT_TRUE(uniform.isUniScaledOrtho());
  EXPECT_NEAR(uniform.scale(), 3.0, 1e-12);
  EXPECT_TRUE(AcGeMatrix3d::mirroring(AcGePlane::kYZPlane).isUniScaledOrtho());
}

TEST(Matrix3d, PlaneToWorldFollowsArbitraryAxisRule) {
  struct Case {
    AcGeVector3d normal;
    AcGeVector3d xAxis;  // expected plane x axis in world coordinates
  };
  const double s = std::sqrt(1.0 + 0.015 * 0.015);
  const Case cases[] = {
      {{0, 0, 1}, {1, 0, 0}},
      {{0, 0, -1}, {-1, 0, 0}},
      {{0, 0, 7}, {1, 0, 0}},
      {{1, 0, 0}, {0, 1, 0}},
      {{0, -1, 0}, {1, 0, 0}},
      // Either side of the 1/64 threshold on the x component: below it the
      // x axis comes from world y, above it from world z, and it jumps.
      {{0.015, 0, 1}, {1 / s, 0, -0.015 / s}},
      {{0.016, 0, 1}, {0, 1, 0}},
      {{0, 0.016, 1}, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.normal));
    const AcGeMatrix3d toWorld = AcGeMatrix3d::planeToWorld(c.normal);
    const AcGeMatrix3d toPlane = AcGeMatrix3d::worldToPlane(c.normal);
    const AcGeVector3d n = c.normal.normal();
    EXPECT_TRUE(near(toWorld * AcGeVector3d::kXAxis, c.xAxis));
    EXPECT_TRUE(near(toWorld * AcGeVector3d::kYAxis, n.crossProduct(c.xAxis)));
    EXPECT_TRUE(near(toWorld * AcGeVector3d::kZAxis, n));
    EXPECT_TRUE(near(toPlane * n, AcGeVector3d::kZAxis));
    EXPECT_TRUE(near(toWorld * toPlane, AcGeMatrix3d::kIdentity));
    EXPECT_NEAR(toWorld.det(), 1.0, 1e-12);
    const AcGePoint3d p(3, -1, 2);
    EXPECT_TRUE(near(toWorld * (toPlane * p), p));
  }
}

TEST(Matrix3d, PlaneToWorldOfPlaneCarriesItsOrigin) {
  const AcGePlane plane(AcGePoint3d(1, 2, 3), AcGeVector3d(0, 1, 1));
  const AcGeMatrix3d toWorld = AcGeMatrix3d::planeToWorld(plane);
  const AcGePoint3d inPlane = toWorld * AcGePoint3d(4, -5, 0);
  EXPECT_TRUE(plane.isOn(inPlane, AcGeTol(1e-9, 1e-9)));
  EXPECT_NEAR((toWorld * AcGePoint3d(0, 0, 2)).distanceTo(plane.pointOnPlane()), 2.0, 1e-12);
  EXPECT_TRUE(near(AcGeMatrix3d::worldToPlane(plane) * inPlane, AcGePoint3d(4, -5, 0)));
}

TEST(Matrix2d, InverseRotationMirrorAndAlign) {
  const AcGeMatrix2d samples[] = {
      AcGeMatrix2d::rotation(1.1, AcGePoint2d(3, -2)),
      AcGeMatrix2d::scaling(0.25, AcGePoint2d(1, 1)) *
          AcGeMatrix2d::translation(AcGeVector2d(7, 8)),
      AcGeMatrix2d::mirroring(AcGeLine2d(AcGePoint2d(1, 0), AcGeVector2d(1, 2))),
      AcGeMatrix2d().setCoordSystem(AcGePoint2d(4, 4), AcGeVector2d(1, 0.5), AcGeVector2d(-0.2, 3)),
  };
  for (const AcGeMatrix2d& m : samples) {
    EXPECT_TRUE(near(m * m.inverse(), AcGeMatrix2d::kIdentity));
    EXPECT_TRUE(near(m.inverse() * m, AcGeMatrix2d::kIdentity));
  }

  EXPECT_TRUE(near(AcGeMatrix2d::rotation(pi / 2, AcGePoint2d(1, 1)) * AcGePoint2d(2, 1),
                   AcGePoint2d(1, 2)));
  EXPECT_TRUE(near(AcGePoint2d(2, 1).rotateBy(pi, AcGePoint2d(1, 1)), AcGePoint2d(0, 1)));

  const AcGeMatrix2d diagonal =
      AcGeMatrix2d::mirroring(AcGeLine2d(AcGePoint2d(0, 0), AcGePoint2d(1, 1)));
  EXPECT_TRUE(near(diagonal * AcGePoint2d(3, 1), AcGePoint2d(1, 3)));
  EXPECT_TRUE(near(diagonal * (diagonal * AcGePoint2d(-2, 5)), AcGePoint2d(-2, 5)));
  EXPECT_NEAR(diagonal.det(), -1.0, 1e-12);
  EXPECT_NEAR(AcGeMatrix2d::mirroring(AcGePoint2d(1, 1)).det(), 1.0, 1e-12);

  const AcGeMatrix2d align =
      AcGeMatrix2d::alignCoordSys(AcGePoint2d(1, 0), AcGeVector2d(1, 0), AcGeVector2d(0, 1),
                                  AcGePoint2d(0, 5), AcGeVector2d(0, 2), AcGeVector2d(-1, 0));
  EXPECT_TRUE(near(align * AcGePoint2d(1, 0), AcGePoint2d(0, 5)));
  EXPECT_TRUE(near(align * AcGePoint2d(2, 0), AcGePoint2d(0, 7)));
  EXPECT_TRUE(near(align * AcGePoint2d(1, 1), AcGePoint2d(-1, 5)));
  EXPECT_TRUE(AcGeMatrix2d::scaling(0.0).isSingular());
}
