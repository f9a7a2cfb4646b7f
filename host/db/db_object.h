// AcDbObject: anything stored in a drawing database. Objects are reached
// through ids and opened for read or write; the database owns the memory of
// a resident object, so callers close() what they opened and never delete it.
// An object not (yet) in a database belongs to whoever created it.
#pragma once

#include <memory>
#include <string>

#include "db/db_filer.h"
#include "db/db_objectid.h"
#include "db/db_types.h"
#include "rx/rx_object.h"

class AcDbAuditInfo;
class AcDbIdMapping;

namespace qs::db {
class Internals;  // the database layer's access to private parts; see db_slot.h
}

class AcDbObject : public AcRxObject {
  QS_RX_DECLARE_MEMBERS(AcDbObject)
 public:
  AcDbObject();
  ~AcDbObject() override;
  AcDbObject(const AcDbObject&) = delete;
  AcDbObject& operator=(const AcDbObject&) = delete;

  // --- identity -------------------------------------------------------------
  AcDbObjectId objectId() const;
  AcDbObjectId ownerId() const;
  Acad::ErrorStatus setOwnerId(AcDbObjectId owner);
  AcDbHandle handle() const;
  AcDbDatabase* database() const;
  bool isDatabaseResident() const { return slot_ != nullptr; }

  // --- open state -----------------------------------------------------------
  bool isReadEnabled() const;
  bool isWriteEnabled() const;
  bool isNotifyEnabled() const { return false; }
  bool isErased() const;
  bool isNewObject() const;
  Acad::ErrorStatus upgradeOpen();
  Acad::ErrorStatus downgradeOpen();
  // Ends one open (read or write). For an object not in a database this does
  // nothing: its creator deletes it.
  Acad::ErrorStatus close();
  // Checks the open state before a read or a change. A change to a resident
  // object opened for write first records its state for UNDO.
  void assertReadEnabled() const;
  void assertWriteEnabled(bool autoUndo = true, bool recordModified = true);

  // --- erasing --------------------------------------------------------------
  // Erases (or with false un-erases) an object opened for write; calls
  // subErase first, which may refuse. An object not in a database yet (one
  // whose record is being read from a file, say) keeps the wish and enters
  // its database erased.
  Acad::ErrorStatus erase(bool erasing = true);
  virtual Acad::ErrorStatus subErase(bool erasing);

  // --- extended data ----------------------------------------------------------
  // The extended data of one application (or all with null): a chain that
  // starts with group 1001 and the application name. Null when there is
  // none. The caller releases it.
  virtual resbuf* xData(const char* appName = nullptr) const;
  // Replaces the extended data of every application named in the chain
  // (group 1001 items). An application without data items is removed.
  // Fails with eInvalidInput when an application is not registered in the
  // object's database.
  virtual Acad::ErrorStatus setXData(const resbuf* xdata);

  // --- filing -----------------------------------------------------------------
  // Subclasses call the parent's version first, then file their own fields.
  virtual Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer);
  virtual Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const;
  virtual Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer);
  virtual Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const;
  virtual Acad::ErrorStatus audit(AcDbAuditInfo* info);

  // --- copies -----------------------------------------------------------------
  // A new object of the same class with the same fields, made through the
  // copy filer; not in any database.
  virtual AcRxObject* clone() const;

  // For the database layer: the slot that makes this object resident.
  qs::db::Slot* slot() const { return slot_; }
  void setSlot(qs::db::Slot* s) { slot_ = s; }
  // Whether the object asked to be erased before it was in a database.
  bool erasedBeforeResident() const { return erasedBeforeResident_; }

 private:
  qs::db::Slot* slot_ = nullptr;
  AcDbObjectId ownerWhileNotResident_;
  // Extended data: kept as one chain per application, in the order set.
  struct XData;
  std::unique_ptr<XData> xdata_;
  // Last, so that a subclass's first small field can share its word.
  bool erasedBeforeResident_ = false;
};

template <class T>
Acad::ErrorStatus acdbOpenObject(T*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false) {
  obj = nullptr;
  AcDbObject* raw = nullptr;
  Acad::ErrorStatus es = acdbOpenAcDbObject(raw, id, mode, openErased);
  if (es != Acad::eOk) return es;
  obj = T::cast(raw);
  if (obj == nullptr) {
    raw->close();
    return Acad::eNotThatKindOfClass;
  }
  return Acad::eOk;
}
