#include "db/db_object.h"

#include <vector>

#include "db/db_resbuf.h"
#include "db/db_slot.h"
#include "db/dxf_items.h"
#include "db/record_filer.h"

QS_RX_DEFINE_MEMBERS(AcDbObject, AcRxObject, "", nullptr)

// Extended data per application, in the order the applications were first
// given; the chain holds the data items after the 1001 item.
struct AcDbObject::XData {
  struct App {
    std::string name;
    qs::db::RbChain items;
  };
  std::vector<App> apps;
};

AcDbObject::AcDbObject() = default;
AcDbObject::~AcDbObject() = default;

// --- identity -------------------------------------------------------------------

AcDbObjectId AcDbObject::objectId() const { return AcDbObjectId(slot_); }
AcDbObjectId AcDbObject::ownerId() const { return slot_ ? slot_->owner : ownerWhileNotResident_; }

Acad::ErrorStatus AcDbObject::setOwnerId(AcDbObjectId owner) {
  if (slot_ != nullptr) {
    slot_->owner = owner;
  } else {
    ownerWhileNotResident_ = owner;
  }
  return Acad::eOk;
}

AcDbHandle AcDbObject::handle() const { return slot_ ? slot_->handle : AcDbHandle(); }
AcDbDatabase* AcDbObject::database() const { return slot_ ? slot_->database : nullptr; }

// --- open state -------------------------------------------------------------------

bool AcDbObject::isReadEnabled() const { return slot_ == nullptr || slot_->readers > 0 || slot_->writer; }
bool AcDbObject::isWriteEnabled() const { return slot_ == nullptr || slot_->writer; }
bool AcDbObject::isErased() const { return slot_ != nullptr && slot_->erased; }
bool AcDbObject::isNewObject() const { return slot_ == nullptr || slot_->isNew; }

Acad::ErrorStatus AcDbObject::upgradeOpen() {
  if (slot_ == nullptr) return Acad::eOk;
  if (slot_->writer) return Acad::eWasOpenForWrite;
  if (slot_->readers == 0) return Acad::eNotOpenForRead;
  if (slot_->readers > 1) return Acad::eWasOpenForRead;
  if (qs::db::isOnLockedLayer(this)) return Acad::eOnLockedLayer;
  slot_->readers = 0;
  slot_->writer = true;
  if (slot_->database->recordForUndo) slot_->database->recordForUndo(this);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::downgradeOpen() {
  if (slot_ == nullptr) return Acad::eOk;
  if (!slot_->writer) return Acad::eNotOpenForWrite;
  slot_->writer = false;
  slot_->isNew = false;
  slot_->readers = 1;
  slot_->database->noteChange();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::close() {
  if (slot_ == nullptr) return Acad::eOk;
  if (slot_->writer) {
    slot_->writer = false;
    slot_->isNew = false;
    slot_->database->noteChange();
    return Acad::eOk;
  }
  if (slot_->readers > 0) {
    --slot_->readers;
    return Acad::eOk;
  }
  return Acad::eNotOpenForRead;
}

// Touching a resident object that is not open is a fault of the caller that
// would corrupt the drawing or its undo record; like the platform, the host
// stops rather than carry on with it.
void AcDbObject::assertReadEnabled() const {
  if (slot_ != nullptr && slot_->readers == 0 && !slot_->writer) {
    acrx_abort("%s (handle %s) read while not open", isA()->name(), slot_->handle.text().c_str());
  }
}

void AcDbObject::assertWriteEnabled(bool, bool) {
  if (slot_ != nullptr && !slot_->writer) {
    acrx_abort("%s (handle %s) changed while not open for write", isA()->name(), slot_->handle.text().c_str());
  }
}

// --- erasing -----------------------------------------------------------------------

Acad::ErrorStatus AcDbObject::erase(bool erasing) {
  if (slot_ == nullptr) {
    erasedBeforeResident_ = erasing;
    return Acad::eOk;
  }
  if (!slot_->writer) return Acad::eNotOpenForWrite;
  if (erasing == slot_->erased) return erasing ? Acad::eWasErased : Acad::eOk;
  if (Acad::ErrorStatus es = subErase(erasing); es != Acad::eOk) return es;
  slot_->erased = erasing;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::subErase(bool) { return Acad::eOk; }

// --- extended data --------------------------------------------------------------------

namespace {

bool isXDataCode(int code) {
  return (code >= 1000 && code <= 1005) || (code >= 1010 && code <= 1013) || (code >= 1040 && code <= 1042) ||
         code == 1070 || code == 1071;
}

bool appRegistered(AcDbDatabase* db, const std::string& name) {
  const qs::db::Slot* s = db->store().regAppTable.slot();
  if (s == nullptr || s->object == nullptr) return false;
  return static_cast<const AcDbSymbolTable*>(s->object.get())->has(name.c_str());
}

}  // namespace

resbuf* AcDbObject::xData(const char* appName) const {
  if (!xdata_) return nullptr;
  resbuf* head = nullptr;
  resbuf** tail = &head;
  for (const XData::App& app : xdata_->apps) {
    if (appName != nullptr && !qs::db::sameName(app.name, appName)) continue;
    resbuf* name = acutNewRb(1001);
    name->resval.rstring = new char[app.name.size() + 1];
    app.name.copy(name->resval.rstring, app.name.size());
    name->resval.rstring[app.name.size()] = '\0';
    name->rbnext = qs::db::copyResbufChain(app.items.get());
    *tail = name;
    for (tail = &name->rbnext; *tail != nullptr; tail = &(*tail)->rbnext) {
    }
  }
  return head;
}

Acad::ErrorStatus AcDbObject::setXData(const resbuf* xdata) {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (xdata == nullptr) return Acad::eOk;
  // Check the whole chain first so a rejected chain changes nothing.
  struct Group {
    std::string name;
    const resbuf* first;
    const resbuf* end;
  };
  std::vector<Group> groups;
  for (const resbuf* p = xdata; p != nullptr;) {
    if (p->restype != 1001 || p->resval.rstring == nullptr || *p->resval.rstring == '\0') return Acad::eInvalidInput;
    Group g{p->resval.rstring, p->rbnext, nullptr};
    const resbuf* q = p->rbnext;
    for (; q != nullptr && q->restype != 1001; q = q->rbnext) {
      if (!isXDataCode(q->restype)) return Acad::eInvalidInput;
    }
    g.end = q;
    if (AcDbDatabase* db = database(); db != nullptr && !appRegistered(db, g.name)) return Acad::eInvalidInput;
    groups.push_back(g);
    p = q;
  }
  if (!xdata_) xdata_ = std::make_unique<XData>();
  auto& apps = xdata_->apps;
  for (const Group& g : groups) {
    auto it = std::find_if(apps.begin(), apps.end(), [&](const XData::App& a) { return qs::db::sameName(a.name, g.name); });
    if (g.first == g.end) {
      if (it != apps.end()) apps.erase(it);
      continue;
    }
    qs::db::RbChain items(qs::db::copyResbufChain(g.first, g.end));
    if (it != apps.end()) {
      it->items = std::move(items);
    } else {
      apps.push_back({g.name, std::move(items)});
    }
  }
  return Acad::eOk;
}

// --- filing ----------------------------------------------------------------------------

Acad::ErrorStatus AcDbObject::dwgOutFields(AcDbDwgFiler* filer) const {
  filer->writeSoftPointerId(ownerId());
  // Drawing files carry extended data in their own groups; every other
  // record (copies, clones, undo) must carry it itself.
  if (filer->filerType() != AcDb::kFileFiler) {
    const Adesk::UInt32 n = xdata_ ? static_cast<Adesk::UInt32>(xdata_->apps.size()) : 0;
    filer->writeUInt32(n);
    for (Adesk::UInt32 i = 0; i < n; ++i) {
      filer->writeString(xdata_->apps[i].name);
      if (Acad::ErrorStatus es = qs::db::writeResbufChain(filer, xdata_->apps[i].items.get()); es != Acad::eOk) {
        return es;
      }
    }
  }
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbObject::dwgInFields(AcDbDwgFiler* filer) {
  AcDbSoftPointerId owner;
  Acad::ErrorStatus es = filer->readSoftPointerId(&owner);
  if (es != Acad::eOk && es != Acad::eUnknownHandle) return es;
  if (!owner.isNull()) setOwnerId(owner);
  if (filer->filerType() != AcDb::kFileFiler) {
    Adesk::UInt32 n = 0;
    if ((es = filer->readUInt32(&n)) != Acad::eOk) return es;
    auto data = std::make_unique<XData>();
    for (Adesk::UInt32 i = 0; i < n; ++i) {
      XData::App app;
      if ((es = filer->readString(app.name)) != Acad::eOk) return es;
      if ((es = qs::db::readResbufChain(filer, app.items)) != Acad::eOk) return es;
      data->apps.push_back(std::move(app));
    }
    xdata_ = n > 0 ? std::move(data) : nullptr;
  }
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbObject::dxfOutFields(AcDbDxfFiler* filer) const {
  if (slot_ != nullptr) filer->writeItem(5, slot_->handle.text());
  if (!ownerId().isNull()) filer->writeItem(330, ownerId());
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbObject::dxfInFields(AcDbDxfFiler* filer) {
  // The handle belongs to the reader that places the object; the owner is
  // taken when it names an object; reactor groups {...} are skipped.
  qs::db::DxfValue rb;
  while (!filer->atEOF()) {
    if (rb.read(filer) != Acad::eOk) break;
    const int code = rb.code();
    if (code == 330) {
      AcDbObjectId owner;
      if (acdbGetObjectId(owner, rb->resval.rlname) == Acad::eOk && !owner.isNull()) setOwnerId(owner);
    } else if (code == 102) {
      if (rb.text().empty() || rb.text()[0] != '{') continue;
      while (!filer->atEOF() && rb.read(filer) == Acad::eOk && rb.code() != 102) {
      }
    } else if (code != 5) {
      filer->pushBackItem();
      break;
    }
  }
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbObject::audit(AcDbAuditInfo*) { return Acad::eOk; }

// --- copies ------------------------------------------------------------------------------

AcRxObject* AcDbObject::clone() const {
  const AcRxClass* cls = isA();
  if (cls == nullptr || cls->constructor() == nullptr) return nullptr;
  AcRxObject* made = cls->create();
  AcDbObject* copy = AcDbObject::cast(made);
  if (copy == nullptr) {
    delete made;
    return nullptr;
  }
  qs::db::RecordFiler out(database(), AcDb::kCopyFiler);
  Acad::ErrorStatus es = dwgOutFields(&out);
  if (es == Acad::eOk) {
    qs::db::RecordFiler in(database(), out.bytes(), AcDb::kCopyFiler);
    in.idMap = out.idMap;
    es = copy->dwgInFields(&in);
  }
  if (es != Acad::eOk && es != Acad::eUnknownHandle) {
    delete copy;
    return nullptr;
  }
  return copy;
}
