// The conduit and cable-tray group dialogs: twins that list, add, rename,
// reorder and delete the groups raceway runs belong to. A new group is
// always a copy of an existing one (its mimic), which the companion layer
// lets the user pick; nothing reaches the database before OK.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "com/project_database.h"
#include "ui/dialog.h"
#include "ui/grid.h"

namespace qs::elec {

// What the twins differ in.
struct RacewayGroupKind {
  const char* caption;        // "Conduit 3D Group"
  const char* dialogName;     // "qs_elec:ConduitGroup"
  const char* table;          // "tblConduit3dGroup"
  const char* key;            // "ixConduit3dGroup"
  const char* mimicField;     // "ixConduit3dGroupMimic" (a grid column only)
  const char* inUseQuery;     // "select ixConduit3d from tblConduit3d where ixConduit3dGroup = "
  const char* newName;        // "New Conduit Group "
  const char* inUseMessage;
  const char* lastMessage;
  const char* chooseMimic;    // companion calls
  const char* newGroup;
  const char* deleteGroup;
};

extern const RacewayGroupKind kConduitGroups;
extern const RacewayGroupKind kCableTrayGroups;

class CDialogRacewayGroup : public qs::ui::Dialog {
 public:
  enum { kGridId = 1001, kNewId, kDeleteId, kUpId, kDownId };
  // ownDatabase: the database was opened from a path, where no group counts
  // as in use.
  CDialogRacewayGroup(const RacewayGroupKind& kind, qs::com::IProjectDatabase* db, bool ownDatabase);

  qs::ui::Grid& grid() { return grid_; }
  const std::vector<std::int32_t>& deletedIds() const { return deleted_; }

 protected:
  bool onInitDialog() override;
  void onOk() override;

 private:
  void addGroup();
  void deleteGroup();
  void moveGroup(int by);
  bool inUse(std::int32_t group);
  bool nameTaken(const std::string& name) const;
  // stem k tail with the smallest k = 1, 2, ... that no row is named exactly.
  std::string freeName(const std::string& stem, const std::string& tail = {}) const;
  void save();

  const RacewayGroupKind& kind_;
  qs::com::IProjectDatabase* db_;
  bool ownDatabase_;
  qs::ui::Grid grid_;
  std::vector<std::int32_t> deleted_;
  std::string savedName_;
  bool reEdit_ = false;
  int editRow_ = -1;
  std::string editField_;
};

class CDialogConduit3dGroup : public CDialogRacewayGroup {
 public:
  CDialogConduit3dGroup(qs::com::IProjectDatabase* db, bool ownDatabase)
      : CDialogRacewayGroup(kConduitGroups, db, ownDatabase) {}
};

class CDialogCableTrayGroup : public CDialogRacewayGroup {
 public:
  CDialogCableTrayGroup(qs::com::IProjectDatabase* db, bool ownDatabase)
      : CDialogRacewayGroup(kCableTrayGroups, db, ownDatabase) {}
};

// The LISP functions: an optional database path; nil.
int customizeConduit3dGroup();
int customizeCableTrayGroup();

}  // namespace qs::elec
