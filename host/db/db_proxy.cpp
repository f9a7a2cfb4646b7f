#include "db/db_proxy.h"

#include <type_traits>

#include "db/db_database.h"
#include "db/db_slot.h"
#include "db/record_filer.h"
#include "lisp/group_codes.h"

QS_RX_DEFINE_MEMBERS(AcDbProxyEntity, AcDbEntity, "ACAD_PROXY_ENTITY", []() -> AcRxObject* { return new AcDbProxyEntity; })
QS_RX_DEFINE_MEMBERS(AcDbProxyObject, AcDbObject, "ACAD_PROXY_OBJECT", []() -> AcRxObject* { return new AcDbProxyObject; })

namespace {

// The proxy's own state in a copy or undo record.
void writeData(AcDbDwgFiler* filer, const qs::db::ProxyData& d) {
  filer->writeString(d.className);
  filer->writeString(d.dxfName);
  filer->writeString(d.appName);
  filer->writeInt32(d.proxyFlags);
  filer->writeInt32(d.format);
  filer->writeBinaryChunk(d.record.data(), static_cast<Adesk::UInt32>(d.record.size()));
  filer->writeBinaryChunk(d.graphics.data(), static_cast<Adesk::UInt32>(d.graphics.size()));
  filer->writeUInt32(static_cast<Adesk::UInt32>(d.items.size()));
  for (const qs::db::DxfItem& item : d.items) {
    filer->writeInt16(static_cast<Adesk::Int16>(item.code));
    filer->writeString(item.value);
  }
}

Acad::ErrorStatus readData(AcDbDwgFiler* filer, qs::db::ProxyData& d) {
  qs::db::ProxyData r;
  Adesk::Int32 flags = 0;
  Adesk::Int32 format = 0;
  Adesk::UInt32 n = 0;
  if (filer->readString(r.className) != Acad::eOk || filer->readString(r.dxfName) != Acad::eOk ||
      filer->readString(r.appName) != Acad::eOk || filer->readInt32(&flags) != Acad::eOk ||
      filer->readInt32(&format) != Acad::eOk ||
      filer->readBinaryChunk(r.record) != Acad::eOk || filer->readBinaryChunk(r.graphics) != Acad::eOk ||
      filer->readUInt32(&n) != Acad::eOk) {
    return filer->filerStatus();
  }
  r.proxyFlags = flags;
  r.format = format;
  for (Adesk::UInt32 i = 0; i < n; ++i) {
    Adesk::Int16 code = 0;
    qs::db::DxfItem item;
    if (filer->readInt16(&code) != Acad::eOk || filer->readString(item.value) != Acad::eOk) return filer->filerStatus();
    item.code = code;
    r.items.push_back(std::move(item));
  }
  d = std::move(r);
  return Acad::eOk;
}

// The remaining items of the object, kept as text.
void keepItems(AcDbDxfFiler* filer, qs::db::DxfItems& out) {
  if (auto* items = dynamic_cast<qs::db::DxfItemFiler*>(filer)) {
    // Straight from the list: even items this host cannot read stay as they were.
    out.assign(items->items().begin() + static_cast<std::ptrdiff_t>(items->position()), items->items().end());
    qs::db::DxfValue v;
    while (!filer->atEOF()) v.read(filer);
    return;
  }
  qs::db::DxfItemFiler text(filer->database());
  qs::db::DxfValue v;
  while (!filer->atEOF()) {
    const Acad::ErrorStatus es = v.read(filer);
    if (es == Acad::eEndOfObject) break;
    if (es == Acad::eOk) text.writeResBuf(*v.operator->());
  }
  out = text.takeItems();
}

// Whether a kept pointer item names an object the file will hold: written
// as none otherwise, as the filers write the pointers of objects.
bool pointsToObject(AcDbDatabase* db, const std::string& value) {
  AcDbObjectId id;
  return db->getAcDbObjectId(id, false, AcDbHandle(value.c_str())) == Acad::eOk && qs::db::fileHolds(id, db);
}

void writeItems(AcDbDxfFiler* filer, const qs::db::DxfItems& items) {
  AcDbDatabase* db = filer->database();
  for (const qs::db::DxfItem& item : items) {
    // A handle that was no handle was read as none: nothing to write.
    if ((item.code == 5 || item.code == 105) && item.value.empty()) continue;
    const bool pointer = qs::lisp::groupValueKind(item.code) == qs::lisp::GroupValue::Ename;
    if (pointer && db != nullptr && !pointsToObject(db, item.value)) {
      filer->writeItem(item.code, "0");
    } else {
      filer->writeItem(item.code, item.value);
    }
  }
}

}  // namespace

// --- AcDbProxyEntity ---------------------------------------------------------------------

Acad::ErrorStatus AcDbProxyEntity::subErase(bool erasing) {
  if (erasing && (data_.proxyFlags & kEraseAllowed) == 0) return Acad::eNotApplicable;
  return AcDbEntity::subErase(erasing);
}

bool AcDbProxyEntity::subWorldDraw(AcGiWorldDraw* wd) const {
  auto draw = qs::db::drawFallbacks().proxyGraphics;
  if (draw != nullptr && !data_.graphics.empty()) {
    draw(data_.graphics, wd);
  } else if (auto kept = qs::db::drawFallbacks().keptItems; kept != nullptr && data_.record.empty()) {
    kept(*this, data_.items, data_.dxfName, wd);
  }
  return true;
}

Acad::ErrorStatus AcDbProxyEntity::dwgOutFields(AcDbDwgFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer); es != Acad::eOk) return es;
  writeData(filer, data_);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbProxyEntity::dwgInFields(AcDbDwgFiler* filer) {
  if (Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer); es != Acad::eOk) return es;
  return readData(filer, data_);
}

Acad::ErrorStatus AcDbProxyEntity::dxfOutFields(AcDbDxfFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer); es != Acad::eOk) return es;
  writeItems(filer, data_.items);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbProxyEntity::dxfInFields(AcDbDxfFiler* filer) {
  if (Acad::ErrorStatus es = AcDbEntity::dxfInFields(filer); es != Acad::eOk) return es;
  keepItems(filer, data_.items);
  return filer->filerStatus();
}

// --- AcDbProxyObject ----------------------------------------------------------------------

Acad::ErrorStatus AcDbProxyObject::subErase(bool erasing) {
  if (erasing && (data_.proxyFlags & AcDbProxyEntity::kEraseAllowed) == 0) return Acad::eNotApplicable;
  return AcDbObject::subErase(erasing);
}

Acad::ErrorStatus AcDbProxyObject::dwgOutFields(AcDbDwgFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbObject::dwgOutFields(filer); es != Acad::eOk) return es;
  writeData(filer, data_);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbProxyObject::dwgInFields(AcDbDwgFiler* filer) {
  if (Acad::ErrorStatus es = AcDbObject::dwgInFields(filer); es != Acad::eOk) return es;
  return readData(filer, data_);
}

Acad::ErrorStatus AcDbProxyObject::dxfOutFields(AcDbDxfFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbObject::dxfOutFields(filer); es != Acad::eOk) return es;
  writeItems(filer, data_.items);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbProxyObject::dxfInFields(AcDbDxfFiler* filer) {
  if (Acad::ErrorStatus es = AcDbObject::dxfInFields(filer); es != Acad::eOk) return es;
  keepItems(filer, data_.items);
  return filer->filerStatus();
}

// --- records -----------------------------------------------------------------------------------

namespace qs::db {

namespace {

template <class Proxy>
AcDbObject* makeProxy(const std::string& className, const std::string& dxfName, const std::string& appName,
                      int flags, const std::string& bytes, AcDbDatabase* db) {
  auto* proxy = new Proxy;
  // The record starts with the common fields every object (and entity)
  // writes; reading them gives the proxy its owner, layer, colour and so on.
  // A record that does not start that way leaves the defaults.
  RecordFiler in(db, bytes, AcDb::kFileFiler);
  if constexpr (std::is_same_v<Proxy, AcDbProxyEntity>) {
    proxy->AcDbEntity::dwgInFields(&in);
  } else {
    proxy->AcDbObject::dwgInFields(&in);
  }
  ProxyData& d = proxy->proxyData();
  d.className = className;
  d.dxfName = dxfName;
  d.appName = appName;
  d.proxyFlags = flags;
  d.record = bytes;
  return proxy;
}

}  // namespace

AcDbObject* makeObjectFromRecord(const std::string& className, const std::string& dxfName,
                                 const std::string& appName, int proxyFlags, const std::string& bytes,
                                 AcDbDatabase* db, std::string* error, bool isEntity) {
  if (error != nullptr) error->clear();
  const AcRxClass* cls = acrxFindClass(className.c_str());
  if (cls != nullptr && cls->constructor() != nullptr) {
    AcRxObject* made = cls->create();
    AcDbObject* obj = AcDbObject::cast(made);
    if (obj == nullptr) {
      delete made;
      if (error != nullptr) *error = "class " + className + " does not make database objects";
      return nullptr;
    }
    RecordFiler in(db, bytes, AcDb::kFileFiler);
    const Acad::ErrorStatus es = obj->dwgInFields(&in);
    if (es == Acad::eOk || es == Acad::eUnknownHandle) return obj;
    isEntity = AcDbEntity::cast(obj) != nullptr;
    delete obj;
    if (es != Acad::eMakeMeProxy) {
      if (error != nullptr) {
        *error = "cannot read the record of class " + className + " at byte " + std::to_string(in.position()) +
                 (in.errorText().empty() ? " (status " + std::to_string(static_cast<int>(es)) + ")"
                                         : ": " + in.errorText());
      }
      return nullptr;
    }
  }
  if (isEntity) return makeProxy<AcDbProxyEntity>(className, dxfName, appName, proxyFlags, bytes, db);
  return makeProxy<AcDbProxyObject>(className, dxfName, appName, proxyFlags, bytes, db);
}

std::string recordOf(const AcDbObject& obj) {
  if (const auto* p = AcDbProxyEntity::cast(&obj)) return p->proxyData().record;
  if (const auto* p = AcDbProxyObject::cast(&obj)) return p->proxyData().record;
  RecordFiler out(obj.database(), AcDb::kFileFiler);
  obj.dwgOutFields(&out);
  return out.bytes();
}

}  // namespace qs::db

// --- revival ---------------------------------------------------------------------------------

namespace qs::db {

namespace {

// The record a proxy stands for, with its leading common fields (owner,
// layer, colour …) replaced by what the proxy holds now, so that a change
// made to the proxy itself is not undone by bringing the object back.
template <class Proxy>
std::string currentRecord(const Proxy& proxy, AcDbDatabase* db) {
  const ProxyData& d = proxy.proxyData();
  Proxy scratch;
  RecordFiler in(db, d.record, AcDb::kFileFiler);
  RecordFiler out(db, AcDb::kFileFiler);
  if constexpr (std::is_same_v<Proxy, AcDbProxyEntity>) {
    if (scratch.AcDbEntity::dwgInFields(&in) != Acad::eOk) return d.record;
    proxy.AcDbEntity::dwgOutFields(&out);
  } else {
    if (scratch.AcDbObject::dwgInFields(&in) != Acad::eOk) return d.record;
    proxy.AcDbObject::dwgOutFields(&out);
  }
  if (out.filerStatus() != Acad::eOk) return d.record;
  return out.bytes() + d.record.substr(in.position());
}

// The live object for one resident proxy, or null when it must stay a proxy.
AcDbObject* revive(AcDbObject* current, AcDbDatabase* db, std::string* why) {
  const ProxyData* d = nullptr;
  std::string record;
  bool entity = false;
  if (const auto* p = AcDbProxyEntity::cast(current)) {
    d = &p->proxyData();
    record = currentRecord(*p, db);
    entity = true;
  } else if (const auto* o = AcDbProxyObject::cast(current)) {
    d = &o->proxyData();
    record = currentRecord(*o, db);
  } else {
    return nullptr;
  }
  const AcRxClass* cls = acrxFindClass(d->className.c_str());
  if (cls == nullptr || cls->constructor() == nullptr) return nullptr;
  std::unique_ptr<AcDbObject> live(
      makeObjectFromRecord(d->className, d->dxfName, d->appName, d->proxyFlags, record, db, why, entity));
  if (live == nullptr || AcDbProxyEntity::cast(live.get()) != nullptr || AcDbProxyObject::cast(live.get()) != nullptr ||
      (AcDbEntity::cast(live.get()) != nullptr) != entity) {
    return nullptr;
  }
  return live.release();
}

}  // namespace

int reviveProxies(AcDbDatabase& db, std::vector<std::string>* problems) {
  int revived = 0;
  for (const AcDbObjectId& id : db.allObjectIds()) {
    Slot* slot = id.slot();
    if (slot == nullptr || slot->object == nullptr) continue;
    AcDbObject* current = slot->object.get();
    if (AcDbProxyEntity::cast(current) == nullptr && AcDbProxyObject::cast(current) == nullptr) continue;
    // An object someone has open keeps its proxy: its pointer is in use.
    if (slot->readers > 0 || slot->writer) continue;
    std::string why;
    std::unique_ptr<AcDbObject> live(revive(current, &db, &why));
    if (live == nullptr) {
      if (!why.empty() && problems != nullptr) problems->push_back(slot->handle.text() + ": " + why);
      continue;
    }
    // Extended data lives outside the drawing-file record; carry it over
    // while the new object is not resident yet (so it is writable).
    if (resbuf* xdata = current->xData()) {
      live->setXData(xdata);
      acutRelRb(xdata);
    }
    const AcDbObjectId owner = slot->owner;
    const bool erased = slot->erased;
    std::unique_ptr<AcDbObject> old = std::move(slot->object);
    old->setSlot(nullptr);
    live->setSlot(slot);
    slot->object = std::move(live);
    slot->owner = owner;
    slot->erased = erased;
    ++revived;
  }
  return revived;
}

}  // namespace qs::db
