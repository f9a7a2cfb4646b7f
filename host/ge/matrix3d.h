// Transformations of space as 4x4 matrices acting on column vectors.
//
// A point p maps to M * p, so the translation sits in the last column and
// A * B applies B first. Matrices built here are affine (last row 0 0 0 1);
// products and inverses keep any other last row the caller put in.
#pragma once

#include "ge/point3d.h"
#include "ge/tolerance.h"
#include "ge/vector.h"

class AcGeLine3d;
class AcGePlane;

class AcGeMatrix3d {
 public:
  constexpr AcGeMatrix3d()
      : entry{{1.0, 0.0, 0.0, 0.0},
              {0.0, 1.0, 0.0, 0.0},
              {0.0, 0.0, 1.0, 0.0},
              {0.0, 0.0, 0.0, 1.0}} {}

  static const AcGeMatrix3d kIdentity;

  double operator()(unsigned row, unsigned column) const { return entry[row][column]; }
  double& operator()(unsigned row, unsigned column) { return entry[row][column]; }
  AcGeMatrix3d operator*(const AcGeMatrix3d& m) const;
  AcGeMatrix3d& operator*=(const AcGeMatrix3d& m);
  bool operator==(const AcGeMatrix3d& m) const { return isEqualTo(m); }

  AcGeMatrix3d& setToIdentity();
  AcGeMatrix3d& setToProduct(const AcGeMatrix3d& a, const AcGeMatrix3d& b);
  // this = m * this: m is applied after this transformation.
  AcGeMatrix3d& preMultBy(const AcGeMatrix3d& m);
  // this = this * m: m is applied before this transformation.
  AcGeMatrix3d& postMultBy(const AcGeMatrix3d& m);

  AcGeMatrix3d& setToTranslation(const AcGeVector3d& v);
  // Right-handed turn about the line through center along axis.
  AcGeMatrix3d& setToRotation(double angle, const AcGeVector3d& axis,
                              const AcGePoint3d& center = AcGePoint3d::kOrigin);
  AcGeMatrix3d& setToScaling(double scale, const AcGePoint3d& center = AcGePoint3d::kOrigin);
  // Reflection in a plane.
  AcGeMatrix3d& setToMirroring(const AcGePlane& plane);
  AcGeMatrix3d& setToMirroring(const AcGePoint3d& pointOnPlane, const AcGeVector3d& normal);
  // Reflection through a point (p -> 2c - p).
  AcGeMatrix3d& setToMirroring(const AcGePoint3d& center);
  // Reflection in a line: a half turn about it.
  AcGeMatrix3d& setToMirroring(const AcGeLine3d& line);
  // The matrix whose columns are the axes and origin of a coordinate system:
  // it maps coordinates in that system to world coordinates.
  AcGeMatrix3d& setCoordSystem(const AcGePoint3d& origin, const AcGeVector3d& xAxis,
                               const AcGeVector3d& yAxis, const AcGeVector3d& zAxis);
  // Maps the "from" system onto the "to" system: fromOrigin goes to toOrigin,
  // fromOrigin + fromX to toOrigin + toX, and so on.
  AcGeMatrix3d& setToAlignCoordSys(const AcGePoint3d& fromOrigin, const AcGeVector3d& fromXAxis,
                                   const AcGeVector3d& fromYAxis, const AcGeVector3d& fromZAxis,
                                   const AcGePoint3d& toOrigin, const AcGeVector3d& toXAxis,
                                   const AcGeVector3d& toYAxis, const AcGeVector3d& toZAxis);
  AcGeMatrix3d& setToPlaneToWorld(const AcGeVector3d& normal);
  AcGeMatrix3d& setToPlaneToWorld(const AcGePlane& plane);
  AcGeMatrix3d& setToWorldToPlane(const AcGeVector3d& normal);
  AcGeMatrix3d& setToWorldToPlane(const AcGePlane& plane);
  AcGeMatrix3d& setTranslation(const AcGeVector3d& v);

  void getCoordSystem(AcGePoint3d& origin, AcGeVector3d& xAxis, AcGeVector3d& yAxis,
                      AcGeVector3d& zAxis) const;
  AcGeVector3d getTranslation() const;

  // A singular matrix has no inverse: inverse() then returns the matrix
  // unchanged and invert() leaves it alone. The bool form reports it.
  AcGeMatrix3d inverse() const;
  bool inverse(AcGeMatrix3d& result, const AcGeTol& tol = AcGeContext::gTol) const;
  AcGeMatrix3d& invert();
  AcGeMatrix3d transpose() const;
  AcGeMatrix3d& transposeIt();
  double det() const;

  // Singular when the axes are nearly dependent relative to their lengths,
  // so that a uniformly tiny scale is not mistaken for a collapse.
  bool isSingular(const AcGeTol& tol = AcGeContext::gTol) const;
  // Axes mutually perpendicular and of one common non-zero length.
  bool isUniScaledOrtho(const AcGeTol& tol = AcGeContext::gTol) const;
  // Largest factor by which the matrix stretches one of the world axes.
  double scale() const;
  // Linear entries compare against equalVector, translations against
  // equalPoint, since only the latter are lengths.
  bool isEqualTo(const AcGeMatrix3d& m, const AcGeTol& tol = AcGeContext::gTol) const;

  static AcGeMatrix3d translation(const AcGeVector3d& v);
  static AcGeMatrix3d rotation(double angle, const AcGeVector3d& axis,
                               const AcGePoint3d& center = AcGePoint3d::kOrigin);
  static AcGeMatrix3d scaling(double scale, const AcGePoint3d& center = AcGePoint3d::kOrigin);
  static AcGeMatrix3d mirroring(const AcGePlane& plane);
  static AcGeMatrix3d mirroring(const AcGePoint3d& pointOnPlane, const AcGeVector3d& normal);
  static AcGeMatrix3d mirroring(const AcGePoint3d& center);
  static AcGeMatrix3d mirroring(const AcGeLine3d& line);
  static AcGeMatrix3d alignCoordSys(const AcGePoint3d& fromOrigin, const AcGeVector3d& fromXAxis,
                                    const AcGeVector3d& fromYAxis, const AcGeVector3d& fromZAxis,
                                    const AcGePoint3d& toOrigin, const AcGeVector3d& toXAxis,
                                    const AcGeVector3d& toYAxis, const AcGeVector3d& toZAxis);
  // Maps the coordinate system of a plane with this normal, its axes chosen
  // by the arbitrary-axis rule, to world coordinates (and back).
  static AcGeMatrix3d planeToWorld(const AcGeVector3d& normal);
  static AcGeMatrix3d planeToWorld(const AcGePlane& plane);
  static AcGeMatrix3d worldToPlane(const AcGeVector3d& normal);
  static AcGeMatrix3d worldToPlane(const AcGePlane& plane);

  double entry[4][4];
};

inline constexpr AcGeMatrix3d AcGeMatrix3d::kIdentity{};

namespace qs::ge {

// The x and y axes the arbitrary-axis rule gives a plane of this normal.
// Both are unit vectors; with the unit normal they form a right-handed set.
void arbitraryAxes(const AcGeVector3d& normal, AcGeVector3d& xAxis, AcGeVector3d& yAxis);

}  // namespace qs::ge
