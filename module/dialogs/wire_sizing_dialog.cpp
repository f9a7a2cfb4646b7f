#include "dialogs/wire_sizing_dialog.h"

#include <algorithm>
#include <cctype>

#include "core/lisp_framework.h"
#include "db/project_connection.h"
#include "db/sql_quote.h"
#include "db/table_records.h"
#include "dialogs/customization.h"
#include "ui/common_dialogs.h"

namespace qs::elec {

namespace {

namespace ui = qs::ui;
using ui::CellKind;

const char* const kNone = "None";
const char* const kWireFields[] = {"ixWireSize", "ixWireServiceGround", "ixWireEquipmentGround"};
const char* const kBreakerStdFields[] = {"bStandardBranch", "bEquipmentBranch", "bStandardFeeder"};
const char* const kConduitStdFields[] = {"bStandardBranch", "bStandardFeeder"};

std::string trimmedLower(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void refuse(const std::string& text) {
  ui::messageBox(text, kElecCaption, ui::MessageButtons::OK, ui::MessageIcon::Warning);
}

// Asks the companion layer about a stored row: true only for a T answer.
bool companionSaysYes(const char* function, std::int32_t index) {
  return invokeCompanion(function, acutBuildList(RTLONG, index, 0),
                         [](const resbuf*& c) { return c != nullptr && c->restype == RTT; });
}

bool anyChecked(const ui::Grid& g, const std::string& field) {
  for (int r = 0; r < g.rowCount(); ++r) {
    if (g.isChecked(r, field)) return true;
  }
  return false;
}

}  // namespace

// --- CNewWireSizingOption ----------------------------------------------------------------

CNewWireSizingOption::CNewWireSizingOption(std::vector<std::string> taken)
    : Dialog("qs_elec:NewWireSizingOption", "New Wire Sizing Option"), taken_(std::move(taken)) {
  addTextBox(kNameId, "name");
  addButton(ui::IDOK, "ok", "OK");
  addButton(ui::IDCANCEL, "cancel", "Cancel");
  setLayoutSize(200, 50);
  place(kNameId, 5, 8, 190, 13);
  place(ui::IDOK, 85, 30, 52, 14);
  place(ui::IDCANCEL, 143, 30, 52, 14);
}

void CNewWireSizingOption::onOk() {
  std::string name = text(kNameId);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) {
    refuse("Enter a name for the wire sizing option.");
    return;
  }
  for (const std::string& t : taken_) {
    if (trimmedLower(t) == trimmedLower(name)) {
      refuse("A wire sizing option with that name already exists.");
      return;
    }
  }
  name_ = name;
  endDialog(ui::IDOK);
}

// --- CWireSizingCustomization ------------------------------------------------------------

CWireSizingCustomization::CWireSizingCustomization(qs::com::IProjectDatabase* db)
    : Dialog("qs_elec:WiringSizeCustomization", "Wire Sizing", {0, 0, 900, 640}), db_(db) {
  setupGrids();
  addButtons();
}

void CWireSizingCustomization::setupGrids() {
  for (ui::Grid* g : {&options_, &conduits_, &wires_, &breakers_}) {
    g->addColumn({kIndex, "Index", CellKind::Text, {}, 0, true});
    g->addColumn({kInit, "Initial", CellKind::Text, {}, 0, true});
    g->messageCaption = kElecCaption;
  }
  options_.addColumn({"sDescription", "Sizing Option", CellKind::Text, {}, 110});
  options_.addColumn({"bCurrent", "Current", CellKind::Check, {}, 35});
  conduits_.addColumn({"sDescription", "Conduit Size", CellKind::Text, {}, 50});
  conduits_.addColumn({"dArea", "Conduit Area", CellKind::Number, {}, 50});
  conduits_.addColumn({"bStandardBranch", "Standard Branch", CellKind::Check, {}, 60});
  conduits_.addColumn({"bStandardFeeder", "Standard Feeder", CellKind::Check, {}, 60});
  wires_.addColumn({"sDescription", "Wire Size", CellKind::Text, {}, 50});
  wires_.addColumn({"sScheduleDescription", "Schedule Label", CellKind::Text, {}, 55});
  wires_.addColumn({"dArea", "Wire + Insulation Area", CellKind::Number, {}, 80});
  wires_.addColumn({"dAreaConductor", "Wire Only Area", CellKind::Number, {}, 55});
  wires_.addColumn({"sGroup", "Group", CellKind::Text, {}, 30});
  breakers_.addColumn({"iAmps", "Amperage", CellKind::Number, {}, 38});
  breakers_.addColumn({"ixWireSize", "Wire Size", CellKind::TableChoice, {}, 50});
  breakers_.addColumn({"ixWireServiceGround", "Service Ground", CellKind::TableChoice, {}, 55});
  breakers_.addColumn({"ixWireEquipmentGround", "Equipment Ground", CellKind::TableChoice, {}, 62});
  breakers_.addColumn({"iParallelRuns", "Parallel Runs", CellKind::Number, {}, 48});
  breakers_.addColumn({"bStandardBranch", "Standard Branch Circuit", CellKind::Check, {}, 80});
  breakers_.addColumn({"bEquipmentBranch", "Equipment Branch Circuit", CellKind::Check, {}, 85});
  breakers_.addColumn({"bStandardFeeder", "Standard Feeder", CellKind::Check, {}, 55});
  breakers_.addColumn({"bIncludeConduit", "Include Conduit", CellKind::Check, {}, 55});
  breakers_.addColumn({"sDescription", "Description", CellKind::Text, {}, 150});

  // Choosing another option first checks the one shown and keeps its
  // standards.
  options_.onRowChange = [this](int, int to) {
    if (to == shown_) return true;
    if (!checkStandards()) return false;
    storeShownStandards();
    showOption(to);
    return true;
  };
  options_.onEndEdit = [this](const ui::CellEdit& e) {
    if (e.field == "bCurrent") {
      if (e.text != "1") {
        refuse("At least one box in this column must be checked.");
        return false;
      }
      for (int r = 0; r < options_.rowCount(); ++r) options_.setChecked(r, "bCurrent", r == e.row);
      return true;
    }
    if (e.field == "sDescription") {
      if (trimmedLower(e.text).empty()) {
        refuse("Enter a name for the wire sizing option.");
        return false;
      }
      for (int r = 0; r < options_.rowCount(); ++r) {
        if (r != e.row && trimmedLower(options_.text(r, "sDescription")) == trimmedLower(e.text)) {
          refuse("A wire sizing option with that name already exists.");
          return false;
        }
      }
    }
    return true;
  };
  conduits_.onEndEdit = [this](const ui::CellEdit& e) { return !lastCheckedRefused(conduits_, e); };
  wires_.onEndEdit = [this](const ui::CellEdit& e) {
    if (e.field != "sDescription") return true;
    if (trimmedLower(e.text).empty()) {
      refuse("Enter a wire size description.");
      return false;
    }
    for (int r = 0; r < wires_.rowCount(); ++r) {
      if (r != e.row && trimmedLower(wires_.text(r, "sDescription")) == trimmedLower(e.text)) {
        refuse("That wire size description already exists.");
        return false;
      }
    }
    // Breakers name their wires by description: follow the rename.
    for (int b = 0; b < breakers_.rowCount(); ++b) {
      for (const char* f : kWireFields) {
        if (breakers_.text(b, f) == e.previous) breakers_.setText(b, f, e.text);
      }
    }
    return true;
  };
  wires_.onChanged = [this](const ui::CellEdit&) { refreshWireChoices(); };
  breakers_.onEndEdit = [this](const ui::CellEdit& e) {
    if (lastCheckedRefused(breakers_, e)) return false;
    if (e.field == "bIncludeConduit") {
      const std::string ix = breakers_.text(e.row, kIndex);
      if (ix != "-1") invokeCompanion("getNextIncludeConduit", acutBuildList(RTLONG, std::stoi(ix), 0));
    }
    return true;
  };
}

bool CWireSizingCustomization::lastCheckedRefused(ui::Grid& g, const ui::CellEdit& e) {
  const bool standard = std::string(e.field).rfind("bStandard", 0) == 0 || e.field == "bEquipmentBranch";
  if (!standard || e.text != "0" || g.isChecked(e.row, e.field) == false) return false;
  for (int r = 0; r < g.rowCount(); ++r) {
    if (r != e.row && g.isChecked(r, e.field)) return false;
  }
  refuse("At least one box in this column must be checked.");
  return true;
}

void CWireSizingCustomization::addButtons() {
  addGrid(kOptionsId, "options", options_);
  addGrid(kConduitsId, "conduits", conduits_);
  addGrid(kWiresId, "wires", wires_);
  addGrid(kBreakersId, "breakers", breakers_);
  addButton(kNewOptionId, "newOption", "New", [this] { newOption(); });
  addButton(kDeleteOptionId, "deleteOption", "Delete", [this] { deleteOption(); });
  addButton(kNewConduitId, "newConduit", "New", [this] {
    const int r = conduits_.appendRow();
    conduits_.setText(r, kIndex, "-1");
    conduits_.setRowData(r, nextNewId());
    conduits_.setText(r, "dArea", "0");
    conduits_.setChecked(r, "bStandardBranch", false);
    conduits_.setChecked(r, "bStandardFeeder", false);
    conduits_.setCurrent(r, "sDescription");
  });
  addButton(kDeleteConduitId, "deleteConduit", "Delete", [this] { deleteConduit(); });
  addButton(kNewWireId, "newWire", "New", [this] {
    const int r = wires_.appendRow();
    wires_.setText(r, kIndex, "-1");
    wires_.setRowData(r, nextNewId());
    wires_.setText(r, "dArea", "0");
    wires_.setText(r, "dAreaConductor", "0");
    wires_.setText(r, "sGroup", "CU");
    wires_.setCurrent(r, "sDescription");
  });
  addButton(kDeleteWireId, "deleteWire", "Delete", [this] { deleteWire(); });
  addButton(kNewBreakerId, "newBreaker", "New", [this] {
    const int r = breakers_.appendRow();
    breakers_.setText(r, kIndex, "-1");
    breakers_.setRowData(r, nextNewId());
    breakers_.setText(r, "iAmps", "0");
    breakers_.setText(r, "iParallelRuns", "1");
    for (const char* f : kWireFields) breakers_.setText(r, f, kNone);
    for (const char* f : kBreakerStdFields) breakers_.setChecked(r, f, false);
    breakers_.setChecked(r, "bIncludeConduit", false);
    breakers_.setCurrent(r, "iAmps");
  });
  addButton(kDeleteBreakerId, "deleteBreaker", "Delete", [this] { deleteBreaker(); });
  addButton(ui::IDOK, "ok", "OK");
  addButton(ui::IDCANCEL, "cancel", "Cancel");
  setLayoutSize(560, 330);
  place(kOptionsId, 5, 5, 160, 80);
  place(kNewOptionId, 5, 88, 40, 13);
  place(kDeleteOptionId, 48, 88, 40, 13);
  place(kConduitsId, 5, 108, 160, 180);
  place(kNewConduitId, 5, 291, 40, 13);
  place(kDeleteConduitId, 48, 291, 40, 13);
  place(kWiresId, 172, 5, 383, 80);
  place(kNewWireId, 172, 88, 40, 13);
  place(kDeleteWireId, 215, 88, 40, 13);
  place(kBreakersId, 172, 108, 383, 180);
  place(kNewBreakerId, 172, 291, 40, 13);
  place(kDeleteBreakerId, 215, 291, 40, 13);
  place(ui::IDOK, 445, 312, 52, 14);
  place(ui::IDCANCEL, 503, 312, 52, 14);
}

std::string CWireSizingCustomization::signature(const ui::Grid& g, int row) const {
  std::string s;
  for (int c = 0; c < g.columnCount(); ++c) {
    const std::string& f = g.column(c).field;
    // Standards and the current flag are compared on their own.
    if (f == kIndex || f == kInit || f == "bCurrent" || f.rfind("bStandard", 0) == 0 || f == "bEquipmentBranch" ||
        f == "bIncludeConduit") {
      continue;
    }
    s += g.text(row, f);
    s += '\x1f';
  }
  return s;
}

bool CWireSizingCustomization::onInitDialog() {
  load();
  return true;
}

void CWireSizingCustomization::load() {
  const std::int32_t current = static_cast<std::int32_t>(
      [&] {
        auto r = selectRows(db_, "SELECT dNumber FROM tblGlobal WHERE sKey = 'WIRE SIZING OPTION'");
        return r.empty() ? 0 : rowInt(r[0], "dNumber");
      }());
  loadedCurrent_ = current;
  for (const SqlRow& row :
       selectRows(db_, "SELECT ixWireSizingOption, sDescription FROM tblWireSizingOption ORDER BY iSortOrder")) {
    const int r = options_.appendRow();
    const int ix = rowInt(row, "ixWireSizingOption");
    options_.setRowData(r, ix);
    options_.setText(r, kIndex, std::to_string(ix));
    options_.setText(r, "sDescription", rowText(row, "sDescription"));
    options_.setChecked(r, "bCurrent", ix == current);
  }
  for (const SqlRow& row : selectRows(db_, "SELECT ixConduit, sDescription, dArea FROM tblConduit ORDER BY dArea")) {
    const int r = conduits_.appendRow();
    const int ix = rowInt(row, "ixConduit");
    conduits_.setRowData(r, ix);
    conduits_.setText(r, kIndex, std::to_string(ix));
    conduits_.setText(r, "sDescription", rowText(row, "sDescription"));
    conduits_.setText(r, "dArea", formatNumber(rowReal(row, "dArea")));
  }
  std::map<int, std::string> wireNames;
  for (const SqlRow& row : selectRows(db_,
                                      "SELECT ixWireSize, sDescription, sScheduleDescription, sGroup, dArea, dAreaConductor"
                                      " FROM tblWireSize"
                                      " order by dArea, sDescription")) {
    const int r = wires_.appendRow();
    const int ix = rowInt(row, "ixWireSize");
    wires_.setRowData(r, ix);
    wires_.setText(r, kIndex, std::to_string(ix));
    wires_.setText(r, "sDescription", rowText(row, "sDescription"));
    wires_.setText(r, "sScheduleDescription", rowText(row, "sScheduleDescription"));
    wires_.setText(r, "dArea", formatNumber(rowReal(row, "dArea")));
    wires_.setText(r, "dAreaConductor", formatNumber(rowReal(row, "dAreaConductor")));
    wires_.setText(r, "sGroup", rowText(row, "sGroup"));
    wireNames[ix] = rowText(row, "sDescription");
  }
  for (const SqlRow& row : selectRows(db_,
                                      "SELECT ixBreaker, iAmps, ixWireSize, ixWireServiceGround, ixWireEquipmentGround,"
                                      " iParallelRuns, sDescription FROM tblBreaker ORDER BY iAmps, iSortOrder")) {
    const int r = breakers_.appendRow();
    const int ix = rowInt(row, "ixBreaker");
    breakers_.setRowData(r, ix);
    breakers_.setText(r, kIndex, std::to_string(ix));
    breakers_.setText(r, "iAmps", std::to_string(rowInt(row, "iAmps")));
    for (const char* f : kWireFields) {
      auto w = rowOptInt(row, f);
      breakers_.setText(r, f, w && wireNames.count(*w) ? wireNames[*w] : kNone);
    }
    breakers_.setText(r, "iParallelRuns", std::to_string(rowInt(row, "iParallelRuns")));
    breakers_.setText(r, "sDescription", rowText(row, "sDescription"));
  }
  for (const SqlRow& row : selectRows(db_,
                                      "SELECT ixWireSizingOption, ixBreaker, bStandardBranch, bEquipmentBranch,"
                                      " bStandardFeeder, bIncludeConduit FROM tblWireSizingStandard")) {
    breakerStd_[rowInt(row, "ixWireSizingOption")][rowInt(row, "ixBreaker")] = {
        rowBool(row, "bStandardBranch"), rowBool(row, "bEquipmentBranch"), rowBool(row, "bStandardFeeder"),
        rowBool(row, "bIncludeConduit")};
  }
  for (const SqlRow& row : selectRows(db_,
                                      "SELECT ixWireSizingOption, ixConduit, bStandardBranch, bStandardFeeder"
                                      " FROM tblConduitStandard")) {
    conduitStd_[rowInt(row, "ixWireSizingOption")][rowInt(row, "ixConduit")] = {rowBool(row, "bStandardBranch"),
                                                                                 rowBool(row, "bStandardFeeder")};
  }
  loadedBreakerStd_ = breakerStd_;
  loadedConduitStd_ = conduitStd_;
  for (ui::Grid* g : {&options_, &conduits_, &wires_, &breakers_}) {
    for (int r = 0; r < g->rowCount(); ++r) g->setText(r, kInit, signature(*g, r));
  }
  refreshWireChoices();
  int show = 0;
  for (int r = 0; r < options_.rowCount(); ++r) {
    if (options_.isChecked(r, "bCurrent")) show = r;
  }
  if (options_.rowCount() > 0) {
    showOption(show);
    options_.setCurrent(show, "sDescription");
  }
}

void CWireSizingCustomization::refreshWireChoices() {
  std::vector<std::pair<double, std::string>> sorted;
  for (int r = 0; r < wires_.rowCount(); ++r) {
    sorted.emplace_back(parseDecimal(wires_.text(r, "dArea")), wires_.text(r, "sDescription"));
  }
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> choices{kNone};
  for (auto& s : sorted) choices.push_back(s.second);
  for (const char* f : kWireFields) breakers_.column(f).choices = choices;
}

void CWireSizingCustomization::showOption(int row) {
  shown_ = row;
  const Id option = options_.rowData(row);
  for (int r = 0; r < breakers_.rowCount(); ++r) {
    const BreakerFlags f = breakerStd_[option][breakers_.rowData(r)];
    breakers_.setChecked(r, "bStandardBranch", f.branch);
    breakers_.setChecked(r, "bEquipmentBranch", f.equipment);
    breakers_.setChecked(r, "bStandardFeeder", f.feeder);
    breakers_.setChecked(r, "bIncludeConduit", f.conduit);
  }
  for (int r = 0; r < conduits_.rowCount(); ++r) {
    const ConduitFlags f = conduitStd_[option][conduits_.rowData(r)];
    conduits_.setChecked(r, "bStandardBranch", f.branch);
    conduits_.setChecked(r, "bStandardFeeder", f.feeder);
  }
}

void CWireSizingCustomization::storeShownStandards() {
  if (shown_ < 0 || shown_ >= options_.rowCount()) return;
  const Id option = options_.rowData(shown_);
  for (int r = 0; r < breakers_.rowCount(); ++r) {
    breakerStd_[option][breakers_.rowData(r)] = {
        breakers_.isChecked(r, "bStandardBranch"), breakers_.isChecked(r, "bEquipmentBranch"),
        breakers_.isChecked(r, "bStandardFeeder"), breakers_.isChecked(r, "bIncludeConduit")};
  }
  for (int r = 0; r < conduits_.rowCount(); ++r) {
    conduitStd_[option][conduits_.rowData(r)] = {conduits_.isChecked(r, "bStandardBranch"),
                                                 conduits_.isChecked(r, "bStandardFeeder")};
  }
}

bool CWireSizingCustomization::checkStandards() {
  bool conduitOk = true, breakerOk = true;
  for (const char* f : kConduitStdFields) {
    const bool ok = anyChecked(conduits_, f);
    conduits_.setColumnHighlighted(f, !ok);
    conduitOk = conduitOk && ok;
  }
  for (const char* f : kBreakerStdFields) {
    const bool ok = anyChecked(breakers_, f);
    breakers_.setColumnHighlighted(f, !ok);
    breakerOk = breakerOk && ok;
  }
  if (conduitOk && breakerOk) return true;
  const char* which = !conduitOk && !breakerOk ? "breaker and conduit tables." : !conduitOk ? "conduit table."
                                                                                          : "breaker table.";
  ui::messageBox(std::string("There is a problem with the ") + which +
                     "\nPlease check at least one box in the highlighted columns.",
                 kElecCaption, ui::MessageButtons::OK, ui::MessageIcon::Warning);
  return false;
}

void CWireSizingCustomization::newOption() {
  if (!checkStandards()) return;
  storeShownStandards();
  std::vector<std::string> taken;
  for (int r = 0; r < options_.rowCount(); ++r) taken.push_back(options_.text(r, "sDescription"));
  CNewWireSizingOption ask(taken);
  if (ask.doModal() != ui::IDOK) return;
  const Id base = shown_ >= 0 ? options_.rowData(shown_) : 0;
  const int r = options_.appendRow();
  const Id id = nextNewId();
  options_.setRowData(r, id);
  options_.setText(r, kIndex, "-1");
  options_.setText(r, "sDescription", ask.name());
  options_.setChecked(r, "bCurrent", false);
  // The new option starts with exactly the standards of the one shown.
  breakerStd_[id] = breakerStd_[base];
  conduitStd_[id] = conduitStd_[base];
  showOption(r);
  options_.setCurrent(r, "sDescription");
}

void CWireSizingCustomization::deleteOption() {
  const int r = options_.currentRow();
  if (r < 0) return;
  if (options_.isChecked(r, "bCurrent")) {
    refuse(options_.text(r, "sDescription") + " is the current sizing option and cannot be deleted.");
    return;
  }
  if (options_.rowCount() == 1) {
    refuse("You cannot delete the last wire sizing option.");
    return;
  }
  const Id id = options_.rowData(r);
  if (id > 0) deletedOptions_.push_back(id);
  breakerStd_.erase(id);
  conduitStd_.erase(id);
  const bool wasShown = r == shown_;
  options_.deleteRow(r);
  int show = 0;
  for (int i = 0; i < options_.rowCount(); ++i) {
    if (options_.isChecked(i, "bCurrent")) show = i;
  }
  if (wasShown) {
    showOption(show);
  } else if (shown_ > r) {
    --shown_;
  }
  options_.setCurrent(shown_, "sDescription");
}

void CWireSizingCustomization::deleteConduit() {
  const int r = conduits_.currentRow();
  if (r < 0) return;
  const Id id = conduits_.rowData(r);
  if (id > 0 && companionSaysYes("customization-wireSizing-conduitInUse", static_cast<std::int32_t>(id))) {
    refuse("Conduit size is currently referenced and cannot be deleted.");
    return;
  }
  if (conduits_.rowCount() == 1) {
    refuse("The last conduit size cannot be deleted.");
    return;
  }
  if (id > 0) deletedConduits_.push_back(id);
  conduits_.deleteRow(r);
}

void CWireSizingCustomization::deleteWire() {
  const int r = wires_.currentRow();
  if (r < 0) return;
  const Id id = wires_.rowData(r);
  bool used = id > 0 && companionSaysYes("wireSize-inCircuitOrPanel", static_cast<std::int32_t>(id));
  const std::string name = wires_.text(r, "sDescription");
  for (int b = 0; b < breakers_.rowCount() && !used; ++b) {
    for (const char* f : kWireFields) used = used || breakers_.text(b, f) == name;
  }
  if (used) {
    refuse("Wire size is currently in use and cannot be deleted.");
    return;
  }
  if (id > 0) deletedWires_.push_back(id);
  wires_.deleteRow(r);
  refreshWireChoices();
}

void CWireSizingCustomization::deleteBreaker() {
  const int r = breakers_.currentRow();
  if (r < 0) return;
  const Id id = breakers_.rowData(r);
  if (id > 0 && companionSaysYes("customization-wireSizing-breakerInUse", static_cast<std::int32_t>(id))) {
    refuse("Breaker size is currently referenced and cannot be deleted.");
    return;
  }
  if (id > 0) deletedBreakers_.push_back(id);
  breakers_.deleteRow(r);
}

bool CWireSizingCustomization::anyChange() {
  if (!deletedOptions_.empty() || !deletedConduits_.empty() || !deletedWires_.empty() || !deletedBreakers_.empty()) {
    return true;
  }
  for (const ui::Grid* g : {&options_, &conduits_, &wires_, &breakers_}) {
    for (int r = 0; r < g->rowCount(); ++r) {
      if (g->text(r, kIndex) == "-1" || g->text(r, kInit) != signature(*g, r)) return true;
    }
  }
  storeShownStandards();
  for (int r = 0; r < options_.rowCount(); ++r) {
    if (options_.isChecked(r, "bCurrent") && options_.rowData(r) != loadedCurrent_) return true;
  }
  return breakerStd_ != loadedBreakerStd_ || conduitStd_ != loadedConduitStd_;
}

bool CWireSizingCustomization::save() {
  if (!checkStandards()) return false;
  storeShownStandards();
  bool wrote = false;
  auto run = [&](const std::string& sql) { wrote = executeSql(db_, sql) || wrote; };
  for (Id id : deletedOptions_) {
    run("delete from tblWireSizingStandard where ixWireSizingOption = " + std::to_string(id));
    run("delete from tblConduitStandard where ixWireSizingOption = " + std::to_string(id));
    run("delete from tblWireSizingOption where ixWireSizingOption = " + std::to_string(id));
  }
  for (Id id : deletedWires_) {
    invokeCompanion("wireSize-deleteIDs", acutBuildList(RTLONG, static_cast<std::int32_t>(id), 0));
    run("delete from tblWireSize where ixWireSize = " + std::to_string(id));
  }
  for (Id id : deletedConduits_) {
    run("delete from tblConduitStandard where ixConduit = " + std::to_string(id));
    run("delete from tblConduit where ixConduit = " + std::to_string(id));
  }
  for (Id id : deletedBreakers_) {
    run("delete from tblWireSizingStandard where ixBreaker = " + std::to_string(id));
    run("delete from tblBreaker where ixBreaker = " + std::to_string(id));
  }
  // Rows: new ones get their index, changed ones are written.
  std::map<Id, Id> optionIds, conduitIds, breakerIds;
  std::map<std::string, std::int32_t> wireIds;
  auto changed = [&](const ui::Grid& g, int r) { return g.text(r, kIndex) == "-1" || g.text(r, kInit) != signature(g, r); };
  auto finish = [&](TableRecord& rec) {
    if (!rec.save()) {
      checkDatabaseError(db_);
      return false;
    }
    wrote = true;
    return true;
  };
  auto begin = [&](TableRecord& rec, const ui::Grid& g, int r) {
    if (g.text(r, kIndex) == "-1") {
      rec.beginNew();
    } else {
      rec.loadByIndex(static_cast<std::int32_t>(g.rowData(r)));
      rec.beginEdit();
    }
  };
  for (int r = 0; r < options_.rowCount(); ++r) {
    optionIds[options_.rowData(r)] = options_.rowData(r);
    if (!changed(options_, r)) continue;
    WireSizingOptionRecord rec(db_);
    begin(rec, options_, r);
    rec.setSDescription(options_.text(r, "sDescription"));
    rec.setISortOrder(r + 1);
    if (finish(rec)) optionIds[options_.rowData(r)] = rec.key();
  }
  for (int r = 0; r < wires_.rowCount(); ++r) {
    wireIds[wires_.text(r, "sDescription")] = static_cast<std::int32_t>(wires_.rowData(r));
    if (!changed(wires_, r)) continue;
    WireSizeRecord rec(db_);
    begin(rec, wires_, r);
    rec.setSDescription(wires_.text(r, "sDescription"));
    rec.setSScheduleDescription(wires_.text(r, "sScheduleDescription"));
    rec.setDArea(parseDecimal(wires_.text(r, "dArea")));
    rec.setDAreaConductor(parseDecimal(wires_.text(r, "dAreaConductor")));
    rec.setSGroup(wires_.text(r, "sGroup"));
    if (finish(rec)) wireIds[wires_.text(r, "sDescription")] = rec.key();
  }
  for (int r = 0; r < conduits_.rowCount(); ++r) {
    conduitIds[conduits_.rowData(r)] = conduits_.rowData(r);
    if (!changed(conduits_, r)) continue;
    ConduitRecord rec(db_);
    begin(rec, conduits_, r);
    rec.setSDescription(conduits_.text(r, "sDescription"));
    rec.setDArea(parseDecimal(conduits_.text(r, "dArea")));
    if (finish(rec)) conduitIds[conduits_.rowData(r)] = rec.key();
  }
  for (int r = 0; r < breakers_.rowCount(); ++r) {
    breakerIds[breakers_.rowData(r)] = breakers_.rowData(r);
    if (!changed(breakers_, r)) continue;
    BreakerRecord rec(db_);
    const bool isNew = breakers_.text(r, kIndex) == "-1";
    begin(rec, breakers_, r);
    rec.setIAmps(static_cast<std::int32_t>(parseDecimal(breakers_.text(r, "iAmps"))));
    auto wire = [&](const char* f) -> std::optional<std::int32_t> {
      auto it = wireIds.find(breakers_.text(r, f));
      if (it == wireIds.end()) return std::nullopt;
      return it->second;
    };
    rec.setIxWireSize(wire("ixWireSize").value_or(0));
    if (auto w = wire("ixWireServiceGround")) {
      rec.setIxWireServiceGround(*w);
    } else {
      rec.setIxWireServiceGroundNull();
    }
    if (auto w = wire("ixWireEquipmentGround")) {
      rec.setIxWireEquipmentGround(*w);
    } else {
      rec.setIxWireEquipmentGroundNull();
    }
    rec.setIParallelRuns(static_cast<std::int32_t>(parseDecimal(breakers_.text(r, "iParallelRuns"))));
    rec.setSDescription(breakers_.text(r, "sDescription"));
    rec.setISortOrder(r + 1);
    if (isNew) {
      rec.setDX(0);
      rec.setDR(0);
    }
    if (finish(rec)) breakerIds[breakers_.rowData(r)] = rec.key();
  }
  // Standards of every option still there, for every breaker and conduit.
  for (int o = 0; o < options_.rowCount(); ++o) {
    const Id option = options_.rowData(o);
    const auto ix = static_cast<std::int32_t>(optionIds[option]);
    if (ix <= 0) continue;
    for (int b = 0; b < breakers_.rowCount(); ++b) {
      const Id breaker = breakers_.rowData(b);
      const BreakerFlags f = breakerStd_[option][breaker];
      auto loaded = loadedBreakerStd_.find(option);
      if (loaded != loadedBreakerStd_.end() && loaded->second.count(breaker) && loaded->second.at(breaker) == f) {
        continue;
      }
      WireSizingStandardRecord rec(db_);
      const auto bx = static_cast<std::int32_t>(breakerIds[breaker]);
      if (bx <= 0) continue;
      if (rec.loadByTwoKeys(bx, ix)) {
        rec.beginEdit();
      } else {
        rec.beginNew();
        rec.setIxBreaker(bx);
        rec.setIxWireSizingOption(ix);
      }
      rec.setBStandardBranch(f.branch);
      rec.setBEquipmentBranch(f.equipment);
      rec.setBStandardFeeder(f.feeder);
      rec.setBIncludeConduit(f.conduit);
      finish(rec);
    }
    for (int c = 0; c < conduits_.rowCount(); ++c) {
      const Id conduit = conduits_.rowData(c);
      const ConduitFlags f = conduitStd_[option][conduit];
      auto loaded = loadedConduitStd_.find(option);
      if (loaded != loadedConduitStd_.end() && loaded->second.count(conduit) && loaded->second.at(conduit) == f) {
        continue;
      }
      ConduitStandardRecord rec(db_);
      const auto cx = static_cast<std::int32_t>(conduitIds[conduit]);
      if (cx <= 0) continue;
      if (rec.loadByTwoKeys(cx, ix)) {
        rec.beginEdit();
      } else {
        rec.beginNew();
        rec.setIxConduit(cx);
        rec.setIxWireSizingOption(ix);
      }
      rec.setBStandardBranch(f.branch);
      rec.setBStandardFeeder(f.feeder);
      finish(rec);
    }
  }
  // The current option becomes the project's.
  for (int r = 0; r < options_.rowCount(); ++r) {
    if (!options_.isChecked(r, "bCurrent")) continue;
    const Id ix = optionIds[options_.rowData(r)];
    if (ix == loadedCurrent_ || ix <= 0) break;
    GlobalRecord rec(db_);
    if (rec.loadByText("WIRE SIZING OPTION")) {
      rec.beginEdit();
    } else {
      rec.beginNew();
      rec.setSKey("WIRE SIZING OPTION");
    }
    rec.setBNumeric(true);
    rec.setDNumber(static_cast<double>(ix));
    finish(rec);
  }
  dataChanged_ = wrote;
  return true;
}

void CWireSizingCustomization::onOk() {
  if (save()) endDialog(ui::IDOK);
}

void CWireSizingCustomization::onCancel() {
  if (anyChange()) {
    const int answer = ui::messageBox("Do you want to save your changes?", kElecCaption,
                                      ui::MessageButtons::YesNoCancel, ui::MessageIcon::Question);
    if (answer == ui::IDCANCEL) return;
    if (answer == ui::IDYES) {
      if (save()) endDialog(ui::IDOK);
      return;
    }
  }
  endDialog(ui::IDCANCEL);
}

int customizeWireSizing() {
  acedRetNil();
  std::string path;
  bool flag = false;
  int status = kStatusOk;
  if (!readCustomizationArguments(path, flag, status)) return status;
  DialogDatabase db;
  if (!db.open(path)) return kStatusOk;
  // A database without the wire sizing tables is not one of ours.
  qs::com::Variant rows;
  short any = 0;
  if (qs::com::failed(db.get()->Select("SELECT ixWireSizingOption FROM tblWireSizingOption", rows, any)) ||
      recordDatabaseError(db.get())) {
    acutPrintf("\nSelected database is not a Quillon Electrical standards database.");
    return kStatusOk;
  }
  CWireSizingCustomization dialog(db.get());
  const int result = reportDialogCreationFailure(dialog.doModal());
  if (result == qs::ui::IDOK && dialog.dataChanged()) acedRetT();
  return kStatusOk;
}

}  // namespace qs::elec
