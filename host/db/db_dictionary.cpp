#include "db/db_dictionary.h"

#include <algorithm>

#include "db/db_names.h"
#include "db/db_slot.h"
#include "db/dxf_items.h"
#include "lisp/resbuf_bridge.h"

QS_RX_DEFINE_MEMBERS(AcDbDictionary, AcDbObject, "DICTIONARY", []() -> AcRxObject* { return new AcDbDictionary; })
QS_RX_DEFINE_MEMBERS(AcDbXrecord, AcDbObject, "XRECORD", []() -> AcRxObject* { return new AcDbXrecord; })

namespace {


bool live(const AcDbObjectId& id) { return id.isValid() && !id.isErased(); }

}  // namespace

AcDbDictionary::AcDbDictionary() = default;
AcDbDictionary::~AcDbDictionary() = default;

std::vector<AcDbDictionary::Entry>::const_iterator AcDbDictionary::find(const char* key) const {
  if (key == nullptr) return entries_.end();
  return std::find_if(entries_.begin(), entries_.end(),
                      [&](const Entry& e) { return qs::db::sameName(e.key, key); });
}

void AcDbDictionary::insertSorted(Entry e) {
  const std::string k = qs::db::upperCase(e.key);
  auto at = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& x) { return qs::db::upperCase(x.key) > k; });
  entries_.insert(at, std::move(e));
}

Acad::ErrorStatus AcDbDictionary::getAt(const char* key, AcDbObjectId& id) const {
  id.setNull();
  auto it = find(key);
  if (it == entries_.end() || !live(it->id)) return Acad::eKeyNotFound;
  id = it->id;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDictionary::getAt(const char* key, AcDbObject*& obj, AcDb::OpenMode mode) const {
  obj = nullptr;
  AcDbObjectId id;
  if (Acad::ErrorStatus es = getAt(key, id); es != Acad::eOk) return es;
  return acdbOpenAcDbObject(obj, id, mode);
}

Acad::ErrorStatus AcDbDictionary::nameAt(AcDbObjectId id, std::string& key) const {
  for (const Entry& e : entries_) {
    if (e.id == id && live(id)) {
      key = e.key;
      return Acad::eOk;
    }
  }
  return Acad::eKeyNotFound;
}

bool AcDbDictionary::has(const char* key) const {
  AcDbObjectId id;
  return getAt(key, id) == Acad::eOk;
}

bool AcDbDictionary::has(AcDbObjectId id) const {
  std::string key;
  return nameAt(id, key) == Acad::eOk;
}

Adesk::UInt32 AcDbDictionary::numEntries() const {
  return static_cast<Adesk::UInt32>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return live(e.id); }));
}

Acad::ErrorStatus AcDbDictionary::setAt(const char* key, AcDbObject* obj, AcDbObjectId& id) {
  id.setNull();
  if (key == nullptr || *key == '\0') return Acad::eInvalidKey;
  if (obj == nullptr) return Acad::eNullObjectPointer;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  AcDbDatabase* db = database();
  if (db == nullptr) return Acad::eNotInDatabase;
  if (obj->isDatabaseResident() && obj->database() != db) return Acad::eWrongDatabase;
  if (obj->objectId() == objectId()) return Acad::eInvalidInput;
  auto it = find(key);
  if (it != entries_.end() && it->id == obj->objectId()) {
    id = it->id;
    return Acad::eOk;
  }
  if (obj->isDatabaseResident()) {
    obj->setOwnerId(objectId());
    id = obj->objectId();
  } else if (Acad::ErrorStatus es = db->store().add(obj, objectId(), id); es != Acad::eOk) {
    return es;
  }
  if (it != entries_.end()) {
    // The replaced object goes, as it would when its key is set anew.
    AcDbObject* old = nullptr;
    if (acdbOpenAcDbObject(old, it->id, AcDb::kForWrite, true) == Acad::eOk) {
      if (!old->isErased()) old->erase();
      old->close();
    }
    entries_.erase(it);
  }
  insertSorted({key, id});
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDictionary::remove(const char* key) {
  AcDbObjectId id;
  return remove(key, id);
}

Acad::ErrorStatus AcDbDictionary::remove(const char* key, AcDbObjectId& id) {
  id.setNull();
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  auto it = find(key);
  if (it == entries_.end() || !live(it->id)) return Acad::eKeyNotFound;
  id = it->id;
  if (id.slot() != nullptr) id.slot()->owner.setNull();
  entries_.erase(it);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDictionary::remove(AcDbObjectId id) {
  std::string key;
  if (Acad::ErrorStatus es = nameAt(id, key); es != Acad::eOk) return es;
  return remove(key.c_str());
}

Acad::ErrorStatus AcDbDictionary::setName(const char* oldName, const char* newName) {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (newName == nullptr || *newName == '\0') return Acad::eInvalidKey;
  auto it = find(oldName);
  if (it == entries_.end() || !live(it->id)) return Acad::eKeyNotFound;
  auto other = find(newName);
  if (other != entries_.end() && other != it && live(other->id)) return Acad::eDuplicateKey;
  // A stale entry of an erased object under the new key goes with the rename.
  const AcDbObjectId moved = it->id;
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&](const Entry& e) {
                                  return e.id == moved || (qs::db::sameName(e.key, newName) && !live(e.id));
                                }),
                 entries_.end());
  insertSorted({newName, moved});
  return Acad::eOk;
}

AcDbDictionaryIterator* AcDbDictionary::newIterator() const { return new AcDbDictionaryIterator(entries_); }

Acad::ErrorStatus AcDbDictionary::subErase(bool erasing) {
  for (const Entry& e : entries_) {
    AcDbObject* obj = nullptr;
    if (acdbOpenAcDbObject(obj, e.id, AcDb::kForWrite, true) != Acad::eOk) continue;
    if (obj->isErased() != erasing) obj->erase(erasing);
    obj->close();
  }
  return AcDbObject::subErase(erasing);
}

Acad::ErrorStatus AcDbDictionary::dwgOutFields(AcDbDwgFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbObject::dwgOutFields(filer); es != Acad::eOk) return es;
  filer->writeUInt32(static_cast<Adesk::UInt32>(entries_.size()));
  for (const Entry& e : entries_) {
    filer->writeString(e.key);
    filer->writeSoftOwnershipId(e.id);
  }
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbDictionary::dwgInFields(AcDbDwgFiler* filer) {
  if (Acad::ErrorStatus es = AcDbObject::dwgInFields(filer); es != Acad::eOk) return es;
  Adesk::UInt32 n = 0;
  if (Acad::ErrorStatus es = filer->readUInt32(&n); es != Acad::eOk) return es;
  std::vector<Entry> entries;
  for (Adesk::UInt32 i = 0; i < n; ++i) {
    Entry e;
    AcDbSoftOwnershipId id;
    if (Acad::ErrorStatus es = filer->readString(e.key); es != Acad::eOk) return es;
    const Acad::ErrorStatus es = filer->readSoftOwnershipId(&id);
    if (es != Acad::eOk && es != Acad::eUnknownHandle) return es;
    e.id = id;
    if (!e.id.isNull()) entries.push_back(std::move(e));
  }
  entries_.clear();
  for (Entry& e : entries) insertSorted(std::move(e));
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbDictionary::dxfOutFields(AcDbDxfFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbObject::dxfOutFields(filer); es != Acad::eOk) return es;
  filer->writeSubclassMarker("AcDbDictionary");
  filer->writeItem(281, 1);
  for (const Entry& e : entries_) {
    if (e.id.isErased()) continue;
    filer->writeItem(3, e.key);
    filer->writeItem(350, e.id);
  }
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbDictionary::dxfInFields(AcDbDxfFiler* filer) {
  if (Acad::ErrorStatus es = AcDbObject::dxfInFields(filer); es != Acad::eOk) return es;
  filer->atSubclassData("AcDbDictionary");
  std::vector<Entry> entries;
  std::string key;
  qs::db::DxfValue v;
  while (!filer->atEOF()) {
    const Acad::ErrorStatus es = v.read(filer);
    if (es == Acad::eInvalidDxfCode) continue;
    if (es != Acad::eOk) break;
    if (v.code() == 100) {
      filer->pushBackItem();
      break;
    }
    if (v.code() == 3) {
      key = v.text();
    } else if ((v.code() == 350 || v.code() == 360) && !key.empty()) {
      const AcDbObjectId id = v.id();
      if (!id.isNull()) entries.push_back({key, id});
      key.clear();
    }
  }
  entries_.clear();
  for (Entry& e : entries) insertSorted(std::move(e));
  return filer->filerStatus();
}

// --- iterator -----------------------------------------------------------------------------

AcDbDictionaryIterator::AcDbDictionaryIterator(std::vector<AcDbDictionary::Entry> entries)
    : entries_(std::move(entries)) {
  skipErased();
}

void AcDbDictionaryIterator::skipErased() {
  while (!done() && !live(entries_[pos_].id)) ++pos_;
}

const char* AcDbDictionaryIterator::name() const { return done() ? "" : entries_[pos_].key.c_str(); }
AcDbObjectId AcDbDictionaryIterator::objectId() const { return done() ? AcDbObjectId() : entries_[pos_].id; }

Acad::ErrorStatus AcDbDictionaryIterator::getObject(AcDbObject*& obj, AcDb::OpenMode mode) const {
  obj = nullptr;
  if (done()) return Acad::eInvalidIndex;
  return acdbOpenAcDbObject(obj, entries_[pos_].id, mode);
}

bool AcDbDictionaryIterator::next() {
  if (done()) return false;
  ++pos_;
  skipErased();
  return !done();
}

// --- AcDbXrecord -------------------------------------------------------------------------------

AcDbXrecord::AcDbXrecord() = default;
AcDbXrecord::~AcDbXrecord() = default;

Acad::ErrorStatus AcDbXrecord::rbChain(resbuf** chain, AcDbDatabase*) const {
  if (chain == nullptr) return Acad::eInvalidInput;
  *chain = qs::db::copyResbufChain(data_.get());
  return Acad::eOk;
}

Acad::ErrorStatus AcDbXrecord::setFromRbChain(const resbuf& chain, AcDbDatabase*) {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  for (const resbuf* p = &chain; p != nullptr; p = p->rbnext) {
    // The object's own handle and owner are not data.
    const bool ownField = p->restype == 5 || p->restype == 105 || p->restype < 0;
    if (ownField || !qs::lisp::isGroupCode(p->restype) ||
        qs::lisp::resbufValueType(p->restype) == qs::lisp::ResbufValue::Unknown) {
      return Acad::eInvalidInput;
    }
  }
  data_.reset(qs::db::copyResbufChain(&chain));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbXrecord::dwgOutFields(AcDbDwgFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbObject::dwgOutFields(filer); es != Acad::eOk) return es;
  return qs::db::writeResbufChain(filer, data_.get());
}

Acad::ErrorStatus AcDbXrecord::dwgInFields(AcDbDwgFiler* filer) {
  if (Acad::ErrorStatus es = AcDbObject::dwgInFields(filer); es != Acad::eOk) return es;
  return qs::db::readResbufChain(filer, data_);
}

Acad::ErrorStatus AcDbXrecord::dxfOutFields(AcDbDxfFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbObject::dxfOutFields(filer); es != Acad::eOk) return es;
  filer->writeSubclassMarker("AcDbXrecord");
  filer->writeItem(280, 1);
  for (const resbuf* p = data_.get(); p != nullptr; p = p->rbnext) {
    if (Acad::ErrorStatus es = filer->writeResBuf(*p); es != Acad::eOk) return es;
  }
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbXrecord::dxfInFields(AcDbDxfFiler* filer) {
  if (Acad::ErrorStatus es = AcDbObject::dxfInFields(filer); es != Acad::eOk) return es;
  if (!filer->atSubclassData("AcDbXrecord")) return Acad::eMissingDxfField;
  resbuf* head = nullptr;
  resbuf** tail = &head;
  bool first = true;
  qs::db::DxfValue v;
  while (!filer->atEOF()) {
    const Acad::ErrorStatus es = v.read(filer);
    if (es == Acad::eInvalidDxfCode) continue;
    if (es != Acad::eOk) break;
    if (first && v.code() == 280) {
      first = false;
      continue;
    }
    first = false;
    if (qs::lisp::resbufValueType(v.code()) == qs::lisp::ResbufValue::Unknown) continue;
    *tail = qs::db::copyResbuf(*v.operator->());
    tail = &(*tail)->rbnext;
  }
  data_.reset(head);
  return filer->filerStatus();
}
