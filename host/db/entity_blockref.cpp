#include "db/entity_blockref.h"

#include "db/db_slot.h"

#include <cmath>
#include <utility>

#include "db/db_symbol_tables.h"
#include "lisp/ads.h"

namespace ent = qs::db::ent;

namespace {
constexpr Adesk::Int16 kBlockRefVersion = 1;

// The ids of a block's entities; empty when the record does not open.
std::vector<AcDbObjectId> blockEntityIds(AcDbObjectId block) {
  AcDbBlockTableRecord* rec = nullptr;
  if (block.isNull() || acdbOpenObject(rec, block, AcDb::kForRead) != Acad::eOk) return {};
  std::vector<AcDbObjectId> ids = rec->entityIds();
  rec->close();
  return ids;
}

// A plain text with the placement and look of an attribute or constant
// attribute definition.
AcDbText* textFrom(const AcDbText& src, const std::string& value) {
  auto* t = new AcDbText(src.position(), value.c_str(), src.textStyle(), src.height(), src.rotation());
  t->setAlignmentPoint(src.alignmentPoint());
  t->setNormal(src.normal());
  t->setThickness(src.thickness());
  t->setOblique(src.oblique());
  t->setWidthFactor(src.widthFactor());
  t->setHorizontalMode(src.horizontalMode());
  t->setVerticalMode(src.verticalMode());
  t->mirrorInX(src.isMirroredInX());
  t->mirrorInY(src.isMirroredInY());
  t->setPropertiesFrom(&src);
  return t;
}
}  // namespace

QS_RX_DEFINE_MEMBERS(AcDbBlockReference, AcDbEntity, "INSERT", []() -> AcRxObject* { return new AcDbBlockReference; })

AcDbBlockReference::AcDbBlockReference() = default;
AcDbBlockReference::AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId blockTableRecord)
    : block_(blockTableRecord), position_(position) {}
AcDbBlockReference::~AcDbBlockReference() = default;

AcDbObjectId AcDbBlockReference::blockTableRecord() const {
  assertReadEnabled();
  return block_;
}
Acad::ErrorStatus AcDbBlockReference::setBlockTableRecord(AcDbObjectId id) {
  assertWriteEnabled();
  block_ = id;
  return Acad::eOk;
}
AcGePoint3d AcDbBlockReference::position() const {
  assertReadEnabled();
  return position_;
}
Acad::ErrorStatus AcDbBlockReference::setPosition(const AcGePoint3d& p) {
  assertWriteEnabled();
  position_ = p;
  return Acad::eOk;
}
double AcDbBlockReference::rotation() const {
  assertReadEnabled();
  return rotation_;
}
Acad::ErrorStatus AcDbBlockReference::setRotation(double angle) {
  assertWriteEnabled();
  rotation_ = qs::ge::normalizeAngle(angle);
  return Acad::eOk;
}
AcGeScale3d AcDbBlockReference::scaleFactors() const {
  assertReadEnabled();
  return scale_;
}
Acad::ErrorStatus AcDbBlockReference::setScaleFactors(const AcGeScale3d& scale) {
  if (scale.sx == 0.0 || scale.sy == 0.0 || scale.sz == 0.0) return Acad::eInvalidInput;
  assertWriteEnabled();
  scale_ = scale;
  return Acad::eOk;
}
AcGeVector3d AcDbBlockReference::normal() const {
  assertReadEnabled();
  return normal_;
}
Acad::ErrorStatus AcDbBlockReference::setNormal(const AcGeVector3d& n) {
  if (n.isZeroLength()) return Acad::eInvalidInput;
  assertWriteEnabled();
  normal_ = n.normal();
  return Acad::eOk;
}

AcGePoint3d AcDbBlockReference::blockOrigin() const {
  AcDbBlockTableRecord* rec = nullptr;
  if (block_.isNull() || acdbOpenObject(rec, block_, AcDb::kForRead) != Acad::eOk) return AcGePoint3d::kOrigin;
  const AcGePoint3d origin = rec->origin();
  rec->close();
  return origin;
}

AcGeMatrix3d AcDbBlockReference::blockTransform() const {
  assertReadEnabled();
  AcGeVector3d x, y;
  qs::ge::arbitraryAxes(normal_, x, y);
  AcGeMatrix3d plane;
  plane.setCoordSystem(position_, x, y, normal_);
  return plane * AcGeMatrix3d::rotation(rotation_, AcGeVector3d::kZAxis) * scale_.matrix() *
         AcGeMatrix3d::translation(AcGePoint3d::kOrigin - blockOrigin());
}

Acad::ErrorStatus AcDbBlockReference::setBlockTransform(const AcGeMatrix3d& xform) {
  const AcGePoint3d origin = blockOrigin();
  const AcGeVector3d ax = ent::linearPart(xform, AcGeVector3d::kXAxis);
  const AcGeVector3d ay = ent::linearPart(xform, AcGeVector3d::kYAxis);
  const AcGeVector3d az = ent::linearPart(xform, AcGeVector3d::kZAxis);
  const double lx = ax.length(), ly = ay.length(), lz = az.length();
  if (lx <= 0.0 || ly <= 0.0 || lz <= 0.0) return Acad::eInvalidInput;
  const double tol = 1e-9;
  if (std::abs(ax.dotProduct(ay)) > tol * lx * ly || std::abs(ax.dotProduct(az)) > tol * lx * lz ||
      std::abs(ay.dotProduct(az)) > tol * ly * lz)
    return Acad::eNotApplicable;
  assertWriteEnabled();
  normal_ = az.normal();
  AcGeVector3d px, py;
  qs::ge::arbitraryAxes(normal_, px, py);
  // The block's x and y axes seen in the plane of the new normal.
  const AcGeVector2d bx(ax.dotProduct(px), ax.dotProduct(py));
  const AcGeVector2d by(ay.dotProduct(px), ay.dotProduct(py));
  const bool mirrored = bx.crossProduct(by) < 0.0;
  // A mirrored placement keeps a positive y scale and flips x.
  const AcGeVector2d xdir = mirrored ? -bx : bx;
  rotation_ = xdir.angle();
  const AcGeVector2d yAxis = AcGeVector2d(-std::sin(rotation_), std::cos(rotation_));
  scale_ = AcGeScale3d(mirrored ? -lx : lx, by.dotProduct(yAxis), lz);
  AcGePoint3d base = origin;
  position_ = base.transformBy(xform);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::appendAttribute(AcDbAttribute* attribute) {
  if (attribute == nullptr) return Acad::eNullObjectPointer;
  if (attribute->isDatabaseResident()) return Acad::eAlreadyInDb;
  assertWriteEnabled();
  attributes_.emplace_back(attribute);
  if (AcDbDatabase* db = database()) qs::db::Internals::resolveEntityNames(attribute, db);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::appendAttribute(AcDbObjectId& id, AcDbAttribute* attribute) {
  id.setNull();
  return appendAttribute(attribute);
}

Acad::ErrorStatus AcDbBlockReference::removeAttributeAt(int index) {
  if (index < 0 || index >= static_cast<int>(attributes_.size())) return Acad::eInvalidIndex;
  assertWriteEnabled();
  attributes_.erase(attributes_.begin() + index);
  return Acad::eOk;
}

int AcDbBlockReference::numAttributes() const {
  assertReadEnabled();
  return static_cast<int>(attributes_.size());
}

const AcDbAttribute* AcDbBlockReference::attributeAt(int index) const {
  assertReadEnabled();
  if (index < 0 || index >= static_cast<int>(attributes_.size())) return nullptr;
  return attributes_[static_cast<size_t>(index)].get();
}

AcDbAttribute* AcDbBlockReference::attributeAt(int index) {
  if (index < 0 || index >= static_cast<int>(attributes_.size())) return nullptr;
  assertWriteEnabled();
  return attributes_[static_cast<size_t>(index)].get();
}

const AcDbAttribute* AcDbBlockReference::attribute(const char* tag) const {
  assertReadEnabled();
  for (const auto& a : attributes_)
    if (tag != nullptr && a->tag() == tag) return a.get();
  return nullptr;
}

AcDbObjectIterator* AcDbBlockReference::attributeIterator() const {
  assertReadEnabled();
  std::vector<AcDbEntity*> members;
  for (const auto& a : attributes_) members.push_back(a.get());
  return new AcDbObjectIterator(std::move(members));
}

bool AcDbBlockReference::subWorldDraw(AcGiWorldDraw* wd) const {
  AcGiWorldGeometry& geo = wd->geometry();
  geo.pushModelTransform(blockTransform());
  for (const AcDbObjectId& id : blockEntityIds(block_)) {
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
    if (const AcDbAttributeDefinition* def = AcDbAttributeDefinition::cast(e)) {
      if (def->isConstant()) {
        std::unique_ptr<AcDbText> shown(textFrom(*def, def->textString()));
        geo.draw(shown.get());
      }
    } else {
      geo.draw(e);
    }
    e->close();
  }
  geo.popModelTransform();
  for (const auto& a : attributes_) geo.draw(a.get());
  return true;
}

Acad::ErrorStatus AcDbBlockReference::subTransformBy(const AcGeMatrix3d& xform) {
  Acad::ErrorStatus es = setBlockTransform(xform * blockTransform());
  if (es != Acad::eOk) return es;
  for (auto& a : attributes_) {
    if (a->transformBy(xform) != Acad::eOk) {
      AcGePoint3d p = a->position(), q = a->alignmentPoint();
      a->setPosition(p.transformBy(xform));
      a->setAlignmentPoint(q.transformBy(xform));
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&,
                                                       AcDbIntArray&) const {
  gripPoints.append(position_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  if (!indices.contains(0)) return Acad::eOk;
  assertWriteEnabled();
  return subTransformBy(AcGeMatrix3d::translation(offset));
}

Acad::ErrorStatus AcDbBlockReference::placedEntities(std::vector<std::unique_ptr<AcDbEntity>>& out,
                                                     bool constantDefsAsText) const {
  const AcGeMatrix3d bt = blockTransform();
  for (const AcDbObjectId& id : blockEntityIds(block_)) {
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
    std::unique_ptr<AcDbEntity> source;
    const AcDbEntity* from = e;
    if (const AcDbAttributeDefinition* def = AcDbAttributeDefinition::cast(e)) {
      if (!constantDefsAsText || !def->isConstant()) {
        e->close();
        continue;
      }
      source.reset(textFrom(*def, def->textString()));
      from = source.get();
    }
    AcDbEntity* copy = nullptr;
    const Acad::ErrorStatus es = from->getTransformedCopy(bt, copy);
    e->close();
    if (es != Acad::eOk) return es;
    out.emplace_back(copy);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker gsSelectionMark,
                                                        const AcGePoint3d& pickPoint, const AcGePoint3d& lastPoint,
                                                        const AcGeMatrix3d& viewXform, AcGePoint3dArray& snapPoints,
                                                        AcDbIntArray& geomIds) const {
  if (mode == AcDb::kOsModeIns) {
    snapPoints.append(position_);
    return Acad::eOk;
  }
  std::vector<std::unique_ptr<AcDbEntity>> placed;
  if (placedEntities(placed, false) != Acad::eOk) return Acad::eOk;
  for (const auto& e : placed)
    e->getOsnapPoints(mode, gsSelectionMark, pickPoint, lastPoint, viewXform, snapPoints, geomIds);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::subGetGeomExtents(AcDbExtents& extents) const {
  const AcGeMatrix3d bt = blockTransform();
  for (const AcDbObjectId& id : blockEntityIds(block_)) {
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
    const AcDbAttributeDefinition* def = AcDbAttributeDefinition::cast(e);
    if (def == nullptr || def->isConstant()) {
      AcDbEntity* copy = nullptr;
      AcDbExtents part;
      if (e->getTransformedCopy(bt, copy) == Acad::eOk) {
        if (copy->getGeomExtents(part) == Acad::eOk) extents.addExt(part);
        delete copy;
      } else if (e->getGeomExtents(part) == Acad::eOk) {
        part.transformBy(bt);
        extents.addExt(part);
      }
    }
    e->close();
  }
  for (const auto& a : attributes_) {
    AcDbExtents part;
    if (!a->isInvisible() && a->getGeomExtents(part) == Acad::eOk) extents.addExt(part);
  }
  return extents.isEmpty() ? Acad::eInvalidExtents : Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::subExplode(AcDbVoidPtrArray& entitySet) const {
  std::vector<std::unique_ptr<AcDbEntity>> placed;
  Acad::ErrorStatus es = placedEntities(placed, true);
  if (es != Acad::eOk) return es;
  for (auto& e : placed) entitySet.append(e.release());
  for (const auto& a : attributes_)
    if (!a->isInvisible()) entitySet.append(textFrom(*a, a->textString()));
  return Acad::eOk;
}

void AcDbBlockReference::subList() const {
  AcDbEntity::subList();
  acutPrintf("%16s %s\n", "Block Name:", ent::recordName(block_).c_str());
  acutPrintf("%16s X=%10.4f  Y=%10.4f  Z=%10.4f\n", "at point,", position_.x, position_.y, position_.z);
  acutPrintf("%16s %10.4f\n", "X scale factor:", scale_.sx);
  acutPrintf("%16s %10.4f\n", "Y scale factor:", scale_.sy);
  acutPrintf("%16s %10.4f\n", "rotation angle:", ent::toDegrees(rotation_));
  acutPrintf("%16s %10.4f\n", "Z scale factor:", scale_.sz);
  for (const auto& a : attributes_) acutPrintf("%16s %s = %s\n", "Attribute", a->tag().c_str(), a->textStringConst());
}

Acad::ErrorStatus AcDbBlockReference::dwgOutFields(AcDbDwgFiler* filer) const {
  Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeInt16(kBlockRefVersion);
  filer->writeHardPointerId(block_);
  filer->writePoint3d(position_);
  filer->writeVector3d(normal_);
  filer->writeDouble(rotation_);
  filer->writeScale3d(scale_);
  filer->writeInt32(static_cast<Adesk::Int32>(attributes_.size()));
  for (const auto& a : attributes_)
    if ((es = a->dwgOutFields(filer)) != Acad::eOk) return es;
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbBlockReference::dwgInFields(AcDbDwgFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
  if (es != Acad::eOk) return es;
  Adesk::Int16 version = 0;
  if ((es = ent::readVersion(filer, kBlockRefVersion, version)) != Acad::eOk) return es;
  if ((es = ent::readId(filer, block_)) != Acad::eOk) return es;
  if ((es = filer->readPoint3d(&position_)) != Acad::eOk) return es;
  if ((es = filer->readVector3d(&normal_)) != Acad::eOk) return es;
  if ((es = filer->readDouble(&rotation_)) != Acad::eOk) return es;
  if ((es = filer->readScale3d(&scale_)) != Acad::eOk) return es;
  Adesk::Int32 count = 0;
  if ((es = filer->readInt32(&count)) != Acad::eOk) return es;
  if (count < 0) return Acad::eInvalidInput;
  attributes_.clear();
  for (Adesk::Int32 i = 0; i < count; ++i) {
    auto a = std::make_unique<AcDbAttribute>();
    if ((es = a->dwgInFields(filer)) != Acad::eOk) return es;
    attributes_.push_back(std::move(a));
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::dxfOutFields(AcDbDxfFiler* filer) const {
  Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeSubclassMarker("AcDbBlockReference");
  if (!attributes_.empty()) filer->writeItem(66, 1);
  filer->writeItem(2, ent::recordName(block_));
  filer->writeItem(10, ent::toOcs(position_, normal_));
  if (scale_.sx != 1.0) filer->writeItem(41, scale_.sx);
  if (scale_.sy != 1.0) filer->writeItem(42, scale_.sy);
  if (scale_.sz != 1.0) filer->writeItem(43, scale_.sz);
  if (rotation_ != 0.0) filer->writeItem(50, ent::toDegrees(rotation_));
  if (!normal_.isEqualTo(AcGeVector3d::kZAxis)) filer->writeItem(210, normal_);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbBlockReference::dxfInFields(AcDbDxfFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  AcGePoint3d ocs;
  scale_ = AcGeScale3d(1.0, 1.0, 1.0);
  rotation_ = 0.0;
  normal_ = AcGeVector3d::kZAxis;
  block_.setNull();
  AcDbDatabase* db = filer->database();
  es = ent::readDxfSection(filer, "AcDbBlockReference", [&](const ent::DxfValue& v) {
    switch (v.code) {
      case 2: block_ = ent::blockByName(db, v.text); break;
      case 10: ocs = v.point; break;
      case 41: scale_.sx = v.real; break;
      case 42: scale_.sy = v.real; break;
      case 43: scale_.sz = v.real; break;
      case 50: rotation_ = qs::ge::normalizeAngle(ent::toRadians(v.real)); break;
      case 210: normal_ = ent::unitNormal(v.point.asVector()); break;
      default: break;
    }
  });
  position_ = ent::toWcs(ocs, normal_);
  return es;
}
