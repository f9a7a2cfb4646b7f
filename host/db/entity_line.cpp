#include "db/entity_line.h"

#include <algorithm>
#include <cmath>

#include "db/db_database.h"
#include "ge/matrix3d.h"
#include "lisp/ads.h"
#include "lisp/value.h"

using qs::db::ent::Piece;

namespace {
constexpr Adesk::Int16 kLineVersion = 1;
constexpr Adesk::Int16 kPointVersion = 1;

void listPoint(const char* label, const AcGePoint3d& p) {
  acutPrintf("%16s X=%10.4f  Y=%10.4f  Z=%10.4f\n", label, p.x, p.y, p.z);
}
}  // namespace

QS_RX_DEFINE_MEMBERS(AcDbLine, AcDbCurve, "LINE", []() -> AcRxObject* { return new AcDbLine; })

AcDbLine::AcDbLine() = default;
AcDbLine::AcDbLine(const AcGePoint3d& start, const AcGePoint3d& end) : start_(start), end_(end) {}

AcGePoint3d AcDbLine::startPoint() const {
  assertReadEnabled();
  return start_;
}
Acad::ErrorStatus AcDbLine::setStartPoint(const AcGePoint3d& p) {
  assertWriteEnabled();
  start_ = p;
  return Acad::eOk;
}
AcGePoint3d AcDbLine::endPoint() const {
  assertReadEnabled();
  return end_;
}
Acad::ErrorStatus AcDbLine::setEndPoint(const AcGePoint3d& p) {
  assertWriteEnabled();
  end_ = p;
  return Acad::eOk;
}
AcGeVector3d AcDbLine::normal() const {
  assertReadEnabled();
  return normal_;
}
Acad::ErrorStatus AcDbLine::setNormal(const AcGeVector3d& n) {
  if (n.isZeroLength()) return Acad::eInvalidInput;
  assertWriteEnabled();
  normal_ = n.normal();
  return Acad::eOk;
}
double AcDbLine::thickness() const {
  assertReadEnabled();
  return thickness_;
}
Acad::ErrorStatus AcDbLine::setThickness(double t) {
  assertWriteEnabled();
  thickness_ = t;
  return Acad::eOk;
}

std::vector<Piece> AcDbLine::pieces() const { return {Piece::line(start_, end_)}; }

Acad::ErrorStatus AcDbLine::getStartParam(double& param) const {
  param = 0.0;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::getEndParam(double& param) const {
  param = length();
  return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::getStartPoint(AcGePoint3d& point) const {
  point = start_;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::getEndPoint(AcGePoint3d& point) const {
  point = end_;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::getPointAtParam(double param, AcGePoint3d& point) const {
  const double len = length();
  if (param < -1e-9 || param > len + 1e-9 * std::max(1.0, len)) return Acad::eInvalidInput;
  point = len > 0.0 ? start_ + (end_ - start_) * (param / len) : start_;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::getParamAtPoint(const AcGePoint3d& point, double& param) const {
  double dist = 0.0;
  const double t = pieces()[0].closestParam(point, dist);
  if (dist > 1e-9 * std::max(1.0, length())) return Acad::eInvalidInput;
  param = t * length();
  return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::getDistAtParam(double param, double& dist) const {
  if (param < -1e-9 || param > length() + 1e-9 * std::max(1.0, length())) return Acad::eInvalidInput;
  dist = param;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::getParamAtDist(double dist, double& param) const {
  if (dist < -1e-9 || dist > length() + 1e-9 * std::max(1.0, length())) return Acad::eInvalidInput;
  param = dist;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::getDistAtPoint(const AcGePoint3d& point, double& dist) const {
  return getParamAtPoint(point, dist);
}
Acad::ErrorStatus AcDbLine::getPointAtDist(double dist, AcGePoint3d& point) const {
  return getPointAtParam(dist, point);
}
Acad::ErrorStatus AcDbLine::getFirstDeriv(double param, AcGeVector3d& deriv) const {
  (void)param;
  const double len = length();
  if (len <= 0.0) return Acad::eNotApplicable;
  deriv = (end_ - start_) / len;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool extend) const {
  const AcGeVector3d d = end_ - start_;
  if (d.isZeroLength()) {
    closest = start_;
    return Acad::eOk;
  }
  double t = (given - start_).dotProduct(d) / d.lengthSqrd();
  if (!extend) t = std::clamp(t, 0.0, 1.0);
  closest = start_ + d * t;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::getArea(double& area) const {
  area = 0.0;
  return Acad::eOk;
}

bool AcDbLine::subWorldDraw(AcGiWorldDraw* wd) const {
  const AcGePoint3d pts[2] = {start_, end_};
  wd->geometry().polyline(2, pts, &normal_);
  return true;
}

Acad::ErrorStatus AcDbLine::subTransformBy(const AcGeMatrix3d& xform) {
  assertWriteEnabled();
  start_.transformBy(xform);
  end_.transformBy(xform);
  AcGeVector3d n = qs::db::ent::linearPart(xform, normal_);
  if (!n.isZeroLength()) normal_ = n.normal();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                             AcDbIntArray& geomIds) const {
  (void)osnapModes;
  (void)geomIds;
  gripPoints.append(start_);
  gripPoints.append(start_ + (end_ - start_) * 0.5);
  gripPoints.append(end_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  assertWriteEnabled();
  for (int i : indices) {
    if (i == 0) start_ += offset;
    if (i == 2) end_ += offset;
    if (i == 1) {
      // The midpoint grip moves the whole line.
      start_ += offset;
      end_ += offset;
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::subGetStretchPoints(AcGePoint3dArray& stretchPoints) const {
  stretchPoints.append(start_);
  stretchPoints.append(end_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  assertWriteEnabled();
  for (int i : indices) {
    if (i == 0) start_ += offset;
    if (i == 1) end_ += offset;
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker, const AcGePoint3d& pickPoint,
                                              const AcGePoint3d& lastPoint, const AcGeMatrix3d&,
                                              AcGePoint3dArray& snapPoints, AcDbIntArray&) const {
  qs::db::ent::pieceSnaps(pieces(), mode, pickPoint, lastPoint, snapPoints);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::subGetGeomExtents(AcDbExtents& extents) const {
  extents.addPoint(start_);
  extents.addPoint(end_);
  if (thickness_ != 0.0) {
    extents.addPoint(start_ + normal_ * thickness_);
    extents.addPoint(end_ + normal_ * thickness_);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::subIntersectWith(const AcDbEntity* other, AcDb::Intersect type, AcGePoint3dArray& points,
                                             Adesk::GsMarker thisMarker, Adesk::GsMarker otherMarker) const {
  Acad::ErrorStatus es = qs::db::ent::intersectCurves(pieces(), false, other, type, points);
  if (es == Acad::eNotApplicable) return AcDbCurve::subIntersectWith(other, type, points, thisMarker, otherMarker);
  return es;
}

Acad::ErrorStatus AcDbLine::subExplode(AcDbVoidPtrArray&) const { return Acad::eNotApplicable; }

void AcDbLine::subList() const {
  AcDbCurve::subList();
  listPoint("from point,", start_);
  listPoint("to point,", end_);
  const AcGeVector3d d = end_ - start_;
  acutPrintf("%16s %10.4f,  Angle in XY Plane = %.4f\n", "Length =", length(),
             qs::db::ent::toDegrees(qs::ge::normalizeAngle(std::atan2(d.y, d.x))));
  if (thickness_ != 0.0) acutPrintf("%16s %10.4f\n", "Thickness =", thickness_);
}

Acad::ErrorStatus AcDbLine::dwgOutFields(AcDbDwgFiler* filer) const {
  Acad::ErrorStatus es = AcDbCurve::dwgOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeInt16(kLineVersion);
  filer->writePoint3d(start_);
  filer->writePoint3d(end_);
  filer->writeVector3d(normal_);
  filer->writeDouble(thickness_);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbLine::dwgInFields(AcDbDwgFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbCurve::dwgInFields(filer);
  if (es != Acad::eOk) return es;
  Adesk::Int16 version = 0;
  if ((es = qs::db::ent::readVersion(filer, kLineVersion, version)) != Acad::eOk) return es;
  if ((es = filer->readPoint3d(&start_)) != Acad::eOk) return es;
  if ((es = filer->readPoint3d(&end_)) != Acad::eOk) return es;
  if ((es = filer->readVector3d(&normal_)) != Acad::eOk) return es;
  return filer->readDouble(&thickness_);
}

Acad::ErrorStatus AcDbLine::dxfOutFields(AcDbDxfFiler* filer) const {
  Acad::ErrorStatus es = AcDbCurve::dxfOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeSubclassMarker("AcDbLine");
  if (thickness_ != 0.0) filer->writeItem(39, thickness_);
  filer->writeItem(10, start_);
  filer->writeItem(11, end_);
  if (!normal_.isEqualTo(AcGeVector3d::kZAxis)) filer->writeItem(210, normal_);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbLine::dxfInFields(AcDbDxfFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbCurve::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  normal_ = AcGeVector3d::kZAxis;
  thickness_ = 0.0;
  return qs::db::ent::readDxfSection(filer, "AcDbLine", [this](const qs::db::ent::DxfValue& v) {
    switch (v.code) {
      case 10: start_ = v.point; break;
      case 11: end_ = v.point; break;
      case 39: thickness_ = v.real; break;
      case 210: normal_ = qs::db::ent::unitNormal(v.point.asVector()); break;
      default: break;
    }
  });
}

// --- AcDbPoint -------------------------------------------------------------------------

QS_RX_DEFINE_MEMBERS(AcDbPoint, AcDbEntity, "POINT", []() -> AcRxObject* { return new AcDbPoint; })

AcDbPoint::AcDbPoint() = default;
AcDbPoint::AcDbPoint(const AcGePoint3d& position) : position_(position) {}

AcGePoint3d AcDbPoint::position() const {
  assertReadEnabled();
  return position_;
}
Acad::ErrorStatus AcDbPoint::setPosition(const AcGePoint3d& p) {
  assertWriteEnabled();
  position_ = p;
  return Acad::eOk;
}
AcGeVector3d AcDbPoint::normal() const {
  assertReadEnabled();
  return normal_;
}
Acad::ErrorStatus AcDbPoint::setNormal(const AcGeVector3d& n) {
  if (n.isZeroLength()) return Acad::eInvalidInput;
  assertWriteEnabled();
  normal_ = n.normal();
  return Acad::eOk;
}
double AcDbPoint::thickness() const {
  assertReadEnabled();
  return thickness_;
}
Acad::ErrorStatus AcDbPoint::setThickness(double t) {
  assertWriteEnabled();
  thickness_ = t;
  return Acad::eOk;
}
double AcDbPoint::ecsRotation() const {
  assertReadEnabled();
  return ecsRotation_;
}
Acad::ErrorStatus AcDbPoint::setEcsRotation(double angle) {
  assertWriteEnabled();
  ecsRotation_ = angle;
  return Acad::eOk;
}

bool AcDbPoint::subWorldDraw(AcGiWorldDraw* wd) const {
  // The drawing's point style: 0 a dot, 1 nothing, 2 a plus, 3 a cross, 4 a
  // tick upwards; +32 adds a circle, +64 a square. The size is in drawing
  // units when positive, else a share of the picture (5% by default, of
  // about 600 pixels when the listener has a pixel size).
  int mode = 0;
  double size = 0.0;
  if (const AcDbDatabase* db = database()) {
    const qs::lisp::Value m = db->headerVariable("$PDMODE");
    const qs::lisp::Value sz = db->headerVariable("$PDSIZE");
    if (qs::lisp::isNumber(m)) mode = static_cast<int>(qs::lisp::toDouble(m));
    if (qs::lisp::isNumber(sz)) size = qs::lisp::toDouble(sz);
  }
  const int shape = mode & 7;
  if (shape == 0) {
    // A zero-length polyline: listeners draw it as a dot.
    const AcGePoint3d pts[2] = {position_, position_};
    wd->geometry().polyline(2, pts, &normal_);
  }
  if (shape <= 1 && (mode & (32 | 64)) == 0) return true;
  if (!(size > 0.0) || !std::isfinite(size)) {
    const double pixel = 4.0 * wd->deviation();  // the renderer's deviation is a quarter pixel
    const double share = size < 0.0 && std::isfinite(size) ? -size / 100.0 : 0.05;
    size = pixel > 0.0 ? share * 600.0 * pixel : 1.0;
  }
  AcGeVector3d x, y;
  qs::ge::arbitraryAxes(normal_, x, y);
  const double r = 0.5 * size;
  auto at = [&](double u, double v) { return position_ + x * (u * r) + y * (v * r); };
  auto seg = [&](AcGePoint3d a, AcGePoint3d b) {
    const AcGePoint3d pts[2] = {a, b};
    wd->geometry().polyline(2, pts, &normal_);
  };
  switch (shape) {
    case 2: seg(at(-1, 0), at(1, 0)), seg(at(0, -1), at(0, 1)); break;
    case 3: seg(at(-1, -1), at(1, 1)), seg(at(-1, 1), at(1, -1)); break;
    case 4: seg(at(0, 0), at(0, 1)); break;
    default: break;
  }
  if ((mode & 32) != 0) wd->geometry().circle(position_, r, normal_);
  if ((mode & 64) != 0) {
    const AcGePoint3d sq[5] = {at(-1, -1), at(1, -1), at(1, 1), at(-1, 1), at(-1, -1)};
    wd->geometry().polyline(5, sq, &normal_);
  }
  return true;
}

Acad::ErrorStatus AcDbPoint::subTransformBy(const AcGeMatrix3d& xform) {
  assertWriteEnabled();
  position_.transformBy(xform);
  AcGeVector3d n = qs::db::ent::linearPart(xform, normal_);
  if (!n.isZeroLength()) normal_ = n.normal();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPoint::subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
  gripPoints.append(position_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPoint::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  assertWriteEnabled();
  if (indices.contains(0)) position_ += offset;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPoint::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker, const AcGePoint3d&,
                                               const AcGePoint3d&, const AcGeMatrix3d&, AcGePoint3dArray& snapPoints,
                                               AcDbIntArray&) const {
  if (mode == AcDb::kOsModeNode || mode == AcDb::kOsModeNear) snapPoints.append(position_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPoint::subGetGeomExtents(AcDbExtents& extents) const {
  extents.addPoint(position_);
  if (thickness_ != 0.0) extents.addPoint(position_ + normal_ * thickness_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPoint::subExplode(AcDbVoidPtrArray&) const { return Acad::eNotApplicable; }

void AcDbPoint::subList() const {
  AcDbEntity::subList();
  listPoint("at point,", position_);
}

Acad::ErrorStatus AcDbPoint::dwgOutFields(AcDbDwgFiler* filer) const {
  Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeInt16(kPointVersion);
  filer->writePoint3d(position_);
  filer->writeVector3d(normal_);
  filer->writeDouble(thickness_);
  filer->writeDouble(ecsRotation_);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbPoint::dwgInFields(AcDbDwgFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
  if (es != Acad::eOk) return es;
  Adesk::Int16 version = 0;
  if ((es = qs::db::ent::readVersion(filer, kPointVersion, version)) != Acad::eOk) return es;
  if ((es = filer->readPoint3d(&position_)) != Acad::eOk) return es;
  if ((es = filer->readVector3d(&normal_)) != Acad::eOk) return es;
  if ((es = filer->readDouble(&thickness_)) != Acad::eOk) return es;
  return filer->readDouble(&ecsRotation_);
}

Acad::ErrorStatus AcDbPoint::dxfOutFields(AcDbDxfFiler* filer) const {
  Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeSubclassMarker("AcDbPoint");
  filer->writeItem(10, position_);
  if (thickness_ != 0.0) filer->writeItem(39, thickness_);
  if (!normal_.isEqualTo(AcGeVector3d::kZAxis)) filer->writeItem(210, normal_);
  if (ecsRotation_ != 0.0) filer->writeItem(50, qs::db::ent::toDegrees(ecsRotation_));
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbPoint::dxfInFields(AcDbDxfFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  normal_ = AcGeVector3d::kZAxis;
  thickness_ = 0.0;
  ecsRotation_ = 0.0;
  return qs::db::ent::readDxfSection(filer, "AcDbPoint", [this](const qs::db::ent::DxfValue& v) {
    switch (v.code) {
      case 10: position_ = v.point; break;
      case 39: thickness_ = v.real; break;
      case 50: ecsRotation_ = qs::db::ent::toRadians(v.real); break;
      case 210: normal_ = qs::db::ent::unitNormal(v.point.asVector()); break;
      default: break;
    }
  });
}
