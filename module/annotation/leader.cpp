#include "annotation/leader.h"

#include <cmath>
#include <memory>

#include "core/block_lookup.h"
#include "db/db_symbol_tables.h"
#include "ge/angle.h"
#include "lisp/ads.h"

namespace {

constexpr const char* kAppString = "\"Leader|Quillon Software, Inc|https://quillon.example/electrical\"";

AcRxObject* makeLeader() { return new QSLeader(); }

double planAngle(const AcGePoint3d& from, const AcGePoint3d& to) {
  return qs::ge::normalizeAngle(std::atan2(to.y - from.y, to.x - from.x));
}

// Keeps the first failure of several pieces while every piece still runs.
void keepFirstFailure(Acad::ErrorStatus& first, Acad::ErrorStatus es) {
  if (first == Acad::eOk && es != Acad::eOk) first = es;
}

}  // namespace

// The leader lives inside its owners' records and is never a drawing-file
// class of its own, so the module does not register it at load; like a host
// class its descriptor comes into being the first time it is asked for. The
// descriptor is kept by the class dictionary for the rest of the session.
AcRxClass* QSLeader::gpDesc = nullptr;
AcRxClass* QSLeader::desc() {
  if (gpDesc == nullptr) {
    if (AcRxClass* known = AcRxClass::cast(acrxClassDictionary()->at("QSLeader"))) {
      gpDesc = known;
    } else {
      gpDesc = new AcRxClass("QSLeader", AcDbCurve::desc(), 0, 0, 0, makeLeader, "QSLEADER", kAppString);
      acrxClassDictionary()->atPut("QSLeader", gpDesc);
    }
  }
  return gpDesc;
}
AcRxClass* QSLeader::isA() const { return QSLeader::desc(); }

QSLeader::QSLeader() { updateArrow(); }
QSLeader::~QSLeader() = default;

// --- points and arrowhead -----------------------------------------------------------

void QSLeader::setPoints(const AcGePoint3d& start, const AcGePoint3d& middle, const AcGePoint3d& end) {
  assertWriteEnabled();
  start_ = start;
  middle_ = middle;
  end_ = end;
  updateArrow();
}

void QSLeader::getPoints(AcGePoint3d& start, AcGePoint3d& middle, AcGePoint3d& end) const {
  assertReadEnabled();
  start = start_;
  middle = middle_;
  end = end_;
}

void QSLeader::setStartPoint(const AcGePoint3d& p) {
  assertWriteEnabled();
  start_ = p;
  updateArrow();
}

void QSLeader::setMiddlePoint(const AcGePoint3d& p) {
  assertWriteEnabled();
  middle_ = p;
  updateArrow();
}

void QSLeader::setEndPoint(const AcGePoint3d& p) {
  assertWriteEnabled();
  end_ = p;
  updateArrow();
}

bool QSLeader::setArrowBlock(const std::string& blockName) {
  AcDbObjectId id;
  if (!qs::elec::ensureBlockDefinition(blockName, id)) return false;
  assertWriteEnabled();
  arrowBlock_ = id;
  arrowRef_.setBlockTableRecord(id);
  updateArrow();
  return true;
}

void QSLeader::setArrowSize(double size) {
  assertWriteEnabled();
  arrowSize_ = size;
  arrowRef_.setScaleFactors(AcGeScale3d(size, size, size));
  updateArrow();
}

double QSLeader::arrowAngle() const { return planAngle(middle_, end_); }

AcGePoint3d QSLeader::legEnd() const {
  const double back = planAngle(end_, middle_);
  return AcGePoint3d(end_.x + arrowSize_ * std::cos(back), end_.y + arrowSize_ * std::sin(back), end_.z);
}

void QSLeader::updateArrow() {
  arrowRef_.setPosition(end_);
  arrowRef_.setRotation(arrowAngle());
}

AcDbLine QSLeader::firstLeg() const { return AcDbLine(start_, middle_); }
AcDbLine QSLeader::secondLeg() const { return AcDbLine(middle_, legEnd()); }

Acad::ErrorStatus QSLeader::setLayer(AcDbObjectId layerId, bool doSubents, bool allowHiddenLayer) {
  const Acad::ErrorStatus es = AcDbCurve::setLayer(layerId, doSubents, allowHiddenLayer);
  if (es != Acad::eOk) return es;
  if (doSubents) arrowRef_.setLayer(layerId, true, allowHiddenLayer);
  return Acad::eOk;
}

Acad::ErrorStatus QSLeader::explodeToEntities(AcDbObjectIdArray& ids, AcDbObjectId layer) const {
  assertReadEnabled();
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (db == nullptr) return Acad::eNotInDatabase;
  if (layer.isNull()) layer = layerId();
  std::unique_ptr<AcDbEntity> pieces[3] = {
      std::make_unique<AcDbLine>(start_, middle_),
      std::make_unique<AcDbLine>(middle_, legEnd()),
      std::make_unique<AcDbBlockReference>(arrowRef_.position(), arrowBlock_),
  };
  auto* arrow = static_cast<AcDbBlockReference*>(pieces[2].get());
  arrow->setRotation(arrowRef_.rotation());
  arrow->setScaleFactors(arrowRef_.scaleFactors());
  AcDbBlockTableRecord* space = nullptr;
  Acad::ErrorStatus es = acdbOpenObject(space, db->modelSpaceId(), AcDb::kForWrite);
  if (es != Acad::eOk) return es;
  for (auto& piece : pieces) {
    piece->setDatabaseDefaults(db);
    if (!layer.isNull()) piece->setLayer(layer, true);
    if (!linetypeId().isNull()) {
      piece->setLinetype(linetypeId(), true);
    } else {
      piece->setLinetype(linetype().c_str(), true);
    }
    AcDbObjectId id;
    es = space->appendAcDbEntity(id, piece.get());
    if (es != Acad::eOk) break;
    piece.release()->close();
    ids.append(id);
  }
  space->close();
  return es;
}

// --- drawing and editing ------------------------------------------------------------

bool QSLeader::subWorldDraw(AcGiWorldDraw* wd) const {
  AcGiWorldGeometry& geo = wd->geometry();
  const AcGePoint3d first[2] = {start_, middle_};
  geo.polyline(2, first);
  const AcGePoint3d second[2] = {middle_, legEnd()};
  geo.polyline(2, second);
  AcGiSubEntityTraits& traits = wd->subEntityTraits();
  const AcDbObjectId before = traits.layerId();
  traits.setLayer(layerId());
  const bool stopped = geo.draw(&arrowRef_);
  traits.setLayer(before);
  return !stopped;
}

Acad::ErrorStatus QSLeader::subTransformBy(const AcGeMatrix3d& xform) {
  assertWriteEnabled();
  start_.transformBy(xform);
  middle_.transformBy(xform);
  end_.transformBy(xform);
  updateArrow();
  return Acad::eOk;
}

Acad::ErrorStatus QSLeader::subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
  return subGetStretchPoints(gripPoints);
}

Acad::ErrorStatus QSLeader::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  return subMoveStretchPointsAt(indices, offset);
}

Acad::ErrorStatus QSLeader::subGetStretchPoints(AcGePoint3dArray& stretchPoints) const {
  assertReadEnabled();
  stretchPoints.append(start_);
  stretchPoints.append(middle_);
  stretchPoints.append(end_);
  return Acad::eOk;
}

Acad::ErrorStatus QSLeader::subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  assertWriteEnabled();
  for (int i = 0; i < indices.length(); ++i) {
    switch (indices[i]) {
      case 0: start_ += offset; break;
      case 1: middle_ += offset; break;
      case 2: end_ += offset; break;
      default: break;
    }
  }
  updateArrow();
  return Acad::eOk;
}

Acad::ErrorStatus QSLeader::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker gsSelectionMark,
                                              const AcGePoint3d& pickPoint, const AcGePoint3d& lastPoint,
                                              const AcGeMatrix3d& viewXform, AcGePoint3dArray& snapPoints,
                                              AcDbIntArray& geomIds) const {
  assertReadEnabled();
  Acad::ErrorStatus first = Acad::eOk;
  const AcDbLine legs[2] = {firstLeg(), secondLeg()};
  for (const AcDbLine& leg : legs) {
    keepFirstFailure(first, leg.getOsnapPoints(mode, gsSelectionMark, pickPoint, lastPoint, viewXform, snapPoints,
                                               geomIds));
  }
  keepFirstFailure(first, arrowRef_.getOsnapPoints(mode, gsSelectionMark, pickPoint, lastPoint, viewXform,
                                                   snapPoints, geomIds));
  return first;
}

Acad::ErrorStatus QSLeader::subGetGeomExtents(AcDbExtents& extents) const {
  assertReadEnabled();
  Acad::ErrorStatus first = Acad::eOk;
  const AcDbLine legs[2] = {firstLeg(), secondLeg()};
  for (const AcDbLine& leg : legs) {
    AcDbExtents part;
    const Acad::ErrorStatus es = leg.getGeomExtents(part);
    keepFirstFailure(first, es);
    if (es == Acad::eOk) extents.addExt(part);
  }
  AcDbExtents arrow;
  const Acad::ErrorStatus es = arrowRef_.getGeomExtents(arrow);
  keepFirstFailure(first, es);
  if (es == Acad::eOk) extents.addExt(arrow);
  return first;
}

Acad::ErrorStatus QSLeader::subIntersectWith(const AcDbEntity* other, AcDb::Intersect type, AcGePoint3dArray& points,
                                             Adesk::GsMarker thisMarker, Adesk::GsMarker otherMarker) const {
  assertReadEnabled();
  Acad::ErrorStatus first = Acad::eOk;
  const AcDbLine legs[2] = {firstLeg(), secondLeg()};
  for (const AcDbLine& leg : legs) {
    keepFirstFailure(first, leg.intersectWith(other, type, points, thisMarker, otherMarker));
  }
  keepFirstFailure(first, arrowRef_.intersectWith(other, type, points, thisMarker, otherMarker));
  return first;
}

Acad::ErrorStatus QSLeader::subIntersectWith(const AcDbEntity* other, AcDb::Intersect type,
                                             const AcGePlane& projPlane, AcGePoint3dArray& points,
                                             Adesk::GsMarker thisMarker, Adesk::GsMarker otherMarker) const {
  assertReadEnabled();
  Acad::ErrorStatus first = Acad::eOk;
  const AcDbLine legs[2] = {firstLeg(), secondLeg()};
  for (const AcDbLine& leg : legs) {
    keepFirstFailure(first, leg.intersectWith(other, type, projPlane, points, thisMarker, otherMarker));
  }
  keepFirstFailure(first, arrowRef_.intersectWith(other, type, projPlane, points, thisMarker, otherMarker));
  return first;
}

Acad::ErrorStatus QSLeader::subExplode(AcDbVoidPtrArray& entitySet) const {
  assertReadEnabled();
  auto* first = new AcDbLine(start_, middle_);
  first->setPropertiesFrom(this);
  entitySet.append(first);
  auto* second = new AcDbLine(middle_, legEnd());
  second->setPropertiesFrom(this);
  entitySet.append(second);
  return arrowRef_.explode(entitySet);
}

void QSLeader::subList() const {
  AcDbCurve::subList();
  acutPrintf("                   Starting point = %f, %f, %f\n", start_.x, start_.y, start_.z);
  acutPrintf("                   Middle point = %f, %f, %f\n", middle_.x, middle_.y, middle_.z);
  acutPrintf("                   End point = %f, %f, %f\n", end_.x, end_.y, end_.z);
  acutPrintf("\n\n");
  arrowRef_.list();
}

Acad::ErrorStatus QSLeader::audit(AcDbAuditInfo*) { return Acad::eOk; }

// --- curve interface ----------------------------------------------------------------
// Owners measure along the straight line from the start to the tip; the
// elbow only shapes the drawing.

AcGeVector3d QSLeader::direction() const {
  const AcGeVector3d v = end_ - start_;
  return v.isZeroLength() ? AcGeVector3d() : v.normal();
}

Acad::ErrorStatus QSLeader::getStartParam(double& param) const {
  param = 0.0;
  return Acad::eOk;
}

Acad::ErrorStatus QSLeader::getEndParam(double& param) const {
  assertReadEnabled();
  param = start_.distanceTo(end_);
  return Acad::eOk;
}

Acad::ErrorStatus QSLeader::getStartPoint(AcGePoint3d& point) const {
  assertReadEnabled();
  point = start_;
  return Acad::eOk;
}

Acad::ErrorStatus QSLeader::getEndPoint(AcGePoint3d& point) const {
  assertReadEnabled();
  point = end_;
  return Acad::eOk;
}

Acad::ErrorStatus QSLeader::getPointAtParam(double param, AcGePoint3d& point) const {
  assertReadEnabled();
  point = start_ + direction() * param;
  return Acad::eOk;
}

Acad::ErrorStatus QSLeader::getParamAtPoint(const AcGePoint3d& point, double& param) const {
  assertReadEnabled();
  param = (point - start_).dotProduct(direction());
  return Acad::eOk;
}

Acad::ErrorStatus QSLeader::getDistAtParam(double param, double& dist) const {
  dist = param;
  return Acad::eOk;
}

Acad::ErrorStatus QSLeader::getParamAtDist(double dist, double& param) const {
  param = dist;
  return Acad::eOk;
}

Acad::ErrorStatus QSLeader::getDistAtPoint(const AcGePoint3d& point, double& dist) const {
  assertReadEnabled();
  dist = start_.distanceTo(point);
  return Acad::eOk;
}

Acad::ErrorStatus QSLeader::getPointAtDist(double dist, AcGePoint3d& point) const {
  return getPointAtParam(dist, point);
}

// --- filing -------------------------------------------------------------------------

Acad::ErrorStatus QSLeader::dwgOutFields(AcDbDwgFiler* filer) const {
  if (const Acad::ErrorStatus es = AcDbCurve::dwgOutFields(filer); es != Acad::eOk) return es;
  filer->writeInt32(kVersion);
  filer->writePoint3d(start_);
  filer->writePoint3d(middle_);
  filer->writePoint3d(end_);
  filer->writeDouble(arrowSize_);
  // An erased arrow block is left out of saved copies, but undo must bring
  // the reference back together with the block.
  const bool hasBlock =
      arrowBlock_.isValid() && (!arrowBlock_.isErased() || filer->filerType() == AcDb::kUndoFiler);
  filer->writeBool(hasBlock);
  if (hasBlock) filer->writeHardPointerId(arrowBlock_);
  return filer->filerStatus();
}

Acad::ErrorStatus QSLeader::dwgInFields(AcDbDwgFiler* filer) {
  if (const Acad::ErrorStatus es = AcDbCurve::dwgInFields(filer); es != Acad::eOk) return es;
  assertWriteEnabled();
  Adesk::Int32 version = 0;
  if (const Acad::ErrorStatus es = filer->readInt32(&version); es != Acad::eOk) return es;
  if (version > kVersion) return Acad::eMakeMeProxy;
  if (version <= 0) return Acad::eOk;
  AcGePoint3d start;
  AcGePoint3d middle;
  AcGePoint3d end;
  double size = 0.0;
  bool hasBlock = false;
  if (filer->readPoint3d(&start) != Acad::eOk || filer->readPoint3d(&middle) != Acad::eOk ||
      filer->readPoint3d(&end) != Acad::eOk || filer->readDouble(&size) != Acad::eOk ||
      filer->readBool(&hasBlock) != Acad::eOk) {
    return filer->filerStatus();
  }
  AcDbHardPointerId block;
  if (hasBlock) {
    const Acad::ErrorStatus es = filer->readHardPointerId(&block);
    if (es != Acad::eOk && es != Acad::eUnknownHandle) return es;
    if (es == Acad::eUnknownHandle) filer->resetFilerStatus();
  }
  start_ = start;
  middle_ = middle;
  end_ = end;
  arrowBlock_ = block;
  arrowRef_.setBlockTableRecord(block);
  updateArrow();
  if (version == 1) {
    // Early records kept the arrow size in plotted units.
    const AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (db == nullptr) db = filer->database();
    if (db != nullptr) size *= db->dimscale();
  }
  setArrowSize(size);
  if (version >= 2) arrowRef_.setLayer(layerId(), true);
  return Acad::eOk;
}
