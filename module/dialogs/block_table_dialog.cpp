#include "dialogs/block_table_dialog.h"

#include <algorithm>
#include <cctype>

#include "core/lisp_framework.h"
#include "db/project_connection.h"
#include "db/schema.h"
#include "db/table_record.h"
#include "dialogs/customization.h"
#include "ui/common_dialogs.h"

namespace qs::elec {

namespace {

namespace ui = qs::ui;
using ui::CellKind;
using Shape = BlockTableShape;

// Writes any table's fields by name, through the table record.
class FieldRecord : public TableRecord {
 public:
  using TableRecord::TableRecord;
  void set(const std::string& field, const std::string& text) {
    const int i = table().fieldIndex(field);
    if (i < 0) return;
    switch (table().fields[i].type) {
      case FieldType::Text: setTextValue(i, text); break;
      case FieldType::Real: setRealValue(i, parseDecimal(text)); break;
      case FieldType::Int: setIntValue(i, static_cast<std::int32_t>(parseDecimal(text))); break;
      case FieldType::Bool: setBoolValue(i, text != "0"); break;
    }
  }
  void setNull(const std::string& field) {
    const int i = table().fieldIndex(field);
    if (i >= 0) setNullValue(i);
  }
};

std::string trimmedLower(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool hasColumn(const char* table, const char* field) {
  const TableDef* t = table ? findTable(table) : nullptr;
  return t != nullptr && t->fieldIndex(field) >= 0;
}

}  // namespace

const std::vector<BlockTableMember>& blockTableMembers() {
  static const std::vector<BlockTableMember> members = {
      {"qs_elec-customizeDwgLtg", "CDwgLtgCustomization", "tblDwgLtg", "ixDwgLtg", "Ltg", "New Light Fixture Block",
       "tblLtgS", "tblLtgM", "qs_elec:dwgLtgCustomization", "Light Fixture Blocks", Shape::Device},
      {"qs_elec-customizeDwgRec", "CDwgRecCustomization", "tblDwgRec", "ixDwgRec", "Rec", "New Receptacle Block",
       "tblRecS", "tblRecM", "qs_elec:dwgRecCustomization", "Receptacle Blocks", Shape::Device},
      {"qs_elec-customizeDwgEqu", "CDwgEquCustomization", "tblDwgEqu", "ixDwgEqu", "Equ", "New Equipment Block",
       "tblEquL", nullptr, "qs_elec:dwgEquCustomization", "Equipment Blocks", Shape::Equipment},
      {"qs_elec-customizeDwgJbox", "CDwgJboxCustomization", "tblDwgJbox", "ixDwgJbox", "Jbox",
       "New Junction Box Block", "tblJboxS", "tblJboxM", "qs_elec:dwgJboxCustomization", "Junction Box Blocks",
       Shape::Device},
      {"qs_elec-customizeDwgSwitch", "CDwgSwitchCustomization", "tblDwgSwitch", "ixDwgSwitch", "Switch",
       "New Switch Block", "tblSwitchS", "tblSwitchM", "qs_elec:dwgSwitchCustomization", "Switch Blocks",
       Shape::Device},
      {"qs_elec-customizeDwgLvd", "CDwgLvdCustomization", "tblDwgLvd", "ixDwgLvd", "Lvd",
       "New Low Voltage Device Block", "tblLvdS", "tblLvdM", "qs_elec:dwgLvdCustomization",
       "Low Voltage Device Blocks", Shape::Device},
      {"qs_elec-customizeDwgPanel", "CDwgPanelCustomization", "tblDwgPanel", "ixDwgPanel", "Panel",
       "New Distribution Equipment Plan View Block", "tblPanel", nullptr, "qs_elec:dwgPanelCustomization",
       "Distribution Equipment Plan View Blocks", Shape::Device},
      {"qs_elec-customizeDwgPanSch", "CDwgPanSchCustomization", "tblDwgPanSch", "ixDwgPanSch", "PanSch",
       "New Panel Schedule Block", "tblPanel", nullptr, "qs_elec:dwgPanSchCustomization", "Panel Schedule Blocks",
       Shape::PanelSchedule},
      {"qs_elec-customizeDwgOneLineBranch", "CDwgOneLineBranchCustomization", "tblDwgOneLineBranch",
       "ixDwgOneLineBranch", "OneLineBranch", "New One-Line Diagram Branch Circuit Block", "tblEquL", nullptr,
       "qs_elec:dwgOneLineBranchCustomization", "One-Line Diagram Branch Circuit Blocks", Shape::OneLine},
      {"qs_elec-customizeDwgOneLineMeter", "CDwgOneLineMeterCustomization", "tblDwgOneLineMeter",
       "ixDwgOneLineMeter", "OneLineWire", "New One-Line Diagram Wire Block", "tblPanel2", nullptr,
       "qs_elec:dwgOneLineMeterCustomization", "One-Line Diagram Meter Blocks", Shape::OneLine},
      {"qs_elec-customizeDwgOneLinePanel", "CDwgOneLinePanelCustomization", "tblDwgOneLinePanel",
       "ixDwgOneLinePanel", "OneLinePanel", "New One-Line Diagram Device Block", "tblPanel2", nullptr,
       "qs_elec:dwgOneLinePanelCustomization", "One-Line Diagram Device Blocks", Shape::OneLine},
      {"qs_elec-customizeDwgOneLineWire", "CDwgOneLineWireCustomization", "tblDwgOneLineWire", "ixDwgOneLineWire",
       "OneLineWire", "New One-Line Diagram Wire Block", "tblPanel2", nullptr, "qs_elec:dwgOneLineWireCustomization",
       "One-Line Diagram Wire Blocks", Shape::OneLine},
  };
  return members;
}

const BlockTableMember* findBlockTableMember(const std::string& className) {
  for (const BlockTableMember& m : blockTableMembers()) {
    if (className == m.className || className == m.function) return &m;
  }
  return nullptr;
}

CDwgBlockCustomization::CDwgBlockCustomization(const BlockTableMember& member, qs::com::IProjectDatabase* db,
                                               bool useMTables, bool with3d)
    : Dialog(member.dialogName, member.caption, {0, 0, 640, 420}),
      member_(member),
      db_(db),
      useM_(useMTables),
      with3d_(with3d) {
  grid_.addColumn({"iRow", "", CellKind::Text, {}, 18, true});
  grid_.addColumn({member.key, "Index", CellKind::Text, {}, 0, true});
  grid_.addColumn({"sDescription", "Description", CellKind::Text, {}, 120});
  const int width3d = with3d ? 90 : 0;
  switch (member.shape) {
    case Shape::Device:
    case Shape::Equipment:
      grid_.addColumn({"sBlockName", "Block Name", CellKind::Block, {}, 90});
      grid_.addColumn({"sBlockName3d", "3D Block Name", CellKind::Block, {kBlock3dPlaceholder}, width3d});
      if (member.shape == Shape::Equipment) {
        grid_.addColumn({"sDisconnectBlockName", "Disconnect Block Name", CellKind::Block, {}, 90});
        grid_.addColumn(
            {"sDisconnectBlockName3d", "3D Disconnect Block Name", CellKind::Block, {kBlock3dPlaceholder}, width3d});
      }
      grid_.addColumn({"bToScale", "To Scale", CellKind::Check, {}, 35});
      grid_.addColumn({"bRotate", "Can Rotate", CellKind::Check, {}, 40});
      break;
    case Shape::OneLine:
      grid_.addColumn({"sBlockName", "Block Name", CellKind::Block, {}, 120});
      break;
    case Shape::PanelSchedule:
      grid_.addColumn({"sSinglePhaseBlockName", "Single Phase Block", CellKind::Block, {}, 100});
      grid_.addColumn({"sThreePhaseBlockName", "Three Phase Block", CellKind::Block, {}, 100});
      break;
  }
  grid_.messageCaption = kElecCaption;
  grid_.onEndEdit = [this](const ui::CellEdit& e) {
    if (e.field != "sDescription") return true;
    if (trimmedLower(e.text).empty()) {
      ui::messageBox("A description is required.", kElecCaption, ui::MessageButtons::OK, ui::MessageIcon::Warning);
      return false;
    }
    for (int r = 0; r < grid_.rowCount(); ++r) {
      if (r != e.row && trimmedLower(grid_.text(r, "sDescription")) == trimmedLower(e.text)) {
        ui::messageBox("Duplicate names are not allowed.", kElecCaption, ui::MessageButtons::OK,
                       ui::MessageIcon::Warning);
        return false;
      }
    }
    return true;
  };
  addGrid(kGridId, "grid", grid_);
  addButton(kAddId, "add", "Add", [this] { addRow(); });
  addButton(kDeleteId, "delete", "Delete", [this] { deleteRow(); });
  addButton(kUpId, "up", "Move Up", [this] { moveRow(-1); });
  addButton(kDownId, "down", "Move Down", [this] { moveRow(1); });
  setLayoutSize(460, 220);
  place(kGridId, 5, 5, 450, 180);
  place(kAddId, 5, 192, 45, 14);
  place(kDeleteId, 54, 192, 45, 14);
  place(kUpId, 103, 192, 45, 14);
  place(kDownId, 152, 192, 45, 14);
  if (member.shape == Shape::PanelSchedule) {
    auto copy = [this](const char* function) {
      const int r = grid_.currentRow();
      if (r < 0 || grid_.text(r, member_.key) == "-1") return;
      DisabledScope disabled(*this);
      invokeCompanion(function, acutBuildList(RTLONG, std::stoi(grid_.text(r, member_.key)), 0));
    };
    addButton(kCopyScheduleId, "copySchedule", "Copy Schedule",
              [copy] { copy("customization-panSchBlock-copySchedule"); });
    addButton(kCopyBlockId, "copyBlock", "Copy Block", [copy] { copy("customization-panSchBlock-copyBlock"); });
    place(kCopyScheduleId, 206, 192, 60, 14);
    place(kCopyBlockId, 270, 192, 60, 14);
  }
  addButton(ui::IDOK, "ok", "OK");
  addButton(ui::IDCANCEL, "cancel", "Cancel");
  place(ui::IDOK, 345, 192, 52, 14);
  place(ui::IDCANCEL, 403, 192, 52, 14);
}

std::vector<std::string> CDwgBlockCustomization::blockFields() const {
  std::vector<std::string> out;
  for (int c = 0; c < grid_.columnCount(); ++c) {
    if (grid_.column(c).kind == CellKind::Block) out.push_back(grid_.column(c).field);
  }
  return out;
}

bool CDwgBlockCustomization::onInitDialog() {
  load();
  return true;
}

void CDwgBlockCustomization::load() {
  grid_.clearRows();
  for (const SqlRow& row : selectRows(db_, std::string("SELECT * FROM ") + member_.table + " ORDER BY iSortOrder")) {
    const int r = grid_.appendRow();
    grid_.setText(r, member_.key, std::to_string(rowInt(row, member_.key)));
    grid_.setText(r, "sDescription", rowText(row, "sDescription"));
    for (const std::string& f : blockFields()) {
      std::string v = rowText(row, f);
      // A null 3-D block is shown as the placeholder.
      if (f.size() > 2 && f.compare(f.size() - 2, 2, "3d") == 0 && row.count(f) && row.at(f).isNull()) {
        v = kBlock3dPlaceholder;
      }
      if (f.size() > 2 && f.compare(f.size() - 2, 2, "3d") == 0 && !row.count(f)) v = kBlock3dPlaceholder;
      grid_.setText(r, f, v);
    }
    if (grid_.columnIndex("bToScale") >= 0) {
      grid_.setChecked(r, "bToScale", rowBool(row, "bToScale"));
      grid_.setChecked(r, "bRotate", rowBool(row, "bRotate"));
    }
  }
  renumber();
  if (grid_.rowCount() > 0) grid_.setCurrent(0, "sDescription");
}

void CDwgBlockCustomization::renumber() {
  for (int r = 0; r < grid_.rowCount(); ++r) grid_.setText(r, "iRow", std::to_string(r + 1));
}

void CDwgBlockCustomization::addRow() {
  const int r = grid_.appendRow();
  grid_.setText(r, member_.key, "-1");
  grid_.setText(r, "sDescription", member_.newName);
  for (const std::string& f : blockFields()) {
    grid_.setText(r, f, f.size() > 2 && f.compare(f.size() - 2, 2, "3d") == 0 ? kBlock3dPlaceholder : "");
  }
  if (grid_.columnIndex("bToScale") >= 0) {
    grid_.setChecked(r, "bToScale", false);
    grid_.setChecked(r, "bRotate", true);
  }
  renumber();
  grid_.setCurrent(r, "sDescription");
}

bool CDwgBlockCustomization::isHeaderRow(int row) const {
  if (member_.shape != Shape::PanelSchedule) return false;
  const std::string d = grid_.text(row, "sDescription");
  return d.size() >= 6 && d.compare(d.size() - 6, 6, "Header") == 0;
}

void CDwgBlockCustomization::deleteRow() {
  const int r = grid_.currentRow();
  if (r < 0) return;
  if (isHeaderRow(r)) {
    ui::messageBox("Headers cannot be deleted.", kElecCaption, ui::MessageButtons::OK, ui::MessageIcon::Warning);
    return;
  }
  const std::string ixText = grid_.text(r, member_.key);
  if (ixText == "-1") {
    // Never stored: nothing refers to it.
    grid_.deleteRow(r);
    renumber();
    return;
  }
  const std::int32_t ix = std::stoi(ixText);
  // (index "type" "elec" ((deleted replacement) ...))
  resbuf* args = acutBuildList(RTLONG, ix, RTSTR, member_.typeCode, RTSTR, "elec", RTLB, 0);
  resbuf* tail = args;
  while (tail->rbnext != nullptr) tail = tail->rbnext;
  auto append = [&](resbuf* rb) {
    tail->rbnext = rb;
    tail = rb;
  };
  for (const auto& [d, rep] : pending_) {
    append(acutNewRb(RTLB));
    resbuf* a = acutNewRb(RTLONG);
    a->resval.rlong = d;
    append(a);
    resbuf* b = acutNewRb(RTLONG);
    b->resval.rlong = rep;
    append(b);
    append(acutNewRb(RTLE));
  }
  append(acutNewRb(RTLE));
  std::int32_t deleted = 0, replacement = 0;
  bool ok = false;
  {
    DisabledScope disabled(*this);
    ok = invokeCompanion("util-deleteBlocks", args, [&](const resbuf*& c) {
      if (c != nullptr && c->restype == RTLB) c = c->rbnext;
      return readInt(c, deleted) && readInt(c, replacement);
    });
  }
  if (!ok) return;
  // No reference may end on a deleted row: earlier deletions that pointed
  // at this one follow it to its replacement.
  for (auto& p : pending_) {
    if (p.second == deleted) p.second = replacement;
  }
  pending_.emplace_back(deleted, replacement);
  grid_.deleteRow(r);
  renumber();
}

void CDwgBlockCustomization::moveRow(int by) {
  const int r = grid_.currentRow();
  if (r < 0 || !grid_.moveRow(r, r + by)) return;
  renumber();
}

bool CDwgBlockCustomization::save() {
  const std::string table = member_.table;
  const std::string key = member_.key;
  const char* referencing = useM_ && member_.referencingM ? member_.referencingM : member_.referencing;
  for (const auto& [deleted, replacement] : pending_) {
    if (replacement > 0 && hasColumn(referencing, member_.key)) {
      executeSql(db_, std::string("update ") + referencing + " set " + key + " = " + std::to_string(replacement) +
                          " where " + key + " = " + std::to_string(deleted));
    }
  }
  for (const auto& [deleted, replacement] : pending_) {
    (void)replacement;
    if (table == "tblDwgPanel") {
      executeSql(db_, "update tblDwgPanel set iPanelType = NULL, iDefaultPanelType = NULL where ixDwgPanel = " +
                          std::to_string(deleted));
    } else if (table == "tblDwgPanSch") {
      executeSql(db_, "update tblDwgPanSch set iDefaultPanelType = NULL where ixDwgPanSch = " + std::to_string(deleted));
    }
    executeSql(db_, "delete from " + table + " where " + key + " = " + std::to_string(deleted));
  }
  const TableDef* def = findTable(table);
  if (def == nullptr) return false;
  // First free every stored name, so rows can take each other's names.
  for (int r = 0; r < grid_.rowCount(); ++r) {
    const std::string ix = grid_.text(r, key);
    if (ix == "-1") continue;
    FieldRecord rec(*def, db_);
    if (!rec.loadByIndex(std::stoi(ix))) continue;
    rec.beginEdit();
    rec.set("sDescription", "!@#$%^&*()" + ix);
    if (!rec.save()) checkDatabaseError(db_);
  }
  bool ok = true;
  for (int r = 0; r < grid_.rowCount(); ++r) {
    const std::string ix = grid_.text(r, key);
    FieldRecord rec(*def, db_);
    if (ix == "-1" || !rec.loadByIndex(std::stoi(ix))) {
      rec.beginNew();
    } else {
      rec.beginEdit();
    }
    std::string description = grid_.text(r, "sDescription");
    while (!description.empty() && description.back() == ' ') description.pop_back();
    rec.set("sDescription", description);
    for (const std::string& f : blockFields()) {
      const std::string v = grid_.text(r, f);
      if (v == kBlock3dPlaceholder) {
        rec.setNull(f);
      } else {
        rec.set(f, v);
      }
    }
    if (grid_.columnIndex("bToScale") >= 0) {
      rec.set("bToScale", grid_.text(r, "bToScale") == "0" ? "0" : "1");
      rec.set("bRotate", grid_.text(r, "bRotate") == "0" ? "0" : "1");
    }
    if (ix == "-1") {
      // New rows start with the defaults of fields the grid does not show.
      if (def->fieldIndex("iBlockStyle") >= 0) rec.set("iBlockStyle", "0");
      if (def->fieldIndex("sNema") >= 0) rec.set("sNema", "");
      if (def->fieldIndex("iCustomSize") >= 0) rec.set("iCustomSize", "0");
      if (def->fieldIndex("bIncludeAccess") >= 0) rec.set("bIncludeAccess", "0");
    }
    rec.set("iSortOrder", std::to_string(r + 1));
    if (!rec.save()) {
      checkDatabaseError(db_);
      ok = false;
    }
  }
  return ok;
}

void CDwgBlockCustomization::onOk() {
  save();
  endDialog(ui::IDOK);
}

namespace {

int runBlockDialog(const char* className) {
  acedRetNil();
  std::string path;
  bool flag = false;
  int status = kStatusOk;
  if (!readCustomizationArguments(path, flag, status)) return status;
  DialogDatabase db;
  if (!db.open(path)) return kStatusOk;
  // The flag opens the dialog for the M tables with the 3-D columns shown.
  CDwgBlockCustomization dialog(*findBlockTableMember(className), db.get(), flag, flag);
  const int result = reportDialogCreationFailure(dialog.doModal());
  if (result == ui::IDOK) acedRetT();
  return kStatusOk;
}

}  // namespace

int customizeDwgLtg() { return runBlockDialog("CDwgLtgCustomization"); }
int customizeDwgRec() { return runBlockDialog("CDwgRecCustomization"); }
int customizeDwgEqu() { return runBlockDialog("CDwgEquCustomization"); }
int customizeDwgJbox() { return runBlockDialog("CDwgJboxCustomization"); }
int customizeDwgSwitch() { return runBlockDialog("CDwgSwitchCustomization"); }
int customizeDwgLvd() { return runBlockDialog("CDwgLvdCustomization"); }
int customizeDwgPanel() { return runBlockDialog("CDwgPanelCustomization"); }
int customizeDwgPanSch() { return runBlockDialog("CDwgPanSchCustomization"); }
int customizeDwgOneLineBranch() { return runBlockDialog("CDwgOneLineBranchCustomization"); }
int customizeDwgOneLineMeter() { return runBlockDialog("CDwgOneLineMeterCustomization"); }
int customizeDwgOneLinePanel() { return runBlockDialog("CDwgOneLinePanelCustomization"); }
int customizeDwgOneLineWire() { return runBlockDialog("CDwgOneLineWireCustomization"); }

}  // namespace qs::elec
