// The device block tables: one dialog design for the twelve tables of
// blocks that devices are drawn with (tblDwgLtg, tblDwgRec, ...). Each
// member differs only in its table, its columns, the name of new rows, the
// table whose references are rewritten when a block is deleted, and a few
// extra rules; those are data (BlockTableMember), the behaviour is one class.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "com/project_database.h"
#include "ui/dialog.h"
#include "ui/grid.h"

namespace qs::elec {

enum class BlockTableShape {
  Device,     // description, block, 3-D block, to scale, can rotate
  Equipment,  // the same plus the disconnect block and its 3-D block
  OneLine,    // description and one block
  PanelSchedule,  // description, single and three phase blocks
};

struct BlockTableMember {
  const char* function;    // "qs_elec-customizeDwgLtg"
  const char* className;   // "CDwgLtgCustomization"
  const char* table;       // "tblDwgLtg"
  const char* key;         // "ixDwgLtg"
  const char* typeCode;    // what util-deleteBlocks is told: "Ltg"
  const char* newName;     // "New Light Fixture Block"
  const char* referencing; // "tblLtgS"
  const char* referencingM;  // "tblLtgM", or null when the member has one table
  const char* dialogName;  // "qs_elec:dwgLtgCustomization"
  const char* caption;
  BlockTableShape shape;
};

// The twelve members, in the order of their LISP functions.
const std::vector<BlockTableMember>& blockTableMembers();
const BlockTableMember* findBlockTableMember(const std::string& className);

// The 3-D block placeholder: the 2-D block's name followed by -3d, stored as null.
inline constexpr const char* kBlock3dPlaceholder = "<2D Block Name>-3d";

class CDwgBlockCustomization : public qs::ui::Dialog {
 public:
  enum { kGridId = 1001, kAddId, kDeleteId, kUpId, kDownId, kCopyScheduleId, kCopyBlockId };
  // useMTables: references live in the member's M table; with3d: the 3-D
  // block columns are shown.
  CDwgBlockCustomization(const BlockTableMember& member, qs::com::IProjectDatabase* db, bool useMTables,
                         bool with3d);

  const BlockTableMember& member() const { return member_; }
  qs::ui::Grid& grid() { return grid_; }
  // Deleted row index and replacement row index, kept until OK.
  const std::vector<std::pair<std::int32_t, std::int32_t>>& pendingDeletions() const { return pending_; }

 protected:
  bool onInitDialog() override;
  void onOk() override;

 private:
  void load();
  void addRow();
  void deleteRow();
  void moveRow(int by);
  void renumber();
  bool save();
  bool isHeaderRow(int row) const;
  std::vector<std::string> blockFields() const;

  const BlockTableMember& member_;
  qs::com::IProjectDatabase* db_;
  bool useM_;
  bool with3d_;
  qs::ui::Grid grid_;
  std::vector<std::pair<std::int32_t, std::int32_t>> pending_;
};

// The twelve members by their own names.
#define QS_BLOCK_TABLE_DIALOG(Name)                                                     \
  class Name : public CDwgBlockCustomization {                                          \
   public:                                                                              \
    Name(qs::com::IProjectDatabase* db, bool useMTables = false, bool with3d = false)   \
        : CDwgBlockCustomization(*findBlockTableMember(#Name), db, useMTables, with3d) {} \
  };
QS_BLOCK_TABLE_DIALOG(CDwgLtgCustomization)
QS_BLOCK_TABLE_DIALOG(CDwgRecCustomization)
QS_BLOCK_TABLE_DIALOG(CDwgEquCustomization)
QS_BLOCK_TABLE_DIALOG(CDwgJboxCustomization)
QS_BLOCK_TABLE_DIALOG(CDwgSwitchCustomization)
QS_BLOCK_TABLE_DIALOG(CDwgLvdCustomization)
QS_BLOCK_TABLE_DIALOG(CDwgPanelCustomization)
QS_BLOCK_TABLE_DIALOG(CDwgPanSchCustomization)
QS_BLOCK_TABLE_DIALOG(CDwgOneLineBranchCustomization)
QS_BLOCK_TABLE_DIALOG(CDwgOneLineMeterCustomization)
QS_BLOCK_TABLE_DIALOG(CDwgOneLinePanelCustomization)
QS_BLOCK_TABLE_DIALOG(CDwgOneLineWireCustomization)
#undef QS_BLOCK_TABLE_DIALOG

// The twelve LISP functions.
int customizeDwgLtg();
int customizeDwgRec();
int customizeDwgEqu();
int customizeDwgJbox();
int customizeDwgSwitch();
int customizeDwgLvd();
int customizeDwgPanel();
int customizeDwgPanSch();
int customizeDwgOneLineBranch();
int customizeDwgOneLineMeter();
int customizeDwgOneLinePanel();
int customizeDwgOneLineWire();

}  // namespace qs::elec
