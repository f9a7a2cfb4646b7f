#include "db/entity_circle.h"

#include <algorithm>
#include <cmath>

#include "lisp/ads.h"

using qs::db::ent::Piece;
using qs::ge::kPi;
using qs::ge::kTwoPi;
namespace ent = qs::db::ent;

namespace {
constexpr Adesk::Int16 kCircleVersion = 1;
constexpr Adesk::Int16 kArcVersion = 1;

bool withinAngles(double param, double lo, double hi) {
  return param >= lo - 1e-9 && param <= hi + 1e-9;
}
}  // namespace

QS_RX_DEFINE_MEMBERS(AcDbCircle, AcDbCurve, "CIRCLE", []() -> AcRxObject* { return new AcDbCircle; })

AcDbCircle::AcDbCircle() = default;
AcDbCircle::AcDbCircle(const AcGePoint3d& center, const AcGeVector3d& normal, double radius)
    : center_(center), radius_(radius), normal_(ent::unitNormal(normal)) {}

AcGePoint3d AcDbCircle::center() const {
  assertReadEnabled();
  return center_;
}
Acad::ErrorStatus AcDbCircle::setCenter(const AcGePoint3d& c) {
  assertWriteEnabled();
  center_ = c;
  return Acad::eOk;
}
double AcDbCircle::radius() const {
  assertReadEnabled();
  return radius_;
}
Acad::ErrorStatus AcDbCircle::setRadius(double r) {
  if (!(r > 0.0)) return Acad::eInvalidInput;
  assertWriteEnabled();
  radius_ = r;
  return Acad::eOk;
}
AcGeVector3d AcDbCircle::normal() const {
  assertReadEnabled();
  return normal_;
}
Acad::ErrorStatus AcDbCircle::setNormal(const AcGeVector3d& n) {
  if (n.isZeroLength()) return Acad::eInvalidInput;
  assertWriteEnabled();
  normal_ = n.normal();
  return Acad::eOk;
}
double AcDbCircle::thickness() const {
  assertReadEnabled();
  return thickness_;
}
Acad::ErrorStatus AcDbCircle::setThickness(double t) {
  assertWriteEnabled();
  thickness_ = t;
  return Acad::eOk;
}
double AcDbCircle::circumference() const { return kTwoPi * radius_; }

std::vector<Piece> AcDbCircle::pieces() const { return {Piece::arc(center_, normal_, radius_, 0.0, kTwoPi)}; }

Acad::ErrorStatus AcDbCircle::getStartParam(double& param) const {
  param = 0.0;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::getEndParam(double& param) const {
  param = kTwoPi;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::getStartPoint(AcGePoint3d& point) const { return getPointAtParam(0.0, point); }
Acad::ErrorStatus AcDbCircle::getEndPoint(AcGePoint3d& point) const { return getPointAtParam(0.0, point); }
Acad::ErrorStatus AcDbCircle::getPointAtParam(double param, AcGePoint3d& point) const {
  point = center_ + ent::directionInPlane(param, normal_) * radius_;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::getParamAtPoint(const AcGePoint3d& point, double& param) const {
  const AcGeVector3d v = point - center_;
  if (std::abs(v.dotProduct(normal_)) > 1e-9 * std::max(1.0, radius_) ||
      std::abs(v.length() - radius_) > 1e-9 * std::max(1.0, radius_))
    return Acad::eInvalidInput;
  param = ent::angleInPlane(v, normal_);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::getDistAtParam(double param, double& dist) const {
  if (param < -1e-12 || param > kTwoPi + 1e-12) return Acad::eInvalidInput;
  dist = param * radius_;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::getParamAtDist(double dist, double& param) const {
  if (dist < -1e-12 || dist > circumference() + 1e-9 * std::max(1.0, radius_)) return Acad::eInvalidInput;
  param = dist / radius_;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::getDistAtPoint(const AcGePoint3d& point, double& dist) const {
  double param = 0.0;
  Acad::ErrorStatus es = getParamAtPoint(point, param);
  if (es != Acad::eOk) return es;
  return getDistAtParam(param, dist);
}
Acad::ErrorStatus AcDbCircle::getPointAtDist(double dist, AcGePoint3d& point) const {
  double param = 0.0;
  Acad::ErrorStatus es = getParamAtDist(dist, param);
  if (es != Acad::eOk) return es;
  return getPointAtParam(param, point);
}
Acad::ErrorStatus AcDbCircle::getFirstDeriv(double param, AcGeVector3d& deriv) const {
  deriv = normal_.crossProduct(ent::directionInPlane(param, normal_)) * radius_;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool) const {
  double d = 0.0;
  const Piece p = pieces()[0];
  closest = p.pointAt(p.closestParam(given, d));
  return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::getArea(double& area) const {
  area = kPi * radius_ * radius_;
  return Acad::eOk;
}

bool AcDbCircle::subWorldDraw(AcGiWorldDraw* wd) const {
  wd->geometry().circle(center_, radius_, normal_);
  return true;
}

Acad::ErrorStatus AcDbCircle::subTransformBy(const AcGeMatrix3d& xform) {
  const double s = ent::uniformScaleInPlane(xform, normal_);
  if (s <= 0.0) return Acad::eNotApplicable;
  assertWriteEnabled();
  center_.transformBy(xform);
  normal_ = ent::unitNormal(ent::linearPart(xform, normal_));
  radius_ *= s;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
  gripPoints.append(center_);
  for (int k = 0; k < 4; ++k) gripPoints.append(center_ + ent::directionInPlane(k * kPi / 2.0, normal_) * radius_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  assertWriteEnabled();
  if (indices.contains(0)) {
    center_ += offset;
    return Acad::eOk;
  }
  for (int i : indices) {
    if (i < 1 || i > 4) continue;
    const AcGePoint3d moved = center_ + ent::directionInPlane((i - 1) * kPi / 2.0, normal_) * radius_ + offset;
    const AcGeVector3d v = moved - center_;
    const double r = (v - normal_ * v.dotProduct(normal_)).length();
    if (r > 0.0) radius_ = r;
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::subGetStretchPoints(AcGePoint3dArray& stretchPoints) const {
  stretchPoints.append(center_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  assertWriteEnabled();
  if (indices.contains(0)) center_ += offset;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker, const AcGePoint3d& pickPoint,
                                                const AcGePoint3d& lastPoint, const AcGeMatrix3d&,
                                                AcGePoint3dArray& snapPoints, AcDbIntArray&) const {
  if (mode == AcDb::kOsModeEnd || mode == AcDb::kOsModeMid) return Acad::eOk;
  ent::pieceSnaps(pieces(), mode, pickPoint, lastPoint, snapPoints);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::subGetGeomExtents(AcDbExtents& extents) const {
  for (const Piece& p : pieces()) p.addExtents(extents);
  if (thickness_ != 0.0) {
    AcDbExtents top;
    for (Piece p : pieces()) {
      p.center += normal_ * thickness_;
      p.addExtents(top);
    }
    extents.addExt(top);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::subIntersectWith(const AcDbEntity* other, AcDb::Intersect type,
                                               AcGePoint3dArray& points, Adesk::GsMarker thisMarker,
                                               Adesk::GsMarker otherMarker) const {
  Acad::ErrorStatus es = ent::intersectCurves(pieces(), isClosed(), other, type, points);
  if (es == Acad::eNotApplicable) return AcDbCurve::subIntersectWith(other, type, points, thisMarker, otherMarker);
  return es;
}

Acad::ErrorStatus AcDbCircle::subExplode(AcDbVoidPtrArray&) const { return Acad::eNotApplicable; }

void AcDbCircle::subList() const {
  AcDbCurve::subList();
  acutPrintf("%16s X=%10.4f  Y=%10.4f  Z=%10.4f\n", "center point,", center_.x, center_.y, center_.z);
  acutPrintf("%16s %10.4f\n", "radius", radius_);
  acutPrintf("%16s %10.4f\n", "circumference", circumference());
  acutPrintf("%16s %10.4f\n", "area", kPi * radius_ * radius_);
}

Acad::ErrorStatus AcDbCircle::dwgOutFields(AcDbDwgFiler* filer) const {
  Acad::ErrorStatus es = AcDbCurve::dwgOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeInt16(kCircleVersion);
  filer->writePoint3d(center_);
  filer->writeDouble(radius_);
  filer->writeVector3d(normal_);
  filer->writeDouble(thickness_);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbCircle::dwgInFields(AcDbDwgFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbCurve::dwgInFields(filer);
  if (es != Acad::eOk) return es;
  Adesk::Int16 version = 0;
  if ((es = ent::readVersion(filer, kCircleVersion, version)) != Acad::eOk) return es;
  if ((es = filer->readPoint3d(&center_)) != Acad::eOk) return es;
  if ((es = filer->readDouble(&radius_)) != Acad::eOk) return es;
  if ((es = filer->readVector3d(&normal_)) != Acad::eOk) return es;
  return filer->readDouble(&thickness_);
}

Acad::ErrorStatus AcDbCircle::dxfOutFields(AcDbDxfFiler* filer) const {
  Acad::ErrorStatus es = AcDbCurve::dxfOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeSubclassMarker("AcDbCircle");
  if (thickness_ != 0.0) filer->writeItem(39, thickness_);
  filer->writeItem(10, ent::toOcs(center_, normal_));
  filer->writeItem(40, radius_);
  if (!normal_.isEqualTo(AcGeVector3d::kZAxis)) filer->writeItem(210, normal_);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbCircle::dxfInFields(AcDbDxfFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbCurve::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  AcGePoint3d ocsCenter;
  normal_ = AcGeVector3d::kZAxis;
  thickness_ = 0.0;
  es = ent::readDxfSection(filer, "AcDbCircle", [&](const ent::DxfValue& v) {
    switch (v.code) {
      case 10: ocsCenter = v.point; break;
      case 40: radius_ = v.real; break;
      case 39: thickness_ = v.real; break;
      case 210: normal_ = ent::unitNormal(v.point.asVector()); break;
      default: break;
    }
  });
  center_ = ent::toWcs(ocsCenter, normal_);
  return es;
}

// --- AcDbArc ------------------------------------------------------------------------------

QS_RX_DEFINE_MEMBERS(AcDbArc, AcDbCircle, "ARC", []() -> AcRxObject* { return new AcDbArc; })

AcDbArc::AcDbArc() = default;
AcDbArc::AcDbArc(const AcGePoint3d& center, double radius, double startAngle, double endAngle)
    : AcDbArc(center, AcGeVector3d::kZAxis, radius, startAngle, endAngle) {}
AcDbArc::AcDbArc(const AcGePoint3d& center, const AcGeVector3d& normal, double radius, double startAngle,
                 double endAngle)
    : AcDbCircle(center, normal, radius),
      startAngle_(qs::ge::normalizeAngle(startAngle)),
      endAngle_(qs::ge::normalizeAngle(endAngle)) {}

double AcDbArc::startAngle() const {
  assertReadEnabled();
  return startAngle_;
}
Acad::ErrorStatus AcDbArc::setStartAngle(double angle) {
  assertWriteEnabled();
  startAngle_ = qs::ge::normalizeAngle(angle);
  return Acad::eOk;
}
double AcDbArc::endAngle() const {
  assertReadEnabled();
  return endAngle_;
}
Acad::ErrorStatus AcDbArc::setEndAngle(double angle) {
  assertWriteEnabled();
  endAngle_ = qs::ge::normalizeAngle(angle);
  return Acad::eOk;
}
double AcDbArc::includedAngle() const {
  const double sweep = qs::ge::normalizeAngle(endAngle_ - startAngle_);
  return sweep <= 1e-15 ? kTwoPi : sweep;
}

bool AcDbArc::fromThreePoints(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& c,
                              const AcGeVector3d& normal, AcGePoint3d& center, double& radius, double& start,
                              double& end) {
  const AcGePoint3d pa = ent::toOcs(a, normal), pb = ent::toOcs(b, normal), pc = ent::toOcs(c, normal);
  const double bx = pb.x - pa.x, by = pb.y - pa.y, cx = pc.x - pa.x, cy = pc.y - pa.y;
  const double d = 2.0 * (bx * cy - by * cx);
  const double scale = std::max({1.0, std::abs(bx), std::abs(by), std::abs(cx), std::abs(cy)});
  if (std::abs(d) <= 1e-12 * scale * scale) return false;
  const double ux = (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / d;
  const double uy = (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / d;
  const AcGePoint3d ocsCenter(pa.x + ux, pa.y + uy, pa.z);
  center = ent::toWcs(ocsCenter, normal);
  radius = std::hypot(ux, uy);
  const double angA = std::atan2(pa.y - ocsCenter.y, pa.x - ocsCenter.x);
  const double angC = std::atan2(pc.y - ocsCenter.y, pc.x - ocsCenter.x);
  // Counterclockwise from a through b to c, or the other way round.
  if (d > 0.0) {
    start = qs::ge::normalizeAngle(angA);
    end = qs::ge::normalizeAngle(angC);
  } else {
    start = qs::ge::normalizeAngle(angC);
    end = qs::ge::normalizeAngle(angA);
  }
  return true;
}

AcGePoint3d AcDbArc::pointAtAngle(double angle) const {
  return center_ + ent::directionInPlane(angle, normal_) * radius_;
}

std::vector<Piece> AcDbArc::pieces() const {
  return {Piece::arc(center_, normal_, radius_, startAngle_, includedAngle())};
}

Acad::ErrorStatus AcDbArc::getStartParam(double& param) const {
  param = startAngle_;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::getEndParam(double& param) const {
  param = startAngle_ + includedAngle();
  return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::getStartPoint(AcGePoint3d& point) const {
  point = pointAtAngle(startAngle_);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::getEndPoint(AcGePoint3d& point) const {
  point = pointAtAngle(endAngle_);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::getPointAtParam(double param, AcGePoint3d& point) const {
  if (!withinAngles(param, startAngle_, startAngle_ + includedAngle())) return Acad::eInvalidInput;
  point = pointAtAngle(param);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::getParamAtPoint(const AcGePoint3d& point, double& param) const {
  double d = 0.0;
  const Piece p = pieces()[0];
  const double t = p.closestParam(point, d);
  if (d > 1e-9 * std::max(1.0, radius_)) return Acad::eInvalidInput;
  param = startAngle_ + t * includedAngle();
  return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::getDistAtParam(double param, double& dist) const {
  if (!withinAngles(param, startAngle_, startAngle_ + includedAngle())) return Acad::eInvalidInput;
  dist = (param - startAngle_) * radius_;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::getParamAtDist(double dist, double& param) const {
  if (dist < -1e-12 || dist > includedAngle() * radius_ + 1e-9 * std::max(1.0, radius_)) return Acad::eInvalidInput;
  param = startAngle_ + dist / radius_;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::getFirstDeriv(double param, AcGeVector3d& deriv) const {
  if (!withinAngles(param, startAngle_, startAngle_ + includedAngle())) return Acad::eInvalidInput;
  return AcDbCircle::getFirstDeriv(param, deriv);
}
Acad::ErrorStatus AcDbArc::getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool extend) const {
  if (extend) return AcDbCircle::getClosestPointTo(given, closest, extend);
  double d = 0.0;
  const Piece p = pieces()[0];
  closest = p.pointAt(p.closestParam(given, d));
  return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::getArea(double& area) const {
  const double a = includedAngle();
  area = 0.5 * radius_ * radius_ * (a - std::sin(a));
  return Acad::eOk;
}

bool AcDbArc::subWorldDraw(AcGiWorldDraw* wd) const {
  wd->geometry().circularArc(center_, radius_, normal_, ent::directionInPlane(startAngle_, normal_), includedAngle());
  return true;
}

Acad::ErrorStatus AcDbArc::subTransformBy(const AcGeMatrix3d& xform) {
  const double s = ent::uniformScaleInPlane(xform, normal_);
  if (s <= 0.0) return Acad::eNotApplicable;
  assertWriteEnabled();
  const double sweep = includedAngle();
  AcGePoint3d ps = pointAtAngle(startAngle_).transformBy(xform);
  AcGePoint3d pe = pointAtAngle(endAngle_).transformBy(xform);
  AcGeVector3d x, y;
  qs::ge::arbitraryAxes(normal_, x, y);
  center_.transformBy(xform);
  normal_ = ent::unitNormal(ent::linearPart(xform, normal_));
  radius_ *= s;
  // A reflection within the plane turns the arc clockwise: it then runs
  // counterclockwise from the image of its end.
  const bool keepsTurn = ent::linearPart(xform, x).crossProduct(ent::linearPart(xform, y)).dotProduct(normal_) > 0.0;
  const AcGePoint3d& first = keepsTurn ? ps : pe;
  startAngle_ = ent::angleInPlane(first - center_, normal_);
  endAngle_ = qs::ge::normalizeAngle(startAngle_ + sweep);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
  gripPoints.append(center_);
  gripPoints.append(pointAtAngle(startAngle_));
  gripPoints.append(pointAtAngle(endAngle_));
  gripPoints.append(pointAtAngle(startAngle_ + includedAngle() / 2.0));
  return Acad::eOk;
}

void AcDbArc::moveDefiningPoint(int which, const AcGeVector3d& offset) {
  AcGePoint3d pts[3] = {pointAtAngle(startAngle_), pointAtAngle(startAngle_ + includedAngle() / 2.0),
                        pointAtAngle(endAngle_)};
  pts[which] += offset;
  AcGePoint3d c;
  double r = 0.0, s = 0.0, e = 0.0;
  if (!fromThreePoints(pts[0], pts[1], pts[2], normal_, c, r, s, e)) return;
  center_ = c;
  radius_ = r;
  startAngle_ = s;
  endAngle_ = e;
}

Acad::ErrorStatus AcDbArc::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  assertWriteEnabled();
  if (indices.contains(0)) {
    center_ += offset;
    return Acad::eOk;
  }
  // Grip 1 is the start, 2 the end, 3 the midpoint.
  static constexpr int kDefining[4] = {-1, 0, 2, 1};
  for (int i : indices)
    if (i >= 1 && i <= 3) moveDefiningPoint(kDefining[i], offset);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::subGetStretchPoints(AcGePoint3dArray& stretchPoints) const {
  stretchPoints.append(pointAtAngle(startAngle_));
  stretchPoints.append(pointAtAngle(endAngle_));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  assertWriteEnabled();
  if (indices.contains(0) && indices.contains(1)) {
    center_ += offset;
    return Acad::eOk;
  }
  if (indices.contains(0)) moveDefiningPoint(0, offset);
  if (indices.contains(1)) moveDefiningPoint(2, offset);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker, const AcGePoint3d& pickPoint,
                                             const AcGePoint3d& lastPoint, const AcGeMatrix3d&,
                                             AcGePoint3dArray& snapPoints, AcDbIntArray&) const {
  ent::pieceSnaps(pieces(), mode, pickPoint, lastPoint, snapPoints);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::subGetGeomExtents(AcDbExtents& extents) const {
  for (const Piece& p : pieces()) p.addExtents(extents);
  if (thickness_ != 0.0) {
    AcDbExtents top;
    for (Piece p : pieces()) {
      p.center += normal_ * thickness_;
      p = Piece::arc(p.center, p.normal, p.radius, p.start, p.sweep);
      p.addExtents(top);
    }
    extents.addExt(top);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::subIntersectWith(const AcDbEntity* other, AcDb::Intersect type, AcGePoint3dArray& points,
                                            Adesk::GsMarker thisMarker, Adesk::GsMarker otherMarker) const {
  Acad::ErrorStatus es = ent::intersectCurves(pieces(), false, other, type, points);
  if (es == Acad::eNotApplicable) return AcDbCurve::subIntersectWith(other, type, points, thisMarker, otherMarker);
  return es;
}

void AcDbArc::subList() const {
  AcDbCurve::subList();
  acutPrintf("%16s X=%10.4f  Y=%10.4f  Z=%10.4f\n", "center point,", center_.x, center_.y, center_.z);
  acutPrintf("%16s %10.4f\n", "radius", radius_);
  acutPrintf("%16s %10.4f\n", "start angle", ent::toDegrees(startAngle_));
  acutPrintf("%16s %10.4f\n", "end angle", ent::toDegrees(endAngle_));
  acutPrintf("%16s %10.4f\n", "length", includedAngle() * radius_);
}

Acad::ErrorStatus AcDbArc::dwgOutFields(AcDbDwgFiler* filer) const {
  Acad::ErrorStatus es = AcDbCircle::dwgOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeInt16(kArcVersion);
  filer->writeDouble(startAngle_);
  filer->writeDouble(endAngle_);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbArc::dwgInFields(AcDbDwgFiler* filer) {
  Acad::ErrorStatus es = AcDbCircle::dwgInFields(filer);
  if (es != Acad::eOk) return es;
  Adesk::Int16 version = 0;
  if ((es = ent::readVersion(filer, kArcVersion, version)) != Acad::eOk) return es;
  if ((es = filer->readDouble(&startAngle_)) != Acad::eOk) return es;
  return filer->readDouble(&endAngle_);
}

Acad::ErrorStatus AcDbArc::dxfOutFields(AcDbDxfFiler* filer) const {
  Acad::ErrorStatus es = AcDbCircle::dxfOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeSubclassMarker("AcDbArc");
  filer->writeItem(50, ent::toDegrees(startAngle_));
  filer->writeItem(51, ent::toDegrees(endAngle_));
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbArc::dxfInFields(AcDbDxfFiler* filer) {
  assertWriteEnabled();
  // The circle's section is read here too, with one handler for both.
  Acad::ErrorStatus es = AcDbCurve::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  AcGePoint3d ocsCenter;
  normal_ = AcGeVector3d::kZAxis;
  thickness_ = 0.0;
  auto onItem = [&](const ent::DxfValue& v) {
    switch (v.code) {
      case 10: ocsCenter = v.point; break;
      case 40: radius_ = v.real; break;
      case 39: thickness_ = v.real; break;
      case 210: normal_ = ent::unitNormal(v.point.asVector()); break;
      case 50: startAngle_ = qs::ge::normalizeAngle(ent::toRadians(v.real)); break;
      case 51: endAngle_ = qs::ge::normalizeAngle(ent::toRadians(v.real)); break;
      default: break;
    }
  };
  es = ent::readDxfSection(filer, "AcDbCircle", onItem);
  if (es == Acad::eOk) es = ent::readDxfSection(filer, "AcDbArc", onItem);
  center_ = ent::toWcs(ocsCenter, normal_);
  return es;
}
