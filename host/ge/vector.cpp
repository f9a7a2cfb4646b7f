#include "ge/vector.h"

#include <cmath>

#include "ge/angle.h"
#include "ge/matrix2d.h"
#include "ge/matrix3d.h"

using qs::ge::normalizeAngle;

// ---- AcGeVector2d ----------------------------------------------------------

AcGeVector2d& AcGeVector2d::operator+=(const AcGeVector2d& v) { return *this = *this + v; }
AcGeVector2d& AcGeVector2d::operator-=(const AcGeVector2d& v) { return *this = *this - v; }
AcGeVector2d& AcGeVector2d::operator*=(double s) { return *this = *this * s; }
AcGeVector2d& AcGeVector2d::operator/=(double s) { return *this = *this / s; }

AcGeVector2d& AcGeVector2d::set(double xx, double yy) {
  x = xx;
  y = yy;
  return *this;
}

AcGeVector2d& AcGeVector2d::setToSum(const AcGeVector2d& a, const AcGeVector2d& b) {
  return *this = a + b;
}

AcGeVector2d& AcGeVector2d::transformBy(const AcGeMatrix2d& m) { return *this = m * *this; }

AcGeVector2d& AcGeVector2d::rotateBy(double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return set(c * x - s * y, s * x + c * y);
}

AcGeVector2d& AcGeVector2d::negate() { return *this = -*this; }

AcGeVector2d& AcGeVector2d::normalize(const AcGeTol& tol) { return *this = normal(tol); }

double AcGeVector2d::length() const { return std::hypot(x, y); }

AcGeVector2d AcGeVector2d::normal(const AcGeTol& tol) const {
  if (isZeroLength(tol)) return kIdentity;
  return *this / length();
}

double AcGeVector2d::angle() const { return normalizeAngle(std::atan2(y, x)); }

double AcGeVector2d::angleTo(const AcGeVector2d& v) const {
  return normalizeAngle(std::atan2(crossProduct(v), dotProduct(v)));
}

bool AcGeVector2d::isZeroLength(const AcGeTol& tol) const { return length() <= tol.equalVector(); }

bool AcGeVector2d::isUnitLength(const AcGeTol& tol) const {
  return std::abs(length() - 1.0) <= tol.equalVector();
}

bool AcGeVector2d::isEqualTo(const AcGeVector2d& v, const AcGeTol& tol) const {
  return (*this - v).length() <= tol.equalVector();
}

bool AcGeVector2d::isParallelTo(const AcGeVector2d& v, const AcGeTol& tol) const {
  if (isZeroLength(tol) || v.isZeroLength(tol)) return false;
  return std::abs(normal().crossProduct(v.normal())) <= tol.equalVector();
}

bool AcGeVector2d::isCodirectionalTo(const AcGeVector2d& v, const AcGeTol& tol) const {
  return isParallelTo(v, tol) && dotProduct(v) > 0.0;
}

bool AcGeVector2d::isPerpendicularTo(const AcGeVector2d& v, const AcGeTol& tol) const {
  if (isZeroLength(tol) || v.isZeroLength(tol)) return false;
  return std::abs(normal().dotProduct(v.normal())) <= tol.equalVector();
}

// ---- AcGeVector3d ----------------------------------------------------------

AcGeVector3d& AcGeVector3d::operator+=(const AcGeVector3d& v) { return *this = *this + v; }
AcGeVector3d& AcGeVector3d::operator-=(const AcGeVector3d& v) { return *this = *this - v; }
AcGeVector3d& AcGeVector3d::operator*=(double s) { return *this = *this * s; }
AcGeVector3d& AcGeVector3d::operator/=(double s) { return *this = *this / s; }

AcGeVector3d& AcGeVector3d::set(double xx, double yy, double zz) {
  x = xx;
  y = yy;
  z = zz;
  return *this;
}

AcGeVector3d& AcGeVector3d::setToSum(const AcGeVector3d& a, const AcGeVector3d& b) {
  return *this = a + b;
}

AcGeVector3d& AcGeVector3d::transformBy(const AcGeMatrix3d& m) { return *this = m * *this; }

AcGeVector3d& AcGeVector3d::rotateBy(double angle, const AcGeVector3d& axis) {
  return transformBy(AcGeMatrix3d::rotation(angle, axis));
}

AcGeVector3d& AcGeVector3d::negate() { return *this = -*this; }

AcGeVector3d& AcGeVector3d::normalize(const AcGeTol& tol) { return *this = normal(tol); }

double AcGeVector3d::length() const { return std::sqrt(lengthSqrd()); }

AcGeVector3d AcGeVector3d::normal(const AcGeTol& tol) const {
  if (isZeroLength(tol)) return kIdentity;
  return *this / length();
}

double AcGeVector3d::angleTo(const AcGeVector3d& v) const {
  // atan2 keeps full precision near 0 and pi, where acos of the dot does not.
  return std::atan2(crossProduct(v).length(), dotProduct(v));
}

double AcGeVector3d::angleTo(const AcGeVector3d& v, const AcGeVector3d& reference) const {
  const double a = angleTo(v);
  if (crossProduct(v).dotProduct(reference) < 0.0) return normalizeAngle(-a);
  return a;
}

AcGeVector3d AcGeVector3d::perpVector() const {
  AcGeVector3d xAxis;
  AcGeVector3d yAxis;
  qs::ge::arbitraryAxes(*this, xAxis, yAxis);
  return xAxis;
}

bool AcGeVector3d::isZeroLength(const AcGeTol& tol) const { return length() <= tol.equalVector(); }

bool AcGeVector3d::isUnitLength(const AcGeTol& tol) const {
  return std::abs(length() - 1.0) <= tol.equalVector();
}

bool AcGeVector3d::isEqualTo(const AcGeVector3d& v, const AcGeTol& tol) const {
  return (*this - v).length() <= tol.equalVector();
}

bool AcGeVector3d::isParallelTo(const AcGeVector3d& v, const AcGeTol& tol) const {
  if (isZeroLength(tol) || v.isZeroLength(tol)) return false;
  return normal().crossProduct(v.normal()).length() <= tol.equalVector();
}

bool AcGeVector3d::isCodirectionalTo(const AcGeVector3d& v, const AcGeTol& tol) const {
  return isParallelTo(v, tol) && dotProduct(v) > 0.0;
}

bool AcGeVector3d::isPerpendicularTo(const AcGeVector3d& v, const AcGeTol& tol) const {
  if (isZeroLength(tol) || v.isZeroLength(tol)) return false;
  return std::abs(normal().dotProduct(v.normal())) <= tol.equalVector();
}
