#include "ge/arc.h"

#include <cmath>

#include "ge/plane.h"

using qs::ge::kTwoPi;
using qs::ge::normalizeAngle;

namespace {

// Rounding slack when deciding that a sweep is a whole turn: 1 + 2*pi - 1
// is not exactly 2*pi.
constexpr double kTurnSlack = 1e-12;

double sweepOf(double startAngle, double endAngle) {
  const double d = endAngle - startAngle;
  return std::abs(d) >= kTwoPi ? kTwoPi : normalizeAngle(d);
}

bool angleWithin(double angle, double startAngle, double endAngle, double radius,
                 const AcGeTol& tol) {
  const double sweep = sweepOf(startAngle, endAngle);
  if (sweep >= kTwoPi - kTurnSlack) return true;
  // equalPoint along the circumference, as an angle.
  const double slack = radius > 0.0 ? tol.equalPoint() / radius : kTwoPi;
  const double d = normalizeAngle(angle - startAngle);
  return d <= sweep + slack || d >= kTwoPi - slack;
}

// Points where the carrier line of entity meets the circle, in order along
// the entity; the line must lie in the circle's plane. Returns the count.
template <class Point, class Entity>
int circleLinePoints(const Point& center, double radius, const Entity& entity, Point out[2],
                     const AcGeTol& tol) {
  const Point foot = entity.evalPoint(entity.paramOf(center));
  const double d = foot.distanceTo(center);
  if (d > radius + tol.equalPoint()) return 0;
  if (d >= radius - tol.equalPoint()) {
    out[0] = foot;
    return 1;
  }
  const auto along = entity.direction() * std::sqrt(radius * radius - d * d);
  out[0] = foot - along;
  out[1] = foot + along;
  return 2;
}

// Keeps the candidates that lie on both the entity and the arc.
template <class Point, class Entity, class Arc>
bool keepShared(const Point candidates[2], int count, const Entity& entity, const Arc& arc,
                int& numInt, Point& p1, Point& p2, const AcGeTol& tol) {
  numInt = 0;
  for (int i = 0; i < count; ++i) {
    if (!entity.isOn(candidates[i], tol) || !arc.isOn(candidates[i], tol)) continue;
    (numInt == 0 ? p1 : p2) = candidates[i];
    ++numInt;
  }
  return numInt > 0;
}

}  // namespace

// ---- AcGeCircArc2d ---------------------------------------------------------

AcGeCircArc2d::AcGeCircArc2d(const AcGePoint2d& center, double radius, double startAngle,
                             double endAngle)
    : center_(center), radius_(radius), startAngle_(startAngle), endAngle_(endAngle) {}

AcGeCircArc2d& AcGeCircArc2d::set(const AcGePoint2d& center, double radius, double startAngle,
                                  double endAngle) {
  return *this = AcGeCircArc2d(center, radius, startAngle, endAngle);
}

AcGeCircArc2d& AcGeCircArc2d::setCenter(const AcGePoint2d& center) {
  center_ = center;
  return *this;
}

AcGeCircArc2d& AcGeCircArc2d::setRadius(double radius) {
  radius_ = radius;
  return *this;
}

AcGeCircArc2d& AcGeCircArc2d::setAngles(double startAngle, double endAngle) {
  startAngle_ = startAngle;
  endAngle_ = endAngle;
  return *this;
}

double AcGeCircArc2d::includedAngle() const { return sweepOf(startAngle_, endAngle_); }

bool AcGeCircArc2d::isClosed() const { return includedAngle() >= kTwoPi - kTurnSlack; }

AcGePoint2d AcGeCircArc2d::evalPoint(double angle) const {
  return center_ + AcGeVector2d(std::cos(angle), std::sin(angle)) * radius_;
}

bool AcGeCircArc2d::containsAngle(double angle, const AcGeTol& tol) const {
  return angleWithin(angle, startAngle_, endAngle_, radius_, tol);
}

bool AcGeCircArc2d::isOn(const AcGePoint2d& point, const AcGeTol& tol) const {
  const AcGeVector2d v = point - center_;
  return std::abs(v.length() - radius_) <= tol.equalPoint() && containsAngle(v.angle(), tol);
}

AcGePoint2d AcGeCircArc2d::closestPointTo(const AcGePoint2d& point) const {
  const AcGeVector2d v = point - center_;
  if (v.lengthSqrd() == 0.0) return startPoint();  // every arc point is equally near
  if (containsAngle(v.angle(), AcGeTol(0.0, 0.0))) return center_ + v.normal() * radius_;
  const AcGePoint2d s = startPoint();
  const AcGePoint2d e = endPoint();
  return point.distanceTo(s) <= point.distanceTo(e) ? s : e;
}

double AcGeCircArc2d::distanceTo(const AcGePoint2d& point) const {
  return closestPointTo(point).distanceTo(point);
}

bool AcGeCircArc2d::intersectWith(const AcGeLinearEnt2d& entity, int& numInt, AcGePoint2d& p1,
                                  AcGePoint2d& p2, const AcGeTol& tol) const {
  AcGePoint2d candidates[2];
  const int count = circleLinePoints(center_, radius_, entity, candidates, tol);
  return keepShared(candidates, count, entity, *this, numInt, p1, p2, tol);
}

// ---- AcGeCircArc3d ---------------------------------------------------------

AcGeCircArc3d::AcGeCircArc3d(const AcGePoint3d& center, const AcGeVector3d& normal, double radius)
    : AcGeCircArc3d(center, normal, normal.perpVector(), radius) {}

AcGeCircArc3d::AcGeCircArc3d(const AcGePoint3d& center, const AcGeVector3d& normal,
                             const AcGeVector3d& refVec, double radius, double startAngle,
                             double endAngle)
    : center_(center),
      normal_(normal.normal()),
      radius_(radius),
      startAngle_(startAngle),
      endAngle_(endAngle) {
  refVec_ = (refVec - normal_ * refVec.dotProduct(normal_)).normal();
  if (refVec_.isZeroLength()) refVec_ = normal_.perpVector();
}

AcGeCircArc3d& AcGeCircArc3d::set(const AcGePoint3d& center, const AcGeVector3d& normal,
                                  const AcGeVector3d& refVec, double radius, double startAngle,
                                  double endAngle) {
  return *this = AcGeCircArc3d(center, normal, refVec, radius, startAngle, endAngle);
}

AcGeCircArc3d& AcGeCircArc3d::setRadius(double radius) {
  radius_ = radius;
  return *this;
}

AcGeCircArc3d& AcGeCircArc3d::setAngles(double startAngle, double endAngle) {
  startAngle_ = startAngle;
  endAngle_ = endAngle;
  return *this;
}

double AcGeCircArc3d::includedAngle() const { return sweepOf(startAngle_, endAngle_); }

bool AcGeCircArc3d::isClosed() const { return includedAngle() >= kTwoPi - kTurnSlack; }

AcGePlane AcGeCircArc3d::plane() const { return AcGePlane(center_, normal_); }

AcGePoint3d AcGeCircArc3d::evalPoint(double angle) const {
  const AcGeVector3d perp = normal_.crossProduct(refVec_);
  return center_ + (refVec_ * std::cos(angle) + perp * std::sin(angle)) * radius_;
}

double AcGeCircArc3d::angleOf(const AcGePoint3d& point) const {
  const AcGeVector3d v = point - center_;
  return normalizeAngle(
      std::atan2(v.dotProduct(normal_.crossProduct(refVec_)), v.dotProduct(refVec_)));
}

bool AcGeCircArc3d::containsAngle(double angle, const AcGeTol& tol) const {
  return angleWithin(angle, startAngle_, endAngle_, radius_, tol);
}

bool AcGeCircArc3d::isOn(const AcGePoint3d& point, const AcGeTol& tol) const {
  const AcGePlane p = plane();
  return p.isOn(point, tol) &&
         std::abs(p.closestPointTo(point).distanceTo(center_) - radius_) <= tol.equalPoint() &&
         containsAngle(angleOf(point), tol);
}

AcGePoint3d AcGeCircArc3d::closestPointTo(const AcGePoint3d& point) const {
  const AcGeVector3d inPlane = plane().closestPointTo(point) - center_;
  if (inPlane.lengthSqrd() == 0.0) return startPoint();
  if (containsAngle(angleOf(point), AcGeTol(0.0, 0.0))) {
    return center_ + inPlane.normal() * radius_;
  }
  const AcGePoint3d s = startPoint();
  const AcGePoint3d e = endPoint();
  return point.distanceTo(s) <= point.distanceTo(e) ? s : e;
}

double AcGeCircArc3d::distanceTo(const AcGePoint3d& point) const {
  return closestPointTo(point).distanceTo(point);
}

bool AcGeCircArc3d::intersectWith(const AcGeLinearEnt3d& entity, int& numInt, AcGePoint3d& p1,
                                  AcGePoint3d& p2, const AcGeTol& tol) const {
  const AcGePlane p = plane();
  AcGePoint3d candidates[2];
  int count = 0;
  if (entity.direction().isPerpendicularTo(normal_, tol)) {
    if (p.isOn(entity.pointOnLine(), tol)) {
      count = circleLinePoints(center_, radius_, entity, candidates, tol);
    }
  } else if (p.intersectWith(entity, candidates[0], tol)) {
    count = 1;
  }
  return keepShared(candidates, count, entity, *this, numInt, p1, p2, tol);
}

// ---- bulge helpers ---------------------------------------------------------

namespace qs::ge {

bool arcFromBulge(const AcGePoint2d& p1, const AcGePoint2d& p2, double bulge, AcGeCircArc2d& arc,
                  const AcGeTol& tol) {
  const AcGeVector2d chord = p2 - p1;
  const double c = chord.length();
  if (bulge == 0.0 || c <= tol.equalPoint()) return false;
  const double included = 4.0 * std::atan(bulge);
  const double radius = c / (2.0 * std::abs(std::sin(included / 2.0)));
  // Counterclockwise travel has the center on its left for arcs under half a
  // turn and on its right beyond; (1 - b^2) / (2b) carries both signs.
  const AcGeVector2d left = chord.perpVector() / c;
  const AcGePoint2d center =
      p1 + chord / 2.0 + left * (c / 2.0 * (1.0 - bulge * bulge) / (2.0 * bulge));
  const double a1 = (p1 - center).angle();
  const double a2 = (p2 - center).angle();
  arc.set(center, radius, bulge > 0.0 ? a1 : a2, bulge > 0.0 ? a2 : a1);
  return true;
}

double bulgeFromArc(double startAngle, double endAngle) {
  return std::tan(sweepOf(startAngle, endAngle) / 4.0);
}

double bulgeFromArc(const AcGeCircArc2d& arc) { return bulgeFromArc(arc.startAng(), arc.endAng()); }

}  // namespace qs::ge
