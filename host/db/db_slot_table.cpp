#include "db/db_slot_table.h"

#include <algorithm>

#include "db/db_slot.h"

namespace qs::db {

namespace {
// Blocks double from the first size to the last: a small drawing (a new
// one, a block file) makes and clears few slots, a large one few blocks.
constexpr std::size_t kFirstBlockSlots = 64;
constexpr std::size_t kBlockSlots = 1024;
// A handle goes to the array when it is at most this far past the array's
// end (the array then grows at least to twice its size).
constexpr std::uint64_t kDenseReach = 4096;
}  // namespace

SlotTable::SlotTable() = default;
SlotTable::~SlotTable() = default;

Slot* SlotTable::find(std::uint64_t handle) const {
  if (handle < dense_.size()) return dense_[handle];
  auto it = sparse_.find(handle);
  return it == sparse_.end() ? nullptr : it->second;
}

Slot* SlotTable::allocate() {
  if (blocks_.empty() || usedInBlock_ == blockSlots_) {
    blockSlots_ = blocks_.empty() ? kFirstBlockSlots : std::min(2 * blockSlots_, kBlockSlots);
    blocks_.push_back(std::make_unique<Slot[]>(blockSlots_));
    usedInBlock_ = 0;
  }
  return &blocks_.back()[usedInBlock_++];
}

Slot* SlotTable::add(std::uint64_t handle) {
  Slot* slot = allocate();
  slot->handle = AcDbHandle(handle);
  ++count_;
  const std::uint64_t size = dense_.size();
  if (handle < size) {
    dense_[handle] = slot;
  } else if (handle <= 2 * size + kDenseReach) {
    std::uint64_t grown = std::max<std::uint64_t>(handle + 1, 2 * size);
    grown = std::max<std::uint64_t>(grown, kDenseReach);
    dense_.resize(grown, nullptr);
    dense_[handle] = slot;
    // Keep every map entry above the array, so visiting the array and then
    // the map is handle order.
    while (!sparse_.empty() && sparse_.begin()->first < grown) {
      dense_[sparse_.begin()->first] = sparse_.begin()->second;
      sparse_.erase(sparse_.begin());
    }
  } else {
    sparse_.emplace(handle, slot);
  }
  return slot;
}

std::vector<Slot*> SlotTable::inOrder() const {
  std::vector<Slot*> out;
  out.reserve(count_);
  forEach([&](Slot* s) { out.push_back(s); });
  return out;
}

}  // namespace qs::db
