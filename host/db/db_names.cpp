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
  // The last few names asked for on this thread: a reader setting the same
  // layer, linetype and plot style on entity after entity does not take the
  // lock.
  constexpr size_t kRecent = 4;
  struct Recent {
    const std::string* names[kRecent] = {};
    size_t next = 0;
  };
  thread_local Recent recent;
  for (const std::string* s : recent.names) {
    if (s != nullptr && *s == name) return *s;
  }
  // Node-based, so the strings never move; names are never removed.
  static std::mutex lock;
  static auto* names = new std::unordered_set<std::string, Hash, std::equal_to<>>();
  std::lock_guard<std::mutex> hold(lock);
  auto it = names->find(name);
  if (it == names->end()) it = names->emplace(name).first;
  recent.names[recent.next++ % kRecent] = &*it;
  return *it;
}

}  // namespace qs::db
