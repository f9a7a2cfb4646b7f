#include "dialogs/project_explorer.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "core/doc_state.h"
#include "core/lisp_framework.h"
#include "db/project_connection.h"
#include "db/sql_quote.h"
#include "dialogs/any_record.h"
#include "dialogs/customization.h"
#include "ui/settings.h"

namespace qs::elec {

namespace ui = qs::ui;

const char* panelTypeName(int type) {
  switch (type) {
    case 0: return "Panel";
    case 1: return "Transformer";
    case 2: return "Wireway";
    case 3: return "Bus Gutter";
    case 4: return "Breaker";
    case 5: return "UPS";
    case 6: return "Transfer Switch";
    case 7: return "Generator";
    case 8: return "Motor Control Center";
    case 9: return "Switchboard";
    case 10: return "Low Voltage Panel";
    case 11: return "Recurring Panel Templates";
    case 12: return "Meter Center";
    case 99: return "Recurring Panel Instances";
    default: return "";
  }
}

bool ExplorerGrid::doubleClickTreeRow(int row) {
  if (row < 0 || row >= rowCount()) return false;
  if (onOpen) onOpen(row);
  return Grid::doubleClickTreeRow(row);
}

namespace {

// Row kinds.
const char* const kHeader = "header";
const char* const kGroup = "group";
const char* const kCallout = "callout";
const char* const kDrawing = "drawing";
const char* const kDevice = "device";
const char* const kNone = "none";                // "None in database", "None on drawing"
const char* const kPlaceholder = "placeholder";  // stands for children not loaded yet

const char* const kNoneInDatabase = "None in database";
const char* const kNoneOnDrawing = "None on drawing";
const char* const kNotInserted = "Not inserted on a drawing";

constexpr int kPanels = 10;
constexpr int kPanelInstance = 11;
constexpr int kInstancesType = 99;

enum class Shape { Schedule, Equipment, Raceway, Distribution };

// One category of devices and where its rows live.
struct Family {
  int type;
  const char* category;
  Shape shape;
  const char* location;     // tblLtgL
  const char* locationKey;  // ixLtgL
  const char* schedule;     // tblLtgS
  const char* scheduleKey;  // ixLtgS
  const char* scheduleText; // LF_KEY
  const char* group;        // tblLtgSGroup
  const char* groupKey;     // ixLtgSGroup
  const char* groupSelect;  // "Select * from tblLtgSGroup"
  const char* existsSelect; // any rows at all
};

const Family kFamilies[] = {
    {1, "Light Fixtures", Shape::Schedule, "tblLtgL", "ixLtgL", "tblLtgS", "ixLtgS", "LF_KEY", "tblLtgSGroup",
     "ixLtgSGroup", "Select * from tblLtgSGroup", "Select * from tblLtgL where bDeleted = 0"},
    {2, "Receptacles", Shape::Schedule, "tblRecL", "ixRecL", "tblRecS", "ixRecS", "REC_KEY", "tblRecSGroup",
     "ixRecSGroup", "Select * from tblRecSGroup", "Select * from tblRecL where bDeleted = 0"},
    {3, "Equipment", Shape::Equipment, "tblEquL", "ixEquL", nullptr, nullptr, nullptr, "tblEquSGroup", "ixEquSGroup",
     "Select * from tblEquSGroup", "Select * from tblEquL where bDeleted = 0"},
    {4, "Junction Boxes", Shape::Schedule, "tblJbox", "ixJbox", "tblJboxS", "ixJboxS", "sDescription",
     "tblJboxSGroup", "ixJboxSGroup", "Select * from tblJboxSGroup", "Select * from tblJbox where bDeleted = 0"},
    {5, "Switches", Shape::Schedule, "tblSwitch", "ixSwitch", "tblSwitchS", "ixSwitchS", "sDescription",
     "tblSwitchSGroup", "ixSwitchSGroup", "Select * from tblswitchSGroup", "Select * from tblSwitch where bDeleted = 0"},
    {6, "Low Voltage Devices", Shape::Schedule, "tblLvdL", "ixLvdL", "tblLvdS", "ixLvdS", "sDescription",
     "tblLvdSGroup", "ixLvdSGroup", "Select * from tblLvdSGroup", "Select * from tblLvdL where bDeleted = 0"},
    {7, "Conduits", Shape::Raceway, "tblConduit3d", "ixConduit3d", nullptr, nullptr, nullptr, "tblConduit3dGroup",
     "ixConduit3dGroup", "Select * from tblConduit3dGroup", "Select * from tblConduit3d where bDeleted = 0"},
    {8, "Cable Trays", Shape::Raceway, "tblCableTray", "ixCableTray", nullptr, nullptr, nullptr, "tblCableTrayGroup",
     "ixCableTrayGroup", "Select * from tblCableTrayGroup", "Select * from tblCableTray where bDeleted = 0"},
    {10, "Distribution Equipment", Shape::Distribution, "tblPanel", "ixPanel", nullptr, nullptr, nullptr,
     "tblPanelSGroup", "ixPanelSGroup", nullptr, "Select * from tblPanel"},
};

const Family* familyOf(int type) {
  if (type == kPanelInstance) type = kPanels;
  for (const Family& f : kFamilies) {
    if (f.type == type) return &f;
  }
  return nullptr;
}

std::int32_t toInt(const std::string& text) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  return end != text.c_str() ? static_cast<std::int32_t>(v) : 0;
}

// The condition that picks panels of a panel group; group 0 stands for
// panels in no (known) group.
std::string panelGroupCondition(std::int32_t group) {
  if (group > 0) return " and tblPanel.ixPanelSGroup = " + std::to_string(group);
  return " and (tblPanel.ixPanelSGroup is NULL or tblPanel.ixPanelSGroup not in"
         " (select ixPanelSGroup from tblPanelSGroup))";
}

}  // namespace

// What a grid row carries in its cells.
struct CDialogProjectExplorerElec::Row {
  std::string text;
  std::string circuit;
  std::string room;
  int devType = 0;
  int level = 1;
  std::int32_t group = 0;
  std::int32_t sch = 0;
  std::int32_t list = 0;
  std::string dwg;
  bool expanded = false;
  std::int32_t apa = 0;
  std::string rowType;
  std::int32_t instance = 0;
  // Whether the row can have children (gets a placeholder).
  bool node() const { return rowType != kDevice && rowType != kNone && rowType != kPlaceholder; }
};

CDialogProjectExplorerElec::CDialogProjectExplorerElec(qs::com::IProjectDatabase* db, const std::string& caption,
                                                       std::string databasePath)
    : Dialog("qs_elec:ProjectExplorer", caption.empty() ? "Project Explorer" : "Project Explorer - " + caption,
             {0, 0, 560, 600}),
      db_(db),
      databasePath_(std::move(databasePath)) {
  using ui::CellKind;
  auto hidden = [](const char* field, const char* caption) {
    return ui::GridColumn{field, caption, CellKind::Text, {}, 0, true};
  };
  grid_.addColumn({"sValue", "ID", CellKind::Text, {}, 180, true});
  grid_.addColumn({"sCircuit", "Circuit Number", CellKind::Text, {}, 70, true});
  grid_.addColumn({"sRoom", "Room Number", CellKind::Text, {}, 60, true});
  grid_.addColumn(hidden("devType", "devType"));
  grid_.addColumn(hidden("level", "level"));
  grid_.addColumn(hidden("ixGroup", "ixGroup"));
  grid_.addColumn(hidden("ixSch", "ixSch"));
  grid_.addColumn(hidden("ixList", "ixList"));
  grid_.addColumn(hidden("dwg", ""));
  grid_.addColumn(hidden("bExpanded", "bExpanded"));
  grid_.addColumn(hidden("iAPA", "iAPA"));
  grid_.addColumn(hidden("rowType", "rowType"));
  grid_.addColumn(hidden("ixPanelInstance", "ixPanelInstance"));
  grid_.onBeginEdit = [](const ui::CellEdit&) { return false; };
  grid_.onOpen = [this](int row) {
    if (read(row).list != -1) load(row);
  };
  // Any value but "0" keeps the default order.
  calloutFirst_ = ui::Settings::user().getString("Electrical", "bCalloutFirst", "1") == "0" ? 0 : 1;

  addTextBox(1000, "sortLabel", "Sort Order:").enabled = false;
  addComboBox(kSortId, "sort", {"Sort by callout, then drawing", "Sort by drawing, then callout"});
  control(kSortId)->handler = [this] { sortChanged(); };
  addButton(kFindId, "find", "&Find <", [this] { find(); });
  addButton(kQueryId, "query", "&Query. . .", [this] { queryRow(); });
  addGrid(kGridId, "grid", grid_);
  addButton(ui::IDOK, "exit", "Exit");
  setLayoutSize(329, 342);
  place(1000, 9, 4, 46, 14);
  place(kSortId, 59, 4, 125, 14);
  place(kFindId, 216, 4, 50, 14);
  place(kQueryId, 271, 4, 50, 14);
  place(kGridId, 7, 26, 314, 291);
  place(ui::IDOK, 139, 321, 50, 14);
}

CDialogProjectExplorerElec::Row CDialogProjectExplorerElec::read(int r) const {
  Row d;
  d.text = grid_.text(r, "sValue");
  d.circuit = grid_.text(r, "sCircuit");
  d.room = grid_.text(r, "sRoom");
  d.devType = toInt(grid_.text(r, "devType"));
  d.level = grid_.level(r);
  d.group = toInt(grid_.text(r, "ixGroup"));
  d.sch = toInt(grid_.text(r, "ixSch"));
  d.list = toInt(grid_.text(r, "ixList"));
  d.dwg = grid_.text(r, "dwg");
  d.expanded = grid_.text(r, "bExpanded") == "T";
  d.apa = toInt(grid_.text(r, "iAPA"));
  d.rowType = grid_.text(r, "rowType");
  d.instance = toInt(grid_.text(r, "ixPanelInstance"));
  return d;
}

int CDialogProjectExplorerElec::insert(int at, const Row& d) {
  const int r = grid_.insertRow(at, d.level);
  grid_.setText(r, "sValue", d.text);
  grid_.setText(r, "sCircuit", d.circuit);
  grid_.setText(r, "sRoom", d.room);
  grid_.setText(r, "devType", std::to_string(d.devType));
  grid_.setText(r, "level", std::to_string(d.level));
  grid_.setText(r, "ixGroup", std::to_string(d.group));
  grid_.setText(r, "ixSch", std::to_string(d.sch));
  grid_.setText(r, "ixList", std::to_string(d.list));
  grid_.setText(r, "dwg", d.dwg);
  grid_.setText(r, "bExpanded", d.expanded ? "T" : "");
  grid_.setText(r, "iAPA", std::to_string(d.apa));
  grid_.setText(r, "rowType", d.rowType);
  grid_.setText(r, "ixPanelInstance", std::to_string(d.instance));
  return r;
}

std::vector<std::string> CDialogProjectExplorerElec::query(const std::string& sql, const char* field,
                                                           const char* orderField) {
  ++queries_;
  std::vector<std::string> values;
  invokeCompanion("projectExplorer_sqlQuery",
                  acutBuildList(RTSTR, sql.c_str(), RTSTR, field, RTSTR, orderField, RTSTR, databasePath_.c_str(), 0),
                  [&](const resbuf*& c) {
                    if (c != nullptr && c->restype == RTLB) c = c->rbnext;
                    std::int32_t n = 0;
                    if (!readInt(c, n) || n <= 0) return false;
                    for (std::int32_t i = 0; i < n && c != nullptr && c->restype != RTLE; ++i, c = c->rbnext) {
                      switch (c->restype) {
                        case RTSHORT: values.push_back(std::to_string(c->resval.rint)); break;
                        case RTLONG: values.push_back(std::to_string(c->resval.rlong)); break;
                        case RTREAL: values.push_back(formatNumber(c->resval.rreal)); break;
                        case RTSTR: values.push_back(c->resval.rstring ? c->resval.rstring : ""); break;
                        case RTPOINT:
                          values.push_back(formatNumber(c->resval.rpoint[0]) + "," +
                                           formatNumber(c->resval.rpoint[1]));
                          break;
                        case RT3DPOINT:
                          values.push_back(formatNumber(c->resval.rpoint[0]) + "," +
                                           formatNumber(c->resval.rpoint[1]) + "," +
                                           formatNumber(c->resval.rpoint[2]));
                          break;
                        default: return true;
                      }
                    }
                    return true;
                  });
  return values;
}

namespace {
// The values once each, in the order they first came.
std::vector<std::string> distinct(std::vector<std::string> values) {
  std::unordered_set<std::string> seen;
  std::vector<std::string> out;
  for (std::string& v : values) {
    if (seen.insert(v).second) out.push_back(std::move(v));
  }
  return out;
}
}  // namespace

std::string CDialogProjectExplorerElec::roomText(std::int32_t room) {
  if (room <= 0) return {};
  auto it = roomTexts_.find(room);
  if (it != roomTexts_.end()) return it->second;
  AnyRecord rec("tblRoomL", db_);
  std::string text = rec.loadByIndex(room) ? "Room " + rec.text("sNumber") : std::string();
  return roomTexts_[room] = text;
}

std::string CDialogProjectExplorerElec::circuitText(std::int32_t circuit) {
  if (circuit < 1) return "Not Circuited";
  auto it = circuitTexts_.find(circuit);
  if (it != circuitTexts_.end()) return it->second;
  std::string text = "Not Circuited";
  AnyRecord c("tblCircuit", db_);
  AnyRecord panel("tblPanel", db_);
  if (c.loadByIndex(circuit) && panel.loadByIndex(c.integer("ixPanel"))) {
    const std::int32_t n = c.integer("iCirNum") + panel.integer("iCircuitOffset");
    text = panel.text("sDescription") + "-" + std::to_string(n);
    const std::int32_t poles = c.integer("iPoles");
    if (poles == 2) text += ", " + std::to_string(n + 2);
    if (poles == 3) text += ", " + std::to_string(n + 2) + ", " + std::to_string(n + 4);
  }
  return circuitTexts_[circuit] = text;
}

void CDialogProjectExplorerElec::addDevice(std::vector<Row>& out, const Row& parent, const char* table,
                                           std::int32_t index) {
  AnyRecord rec(table, db_);
  if (!rec.loadByIndex(index)) return;
  Row d = parent;
  d.level = parent.level + 1;
  d.rowType = kDevice;
  d.expanded = false;
  d.list = index;
  d.text = std::to_string(index);
  d.room = roomText(rec.integer("ixRoomL"));
  const Family* family = familyOf(parent.devType);
  if (family != nullptr && (family->shape == Shape::Schedule || family->shape == Shape::Equipment)) {
    d.circuit = rec.has("ixCircuit1") ? circuitText(rec.integer("ixCircuit1")) : "Not Circuited";
  } else {
    d.circuit.clear();
  }
  if (family != nullptr && family->shape == Shape::Equipment && !rec.text("EQU_CALLOUT").empty()) {
    d.text = rec.text("EQU_CALLOUT");
  }
  out.push_back(std::move(d));
}

// The children of a row, by its family, level and kind.
std::vector<CDialogProjectExplorerElec::Row> CDialogProjectExplorerElec::children(const Row& p) {
  std::vector<Row> out;
  const Family* f = familyOf(p.devType);
  if (f == nullptr) return out;
  const bool cf = calloutFirst_ != 0;
  auto child = [&](const char* rowType, std::string text) {
    Row d = p;
    d.level = p.level + 1;
    d.rowType = rowType;
    d.text = std::move(text);
    d.expanded = false;
    d.circuit.clear();
    d.room.clear();
    return d;
  };
  auto groupName = [&](const char* table, std::int32_t index) {
    AnyRecord rec(table, db_);
    return rec.loadByIndex(index) ? rec.text("sName") : std::string();
  };
  auto scheduleText = [&](std::int32_t index) {
    AnyRecord rec(f->schedule, db_);
    return rec.loadByIndex(index) ? rec.text(f->scheduleText) : std::string();
  };
  auto drawings = [&](const std::vector<std::string>& names) {
    for (const std::string& name : distinct(names)) {
      Row d = child(kDrawing, name);
      d.dwg = name;
      out.push_back(std::move(d));
    }
  };
  auto noneIfEmpty = [&] {
    if (out.empty()) out.push_back(child(kNone, kNoneOnDrawing));
  };
  const std::string g = std::to_string(p.group);
  const std::string s = std::to_string(p.sch);

  // Categories list their groups (distribution equipment: its panel types).
  if (p.rowType == kHeader) {
    if (f->shape == Shape::Distribution) {
      for (const std::string& type : distinct(query("Select * from tblPanel", "iPanelType", "iPanelType"))) {
        Row d = child(kGroup, panelTypeName(toInt(type)));
        d.group = toInt(type);
        if (d.text.empty()) d.text = "Panel type " + type;
        out.push_back(std::move(d));
      }
      if (!query("Select tblPanelInstance.ixPanelInstance from tblPanelInstance, tblPanel where"
                 " tblPanelInstance.ixPanel = tblPanel.ixPanel and tblPanel.iPanelType = 11 and"
                 " tblPanelInstance.bDeleted = 0",
                 "ixPanelInstance", "ixPanelInstance")
               .empty()) {
        Row d = child(kGroup, panelTypeName(kInstancesType));
        d.group = kInstancesType;
        out.push_back(std::move(d));
      }
      return out;
    }
    if (f->shape == Shape::Equipment && !cf) {
      drawings(query("Select * from tblEquL where sDrawing is not NULL and bDeleted = 0", "sDrawing", "sDrawing"));
      if (!query("Select * from tblEquL where sDrawing is NULL and bDeleted = 0", "ixEquL", "ixEquL").empty()) {
        out.push_back(child(kDrawing, kNotInserted));
      }
      return out;
    }
    for (const std::string& ix : distinct(query(f->groupSelect, f->groupKey, "sName"))) {
      // Equipment has no schedule items: its groups stand in for them.
      Row d = child(f->shape == Shape::Equipment ? kCallout : kGroup, groupName(f->group, toInt(ix)));
      d.group = toInt(ix);
      if (f->shape == Shape::Equipment) d.sch = d.group;
      out.push_back(std::move(d));
    }
    return out;
  }

  switch (f->shape) {
    case Shape::Schedule: {
      const std::string loc = f->location, sch = f->schedule, key = f->scheduleKey;
      if (p.level == 2 && cf) {
        for (const std::string& ix :
             distinct(query("Select * from " + sch + " " + " where " + f->groupKey + " = " + g, key.c_str(),
                            f->scheduleText))) {
          Row d = child(kCallout, scheduleText(toInt(ix)));
          d.sch = toInt(ix);
          out.push_back(std::move(d));
        }
      } else if (p.level == 2) {
        drawings(query("Select * from " + loc + ", " + sch + " " + " where " + loc + "." + key + " = " + sch + "." +
                           key + " and " + sch + "." + f->groupKey + " = " + g + " and " + loc + ".bDeleted = 0",
                       "sDrawing", "sDrawing"));
      } else if (p.level == 3 && cf) {
        drawings(query("Select * from " + loc + " where " + key + " = " + s + " and bDeleted = 0", "sDrawing",
                       "sDrawing"));
      } else if (p.level == 3) {
        for (const std::string& ix :
             distinct(query("Select " + loc + "." + key + ", " + sch + "." + f->scheduleText + " from " + loc + ", " +
                                sch + " " + " where " + loc + "." + key + " = " + sch + "." + key + " and " + sch +
                                "." + f->groupKey + " = " + g + " and " + loc + ".sDrawing = " + sqlQuote(p.dwg) +
                                " and " + loc + ".bDeleted = 0",
                            key.c_str(), f->scheduleText))) {
          Row d = child(kCallout, scheduleText(toInt(ix)));
          d.sch = toInt(ix);
          out.push_back(std::move(d));
        }
      } else if (p.level == 4) {
        for (const std::string& ix :
             query("Select * from " + loc + " where " + key + " = " + s + " and sDrawing = " + sqlQuote(p.dwg) +
                       " and bDeleted = 0",
                   f->locationKey, f->locationKey)) {
          addDevice(out, p, f->location, toInt(ix));
        }
        return out;
      }
      noneIfEmpty();
      return out;
    }
    case Shape::Equipment: {
      const bool notInserted = p.rowType == kDrawing && p.dwg.empty();
      if (p.level == 2 && cf) {
        drawings(query("Select * from tblEquL where sDrawing is not NULL and bDeleted = 0  and ixEquSGroup = " + g,
                       "sDrawing", "sDrawing"));
        if (!query("Select * from tblEquL where sDrawing is NULL and bDeleted = 0  and ixEquSGroup = " + g, "ixEquL",
                   "ixEquL")
                 .empty()) {
          out.push_back(child(kDrawing, kNotInserted));
        }
        noneIfEmpty();
      } else if (p.level == 2) {
        const std::string where = notInserted ? " is NULL " : "= " + sqlQuote(p.dwg);
        for (const std::string& ix :
             distinct(query("Select tblEquL.ixEquSGroup, tblEquSGroup.sName from tblEquL, tblEquSGroup where"
                            " tblEquL.ixEquSGroup = tblEquSGroup.ixEquSGroup and tblEquL.sDrawing " +
                                where + " and tblEquL.bDeleted = 0",
                            "ixEquSGroup", "sName"))) {
          Row d = child(kCallout, groupName("tblEquSGroup", toInt(ix)));
          d.group = d.sch = toInt(ix);
          out.push_back(std::move(d));
        }
        noneIfEmpty();
      } else if (p.level == 3) {
        // The companion layer decides the order equipment is listed in.
        std::vector<std::int32_t> indexes;
        invokeCompanion("projectExplorer-sortEquL", acutBuildList(RTLONG, p.group, RTSTR, p.dwg.c_str(), 0),
                        [&](const resbuf*& c) {
                          if (c != nullptr && c->restype == RTLB) c = c->rbnext;
                          for (; c != nullptr && c->restype == RTSTR; c = c->rbnext) {
                            indexes.push_back(toInt(c->resval.rstring ? c->resval.rstring : ""));
                          }
                          return true;
                        });
        for (std::int32_t ix : indexes) addDevice(out, p, "tblEquL", ix);
      }
      return out;
    }
    case Shape::Raceway: {
      const std::string loc = f->location;
      if (p.level == 2) {
        drawings(query("Select * from " + loc + " where " + f->groupKey + " = " + g + " and bDeleted = 0", "sDrawing",
                       "sDrawing"));
        noneIfEmpty();
      } else if (p.level == 3) {
        for (const std::string& ix : query("Select * from " + loc + " where " + f->groupKey + " = " + g +
                                               " and sDrawing = " + sqlQuote(p.dwg) + " and bDeleted = 0",
                                           f->locationKey, f->locationKey)) {
          addDevice(out, p, f->location, toInt(ix));
        }
      }
      return out;
    }
    case Shape::Distribution: {
      const bool instances = p.group == kInstancesType;
      const bool notInserted = p.rowType == kDrawing && p.dwg.empty();
      const std::string t = std::to_string(p.group);
      if (p.level == 2 && instances) {
        for (const std::string& ix :
             distinct(query("Select tblPanel.ixPanel, tblPanel.sDescription from tblPanel, tblPanelInstance where"
                            " tblPanelInstance.ixPanel = tblPanel.ixPanel and tblPanel.iPanelType = 11 and"
                            " tblPanelInstance.bDeleted = 0",
                            "ixPanel", "sDescription"))) {
          AnyRecord panel("tblPanel", db_);
          Row d = child(kCallout, panel.loadByIndex(toInt(ix)) ? panel.text("sDescription") : ix);
          d.sch = toInt(ix);
          out.push_back(std::move(d));
        }
      } else if (p.level == 2) {
        for (const std::string& ix :
             distinct(query("Select tblPanel.ixPanelSGroup, tblPanelSGroup.sName from tblPanel, tblPanelSGroup where"
                            " tblPanel.ixPanelSGroup = tblPanelSGroup.ixPanelSGroup and tblPanel.iPanelType = " +
                                t,
                            "ixPanelSGroup", "sName"))) {
          Row d = child(kCallout, groupName("tblPanelSGroup", toInt(ix)));
          d.sch = toInt(ix);
          out.push_back(std::move(d));
        }
        if (!query("Select * from tblPanel where tblPanel.iPanelType = " + t + panelGroupCondition(0), "ixPanel",
                   "ixPanel")
                 .empty()) {
          out.push_back(child(kCallout, "No panel group"));
          out.back().sch = 0;
        }
      } else if (p.level == 3 && instances) {
        const std::string base = "Select * from tblPanelInstance where ixPanel = " + s + " and bDeleted = 0";
        drawings(query(base + " and sDrawing is not NULL and sDrawing <> ''", "sDrawing", "sDrawing"));
        if (!query(base + " and (sDrawing is NULL or sDrawing = '')", "ixPanelInstance", "ixPanelInstance").empty()) {
          out.push_back(child(kDrawing, kNotInserted));
        }
      } else if (p.level == 3) {
        const std::string panels = " tblPanel.iPanelType = " + t + panelGroupCondition(p.sch);
        drawings(query("Select tblPanelInsertion.sDrawing from tblPanelInsertion, tblPanel where"
                       " tblPanelInsertion.ixPanel = tblPanel.ixPanel and" +
                           panels,
                       "sDrawing", "sDrawing"));
        if (!query("Select * from tblPanel where" + panels +
                       " and tblPanel.ixPanel not in (select ixPanel from tblPanelInsertion)",
                   "ixPanel", "ixPanel")
                 .empty()) {
          out.push_back(child(kDrawing, kNotInserted));
        }
      } else if (p.level == 4 && instances) {
        const std::string where = notInserted ? " and (sDrawing is NULL or sDrawing = '')"
                                              : " and sDrawing = " + sqlQuote(p.dwg);
        for (const std::string& ix :
             query("Select * from tblPanelInstance where ixPanel = " + s + " and bDeleted = 0" + where,
                   "ixPanelInstance", "sDescription")) {
          AnyRecord inst("tblPanelInstance", db_);
          if (!inst.loadByIndex(toInt(ix))) continue;
          Row d = child(kDevice, inst.text("sDescription"));
          d.devType = kPanelInstance;
          d.list = inst.integer("ixPanel");
          d.instance = toInt(ix);
          d.apa = inst.integer("iAlignmentPointNumber");
          d.room = roomText(inst.integer("ixRoomL"));
          out.push_back(std::move(d));
        }
        return out;
      } else if (p.level == 4) {
        const std::string panels = " tblPanel.iPanelType = " + t + panelGroupCondition(p.sch);
        if (notInserted) {
          for (const std::string& ix :
               query("Select * from tblPanel where" + panels +
                         " and tblPanel.ixPanel not in (select ixPanel from tblPanelInsertion)",
                     "ixPanel", "sDescription")) {
            AnyRecord panel("tblPanel", db_);
            if (!panel.loadByIndex(toInt(ix))) continue;
            Row d = child(kDevice, panel.text("sDescription"));
            d.list = toInt(ix);
            d.room = roomText(panel.integer("ixRoomL"));
            out.push_back(std::move(d));
          }
        } else {
          for (const std::string& ix :
               query("Select tblPanelInsertion.ixPanelInsertion, tblPanel.sDescription from tblPanelInsertion,"
                     " tblPanel where tblPanelInsertion.ixPanel = tblPanel.ixPanel and" +
                         panels + " and tblPanelInsertion.sDrawing = " + sqlQuote(p.dwg),
                     "ixPanelInsertion", "sDescription")) {
            AnyRecord insertion("tblPanelInsertion", db_);
            AnyRecord panel("tblPanel", db_);
            if (!insertion.loadByIndex(toInt(ix)) || !panel.loadByIndex(insertion.integer("ixPanel"))) continue;
            Row d = child(kDevice, panel.text("sDescription"));
            d.list = panel.key();
            d.apa = insertion.integer("iAlignmentPointNumber");
            d.room = roomText(panel.integer("ixRoomL"));
            out.push_back(std::move(d));
          }
        }
        return out;
      }
      noneIfEmpty();
      return out;
    }
  }
  return out;
}

bool CDialogProjectExplorerElec::load(int r) {
  Row d = read(r);
  if (d.expanded || !d.node() || d.list == -1) return false;
  grid_.setText(r, "bExpanded", "T");
  if (r + 1 < grid_.rowCount() && grid_.text(r + 1, "rowType") == kPlaceholder) grid_.deleteRow(r + 1);
  int at = r + 1;
  for (const Row& kid : children(d)) {
    const int k = insert(at++, kid);
    if (kid.node()) {
      Row placeholder = kid;
      placeholder.level = kid.level + 1;
      placeholder.rowType = kPlaceholder;
      placeholder.text.clear();
      insert(at++, placeholder);
      grid_.setExpanded(k, false);
    }
  }
  return true;
}

void CDialogProjectExplorerElec::build() {
  grid_.clearRows();
  grid_.setColumnHidden("sCircuit", photoMode, 70);
  grid_.setColumnHidden("sRoom", photoMode, 60);
  control(kSortId)->selection = calloutFirst_ != 0 ? 0 : 1;
  for (const Family& f : kFamilies) {
    Row d;
    d.text = f.category;
    d.devType = f.type;
    d.level = 1;
    d.rowType = kHeader;
    const int r = insert(grid_.rowCount(), d);
    Row placeholder = d;
    placeholder.level = 2;
    placeholder.rowType = kPlaceholder;
    placeholder.text.clear();
    insert(r + 1, placeholder);
  }
  // Open the first levels now, so the tree shows what each holds; a
  // category without rows says so and stays closed.
  int lastType = -2;
  for (int r = 0; r < grid_.rowCount(); ++r) {
    if (r > 0 && grid_.level(r) == grid_.level(r - 1)) continue;
    const Row d = read(r);
    if (d.rowType == kHeader && d.devType != lastType) {
      lastType = d.devType;
      const Family* f = familyOf(d.devType);
      if (query(f->existsSelect, f->locationKey, f->locationKey).empty()) {
        grid_.setText(r, "ixList", "-1");
        if (r + 1 < grid_.rowCount() && grid_.text(r + 1, "rowType") == kPlaceholder) grid_.deleteRow(r + 1);
        Row none;
        none.text = kNoneInDatabase;
        none.devType = -1;
        none.level = 2;
        none.rowType = kNone;
        insert(r + 1, none);
        continue;
      }
    }
    if (d.level <= 3) load(r);
  }
  for (int r = 0; r < grid_.rowCount(); ++r) grid_.setExpanded(r, false);
  findItem();
}

bool CDialogProjectExplorerElec::onInitDialog() {
  build();
  return true;
}

void CDialogProjectExplorerElec::focusRow(int row) {
  // Open every ancestor, so the row shows.
  int need = grid_.level(row);
  for (int r = row - 1; r >= 0 && need > 1; --r) {
    if (grid_.level(r) < need) {
      grid_.setExpanded(r, true);
      need = grid_.level(r);
    }
  }
  grid_.setCurrent(row, "sValue");
}

void CDialogProjectExplorerElec::findItem() {
  const Family* f = familyOf(deviceType);
  if (f == nullptr) return;
  int row = -1;
  for (int r = 0; r < grid_.rowCount(); ++r) {
    if (grid_.level(r) == 1 && toInt(grid_.text(r, "devType")) == f->type) row = r;
  }
  if (row < 0) return;
  focusRow(row);
  if (rowType == kHeader || grid_.text(row, "ixList") == "-1") return;

  // Where the item sits: from the rows of the database when only the
  // device is known.
  std::int32_t group = groupIndex, sch = scheduleIndex;
  std::string dwg = drawing;
  if (rowType == kDevice && listIndex > 0) {
    if (f->shape == Shape::Schedule) {
      AnyRecord loc(f->location, db_);
      AnyRecord schedule(f->schedule, db_);
      if (loc.loadByIndex(listIndex) && schedule.loadByIndex(loc.integer(f->scheduleKey))) {
        sch = schedule.key();
        group = schedule.integer(f->groupKey);
        if (dwg.empty()) dwg = loc.text("sDrawing");
      }
    } else if (f->shape == Shape::Equipment || f->shape == Shape::Raceway) {
      AnyRecord loc(f->location, db_);
      if (loc.loadByIndex(listIndex)) {
        group = loc.integer(f->groupKey);
        sch = group;
        if (dwg.empty()) dwg = loc.text("sDrawing");
      }
    } else if (deviceType == kPanelInstance) {
      AnyRecord inst("tblPanelInstance", db_);
      if (inst.loadByIndex(listIndex)) {
        group = kInstancesType;
        sch = inst.integer("ixPanel");
        if (dwg.empty()) dwg = inst.text("sDrawing");
      }
    } else {
      AnyRecord panel("tblPanel", db_);
      if (panel.loadByIndex(listIndex)) {
        group = panel.integer("iPanelType");
        AnyRecord panelGroup("tblPanelSGroup", db_);
        sch = panelGroup.loadByIndex(panel.integer("ixPanelSGroup")) ? panelGroup.key() : 0;
      }
    }
  }

  // The path from the category down, one step per level.
  enum class Step { Group, Sch, Dwg, List };
  std::vector<Step> path;
  switch (f->shape) {
    case Shape::Schedule:
      path = calloutFirst_ ? std::vector<Step>{Step::Group, Step::Sch, Step::Dwg, Step::List}
                           : std::vector<Step>{Step::Group, Step::Dwg, Step::Sch, Step::List};
      break;
    case Shape::Equipment:
      path = calloutFirst_ ? std::vector<Step>{Step::Group, Step::Dwg, Step::List}
                           : std::vector<Step>{Step::Dwg, Step::Group, Step::List};
      break;
    case Shape::Raceway: path = {Step::Group, Step::Dwg, Step::List}; break;
    case Shape::Distribution: path = {Step::Group, Step::Sch, Step::Dwg, Step::List}; break;
  }
  for (Step step : path) {
    load(row);
    const int level = grid_.level(row);
    int found = -1;
    for (int r = row + 1; r < grid_.rowCount() && grid_.level(r) > level && found < 0; ++r) {
      if (grid_.level(r) != level + 1) continue;
      const Row d = read(r);
      switch (step) {
        case Step::Group:
          if ((d.rowType == kGroup || d.rowType == kCallout) && d.group == group) found = r;
          break;
        case Step::Sch:
          if (d.rowType == kCallout && d.sch == sch) found = r;
          break;
        case Step::Dwg:
          if (d.rowType == kDrawing && d.dwg == dwg) found = r;
          break;
        case Step::List:
          if (d.rowType == kDevice &&
              (deviceType == kPanelInstance ? d.instance == listIndex
                                            : d.list == listIndex && (deviceType != kPanels || d.apa == alignmentPoint))) {
            found = r;
          }
          break;
      }
    }
    if (found < 0) break;
    row = found;
    focusRow(row);
    if (grid_.text(row, "rowType") == rowType) break;
  }
}

void CDialogProjectExplorerElec::storeFocused() {
  const int r = grid_.currentRow();
  if (r < 0 || r >= grid_.rowCount()) return;
  const Row d = read(r);
  deviceType = d.devType;
  listIndex = d.devType == kPanelInstance ? d.instance : d.list;
  alignmentPoint = d.apa;
  drawing = d.dwg;
  scheduleIndex = d.sch;
  groupIndex = d.group;
  rowType = d.rowType;
}

void CDialogProjectExplorerElec::savePreference() {
  ui::Settings::user().setString("Electrical", "bCalloutFirst", calloutFirst_ != 0 ? "1" : "0");
}

void CDialogProjectExplorerElec::onOk() {
  storeFocused();
  savePreference();
  endDialog(ui::IDOK);
}

void CDialogProjectExplorerElec::find() {
  storeFocused();
  findCalloutFirst = calloutFirst_ != 0 ? -1 : 0;
  const int r = grid_.currentRow();
  if (r < 0 || listIndex <= 0 || drawing.empty() || grid_.text(r, "sValue") == kNoneInDatabase) return;
  savePreference();
  endDialog(kEndFind);
}

void CDialogProjectExplorerElec::queryRow() {
  const int r = grid_.currentRow();
  if (r < 0) return;
  storeFocused();
  const std::string text = grid_.text(r, "sValue");
  int code = 0;
  if (deviceType == kPanels && rowType == kDevice) {
    code = kEndQuerySchedule;
  } else if (listIndex > 0 && rowType == kDevice && text != kNoneInDatabase) {
    code = kEndQuery;
  } else if (rowType == kCallout && deviceType != kPanels) {
    code = kEndQuerySchedule;
  }
  if (code == 0) return;
  savePreference();
  endDialog(code);
}

void CDialogProjectExplorerElec::sortChanged() {
  const int chosen = control(kSortId)->selection == 1 ? 0 : 1;
  if (chosen == calloutFirst_) return;
  calloutFirst_ = chosen;
  storeFocused();
  build();
}

int doProjectExplorer() {
  acedRetNil();
  std::string mode, caption, dwg, path;
  std::int32_t list = 0, type = 0, apa = 0;
  {
    Arguments args;
    const resbuf* c = args.head();
    if (!readString(c, mode) || !readInt(c, list) || !readInt(c, type) || !readString(c, caption)) {
      return kStatusWrongType;
    }
    auto optional = [&c](auto read) {
      if (c == nullptr) return;
      if (c->restype == RTNIL) {
        c = c->rbnext;
        return;
      }
      read();
    };
    optional([&] { readInt(c, apa); });
    optional([&] { readString(c, dwg); });
    optional([&] { readString(c, path); });
  }
  DialogDatabase own;
  qs::com::IProjectDatabase* db = nullptr;
  std::string databasePath = path;
  if (!path.empty()) {
    if (!own.open(path)) return kStatusOk;
    db = own.get();
  } else {
    qsApp* app = application();
    qsPerDocData* doc = app ? app->currentDocData() : nullptr;
    if (doc == nullptr || doc->project() == nullptr || doc->project()->database() == nullptr) return kStatusOk;
    db = doc->project()->database();
    db->DatabasePath(databasePath);
  }
  CDialogProjectExplorerElec dialog(db, caption, databasePath);
  dialog.photoMode = mode == "Photo";
  dialog.listIndex = list;
  dialog.deviceType = type;
  dialog.alignmentPoint = apa;
  dialog.drawing = dwg;
  dialog.rowType = list > 0 ? kDevice : kCallout;
  int end = 0;
  for (;;) {
    end = reportDialogCreationFailure(dialog.doModal());
    const bool panel = dialog.deviceType == kPanels;
    if (end == CDialogProjectExplorerElec::kEndQuery) {
      if (panel) {
        invokeCompanion("projectExplorer-query-Elec-panel",
                        acutBuildList(RTLONG, dialog.listIndex, RTLONG, dialog.alignmentPoint, RTSTR,
                                      dialog.drawing.c_str(), 0));
      } else {
        invokeCompanion("projectExplorer-query-Elec",
                        acutBuildList(RTLONG, dialog.listIndex, RTLONG, dialog.deviceType, 0));
      }
      continue;
    }
    if (end == CDialogProjectExplorerElec::kEndQuerySchedule) {
      if (panel) {
        invokeCompanion("projectExplorer-query-Elec-panel",
                        acutBuildList(RTLONG, dialog.listIndex, RTLONG, dialog.alignmentPoint, RTSTR,
                                      dialog.drawing.c_str(), 0));
      } else {
        invokeCompanion("projectExplorer-querySchedule-Elec",
                        acutBuildList(RTLONG, dialog.scheduleIndex, RTLONG, dialog.deviceType, 0));
      }
      continue;
    }
    break;
  }
  if (end < 0) return kStatusOk;
  ResultList result;
  result.beginList();
  result.addPair("state", static_cast<std::int32_t>(end == ui::IDCANCEL ? ui::IDOK : end));
  result.addPair("ixL", dialog.listIndex);
  result.addPair("devType", dialog.deviceType);
  result.addPair("iAPA", dialog.alignmentPoint);
  result.addPair("bCallout", dialog.findCalloutFirst);
  result.addPair("sDrawing", dialog.drawing);
  result.finishList();
  return kStatusOk;
}

}  // namespace qs::elec
