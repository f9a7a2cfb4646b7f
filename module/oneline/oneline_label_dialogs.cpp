#include "oneline/oneline_label_dialogs.h"

#include <algorithm>
#include <cmath>

#include "core/lisp_framework.h"
#include "db/project_connection.h"
#include "db/schema.h"
#include "db/table_record.h"
#include "dialogs/customization.h"
#include "oneline/oneline_entities.h"
#include "oneline/oneline_label.h"
#include "oneline/oneline_panel.h"
#include "ui/common_dialogs.h"

namespace qs::elec {

namespace {

namespace ui = qs::ui;
using ui::CellKind;

double oneLineTextSize() {
  double size = 0.0;
  invokeCompanion("getTextSize", acutBuildList(RTSTR, "ONE LINE", 0),
                  [&](const resbuf*& c) { return readReal(c, size); });
  return size > 0.0 ? size : 0.0;
}

std::vector<std::string> kindNames() {
  std::vector<std::string> names;
  for (const LabelKind& k : labelKinds()) names.push_back(k.name);
  return names;
}

std::vector<std::string> catalogueNames(int kind) {
  std::vector<std::string> names;
  for (const LabelFieldDef& f : labelCatalogue(kind)) names.push_back(f.name);
  return names;
}

std::string keyOfName(int kind, const std::string& name) {
  for (const LabelFieldDef& f : labelCatalogue(kind)) {
    if (name == f.name) return f.key;
  }
  return name;
}

// Writes tblOneLineLabel fields by name through the table record.
class LabelRowRecord : public TableRecord {
 public:
  explicit LabelRowRecord(qs::com::IProjectDatabase* db) : TableRecord(*findTable("tblOneLineLabel"), db) {}
  void text(const char* field, const std::string& v) { setTextValue(table().fieldIndex(field), v); }
  void integer(const char* field, std::int32_t v) { setIntValue(table().fieldIndex(field), v); }
  void real(const char* field, double v) { setRealValue(table().fieldIndex(field), v); }
};

}  // namespace

// --- default labels ----------------------------------------------------------------------------

SetOneLineLabels::SetOneLineLabels(qs::com::IProjectDatabase* db)
    : Dialog("qs_elec:SetOneLineLabels", "One-Line Labels", {0, 0, 560, 400}), db_(db) {
  grid_.addColumn({"sLabel", "Label", CellKind::Choice, {}, 130});
  grid_.addColumn({"s_Prefix", "Prefix", CellKind::Text, {}, 70});
  grid_.addColumn({"s_Suffix", "Suffix", CellKind::Text, {}, 70});
  grid_.addColumn({"iAlignment", "Alignment", CellKind::Choice, attachmentNames(), 70});
  grid_.addColumn({"dScale", "Scale", CellKind::Number, {}, 40});
  grid_.addColumn({"iPanelType", "", CellKind::Text, {}, 0, true});
  grid_.addColumn({"sField", "", CellKind::Text, {}, 0, true});
  grid_.addColumn({"sRowInit", "", CellKind::Text, {}, 0, true});
  grid_.messageCaption = kElecCaption;
  grid_.onChanged = [this](const ui::CellEdit& e) {
    if (e.field == "sLabel") grid_.setText(e.row, "sField", keyOfName(kind_, e.text));
  };
  addComboBox(kKindId, "kind", kindNames(), 0).handler = [this] {
    const int i = selection(kKindId);
    if (i >= 0) showKind(labelKinds()[static_cast<size_t>(i)].kind);
  };
  addGrid(kGridId, "grid", grid_);
  addButton(kAddId, "add", "Add", [this] { addRow(); });
  addButton(kDeleteId, "delete", "Delete", [this] {
    if (grid_.currentRow() >= 0) grid_.deleteRow(grid_.currentRow());
  });
  addButton(kUpId, "up", "Move Up", [this] { grid_.moveRowUp(grid_.currentRow()); });
  addButton(kDownId, "down", "Move Down", [this] { grid_.moveRowDown(grid_.currentRow()); });
  addButton(kCopyId, "copy", "Copy From Entity", [this] { copyFromEntity(); });
  addButton(ui::IDOK, "ok", "OK");
  addButton(ui::IDCANCEL, "cancel", "Cancel");
  setLayoutSize(400, 230);
  place(kKindId, 5, 5, 150, 12);
  place(kGridId, 5, 22, 390, 180);
  place(kAddId, 5, 208, 40, 14);
  place(kDeleteId, 49, 208, 40, 14);
  place(kUpId, 93, 208, 40, 14);
  place(kDownId, 137, 208, 40, 14);
  place(kCopyId, 181, 208, 70, 14);
  place(ui::IDOK, 287, 208, 52, 14);
  place(ui::IDCANCEL, 343, 208, 52, 14);
}

bool SetOneLineLabels::onInitDialog() {
  kind_ = labelKinds().front().kind;
  fillGrid(loadKind(kind_));
  return true;
}

std::vector<SetOneLineLabels::Row> SetOneLineLabels::loadKind(int kind) {
  std::vector<Row> rows;
  // Rows keep the order they were written in.
  for (const SqlRow& r : selectRows(db_, "SELECT * FROM tblOneLineLabel WHERE iPanelType = " + std::to_string(kind) +
                                             " ORDER BY ixOneLineLabel")) {
    Row row;
    row.field = rowText(r, "sField");
    row.label = rowText(r, "sDescription");
    if (row.label.empty()) row.label = labelFieldName(kind, row.field);
    row.prefix = rowText(r, "s_Prefix");
    row.suffix = rowText(r, "s_Suffix");
    row.alignment = attachmentName(rowInt(r, "iAlignment"));
    row.scale = formatNumber(rowReal(r, "dScale"));
    rows.push_back(std::move(row));
  }
  return rows;
}

void SetOneLineLabels::fillGrid(const std::vector<Row>& rows) {
  grid_.clearRows();
  grid_.column("sLabel").choices = catalogueNames(kind_);
  for (const Row& row : rows) {
    const int r = grid_.appendRow();
    grid_.setText(r, "sLabel", row.label);
    grid_.setText(r, "sField", row.field);
    grid_.setText(r, "s_Prefix", row.prefix);
    grid_.setText(r, "s_Suffix", row.suffix);
    grid_.setText(r, "iAlignment", row.alignment);
    grid_.setText(r, "dScale", row.scale);
    grid_.setText(r, "iPanelType", std::to_string(kind_));
    grid_.setText(r, "sRowInit", "1");
  }
  if (grid_.rowCount() > 0) grid_.setCurrent(0, "sLabel");
}

void SetOneLineLabels::keepGrid() {
  std::vector<Row> rows;
  for (int r = 0; r < grid_.rowCount(); ++r) {
    rows.push_back({grid_.text(r, "sLabel"), grid_.text(r, "sField"), grid_.text(r, "s_Prefix"),
                    grid_.text(r, "s_Suffix"), grid_.text(r, "iAlignment"), grid_.text(r, "dScale")});
  }
  edited_[kind_] = std::move(rows);
}

void SetOneLineLabels::showKind(int kind) {
  if (kind == kind_) return;
  keepGrid();
  kind_ = kind;
  const auto it = edited_.find(kind);
  fillGrid(it != edited_.end() ? it->second : loadKind(kind));
}

void SetOneLineLabels::addRow() {
  const auto& fields = labelCatalogue(kind_);
  // A kind without fields (the low-voltage panel) takes no labels.
  if (fields.empty()) return;
  const int r = grid_.appendRow();
  grid_.setText(r, "sLabel", fields.front().name);
  grid_.setText(r, "sField", fields.front().key);
  grid_.setText(r, "iAlignment", attachmentName(1));
  grid_.setText(r, "dScale", "1");
  grid_.setText(r, "iPanelType", std::to_string(kind_));
  grid_.setCurrent(r, "sLabel");
}

void SetOneLineLabels::copyFromEntity() {
  ads_name name;
  ads_point picked;
  AcDbObjectId id;
  {
    DisabledScope disabled(*this);
    if (acedEntSel("\nSelect one-line entity to copy:", name, picked) != RTNORM) return;
  }
  if (acdbGetObjectId(id, name) != Acad::eOk) return;
  AcDbEntity* e = nullptr;
  if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) return;
  const LabelList* labels = labelsOf(static_cast<const AcDbEntity*>(e));
  if (labels == nullptr) {
    e->close();
    return;
  }
  const int kind = labelKindOf(e);
  const double size = labelSettingsOf(e).height;
  std::vector<Row> rows;
  for (int i = 0; i < labels->count(); ++i) {
    const OneLineLabel& l = *labels->at(i);
    const double scale = l.labelScale > 0.0 ? l.labelScale : size > 0.0 ? l.text().textHeight() / size : 1.0;
    for (const LabelField& f : l.fields) {
      rows.push_back({labelFieldName(kind, f.key), f.key, f.prefix, f.suffix, attachmentName(l.text().attachment()),
                      formatNumber(scale)});
    }
  }
  e->close();
  // The rows go to the entity's kind, which the dialog now shows.
  const auto& kinds = labelKinds();
  for (size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i].kind != kind) continue;
    keepGrid();
    kind_ = kind;
    control(kKindId)->selection = static_cast<int>(i);
    fillGrid(rows);
    for (int r = 0; r < grid_.rowCount(); ++r) grid_.setText(r, "sRowInit", "");
    return;
  }
}

bool SetOneLineLabels::save() {
  keepGrid();
  bool ok = true;
  for (const auto& [kind, rows] : edited_) {
    ok = executeSql(db_, "DELETE FROM tblOneLineLabel WHERE iPanelType = " + std::to_string(kind)) && ok;
    for (const Row& row : rows) {
      LabelRowRecord rec(db_);
      rec.beginNew();
      rec.integer("iPanelType", kind);
      rec.text("sDescription", row.label);
      rec.text("sField", row.field);
      rec.text("s_Prefix", row.prefix);
      rec.text("s_Suffix", row.suffix);
      const int code = attachmentCode(row.alignment);
      rec.integer("iAlignment", code == 0 ? 1 : code);
      rec.real("dScale", row.scale.empty() ? 1.0 : parseDecimal(row.scale));
      if (!rec.save()) {
        checkDatabaseError(db_);
        ok = false;
      }
    }
  }
  return ok;
}

void SetOneLineLabels::onOk() {
  save();
  endDialog(ui::IDOK);
}

// --- the labels of one entity ---------------------------------------------------------------------

editOneLineLabels::editOneLineLabels(AcDbObjectId entity)
    : Dialog("qs_elec:editOneLineLabels", "Edit One-Line Labels", {0, 0, 560, 400}), entity_(entity) {
  grid_.addColumn({"sField", "Field", CellKind::Choice, {}, 130});
  grid_.addColumn({"s_Prefix", "Prefix", CellKind::Text, {}, 70});
  grid_.addColumn({"s_Suffix", "Suffix", CellKind::Text, {}, 70});
  grid_.addColumn({"iAlignment", "Alignment", CellKind::Choice, attachmentNames(), 70});
  grid_.addColumn({"dScale", "Scale", CellKind::Number, {}, 40});
  grid_.addColumn({"sFieldName", "", CellKind::Text, {}, 0, true});
  grid_.messageCaption = kElecCaption;
  grid_.onChanged = [this](const ui::CellEdit& e) {
    if (e.field != "sField") return;
    const auto it = std::find(names_.begin(), names_.end(), e.text);
    if (it != names_.end()) grid_.setText(e.row, "sFieldName", keys_[static_cast<size_t>(it - names_.begin())]);
  };
  addGrid(kGridId, "grid", grid_);
  addButton(kAddLabelId, "addLabel", "Add Label", [this] { addLabel(); });
  addButton(kAddFieldId, "addField", "Add Field", [this] { addField(); });
  addButton(kDeleteId, "delete", "Delete", [this] { deleteRow(); });
  addButton(kUpId, "up", "Move Up", [this] { moveField(-1); });
  addButton(kDownId, "down", "Move Down", [this] { moveField(1); });
  addButton(ui::IDOK, "ok", "OK");
  addButton(ui::IDCANCEL, "cancel", "Cancel");
  setLayoutSize(400, 215);
  place(kGridId, 5, 5, 390, 180);
  place(kAddLabelId, 5, 192, 45, 14);
  place(kAddFieldId, 54, 192, 45, 14);
  place(kDeleteId, 103, 192, 40, 14);
  place(kUpId, 147, 192, 40, 14);
  place(kDownId, 191, 192, 40, 14);
  place(ui::IDOK, 287, 192, 52, 14);
  place(ui::IDCANCEL, 343, 192, 52, 14);
}

bool editOneLineLabels::onInitDialog() {
  AcDbEntity* e = nullptr;
  if (acdbOpenObject(e, entity_, AcDb::kForRead) != Acad::eOk) return false;
  const LabelList* labels = labelsOf(static_cast<const AcDbEntity*>(e));
  if (labels == nullptr) {
    e->close();
    return false;
  }
  const int kind = labelKindOf(e);
  // A panel's main: a breaker offers its trip and frame, lugs only the
  // main-lug rating.
  bool offerBreaker = true, offerLugs = true;
  if (const auto* panel = oneLinePanel::cast(e)) {
    offerBreaker = panel->block(oneLinePanel::kMainBreaker) != nullptr;
    offerLugs = !offerBreaker;
  }
  for (const LabelFieldDef& f : labelCatalogue(kind)) {
    const std::string key = f.key;
    if (!offerBreaker && (key == "ixBreakerMain" || key == "iBreakerMainFrame")) continue;
    if (!offerLugs && key == "ixBreakerMain.mlo") continue;
    names_.push_back(f.name);
    keys_.push_back(key);
  }
  grid_.column("sField").choices = names_;
  textSize_ = oneLineTextSize();
  if (textSize_ <= 0.0) textSize_ = labelSettingsOf(e).height;
  for (int i = 0; i < labels->count(); ++i) {
    const OneLineLabel& l = *labels->at(i);
    const int r = grid_.appendRow(1);
    grid_.setRowData(r, i);
    grid_.setText(r, "iAlignment", attachmentName(l.text().attachment()));
    const double scale = textSize_ > 0.0 ? l.text().textHeight() / textSize_ : l.labelScale > 0.0 ? l.labelScale : 1.0;
    grid_.setText(r, "dScale", formatNumber(std::round(scale * 1000.0) / 1000.0));
    for (const char* f : {"sField", "s_Prefix", "s_Suffix"}) grid_.setCellReadOnly(r, f, true);
    for (const LabelField& f : l.fields) {
      const int fr = grid_.appendRow(2);
      grid_.setText(fr, "sField", labelFieldName(kind, f.key));
      grid_.setText(fr, "sFieldName", f.key);
      grid_.setText(fr, "s_Prefix", f.prefix);
      grid_.setText(fr, "s_Suffix", f.suffix);
      grid_.setCellReadOnly(fr, "iAlignment", true);
      grid_.setCellReadOnly(fr, "dScale", true);
    }
  }
  e->close();
  renumber();
  if (grid_.rowCount() > 0) grid_.setCurrent(0, "iAlignment");
  return true;
}

int editOneLineLabels::labelRowOf(int row) const {
  while (row >= 0 && grid_.level(row) != 1) --row;
  return row;
}

void editOneLineLabels::renumber() {
  int n = 0;
  for (int r = 0; r < grid_.rowCount(); ++r) {
    if (grid_.level(r) == 1) grid_.setText(r, "sField", "Label " + std::to_string(++n));
  }
}

void editOneLineLabels::addLabel() {
  const int r = grid_.appendRow(1);
  grid_.setRowData(r, -1);
  grid_.setText(r, "iAlignment", attachmentName(1));
  grid_.setText(r, "dScale", "1");
  for (const char* f : {"sField", "s_Prefix", "s_Suffix"}) grid_.setCellReadOnly(r, f, true);
  renumber();
  grid_.setCurrent(r, "iAlignment");
  addField();
}

void editOneLineLabels::addField() {
  const int current = grid_.currentRow();
  if (names_.empty() || current < 0) return;
  // After the current label's last field.
  int at = labelRowOf(current) + 1;
  while (at < grid_.rowCount() && grid_.level(at) == 2) ++at;
  const int r = grid_.insertRow(at, 2);
  grid_.setText(r, "sField", names_.front());
  grid_.setText(r, "sFieldName", keys_.front());
  grid_.setCellReadOnly(r, "iAlignment", true);
  grid_.setCellReadOnly(r, "dScale", true);
  grid_.setCurrent(r, "sField");
}

void editOneLineLabels::deleteRow() {
  const int r = grid_.currentRow();
  if (r < 0) return;
  if (grid_.level(r) == 1) {
    while (r + 1 < grid_.rowCount() && grid_.level(r + 1) == 2) grid_.deleteRow(r + 1);
  }
  grid_.deleteRow(r);
  renumber();
}

void editOneLineLabels::moveField(int by) {
  const int r = grid_.currentRow();
  const int to = r + by;
  // Fields move within their label.
  if (r < 0 || grid_.level(r) != 2 || to < 0 || to >= grid_.rowCount() || grid_.level(to) != 2) return;
  grid_.moveRow(r, to);
  grid_.setCurrent(to, grid_.currentField());
}

bool editOneLineLabels::apply() {
  AcDbEntity* e = nullptr;
  if (acdbOpenObject(e, entity_, AcDb::kForWrite) != Acad::eOk) return false;
  LabelList* labels = labelsOf(e);
  if (labels == nullptr) {
    e->close();
    return false;
  }
  const LabelTextSettings settings = labelSettingsOf(e);
  struct Edited {
    int original;
    std::vector<LabelField> fields;
    int attachment;
    double scale;
  };
  std::vector<Edited> edited;
  for (int r = 0; r < grid_.rowCount(); ++r) {
    if (grid_.level(r) == 1) {
      const int code = attachmentCode(grid_.text(r, "iAlignment"));
      const std::string scale = grid_.text(r, "dScale");
      edited.push_back({static_cast<int>(grid_.rowData(r)), {}, code == 0 ? 1 : code,
                        scale.empty() ? 1.0 : parseDecimal(scale)});
    } else if (!edited.empty()) {
      edited.back().fields.push_back(
          {grid_.text(r, "sFieldName"), grid_.text(r, "s_Prefix"), grid_.text(r, "s_Suffix"), false});
    }
  }
  std::vector<bool> kept(static_cast<size_t>(labels->count()), false);
  const FieldValues values = labels->empty() ? FieldValues() : labels->at(0)->values;
  for (const Edited& x : edited) {
    OneLineLabel* l = labels->at(x.original);
    if (l == nullptr) continue;
    kept[static_cast<size_t>(x.original)] = true;
    l->fields = x.fields;
    l->text().setAttachment(static_cast<AcDbMText::AttachmentPoint>(x.attachment));
    l->labelScale = x.scale > 0.0 ? x.scale : -1.0;
    if (textSize_ > 0.0 && x.scale > 0.0) l->text().setTextHeight(textSize_ * x.scale);
    l->rebuildText();
  }
  for (int i = labels->count() - 1; i >= 0; --i) {
    if (!kept[static_cast<size_t>(i)]) labels->removeLabel(i);
  }
  for (const Edited& x : edited) {
    if (x.original >= 0) continue;
    const double height = textSize_ > 0.0 && x.scale > 0.0 ? textSize_ * x.scale : settings.height;
    const AcGePoint3d at = labels->belowLast(AcGePoint3d::kOrigin);
    const int index = labels->addLabel(x.fields, at, 0.0, false, x.attachment, false, settings.style, height, settings);
    labels->at(index)->labelScale = x.scale > 0.0 ? x.scale : -1.0;
    labels->at(index)->values = values;
    labels->at(index)->rebuildText();
  }
  e->close();
  return true;
}

void editOneLineLabels::onOk() {
  apply();
  endDialog(ui::IDOK);
}

// --- LISP --------------------------------------------------------------------------------------------

int customizeOneLineLabels() {
  acedRetNil();
  std::string path;
  bool flag = false;
  int status = kStatusOk;
  if (!readCustomizationArguments(path, flag, status)) return status;
  DialogDatabase db;
  if (!db.open(path)) return kStatusOk;
  SetOneLineLabels dialog(db.get());
  if (reportDialogCreationFailure(dialog.doModal()) == ui::IDOK) acedRetT();
  return kStatusOk;
}

int editOneLineLabelsFunction() {
  acedRetNil();
  AcDbObjectId id;
  {
    Arguments args;
    const resbuf* c = args.head();
    if (c != nullptr && !readObjectId(c, id)) return kStatusWrongType;
  }
  if (id.isNull()) {
    ads_name name;
    ads_point picked;
    if (acedEntSel("\nSelect one-line entity:", name, picked) != RTNORM) return kStatusOk;
    if (acdbGetObjectId(id, name) != Acad::eOk) return kStatusOk;
  }
  AcDbEntity* e = nullptr;
  if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) return kStatusBadData;
  const bool owner = labelsOf(static_cast<const AcDbEntity*>(e)) != nullptr;
  e->close();
  if (!owner) return kStatusBadData;
  editOneLineLabels dialog(id);
  if (reportDialogCreationFailure(dialog.doModal()) == ui::IDOK) acedRetT();
  return kStatusOk;
}

}  // namespace qs::elec
