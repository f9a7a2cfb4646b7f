#include "dialogs/raceway_group_dialog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "core/lisp_framework.h"
#include "db/project_connection.h"
#include "dialogs/any_record.h"
#include "dialogs/customization.h"
#include "ui/common_dialogs.h"

namespace qs::elec {

namespace ui = qs::ui;

const RacewayGroupKind kConduitGroups = {
    "Conduit 3D Group",
    "qs_elec:ConduitGroup",
    "tblConduit3dGroup",
    "ixConduit3dGroup",
    "ixConduit3dGroupMimic",
    "select ixConduit3d from tblConduit3d where ixConduit3dGroup = ",
    "New Conduit Group ",
    "Selected conduit group is in use and cannot be deleted.",
    "The last conduit group cannot be deleted.",
    "conduit-createConduit3dGroup-chooseMimic",
    "conduit-newConduit3dGroup",
    "conduit-deleteConduit3dGroup",
};

const RacewayGroupKind kCableTrayGroups = {
    "Cable Tray Group",
    "qs_elec:CableTrayGroup",
    "tblCableTrayGroup",
    "ixCableTrayGroup",
    "ixCableTrayGroupMimic",
    "select ixCableTray from tblCableTray where ixCableTrayGroup = ",
    "New Cable Tray Group ",
    "Selected cable tray group is in use and cannot be deleted.",
    "The last cable tray group cannot be deleted.",
    "cabletray-createCableTrayGroup-chooseMimic",
    "cableTray-newCableTrayGroup",
    "cabletray-deleteCableTrayGroup",
};

namespace {

const char* const kNew = "NEW";
const char* const kName = "sName";
const char* const kSort = "iSortOrder";

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string rtrim(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

// Cells hold integers as decimal text; anything else reads as 0.
std::int32_t cellInt(const std::string& text) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  return end != text.c_str() && *end == '\0' ? static_cast<std::int32_t>(v) : 0;
}

void warn(const char* text) {
  ui::messageBox(text, kElecCaption, ui::MessageButtons::OK, ui::MessageIcon::Warning);
}

// Appends buffers to a chain built for a companion call.
class Chain {
 public:
  void add(resbuf* rb) {
    if (head_ == nullptr) {
      head_ = rb;
    } else {
      tail_->rbnext = rb;
    }
    tail_ = rb;
  }
  void code(short type) { add(acutNewRb(type)); }
  void integer(std::int32_t v) {
    resbuf* rb = acutNewRb(RTLONG);
    rb->resval.rlong = v;
    add(rb);
  }
  void text(const std::string& s) { add(acutBuildList(RTSTR, s.c_str(), 0)); }
  resbuf* release() {
    resbuf* h = head_;
    head_ = tail_ = nullptr;
    return h;
  }
  ~Chain() { acutRelRb(head_); }

 private:
  resbuf* head_ = nullptr;
  resbuf* tail_ = nullptr;
};

}  // namespace

CDialogRacewayGroup::CDialogRacewayGroup(const RacewayGroupKind& kind, qs::com::IProjectDatabase* db,
                                         bool ownDatabase)
    : Dialog(kind.dialogName, kind.caption, {0, 0, 460, 300}), kind_(kind), db_(db), ownDatabase_(ownDatabase) {
  using ui::CellKind;
  grid_.addColumn({"row", "", CellKind::Text, {}, 0, true});
  grid_.addColumn({kind.key, kind.key, CellKind::Text, {}, 0, true});
  grid_.addColumn({kSort, kSort, CellKind::Text, {}, 0, true});
  grid_.addColumn({kName, "Name", CellKind::Text, {}, 250});
  grid_.addColumn({kind.mimicField, kind.mimicField, CellKind::Text, {}, 0, true});
  grid_.messageCaption = kElecCaption;
  grid_.onBeginEdit = [this](const ui::CellEdit& e) {
    if (e.field != kName) return false;
    savedName_ = e.previous;
    editRow_ = e.row;
    editField_ = e.field;
    reEdit_ = false;
    return true;
  };
  grid_.onEndEdit = [this](const ui::CellEdit& e) {
    if (lower(e.text) == lower(savedName_)) return true;
    // The cell still holds the remembered name here: a name differing
    // only in case or trailing blanks from any group, this one included,
    // is taken.
    if (nameTaken(rtrim(e.text))) {
      warn("Duplicate names are not allowed.");
      reEdit_ = true;
      return false;
    }
    return true;
  };
  grid_.onChanged = [this](const ui::CellEdit& e) {
    if (e.field == kName && lower(e.text) != lower(savedName_)) grid_.setText(e.row, kName, rtrim(e.text));
  };
  grid_.onRowChange = [this](int, int) {
    if (!reEdit_) return true;
    reEdit_ = false;
    grid_.setCurrent(editRow_, editField_);
    return false;
  };
  addGrid(kGridId, "grid", grid_);
  addButton(kNewId, "new", "&New", [this] { addGroup(); });
  addButton(kDeleteId, "delete", "&Delete", [this] { deleteGroup(); });
  addButton(kUpId, "up", "Move &Up", [this] { moveGroup(-1); });
  addButton(kDownId, "down", "Move Do&wn", [this] { moveGroup(1); });
  addButton(ui::IDOK, "ok", "&OK");
  addButton(ui::IDCANCEL, "cancel", "&Cancel");
  setLayoutSize(275, 175);
  place(kGridId, 7, 28, 261, 117);
  place(kNewId, 7, 7, 50, 14);
  place(kDeleteId, 61, 7, 50, 14);
  place(kUpId, 115, 7, 50, 14);
  place(kDownId, 169, 7, 50, 14);
  place(ui::IDOK, 157, 153, 50, 14);
  place(ui::IDCANCEL, 211, 153, 50, 14);
}

bool CDialogRacewayGroup::onInitDialog() {
  grid_.clearRows();
  deleted_.clear();
  for (const SqlRow& row : selectRows(db_, std::string("select ") + kind_.key + ", iSortOrder, sName from " +
                                               kind_.table + " order by iSortOrder")) {
    const int r = grid_.appendRow();
    grid_.setText(r, kName, rowText(row, kName));
    grid_.setText(r, kind_.key, std::to_string(rowInt(row, kind_.key)));
    grid_.setText(r, kSort, std::to_string(rowInt(row, kSort)));
  }
  if (grid_.rowCount() > 0) grid_.setCurrent(0, kName);
  return true;
}

bool CDialogRacewayGroup::nameTaken(const std::string& name) const {
  const std::string wanted = lower(name);
  for (int r = 0; r < grid_.rowCount(); ++r) {
    if (lower(rtrim(grid_.text(r, kName))) == wanted) return true;
  }
  return false;
}

std::string CDialogRacewayGroup::freeName(const std::string& stem, const std::string& tail) const {
  for (int k = 1;; ++k) {
    std::string candidate = stem + std::to_string(k) + tail;
    bool used = false;
    for (int r = 0; r < grid_.rowCount() && !used; ++r) used = grid_.text(r, kName) == candidate;
    if (!used) return candidate;
  }
}

void CDialogRacewayGroup::addGroup() {
  const int r = grid_.appendRow();
  const int sortOrder = r == 0 ? 0 : cellInt(grid_.text(r - 1, kSort)) + 1;
  grid_.setText(r, kName, freeName(kind_.newName));
  grid_.setCurrent(r, kName);

  // (deleted ids) ((name . index) ...): the row being added has index 0,
  // rows added earlier show their mimic.
  Chain args;
  args.code(RTLB);
  for (std::int32_t id : deleted_) args.integer(id);
  args.code(RTLE);
  args.code(RTLB);
  for (int i = 0; i < grid_.rowCount(); ++i) {
    const std::string key = grid_.text(i, kind_.key);
    const std::int32_t index = i == r ? 0 : key == kNew ? cellInt(grid_.text(i, kind_.mimicField)) : cellInt(key);
    args.code(RTLB);
    args.text(grid_.text(i, kName));
    args.code(RTDOTE);
    args.integer(index);
    args.code(RTLE);
  }
  args.code(RTLE);
  std::int32_t mimic = 0;
  bool chosen = false;
  {
    DisabledScope disabled(*this);
    chosen = invokeCompanion(kind_.chooseMimic, args.release(), [&](const resbuf*& c) {
      if (c == nullptr || (c->restype != RTSHORT && c->restype != RTLONG)) return false;
      return readInt(c, mimic);
    });
  }
  // Without a mimic (the user cancelled, or the companion layer could not
  // be asked) the row has nothing to be written as: it goes.
  if (!chosen) {
    grid_.deleteRow(r);
    if (grid_.rowCount() > 0) grid_.setCurrent(std::min(r, grid_.rowCount() - 1), kName);
    return;
  }
  grid_.setText(r, kind_.mimicField, std::to_string(mimic));
  grid_.setText(r, kSort, std::to_string(sortOrder));
  grid_.setText(r, kind_.key, kNew);
  std::string copied;
  for (int i = 0; i < grid_.rowCount(); ++i) {
    if (grid_.text(i, kind_.key) == std::to_string(mimic)) {
      copied = freeName(grid_.text(i, kName) + " (Copy ", ")");
      break;
    }
  }
  grid_.setText(r, kName, copied);
  grid_.setCurrent(r, kName);
}

bool CDialogRacewayGroup::inUse(std::int32_t group) {
  if (ownDatabase_) return false;
  return !selectRows(db_, kind_.inUseQuery + std::to_string(group)).empty();
}

void CDialogRacewayGroup::deleteGroup() {
  const int r = grid_.currentRow();
  if (r < 0 || r >= grid_.rowCount()) return;
  const std::string key = grid_.text(r, kind_.key);
  const bool added = key == kNew;
  const std::int32_t index = added ? 0 : cellInt(key);
  // A group added here has no runs yet.
  if (!added && inUse(index)) {
    warn(kind_.inUseMessage);
    return;
  }
  if (grid_.rowCount() == 1) {
    warn(kind_.lastMessage);
    return;
  }
  grid_.deleteRow(r);
  deleted_.push_back(index);
  grid_.setCurrent(std::min(r, grid_.rowCount() - 1), kName);
}

void CDialogRacewayGroup::moveGroup(int by) {
  const int r = grid_.currentRow();
  const int to = r + by;
  if (r < 0 || to < 0 || to >= grid_.rowCount()) return;
  grid_.moveRow(r, to);
  grid_.setCurrent(to, kName);
}

void CDialogRacewayGroup::save() {
  for (std::int32_t id : deleted_) {
    invokeCompanion(kind_.deleteGroup, acutBuildList(RTLONG, id, 0));
    // The group's own row belongs to this table; whatever else the
    // companion layer removes with it, the row goes here.
    if (id > 0) executeSql(db_, std::string("delete from ") + kind_.table + " where " + kind_.key + " = " +
                                    std::to_string(id));
  }
  // Every stored name is first made unique, so groups can take each
  // other's names in one OK.
  for (int r = 0; r < grid_.rowCount(); ++r) {
    const std::string key = grid_.text(r, kind_.key);
    if (key == kNew) continue;
    AnyRecord rec(kind_.table, db_);
    if (!rec.loadByIndex(cellInt(key))) continue;
    rec.beginEdit();
    rec.set(kName, "!@#$%^&*()" + key);
    if (!rec.save()) checkDatabaseError(db_);
  }
  for (int r = 0; r < grid_.rowCount(); ++r) {
    const bool added = grid_.text(r, kind_.key) == kNew;
    AnyRecord rec(kind_.table, db_);
    if (added) {
      rec.beginNew();
    } else if (rec.loadByIndex(cellInt(grid_.text(r, kind_.key)))) {
      rec.beginEdit();
    } else {
      continue;
    }
    rec.set(kSort, r + 1);
    rec.set(kName, grid_.text(r, kName));
    if (!rec.save()) {
      checkDatabaseError(db_);
      continue;
    }
    if (added) {
      invokeCompanion(kind_.newGroup,
                      acutBuildList(RTLONG, rec.key(), RTLONG, cellInt(grid_.text(r, kind_.mimicField)), 0));
    }
  }
}

void CDialogRacewayGroup::onOk() {
  save();
  endDialog(ui::IDOK);
}

namespace {

int runGroupDialog(const RacewayGroupKind& kind) {
  acedRetNil();
  std::string path;
  {
    Arguments args;
    const resbuf* c = args.head();
    if (c != nullptr && c->restype != RTNIL && !readString(c, path)) return kStatusWrongType;
  }
  DialogDatabase db;
  if (!db.open(path)) return kStatusOk;
  CDialogRacewayGroup dialog(kind, db.get(), db.ownsInstance());
  reportDialogCreationFailure(dialog.doModal());
  return kStatusOk;
}

}  // namespace

int customizeConduit3dGroup() { return runGroupDialog(kConduitGroups); }
int customizeCableTrayGroup() { return runGroupDialog(kCableTrayGroups); }

}  // namespace qs::elec
