// The database's bookkeeping of its objects: one Slot per handle, owning the
// object and holding what is not part of the object's own fields (owner,
// erased flag, open state, entity-name serial). Ids are pointers to slots, so
// an id stays usable while its database lives, whatever happens to the object.
//
// This is the interface of the database layer to the drawing-file reader and
// to the undo machinery; plug-ins never see it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <memory>

#include "db/db_database.h"
#include "db/db_repairs.h"
#include "db/db_slot_table.h"

namespace qs::db {

// The small fields come last, packed together: a drawing has a slot per
// object, a million of them in a large one.
struct Slot {
  AcDbDatabase* database = nullptr;
  AcDbHandle handle;
  // Null for a placeholder: a handle referred to before its object was read.
  std::unique_ptr<AcDbObject> object;
  AcDbObjectId owner;
  // Word 0 of the entity name; unique in the process.
  std::int64_t serial = 0;
  int readers = 0;
  bool erased = false;
  bool writer = false;
  // Set when the object was added in this session and not closed yet.
  bool isNew = false;
  // Set once the entity is in its block's entity list, so attaching it again
  // costs nothing instead of a search of the whole list (a block's list only
  // grows: erased entities stay in it).
  bool inBlockList = false;
};

constexpr int kMaxReaders = 256;

// The process-wide table from entity-name serials to slots. Serials are never
// reused, so a name of an object whose database is gone stays invalid.
std::int64_t newSerial();
void registerSlot(Slot* slot);
void unregisterSlot(const Slot* slot);

// Access to the private parts of the database classes for the database
// layer's own code (clone, insert, readers).
class Internals {
 public:
  // Adds a resident id to the list of its owner (a block's entities, a
  // table's records) when the owner is a block or a table.
  static void attachToOwner(AcDbObjectId id);
  // Resolves an entity's pending layer and linetype names in a database.
  static Acad::ErrorStatus resolveEntityNames(AcDbEntity* entity, AcDbDatabase* db);
};

// Lets the database layer read an object that nobody has open (to copy it,
// to look for references), as if it were open for read for the scope.
class ReadAccess {
 public:
  explicit ReadAccess(Slot* slot) : slot_(slot && slot->readers == 0 && !slot->writer ? slot : nullptr) {
    if (slot_ != nullptr) ++slot_->readers;
  }
  ~ReadAccess() {
    if (slot_ != nullptr) --slot_->readers;
  }
  ReadAccess(const ReadAccess&) = delete;
  ReadAccess& operator=(const ReadAccess&) = delete;

 private:
  Slot* slot_;
};

// True for an entity whose layer is locked (it cannot be opened for write).
bool isOnLockedLayer(const AcDbObject* obj);

// Case-insensitive comparison of names (symbol tables, applications,
// dictionary keys); ASCII letters only, as names are compared in drawings.
bool sameName(const std::string& a, const std::string& b);

}  // namespace qs::db

struct AcDbDatabase::Store {
  explicit Store(AcDbDatabase* owner);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  AcDbDatabase* db;
  std::int64_t serial;  // word 1 of the entity names of this database's objects
  qs::db::SlotTable slots;
  AcDbHandle handseed{1};

  AcDbObjectId blockTable, layerTable, textStyleTable, linetypeTable, viewTable, ucsTable, viewportTable,
      regAppTable, dimStyleTable, namedObjects;
  AcDbObjectId modelSpace, paperSpace, layerZero, byLayer, byBlock, continuous;
  // What the last read of a file mended, and the file's sections kept as read.
  std::vector<qs::db::Repair> repairs;
  std::vector<qs::db::KeptSection> keptSections;
  // The handles of the plot style placeholders of the last file, by name in
  // upper case. Placeholders are made up again on each save and take these.
  std::map<std::string, qs::db::FileHandle> plotStylePlaceholders;

  qs::db::Slot* find(const AcDbHandle& h) const;
  // A new empty slot: under the next free handle, or under h (a placeholder
  // for a handle referred to before its object is read). Returns the slot
  // that already has that handle when there is one.
  qs::db::Slot* reserve(const AcDbHandle& h = AcDbHandle());
  // Makes an object resident in an empty slot; the object is left open for
  // write. eHandleInUse when the slot already holds an object.
  Acad::ErrorStatus fill(qs::db::Slot* slot, AcDbObject* obj, AcDbObjectId owner);
  // reserve + fill: the object becomes resident under a new handle (or h).
  Acad::ErrorStatus add(AcDbObject* obj, AcDbObjectId owner, AcDbObjectId& id,
                        const AcDbHandle& h = AcDbHandle());
  // Moves the handle seed above h and keeps $HANDSEED in step.
  void bumpHandseed(const AcDbHandle& h);
};
