#include <cmath>

#include "ge/matrix2d.h"
#include "ge/matrix3d.h"
#include "ge/plane.h"
#include "ge/point2d.h"
#include "ge/point3d.h"

// ---- AcGePoint2d -----------------------------------------------------------

AcGePoint2d AcGeVector2d::asPoint() const { return {x, y}; }

AcGePoint2d& AcGePoint2d::operator+=(const AcGeVector2d& v) { return *this = *this + v; }
AcGePoint2d& AcGePoint2d::operator-=(const AcGeVector2d& v) { return *this = *this - v; }
AcGePoint2d& AcGePoint2d::operator*=(double s) { return *this = *this * s; }
AcGePoint2d& AcGePoint2d::operator/=(double s) { return *this = *this / s; }

AcGePoint2d& AcGePoint2d::set(double xx, double yy) {
  x = xx;
  y = yy;
  return *this;
}

AcGePoint2d& AcGePoint2d::setToSum(const AcGePoint2d& p, const AcGeVector2d& v) {
  return *this = p + v;
}

AcGePoint2d& AcGePoint2d::transformBy(const AcGeMatrix2d& m) { return *this = m * *this; }

AcGePoint2d& AcGePoint2d::rotateBy(double angle, const AcGePoint2d& center) {
  return *this = center + (*this - center).rotateBy(angle);
}

AcGePoint2d& AcGePoint2d::scaleBy(double factor, const AcGePoint2d& center) {
  return *this = center + (*this - center) * factor;
}

double AcGePoint2d::distanceTo(const AcGePoint2d& p) const { return (*this - p).length(); }

bool AcGePoint2d::isEqualTo(const AcGePoint2d& p, const AcGeTol& tol) const {
  return distanceTo(p) <= tol.equalPoint();
}

// ---- AcGePoint3d -----------------------------------------------------------

AcGePoint3d AcGeVector3d::asPoint() const { return {x, y, z}; }

AcGePoint3d& AcGePoint3d::operator+=(const AcGeVector3d& v) { return *this = *this + v; }
AcGePoint3d& AcGePoint3d::operator-=(const AcGeVector3d& v) { return *this = *this - v; }
AcGePoint3d& AcGePoint3d::operator*=(double s) { return *this = *this * s; }
AcGePoint3d& AcGePoint3d::operator/=(double s) { return *this = *this / s; }

AcGePoint3d& AcGePoint3d::set(double xx, double yy, double zz) {
  x = xx;
  y = yy;
  z = zz;
  return *this;
}

AcGePoint3d& AcGePoint3d::setToSum(const AcGePoint3d& p, const AcGeVector3d& v) {
  return *this = p + v;
}

AcGePoint3d& AcGePoint3d::transformBy(const AcGeMatrix3d& m) { return *this = m * *this; }

AcGePoint3d& AcGePoint3d::rotateBy(double angle, const AcGeVector3d& axis,
                                   const AcGePoint3d& center) {
  return transformBy(AcGeMatrix3d::rotation(angle, axis, center));
}

AcGePoint3d& AcGePoint3d::scaleBy(double factor, const AcGePoint3d& center) {
  return *this = center + (*this - center) * factor;
}

double AcGePoint3d::distanceTo(const AcGePoint3d& p) const { return (*this - p).length(); }

AcGePoint3d AcGePoint3d::orthoProject(const AcGePlane& plane) const {
  return plane.closestPointTo(*this);
}

AcGePoint3d AcGePoint3d::project(const AcGePlane& plane, const AcGeVector3d& direction) const {
  AcGePoint3d result;
  return plane.project(*this, direction, result) ? result : *this;
}

bool AcGePoint3d::isEqualTo(const AcGePoint3d& p, const AcGeTol& tol) const {
  return distanceTo(p) <= tol.equalPoint();
}
