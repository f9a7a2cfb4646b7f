#include "dialogs/options_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "core/lisp_framework.h"
#include "db/project_connection.h"
#include "db/sql_quote.h"
#include "db/table_records.h"
#include "dialogs/customization.h"
#include "lisp/units.h"
#include "ui/common_dialogs.h"

namespace qs::elec {

namespace {

namespace ui = qs::ui;

const std::string kTickBlock = "tblDwgTickMark-sBlockName:";
const std::string kTickSpacing = "tblDwgTickMark-dExtraSpacing:";
const char* const kSameAsEquipment = "Same as Distribution Equipment";

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool isContourColor(const std::string& key) { return startsWith(key, "PI-CONTOURCOLOR"); }

// The keys whose value is a number in dNumber even though their cell shows
// a choice.
bool storedAsNumber(const OptionDef& d) {
  switch (d.kind) {
    case OptionKind::Number:
    case OptionKind::Distance:
    case OptionKind::Integer:
      return true;
    default:
      break;
  }
  return d.key == "LOAD CALC METHOD" || d.key == "LIGHTING CIRCUIT VALUE" || d.key == "OLD-FEDFROM" ||
         d.key == "WIRE SIZING OPTION" || d.key == "circuit-defaultLayerSystem" || d.key == "OLD-BLOCK-DEFAULT-OCP" ||
         isContourColor(d.key);
}

// The homerun callout choice and its two stored keys.
struct CalloutTick {
  const char* choice;
  const char* callout;
  const char* ticks;
};
const CalloutTick kCalloutTicks[] = {
    {"Tick marks for all homeruns", "NO", "YES"},
    {"Tick marks for #12, wire callouts if > #12", "YES", "YES"},
    {"Tick marks for #12, tick marks and wire callouts if > #12", "YES", "ALL"},
    {"Tick marks for #12 1-pole, wire callouts for all others", "YES", "1POLE"},
    {"Nothing for #12, wire callouts if > #12", "OVER12", "NO"},
    {"Wire callouts for all homeruns", "YES", "NO"},
    {"No wire callouts or tick marks", "NO", "NO"},
};

// Load calculation codes still valid in stored projects whose texts the
// current list no longer offers.
const std::pair<const char*, int> kOldLoadCalcMethods[] = {
    {"Hospital", 2}, {"Hotel", 3}, {"Warehouse", 7}, {"Dwelling Unit", 8}};

std::string defaultTickBlock(const std::string& type) {
  if (type == "NEUTRAL") return "QS_ELEC-TICKLONG";
  if (type == "HOT") return "QS_ELEC-TICKSHORT";
  if (type == "GROUND") return "QS_ELEC-TICKDOT";
  if (type == "ISOGROUND") return "QS_ELEC-TICKDOT2";
  return "QS_ELEC";
}

// Feet and inches: stored in inches, shown as 10'-6".
// A value past what the format can show (not finite, or too large) shows empty.
std::string formatFeetInches(double inches) { return qs::lisp::detail::formatDistance(inches, 4, 4, {}).value_or(""); }
std::optional<double> parseFeetInches(const std::string& text) {
  return qs::lisp::detail::parseDistance(text, 4);
}

struct GlobalValue {
  bool found = false;
  bool numeric = false;
  std::string text;
  bool hasNumber = false;
  double number = 0;
};

}  // namespace

COptionsCustomization::COptionsCustomization(qs::com::IProjectDatabase* db)
    : Dialog("qs_elec:optionsCustomization", "Project Options", {0, 0, 700, 600}), db_(db) {
  using ui::CellKind;
  grid_.addColumn({kCaption, "", CellKind::Text, {}, 190, true});
  grid_.addColumn({kValue, "Value", CellKind::Text, {}, 170});
  grid_.addColumn({kKey, "Database Key", CellKind::Text, {}, 90, true});
  grid_.addColumn({kNumeric, "bIsNumeric", CellKind::Text, {}, 0, true});
  grid_.addColumn({kYesNo, "bIsYesNo", CellKind::Text, {}, 0, true});
  grid_.messageCaption = kElecCaption;
  grid_.onEndEdit = [this](const ui::CellEdit& e) {
    const OptionDef* d = defs_[e.row];
    if (d != nullptr && d->kind == OptionKind::Distance && !e.text.empty() && !parseFeetInches(e.text)) {
      ui::messageBox("Please enter a distance in feet and inches, such as 10'-6\".", kElecCaption,
                     ui::MessageButtons::OK, ui::MessageIcon::Error);
      return false;
    }
    return true;
  };
  // A key shown in two places (the same setting reached from two
  // categories) keeps both rows alike, so whichever is written last on OK
  // carries the user's choice.
  grid_.onChanged = [this](const ui::CellEdit& e) {
    const std::string key = grid_.text(e.row, kKey);
    for (int r = 0; r < grid_.rowCount(); ++r) {
      if (r != e.row && !key.empty() && grid_.text(r, kKey) == key) grid_.setText(r, kValue, e.text);
    }
  };
  addGrid(kGridId, "grid", grid_);
  addButton(ui::IDOK, "ok", "OK");
  addButton(ui::IDCANCEL, "cancel", "Cancel");
  setLayoutSize(470, 300);
  place(kGridId, 5, 5, 460, 268);
  place(ui::IDOK, 355, 280, 52, 14);
  place(ui::IDCANCEL, 413, 280, 52, 14);
}

int COptionsCustomization::rowOf(const std::string& key) const {
  for (int r = 0; r < grid_.rowCount(); ++r) {
    if (grid_.text(r, kKey) == key) return r;
  }
  return -1;
}

bool COptionsCustomization::onInitDialog() {
  fill();
  return true;
}

namespace {

GlobalValue readGlobal(qs::com::IProjectDatabase* db, const std::string& key) {
  GlobalValue v;
  auto rows = selectRows(db, "SELECT bNumeric, sText, dNumber FROM tblGlobal WHERE sKey = " + sqlQuote(key));
  if (rows.empty()) return v;
  v.found = true;
  v.numeric = rowBool(rows[0], "bNumeric");
  v.text = rowText(rows[0], "sText");
  auto it = rows[0].find("dNumber");
  double d = 0;
  if (it != rows[0].end() && !it->second.isNull() && it->second.toDouble(d)) {
    v.hasNumber = true;
    v.number = d;
  }
  return v;
}

std::vector<std::string> descriptions(qs::com::IProjectDatabase* db, const std::string& table) {
  std::vector<std::string> out;
  for (const SqlRow& r : selectRows(db, "SELECT sDescription FROM " + table + " ORDER BY iSortOrder")) {
    out.push_back(rowText(r, "sDescription"));
  }
  return out;
}

std::string descriptionOf(qs::com::IProjectDatabase* db, const std::string& table, int index) {
  const std::string key = "ix" + table.substr(3);
  auto rows = selectRows(db, "SELECT sDescription FROM " + table + " WHERE " + key + " = " + std::to_string(index));
  return rows.empty() ? std::string() : rowText(rows[0], "sDescription");
}

std::string choiceForCode(const OptionDef& d, const std::string& code) {
  for (const auto& [text, c] : d.choices) {
    if (!c.empty() && c == code) return text;
  }
  return {};
}

}  // namespace

std::string COptionsCustomization::storedValue(const OptionDef& d) {
  if (startsWith(d.key, kTickBlock) || startsWith(d.key, kTickSpacing)) {
    const bool block = startsWith(d.key, kTickBlock);
    const std::string type = d.key.substr(block ? kTickBlock.size() : kTickSpacing.size());
    auto rows = selectRows(db_, "SELECT sBlockName, dExtraSpacing FROM tblDwgTickMark WHERE sKey = " + sqlQuote(type));
    if (rows.empty()) return block ? defaultTickBlock(type) : "0.03";
    return block ? rowText(rows[0], "sBlockName") : formatNumber(rowReal(rows[0], "dExtraSpacing"));
  }
  if (d.key == "HR-CALLOUTANDTICK") {
    const std::string callout = upper(readGlobal(db_, "HR-SHOWCALLOUT").text);
    const std::string ticks = upper(readGlobal(db_, "HR-SHOWTICKS").text);
    for (const CalloutTick& c : kCalloutTicks) {
      if (callout == c.callout && ticks == c.ticks) return c.choice;
    }
    return d.choices.front().first;
  }
  const GlobalValue v = readGlobal(db_, d.key);
  const int code = v.hasNumber ? static_cast<int>(std::lround(v.number)) : 0;
  if (d.key == "LOAD CALC METHOD") {
    if (v.hasNumber) {
      std::string t = choiceForCode(d, std::to_string(code));
      for (const auto& [text, c] : kOldLoadCalcMethods) {
        if (c == code) t = text;
      }
      if (!t.empty()) return t;
    }
    return v.text.empty() ? d.choices.front().first : v.text;
  }
  if (d.key == "LIGHTING CIRCUIT VALUE" || d.key == "OLD-FEDFROM") {
    if (v.hasNumber) {
      std::string t = choiceForCode(d, std::to_string(code));
      if (!t.empty()) return t;
    }
    return v.text.empty() ? d.choices.front().first : v.text;
  }
  if (d.key == "WIRE SIZING OPTION") {
    return v.hasNumber ? descriptionOf(db_, "tblWireSizingOption", code) : v.text;
  }
  if (d.key == "circuit-defaultLayerSystem") {
    if (!v.hasNumber || code == 0) return kSameAsEquipment;
    return descriptionOf(db_, "tblLayerSystem", code);
  }
  if (d.key == "OLD-BLOCK-DEFAULT-OCP") {
    if (!v.hasNumber) return v.text.empty() ? "None" : v.text;
    return code == 0 ? "None" : descriptionOf(db_, "tblDwgOneLineWire", code);
  }
  if (isContourColor(d.key)) {
    if (v.numeric && v.hasNumber) {
      if (code == 0) return "BYBLOCK";
      if (code == 256) return "BYLAYER";
      return std::to_string(code);
    }
    return v.text;
  }
  if (d.key == "INSERT3D") return v.text == "1" ? "Yes" : "No";
  switch (d.kind) {
    case OptionKind::YesNo:
      return upper(v.text) == "YES" ? "Yes" : "No";
    case OptionKind::Number:
    case OptionKind::Integer:
      return v.hasNumber ? formatNumber(v.number) : v.text;
    case OptionKind::Distance:
      return v.hasNumber ? formatFeetInches(v.number) : v.text;
    case OptionKind::Choice:
    case OptionKind::Block: {
      if (!v.text.empty()) {
        std::string t = choiceForCode(d, v.text);
        return t.empty() ? v.text : t;
      }
      return d.kind == OptionKind::Choice && !d.choices.empty() ? d.choices.front().first : std::string();
    }
    default:
      return v.hasNumber && v.text.empty() ? formatNumber(v.number) : v.text;
  }
}

void COptionsCustomization::fill() {
  using ui::CellKind;
  grid_.clearRows();
  defs_.clear();
  const bool metric = upper(readGlobal(db_, "PHOTO-IS_METRIC").text) == "YES";
  const bool lux = upper(readGlobal(db_, "PHOTO_ILLUMINATION_UNIT").text) == "LUX";
  const bool luxEgress = upper(readGlobal(db_, "PHOTO_ILLUMINATION_UNIT-E").text) == "LUX";
  for (const OptionDef& d : optionCatalogue()) {
    const int r = grid_.appendRow(d.level);
    defs_.push_back(d.kind == OptionKind::Category || d.kind == OptionKind::SubHeading ? nullptr : &d);
    std::string caption = d.caption;
    // Units in captions follow the project's units.
    if (metric && caption.size() > 8 && caption.compare(caption.size() - 8, 8, "(ft-in)") == 0) {
      caption.replace(caption.size() - 8, 8, "(m)");
    }
    if (startsWith(d.key, "PI-CONTOUR") && !isContourColor(d.key) && caption.find("(fc)") != std::string::npos &&
        (d.key.find("-E") != std::string::npos ? luxEgress : lux)) {
      caption.replace(caption.find("(fc)"), 4, "(lux)");
    }
    grid_.setText(r, kCaption, caption);
    if (defs_.back() == nullptr) {
      grid_.setCellReadOnly(r, kValue, true);
      continue;
    }
    grid_.setText(r, kKey, d.key);
    grid_.setText(r, kNumeric, storedAsNumber(d) ? "-1" : "0");
    grid_.setText(r, kYesNo, d.kind == OptionKind::YesNo ? "-1" : "0");
    std::vector<std::string> texts;
    for (const auto& c : d.choices) texts.push_back(c.first);
    switch (d.kind) {
      case OptionKind::Number:
      case OptionKind::Integer:
        grid_.setCellKind(r, kValue, CellKind::Number);
        break;
      case OptionKind::YesNo:
        grid_.setCellKind(r, kValue, CellKind::YesNo);
        break;
      case OptionKind::Choice:
        grid_.setCellKind(r, kValue, CellKind::Choice, texts);
        break;
      case OptionKind::TableChoice: {
        std::vector<std::string> list = descriptions(db_, d.table);
        if (d.key == "circuit-defaultLayerSystem") list.insert(list.begin(), kSameAsEquipment);
        if (d.key == "OLD-BLOCK-DEFAULT-OCP") list.insert(list.begin(), "None");
        grid_.setCellKind(r, kValue, CellKind::TableChoice, list);
        break;
      }
      case OptionKind::Block:
        grid_.setCellKind(r, kValue, CellKind::Block, texts, false, d.browse);
        break;
      case OptionKind::Color:
        grid_.setCellKind(r, kValue, CellKind::Color, {"BYBLOCK", "BYLAYER"}, true);
        break;
      default:
        grid_.setCellKind(r, kValue, CellKind::Text);
        break;
    }
    grid_.setText(r, kValue, storedValue(d));
  }
}

void COptionsCustomization::onOk() {
  save();
  endDialog(ui::IDOK);
}

void COptionsCustomization::save() {
  for (int r = 0; r < grid_.rowCount(); ++r) {
    if (!grid_.text(r, kKey).empty()) saveRow(r);
  }
}

int COptionsCustomization::tableIndex(const std::string& table, const std::string& description) {
  const std::string key = "ix" + table.substr(3);
  auto rows = selectRows(db_, "SELECT " + key + " FROM " + table + " WHERE sDescription = " + sqlQuote(description));
  return rows.empty() ? -1 : rowInt(rows[0], key);
}

void COptionsCustomization::saveTickMark(const std::string& key, const std::string& text) {
  const bool block = startsWith(key, kTickBlock);
  const std::string type = key.substr(block ? kTickBlock.size() : kTickSpacing.size());
  DwgTickMarkRecord rec(db_);
  auto rows = selectRows(db_, "SELECT ixDwgTickMark FROM tblDwgTickMark WHERE sKey = " + sqlQuote(type));
  if (!rows.empty() && rec.loadByIndex(rowInt(rows[0], "ixDwgTickMark"))) {
    rec.beginEdit();
  } else {
    rec.beginNew();
    rec.setSKey(type);
    rec.setSBlockName(defaultTickBlock(type));
    rec.setDExtraSpacing(0.03);
  }
  if (block) {
    rec.setSBlockName(text);
  } else {
    rec.setDExtraSpacing(parseDecimal(text));
  }
  if (!rec.save()) checkDatabaseError(db_);
}

void COptionsCustomization::saveRow(int row) {
  const OptionDef& d = *defs_[row];
  const std::string key = grid_.text(row, kKey);
  const std::string text = grid_.text(row, kValue);
  if (startsWith(key, kTickBlock) || startsWith(key, kTickSpacing)) {
    saveTickMark(key, text);
    return;
  }
  auto record = [&](const std::string& k, bool numeric) {
    auto rec = std::make_unique<GlobalRecord>(db_);
    if (rec->loadByText(k)) {
      rec->beginEdit();
    } else {
      rec->beginNew();
      rec->setSKey(k);
      rec->setBNumeric(numeric);
    }
    return rec;
  };
  auto write = [&](GlobalRecord& rec) {
    if (!rec.save()) checkDatabaseError(db_);
  };
  if (key == "HR-CALLOUTANDTICK") {
    for (const CalloutTick& c : kCalloutTicks) {
      if (text != c.choice) continue;
      auto callout = record("HR-SHOWCALLOUT", false);
      callout->setSText(c.callout);
      write(*callout);
      auto ticks = record("HR-SHOWTICKS", false);
      ticks->setSText(c.ticks);
      write(*ticks);
    }
    return;
  }
  const bool numericFlag = grid_.text(row, kNumeric) == "-1";
  std::unique_ptr<GlobalRecord> rec = record(key, numericFlag);
  auto setNumber = [&](double v) {
    rec->setBNumeric(true);
    rec->setDNumber(v);
  };
  auto codeOf = [&](const std::string& t) -> std::string {
    for (const auto& [choice, code] : d.choices) {
      if (choice == t) return code;
    }
    return {};
  };
  if (key == "LOAD CALC METHOD") {
    std::string code = codeOf(text);
    for (const auto& [old, c] : kOldLoadCalcMethods) {
      if (text == old) code = std::to_string(c);
    }
    if (code.empty()) return;  // a divider or unknown text stores nothing
    setNumber(std::stoi(code));
  } else if (key == "LIGHTING CIRCUIT VALUE") {
    if (text != "No" && text != "Yes") return;
    setNumber(text == "No" ? 1 : 2);
  } else if (key == "OLD-FEDFROM") {
    setNumber(text == "Top" ? 1 : 2);
  } else if (key == "WIRE SIZING OPTION") {
    const int ix = tableIndex("tblWireSizingOption", text);
    if (ix < 0) return;
    setNumber(ix);
  } else if (key == "OLD-BLOCK-DEFAULT-OCP") {
    const int ix = text == "None" ? 0 : tableIndex("tblDwgOneLineWire", text);
    if (ix < 0) return;
    setNumber(ix);
  } else if (key == "circuit-defaultLayerSystem") {
    const int ix = text == kSameAsEquipment ? 0 : tableIndex("tblLayerSystem", text);
    if (ix < 0) return;
    setNumber(ix);
  } else if (isContourColor(key)) {
    const std::string u = upper(text);
    const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
      return std::isdigit(c) != 0;
    });
    if (u == "BYBLOCK") {
      setNumber(0);
    } else if (u == "BYLAYER" || text == "256") {
      setNumber(256);
    } else if (digits) {
      setNumber(std::clamp(std::atoi(text.substr(0, 9).c_str()), 1, 255));
    } else {
      // A layer name.
      rec->setBNumeric(false);
      rec->setDNumberNull();
      rec->setSText(text);
    }
  } else if (key == "3DApproximation") {
    setNumber(std::max(8, std::atoi(text.c_str())));
  } else if (key == "PANSCH_DECIMAL_COUNT") {
    setNumber(std::atoi(text.c_str()));
  } else if (key == "BUILDING ANGLE") {
    setNumber(parseDecimal(text));
  } else if (d.kind == OptionKind::Distance) {
    setNumber(parseFeetInches(text).value_or(0));
  } else if (key == "INSERT3D") {
    rec->setSText(text == "Yes" ? "1" : "0");
  } else if (key == "CIRCUIT LENGTH METHOD" || key == "FEEDER LENGTH METHOD") {
    rec->setSText(text);
  } else if (grid_.text(row, kYesNo) == "-1") {
    rec->setSText(text == "Yes" ? "YES" : "NO");
  } else if (!codeOf(text).empty()) {
    rec->setSText(codeOf(text));
  } else if (numericFlag) {
    setNumber(parseDecimal(text));
  } else {
    rec->setSText(text);
  }
  write(*rec);
}

int customizeOptions() {
  acedRetNil();
  std::string path;
  bool flag = false;
  int status = kStatusOk;
  if (!readCustomizationArguments(path, flag, status)) return status;
  DialogDatabase db;
  if (!db.open(path)) return kStatusOk;
  COptionsCustomization dialog(db.get());
  const int result = reportDialogCreationFailure(dialog.doModal());
  if (result == qs::ui::IDOK) acedRetT();
  return kStatusOk;
}

}  // namespace qs::elec
