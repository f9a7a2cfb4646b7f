// What reading a drawing file had to mend, kept with the database that was
// read so the user can be told (the audit report, the summary on opening),
// and the parts of the file the host keeps without understanding them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "db/dxf_items.h"

class AcDbDatabase;

namespace qs::db {

// The kinds of repair, as the audit report heads its groups.
inline constexpr const char* kRepairNewHandle = "new handles";
inline constexpr const char* kRepairDuplicateHandle = "renumbered handles";
inline constexpr const char* kRepairNullPointer = "null pointers";
inline constexpr const char* kRepairOwner = "owners set";
inline constexpr const char* kRepairCreatedRecord = "created records";
inline constexpr const char* kRepairRenamedRecord = "renamed records";
inline constexpr const char* kRepairStructure = "file structure";
inline constexpr const char* kRepairText = "text encoding";
inline constexpr const char* kRepairNotKept = "not kept";

struct Repair {
  std::string kind;  // one of the kinds above
  std::size_t line = 0;  // where in the file (0: the file as a whole)
  std::string what;
};

// A section of a file that the host does not interpret (a preview picture,
// another program's data): its items as read, written back when saving.
struct KeptSection {
  std::string name;
  DxfItems items;
};

// The repairs made when the database was last read (none for a new one).
std::vector<Repair>& readRepairs(AcDbDatabase& db);
const std::vector<Repair>& readRepairs(const AcDbDatabase& db);
std::vector<KeptSection>& keptSections(AcDbDatabase& db);

// One line for the user: "5 repairs made while reading: null pointers 3,
// created records 2"; empty when nothing was repaired.
std::string repairSummary(const std::vector<Repair>& repairs);

// Every repair, grouped by kind (groups in the order their kinds first
// occur, repairs in file order within a group): a heading per kind with its
// count, then one line per repair with the file line it concerns.
std::string repairReport(const std::vector<Repair>& repairs);

}  // namespace qs::db
