#include <cmath>

#include "db/db_database.h"
#include "db/db_symbol_tables.h"
#include "lisp/ads.h"
#include "oneline/oneline_entities.h"

using namespace qs::elec;

namespace {


void copyPlacement(const AcDbBlockReference& from, AcDbBlockReference& to) {
  to.setBlockTableRecord(from.blockTableRecord());
  to.setPosition(from.position());
  to.setRotation(from.rotation());
  to.setNormal(from.normal());
  to.setScaleFactors(from.scaleFactors());
}

}  // namespace

oneLineBlock::oneLineBlock(const AcGePoint3d& position, AcDbObjectId block) {
  symbol_.setBlockTableRecord(block);
  symbol_.setPosition(position);
  const double s = dimscaleOf(*this) * symbolScale_;
  symbol_.setScaleFactors(AcGeScale3d(s, s, s));
}

const AcDbBlockReference& oneLineBlock::symbol() const {
  assertReadEnabled();
  return symbol_;
}

void oneLineBlock::setSymbol(const AcDbBlockReference& placed) {
  assertWriteEnabled();
  copyPlacement(placed, symbol_);
}

double oneLineBlock::symbolScale() const {
  assertReadEnabled();
  return symbolScale_;
}

void oneLineBlock::setSymbolScale(double scale) {
  assertWriteEnabled();
  symbolScale_ = scale;
}

bool oneLineBlock::inAnchor(int circuit, AcGePoint3d& point, std::string* text) const {
  const char* tags[2] = {nullptr, nullptr};
  if (circuit == 1) {
    tags[0] = "IN1";
    tags[1] = "IN";
  } else if (circuit == 2) {
    tags[0] = "IN2";
  }
  for (const char* tag : tags) {
    if (tag == nullptr) break;
    if (blockAnchor(symbol_, tag, point)) {
      if (text != nullptr) blockAnchorText(symbol_, tag, *text);
      return true;
    }
  }
  point = symbol_.position();
  return false;
}

AcGePoint3d oneLineBlock::inPoint(int circuit) const {
  assertReadEnabled();
  AcGePoint3d p;
  inAnchor(circuit, p, nullptr);
  return p;
}

AcGePoint3d oneLineBlock::outPoint() const {
  assertReadEnabled();
  AcGePoint3d p;
  blockAnchor(symbol_, "OUT", p);
  return p;
}

std::string oneLineBlock::inDirection(int circuit) const {
  assertReadEnabled();
  AcGePoint3d p;
  std::string text;
  return inAnchor(circuit, p, &text) ? normalizeDirection(text) : "SIDE";
}

std::string oneLineBlock::outDirection() const {
  assertReadEnabled();
  std::string text;
  return blockAnchorText(symbol_, "OUT", text) ? normalizeDirection(text) : "SIDE";
}

void oneLineBlock::setBlockScale(double scale) {
  assertWriteEnabled();
  double x = scale * symbolScale_;
  if (symbol_.scaleFactors().sx < 0.0) x = -std::fabs(x);
  const double y = std::fabs(x);
  if (x != 0.0) symbol_.setScaleFactors(AcGeScale3d(x, y, y));
}

// --- drawing and editing ------------------------------------------------------------------------

bool oneLineBlock::subWorldDraw(AcGiWorldDraw* wd) const {
  oneLineDevice::subWorldDraw(wd);
  wd->subEntityTraits().setLayer(layerId());
  wd->geometry().draw(&symbol_);
  return true;
}

Acad::ErrorStatus oneLineBlock::subTransformBy(const AcGeMatrix3d& xform) {
  const FeederPoints before = feederPoints();
  const double oldX = symbol_.scaleFactors().sx;
  const Acad::ErrorStatus es = symbol_.transformBy(xform);
  if (es != Acad::eOk) return es;
  dragFeeders(before, true);
  // symbolScale follows the symbol, keeping the share the drawing's scale
  // has in it.
  if (oldX != 0.0 && symbolScale_ != 0.0) symbolScale_ = symbol_.scaleFactors().sx / (oldX / symbolScale_);
  return oneLineDevice::subTransformBy(xform);
}

Acad::ErrorStatus oneLineBlock::subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                                 AcDbIntArray& geomIds) const {
  const Acad::ErrorStatus es = oneLineDevice::subGetGripPoints(gripPoints, osnapModes, geomIds);
  if (es != Acad::eOk) return es;
  gripPoints.append(symbol_.position());
  return Acad::eOk;
}

Acad::ErrorStatus oneLineBlock::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  AcDbIntArray labelGrips;
  for (int i : indices) {
    if (i == baseGripCount()) return transformBy(AcGeMatrix3d::translation(offset));
    labelGrips.append(i);
  }
  return oneLineDevice::subMoveGripPointsAt(labelGrips, offset);
}

Acad::ErrorStatus oneLineBlock::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker gsSelectionMark,
                                                  const AcGePoint3d& pickPoint, const AcGePoint3d& lastPoint,
                                                  const AcGeMatrix3d& viewXform, AcGePoint3dArray& snapPoints,
                                                  AcDbIntArray& geomIds) const {
  return symbol_.getOsnapPoints(mode, gsSelectionMark, pickPoint, lastPoint, viewXform, snapPoints, geomIds);
}

Acad::ErrorStatus oneLineBlock::subGetGeomExtents(AcDbExtents& extents) const {
  AcDbExtents own;
  oneLineDevice::subGetGeomExtents(own);
  AcDbExtents symbol;
  if (symbol_.getGeomExtents(symbol) == Acad::eOk) own.addExt(symbol);
  extents = own;
  return Acad::eOk;
}

Acad::ErrorStatus oneLineBlock::subIntersectWith(const AcDbEntity* other, AcDb::Intersect type,
                                                 AcGePoint3dArray& points, Adesk::GsMarker thisMarker,
                                                 Adesk::GsMarker otherMarker) const {
  return symbol_.intersectWith(other, type, points, thisMarker, otherMarker);
}

Acad::ErrorStatus oneLineBlock::subIntersectWith(const AcDbEntity* other, AcDb::Intersect type,
                                                 const AcGePlane& projPlane, AcGePoint3dArray& points,
                                                 Adesk::GsMarker thisMarker, Adesk::GsMarker otherMarker) const {
  return symbol_.intersectWith(other, type, projPlane, points, thisMarker, otherMarker);
}

Acad::ErrorStatus oneLineBlock::subExplode(AcDbVoidPtrArray& entitySet) const {
  const Acad::ErrorStatus es = oneLineDevice::subExplode(entitySet);
  if (es != Acad::eOk) return es;
  auto* piece = new AcDbBlockReference;
  copyPlacement(symbol_, *piece);
  piece->setPropertiesFrom(this);
  entitySet.append(piece);
  return Acad::eOk;
}

void oneLineBlock::subList() const {
  oneLineDevice::subList();
  std::string name;
  AcDbBlockTableRecord* rec = nullptr;
  if (acdbOpenObject(rec, symbol_.blockTableRecord(), AcDb::kForRead) == Acad::eOk) {
    name = rec->getName();
    rec->close();
  }
  acutPrintf("                   Block = \"%s\"\n", name.c_str());
}

// --- filing ---------------------------------------------------------------------------------------
//
// block := device version:Int32 symbol:<block reference record>
//          [version 2 or 3: Bool (discarded)] [version >= 3: symbolScale:Double]

Acad::ErrorStatus oneLineBlock::dwgOutFields(AcDbDwgFiler* filer) const {
  assertReadEnabled();
  Acad::ErrorStatus es = oneLineDevice::dwgOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeInt32(kObjectVersion);
  if ((es = symbol_.dwgOutFields(filer)) != Acad::eOk) return es;
  filer->writeDouble(symbolScale_);
  return filer->filerStatus();
}

Acad::ErrorStatus oneLineBlock::dwgInFields(AcDbDwgFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = oneLineDevice::dwgInFields(filer);
  if (es != Acad::eOk) return es;
  Adesk::Int32 version = 0;
  if ((es = filer->readInt32(&version)) != Acad::eOk) return es;
  if (version > kObjectVersion) return Acad::eMakeMeProxy;
  if ((es = symbol_.dwgInFields(filer)) != Acad::eOk) return es;
  if (version == 2 || version == 3) {
    bool former = false;
    if ((es = filer->readBool(&former)) != Acad::eOk) return es;
  }
  symbolScale_ = 1.0;
  if (version >= 3 && (es = filer->readDouble(&symbolScale_)) != Acad::eOk) return es;
  return filer->filerStatus();
}

Acad::ErrorStatus oneLineBlock::dxfOutFields(AcDbDxfFiler* filer) const {
  assertReadEnabled();
  const Acad::ErrorStatus es = oneLineDevice::dxfOutFields(filer);
  if (es != Acad::eOk) return es;
  std::string name;
  AcDbBlockTableRecord* rec = nullptr;
  if (acdbOpenObject(rec, symbol_.blockTableRecord(), AcDb::kForRead) == Acad::eOk) {
    name = rec->getName();
    rec->close();
  }
  filer->writeItem(10, symbol_.position());
  filer->writeItem(2, name);
  filer->writeItem(40, symbol_.rotation());
  filer->writeItem(41, symbolScale_);
  return filer->filerStatus();
}
