// Points of space. A point minus a point is a vector; a point plus a vector is
// a point. Comparisons use equalPoint of the tolerance given.
#pragma once

#include "ge/point2d.h"
#include "ge/tolerance.h"
#include "ge/vector.h"

class AcGeMatrix3d;
class AcGePlane;

class AcGePoint3d {
 public:
  constexpr AcGePoint3d() = default;
  constexpr AcGePoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
  // Lifts a plane point into space at height zz.
  explicit constexpr AcGePoint3d(const AcGePoint2d& p, double zz = 0.0) : x(p.x), y(p.y), z(zz) {}

  static const AcGePoint3d kOrigin;

  constexpr AcGePoint3d operator+(const AcGeVector3d& v) const {
    return {x + v.x, y + v.y, z + v.z};
  }
  constexpr AcGePoint3d operator-(const AcGeVector3d& v) const {
    return {x - v.x, y - v.y, z - v.z};
  }
  constexpr AcGeVector3d operator-(const AcGePoint3d& p) const {
    return {x - p.x, y - p.y, z - p.z};
  }
  constexpr AcGePoint3d operator*(double s) const { return {x * s, y * s, z * s}; }
  constexpr AcGePoint3d operator/(double s) const { return {x / s, y / s, z / s}; }
  AcGePoint3d& operator+=(const AcGeVector3d& v);
  AcGePoint3d& operator-=(const AcGeVector3d& v);
  AcGePoint3d& operator*=(double s);
  AcGePoint3d& operator/=(double s);
  double operator[](unsigned i) const { return i == 0 ? x : i == 1 ? y : z; }
  double& operator[](unsigned i) { return i == 0 ? x : i == 1 ? y : z; }
  bool operator==(const AcGePoint3d& p) const { return isEqualTo(p); }

  AcGePoint3d& set(double xx, double yy, double zz);
  AcGePoint3d& setToSum(const AcGePoint3d& p, const AcGeVector3d& v);
  AcGePoint3d& transformBy(const AcGeMatrix3d& m);
  AcGePoint3d& rotateBy(double angle, const AcGeVector3d& axis,
                        const AcGePoint3d& center = kOrigin);
  AcGePoint3d& scaleBy(double factor, const AcGePoint3d& center = kOrigin);

  double distanceTo(const AcGePoint3d& p) const;
  constexpr AcGeVector3d asVector() const { return {x, y, z}; }
  // Drops z.
  constexpr AcGePoint2d convert2d() const { return {x, y}; }
  // Foot of the perpendicular on the plane.
  AcGePoint3d orthoProject(const AcGePlane& plane) const;
  // Where the line through this point along direction meets the plane; this
  // point itself when direction runs parallel to the plane.
  AcGePoint3d project(const AcGePlane& plane, const AcGeVector3d& direction) const;
  bool isEqualTo(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const;

  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

constexpr AcGePoint3d operator*(double s, const AcGePoint3d& p) { return p * s; }
AcGePoint3d operator*(const AcGeMatrix3d& m, const AcGePoint3d& p);

inline constexpr AcGePoint3d AcGePoint3d::kOrigin{0.0, 0.0, 0.0};
