/*
 * Implements the symbol tables and their records. A table keeps its record ids in order and finds
 * them by name, case-insensitively, through an index it rebuilds when a file-wide version counter
 * or its record count changes; a short per-thread cache sits in front of that index. Block table
 * records also keep the ids of their entities and can search the whole database for references to
 * themselves. Each record writes and reads its DWG and DXF fields by calling its base class first
 * (AcDbObject, then AcDbSymbolTableRecord), then its own data. The DXF readers stop at the next
 * subclass marker.
 */
#include "db/db_symbol_tables.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <set>

#include "db/db_clone.h"
#include "db/db_names.h"
#include "db/db_slot.h"
#include "db/dxf_items.h"

namespace {

// Bumped whenever a record's name or a table's list of records changes, so
// that the tables' name indexes know to be made again.
std::uint64_t recordNamesVersion = 1;

}  // namespace

// Registers a concrete record class under its DXF name, with a factory lambda that makes an empty
// instance of that class.
#define QS_RECORD_CLASS(CLASS, DXF) \
  QS_RX_DEFINE_MEMBERS(CLASS, AcDbSymbolTableRecord, DXF, []() -> AcRxObject* { return new CLASS; })
// Every table shares the DXF name "TABLE" and has no factory; recordClass() names the one record
// class that add() accepts into the table.
#define QS_TABLE_CLASS(CLASS, RECORD)                                               \
  QS_RX_DEFINE_MEMBERS(CLASS, AcDbSymbolTable, "TABLE", nullptr)                    \
  AcRxClass* CLASS::recordClass() const { return RECORD::desc(); }

// The two abstract bases are registered without a factory, so neither can be created by class
// name.
QS_RX_DEFINE_MEMBERS(AcDbSymbolTableRecord, AcDbObject, "", nullptr)
QS_RX_DEFINE_MEMBERS(AcDbSymbolTable, AcDbObject, "TABLE", nullptr)
QS_RECORD_CLASS(AcDbBlockTableRecord, "BLOCK_RECORD")
QS_RECORD_CLASS(AcDbLayerTableRecord, "LAYER")
QS_RECORD_CLASS(AcDbLinetypeTableRecord, "LTYPE")
QS_RECORD_CLASS(AcDbTextStyleTableRecord, "STYLE")
QS_RECORD_CLASS(AcDbRegAppTableRecord, "APPID")
QS_RECORD_CLASS(AcDbDimStyleTableRecord, "DIMSTYLE")
QS_RECORD_CLASS(AcDbViewportTableRecord, "VPORT")
QS_RECORD_CLASS(AcDbViewTableRecord, "VIEW")
QS_RECORD_CLASS(AcDbUCSTableRecord, "UCS")
QS_TABLE_CLASS(AcDbBlockTable, AcDbBlockTableRecord)
QS_TABLE_CLASS(AcDbLayerTable, AcDbLayerTableRecord)
QS_TABLE_CLASS(AcDbLinetypeTable, AcDbLinetypeTableRecord)
QS_TABLE_CLASS(AcDbTextStyleTable, AcDbTextStyleTableRecord)
QS_TABLE_CLASS(AcDbRegAppTable, AcDbRegAppTableRecord)
QS_TABLE_CLASS(AcDbDimStyleTable, AcDbDimStyleTableRecord)
QS_TABLE_CLASS(AcDbViewportTable, AcDbViewportTableRecord)
QS_TABLE_CLASS(AcDbViewTable, AcDbViewTableRecord)
QS_TABLE_CLASS(AcDbUCSTable, AcDbUCSTableRecord)

namespace {

// Used only to convert a text style's obliquing angle between radians in memory and degrees in
// DXF.
constexpr double kPi = 3.14159265358979323846;

// Reads the object straight from the id's slot without opening it; gives null when the id has no
// slot or the slot holds no object.
const AcDbObject* peek(const AcDbObjectId& id) { return id.slot() ? id.slot()->object.get() : nullptr; }

// A name must be 1 to 255 bytes of valid UTF-8, with none of the listed punctuation and no control
// characters. '*' is allowed only as the first character, so "*A" passes and "A*" fails.
bool validName(const std::string& name) {
  if (name.empty() || name.size() > 255 || !qs::db::isUtf8(name)) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (std::string_view("<>/\\\":;?,=|`").find(c) != std::string_view::npos) return false;
    if (c == '*' && i > 0) return false;
    // The cast keeps UTF-8 lead and continuation bytes (128 and up) from reading as negative and
    // being rejected as control characters.
    if (static_cast<unsigned char>(c) < 32) return false;
  }
  return true;
}

// Reads the items of one subclass: up to the next subclass marker or the end.
template <class F>
Acad::ErrorStatus readItems(AcDbDxfFiler* filer, F&& onItem) {
  // Reads items until end of file, end of object or the next subclass marker; calls onItem for
  // every other item.
  qs::db::DxfValue v;
  while (!filer->atEOF()) {
    const Acad::ErrorStatus es = v.read(filer);
    // An item with an unknown group code is skipped, and reading goes on.
    if (es == Acad::eInvalidDxfCode) continue;
    // Reaching the object's end finishes this subclass normally; any other failure is passed back.
    if (es != Acad::eOk) return es == Acad::eEndOfObject ? Acad::eOk : es;
    if (v.code() == 100) {
      // The marker is returned to the filer so that the next subclass's atSubclassData call finds
      // it.
      filer->pushBackItem();
      break;
    }
    onItem(v);
  }
  return filer->filerStatus();
}

// Gives a null id when there is no database, when tableId does not lead to a loaded symbol table,
// or when the table has no record of that name.
AcDbObjectId recordByName(AcDbDatabase* db, AcDbObjectId tableId, const std::string& name) {
  if (db == nullptr) return AcDbObjectId();
  const auto* table = AcDbSymbolTable::cast(peek(tableId));
  AcDbObjectId id;
  if (table == nullptr || table->getAt(name.c_str(), id) != Acad::eOk) return AcDbObjectId();
  return id;
}

// Empty when the id does not lead to a loaded symbol table record.
std::string nameOf(const AcDbObjectId& id) {
  const auto* rec = AcDbSymbolTableRecord::cast(peek(id));
  return rec ? rec->getName() : std::string();
}

// A negative index marks a layer that is off, as dxfInFields reads it back: index 5 off is written
// as -5. Group 420 follows only for a true color.
void writeColor(AcDbDxfFiler* filer, const AcCmColor& c, bool negative) {
  const int index = c.colorIndex();
  filer->writeItem(62, negative ? -index : index);
  if (c.isByColor()) filer->writeItem(420, c.rgb());
}

}  // namespace

// Puts a loaded object into its owner's list: an entity into its block record's entities, or a
// record into its table's records. Nothing happens when the object is not loaded, the owner is not
// loaded, or the pair is neither.
void qs::db::Internals::attachToOwner(AcDbObjectId id) {
  const AcDbObject* obj = peek(id);
  if (obj == nullptr) return;
  AcDbObject* owner = id.slot()->owner.slot() ? id.slot()->owner.slot()->object.get() : nullptr;
  if (auto* block = AcDbBlockTableRecord::cast(owner); block != nullptr && AcDbEntity::cast(obj) != nullptr) {
    // The inBlockList flag, also set by appendAcDbEntity, makes a repeat call a no-op without
    // searching a list that may be very long.
    if (!id.slot()->inBlockList) {
      block->entities_.push_back(id);
      id.slot()->inBlockList = true;
    }
  } else if (auto* table = AcDbSymbolTable::cast(owner);
             table != nullptr && AcDbSymbolTableRecord::cast(obj) != nullptr) {
    // A linear search keeps each record id in the table's list at most once.
    if (std::find(table->records_.begin(), table->records_.end(), id) == table->records_.end()) {
      table->records_.push_back(id);
    }
  }
}

// --- AcDbSymbolTableRecord --------------------------------------------------------------

Acad::ErrorStatus AcDbSymbolTableRecord::getName(std::string& name) const {
  name = name_;
  return Acad::eOk;
}

// Needs the record open for write and a name that passes validName. Only a record in the database
// whose owner is a table is checked for a clash, which is case-insensitive through getAt. Renaming
// a record to its own name in another case succeeds.
Acad::ErrorStatus AcDbSymbolTableRecord::setName(const char* name) {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (name == nullptr || !validName(name)) return Acad::eInvalidSymbolTableName;
  if (const auto* table = AcDbSymbolTable::cast(peek(ownerId())); table != nullptr && isDatabaseResident()) {
    AcDbObjectId other;
    if (table->getAt(name, other) == Acad::eOk && other != objectId()) return Acad::eDuplicateKey;
  }
  name_ = name;
  // The counter is shared by every table, so any rename makes every table rebuild its name index
  // on its next getAt.
  ++recordNamesVersion;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTableRecord::dwgOutFields(AcDbDwgFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbObject::dwgOutFields(filer); es != Acad::eOk) return es;
  filer->writeString(name_);
  return filer->filerStatus();
}

// The name is about to be replaced from the file, so the indexes are marked stale.
Acad::ErrorStatus AcDbSymbolTableRecord::dwgInFields(AcDbDwgFiler* filer) {
  if (Acad::ErrorStatus es = AcDbObject::dwgInFields(filer); es != Acad::eOk) return es;
  ++recordNamesVersion;
  return filer->readString(name_);
}

// Only the marker is written here; each record class writes its own name under group 2.
Acad::ErrorStatus AcDbSymbolTableRecord::dxfOutFields(AcDbDxfFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbObject::dxfOutFields(filer); es != Acad::eOk) return es;
  return filer->writeSubclassMarker("AcDbSymbolTableRecord");
}

Acad::ErrorStatus AcDbSymbolTableRecord::dxfInFields(AcDbDxfFiler* filer) {
  if (Acad::ErrorStatus es = AcDbObject::dxfInFields(filer); es != Acad::eOk) return es;
  // The result of atSubclassData is not checked; only the filer's status is returned.
  filer->atSubclassData("AcDbSymbolTableRecord");
  return filer->filerStatus();
}

// --- AcDbSymbolTable -------------------------------------------------------------------------

bool AcDbSymbolTable::has(const char* name) const {
  // True when getAt finds a record of that name with its default choice about erased records.
  AcDbObjectId id;
  return getAt(name, id) == Acad::eOk;
}

bool AcDbSymbolTable::has(AcDbObjectId id) const {
  // An erased id counts as absent even when it is still in the list.
  return !id.isErased() && std::find(records_.begin(), records_.end(), id) != records_.end();
}

// Built once per change and never modified afterwards, so pointers into byName stay valid for as
// long as the index is alive.
struct AcDbSymbolTable::NameIndex {
  // The value of recordNamesVersion at build time.
  std::uint64_t version = 0;
  // The size of records_ at build time. add() and attachToOwner grow the list without bumping the
  // version, so this count is what notices their additions.
  size_t count = 0;
  // Records of each name (upper case), in the table's order; false when a
  // record was not resident when the index was made (then it is not used).
  std::unordered_map<std::string, std::vector<AcDbObjectId>> byName;
  bool complete = true;
};

// Clears id first, so every failure leaves it null. Finds the candidate records by name, then
// returns the first live one, or the first erased one when getErased is set.
Acad::ErrorStatus AcDbSymbolTable::getAt(const char* name, AcDbObjectId& id, bool getErased) const {
  id.setNull();
  if (name == nullptr) return Acad::eInvalidInput;
  // Looking names up one record at a time would make reading a drawing with
  // many layers slow in proportion to entities times layers.
  if (index_ == nullptr || index_->version != recordNamesVersion || index_->count != records_.size()) {
    // A new index object is built rather than refilling the old one, because cached entries still
    // hold and compare the old pointer.
    auto index = std::make_shared<NameIndex>();
    index->version = recordNamesVersion;
    index->count = records_.size();
    for (const AcDbObjectId& r : records_) {
      const auto* rec = AcDbSymbolTableRecord::cast(peek(r));
      // A record that is not loaded cannot be named, so the index gives up and lookups scan every
      // record instead.
      if (rec == nullptr) {
        index->complete = false;
        break;
      }
      // Upper-casing the key puts "Wall" and "WALL" in one bucket; each bucket keeps the table's
      // order, so the first live record found is the earliest in the table.
      index->byName[qs::db::upperCase(rec->getName())].push_back(r);
    }
    index_ = std::move(index);
  }
  // Falls back to the whole list when the index is incomplete.
  const std::vector<AcDbObjectId>* candidates = &records_;
  if (index_->complete) {
    // A shared empty list for names that are not found, so candidates always points at a valid
    // vector.
    static const std::vector<AcDbObjectId> none;
    // The last name looked up in each of a few tables on this thread: a
    // reader asks for the same layer and linetype entity after entity.
    // Holding the index keeps its address from being reused by another
    // while it is remembered.
    struct Last {
      std::shared_ptr<NameIndex> index;
      std::string name;
      const std::vector<AcDbObjectId>* candidates = nullptr;
    };
    constexpr size_t kRemembered = 4;
    // Each table's current index has at most one entry, because a matching entry is reused. Tables
    // beyond four take entries in turn, so a fifth table evicts the first.
    thread_local Last last[kRemembered];
    thread_local size_t nextSlot = 0;
    Last* hit = nullptr;
    for (Last& l : last) {
      if (l.index == index_) hit = &l;
    }
    // The cached name is compared exactly: asking for "a" after "A" misses the cache but then
    // finds the same bucket.
    if (hit != nullptr && hit->name == name) {
      candidates = hit->candidates;
    } else {
      auto it = index_->byName.find(qs::db::upperCase(std::string(name)));
      candidates = it != index_->byName.end() ? &it->second : &none;
      if (hit == nullptr) hit = &last[nextSlot++ % kRemembered];
      // Storing the shared pointer keeps the index, and so the cached candidates pointer, alive.
      hit->index = index_;
      hit->name = name;
      hit->candidates = candidates;
    }
  }
  AcDbObjectId erased;
  // Names are checked again because the fallback list holds every record, and only loaded records
  // can be compared.
  for (const AcDbObjectId& r : *candidates) {
    const auto* rec = AcDbSymbolTableRecord::cast(peek(r));
    if (rec == nullptr || !qs::db::sameName(rec->getName(), name)) continue;
    if (!r.isErased()) {
      id = r;
      return Acad::eOk;
    }
    // Only the first erased match is kept, in case no live one turns up.
    if (erased.isNull()) erased = r;
  }
  if (getErased && !erased.isNull()) {
    id = erased;
    return Acad::eOk;
  }
  return Acad::eKeyNotFound;
}

// Looks the record up with openErased as getErased, then opens it in the given mode; record stays
// null on any failure.
Acad::ErrorStatus AcDbSymbolTable::getAt(const char* name, AcDbSymbolTableRecord*& record, AcDb::OpenMode mode,
                                         bool openErased) const {
  record = nullptr;
  AcDbObjectId id;
  if (Acad::ErrorStatus es = getAt(name, id, openErased); es != Acad::eOk) return es;
  return acdbOpenObject(record, id, mode, openErased);
}

Acad::ErrorStatus AcDbSymbolTable::add(AcDbSymbolTableRecord* record) {
  AcDbObjectId id;
  return add(id, record);
}

// Rejects, in order, a null record, a table not open for write, a table outside a database, a
// record already in a database, a record of the wrong class, an invalid name and a name already
// present. On any failure id stays null.
Acad::ErrorStatus AcDbSymbolTable::add(AcDbObjectId& id, AcDbSymbolTableRecord* record) {
  id.setNull();
  if (record == nullptr) return Acad::eNullObjectPointer;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  AcDbDatabase* db = database();
  if (db == nullptr) return Acad::eNotInDatabase;
  if (record->isDatabaseResident()) return Acad::eAlreadyInDb;
  if (!record->isKindOf(recordClass())) return Acad::eWrongObjectType;
  if (!validName(record->getName())) return Acad::eInvalidSymbolTableName;
  if (has(record->getName().c_str())) return Acad::eDuplicateKey;
  // A new layer without a linetype gets the database's continuous linetype.
  if (auto* layer = AcDbLayerTableRecord::cast(record); layer != nullptr && layer->linetypeObjectId().isNull()) {
    layer->setLinetypeObjectId(db->continuousLinetype());
  }
  // The store makes the table the record's owner and gives back its id; the list is changed only
  // after this succeeds.
  if (Acad::ErrorStatus es = db->store().add(record, objectId(), id); es != Acad::eOk) return es;
  records_.push_back(id);
  return Acad::eOk;
}

// The iterator takes a copy of the id list, so records added later are not visited. It is
// allocated with new and handed to the caller.
Acad::ErrorStatus AcDbSymbolTable::newIterator(AcDbSymbolTableIterator*& it, bool atBeginning,
                                               bool skipDeleted) const {
  it = new AcDbSymbolTableIterator(records_, skipDeleted);
  it->start(atBeginning, skipDeleted);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTable::dwgOutFields(AcDbDwgFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbObject::dwgOutFields(filer); es != Acad::eOk) return es;
  // The count comes first, then one hard ownership id per record, in table order; dwgInFields
  // reads them back the same way.
  filer->writeUInt32(static_cast<Adesk::UInt32>(records_.size()));
  for (const AcDbObjectId& id : records_) filer->writeHardOwnershipId(id);
  return filer->filerStatus();
}

// The list is replaced only after every id has been read, so a failed read keeps the old list.
Acad::ErrorStatus AcDbSymbolTable::dwgInFields(AcDbDwgFiler* filer) {
  if (Acad::ErrorStatus es = AcDbObject::dwgInFields(filer); es != Acad::eOk) return es;
  Adesk::UInt32 n = 0;
  if (Acad::ErrorStatus es = filer->readUInt32(&n); es != Acad::eOk) return es;
  std::vector<AcDbObjectId> ids;
  for (Adesk::UInt32 i = 0; i < n; ++i) {
    AcDbHardOwnershipId id;
    const Acad::ErrorStatus es = filer->readHardOwnershipId(&id);
    // An id whose handle is unknown is accepted; a null id is dropped, so the list can end up
    // shorter than the count.
    if (es != Acad::eOk && es != Acad::eUnknownHandle) return es;
    if (!id.isNull()) ids.push_back(id);
  }
  records_ = std::move(ids);
  // The table's membership came from the file, so every name index must be rebuilt.
  ++recordNamesVersion;
  return filer->filerStatus();
}

// --- iterators ---------------------------------------------------------------------------------

AcDbSymbolTableIterator::AcDbSymbolTableIterator(std::vector<AcDbObjectId> ids, bool skipDeleted)
    : ids_(std::move(ids)), skipDeleted_(skipDeleted) {
  // With skipDeleted, starts on the first id that is not erased.
  skip(true);
}

// From the end, pos_ becomes the last index and the skip moves backwards. An empty list gives -1,
// which done() reports at once.
void AcDbSymbolTableIterator::start(bool atBeginning, bool skipDeleted) {
  skipDeleted_ = skipDeleted;
  pos_ = atBeginning ? 0 : static_cast<int>(ids_.size()) - 1;
  skip(atBeginning);
}

// Covers running off either end, so every accessor can check this one condition.
bool AcDbSymbolTableIterator::done() const { return pos_ < 0 || pos_ >= static_cast<int>(ids_.size()); }

// The skip setting is renewed on each step. With ids [A, B erased, C] at A, a forward step with
// skipping lands on C.
void AcDbSymbolTableIterator::step(bool forward, bool skipDeleted) {
  skipDeleted_ = skipDeleted;
  if (done()) return;
  pos_ += forward ? 1 : -1;
  skip(forward);
}

void AcDbSymbolTableIterator::skip(bool forward) {
  while (!done() && skipDeleted_ && ids_[static_cast<size_t>(pos_)].isErased()) pos_ += forward ? 1 : -1;
}

// Gives eInvalidIndex once the iterator is done.
Acad::ErrorStatus AcDbSymbolTableIterator::getRecordId(AcDbObjectId& id) const {
  if (done()) return Acad::eInvalidIndex;
  id = ids_[static_cast<size_t>(pos_)];
  return Acad::eOk;
}

// Opens the current record in the given mode; record stays null when done.
Acad::ErrorStatus AcDbSymbolTableIterator::getRecord(AcDbSymbolTableRecord*& record, AcDb::OpenMode mode,
                                                     bool openErased) const {
  record = nullptr;
  if (done()) return Acad::eInvalidIndex;
  return acdbOpenObject(record, ids_[static_cast<size_t>(pos_)], mode, openErased);
}

// Walks a copy of a block's entity ids, moving and skipping in the same way as the table iterator.
AcDbBlockTableRecordIterator::AcDbBlockTableRecordIterator(std::vector<AcDbObjectId> ids, bool skipDeleted)
    : ids_(std::move(ids)), skipDeleted_(skipDeleted) {
  skip(true);
}

void AcDbBlockTableRecordIterator::start(bool atBeginning, bool skipDeleted) {
  skipDeleted_ = skipDeleted;
  pos_ = atBeginning ? 0 : static_cast<int>(ids_.size()) - 1;
  skip(atBeginning);
}

bool AcDbBlockTableRecordIterator::done() const { return pos_ < 0 || pos_ >= static_cast<int>(ids_.size()); }

void AcDbBlockTableRecordIterator::step(bool forward, bool skipDeleted) {
  skipDeleted_ = skipDeleted;
  if (done()) return;
  pos_ += forward ? 1 : -1;
  skip(forward);
}

void AcDbBlockTableRecordIterator::skip(bool forward) {
  while (!done() && skipDeleted_ && ids_[static_cast<size_t>(pos_)].isErased()) pos_ += forward ? 1 : -1;
}

Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntityId(AcDbObjectId& id) const {
  if (done()) return Acad::eInvalidIndex;
  id = ids_[static_cast<size_t>(pos_)];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntity(AcDbEntity*& entity, AcDb::OpenMode mode,
                                                          bool openErased) const {
  entity = nullptr;
  if (done()) return Acad::eInvalidIndex;
  return acdbOpenObject(entity, ids_[static_cast<size_t>(pos_)], mode, openErased);
}

// --- AcDbBlockTableRecord ------------------------------------------------------------------------

AcDbBlockTableRecord::AcDbBlockTableRecord() = default;
AcDbBlockTableRecord::~AcDbBlockTableRecord() = default;

Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbEntity* entity) {
  AcDbObjectId id;
  return appendAcDbEntity(id, entity);
}

// Checks the entity, the record's write state and database, and residency, then passes the entity
// and database to resolveEntityNames. Its failure aborts the append before anything is stored.
Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbObjectId& id, AcDbEntity* entity) {
  id.setNull();
  if (entity == nullptr) return Acad::eNullEntityPointer;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  AcDbDatabase* db = database();
  if (db == nullptr) return Acad::eNotInDatabase;
  if (entity->isDatabaseResident()) return Acad::eAlreadyInDb;
  if (Acad::ErrorStatus es = qs::db::Internals::resolveEntityNames(entity, db); es != Acad::eOk) return es;
  if (Acad::ErrorStatus es = db->store().add(entity, objectId(), id); es != Acad::eOk) return es;
  entities_.push_back(id);
  // Setting the flag here stops attachToOwner from appending the same id a second time.
  id.slot()->inBlockList = true;
  return Acad::eOk;
}

// The iterator walks a copy of the entity list, handed to the caller as a new object.
Acad::ErrorStatus AcDbBlockTableRecord::newIterator(AcDbBlockTableRecordIterator*& it, bool atBeginning,
                                                    bool skipDeleted) const {
  it = new AcDbBlockTableRecordIterator(entities_, skipDeleted);
  it->start(atBeginning, skipDeleted);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::setOrigin(const AcGePoint3d& p) {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  origin_ = p;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::setComments(const char* text) {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  comments_ = text ? text : "";
  return Acad::eOk;
}

namespace {
// Compares case-insensitively only as many characters as the prefix has, so a name longer than the
// prefix can still match.
bool startsWithName(const std::string& name, const char* prefix) {
  const std::string p(prefix);
  return name.size() >= p.size() && qs::db::sameName(name.substr(0, p.size()), p);
}
}  // namespace

// Any name beginning with either space's name counts, not only an exact match.
bool AcDbBlockTableRecord::isLayout() const {
  return startsWithName(getName(), ACDB_MODEL_SPACE) || startsWithName(getName(), ACDB_PAPER_SPACE);
}

// A leading '*' marks an anonymous block unless the name is a layout's.
bool AcDbBlockTableRecord::isAnonymous() const { return !getName().empty() && getName()[0] == '*' && !isLayout(); }

// Gives false when the attribute definition class is not registered. Erased and unloaded entities
// are skipped.
bool AcDbBlockTableRecord::hasAttributeDefinitions() const {
  const AcRxClass* attdef = acrxFindClass("AcDbAttributeDefinition");
  if (attdef == nullptr) return false;
  // Model space may hold a million entities of a few classes: a run of
  // entities of one class has its class checked once.
  const AcRxClass* lastOther = nullptr;
  for (const AcDbObjectId& id : entities_) {
    const AcDbObject* obj = peek(id);
    if (obj == nullptr || id.isErased()) continue;
    const AcRxClass* cls = obj->isA();
    // lastOther holds the last class found not to derive from the attribute definition class. With
    // 1000 lines followed by an attribute definition, the line class is checked once.
    if (cls == lastOther) continue;
    if (cls != nullptr && cls->isDerivedFrom(attdef)) return true;
    lastOther = cls;
  }
  return false;
}

// Works from a list of blocks still to search, starting with this one. For each target it scans
// every slot in the database for live block references whose filed ids include the target. Each
// reference is added once. Unless directOnly is set, the block owning the reference becomes a new
// target, once per block, and layouts are never followed. For example, with A inserted in B and B
// inserted in model space, the result is the reference in B, then the one in model space. Each
// target costs a full scan of the database.
Acad::ErrorStatus AcDbBlockTableRecord::getBlockReferenceIds(AcDbObjectIdArray& ids, bool directOnly) const {
  ids.removeAll();
  AcDbDatabase* db = database();
  const AcRxClass* refClass = acrxFindClass("AcDbBlockReference");
  if (db == nullptr || refClass == nullptr) return Acad::eOk;
  // A reference names its block through an id in its record; the id filer
  // finds it without knowing the reference class.
  std::set<AcDbObjectId> blocks{objectId()};
  std::vector<AcDbObjectId> pending{objectId()};
  while (!pending.empty()) {
    const AcDbObjectId target = pending.back();
    pending.pop_back();
    // A list is taken instead of forEach, so the loop is unaffected by slots added while it runs.
    for (qs::db::Slot* slot : db->store().slots.inOrder()) {
      const AcDbObject* obj = slot->object.get();
      if (obj == nullptr || slot->erased || !obj->isKindOf(refClass)) continue;
      qs::db::IdCollector refs(db);
      {
        // Access is held only while the reference writes its ids into the collector.
        qs::db::ReadAccess reading(slot);
        obj->dwgOutFields(&refs);
      }
      if (!refs.contains(target)) continue;
      const AcDbObjectId refId(slot);
      if (!ids.contains(refId)) ids.append(refId);
      if (directOnly) continue;
      const auto* owner = AcDbBlockTableRecord::cast(peek(slot->owner));
      if (owner != nullptr && !owner->isLayout() && blocks.insert(slot->owner).second) pending.push_back(slot->owner);
    }
  }
  return Acad::eOk;
}

// Base fields, then origin and comments, in the order dwgInFields reads them.
Acad::ErrorStatus AcDbBlockTableRecord::dwgOutFields(AcDbDwgFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgOutFields(filer); es != Acad::eOk) return es;
  filer->writePoint3d(origin_);
  filer->writeString(comments_);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbBlockTableRecord::dwgInFields(AcDbDwgFiler* filer) {
  if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgInFields(filer); es != Acad::eOk) return es;
  if (Acad::ErrorStatus es = filer->readPoint3d(&origin_); es != Acad::eOk) return es;
  return filer->readString(comments_);
}

Acad::ErrorStatus AcDbBlockTableRecord::dxfOutFields(AcDbDxfFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dxfOutFields(filer); es != Acad::eOk) return es;
  filer->writeSubclassMarker("AcDbBlockTableRecord");
  filer->writeItem(2, getName());
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbBlockTableRecord::dxfInFields(AcDbDxfFiler* filer) {
  if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dxfInFields(filer); es != Acad::eOk) return es;
  filer->atSubclassData("AcDbBlockTableRecord");
  return readItems(filer, [&](const qs::db::DxfValue& v) {
    // The name goes through setName, so an invalid name is not stored, and its status is dropped.
    if (v.code() == 2) setName(v.text().c_str());
  });
}

// --- AcDbLayerTableRecord -----------------------------------------------------------------------

Acad::ErrorStatus AcDbLayerTableRecord::setPlotStyleName(const char* name) {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  plotStyleName_ = name ? name : "";
  return Acad::eOk;
}

// The field order here must match dwgInFields exactly.
Acad::ErrorStatus AcDbLayerTableRecord::dwgOutFields(AcDbDwgFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgOutFields(filer); es != Acad::eOk) return es;
  filer->writeUInt16(color_.colorIndex());
  filer->writeInt32(color_.rgb());
  filer->writeBool(off_);
  filer->writeBool(frozen_);
  filer->writeBool(locked_);
  filer->writeBool(plottable_);
  filer->writeHardPointerId(linetype_);
  filer->writeInt16(static_cast<Adesk::Int16>(lineWeight_));
  filer->writeString(plotStyleName_);
  return filer->filerStatus();
}

// The booleans and the plot style name are read straight into members. Color, linetype and weight
// are applied only after every read has succeeded.
Acad::ErrorStatus AcDbLayerTableRecord::dwgInFields(AcDbDwgFiler* filer) {
  if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgInFields(filer); es != Acad::eOk) return es;
  Adesk::UInt16 index = 7;
  Adesk::Int32 rgb = -1;
  AcDbHardPointerId ltype;
  Adesk::Int16 weight = AcDb::kLnWtByLwDefault;
  if (filer->readUInt16(&index) != Acad::eOk || filer->readInt32(&rgb) != Acad::eOk ||
      filer->readBool(&off_) != Acad::eOk || filer->readBool(&frozen_) != Acad::eOk ||
      filer->readBool(&locked_) != Acad::eOk || filer->readBool(&plottable_) != Acad::eOk) {
    return filer->filerStatus();
  }
  const Acad::ErrorStatus es = filer->readHardPointerId(&ltype);
  // A linetype handle that cannot be resolved is accepted, and the layer keeps whatever id was
  // read.
  if (es != Acad::eOk && es != Acad::eUnknownHandle) return es;
  if (filer->readInt16(&weight) != Acad::eOk || filer->readString(plotStyleName_) != Acad::eOk) {
    return filer->filerStatus();
  }
  color_.setColorIndex(index);
  // A negative rgb means no true color. Otherwise the low three bytes are red, green and blue:
  // 0xFF8000 gives 255, 128, 0.
  if (rgb >= 0) color_.setRGB(static_cast<Adesk::UInt8>(rgb >> 16), static_cast<Adesk::UInt8>(rgb >> 8), static_cast<Adesk::UInt8>(rgb));
  linetype_ = ltype;
  lineWeight_ = static_cast<AcDb::LineWeight>(weight);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbLayerTableRecord::dxfOutFields(AcDbDxfFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dxfOutFields(filer); es != Acad::eOk) return es;
  filer->writeSubclassMarker("AcDbLayerTableRecord");
  filer->writeItem(2, getName());
  // Bit 1 marks a frozen layer and bit 4 a locked one; dxfInFields decodes the same bits.
  filer->writeItem(70, (frozen_ ? 1 : 0) | (locked_ ? 4 : 0));
  writeColor(filer, color_, off_);
  // A null linetype is written under the name "Continuous".
  filer->writeItem(6, linetype_.isNull() ? std::string("Continuous") : nameOf(linetype_));
  // Written only when the layer does not plot, so a missing 290 reads back as plottable.
  if (!plottable_) filer->writeBool(290, false);
  filer->writeItem(370, static_cast<int>(lineWeight_));
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbLayerTableRecord::dxfInFields(AcDbDxfFiler* filer) {
  if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dxfInFields(filer); es != Acad::eOk) return es;
  filer->atSubclassData("AcDbLayerTableRecord");
  AcDbDatabase* db = filer->database();
  int rgb = -1;
  // Each group code sets one field; unknown codes are ignored.
  const Acad::ErrorStatus es = readItems(filer, [&](const qs::db::DxfValue& v) {
    switch (v.code()) {
      case 2: setName(v.text().c_str()); break;
      case 70:
        frozen_ = (v.integer() & 1) != 0;
        locked_ = (v.integer() & 4) != 0;
        break;
      case 62:
        // A negative index means the layer is off: -3 gives off with index 3.
        off_ = v.integer() < 0;
        color_.setColorIndex(static_cast<Adesk::UInt16>(std::abs(v.integer())));
        break;
      case 420: rgb = v.integer(); break;
      case 6:
        // The linetype is found by name in the database's linetype table; an unknown name leaves a
        // null id.
        if (db != nullptr) linetype_ = recordByName(db, db->linetypeTableId(), v.text());
        break;
      case 290: plottable_ = v.integer() != 0; break;
      case 370: lineWeight_ = static_cast<AcDb::LineWeight>(v.integer()); break;
      default: break;
    }
  });
  // Applied after the loop, so a true color wins over group 62 in whichever order the two appear.
  if (rgb >= 0) color_.setRGB(static_cast<Adesk::UInt8>(rgb >> 16), static_cast<Adesk::UInt8>(rgb >> 8), static_cast<Adesk::UInt8>(rgb));
  return es;
}

// --- AcDbLinetypeTableRecord ------------------------------------------------------------------

Acad::ErrorStatus AcDbLinetypeTableRecord::setComments(const char* text) {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  comments_ = text ? text : "";
  return Acad::eOk;
}

// Adds the absolute value of every dash: 0.5 and -0.25 give 0.75.
double AcDbLinetypeTableRecord::patternLength() const {
  double total = 0.0;
  for (double d : dashes_) total += std::abs(d);
  return total;
}

Acad::ErrorStatus AcDbLinetypeTableRecord::dwgOutFields(AcDbDwgFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgOutFields(filer); es != Acad::eOk) return es;
  filer->writeString(comments_);
  filer->writeUInt32(static_cast<Adesk::UInt32>(dashes_.size()));
  for (double d : dashes_) filer->writeDouble(d);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbLinetypeTableRecord::dwgInFields(AcDbDwgFiler* filer) {
  if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgInFields(filer); es != Acad::eOk) return es;
  Adesk::UInt32 n = 0;
  if (filer->readString(comments_) != Acad::eOk || filer->readUInt32(&n) != Acad::eOk) return filer->filerStatus();
  // The count comes from the record: the dashes that follow are what counts,
  // so a damaged count ends the record instead of sizing a huge vector.
  std::vector<double> dashes;
  for (Adesk::UInt32 i = 0; i < n; ++i) {
    double d = 0.0;
    if (Acad::ErrorStatus es = filer->readDouble(&d); es != Acad::eOk) return es;
    dashes.push_back(d);
  }
  // The dashes are replaced only when every one has been read.
  dashes_ = std::move(dashes);
  return filer->filerStatus();
}

// The count and the total length are derived from dashes_, so the two can never disagree with the
// dashes that follow.
Acad::ErrorStatus AcDbLinetypeTableRecord::dxfOutFields(AcDbDxfFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dxfOutFields(filer); es != Acad::eOk) return es;
  filer->writeSubclassMarker("AcDbLinetypeTableRecord");
  filer->writeItem(2, getName());
  filer->writeItem(70, 0);
  filer->writeItem(3, comments_);
  filer->writeItem(72, 65);
  // numDashes() is written as the count, and one 49 and 74 pair follows for each dash.
  filer->writeItem(73, numDashes());
  filer->writeItem(40, patternLength());
  for (double d : dashes_) {
    filer->writeItem(49, d);
    filer->writeItem(74, 0);
  }
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbLinetypeTableRecord::dxfInFields(AcDbDxfFiler* filer) {
  if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dxfInFields(filer); es != Acad::eOk) return es;
  filer->atSubclassData("AcDbLinetypeTableRecord");
  std::vector<double> dashes;
  // Groups 40 and 73 are not read; the count and length come from the 49 items themselves.
  const Acad::ErrorStatus es = readItems(filer, [&](const qs::db::DxfValue& v) {
    switch (v.code()) {
      case 2: setName(v.text().c_str()); break;
      case 3: comments_ = v.text(); break;
      case 49: dashes.push_back(v.real()); break;
      default: break;
    }
  });
  // The dashes are replaced even when readItems returns an error.
  dashes_ = std::move(dashes);
  return es;
}

// --- AcDbTextStyleTableRecord -------------------------------------------------------------------

#define QS_CHECKED_SET(METHOD, TYPE, FIELD, VALUE)            \
  Acad::ErrorStatus AcDbTextStyleTableRecord::METHOD(TYPE v) { \
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;     \
    FIELD = VALUE;                                            \
    return Acad::eOk;                                         \
  }
// Each setter needs write access; a null string is stored as empty. The doubles are stored without
// any range check.
QS_CHECKED_SET(setFileName, const char*, fileName_, v ? v : "")
QS_CHECKED_SET(setBigFontFileName, const char*, bigFontFileName_, v ? v : "")
QS_CHECKED_SET(setTextSize, double, textSize_, v)
QS_CHECKED_SET(setXScale, double, xScale_, v)
QS_CHECKED_SET(setObliquingAngle, double, oblique_, v)
QS_CHECKED_SET(setPriorSize, double, priorSize_, v)
#undef QS_CHECKED_SET

Acad::ErrorStatus AcDbTextStyleTableRecord::dwgOutFields(AcDbDwgFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgOutFields(filer); es != Acad::eOk) return es;
  filer->writeString(fileName_);
  filer->writeString(bigFontFileName_);
  filer->writeDouble(textSize_);
  filer->writeDouble(xScale_);
  filer->writeDouble(oblique_);
  filer->writeDouble(priorSize_);
  return filer->filerStatus();
}

// The result of each read is ignored; only the filer's final status tells of a failure.
Acad::ErrorStatus AcDbTextStyleTableRecord::dwgInFields(AcDbDwgFiler* filer) {
  if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgInFields(filer); es != Acad::eOk) return es;
  filer->readString(fileName_);
  filer->readString(bigFontFileName_);
  filer->readDouble(&textSize_);
  filer->readDouble(&xScale_);
  filer->readDouble(&oblique_);
  filer->readDouble(&priorSize_);
  return filer->filerStatus();
}

// The obliquing angle is kept in radians: 0.2618 is written as about 15.
Acad::ErrorStatus AcDbTextStyleTableRecord::dxfOutFields(AcDbDxfFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dxfOutFields(filer); es != Acad::eOk) return es;
  filer->writeSubclassMarker("AcDbTextStyleTableRecord");
  filer->writeItem(2, getName());
  filer->writeItem(70, 0);
  filer->writeItem(40, textSize_);
  filer->writeItem(41, xScale_);
  filer->writeItem(50, oblique_ * 180.0 / kPi);  // degrees in drawing files
  filer->writeItem(71, 0);
  filer->writeItem(42, priorSize_);
  filer->writeItem(3, fileName_);
  filer->writeItem(4, bigFontFileName_);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbTextStyleTableRecord::dxfInFields(AcDbDxfFiler* filer) {
  if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dxfInFields(filer); es != Acad::eOk) return es;
  filer->atSubclassData("AcDbTextStyleTableRecord");
  return readItems(filer, [&](const qs::db::DxfValue& v) {
    switch (v.code()) {
      case 2: setName(v.text().c_str()); break;
      case 40: textSize_ = v.real(); break;
      case 41: xScale_ = v.real(); break;
      // Converted back to radians, the inverse of the conversion in dxfOutFields.
      case 50: oblique_ = v.real() * kPi / 180.0; break;
      case 42: priorSize_ = v.real(); break;
      case 3: fileName_ = v.text(); break;
      case 4: bigFontFileName_ = v.text(); break;
      default: break;
    }
  });
}

// --- records with a name only -----------------------------------------------------------------

namespace {

// Writes the marker, the name and a zero for group 70.
Acad::ErrorStatus nameOnlyOut(const AcDbSymbolTableRecord& rec, AcDbDxfFiler* filer, const char* marker) {
  filer->writeSubclassMarker(marker);
  filer->writeItem(2, rec.getName());
  filer->writeItem(70, 0);
  return filer->filerStatus();
}

// Reads only the name; every other item in the subclass is ignored.
Acad::ErrorStatus nameOnlyIn(AcDbSymbolTableRecord& rec, AcDbDxfFiler* filer, const char* marker) {
  filer->atSubclassData(marker);
  return readItems(filer, [&](const qs::db::DxfValue& v) {
    if (v.code() == 2) rec.setName(v.text().c_str());
  });
}

}  // namespace

// The stringized class name serves as each record's subclass marker, for both writing and reading.
#define QS_NAME_ONLY_RECORD(CLASS)                                                       \
  Acad::ErrorStatus CLASS::dxfOutFields(AcDbDxfFiler* filer) const {                     \
    if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dxfOutFields(filer); es != Acad::eOk) return es; \
    return nameOnlyOut(*this, filer, #CLASS);                                            \
  }                                                                                      \
  Acad::ErrorStatus CLASS::dxfInFields(AcDbDxfFiler* filer) {                            \
    if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dxfInFields(filer); es != Acad::eOk) return es; \
    return nameOnlyIn(*this, filer, #CLASS);                                             \
  }
QS_NAME_ONLY_RECORD(AcDbRegAppTableRecord)
QS_NAME_ONLY_RECORD(AcDbDimStyleTableRecord)
QS_NAME_ONLY_RECORD(AcDbUCSTableRecord)
#undef QS_NAME_ONLY_RECORD

// --- AcDbViewTableRecord ------------------------------------------------------------------------

Acad::ErrorStatus AcDbViewTableRecord::dxfOutFields(AcDbDxfFiler* filer) const {
  // Only height, center and width come from the record; the other items are fixed values, and
  // dxfInFields reads back only 2, 10, 40 and 41.
  if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dxfOutFields(filer); es != Acad::eOk) return es;
  filer->writeSubclassMarker("AcDbViewTableRecord");
  filer->writeItem(2, getName());
  filer->writeItem(70, 0);
  filer->writeItem(40, height_);
  filer->writeItem(10, center_);
  filer->writeItem(41, width_);
  filer->writeItem(11, AcGePoint3d(0.0, 0.0, 1.0));
  filer->writeItem(12, AcGePoint3d(0.0, 0.0, 0.0));
  filer->writeItem(42, 50.0);
  filer->writeItem(43, 0.0);
  filer->writeItem(44, 0.0);
  filer->writeItem(50, 0.0);
  filer->writeItem(71, 0);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbViewTableRecord::dxfInFields(AcDbDxfFiler* filer) {
  if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dxfInFields(filer); es != Acad::eOk) return es;
  filer->atSubclassData("AcDbViewTableRecord");
  return readItems(filer, [&](const qs::db::DxfValue& v) {
    switch (v.code()) {
      case 2: setName(v.text().c_str()); break;
      // The point's z value is dropped.
      case 10: center_ = v.point().convert2d(); break;
      case 40: height_ = v.real(); break;
      case 41: width_ = v.real(); break;
      default: break;
    }
  });
}

// --- AcDbViewportTableRecord ----------------------------------------------------------------------

Acad::ErrorStatus AcDbViewportTableRecord::dxfOutFields(AcDbDxfFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dxfOutFields(filer); es != Acad::eOk) return es;
  filer->writeSubclassMarker("AcDbViewportTableRecord");
  filer->writeItem(2, getName());
  filer->writeItem(70, 0);
  filer->writeItem(10, AcGePoint2d(0.0, 0.0));
  filer->writeItem(11, AcGePoint2d(1.0, 1.0));
  filer->writeItem(12, center_);
  filer->writeItem(13, AcGePoint2d(0.0, 0.0));
  filer->writeItem(14, AcGePoint2d(0.5, 0.5));
  filer->writeItem(15, AcGePoint2d(0.5, 0.5));
  filer->writeItem(16, AcGePoint3d(0.0, 0.0, 1.0));
  filer->writeItem(17, AcGePoint3d(0.0, 0.0, 0.0));
  filer->writeItem(40, height_);
  // Group 41 holds width over height, or 1.0 when the height is not positive, which avoids a
  // division by zero: width 20 and height 10 give 2.
  filer->writeItem(41, height_ > 0.0 ? width_ / height_ : 1.0);
  filer->writeItem(42, 50.0);
  filer->writeItem(43, 0.0);
  filer->writeItem(44, 0.0);
  filer->writeItem(50, 0.0);
  filer->writeItem(51, 0.0);
  filer->writeItem(71, 0);
  filer->writeItem(72, 1000);
  filer->writeItem(73, 1);
  filer->writeItem(74, 3);
  filer->writeItem(75, 0);
  filer->writeItem(76, 0);
  filer->writeItem(77, 0);
  filer->writeItem(78, 0);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbViewportTableRecord::dxfInFields(AcDbDxfFiler* filer) {
  if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dxfInFields(filer); es != Acad::eOk) return es;
  filer->atSubclassData("AcDbViewportTableRecord");
  // The aspect is applied after the loop, so groups 40 and 41 may come in either order. Height 10
  // and aspect 2 give width 20; a missing or non-positive aspect leaves the width unchanged.
  double aspect = 0.0;
  const Acad::ErrorStatus es = readItems(filer, [&](const qs::db::DxfValue& v) {
    switch (v.code()) {
      case 2: setName(v.text().c_str()); break;
      case 12: center_ = v.point().convert2d(); break;
      case 40: height_ = v.real(); break;
      case 41: aspect = v.real(); break;
      default: break;
    }
  });
  if (aspect > 0.0) width_ = height_ * aspect;
  return es;
}
