// Ids, entity names and the open protocol.
#include <array>
#include <memory>
#include <unordered_map>

#include "db/db_slot.h"

const AcDbObjectId AcDbObjectId::kNull;

bool AcDbObjectId::isValid() const { return slot_ != nullptr && slot_->object != nullptr; }
bool AcDbObjectId::isErased() const { return slot_ != nullptr && slot_->erased; }
AcDbHandle AcDbObjectId::handle() const { return slot_ ? slot_->handle : AcDbHandle(); }
AcDbDatabase* AcDbObjectId::database() const { return slot_ ? slot_->database : nullptr; }
AcRxClass* AcDbObjectId::objectClass() const {
  return (slot_ != nullptr && slot_->object != nullptr) ? slot_->object->isA() : nullptr;
}

namespace qs::db {

namespace {

// Serials are handed out in sequence, so the registry is a table of pages of
// consecutive serials; a page goes when its last slot does. A slot costs one
// pointer here rather than a hash-map node.
class SlotRegistry {
 public:
  Slot* find(std::int64_t serial) const {
    auto it = pages_.find(serial >> kPageBits);
    return it == pages_.end() ? nullptr : it->second->slots[index(serial)];
  }
  void set(Slot* slot) {
    auto& page = pages_[slot->serial >> kPageBits];
    if (page == nullptr) page = std::make_unique<Page>();
    Slot*& entry = page->slots[index(slot->serial)];
    if (entry == nullptr) ++page->live;
    entry = slot;
  }
  void remove(const Slot* slot) {
    auto it = pages_.find(slot->serial >> kPageBits);
    if (it == pages_.end()) return;
    Slot*& entry = it->second->slots[index(slot->serial)];
    if (entry != slot) return;
    entry = nullptr;
    if (--it->second->live == 0) pages_.erase(it);
  }

 private:
  static constexpr int kPageBits = 12;
  static std::size_t index(std::int64_t serial) { return static_cast<std::size_t>(serial & ((1 << kPageBits) - 1)); }
  struct Page {
    std::array<Slot*, std::size_t{1} << kPageBits> slots{};
    std::size_t live = 0;
  };
  std::unordered_map<std::int64_t, std::unique_ptr<Page>> pages_;
};

SlotRegistry& slotRegistry() {
  static auto* r = new SlotRegistry();  // outlives every database
  return *r;
}

}  // namespace

std::int64_t newSerial() {
  static std::int64_t next = 0x10000;
  return ++next;
}

void registerSlot(Slot* slot) { slotRegistry().set(slot); }

void unregisterSlot(const Slot* slot) { slotRegistry().remove(slot); }

}  // namespace qs::db

Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name) {
  id.setNull();
  qs::db::Slot* slot = qs::db::slotRegistry().find(name[0]);
  if (slot == nullptr) return Acad::eInvalidAdsName;
  if (slot->database == nullptr || slot->database->store().serial != name[1]) return Acad::eInvalidAdsName;
  id = AcDbObjectId(slot);
  return Acad::eOk;
}

Acad::ErrorStatus acdbGetAdsName(ads_name name, AcDbObjectId id) {
  name[0] = 0;
  name[1] = 0;
  if (id.isNull()) return Acad::eNullObjectId;
  name[0] = id.slot()->serial;
  name[1] = id.slot()->database->store().serial;
  return Acad::eOk;
}

bool qs::db::isOnLockedLayer(const AcDbObject* obj) {
  const AcDbEntity* ent = AcDbEntity::cast(obj);
  if (ent == nullptr) return false;
  const qs::db::Slot* layerSlot = ent->layerId().slot();
  if (layerSlot == nullptr || layerSlot->object == nullptr) return false;
  const auto* layer = AcDbLayerTableRecord::cast(layerSlot->object.get());
  return layer != nullptr && layer->isLocked();
}

bool qs::db::sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
  obj = nullptr;
  if (id.isNull()) return Acad::eNullObjectId;
  qs::db::Slot* slot = id.slot();
  if (slot->object == nullptr) return Acad::eUnknownHandle;
  if (slot->erased && !openErased) return Acad::eWasErased;
  if (mode == AcDb::kForWrite) {
    if (slot->writer) return Acad::eWasOpenForWrite;
    if (slot->readers > 0) return Acad::eWasOpenForRead;
    if (qs::db::isOnLockedLayer(slot->object.get())) return Acad::eOnLockedLayer;
    slot->writer = true;
    if (slot->database->recordForUndo) slot->database->recordForUndo(slot->object.get());
  } else {
    if (slot->writer) return Acad::eWasOpenForWrite;
    if (slot->readers >= qs::db::kMaxReaders) return Acad::eAtMaxReaders;
    ++slot->readers;
  }
  obj = slot->object.get();
  return Acad::eOk;
}

Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& ent, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
  return acdbOpenObject(ent, id, mode, openErased);
}
