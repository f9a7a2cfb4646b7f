#include "db/db_entity.h"

#include <cfloat>

#include "db/db_slot.h"
#include "db/entity_blockref.h"
#include "db/entity_polyline2d.h"
#include "db/dxf_items.h"

namespace lisp = qs::lisp;

QS_RX_DEFINE_MEMBERS(AcDbEntity, AcDbObject, "", nullptr)
QS_RX_DEFINE_MEMBERS(AcDbCurve, AcDbEntity, "", nullptr)

namespace qs::db {
DrawFallbacks& drawFallbacks() {
  static DrawFallbacks fallbacks;
  return fallbacks;
}
}  // namespace qs::db

// --- AcDbExtents -------------------------------------------------------------------

AcDbExtents::AcDbExtents() : min_(DBL_MAX, DBL_MAX, DBL_MAX), max_(-DBL_MAX, -DBL_MAX, -DBL_MAX) {}

void AcDbExtents::addPoint(const AcGePoint3d& p) {
  min_.set(std::min(min_.x, p.x), std::min(min_.y, p.y), std::min(min_.z, p.z));
  max_.set(std::max(max_.x, p.x), std::max(max_.y, p.y), std::max(max_.z, p.z));
}

void AcDbExtents::addExt(const AcDbExtents& other) {
  if (other.isEmpty()) return;
  addPoint(other.min_);
  addPoint(other.max_);
}

void AcDbExtents::transformBy(const AcGeMatrix3d& m) {
  if (isEmpty()) return;
  const AcGePoint3d lo = min_;
  const AcGePoint3d hi = max_;
  *this = AcDbExtents();
  for (int i = 0; i < 8; ++i) {
    AcGePoint3d p((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    addPoint(p.transformBy(m));
  }
}

// --- helpers ----------------------------------------------------------------------------

namespace {

const AcDbObject* peek(const AcDbObjectId& id) {
  return (id.slot() != nullptr) ? id.slot()->object.get() : nullptr;
}

std::string recordName(const AcDbObjectId& id) {
  const auto* rec = AcDbSymbolTableRecord::cast(peek(id));
  return rec ? rec->getName() : std::string();
}

// The record of that name in a table of the database, or null.
AcDbObjectId findRecord(const AcDbObjectId& tableId, const std::string& name) {
  const auto* table = AcDbSymbolTable::cast(peek(tableId));
  AcDbObjectId id;
  if (table == nullptr || table->getAt(name.c_str(), id) != Acad::eOk) return AcDbObjectId();
  return id;
}

bool isKind(const AcDbObjectId& id, AcRxClass* cls) {
  const AcDbObject* obj = peek(id);
  return obj != nullptr && obj->isKindOf(cls);
}

}  // namespace

Acad::ErrorStatus qs::db::Internals::resolveEntityNames(AcDbEntity* e, AcDbDatabase* db) {
  // Vertices and attributes are kept by value inside their owner; they name
  // their layer and linetype through records like the owner does, so that
  // the same entity reads back from a file the same however it was made.
  // By the C++ type: a plug-in may register a class under a host name.
  if (auto* pline = dynamic_cast<AcDb2dPolyline*>(e)) {
    for (int i = 0; i < pline->numVerts(); ++i) {
      if (Acad::ErrorStatus es = resolveEntityNames(pline->vertexAt(i), db); es != Acad::eOk) return es;
    }
  } else if (auto* ref = dynamic_cast<AcDbBlockReference*>(e)) {
    for (int i = 0; i < ref->numAttributes(); ++i) {
      if (Acad::ErrorStatus es = resolveEntityNames(ref->attributeAt(i), db); es != Acad::eOk) return es;
    }
  }
  // An id that is not a record of its kind (a damaged object's handle of
  // nothing, or of some other object) counts as none: the entity's name for
  // it is looked up instead.
  if (AcDbLayerTableRecord::cast(peek(e->layerId_)) == nullptr || e->layerId_.database() != db) {
    AcDbObjectId id = findRecord(db->layerTableId(), e->layer());
    if (id.isNull()) return Acad::eKeyNotFound;
    e->layerId_ = id;
  }
  if (AcDbLinetypeTableRecord::cast(peek(e->linetypeId_)) == nullptr || e->linetypeId_.database() != db) {
    AcDbObjectId id = findRecord(db->linetypeTableId(), e->linetype());
    if (id.isNull()) return Acad::eKeyNotFound;
    e->linetypeId_ = id;
  }
  return Acad::eOk;
}

// --- AcDbEntity properties ------------------------------------------------------------

AcDbEntity::AcDbEntity() = default;
AcDbEntity::~AcDbEntity() = default;

Acad::ErrorStatus AcDbEntity::setColor(const AcCmColor& c, bool) {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  color_ = c;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setColorIndex(Adesk::UInt16 index, bool) {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (index > 256) return Acad::eInvalidInput;
  color_.setColorIndex(index);
  return Acad::eOk;
}

std::string AcDbEntity::layer() const {
  if (peek(layerId_) != nullptr) return recordName(layerId_);
  return layerName_;
}

Acad::ErrorStatus AcDbEntity::setLayer(const char* name, bool, bool) {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (name == nullptr || *name == '\0') return Acad::eInvalidInput;
  if (AcDbDatabase* db = database()) {
    AcDbObjectId id = findRecord(db->layerTableId(), name);
    if (id.isNull()) return Acad::eKeyNotFound;
    layerId_ = id;
    layerName_ = recordName(id);
    return Acad::eOk;
  }
  // Not in a database yet: resolved when the entity is appended.
  layerId_.setNull();
  layerName_ = name;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLayer(AcDbObjectId id, bool, bool) {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (!isKind(id, AcDbLayerTableRecord::desc())) return Acad::eWrongObjectType;
  if (database() != nullptr && id.database() != database()) return Acad::eWrongDatabase;
  layerId_ = id;
  layerName_ = recordName(id);
  return Acad::eOk;
}

std::string AcDbEntity::linetype() const {
  if (peek(linetypeId_) != nullptr) return recordName(linetypeId_);
  return linetypeName_;
}

Acad::ErrorStatus AcDbEntity::setLinetype(const char* name, bool) {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (name == nullptr || *name == '\0') return Acad::eInvalidInput;
  if (AcDbDatabase* db = database()) {
    AcDbObjectId id = findRecord(db->linetypeTableId(), name);
    if (id.isNull()) return Acad::eKeyNotFound;
    linetypeId_ = id;
    linetypeName_ = recordName(id);
    return Acad::eOk;
  }
  linetypeId_.setNull();
  linetypeName_ = name;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLinetype(AcDbObjectId id, bool) {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (!isKind(id, AcDbLinetypeTableRecord::desc())) return Acad::eWrongObjectType;
  if (database() != nullptr && id.database() != database()) return Acad::eWrongDatabase;
  linetypeId_ = id;
  linetypeName_ = recordName(id);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLinetypeScale(double scale, bool) {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (!(scale > 0.0)) return Acad::eInvalidInput;
  linetypeScale_ = scale;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLineWeight(AcDb::LineWeight weight, bool) {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  lineWeight_ = weight;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setVisibility(AcDb::Visibility v, bool) {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  visibility_ = v;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setPlotStyleName(const char* name, bool) {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  plotStyleName_ = name ? name : "";
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setPropertiesFrom(const AcDbEntity* other, bool) {
  if (other == nullptr) return Acad::eNullEntityPointer;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  // Ids carry over within one database; across databases the names do and
  // are resolved where this entity lives.
  AcDbDatabase* db = database();
  if (db == nullptr || other->layerId_.database() == db) {
    layerId_ = other->layerId_;
    layerName_ = other->layer();
    linetypeId_ = other->linetypeId_;
    linetypeName_ = other->linetype();
  } else {
    const std::string layerName = other->layer();
    const std::string ltName = other->linetype();
    if (Acad::ErrorStatus es = setLayer(layerName.c_str()); es != Acad::eOk) return es;
    if (Acad::ErrorStatus es = setLinetype(ltName.c_str()); es != Acad::eOk) return es;
  }
  color_ = other->color_;
  linetypeScale_ = other->linetypeScale_;
  lineWeight_ = other->lineWeight_;
  visibility_ = other->visibility_;
  return Acad::eOk;
}

void AcDbEntity::setDatabaseDefaults(AcDbDatabase* db) {
  if (db == nullptr) db = database();
  if (db == nullptr) db = acdbHostApplicationServices()->workingDatabase();
  if (db == nullptr || !isWriteEnabled()) return;
  if (!db->clayer().isNull()) {
    layerId_ = db->clayer();
    layerName_ = recordName(layerId_);
  }
  const lisp::Value celtype = db->headerVariable("$CELTYPE");
  const std::string ltName = lisp::is(celtype, lisp::Kind::String) ? lisp::as<lisp::String>(celtype).value : "ByLayer";
  linetypeId_ = findRecord(db->linetypeTableId(), ltName);
  linetypeName_ = linetypeId_.isNull() ? "ByLayer" : recordName(linetypeId_);
  const lisp::Value cecolor = db->headerVariable("$CECOLOR");
  color_ = AcCmColor::fromIndex(lisp::is(cecolor, lisp::Kind::Int) ? lisp::as<lisp::Int>(cecolor).value : 256);
  const lisp::Value celtscale = db->headerVariable("$CELTSCALE");
  linetypeScale_ = lisp::isNumber(celtscale) ? lisp::toDouble(celtscale) : 1.0;
  const lisp::Value celweight = db->headerVariable("$CELWEIGHT");
  lineWeight_ = static_cast<AcDb::LineWeight>(lisp::is(celweight, lisp::Kind::Int) ? lisp::as<lisp::Int>(celweight).value
                                                                                   : AcDb::kLnWtByLayer);
}

// --- hooks -------------------------------------------------------------------------------

bool AcDbEntity::worldDraw(AcGiWorldDraw* wd) const { return subWorldDraw(wd); }
Acad::ErrorStatus AcDbEntity::transformBy(const AcGeMatrix3d& xform) { return subTransformBy(xform); }
Acad::ErrorStatus AcDbEntity::getTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& copy) const {
  copy = nullptr;
  return subGetTransformedCopy(xform, copy);
}
Acad::ErrorStatus AcDbEntity::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                            AcDbIntArray& geomIds) const {
  return subGetGripPoints(gripPoints, osnapModes, geomIds);
}
Acad::ErrorStatus AcDbEntity::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  return subMoveGripPointsAt(indices, offset);
}
Acad::ErrorStatus AcDbEntity::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
  return subGetStretchPoints(stretchPoints);
}
Acad::ErrorStatus AcDbEntity::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  return subMoveStretchPointsAt(indices, offset);
}
Acad::ErrorStatus AcDbEntity::getOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker gsSelectionMark,
                                             const AcGePoint3d& pickPoint, const AcGePoint3d& lastPoint,
                                             const AcGeMatrix3d& viewXform, AcGePoint3dArray& snapPoints,
                                             AcDbIntArray& geomIds) const {
  return subGetOsnapPoints(mode, gsSelectionMark, pickPoint, lastPoint, viewXform, snapPoints, geomIds);
}
Acad::ErrorStatus AcDbEntity::getGeomExtents(AcDbExtents& extents) const { return subGetGeomExtents(extents); }
Acad::ErrorStatus AcDbEntity::intersectWith(const AcDbEntity* other, AcDb::Intersect type, AcGePoint3dArray& points,
                                            Adesk::GsMarker thisMarker, Adesk::GsMarker otherMarker) const {
  if (other == nullptr) return Acad::eNullEntityPointer;
  return subIntersectWith(other, type, points, thisMarker, otherMarker);
}
Acad::ErrorStatus AcDbEntity::intersectWith(const AcDbEntity* other, AcDb::Intersect type, const AcGePlane& projPlane,
                                            AcGePoint3dArray& points, Adesk::GsMarker thisMarker,
                                            Adesk::GsMarker otherMarker) const {
  if (other == nullptr) return Acad::eNullEntityPointer;
  return subIntersectWith(other, type, projPlane, points, thisMarker, otherMarker);
}
Acad::ErrorStatus AcDbEntity::explode(AcDbVoidPtrArray& entitySet) const { return subExplode(entitySet); }
void AcDbEntity::list() const { subList(); }

// Highlighting changes no data but what a view shows: views redraw by the
// database's change count.
Acad::ErrorStatus AcDbEntity::highlight() const {
  if (!highlighted_ && database() != nullptr) database()->noteChange();
  highlighted_ = true;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::unhighlight() const {
  if (highlighted_ && database() != nullptr) database()->noteChange();
  highlighted_ = false;
  return Acad::eOk;
}

bool AcDbEntity::subWorldDraw(AcGiWorldDraw*) const { return true; }
Acad::ErrorStatus AcDbEntity::subTransformBy(const AcGeMatrix3d&) { return Acad::eNotApplicable; }

Acad::ErrorStatus AcDbEntity::subGetTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& copy) const {
  AcRxObject* made = clone();
  copy = AcDbEntity::cast(made);
  if (copy == nullptr) {
    delete made;
    return Acad::eNotApplicable;
  }
  if (Acad::ErrorStatus es = copy->transformBy(xform); es != Acad::eOk) {
    delete copy;
    copy = nullptr;
    return es;
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::subGetGripPoints(AcGePoint3dArray&, AcDbIntArray&, AcDbIntArray&) const {
  return Acad::eOk;
}
Acad::ErrorStatus AcDbEntity::subMoveGripPointsAt(const AcDbIntArray&, const AcGeVector3d&) { return Acad::eOk; }

Acad::ErrorStatus AcDbEntity::subGetStretchPoints(AcGePoint3dArray& stretchPoints) const {
  AcDbIntArray modes;
  AcDbIntArray ids;
  return subGetGripPoints(stretchPoints, modes, ids);
}

Acad::ErrorStatus AcDbEntity::subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  return moveGripPointsAt(indices, offset);
}

Acad::ErrorStatus AcDbEntity::subGetOsnapPoints(AcDb::OsnapMode, Adesk::GsMarker, const AcGePoint3d&,
                                                const AcGePoint3d&, const AcGeMatrix3d&, AcGePoint3dArray&,
                                                AcDbIntArray&) const {
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::subGetGeomExtents(AcDbExtents& extents) const {
  auto fn = qs::db::drawFallbacks().extents;
  if (fn == nullptr) return Acad::eNotImplementedYet;
  return fn(*this, extents) ? Acad::eOk : Acad::eInvalidExtents;
}

Acad::ErrorStatus AcDbEntity::subIntersectWith(const AcDbEntity* other, AcDb::Intersect type, AcGePoint3dArray& points,
                                               Adesk::GsMarker, Adesk::GsMarker) const {
  auto fn = qs::db::drawFallbacks().intersect;
  if (fn == nullptr) return Acad::eNotImplementedYet;
  return fn(*this, *other, type, points);
}

Acad::ErrorStatus AcDbEntity::subIntersectWith(const AcDbEntity* other, AcDb::Intersect type, const AcGePlane&,
                                               AcGePoint3dArray& points, Adesk::GsMarker thisMarker,
                                               Adesk::GsMarker otherMarker) const {
  return subIntersectWith(other, type, points, thisMarker, otherMarker);
}

Acad::ErrorStatus AcDbEntity::subExplode(AcDbVoidPtrArray& entitySet) const {
  auto fn = qs::db::drawFallbacks().explode;
  if (fn == nullptr) return Acad::eNotImplementedYet;
  return fn(*this, entitySet);
}

void AcDbEntity::subList() const {
  const AcRxClass* cls = isA();
  const std::string type = *cls->dxfName() != '\0' ? cls->dxfName() : cls->name();
  acutPrintf("%18s    Layer: \"%s\"\n", type.c_str(), layer().c_str());
  std::string space = "Model space";
  if (AcDbDatabase* db = database()) {
    if (ownerId() == db->paperSpaceId()) {
      space = "Paper space";
    } else if (ownerId() != db->modelSpaceId()) {
      space = "Block " + recordName(ownerId());
    }
  }
  acutPrintf("%28s%s\n", "Space: ", space.c_str());
  if (!color_.isByLayer()) {
    if (color_.isByColor()) {
      acutPrintf("%28s%d,%d,%d\n", "Color: ", (color_.rgb() >> 16) & 255, (color_.rgb() >> 8) & 255,
                 color_.rgb() & 255);
    } else if (color_.isByBlock()) {
      acutPrintf("%28sBYBLOCK\n", "Color: ");
    } else {
      acutPrintf("%28s%d\n", "Color: ", color_.colorIndex());
    }
  }
  if (const std::string lt = linetype(); !qs::db::sameName(lt, "ByLayer")) {
    acutPrintf("%28s\"%s\"\n", "Linetype: ", lt.c_str());
  }
  acutPrintf("%28s%s\n", "Handle = ", handle().text().c_str());
}

// --- filing --------------------------------------------------------------------------------

Acad::ErrorStatus AcDbEntity::dwgOutFields(AcDbDwgFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbObject::dwgOutFields(filer); es != Acad::eOk) return es;
  // Names travel with the ids so a record read where an id does not resolve
  // (another database, a record of an entity not yet appended) keeps them.
  filer->writeHardPointerId(layerId_);
  filer->writeString(layer());
  filer->writeHardPointerId(linetypeId_);
  filer->writeString(linetype());
  filer->writeUInt16(color_.colorIndex());
  filer->writeInt32(color_.rgb());
  filer->writeDouble(linetypeScale_);
  filer->writeInt16(static_cast<Adesk::Int16>(lineWeight_));
  filer->writeUInt8(static_cast<Adesk::UInt8>(visibility_));
  filer->writeString(plotStyleName_);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbEntity::dwgInFields(AcDbDwgFiler* filer) {
  if (Acad::ErrorStatus es = AcDbObject::dwgInFields(filer); es != Acad::eOk) return es;
  auto tolerate = [](Acad::ErrorStatus es) { return es == Acad::eOk || es == Acad::eUnknownHandle; };
  AcDbHardPointerId layer;
  AcDbHardPointerId ltype;
  std::string layerName;
  std::string ltName;
  Adesk::UInt16 index = 256;
  Adesk::Int32 rgb = -1;
  double ltscale = 1.0;
  Adesk::Int16 weight = AcDb::kLnWtByLayer;
  Adesk::UInt8 vis = 0;
  std::string plotStyle;
  if (!tolerate(filer->readHardPointerId(&layer)) || filer->readString(layerName) != Acad::eOk ||
      !tolerate(filer->readHardPointerId(&ltype)) || filer->readString(ltName) != Acad::eOk ||
      filer->readUInt16(&index) != Acad::eOk || filer->readInt32(&rgb) != Acad::eOk ||
      filer->readDouble(&ltscale) != Acad::eOk || filer->readInt16(&weight) != Acad::eOk ||
      filer->readUInt8(&vis) != Acad::eOk || filer->readString(plotStyle) != Acad::eOk) {
    return filer->filerStatus();
  }
  layerId_ = layer;
  layerName_ = layerName.empty() ? "0" : layerName;
  linetypeId_ = ltype;
  linetypeName_ = ltName.empty() ? "ByLayer" : ltName;
  color_.setColorIndex(index);
  if (rgb >= 0) color_.setRGB(static_cast<Adesk::UInt8>(rgb >> 16), static_cast<Adesk::UInt8>(rgb >> 8), static_cast<Adesk::UInt8>(rgb));
  linetypeScale_ = ltscale;
  lineWeight_ = static_cast<AcDb::LineWeight>(weight);
  visibility_ = vis != 0 ? AcDb::kInvisible : AcDb::kVisible;
  plotStyleName_ = plotStyle;
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbEntity::dxfOutFields(AcDbDxfFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbObject::dxfOutFields(filer); es != Acad::eOk) return es;
  filer->writeSubclassMarker("AcDbEntity");
  filer->writeItem(8, layer());
  if (const std::string lt = linetype(); !qs::db::sameName(lt, "ByLayer")) filer->writeItem(6, lt);
  if (color_.colorIndex() != 256) filer->writeItem(62, static_cast<int>(color_.colorIndex()));
  if (color_.isByColor()) filer->writeItem(420, color_.rgb());
  if (lineWeight_ != AcDb::kLnWtByLayer) filer->writeItem(370, static_cast<int>(lineWeight_));
  if (linetypeScale_ != 1.0) filer->writeItem(48, linetypeScale_);
  if (visibility_ != AcDb::kVisible) filer->writeItem(60, 1);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbEntity::dxfInFields(AcDbDxfFiler* filer) {
  if (Acad::ErrorStatus es = AcDbObject::dxfInFields(filer); es != Acad::eOk) return es;
  // With the marker the entity's items run to the next marker and unknown
  // ones are skipped; without it (lists made by hand) the first item that
  // is not an entity property ends them.
  const bool marked = filer->atSubclassData("AcDbEntity");
  AcDbDatabase* db = filer->database();
  int index = -1;
  int rgb = -1;
  qs::db::DxfValue v;
  bool more = true;
  while (more && !filer->atEOF()) {
    const Acad::ErrorStatus es = v.read(filer);
    if (es == Acad::eInvalidDxfCode) {
      // Not ours in any case: skipped within our section, else left to the
      // subclass that reads next.
      if (marked) continue;
      filer->pushBackItem();
      break;
    }
    if (es != Acad::eOk) return es == Acad::eEndOfObject ? Acad::eOk : es;
    switch (v.code()) {
      case 8: {
        const std::string name = v.text();
        AcDbObjectId id = db ? findRecord(db->layerTableId(), name) : AcDbObjectId();
        layerId_ = id;
        layerName_ = id.isNull() ? name : recordName(id);
        break;
      }
      case 6: {
        const std::string name = v.text();
        AcDbObjectId id = db ? findRecord(db->linetypeTableId(), name) : AcDbObjectId();
        linetypeId_ = id;
        linetypeName_ = id.isNull() ? name : recordName(id);
        break;
      }
      case 62: index = v.integer(); break;
      case 420: rgb = v.integer(); break;
      case 370: lineWeight_ = static_cast<AcDb::LineWeight>(v.integer()); break;
      case 48: linetypeScale_ = v.real(); break;
      case 60: visibility_ = v.integer() != 0 ? AcDb::kInvisible : AcDb::kVisible; break;
      case 67:
      case 410: break;
      default:
        if (v.code() == 100 || !marked) {
          filer->pushBackItem();
          more = false;
        }
        break;
    }
  }
  if (index >= 0) color_.setColorIndex(static_cast<Adesk::UInt16>(index & 0x1FF));
  if (rgb >= 0) color_.setRGB(static_cast<Adesk::UInt8>(rgb >> 16), static_cast<Adesk::UInt8>(rgb >> 8), static_cast<Adesk::UInt8>(rgb));
  return filer->filerStatus();
}

// --- AcDbCurve -------------------------------------------------------------------------------

Acad::ErrorStatus AcDbCurve::getStartParam(double&) const { return Acad::eNotImplementedYet; }
Acad::ErrorStatus AcDbCurve::getEndParam(double&) const { return Acad::eNotImplementedYet; }
Acad::ErrorStatus AcDbCurve::getStartPoint(AcGePoint3d&) const { return Acad::eNotImplementedYet; }
Acad::ErrorStatus AcDbCurve::getEndPoint(AcGePoint3d&) const { return Acad::eNotImplementedYet; }
Acad::ErrorStatus AcDbCurve::getPointAtParam(double, AcGePoint3d&) const { return Acad::eNotImplementedYet; }
Acad::ErrorStatus AcDbCurve::getParamAtPoint(const AcGePoint3d&, double&) const { return Acad::eNotImplementedYet; }
Acad::ErrorStatus AcDbCurve::getDistAtParam(double, double&) const { return Acad::eNotImplementedYet; }
Acad::ErrorStatus AcDbCurve::getParamAtDist(double, double&) const { return Acad::eNotImplementedYet; }
// Distances and points meet through the parameter, for every curve that
// answers the parameter questions.
Acad::ErrorStatus AcDbCurve::getDistAtPoint(const AcGePoint3d& point, double& dist) const {
  double param = 0.0;
  const Acad::ErrorStatus es = getParamAtPoint(point, param);
  return es == Acad::eOk ? getDistAtParam(param, dist) : es;
}
Acad::ErrorStatus AcDbCurve::getPointAtDist(double dist, AcGePoint3d& point) const {
  double param = 0.0;
  const Acad::ErrorStatus es = getParamAtDist(dist, param);
  return es == Acad::eOk ? getPointAtParam(param, point) : es;
}
Acad::ErrorStatus AcDbCurve::getFirstDeriv(double, AcGeVector3d&) const { return Acad::eNotImplementedYet; }
Acad::ErrorStatus AcDbCurve::getClosestPointTo(const AcGePoint3d&, AcGePoint3d&, bool) const {
  return Acad::eNotImplementedYet;
}
Acad::ErrorStatus AcDbCurve::getArea(double&) const { return Acad::eNotImplementedYet; }
Acad::ErrorStatus AcDbCurve::extend(double) { return Acad::eNotApplicable; }
Acad::ErrorStatus AcDbCurve::extend(bool, const AcGePoint3d&) { return Acad::eNotApplicable; }
