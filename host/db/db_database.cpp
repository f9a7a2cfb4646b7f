#include "db/db_database.h"

#include "db/db_clone.h"
#include "db/db_dictionary.h"
#include "db/db_proxy.h"
#include "db/db_slot.h"

namespace lisp = qs::lisp;

QS_RX_DEFINE_MEMBERS(AcDbDatabase, AcRxObject, "", nullptr)

namespace qs::db {

FileIo& fileIo() {
  static FileIo io;
  return io;
}

void registerDatabaseClasses() {
  static const bool done = [] {
    for (AcRxClass* c : {AcDbObject::desc(), AcDbEntity::desc(), AcDbCurve::desc(), AcDbSymbolTableRecord::desc(),
                         AcDbSymbolTable::desc(), AcDbBlockTableRecord::desc(), AcDbLayerTableRecord::desc(),
                         AcDbLinetypeTableRecord::desc(), AcDbTextStyleTableRecord::desc(),
                         AcDbRegAppTableRecord::desc(), AcDbDimStyleTableRecord::desc(),
                         AcDbViewportTableRecord::desc(), AcDbViewTableRecord::desc(), AcDbUCSTableRecord::desc(),
                         AcDbBlockTable::desc(), AcDbLayerTable::desc(), AcDbLinetypeTable::desc(),
                         AcDbTextStyleTable::desc(), AcDbRegAppTable::desc(), AcDbDimStyleTable::desc(),
                         AcDbViewportTable::desc(), AcDbViewTable::desc(), AcDbUCSTable::desc(),
                         AcDbDictionary::desc(), AcDbXrecord::desc(), AcDbProxyEntity::desc(),
                         AcDbProxyObject::desc(), AcDbDatabase::desc()}) {
      (void)c;
    }
    return true;
  }();
  (void)done;
}

namespace {
// The classes are in the dictionary as soon as the host is loaded.
const bool kClassesRegistered = (registerDatabaseClasses(), true);
}  // namespace

}  // namespace qs::db

// --- Store ---------------------------------------------------------------------------------

AcDbDatabase::Store::Store(AcDbDatabase* owner) : db(owner), serial(qs::db::newSerial()) {}

AcDbDatabase::Store::~Store() {
  slots.forEach([](qs::db::Slot* slot) { qs::db::unregisterSlot(slot); });
  // Objects go first, while every slot still exists for destructors that
  // look at other objects' ids.
  slots.forEach([](qs::db::Slot* slot) { slot->object.reset(); });
}

qs::db::Slot* AcDbDatabase::Store::find(const AcDbHandle& h) const {
  return slots.find(h.value());
}

qs::db::Slot* AcDbDatabase::Store::reserve(const AcDbHandle& wanted) {
  AcDbHandle h = wanted;
  if (h.isNull()) {
    h = handseed;
    while (find(h) != nullptr) ++h;
  } else if (qs::db::Slot* s = find(h)) {
    return s;
  }
  qs::db::Slot* p = slots.add(h.value());
  p->database = db;
  p->serial = qs::db::newSerial();
  qs::db::registerSlot(p);
  bumpHandseed(h);
  return p;
}

Acad::ErrorStatus AcDbDatabase::Store::fill(qs::db::Slot* slot, AcDbObject* obj, AcDbObjectId owner) {
  if (slot == nullptr || obj == nullptr) return Acad::eNullObjectPointer;
  if (slot->object != nullptr) return Acad::eHandleInUse;
  if (obj->isDatabaseResident()) return Acad::eAlreadyInDb;
  slot->object.reset(obj);
  obj->setSlot(slot);
  slot->owner = owner;
  slot->erased = obj->erasedBeforeResident();
  slot->readers = 0;
  slot->writer = true;
  slot->isNew = true;
  // A drawing read from a file names its current layer and style before the
  // tables that hold them.
  if (const auto* rec = AcDbSymbolTableRecord::cast(obj)) {
    auto named = [&](const char* var) {
      const lisp::Value v = db->headerVariable(var);
      return lisp::is(v, lisp::Kind::String) && qs::db::sameName(lisp::as<lisp::String>(v).value, rec->getName());
    };
    if (db->clayer_.isNull() && AcDbLayerTableRecord::cast(obj) && named("$CLAYER")) db->clayer_ = AcDbObjectId(slot);
    if (db->textstyle_.isNull() && AcDbTextStyleTableRecord::cast(obj) && named("$TEXTSTYLE")) {
      db->textstyle_ = AcDbObjectId(slot);
    }
  }
  db->noteChange();
  if (db->objectAppended) db->objectAppended(obj);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::Store::add(AcDbObject* obj, AcDbObjectId owner, AcDbObjectId& id,
                                           const AcDbHandle& h) {
  id.setNull();
  if (obj == nullptr) return Acad::eNullObjectPointer;
  if (obj->isDatabaseResident()) return Acad::eAlreadyInDb;
  if (!h.isNull()) {
    if (const qs::db::Slot* s = find(h); s != nullptr && s->object != nullptr) return Acad::eHandleInUse;
  }
  qs::db::Slot* slot = reserve(h);
  if (Acad::ErrorStatus es = fill(slot, obj, owner); es != Acad::eOk) return es;
  id = AcDbObjectId(slot);
  return Acad::eOk;
}

// The header's $HANDSEED is made from the seed when asked for, not written
// for each of a million objects a drawing file adds.
void AcDbDatabase::Store::bumpHandseed(const AcDbHandle& h) {
  if (h.value() >= handseed.value()) handseed = AcDbHandle(h.value() + 1);
}

// --- construction -------------------------------------------------------------------------------

namespace {

lisp::Value point3(double x, double y, double z) {
  return lisp::list({lisp::makeReal(x), lisp::makeReal(y), lisp::makeReal(z)});
}

}  // namespace

AcDbDatabase::AcDbDatabase(bool buildDefaultDrawing, bool) : store_(std::make_unique<Store>(this)) {
  // Each database counts from its own start, so a database made where
  // another was never shows that one's count.
  static std::uint64_t made = 0;
  changes_ = ++made << 40;
  qs::db::registerDatabaseClasses();
  using lisp::makeInt;
  using lisp::makeReal;
  using lisp::makeString;
  header_ = {
      {"$ACADVER", makeString("AC1024")}, {"$INSBASE", point3(0, 0, 0)},   {"$EXTMIN", point3(0, 0, 0)},
      {"$EXTMAX", point3(0, 0, 0)},       {"$LIMMIN", lisp::list({makeReal(0), makeReal(0)})},
      {"$LIMMAX", lisp::list({makeReal(12), makeReal(9)})},
      {"$ORTHOMODE", makeInt(0)},         {"$FILLMODE", makeInt(1)},      {"$MIRRTEXT", makeInt(0)},
      {"$LTSCALE", makeReal(1.0)},        {"$TEXTSIZE", makeReal(0.2)},   {"$TEXTSTYLE", makeString("Standard")},
      {"$CLAYER", makeString("0")},       {"$CELTYPE", makeString("ByLayer")}, {"$CECOLOR", makeInt(256)},
      {"$CELTSCALE", makeReal(1.0)},      {"$CELWEIGHT", makeInt(-1)},    {"$DIMSCALE", makeReal(1.0)},
      {"$DIMSTYLE", makeString("Standard")}, {"$LUNITS", makeInt(2)},     {"$LUPREC", makeInt(4)},
      {"$AUNITS", makeInt(0)},            {"$AUPREC", makeInt(0)},        {"$ANGBASE", makeReal(0.0)},
      {"$ANGDIR", makeInt(0)},            {"$PDMODE", makeInt(0)},        {"$PDSIZE", makeReal(0.0)},
      {"$INSUNITS", makeInt(1)},          {"$MEASUREMENT", makeInt(0)},   {"$PLINEWID", makeReal(0.0)},
  };
  store_->bumpHandseed(AcDbHandle());
  if (!buildDefaultDrawing) return;

  // The objects of a new drawing, under the small fixed handles every new
  // drawing has.
  auto place = [this](AcDbObject* obj, const AcDbObjectId& owner, Adesk::UInt64 h) {
    AcDbObjectId id;
    store_->add(obj, owner, id, AcDbHandle(h));
    obj->close();
    qs::db::Internals::attachToOwner(id);
    return id;
  };
  Store& s = *store_;
  s.blockTable = place(new AcDbBlockTable, {}, 0x1);
  s.layerTable = place(new AcDbLayerTable, {}, 0x2);
  s.textStyleTable = place(new AcDbTextStyleTable, {}, 0x3);
  s.linetypeTable = place(new AcDbLinetypeTable, {}, 0x5);
  s.viewTable = place(new AcDbViewTable, {}, 0x6);
  s.ucsTable = place(new AcDbUCSTable, {}, 0x7);
  s.viewportTable = place(new AcDbViewportTable, {}, 0x8);
  s.regAppTable = place(new AcDbRegAppTable, {}, 0x9);
  s.dimStyleTable = place(new AcDbDimStyleTable, {}, 0xA);
  s.namedObjects = place(new AcDbDictionary, {}, 0xC);

  auto named = [](auto* rec, const char* name) {
    rec->setName(name);
    return rec;
  };
  auto* byBlock = named(new AcDbLinetypeTableRecord, "ByBlock");
  auto* byLayer = named(new AcDbLinetypeTableRecord, "ByLayer");
  auto* continuous = named(new AcDbLinetypeTableRecord, "Continuous");
  continuous->setComments("Solid line");
  s.byBlock = place(byBlock, s.linetypeTable, 0x14);
  s.byLayer = place(byLayer, s.linetypeTable, 0x15);
  s.continuous = place(continuous, s.linetypeTable, 0x16);

  auto* zero = named(new AcDbLayerTableRecord, "0");
  zero->setLinetypeObjectId(s.continuous);
  s.layerZero = place(zero, s.layerTable, 0x10);
  textstyle_ = place(named(new AcDbTextStyleTableRecord, "Standard"), s.textStyleTable, 0x11);
  place(named(new AcDbRegAppTableRecord, "ACAD"), s.regAppTable, 0x12);
  place(named(new AcDbDimStyleTableRecord, "Standard"), s.dimStyleTable, 0x27);
  auto* active = named(new AcDbViewportTableRecord, "*Active");
  active->setCenterPoint(AcGePoint2d(6.0, 4.5));
  active->setHeight(9.0);
  active->setWidth(12.0);
  place(active, s.viewportTable, 0x29);
  s.paperSpace = place(named(new AcDbBlockTableRecord, ACDB_PAPER_SPACE), s.blockTable, 0x1B);
  s.modelSpace = place(named(new AcDbBlockTableRecord, ACDB_MODEL_SPACE), s.blockTable, 0x1F);
  clayer_ = s.layerZero;

  AcDbDictionary* nod = nullptr;
  acdbOpenObject(nod, s.namedObjects, AcDb::kForWrite);
  AcDbObjectId dictId;
  for (auto [key, h] : {std::pair<const char*, Adesk::UInt64>{"ACAD_GROUP", 0xD}, {"ACAD_PLOTSTYLENAME", 0xE}}) {
    auto* dict = new AcDbDictionary;
    store_->add(dict, s.namedObjects, dictId, AcDbHandle(h));
    nod->setAt(key, dict, dictId);
    dict->close();
  }
  nod->close();
  reserveHandle(AcDbHandle(0x30));
}

AcDbDatabase::~AcDbDatabase() {
  if (acdbHostApplicationServices()->workingDatabase() == this) acdbHostApplicationServices()->setWorkingDatabase(nullptr);
}

// --- tables ----------------------------------------------------------------------------------------

#define QS_TABLE_GETTER(METHOD, TYPE, FIELD)                                                 \
  Acad::ErrorStatus AcDbDatabase::METHOD(TYPE*& table, AcDb::OpenMode mode) const {          \
    return acdbOpenObject(table, store_->FIELD, mode);                                       \
  }
QS_TABLE_GETTER(getBlockTable, AcDbBlockTable, blockTable)
QS_TABLE_GETTER(getLayerTable, AcDbLayerTable, layerTable)
QS_TABLE_GETTER(getLinetypeTable, AcDbLinetypeTable, linetypeTable)
QS_TABLE_GETTER(getTextStyleTable, AcDbTextStyleTable, textStyleTable)
QS_TABLE_GETTER(getRegAppTable, AcDbRegAppTable, regAppTable)
QS_TABLE_GETTER(getDimStyleTable, AcDbDimStyleTable, dimStyleTable)
QS_TABLE_GETTER(getViewportTable, AcDbViewportTable, viewportTable)
QS_TABLE_GETTER(getViewTable, AcDbViewTable, viewTable)
QS_TABLE_GETTER(getUCSTable, AcDbUCSTable, ucsTable)
QS_TABLE_GETTER(getNamedObjectsDictionary, AcDbDictionary, namedObjects)
#undef QS_TABLE_GETTER

AcDbObjectId AcDbDatabase::blockTableId() const { return store_->blockTable; }
AcDbObjectId AcDbDatabase::layerTableId() const { return store_->layerTable; }
AcDbObjectId AcDbDatabase::linetypeTableId() const { return store_->linetypeTable; }
AcDbObjectId AcDbDatabase::textStyleTableId() const { return store_->textStyleTable; }
AcDbObjectId AcDbDatabase::regAppTableId() const { return store_->regAppTable; }
AcDbObjectId AcDbDatabase::dimStyleTableId() const { return store_->dimStyleTable; }
AcDbObjectId AcDbDatabase::viewportTableId() const { return store_->viewportTable; }
AcDbObjectId AcDbDatabase::viewTableId() const { return store_->viewTable; }
AcDbObjectId AcDbDatabase::UCSTableId() const { return store_->ucsTable; }
AcDbObjectId AcDbDatabase::namedObjectsDictionaryId() const { return store_->namedObjects; }
AcDbObjectId AcDbDatabase::modelSpaceId() const { return store_->modelSpace; }
AcDbObjectId AcDbDatabase::paperSpaceId() const { return store_->paperSpace; }
AcDbObjectId AcDbDatabase::byLayerLinetype() const { return store_->byLayer; }
AcDbObjectId AcDbDatabase::byBlockLinetype() const { return store_->byBlock; }
AcDbObjectId AcDbDatabase::continuousLinetype() const { return store_->continuous; }
AcDbObjectId AcDbDatabase::layerZero() const { return store_->layerZero; }

// --- header variables ----------------------------------------------------------------------------

namespace {

const AcDbSymbolTableRecord* recordIn(const AcDbObjectId& id, AcDbDatabase* db, AcRxClass* cls) {
  if (id.database() != db || !id.isValid() || id.isErased()) return nullptr;
  const AcDbObject* obj = id.slot()->object.get();
  return obj->isKindOf(cls) ? static_cast<const AcDbSymbolTableRecord*>(obj) : nullptr;
}

double realVar(const AcDbDatabase& db, const char* name, double fallback) {
  const lisp::Value v = db.headerVariable(name);
  return lisp::isNumber(v) ? lisp::toDouble(v) : fallback;
}

}  // namespace

Acad::ErrorStatus AcDbDatabase::setClayer(AcDbObjectId layer) {
  ++changes_;
  const AcDbSymbolTableRecord* rec = recordIn(layer, this, AcDbLayerTableRecord::desc());
  if (rec == nullptr) return Acad::eInvalidInput;
  clayer_ = layer;
  header_["$CLAYER"] = lisp::makeString(rec->getName());
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::setTextstyle(AcDbObjectId style) {
  ++changes_;
  const AcDbSymbolTableRecord* rec = recordIn(style, this, AcDbTextStyleTableRecord::desc());
  if (rec == nullptr) return Acad::eInvalidInput;
  textstyle_ = style;
  header_["$TEXTSTYLE"] = lisp::makeString(rec->getName());
  return Acad::eOk;
}

double AcDbDatabase::dimscale() const { return realVar(*this, "$DIMSCALE", 1.0); }
double AcDbDatabase::textsize() const { return realVar(*this, "$TEXTSIZE", 0.2); }
double AcDbDatabase::ltscale() const { return realVar(*this, "$LTSCALE", 1.0); }

int AcDbDatabase::insunits() const {
  const lisp::Value v = headerVariable("$INSUNITS");
  return lisp::is(v, lisp::Kind::Int) ? lisp::as<lisp::Int>(v).value : 0;
}

Acad::ErrorStatus AcDbDatabase::setDimscale(double scale) {
  ++changes_;
  if (scale < 0.0) return Acad::eNegativeValueNotAllowed;
  header_["$DIMSCALE"] = lisp::makeReal(scale);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::setTextsize(double size) {
  ++changes_;
  if (!(size > 0.0)) return Acad::eInvalidInput;
  header_["$TEXTSIZE"] = lisp::makeReal(size);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::setLtscale(double scale) {
  ++changes_;
  if (!(scale > 0.0)) return Acad::eInvalidInput;
  header_["$LTSCALE"] = lisp::makeReal(scale);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::setInsunits(int units) {
  ++changes_;
  if (units < 0 || units > 24) return Acad::eInvalidInput;
  header_["$INSUNITS"] = lisp::makeInt(units);
  return Acad::eOk;
}

lisp::Value AcDbDatabase::headerVariable(const std::string& name) const {
  if (name == "$HANDSEED") return lisp::makeString(store_->handseed.text());
  auto it = header_.find(name);
  return it == header_.end() ? nullptr : it->second;
}

void AcDbDatabase::setHeaderVariable(const std::string& name, lisp::Value value) {
  ++changes_;
  // Variables that stand for objects or the handle seed stay in step with them.
  if (name == "$HANDSEED") {
    if (lisp::is(value, lisp::Kind::String)) reserveHandle(AcDbHandle(lisp::as<lisp::String>(value).value.c_str()));
    return;
  }
  if ((name == "$CLAYER" || name == "$TEXTSTYLE") && lisp::is(value, lisp::Kind::String)) {
    const bool isLayer = name == "$CLAYER";
    const AcDbObjectId tableId = isLayer ? store_->layerTable : store_->textStyleTable;
    const auto* table = AcDbSymbolTable::cast(tableId.slot() ? tableId.slot()->object.get() : nullptr);
    AcDbObjectId id;
    if (table != nullptr && table->getAt(lisp::as<lisp::String>(value).value.c_str(), id) == Acad::eOk) {
      (isLayer ? clayer_ : textstyle_) = id;
    }
  }
  header_[name] = std::move(value);
}

// --- objects -----------------------------------------------------------------------------------

Acad::ErrorStatus AcDbDatabase::addAcDbObject(AcDbObjectId& id, AcDbObject* obj) {
  return store_->add(obj, AcDbObjectId(), id);
}

Acad::ErrorStatus AcDbDatabase::addAcDbObject(AcDbObject* obj) {
  AcDbObjectId id;
  return addAcDbObject(id, obj);
}

Acad::ErrorStatus AcDbDatabase::getAcDbObjectId(AcDbObjectId& id, bool createIfNotFound, const AcDbHandle& handle) {
  id.setNull();
  if (handle.isNull()) return Acad::eNullHandle;
  qs::db::Slot* slot = store_->find(handle);
  if (slot == nullptr) {
    if (!createIfNotFound) return Acad::eUnknownHandle;
    slot = store_->reserve(handle);
  }
  id = AcDbObjectId(slot);
  return Acad::eOk;
}

std::vector<AcDbObjectId> AcDbDatabase::allObjectIds() const {
  std::vector<AcDbObjectId> ids;
  ids.reserve(store_->slots.size());
  store_->slots.forEach([&](qs::db::Slot* slot) {
    if (slot->object != nullptr) ids.emplace_back(slot);
  });
  return ids;
}

AcDbHandle AcDbDatabase::handseed() const { return store_->handseed; }

void AcDbDatabase::reserveHandle(const AcDbHandle& h) {
  if (h.value() > store_->handseed.value()) store_->handseed = h;
}

// --- whole drawings ----------------------------------------------------------------------------------

Acad::ErrorStatus AcDbDatabase::readDwgFile(const char* fileName, std::string* error) {
  std::string why;
  Acad::ErrorStatus es;
  if (fileName == nullptr || *fileName == '\0') {
    es = Acad::eInvalidInput;
    why = "no drawing file name given";
  } else if (!qs::db::fileIo().read) {
    es = Acad::eNotImplementedYet;
    why = "cannot read \"" + std::string(fileName) + "\": no drawing reader is installed";
  } else {
    es = qs::db::fileIo().read(*this, fileName, why);
    if (es == Acad::eOk) filename_ = fileName;
  }
  if (error != nullptr) *error = why;
  return es;
}

Acad::ErrorStatus AcDbDatabase::saveAs(const char* fileName, std::string* error) {
  std::string why;
  Acad::ErrorStatus es;
  if (fileName == nullptr || *fileName == '\0') {
    es = Acad::eInvalidInput;
    why = "no drawing file name given";
  } else if (!qs::db::fileIo().write) {
    es = Acad::eNotImplementedYet;
    why = "cannot write \"" + std::string(fileName) + "\": no drawing writer is installed";
  } else {
    es = qs::db::fileIo().write(*this, fileName, why);
    if (es == Acad::eOk) filename_ = fileName;
  }
  if (error != nullptr) *error = why;
  return es;
}

Acad::ErrorStatus AcDbDatabase::insert(AcDbObjectId& blockId, const char* blockName, AcDbDatabase* source, bool) {
  blockId.setNull();
  if (source == nullptr || source == this || source->modelSpaceId().isNull()) return Acad::eInvalidInput;
  if (blockName == nullptr || *blockName == '\0') return Acad::eNullBlockName;
  AcDbBlockTable* blocks = nullptr;
  if (Acad::ErrorStatus es = getBlockTable(blocks, AcDb::kForWrite); es != Acad::eOk) return es;
  auto* block = new AcDbBlockTableRecord;
  Acad::ErrorStatus es = block->setName(blockName);
  if (es == Acad::eOk) es = blocks->add(blockId, block);
  blocks->close();
  if (es != Acad::eOk) {
    delete block;
    return es == Acad::eInvalidSymbolTableName ? Acad::eInvalidBlockName : es;
  }
  block->setOrigin(AcGePoint3d::kOrigin);
  block->close();

  std::map<AcDbObjectId, AcDbObjectId> map{
      {source->modelSpaceId(), blockId},
      {source->blockTableId(), blockTableId()},
      {source->layerTableId(), layerTableId()},
      {source->linetypeTableId(), linetypeTableId()},
      {source->textStyleTableId(), textStyleTableId()},
      {source->regAppTableId(), regAppTableId()},
      {source->dimStyleTableId(), dimStyleTableId()},
      {source->viewportTableId(), viewportTableId()},
      {source->viewTableId(), viewTableId()},
      {source->UCSTableId(), UCSTableId()},
      {source->namedObjectsDictionaryId(), namedObjectsDictionaryId()},
  };
  map.erase(AcDbObjectId());
  std::vector<AcDbObjectId> entities;
  if (const auto* ms = AcDbBlockTableRecord::cast(source->modelSpaceId().slot()->object.get())) {
    for (const AcDbObjectId& id : ms->entityIds()) {
      if (!id.isErased()) entities.push_back(id);
    }
  }
  return qs::db::wblockCloneObjects(entities, this, map);
}
