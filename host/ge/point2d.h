// Points of the plane. A point minus a point is a vector; a point plus a
// vector is a point. Comparisons use equalPoint of the tolerance given.
#pragma once

#include "ge/tolerance.h"
#include "ge/vector.h"

class AcGeMatrix2d;

class AcGePoint2d {
 public:
  constexpr AcGePoint2d() = default;
  constexpr AcGePoint2d(double xx, double yy) : x(xx), y(yy) {}

  static const AcGePoint2d kOrigin;

  constexpr AcGePoint2d operator+(const AcGeVector2d& v) const { return {x + v.x, y + v.y}; }
  constexpr AcGePoint2d operator-(const AcGeVector2d& v) const { return {x - v.x, y - v.y}; }
  constexpr AcGeVector2d operator-(const AcGePoint2d& p) const { return {x - p.x, y - p.y}; }
  // Scaling about the origin, as in weighted sums of points.
  constexpr AcGePoint2d operator*(double s) const { return {x * s, y * s}; }
  constexpr AcGePoint2d operator/(double s) const { return {x / s, y / s}; }
  AcGePoint2d& operator+=(const AcGeVector2d& v);
  AcGePoint2d& operator-=(const AcGeVector2d& v);
  AcGePoint2d& operator*=(double s);
  AcGePoint2d& operator/=(double s);
  double operator[](unsigned i) const { return i == 0 ? x : y; }
  double& operator[](unsigned i) { return i == 0 ? x : y; }
  bool operator==(const AcGePoint2d& p) const { return isEqualTo(p); }

  AcGePoint2d& set(double xx, double yy);
  AcGePoint2d& setToSum(const AcGePoint2d& p, const AcGeVector2d& v);
  AcGePoint2d& transformBy(const AcGeMatrix2d& m);
  AcGePoint2d& rotateBy(double angle, const AcGePoint2d& center = kOrigin);
  AcGePoint2d& scaleBy(double factor, const AcGePoint2d& center = kOrigin);

  double distanceTo(const AcGePoint2d& p) const;
  constexpr AcGeVector2d asVector() const { return {x, y}; }
  bool isEqualTo(const AcGePoint2d& p, const AcGeTol& tol = AcGeContext::gTol) const;

  double x = 0.0;
  double y = 0.0;
};

constexpr AcGePoint2d operator*(double s, const AcGePoint2d& p) { return p * s; }
AcGePoint2d operator*(const AcGeMatrix2d& m, const AcGePoint2d& p);

inline constexpr AcGePoint2d AcGePoint2d::kOrigin{0.0, 0.0};
