#include "ge/plane.h"

#include <cmath>

#include "ge/matrix3d.h"

const AcGePlane AcGePlane::kXYPlane(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis);
const AcGePlane AcGePlane::kYZPlane(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis);
const AcGePlane AcGePlane::kZXPlane(AcGePoint3d::kOrigin, AcGeVector3d::kYAxis);

AcGePlane::AcGePlane(const AcGePoint3d& origin, const AcGeVector3d& normal)
    : origin_(origin), normal_(normal.normal()) {}

AcGePlane::AcGePlane(const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3)
    : AcGePlane(p1, (p2 - p1).crossProduct(p3 - p1)) {}

AcGePlane::AcGePlane(double a, double b, double c, double d) {
  const AcGeVector3d n(a, b, c);
  const double lengthSqrd = n.lengthSqrd();
  normal_ = n.normal();
  // The point of the plane nearest the world origin.
  origin_ = lengthSqrd == 0.0 ? AcGePoint3d::kOrigin : (n * (-d / lengthSqrd)).asPoint();
}

AcGePlane& AcGePlane::set(const AcGePoint3d& origin, const AcGeVector3d& normal) {
  return *this = AcGePlane(origin, normal);
}

AcGePlane& AcGePlane::transformBy(const AcGeMatrix3d& m) {
  // Normals do not transform like vectors under shear or unequal scaling;
  // the two in-plane axes do, and their cross product is the new normal.
  AcGeVector3d xAxis;
  AcGeVector3d yAxis;
  qs::ge::arbitraryAxes(normal_, xAxis, yAxis);
  const AcGePoint3d o = m * origin_;
  const AcGeVector3d n = ((m * (origin_ + xAxis)) - o).crossProduct((m * (origin_ + yAxis)) - o);
  return set(o, n);
}

void AcGePlane::getCoefficients(double& a, double& b, double& c, double& d) const {
  a = normal_.x;
  b = normal_.y;
  c = normal_.z;
  d = -normal_.dotProduct(origin_.asVector());
}

double AcGePlane::signedDistanceTo(const AcGePoint3d& point) const {
  return (point - origin_).dotProduct(normal_);
}

double AcGePlane::distanceTo(const AcGePoint3d& point) const {
  return std::abs(signedDistanceTo(point));
}

bool AcGePlane::isOn(const AcGePoint3d& point, const AcGeTol& tol) const {
  return distanceTo(point) <= tol.equalPoint();
}

AcGePoint3d AcGePlane::closestPointTo(const AcGePoint3d& point) const {
  return point - normal_ * signedDistanceTo(point);
}

AcGePoint3d AcGePlane::project(const AcGePoint3d& point) const { return closestPointTo(point); }

bool AcGePlane::project(const AcGePoint3d& point, const AcGeVector3d& direction,
                        AcGePoint3d& result, const AcGeTol& tol) const {
  if (direction.isZeroLength(tol) || direction.isPerpendicularTo(normal_, tol)) return false;
  result = point - direction * (signedDistanceTo(point) / direction.dotProduct(normal_));
  return true;
}

bool AcGePlane::intersectWith(const AcGeLinearEnt3d& entity, AcGePoint3d& result,
                              const AcGeTol& tol) const {
  AcGePoint3d p;
  if (!project(entity.pointOnLine(), entity.direction(), p, tol)) return false;
  if (!entity.isOn(p, tol)) return false;
  result = p;
  return true;
}

bool AcGePlane::intersectWith(const AcGePlane& other, AcGeLine3d& result,
                              const AcGeTol& tol) const {
  if (isParallelTo(other, tol)) return false;
  const AcGeVector3d dir = normal_.crossProduct(other.normal_);
  // A line in this plane across the line sought, projected onto the other.
  const AcGeVector3d across = dir.crossProduct(normal_);
  AcGePoint3d p;
  if (!other.project(origin_, across, p, tol)) return false;
  result.set(p, dir.normal());
  return true;
}

bool AcGePlane::isParallelTo(const AcGePlane& other, const AcGeTol& tol) const {
  return normal_.isParallelTo(other.normal_, tol);
}

bool AcGePlane::isCoplanarTo(const AcGePlane& other, const AcGeTol& tol) const {
  return isParallelTo(other, tol) && isOn(other.origin_, tol);
}
