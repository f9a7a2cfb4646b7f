#include "raceways/raceway_entities.h"

#include <algorithm>
#include <cmath>

#include "core/drawing_utils.h"
#include "db/db_database.h"
#include "db/entity_line.h"
#include "lisp/ads.h"

const qs::elec::RacewayNames ElecConduit::kNames = {"ElecConduit", "                   Conduit ID = %d\n"};
const qs::elec::RacewayNames ElecCableTray::kNames = {"ElecCableTray", "                   Cable Tray ID = %d\n"};

namespace qs::elec {

namespace {

constexpr Adesk::Int32 kObjectVersion = 1;

// The angles of the drawing are those the symbols were always drawn with;
// keeping the same rounded constants keeps the pictures identical.
constexpr double kPi = 3.14159265;
constexpr double kPiOver8 = 0.39269908125;
constexpr double kPiOver2 = 1.570796325;
constexpr double kDeg45 = 0.7853981625;
constexpr double kDeg135 = 2.3561944875;
constexpr double kDeg225 = 3.9269908125;
constexpr double kDeg315 = 5.4977871375;

// Runs this short in plan are risers or drops.
constexpr double kVerticalPlanLength = 0.1;
constexpr double kRiserRadius = 3.0;

const AcGeVector3d kUp(0.0, 0.0, 1.0);

AcGePoint3d polar(const AcGePoint3d& from, double angle, double distance) {
  return {from.x + distance * std::cos(angle), from.y + distance * std::sin(angle), from.z};
}

void line(AcGiWorldGeometry& g, const AcGePoint3d& a, const AcGePoint3d& b) {
  const AcGePoint3d pts[2] = {a, b};
  g.polyline(2, pts);
}

AcGeVector3d unitOf(const AcGeVector3d& v) {
  const double len = v.length();
  return len > 0.0 ? v / len : AcGeVector3d(0.0, 0.0, 0.0);
}

AcDb::Intersect swapped(AcDb::Intersect type) {
  switch (type) {
    case AcDb::kExtendThis:
      return AcDb::kExtendArg;
    case AcDb::kExtendArg:
      return AcDb::kExtendThis;
    default:
      return type;
  }
}

}  // namespace

// --- fields ---------------------------------------------------------------------------

AcGePoint3d RacewayCenterline::startPoint() const {
  assertReadEnabled();
  return start_;
}

AcGePoint3d RacewayCenterline::endPoint() const {
  assertReadEnabled();
  return end_;
}

void RacewayCenterline::setStartPoint(const AcGePoint3d& p) {
  assertWriteEnabled();
  start_ = p;
}

void RacewayCenterline::setEndPoint(const AcGePoint3d& p) {
  assertWriteEnabled();
  end_ = p;
}

void RacewayCenterline::setStartXY(const AcGePoint3d& p) {
  assertWriteEnabled();
  start_.x = p.x;
  start_.y = p.y;
}

void RacewayCenterline::setEndXY(const AcGePoint3d& p) {
  assertWriteEnabled();
  end_.x = p.x;
  end_.y = p.y;
}

void RacewayCenterline::setStartElevation(double z) {
  assertWriteEnabled();
  start_.z = z;
}

void RacewayCenterline::setEndElevation(double z) {
  assertWriteEnabled();
  end_.z = z;
}

std::int32_t RacewayCenterline::rowIndex() const {
  assertReadEnabled();
  return rowIndex_;
}

void RacewayCenterline::setRowIndex(std::int32_t index) {
  assertWriteEnabled();
  rowIndex_ = index;
}

const std::vector<double>& RacewayCenterline::hangerDistances() const {
  assertReadEnabled();
  return hangerDistances_;
}

void RacewayCenterline::appendHangerDistance(double distance) {
  assertWriteEnabled();
  hangerDistances_.push_back(distance);
}

void RacewayCenterline::clearHangerDistances() {
  assertWriteEnabled();
  hangerDistances_.clear();
}

// --- geometry helpers --------------------------------------------------------------------

bool RacewayCenterline::sameProjection() const { return start_.convert2d().isEqualTo(end_.convert2d()); }

double RacewayCenterline::planLength() const { return start_.convert2d().distanceTo(end_.convert2d()); }

std::vector<RacewayCenterline::Hanger> RacewayCenterline::hangers() const {
  std::vector<Hanger> out;
  const double length = planLength();
  const double angle = std::atan2(end_.y - start_.y, end_.x - start_.x);
  for (double d : hangerDistances_) {
    const bool marked = d < 0.0;
    d = std::fabs(d);
    if (!(length > d)) continue;
    AcGePoint3d h = polar(start_, angle, d);
    h.z = start_.z != end_.z ? start_.z + (end_.z - start_.z) * d / length : start_.z;
    out.push_back({h, marked});
  }
  return out;
}

// --- drawing ------------------------------------------------------------------------------

double RacewayCenterline::arrowSize(const AcGiWorldDraw* wd) const {
  AcDbDatabase* db = wd->database();
  if (db == nullptr) db = database();
  if (db == nullptr) db = acdbHostApplicationServices()->workingDatabase();
  double size = (db != nullptr ? db->dimscale() : 1.0) / 8.0;
  const double length = planLength();
  if (size > length) size = length / 2.0;
  return size;
}

void RacewayCenterline::drawPlanRun(AcGiWorldGeometry& g, double s) const {
  line(g, start_, end_);
  const double length = planLength();
  const double a = std::atan2(end_.y - start_.y, end_.x - start_.x);
  const double back = a + kPi;
  const double dz = (start_.z - end_.z) * s / length;
  for (double barb : {back - kPiOver8, back + kPiOver8}) {
    AcGePoint3d from = polar(end_, barb, s);
    from.z = end_.z + dz;
    line(g, from, end_);
  }
  for (const Hanger& h : hangers()) {
    AcGePoint3d t1 = polar(h.point, a + kPiOver2, 0.25 * s);
    AcGePoint3d t2 = polar(h.point, a - kPiOver2, 0.25 * s);
    if (!h.marked) {
      line(g, t1, t2);
      continue;
    }
    t1 = polar(t1, a, 0.025 * s);
    t2 = polar(t2, a, -0.025 * s);
    line(g, t1, t2);
    t1 = polar(t1, a, -0.05 * s);
    t2 = polar(t2, a, 0.05 * s);
    line(g, t1, t2);
  }
}

void RacewayCenterline::drawVerticalRun(AcGiWorldGeometry& g) const {
  g.circle(start_, kRiserRadius, kUp);
  g.circle(end_, kRiserRadius, kUp);
  line(g, start_, end_);
  if (end_.z > start_.z) {
    // Rising: rings inside the riser circle.
    for (double r = kRiserRadius / 3.0; r > 0.0; r -= 0.3) g.circle(start_, r, kUp);
  } else {
    line(g, polar(start_, kDeg45, kRiserRadius), polar(start_, kDeg225, kRiserRadius));
    line(g, polar(start_, kDeg135, kRiserRadius), polar(start_, kDeg315, kRiserRadius));
  }
}

bool RacewayCenterline::subWorldDraw(AcGiWorldDraw* wd) const {
  AcGiWorldGeometry& g = wd->geometry();
  if (wd->regenType() == kAcGiSaveWorldDrawForProxy) {
    // A program without this class sees the bare centerline.
    line(g, start_, end_);
    return true;
  }
  if (planLength() > kVerticalPlanLength) {
    drawPlanRun(g, arrowSize(wd));
  } else {
    drawVerticalRun(g);
  }
  return true;
}

// --- editing --------------------------------------------------------------------------------

Acad::ErrorStatus RacewayCenterline::subTransformBy(const AcGeMatrix3d& xform) {
  AcGePoint3d s = start_;
  AcGePoint3d e = end_;
  s.transformBy(xform);
  e.transformBy(xform);
  setStartXY(s);
  setEndXY(e);
  return Acad::eOk;
}

Acad::ErrorStatus RacewayCenterline::subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&,
                                                      AcDbIntArray&) const {
  AcGePoint3d mid = start_ + (end_ - start_) * 0.5;
  mid.z = 0.0;
  gripPoints.append(mid);
  if (!sameProjection()) {
    gripPoints.append(AcGePoint3d(start_.x, start_.y, 0.0));
    gripPoints.append(AcGePoint3d(end_.x, end_.y, 0.0));
  }
  return Acad::eOk;
}

Acad::ErrorStatus RacewayCenterline::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  for (int i : indices) {
    if (i == 0 || i == 1) setStartXY(start_ + offset);
    if (i == 0 || i == 2) setEndXY(end_ + offset);
  }
  return Acad::eOk;
}

Acad::ErrorStatus RacewayCenterline::subGetStretchPoints(AcGePoint3dArray& stretchPoints) const {
  stretchPoints.append(AcGePoint3d(start_.x, start_.y, 0.0));
  if (!sameProjection()) stretchPoints.append(AcGePoint3d(end_.x, end_.y, 0.0));
  return Acad::eOk;
}

Acad::ErrorStatus RacewayCenterline::subMoveStretchPointsAt(const AcDbIntArray& indices,
                                                            const AcGeVector3d& offset) {
  if (indices.isEmpty()) return Acad::eOk;
  if (sameProjection()) {
    // A riser has one stretch point for both of its ends.
    if (indices[0] == 0) {
      setStartXY(start_ + offset);
      setEndXY(end_ + offset);
    }
    return Acad::eOk;
  }
  for (int i : indices) {
    if (i == 0) setStartXY(start_ + offset);
    if (i == 1) setEndXY(end_ + offset);
  }
  return Acad::eOk;
}

Acad::ErrorStatus RacewayCenterline::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker,
                                                       const AcGePoint3d& pickPoint, const AcGePoint3d& lastPoint,
                                                       const AcGeMatrix3d&, AcGePoint3dArray& snapPoints,
                                                       AcDbIntArray&) const {
  const auto endPoints = [&] {
    snapPoints.append(start_);
    if (!sameProjection()) snapPoints.append(end_);
    for (const Hanger& h : hangers()) snapPoints.append(h.point);
  };
  // The point of the run nearest to p as seen from above, not extended.
  const auto nearestInPlan = [&](const AcGePoint3d& p) {
    const AcGeVector2d d = end_.convert2d() - start_.convert2d();
    double t = (p.convert2d() - start_.convert2d()).dotProduct(d) / d.lengthSqrd();
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    snapPoints.append(start_ + (end_ - start_) * t);
  };
  switch (mode) {
    case AcDb::kOsModeEnd:
      endPoints();
      return Acad::eOk;
    case AcDb::kOsModeMid:
      snapPoints.append(start_ + (end_ - start_) * 0.5);
      return Acad::eOk;
    case AcDb::kOsModeCen:
      if (sameProjection()) endPoints();
      return Acad::eOk;
    case AcDb::kOsModePerp:
    case AcDb::kOsModeNear:
      if (sameProjection()) {
        endPoints();
      } else {
        nearestInPlan(mode == AcDb::kOsModePerp ? lastPoint : pickPoint);
      }
      return Acad::eOk;
    default:
      return Acad::eInvalidInput;
  }
}

Acad::ErrorStatus RacewayCenterline::subGetGeomExtents(AcDbExtents& extents) const {
  extents.addPoint(start_);
  if (!sameProjection()) extents.addPoint(end_);
  return Acad::eOk;
}

Acad::ErrorStatus RacewayCenterline::subIntersectWith(const AcDbEntity* other, AcDb::Intersect type,
                                                      AcGePoint3dArray& points, Adesk::GsMarker thisMarker,
                                                      Adesk::GsMarker otherMarker) const {
  // The other entity intersects our centerline: this side becomes its
  // argument, so the extend choices change sides.
  AcDbLine centerline(start_, end_);
  centerline.setNormal(kUp);
  return other->intersectWith(&centerline, swapped(type), points, otherMarker, thisMarker);
}

Acad::ErrorStatus RacewayCenterline::subIntersectWith(const AcDbEntity* other, AcDb::Intersect type,
                                                      const AcGePlane& projPlane, AcGePoint3dArray& points,
                                                      Adesk::GsMarker thisMarker, Adesk::GsMarker otherMarker) const {
  AcDbLine centerline(start_, end_);
  centerline.setNormal(kUp);
  return other->intersectWith(&centerline, swapped(type), projPlane, points, otherMarker, thisMarker);
}

Acad::ErrorStatus RacewayCenterline::subExplode(AcDbVoidPtrArray&) const { return Acad::eNotApplicable; }

Acad::ErrorStatus RacewayCenterline::audit(AcDbAuditInfo*) { return Acad::eOk; }

void RacewayCenterline::subList() const {
  AcDbCurve::subList();
  acutPrintf(names_.idListLine, static_cast<int>(rowIndex_));
  acutPrintf("                   Starting elevation = %s\n", formatDecimalTrimmed(start_.z, 2).c_str());
  acutPrintf("                   Ending elevation = %s\n", formatDecimalTrimmed(end_.z, 2).c_str());
}

// --- curve interface -------------------------------------------------------------------------

Acad::ErrorStatus RacewayCenterline::getStartParam(double& param) const {
  param = 0.0;
  return Acad::eOk;
}

Acad::ErrorStatus RacewayCenterline::getEndParam(double& param) const {
  param = start_.distanceTo(end_);
  return Acad::eOk;
}

Acad::ErrorStatus RacewayCenterline::getStartPoint(AcGePoint3d& point) const {
  point = start_;
  return Acad::eOk;
}

Acad::ErrorStatus RacewayCenterline::getEndPoint(AcGePoint3d& point) const {
  point = end_;
  return Acad::eOk;
}

Acad::ErrorStatus RacewayCenterline::getPointAtParam(double param, AcGePoint3d& point) const {
  point = start_ + unitOf(end_ - start_) * param;
  return Acad::eOk;
}

Acad::ErrorStatus RacewayCenterline::getParamAtPoint(const AcGePoint3d& point, double& param) const {
  param = (point - start_).dotProduct(unitOf(end_ - start_));
  return Acad::eOk;
}

Acad::ErrorStatus RacewayCenterline::getDistAtParam(double param, double& dist) const {
  dist = param;
  return Acad::eOk;
}

Acad::ErrorStatus RacewayCenterline::getParamAtDist(double dist, double& param) const {
  param = dist;
  return Acad::eOk;
}

Acad::ErrorStatus RacewayCenterline::getDistAtPoint(const AcGePoint3d& point, double& dist) const {
  dist = start_.distanceTo(point);
  return Acad::eOk;
}

Acad::ErrorStatus RacewayCenterline::getPointAtDist(double dist, AcGePoint3d& point) const {
  return getPointAtParam(dist, point);
}

Acad::ErrorStatus RacewayCenterline::extend(double newParam) {
  const AcGePoint3d p = start_ + unitOf(end_ - start_) * newParam;
  if (newParam < 0.0) {
    setStartXY(p);
  } else {
    setEndXY(p);
  }
  return Acad::eOk;
}

Acad::ErrorStatus RacewayCenterline::extend(bool extendStart, const AcGePoint3d& toPoint) {
  if (extendStart) {
    setStartXY(toPoint);
  } else {
    setEndXY(toPoint);
  }
  return Acad::eOk;
}

// --- filing ------------------------------------------------------------------------------------

Acad::ErrorStatus RacewayCenterline::dwgOutFields(AcDbDwgFiler* filer) const {
  const Acad::ErrorStatus es = AcDbCurve::dwgOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeInt32(kObjectVersion);
  filer->writePoint3d(start_);
  filer->writePoint3d(end_);
  filer->writeInt32(rowIndex_);
  const int count = std::min(static_cast<int>(hangerDistances_.size()), kMaxSavedHangers);
  filer->writeInt32(count);
  for (int i = 0; i < count; ++i) filer->writeDouble(hangerDistances_[static_cast<size_t>(i)]);
  return filer->filerStatus();
}

Acad::ErrorStatus RacewayCenterline::dwgInFields(AcDbDwgFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbCurve::dwgInFields(filer);
  if (es != Acad::eOk) return es;
  Adesk::Int32 version = 0;
  if ((es = filer->readInt32(&version)) != Acad::eOk) return es;
  if (version > kObjectVersion) return Acad::eMakeMeProxy;
  if (version < 1) return Acad::eOk;
  if ((es = filer->readPoint3d(&start_)) != Acad::eOk) return es;
  if ((es = filer->readPoint3d(&end_)) != Acad::eOk) return es;
  Adesk::Int32 index = 0;
  if ((es = filer->readInt32(&index)) != Acad::eOk) return es;
  rowIndex_ = index;
  Adesk::Int32 count = 0;
  if ((es = filer->readInt32(&count)) != Acad::eOk) return es;
  hangerDistances_.clear();
  for (Adesk::Int32 i = 0; i < count; ++i) {
    double d = 0.0;
    if ((es = filer->readDouble(&d)) != Acad::eOk) return es;
    hangerDistances_.push_back(d);
  }
  return Acad::eOk;
}

Acad::ErrorStatus RacewayCenterline::dxfOutFields(AcDbDxfFiler* filer) const {
  const Acad::ErrorStatus es = AcDbCurve::dxfOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeSubclassMarker(names_.subclassMarker);
  filer->writeItem(10, start_);
  filer->writeItem(11, end_);
  filer->writeItem(90, static_cast<int>(rowIndex_));
  return filer->filerStatus();
}

Acad::ErrorStatus RacewayCenterline::dxfInFields(AcDbDxfFiler* filer) {
  assertWriteEnabled();
  const Acad::ErrorStatus es = AcDbCurve::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(names_.subclassMarker)) return Acad::eBadDxfSequence;
  while (true) {
    resbuf* item = acutNewRb(RTNONE);
    if (item == nullptr) return Acad::eOutOfMemory;
    const Acad::ErrorStatus read = filer->readItem(item);
    if (read == Acad::eOk) {
      switch (item->restype) {
        case 10:
          start_.set(item->resval.rpoint[0], item->resval.rpoint[1], item->resval.rpoint[2]);
          break;
        case 11:
          end_.set(item->resval.rpoint[0], item->resval.rpoint[1], item->resval.rpoint[2]);
          break;
        case 90:
          rowIndex_ = item->resval.rlong;
          break;
        default:
          break;
      }
    }
    acutRelRb(item);
    // An unknown group is skipped like any other item the run does not use.
    if (read != Acad::eOk && read != Acad::eInvalidDxfCode) break;
  }
  return Acad::eOk;
}

}  // namespace qs::elec
