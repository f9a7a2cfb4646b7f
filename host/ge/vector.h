// Free vectors in the plane and in space.
//
// A vector has a direction and a length but no position, so transforming one
// applies only the linear part of a matrix. Comparisons use equalVector of the
// tolerance they are given.
#pragma once

#include "ge/tolerance.h"

class AcGeMatrix2d;
class AcGeMatrix3d;
class AcGePoint2d;
class AcGePoint3d;

class AcGeVector2d {
 public:
  constexpr AcGeVector2d() = default;
  constexpr AcGeVector2d(double xx, double yy) : x(xx), y(yy) {}

  static const AcGeVector2d kIdentity;  // the zero vector
  static const AcGeVector2d kXAxis;
  static const AcGeVector2d kYAxis;

  constexpr AcGeVector2d operator+(const AcGeVector2d& v) const { return {x + v.x, y + v.y}; }
  constexpr AcGeVector2d operator-(const AcGeVector2d& v) const { return {x - v.x, y - v.y}; }
  constexpr AcGeVector2d operator-() const { return {-x, -y}; }
  constexpr AcGeVector2d operator*(double s) const { return {x * s, y * s}; }
  constexpr AcGeVector2d operator/(double s) const { return {x / s, y / s}; }
  AcGeVector2d& operator+=(const AcGeVector2d& v);
  AcGeVector2d& operator-=(const AcGeVector2d& v);
  AcGeVector2d& operator*=(double s);
  AcGeVector2d& operator/=(double s);
  double operator[](unsigned i) const { return i == 0 ? x : y; }
  double& operator[](unsigned i) { return i == 0 ? x : y; }
  // Tolerant, like every comparison of this library.
  bool operator==(const AcGeVector2d& v) const { return isEqualTo(v); }

  AcGeVector2d& set(double xx, double yy);
  AcGeVector2d& setToSum(const AcGeVector2d& a, const AcGeVector2d& b);
  AcGeVector2d& transformBy(const AcGeMatrix2d& m);
  AcGeVector2d& rotateBy(double angle);
  AcGeVector2d& negate();
  AcGeVector2d& normalize(const AcGeTol& tol = AcGeContext::gTol);

  double length() const;
  constexpr double lengthSqrd() const { return x * x + y * y; }
  // Unit vector of the same direction; a zero-length vector stays zero.
  AcGeVector2d normal(const AcGeTol& tol = AcGeContext::gTol) const;
  constexpr double dotProduct(const AcGeVector2d& v) const { return x * v.x + y * v.y; }
  // z component of the cross product of the two vectors lifted into space.
  constexpr double crossProduct(const AcGeVector2d& v) const { return x * v.y - y * v.x; }
  // Direction angle from the x axis, in [0, 2*pi).
  double angle() const;
  // Counterclockwise angle from this vector to v, in [0, 2*pi).
  double angleTo(const AcGeVector2d& v) const;
  // This vector turned a quarter turn counterclockwise.
  constexpr AcGeVector2d perpVector() const { return {-y, x}; }
  // The point this vector reaches from the origin.
  AcGePoint2d asPoint() const;

  bool isZeroLength(const AcGeTol& tol = AcGeContext::gTol) const;
  bool isUnitLength(const AcGeTol& tol = AcGeContext::gTol) const;
  bool isEqualTo(const AcGeVector2d& v, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isParallelTo(const AcGeVector2d& v, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isCodirectionalTo(const AcGeVector2d& v, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isPerpendicularTo(const AcGeVector2d& v, const AcGeTol& tol = AcGeContext::gTol) const;

  double x = 0.0;
  double y = 0.0;
};

constexpr AcGeVector2d operator*(double s, const AcGeVector2d& v) { return v * s; }
AcGeVector2d operator*(const AcGeMatrix2d& m, const AcGeVector2d& v);

inline constexpr AcGeVector2d AcGeVector2d::kIdentity{0.0, 0.0};
inline constexpr AcGeVector2d AcGeVector2d::kXAxis{1.0, 0.0};
inline constexpr AcGeVector2d AcGeVector2d::kYAxis{0.0, 1.0};

class AcGeVector3d {
 public:
  constexpr AcGeVector3d() = default;
  constexpr AcGeVector3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
  // Lifts a plane vector into space.
  explicit constexpr AcGeVector3d(const AcGeVector2d& v, double zz = 0.0) : x(v.x), y(v.y), z(zz) {}

  static const AcGeVector3d kIdentity;  // the zero vector
  static const AcGeVector3d kXAxis;
  static const AcGeVector3d kYAxis;
  static const AcGeVector3d kZAxis;

  constexpr AcGeVector3d operator+(const AcGeVector3d& v) const {
    return {x + v.x, y + v.y, z + v.z};
  }
  constexpr AcGeVector3d operator-(const AcGeVector3d& v) const {
    return {x - v.x, y - v.y, z - v.z};
  }
  constexpr AcGeVector3d operator-() const { return {-x, -y, -z}; }
  constexpr AcGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
  constexpr AcGeVector3d operator/(double s) const { return {x / s, y / s, z / s}; }
  AcGeVector3d& operator+=(const AcGeVector3d& v);
  AcGeVector3d& operator-=(const AcGeVector3d& v);
  AcGeVector3d& operator*=(double s);
  AcGeVector3d& operator/=(double s);
  double operator[](unsigned i) const { return i == 0 ? x : i == 1 ? y : z; }
  double& operator[](unsigned i) { return i == 0 ? x : i == 1 ? y : z; }
  bool operator==(const AcGeVector3d& v) const { return isEqualTo(v); }

  AcGeVector3d& set(double xx, double yy, double zz);
  AcGeVector3d& setToSum(const AcGeVector3d& a, const AcGeVector3d& b);
  AcGeVector3d& transformBy(const AcGeMatrix3d& m);
  // Right-handed turn about axis, which need not be of unit length.
  AcGeVector3d& rotateBy(double angle, const AcGeVector3d& axis);
  AcGeVector3d& negate();
  AcGeVector3d& normalize(const AcGeTol& tol = AcGeContext::gTol);

  double length() const;
  constexpr double lengthSqrd() const { return x * x + y * y + z * z; }
  AcGeVector3d normal(const AcGeTol& tol = AcGeContext::gTol) const;
  constexpr double dotProduct(const AcGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
  constexpr AcGeVector3d crossProduct(const AcGeVector3d& v) const {
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
  }
  // Unsigned angle between the two vectors, in [0, pi].
  double angleTo(const AcGeVector3d& v) const;
  // Angle from this vector to v turning right-handed about reference, in
  // [0, 2*pi). Only the side of reference matters, not its exact direction.
  double angleTo(const AcGeVector3d& v, const AcGeVector3d& reference) const;
  // A unit vector perpendicular to this one, chosen by the arbitrary-axis rule
  // so that the same input always gives the same answer.
  AcGeVector3d perpVector() const;
  constexpr AcGeVector2d convert2d() const { return {x, y}; }
  AcGePoint3d asPoint() const;

  bool isZeroLength(const AcGeTol& tol = AcGeContext::gTol) const;
  bool isUnitLength(const AcGeTol& tol = AcGeContext::gTol) const;
  bool isEqualTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isParallelTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isCodirectionalTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isPerpendicularTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;

  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

constexpr AcGeVector3d operator*(double s, const AcGeVector3d& v) { return v * s; }
AcGeVector3d operator*(const AcGeMatrix3d& m, const AcGeVector3d& v);

inline constexpr AcGeVector3d AcGeVector3d::kIdentity{0.0, 0.0, 0.0};
inline constexpr AcGeVector3d AcGeVector3d::kXAxis{1.0, 0.0, 0.0};
inline constexpr AcGeVector3d AcGeVector3d::kYAxis{0.0, 1.0, 0.0};
inline constexpr AcGeVector3d AcGeVector3d::kZAxis{0.0, 0.0, 1.0};
