// The grid control: cell kinds, edits and their hooks, rows and trees, and
// a dialog with a grid played headless and drawn.
#include <filesystem>
#include <fstream>

#include "ui/common_dialogs.h"
#include "ui/dialog_picture.h"
#include "ui/grid.h"
#include "ui_fixture.h"

namespace ui = qs::ui;
using ui::CellKind;
using ui::DialogAction;

namespace {

// A list of feeders: names must be unique (ignoring case); the buttons act
// on the row under the cursor.
class FeederDialog : public ui::Dialog {
 public:
  enum { kGrid = 1001, kAdd, kDelete, kUp, kDown };
  FeederDialog() : Dialog("test:feeders", "Feeders") {
    grid.addColumn({"id", "Id", CellKind::Text, {}, 0});
    grid.addColumn({"name", "Name", CellKind::Text, {}, 70});
    grid.addColumn({"amps", "Amps", CellKind::Number, {}, 30});
    grid.addColumn({"spare", "Spare", CellKind::Check, {}, 30});
    grid.addColumn({"neutral", "Neutral", CellKind::YesNo, {}, 35});
    grid.addColumn({"phase", "Phase", CellKind::Choice, {"A", "B", "C"}, 30});
    grid.addColumn({"layer", "Layer", CellKind::TableChoice, {"E-POWR", "E-LITE"}, 50, false, true});
    grid.addColumn({"block", "Block", CellKind::Block, {"QS_ELEC-BRK"}, 60});
    grid.addColumn({"color", "Color", CellKind::Color, {}, 45});
    grid.messageCaption = "Feeders";
    grid.onEndEdit = [this](const ui::CellEdit& e) {
      edits.push_back(e.field + ":" + e.previous + "->" + e.text);
      if (e.field != "name") return true;
      for (int r = 0; r < grid.rowCount(); ++r) {
        if (r != e.row && lowerCase(grid.text(r, "name")) == lowerCase(e.text)) {
          ui::messageBox("Duplicate names are not allowed.", "Feeders");
          return false;
        }
      }
      return true;
    };
    addGrid(kGrid, "grid", grid);
    addButton(kAdd, "add", "Add", [this] { grid.setText(grid.appendRow(), "name", "New Feeder"); });
    addButton(kDelete, "delete", "Delete", [this] { grid.deleteRow(grid.currentRow()); });
    addButton(kUp, "up", "Move Up", [this] { grid.moveRowUp(grid.currentRow()); });
    addButton(kDown, "down", "Move Down", [this] { grid.moveRowDown(grid.currentRow()); });
    addButton(ui::IDOK, "ok", "OK");
    addButton(ui::IDCANCEL, "cancel", "Cancel");
    setLayoutSize(360, 140);
    place(kGrid, 5, 5, 350, 100);
    place(kAdd, 5, 112, 50, 14);
    place(kDelete, 60, 112, 50, 14);
    place(kUp, 115, 112, 50, 14);
    place(kDown, 170, 112, 50, 14);
    place(ui::IDOK, 250, 112, 50, 14);
    place(ui::IDCANCEL, 305, 112, 50, 14);
    for (const char* n : {"F-1", "F-2", "F-3"}) {
      int r = grid.appendRow();
      grid.setText(r, "name", n);
      grid.setText(r, "amps", std::to_string(60 - 20 * r));
      grid.setText(r, "id", std::to_string(10 + r));
    }
  }
  static std::string lowerCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  ui::Grid grid;
  std::vector<std::string> edits;
};

class GridTest : public UiSession {
 protected:
  bool said(const std::string& fragment) const { return output.find(fragment) != std::string::npos; }
  ui::HeadlessDriver& driver() { return ui::headlessDriver(); }
};

TEST_F(GridTest, EachCellKindTakesWhatItShouldAndRefusesTheRest) {
  FeederDialog d;
  ui::Grid& g = d.grid;
  struct Case {
    const char* field;
    const char* input;
    bool taken;          // edit() answers true
    const char* stored;  // the cell afterwards
  };
  const Case cases[] = {
      {"amps", "225", true, "225"},
      {"amps", "twenty", true, "60"},  // message, previous text kept
      {"amps", "", true, ""},
      {"spare", "-1", true, "1"},
      {"spare", "0", true, "0"},
      {"spare", "maybe", false, ""},
      {"neutral", "Yes", true, "Yes"},
      {"neutral", "Perhaps", false, ""},
      {"phase", "B", true, "B"},
      {"phase", "D", false, ""},
      {"layer", "E-LITE", true, "E-LITE"},
      {"layer", "MY-LAYER", true, "MY-LAYER"},  // an editable choice takes any text
      {"block", "OTHER-BLOCK", true, "OTHER-BLOCK"},
      {"color", "BYLAYER", true, "BYLAYER"},
      {"color", "12", true, "12"},
      {"color", "purple", false, "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.input);
    if (std::string(c.field) == "amps") g.setText(0, "amps", "60");
    EXPECT_EQ(g.edit(0, c.field, c.input), c.taken);
    if (c.taken || std::string(c.stored) != "") {
      EXPECT_EQ(g.text(0, c.field), c.stored);
    }
  }
  EXPECT_TRUE(said("[Feeders] Please enter a number."));
  EXPECT_EQ(g.edit(0, "nosuch", "x"), false);
  EXPECT_EQ(g.edit(7, "name", "x"), false);
  EXPECT_EQ(g.cellChoices(0, "block"), (std::vector<std::string>{"QS_ELEC-BRK", "Browse. . ."}));
  EXPECT_EQ(g.cellChoices(0, "color"), (std::vector<std::string>{"BYBLOCK", "BYLAYER", "Set color . . ."}));
  // Fields are case-sensitive.
  EXPECT_EQ(g.columnIndex("Name"), -1);
}

TEST_F(GridTest, BrowseAndColourEntriesOpenTheirDialogs) {
  FeederDialog d;
  ui::Grid& g = d.grid;
  g.setText(0, "block", "QS_ELEC-BRK");
  const std::string file = (dir / "blocks" / "MY-BREAKER.dwg").string();
  driver().queueFileAnswers({file, "Cancel", file});
  std::filesystem::create_directories(dir / "blocks");
  std::ofstream(dir / "blocks" / "MY-BREAKER.dwg") << "x";
  EXPECT_TRUE(g.edit(0, "block", "Browse. . ."));
  EXPECT_EQ(g.text(0, "block"), "MY-BREAKER");
  EXPECT_TRUE(g.pressButton(0, "block"));  // cancelled: unchanged
  EXPECT_EQ(g.text(0, "block"), "MY-BREAKER");

  // A block cell with its own browse entry.
  g.setCellKind(1, "block", CellKind::Block, {"Display callout only"}, false, "Select custom block. . .");
  EXPECT_EQ(g.cellChoices(1, "block").back(), "Select custom block. . .");
  EXPECT_TRUE(g.edit(1, "block", "Select custom block. . ."));
  EXPECT_EQ(g.text(1, "block"), "MY-BREAKER");

  driver().queueColorAnswers({"5", "Cancel"});
  EXPECT_TRUE(g.edit(0, "color", "Set color . . ."));
  EXPECT_EQ(g.text(0, "color"), "5");
  EXPECT_TRUE(g.pressButton(0, "color"));
  EXPECT_EQ(g.text(0, "color"), "5");
  // Each accepted edit went through the end-edit hook with the previous text.
  EXPECT_EQ(d.edits,
            (std::vector<std::string>{"block:QS_ELEC-BRK->MY-BREAKER", "block:->MY-BREAKER", "color:->5"}));
}

TEST_F(GridTest, RejectedEditRestoresTheTextAndTheCursor) {
  FeederDialog d;
  ui::Grid& g = d.grid;
  g.setCurrent(2, "amps");
  EXPECT_TRUE(g.edit(1, "name", "f-1 "));  // not equal once the blank counts: taken
  EXPECT_EQ(g.text(1, "name"), "f-1 ");
  g.setText(1, "name", "F-2");
  g.setCurrent(2, "amps");
  EXPECT_TRUE(g.edit(1, "name", "f-3"));
  EXPECT_EQ(g.text(1, "name"), "F-2");
  EXPECT_EQ(g.currentRow(), 1);
  EXPECT_EQ(g.currentField(), "name");
  EXPECT_TRUE(said("Duplicate names are not allowed."));
  // A begin-edit hook can keep a cell closed.
  g.onBeginEdit = [](const ui::CellEdit& e) { return e.field != "amps"; };
  EXPECT_FALSE(g.edit(0, "amps", "100"));
  EXPECT_EQ(g.text(0, "amps"), "60");
  g.setCellReadOnly(0, "name", true);
  EXPECT_FALSE(g.edit(0, "name", "X"));
}

TEST_F(GridTest, RowsMoveSortAndDeleteWithTheirCells) {
  FeederDialog d;
  ui::Grid& g = d.grid;
  auto names = [&] {
    std::string s;
    for (int r = 0; r < g.rowCount(); ++r) s += g.text(r, "name") + "/" + g.text(r, "id") + " ";
    return s;
  };
  EXPECT_TRUE(g.moveRowDown(0));
  EXPECT_EQ(names(), "F-2/11 F-1/10 F-3/12 ");
  EXPECT_FALSE(g.moveRowUp(0));
  EXPECT_TRUE(g.sortRows("amps"));  // 60, 40, 20: numeric
  EXPECT_EQ(names(), "F-3/12 F-2/11 F-1/10 ");
  g.setText(0, "amps", "100");
  EXPECT_TRUE(g.sortRows("amps"));  // "100" after "40" only when compared as numbers
  EXPECT_EQ(names(), "F-2/11 F-1/10 F-3/12 ");
  EXPECT_TRUE(g.sortRows("name", false));
  EXPECT_EQ(names(), "F-3/12 F-2/11 F-1/10 ");
  EXPECT_EQ(g.insertRow(1), 1);
  EXPECT_EQ(g.rowCount(), 4);
  EXPECT_EQ(g.text(1, "name"), "");
  EXPECT_TRUE(g.deleteRow(1));
  EXPECT_FALSE(g.deleteRow(3));
  EXPECT_EQ(names(), "F-3/12 F-2/11 F-1/10 ");
  // A column added later reaches every row.
  g.addColumn({"note", "Note"});
  EXPECT_TRUE(g.setText(2, "note", "x"));
  EXPECT_THROW(g.addColumn({"note", "Again"}), std::logic_error);
}

TEST_F(GridTest, TreeRowsCollapseAndExpand) {
  ui::Grid g;
  g.addColumn({"caption", "Caption"});
  const int levels[] = {1, 2, 2, 3, 3, 2, 1, 2};
  for (int l : levels) g.setText(g.appendRow(l), "caption", std::to_string(l));
  EXPECT_TRUE(g.isNode(0));
  EXPECT_FALSE(g.isNode(1));
  EXPECT_TRUE(g.isNode(2));
  EXPECT_TRUE(g.doubleClickTreeRow(2));  // collapse the sub-heading
  EXPECT_FALSE(g.isRowVisible(3));
  EXPECT_FALSE(g.isRowVisible(4));
  EXPECT_TRUE(g.isRowVisible(5));
  EXPECT_TRUE(g.doubleClickTreeRow(0));  // collapse the category
  for (int r = 1; r <= 5; ++r) EXPECT_FALSE(g.isRowVisible(r)) << r;
  EXPECT_TRUE(g.isRowVisible(6));
  EXPECT_TRUE(g.doubleClickTreeRow(0));
  EXPECT_TRUE(g.isRowVisible(1));
  EXPECT_FALSE(g.isRowVisible(3)) << "the sub-heading stays collapsed";
  EXPECT_FALSE(g.doubleClickTreeRow(1)) << "a leaf is not a node";
}

TEST_F(GridTest, HeadlessScriptDrivesTheGridByRowAndFieldAndTheDialogIsDrawn) {
  AcApDocument* doc = open("a.dxf");
  EXPECT_EQ(eval(doc, R"((dialog-actions "test:feeders" '(
      ("cell" "grid" "name" 1 "F-1") ("answer" "OK") ("cell" "grid" "name" 1 "F-9")
      ("cell" "grid" "amps" 0 "lots") ("cell" "grid" "phase" 0 "C") ("press-cell" "grid" "spare" 2)
      ("select" "grid" 0) ("press" "delete") ("select" "grid" "name" 1) ("press" "up")
      ("press-cell" "grid" "name" -1) ("press" "add") ("press" "OK"))))"),
            "13");
  FeederDialog d;
  EXPECT_EQ(d.doModal(), ui::IDOK);
  EXPECT_TRUE(said("[Feeders] Duplicate names are not allowed.")) << output;
  ASSERT_EQ(d.grid.rowCount(), 3);
  // F-1 (row 0) deleted; F-3 moved above F-9; then sorted by name.
  EXPECT_EQ(d.grid.text(0, "name"), "F-3");
  EXPECT_EQ(d.grid.isChecked(0, "spare"), true);
  EXPECT_EQ(d.grid.text(1, "name"), "F-9");
  EXPECT_EQ(d.grid.text(2, "name"), "New Feeder");

  ui::headlessDriver().queueActions("test:feeders", {DialogAction::selectCell("grid", "name", 9)});
  FeederDialog refused;
  EXPECT_EQ(refused.doModal(), ui::IDCANCEL);
  EXPECT_TRUE(said("grid has no cell name in row 9"));

  d.grid.setColumnHighlighted("amps", true);
  for (const char* name : {"feeders.png", "feeders.svg"}) {
    const auto path = dir / name;
    EXPECT_EQ(ui::drawDialog(d, path.string()), "");
    std::ifstream in(path, std::ios::binary);
    std::string head(8, '\0');
    in.read(head.data(), 8);
    EXPECT_TRUE(head.substr(1, 3) == "PNG" || head.substr(0, 5) == "<?xml") << head;
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
  }
  EXPECT_NE(ui::drawDialog(d, (dir / "feeders.bmp").string()), "");
}

}  // namespace
