#include "dialogs/increment_circuits.h"

#include "core/doc_state.h"
#include "core/lisp_framework.h"
#include "db/project_connection.h"
#include "dialogs/any_record.h"
#include "dialogs/customization.h"
#include "dialogs/project_explorer.h"

namespace qs::elec {

namespace ui = qs::ui;

namespace {

// What a row shows of one circuit.
struct CircuitText {
  std::string number;
  std::string breaker;
  std::string load;
  std::string description;
};

std::string joinDescription(const AnyRecord& c) {
  std::string out;
  for (const char* f : {"CIR_DESC_1", "CIR_DESC_2", "CIR_DESC_3"}) {
    const std::string part = c.text(f);
    if (part.empty()) continue;
    if (!out.empty()) out += ", ";
    out += part;
  }
  return out;
}

// Loads load: up to three decimals, trailing zeros dropped.
std::string loadText(double v) {
  std::string s = formatNumber(static_cast<double>(static_cast<long long>(v * 1000.0 + (v < 0 ? -0.5 : 0.5))) / 1000.0);
  return s;
}

CircuitText describe(const AnyRecord& c, const AnyRecord& panel, qs::com::IProjectDatabase* db) {
  CircuitText t;
  t.number = std::to_string(c.integer("iCirNum") + panel.integer("iCircuitOffset"));
  AnyRecord breaker("tblBreaker", db);
  if (c.integer("ixBreaker") > 0 && breaker.loadByIndex(c.integer("ixBreaker"))) {
    t.breaker = breaker.text("iAmps") + "/" + std::to_string(c.integer("iPoles") > 0 ? c.integer("iPoles") : 1);
  }
  t.load = loadText(c.real("KVA_CON"));
  t.description = joinDescription(c);
  return t;
}

}  // namespace

CIncrementCircuits::CIncrementCircuits(qs::com::IProjectDatabase* db, std::vector<std::int32_t> circuits)
    : Dialog("qs_elec:IncrementCircuits", "Increment Circuits", {0, 0, 900, 480}),
      db_(db),
      circuits_(std::move(circuits)) {
  using ui::CellKind;
  auto fixed = [](const char* field, const char* caption, int width) {
    return ui::GridColumn{field, caption, CellKind::Text, {}, width, true};
  };
  grid_.addColumn(fixed("ixCircuit", "ixCircuit", 0));
  grid_.addColumn(fixed("panel", "Panel", 40));
  grid_.addColumn(fixed("circuit", "Circuit", 28));
  grid_.addColumn(fixed("breaker", "Breaker", 30));
  grid_.addColumn(fixed("load", "Load", 26));
  grid_.addColumn(fixed("description", "Description", 80));
  grid_.addColumn(fixed("separator", "", 12));
  grid_.addColumn({"targetPanel", "Panel", CellKind::Choice, {}, 42});
  grid_.addColumn({"targetCircuit", "Circuit", CellKind::Choice, {}, 20});
  grid_.addColumn(fixed("targetBreaker", "Breaker", 30));
  grid_.addColumn(fixed("targetLoad", "Load", 26));
  grid_.addColumn(fixed("targetDescription", "Description", 80));
  grid_.messageCaption = kElecCaption;
  grid_.onChanged = [this](const ui::CellEdit& e) {
    if (e.row < 0 || e.row >= static_cast<int>(targetPanels_.size())) return;
    if (e.field == "targetPanel") {
      targetPanels_[e.row] = 0;
      for (const Panel& p : panels_) {
        if (p.text == e.text) targetPanels_[e.row] = p.index;
      }
      fillTargets(e.row);
    } else if (e.field == "targetCircuit") {
      for (const Target& t : targets_[e.row]) {
        if (t.number == e.text) showTarget(e.row, t.circuit);
      }
    }
  };
  addGrid(kGridId, "grid", grid_);
  addButton(ui::IDOK, "ok", "&OK");
  addButton(ui::IDCANCEL, "cancel", "&Cancel");
  setLayoutSize(539, 289);
  place(kGridId, 7, 7, 525, 254);
  place(ui::IDOK, 428, 268, 50, 14);
  place(ui::IDCANCEL, 482, 268, 50, 14);
}

bool CIncrementCircuits::onInitDialog() {
  grid_.clearRows();
  rowCircuits_.clear();
  targetPanels_.clear();
  targetCircuits_.clear();
  targets_.clear();
  panels_.clear();
  std::vector<std::string> panelNames;
  for (const SqlRow& row : selectRows(db_, std::string("SELECT ixPanel, iPanelType, iSubType, sDescription") +
                                               " FROM tblPanel" + " ORDER BY iPanelType, iSubType, sDescription")) {
    const std::string description = rowText(row, "sDescription");
    if (description == "*NewRecord*") continue;
    Panel p{rowInt(row, "ixPanel"), description,
            description + " (" + panelTypeName(rowInt(row, "iPanelType")) + ")"};
    panelNames.push_back(p.text);
    panels_.push_back(std::move(p));
  }
  for (std::int32_t ix : circuits_) {
    AnyRecord circuit("tblCircuit", db_);
    AnyRecord panel("tblPanel", db_);
    if (!circuit.loadByIndex(ix) || !panel.loadByIndex(circuit.integer("ixPanel"))) continue;
    const CircuitText t = describe(circuit, panel, db_);
    const int r = grid_.appendRow();
    grid_.setText(r, "ixCircuit", std::to_string(ix));
    grid_.setText(r, "panel", panel.text("sDescription"));
    grid_.setText(r, "circuit", t.number);
    grid_.setText(r, "breaker", t.breaker);
    grid_.setText(r, "load", t.load);
    grid_.setText(r, "description", t.description);
    grid_.setText(r, "separator", "->");
    rowCircuits_.push_back(ix);
    std::int32_t own = 0;
    std::string shown = panels_.empty() ? std::string() : panels_.front().text;
    for (const Panel& p : panels_) {
      if (p.description == panel.text("sDescription")) {
        own = p.index;
        shown = p.text;
        break;
      }
    }
    grid_.setCellKind(r, "targetPanel", ui::CellKind::Choice, panelNames);
    grid_.setText(r, "targetPanel", shown);
    grid_.setText(r, "targetCircuit", t.number);
    targetPanels_.push_back(own);
    targetCircuits_.push_back(0);
    targets_.emplace_back();
  }
  for (int r = 0; r < grid_.rowCount(); ++r) fillTargets(r);
  for (const char* f : {"targetPanel", "targetCircuit"}) grid_.column(f).width *= 2;
  if (grid_.rowCount() > 0) grid_.setCurrent(0, "targetPanel");
  return true;
}

void CIncrementCircuits::fillTargets(int row) {
  std::vector<Target>& list = targets_[row];
  list.clear();
  targetCircuits_[row] = 0;
  std::string space;
  const bool known = invokeCompanion("circuit-spaceDescription", nullptr,
                                     [&](const resbuf*& c) { return readString(c, space); });
  const std::int32_t panelIndex = targetPanels_[row];
  if (known && panelIndex > 0) {
    AnyRecord panel("tblPanel", db_);
    panel.loadByIndex(panelIndex);
    // Odd-numbered circuits sit on one side of a panel, even ones on the
    // other: the odd side first, each side in number order.
    const std::string base = "SELECT ixCircuit FROM tblCircuit WHERE ixPanel = " + std::to_string(panelIndex);
    for (const char* side : {" AND (iCirNum % 2) = 1 AND iCirNum >= 0", " AND (iCirNum % 2) = 0 AND iCirNum > 0"}) {
      for (const SqlRow& row : selectRows(db_, base + side + " ORDER BY iCirNum")) {
        AnyRecord circuit("tblCircuit", db_);
        if (!circuit.loadByIndex(rowInt(row, "ixCircuit")) || joinDescription(circuit) != space) continue;
        list.push_back({std::to_string(circuit.integer("iCirNum") + panel.integer("iCircuitOffset")),
                        circuit.integer("ixCircuit")});
      }
    }
  }
  std::vector<std::string> numbers;
  for (const Target& t : list) numbers.push_back(t.number);
  grid_.setCellKind(row, "targetCircuit", ui::CellKind::Choice, numbers);
  if (list.empty()) {
    grid_.setText(row, "targetCircuit", "");
    for (const char* f : {"targetBreaker", "targetLoad", "targetDescription"}) grid_.setText(row, f, "");
    return;
  }
  grid_.setText(row, "targetCircuit", list.front().number);
  showTarget(row, list.front().circuit);
}

void CIncrementCircuits::showTarget(int row, std::int32_t ix) {
  targetCircuits_[row] = ix;
  AnyRecord circuit("tblCircuit", db_);
  AnyRecord panel("tblPanel", db_);
  if (!circuit.loadByIndex(ix) || !panel.loadByIndex(circuit.integer("ixPanel"))) return;
  const CircuitText t = describe(circuit, panel, db_);
  grid_.setText(row, "targetBreaker", t.breaker);
  grid_.setText(row, "targetLoad", t.load);
  grid_.setText(row, "targetDescription", t.description);
}

std::vector<std::pair<std::int32_t, std::int32_t>> CIncrementCircuits::pairs() const {
  std::vector<std::pair<std::int32_t, std::int32_t>> out;
  for (size_t r = 0; r < rowCircuits_.size(); ++r) {
    if (targetCircuits_[r] > 0) out.emplace_back(rowCircuits_[r], targetCircuits_[r]);
  }
  return out;
}

int incrementCircuits() {
  acedRetNil();
  std::vector<std::int32_t> circuits;
  {
    Arguments args;
    const resbuf* c = args.head();
    std::int32_t ix = 0;
    while (c != nullptr && (c->restype == RTSHORT || c->restype == RTLONG) && readInt(c, ix)) circuits.push_back(ix);
  }
  qsApp* app = application();
  qsPerDocData* doc = app ? app->currentDocData() : nullptr;
  if (doc == nullptr || doc->project() == nullptr || doc->project()->database() == nullptr) return kStatusOk;
  CIncrementCircuits dialog(doc->project()->database(), std::move(circuits));
  if (reportDialogCreationFailure(dialog.doModal()) != ui::IDOK) return kStatusOk;
  const auto pairs = dialog.pairs();
  if (pairs.empty()) return kStatusOk;
  ResultList result;
  result.beginList();
  for (const auto& [from, to] : pairs) result.addPair(from, to);
  result.finishList();
  return kStatusOk;
}

}  // namespace qs::elec
