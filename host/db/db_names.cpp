#include "db/db_names.h"

#include <functional>
#include <mutex>
#include <unordered_set>

namespace qs::db {

namespace {

struct Hash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

}  // namespace

const std::string& internedName(std::string_view name) {
  // The last name asked for on this thread: a reader setting the same layer
  // on entity after entity does not take the lock.
  thread_local const std::string* last = nullptr;
  if (last != nullptr && *last == name) return *last;
  // Node-based, so the strings never move; names are never removed.
  static std::mutex lock;
  static auto* names = new std::unordered_set<std::string, Hash, std::equal_to<>>();
  std::lock_guard<std::mutex> hold(lock);
  auto it = names->find(name);
  if (it == names->end()) it = names->emplace(name).first;
  last = &*it;
  return *it;
}

}  // namespace qs::db
