// A database's slots by handle. Drawings number their objects densely from
// 1, so slots are found by indexing an array with the handle; handles far
// beyond the others (a file that numbers sparsely) go to an ordered map.
// Slots live in blocks: their addresses never change (ids are pointers to
// them) and a million of them cost a few allocations.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace qs::db {

struct Slot;

class SlotTable {
 public:
  SlotTable();
  ~SlotTable();
  SlotTable(const SlotTable&) = delete;
  SlotTable& operator=(const SlotTable&) = delete;

  Slot* find(std::uint64_t handle) const;
  // A new slot for a handle that has none; its handle is set, the rest is
  // left for the caller.
  Slot* add(std::uint64_t handle);
  std::size_t size() const { return count_; }

  // Calls f(Slot*) for every slot in handle order. Slots added while it runs
  // may or may not be visited.
  template <class F>
  void forEach(F&& f) const {
    for (std::size_t h = 0; h < dense_.size(); ++h) {
      if (dense_[h] != nullptr) f(dense_[h]);
    }
    for (const auto& [h, slot] : sparse_) f(slot);
  }
  // The slots in handle order, as a list (safe against additions).
  std::vector<Slot*> inOrder() const;

 private:
  Slot* allocate();

  std::vector<Slot*> dense_;                // by handle, below dense_.size()
  std::map<std::uint64_t, Slot*> sparse_;  // every handle here is >= dense_.size()
  std::vector<std::unique_ptr<Slot[]>> blocks_;
  std::size_t blockSlots_ = 0;  // the size of the last block
  std::size_t usedInBlock_ = 0;
  std::size_t count_ = 0;
};

}  // namespace qs::db
