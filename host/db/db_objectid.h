// Object ids: how everything in a drawing refers to a database-resident
// object. An id stays valid while its database lives, even after the object
// is erased; entity names (two 64-bit words) are the LISP face of ids.
#pragma once

#include <cstdint>

#include "db/db_types.h"
#include "lisp/ads.h"

class AcDbDatabase;
class AcDbObject;
class AcDbEntity;
class AcRxClass;

namespace qs::db {
struct Slot;  // the database's record of one object; see db_slot.h
}

class AcDbObjectId {
 public:
  AcDbObjectId() = default;
  explicit AcDbObjectId(qs::db::Slot* s) : slot_(s) {}
  static const AcDbObjectId kNull;

  bool isNull() const { return slot_ == nullptr; }
  // Not null and its object exists (erased or not).
  bool isValid() const;
  bool isErased() const;
  AcDbHandle handle() const;
  AcDbDatabase* database() const;
  AcRxClass* objectClass() const;
  void setNull() { slot_ = nullptr; }

  bool operator==(const AcDbObjectId& o) const { return slot_ == o.slot_; }
  bool operator!=(const AcDbObjectId& o) const { return slot_ != o.slot_; }
  bool operator<(const AcDbObjectId& o) const { return slot_ < o.slot_; }

  qs::db::Slot* slot() const { return slot_; }

 private:
  qs::db::Slot* slot_ = nullptr;
};

// Reference kinds: the same id, telling the filers how the reference is kept
// (a hard pointer keeps its object alive through a purge; ownership ids make
// the object part of its owner's clone).
class AcDbSoftPointerId : public AcDbObjectId {
 public:
  using AcDbObjectId::AcDbObjectId;
  AcDbSoftPointerId() = default;
  AcDbSoftPointerId(const AcDbObjectId& id) : AcDbObjectId(id) {}  // NOLINT: implicit like the platform's
};
class AcDbHardPointerId : public AcDbObjectId {
 public:
  using AcDbObjectId::AcDbObjectId;
  AcDbHardPointerId() = default;
  AcDbHardPointerId(const AcDbObjectId& id) : AcDbObjectId(id) {}  // NOLINT
};
class AcDbSoftOwnershipId : public AcDbObjectId {
 public:
  using AcDbObjectId::AcDbObjectId;
  AcDbSoftOwnershipId() = default;
  AcDbSoftOwnershipId(const AcDbObjectId& id) : AcDbObjectId(id) {}  // NOLINT
};
class AcDbHardOwnershipId : public AcDbObjectId {
 public:
  using AcDbObjectId::AcDbObjectId;
  AcDbHardOwnershipId() = default;
  AcDbHardOwnershipId(const AcDbObjectId& id) : AcDbObjectId(id) {}  // NOLINT
};

using AcDbObjectIdArray = AcArray<AcDbObjectId>;

// Entity names: word 0 is the object's serial number in this process, word 1
// its database's. A name whose object or database is gone converts to no id.
Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name);
Acad::ErrorStatus acdbGetAdsName(ads_name name, AcDbObjectId id);

// Opening: kForRead may be shared (up to 256 readers); kForWrite is exclusive
// and fails with eOnLockedLayer for an entity on a locked layer; an erased
// object opens only with openErased. Every successful open is matched by
// close() on the object.
Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false);
Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& ent, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false);

// acdbOpenObject<T> (open and cast in one call) is in db_object.h.
