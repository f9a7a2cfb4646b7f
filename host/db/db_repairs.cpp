#include "db/db_repairs.h"

#include <algorithm>

#include "db/db_database.h"
#include "db/db_slot.h"

namespace qs::db {

std::vector<Repair>& readRepairs(AcDbDatabase& db) { return db.store().repairs; }
const std::vector<Repair>& readRepairs(const AcDbDatabase& db) { return db.store().repairs; }
std::vector<KeptSection>& keptSections(AcDbDatabase& db) { return db.store().keptSections; }

namespace {

// The kinds in the order they first occur, with their counts.
std::vector<std::pair<std::string, size_t>> kindsOf(const std::vector<Repair>& repairs) {
  std::vector<std::pair<std::string, size_t>> kinds;
  for (const Repair& r : repairs) {
    auto it = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.first == r.kind; });
    if (it == kinds.end()) {
      kinds.emplace_back(r.kind, 1);
    } else {
      ++it->second;
    }
  }
  return kinds;
}

}  // namespace

std::string repairSummary(const std::vector<Repair>& repairs) {
  if (repairs.empty()) return {};
  std::string s = std::to_string(repairs.size()) + (repairs.size() == 1 ? " repair" : " repairs") +
                  " made while reading:";
  const char* sep = " ";
  for (const auto& [kind, count] : kindsOf(repairs)) {
    s += sep + kind + " " + std::to_string(count);
    sep = ", ";
  }
  return s;
}

std::string repairReport(const std::vector<Repair>& repairs) {
  if (repairs.empty()) return "No repairs were needed.\n";
  std::string s = repairSummary(repairs) + "\n";
  for (const auto& [kind, count] : kindsOf(repairs)) {
    s += "\n" + kind + " (" + std::to_string(count) + "):\n";
    for (const Repair& r : repairs) {
      if (r.kind != kind) continue;
      s += "  ";
      if (r.line > 0) s += "line " + std::to_string(r.line) + ": ";
      s += r.what + "\n";
    }
  }
  return s;
}

}  // namespace qs::db
