#include "ge/line.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ge/matrix2d.h"
#include "ge/matrix3d.h"

namespace {

template <class Point, class Vector>
double projectParam(const Point& origin, const Vector& vector, const Point& point) {
  const double lengthSqrd = vector.lengthSqrd();
  return lengthSqrd == 0.0 ? 0.0 : (point - origin).dotProduct(vector) / lengthSqrd;
}

template <class Extent>
double clampToExtent(Extent extent, double param) {
  switch (extent) {
    case Extent::kLine:
      return param;
    case Extent::kRay:
      return std::max(param, 0.0);
    case Extent::kSegment:
      return std::clamp(param, 0.0, 1.0);
  }
  return param;
}

}  // namespace

// ---- AcGeLinearEnt2d -------------------------------------------------------

double AcGeLinearEnt2d::paramOf(const AcGePoint2d& point) const {
  return projectParam(origin_, vector_, point);
}

double AcGeLinearEnt2d::clampParam(double param) const { return clampToExtent(extent_, param); }

bool AcGeLinearEnt2d::isOn(const AcGePoint2d& point, const AcGeTol& tol) const {
  return distanceTo(point) <= tol.equalPoint();
}

AcGePoint2d AcGeLinearEnt2d::closestPointTo(const AcGePoint2d& point) const {
  return evalPoint(clampParam(paramOf(point)));
}

double AcGeLinearEnt2d::distanceTo(const AcGePoint2d& point) const {
  return closestPointTo(point).distanceTo(point);
}

bool AcGeLinearEnt2d::intersectWith(const AcGeLinearEnt2d& other, AcGePoint2d& result,
                                    const AcGeTol& tol) const {
  if (vector_.isZeroLength(tol) || other.vector_.isZeroLength(tol) || isParallelTo(other, tol)) {
    return false;
  }
  const double cross = vector_.crossProduct(other.vector_);
  const AcGeVector2d w = other.origin_ - origin_;
  const double t = w.crossProduct(other.vector_) / cross;
  const double u = w.crossProduct(vector_) / cross;
  // Clamping and then measuring the gap accepts crossings that fall a hair
  // beyond an end, as happens when segments merely touch there.
  const AcGePoint2d p = evalPoint(clampParam(t));
  if (!p.isEqualTo(other.evalPoint(other.clampParam(u)), tol)) return false;
  result = p;
  return true;
}

bool AcGeLinearEnt2d::isParallelTo(const AcGeLinearEnt2d& other, const AcGeTol& tol) const {
  return vector_.isParallelTo(other.vector_, tol);
}

bool AcGeLinearEnt2d::isPerpendicularTo(const AcGeLinearEnt2d& other, const AcGeTol& tol) const {
  return vector_.isPerpendicularTo(other.vector_, tol);
}

bool AcGeLinearEnt2d::isColinearTo(const AcGeLinearEnt2d& other, const AcGeTol& tol) const {
  return isParallelTo(other, tol) &&
         other.evalPoint(other.paramOf(origin_)).isEqualTo(origin_, tol);
}

void AcGeLinearEnt2d::transform(const AcGeMatrix2d& m) {
  const AcGePoint2d end = m * (origin_ + vector_);
  origin_ = m * origin_;
  vector_ = end - origin_;
}

AcGeLine2d& AcGeLine2d::set(const AcGePoint2d& point, const AcGeVector2d& vector) {
  return *this = AcGeLine2d(point, vector);
}

AcGeLine2d& AcGeLine2d::set(const AcGePoint2d& p1, const AcGePoint2d& p2) {
  return *this = AcGeLine2d(p1, p2);
}

AcGeLine2d& AcGeLine2d::transformBy(const AcGeMatrix2d& m) {
  transform(m);
  return *this;
}

AcGeRay2d& AcGeRay2d::set(const AcGePoint2d& point, const AcGeVector2d& vector) {
  return *this = AcGeRay2d(point, vector);
}

AcGeRay2d& AcGeRay2d::set(const AcGePoint2d& p1, const AcGePoint2d& p2) {
  return *this = AcGeRay2d(p1, p2);
}

AcGeRay2d& AcGeRay2d::transformBy(const AcGeMatrix2d& m) {
  transform(m);
  return *this;
}

AcGeLineSeg2d& AcGeLineSeg2d::set(const AcGePoint2d& start, const AcGePoint2d& end) {
  return *this = AcGeLineSeg2d(start, end);
}

AcGeLineSeg2d& AcGeLineSeg2d::set(const AcGePoint2d& start, const AcGeVector2d& vector) {
  return *this = AcGeLineSeg2d(start, vector);
}

AcGeLineSeg2d& AcGeLineSeg2d::transformBy(const AcGeMatrix2d& m) {
  transform(m);
  return *this;
}

// ---- AcGeLinearEnt3d -------------------------------------------------------

double AcGeLinearEnt3d::paramOf(const AcGePoint3d& point) const {
  return projectParam(origin_, vector_, point);
}

double AcGeLinearEnt3d::clampParam(double param) const { return clampToExtent(extent_, param); }

bool AcGeLinearEnt3d::isOn(const AcGePoint3d& point, const AcGeTol& tol) const {
  return distanceTo(point) <= tol.equalPoint();
}

AcGePoint3d AcGeLinearEnt3d::closestPointTo(const AcGePoint3d& point) const {
  return evalPoint(clampParam(paramOf(point)));
}

double AcGeLinearEnt3d::distanceTo(const AcGePoint3d& point) const {
  return closestPointTo(point).distanceTo(point);
}

bool AcGeLinearEnt3d::intersectWith(const AcGeLinearEnt3d& other, AcGePoint3d& result,
                                    const AcGeTol& tol) const {
  if (vector_.isZeroLength(tol) || other.vector_.isZeroLength(tol) || isParallelTo(other, tol)) {
    return false;
  }
  // Parameters of the closest pair of points of the two carrier lines.
  const AcGeVector3d w = origin_ - other.origin_;
  const double a = vector_.dotProduct(vector_);
  const double b = vector_.dotProduct(other.vector_);
  const double c = other.vector_.dotProduct(other.vector_);
  const double d = vector_.dotProduct(w);
  const double e = other.vector_.dotProduct(w);
  const double denom = a * c - b * b;
  const double t = (b * e - c * d) / denom;
  const double u = (a * e - b * d) / denom;
  const AcGePoint3d p = evalPoint(clampParam(t));
  if (!p.isEqualTo(other.evalPoint(other.clampParam(u)), tol)) return false;
  result = p;
  return true;
}

bool AcGeLinearEnt3d::isParallelTo(const AcGeLinearEnt3d& other, const AcGeTol& tol) const {
  return vector_.isParallelTo(other.vector_, tol);
}

bool AcGeLinearEnt3d::isPerpendicularTo(const AcGeLinearEnt3d& other, const AcGeTol& tol) const {
  return vector_.isPerpendicularTo(other.vector_, tol);
}

bool AcGeLinearEnt3d::isColinearTo(const AcGeLinearEnt3d& other, const AcGeTol& tol) const {
  return isParallelTo(other, tol) &&
         other.evalPoint(other.paramOf(origin_)).isEqualTo(origin_, tol);
}

void AcGeLinearEnt3d::transform(const AcGeMatrix3d& m) {
  const AcGePoint3d end = m * (origin_ + vector_);
  origin_ = m * origin_;
  vector_ = end - origin_;
}

AcGeLine3d& AcGeLine3d::set(const AcGePoint3d& point, const AcGeVector3d& vector) {
  return *this = AcGeLine3d(point, vector);
}

AcGeLine3d& AcGeLine3d::set(const AcGePoint3d& p1, const AcGePoint3d& p2) {
  return *this = AcGeLine3d(p1, p2);
}

AcGeLine3d& AcGeLine3d::transformBy(const AcGeMatrix3d& m) {
  transform(m);
  return *this;
}

AcGeRay3d& AcGeRay3d::set(const AcGePoint3d& point, const AcGeVector3d& vector) {
  return *this = AcGeRay3d(point, vector);
}

AcGeRay3d& AcGeRay3d::set(const AcGePoint3d& p1, const AcGePoint3d& p2) {
  return *this = AcGeRay3d(p1, p2);
}

AcGeRay3d& AcGeRay3d::transformBy(const AcGeMatrix3d& m) {
  transform(m);
  return *this;
}

AcGeLineSeg3d& AcGeLineSeg3d::set(const AcGePoint3d& start, const AcGePoint3d& end) {
  return *this = AcGeLineSeg3d(start, end);
}

AcGeLineSeg3d& AcGeLineSeg3d::set(const AcGePoint3d& start, const AcGeVector3d& vector) {
  return *this = AcGeLineSeg3d(start, vector);
}

AcGeLineSeg3d& AcGeLineSeg3d::transformBy(const AcGeMatrix3d& m) {
  transform(m);
  return *this;
}

// ---- free functions --------------------------------------------------------

namespace qs::ge {

double distancePointSegment(const AcGePoint2d& p, const AcGePoint2d& a, const AcGePoint2d& b) {
  return AcGeLineSeg2d(a, b).distanceTo(p);
}

double distancePointSegment(const AcGePoint3d& p, const AcGePoint3d& a, const AcGePoint3d& b) {
  return AcGeLineSeg3d(a, b).distanceTo(p);
}

namespace {

SegmentIntersection singlePoint(const AcGePoint2d& p, double paramA, double paramB) {
  SegmentIntersection hit;
  hit.kind = SegmentIntersection::kPoint;
  hit.point[0] = p;
  hit.paramA[0] = paramA;
  hit.paramB[0] = paramB;
  return hit;
}

// Segments on one line: the shared stretch, measured along a.
SegmentIntersection collinearOverlap(const AcGeLineSeg2d& a, const AcGeLineSeg2d& b,
                                     const AcGeTol& tol) {
  const double t0 = a.paramOf(b.startPoint());
  const double t1 = a.paramOf(b.endPoint());
  const double lo = std::max(0.0, std::min(t0, t1));
  const double hi = std::min(1.0, std::max(t0, t1));
  const double paramTol = tol.equalPoint() / a.length();
  if (lo > hi + paramTol) return {};
  if (hi - lo <= paramTol) {
    const AcGePoint2d p = a.evalPoint(lo);
    return singlePoint(p, lo, std::clamp(b.paramOf(p), 0.0, 1.0));
  }
  SegmentIntersection hit;
  hit.kind = SegmentIntersection::kOverlap;
  const double params[2] = {lo, hi};
  for (unsigned i = 0; i < 2; ++i) {
    hit.point[i] = a.evalPoint(params[i]);
    hit.paramA[i] = params[i];
    hit.paramB[i] = std::clamp(b.paramOf(hit.point[i]), 0.0, 1.0);
  }
  return hit;
}

}  // namespace

SegmentIntersection intersectSegments(const AcGePoint2d& a0, const AcGePoint2d& a1,
                                      const AcGePoint2d& b0, const AcGePoint2d& b1,
                                      const AcGeTol& tol) {
  const AcGeLineSeg2d a(a0, a1);
  const AcGeLineSeg2d b(b0, b1);
  const bool aIsPoint = a.length() <= tol.equalPoint();
  const bool bIsPoint = b.length() <= tol.equalPoint();
  if (aIsPoint || bIsPoint) {
    // A segment shrunk to a point meets the other only by lying on it.
    if (aIsPoint && b.isOn(a0, tol)) return singlePoint(a0, 0.0, b.paramOf(b.closestPointTo(a0)));
    if (bIsPoint && a.isOn(b0, tol)) return singlePoint(b0, a.paramOf(a.closestPointTo(b0)), 0.0);
    return {};
  }
  if (a.isParallelTo(b, tol))
    return a.isColinearTo(b, tol) ? collinearOverlap(a, b, tol) : SegmentIntersection{};
  AcGePoint2d p;
  if (!a.intersectWith(b, p, tol)) return {};
  return singlePoint(p, std::clamp(a.paramOf(p), 0.0, 1.0), std::clamp(b.paramOf(p), 0.0, 1.0));
}

}  // namespace qs::ge
