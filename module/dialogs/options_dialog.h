// The project options dialog: every project option in one tree grid,
// grouped by category, each shown with its stored value and written back
// to tblGlobal (or to the tick-mark rows of tblDwgTickMark) on OK.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "com/project_database.h"
#include "ui/dialog.h"
#include "ui/grid.h"

namespace qs::elec {

// How an option's value is shown, edited and stored.
enum class OptionKind {
  Category,    // a category row: caption only
  SubHeading,  // a heading over deeper option rows
  Text,
  Number,      // a decimal number in dNumber
  Distance,    // feet and inches, stored in inches in dNumber
  Integer,
  YesNo,       // "Yes"/"No", stored "YES"/"NO"
  Choice,      // a fixed list; stored as the text or as a code
  TableChoice, // descriptions of a table's rows
  Block,       // a block name (the choices end with a browse entry)
  Color,       // a contour "layer or color"
};

struct OptionDef {
  std::string key;
  std::string caption;
  OptionKind kind = OptionKind::Text;
  int level = 2;
  // Choices in order; a pair's second is the stored code ("" stores the text).
  std::vector<std::pair<std::string, std::string>> choices;
  std::string table;  // TableChoice: "tblDwgOneLinePanel", "tblDwgOneLineWire", ...
  std::string browse; // Block: its browse entry ("" for "Browse. . .")
};

// The option catalogue in display order.
const std::vector<OptionDef>& optionCatalogue();

class COptionsCustomization : public qs::ui::Dialog {
 public:
  // Grid fields; the caption is the tree column.
  static constexpr const char* kCaption = "caption";
  static constexpr const char* kValue = "value";
  static constexpr const char* kKey = "key";
  static constexpr const char* kNumeric = "bIsNumeric";
  static constexpr const char* kYesNo = "bIsYesNo";
  enum { kGridId = 1001 };

  explicit COptionsCustomization(qs::com::IProjectDatabase* db);

  qs::ui::Grid& grid() { return grid_; }
  // The first grid row of a key (-1 when none).
  int rowOf(const std::string& key) const;

 protected:
  bool onInitDialog() override;
  void onOk() override;

 private:
  void fill();
  std::string storedValue(const OptionDef& def);
  void save();
  void saveRow(int row);
  void saveTickMark(const std::string& key, const std::string& text);
  int tableIndex(const std::string& table, const std::string& description);

  qs::com::IProjectDatabase* db_;
  qs::ui::Grid grid_;
  std::vector<const OptionDef*> defs_;  // per grid row
};

// qs_elec-customizeOptions
int customizeOptions();

}  // namespace qs::elec
