// Moving circuits: rows for the circuits handed in, targets among the free
// circuits of a chosen panel, the pairs answered after OK, nil otherwise.
#include "dialogs/increment_circuits.h"
#include "dialogs_fixture.h"
#include "row_builder.h"

namespace {

using namespace qs::elec;
namespace ui = qs::ui;
using ui::DialogAction;

const char* const kDialog = "qs_elec:IncrementCircuits";

std::string circuit(int ix, int panel, int number, const char* description, const char* kva = "0",
                    const char* poles = "1") {
  return insertRow("tblCircuit", {{"ixCircuit", std::to_string(ix)},
                                  {"ixPanel", std::to_string(panel)},
                                  {"iCirNum", std::to_string(number)},
                                  {"iPoles", poles},
                                  {"ixBreaker", "2"},
                                  {"KVA_CON", kva},
                                  {"CIR_DESC_1", description}});
}

std::string panel(int ix, const char* description, int type) {
  return insertRow("tblPanel", {{"ixPanel", std::to_string(ix)},
                                {"sDescription", description},
                                {"iPanelType", std::to_string(type)}});
}

class IncrementCircuitsTest : public DialogProject {
 protected:
  // LA holds circuits 1, 3, 5 and no space; LB has spaces 2, 3, 6, 7 among
  // others; LC only 7; a placeholder panel row is never offered.
  std::string extraRows() const override {
    return panel(1, "LA", 0) + panel(2, "LB", 0) + panel(3, "*NewRecord*", 0) + panel(4, "LC", 10) +
           circuit(11, 1, 1, "Lights", "1.23456") + circuit(13, 1, 3, "Receptacles", "0.5") +
           circuit(15, 1, 5, "Fan", "2", "2") + circuit(21, 2, 1, "Office") + circuit(22, 2, 2, "SPACE") +
           circuit(23, 2, 3, "SPACE") + circuit(24, 2, 4, "Copier") + circuit(26, 2, 6, "SPACE") +
           circuit(27, 2, 7, "SPACE") + circuit(45, 4, 5, "Sign") + circuit(47, 4, 7, "SPACE") +
           circuit(48, 4, 8, "Heater");
  }
  void SetUp() override {
    DialogProject::SetUp();
    eval(doc, "(defun circuit-spaceDescription () \"SPACE\")");
  }
  static DialogAction cell(const char* field, int row, const char* text) {
    return DialogAction::setCell("grid", field, row, text);
  }
};

TEST_F(IncrementCircuitsTest, CircuitsMoveToTheChosenSpacesOfAnotherPanel) {
  const auto before = rows("SELECT * FROM tblCircuit ORDER BY ixCircuit");
  driver().queueActions(kDialog, {cell("targetPanel", 0, "LB (Panel)"), cell("targetPanel", 1, "LB (Panel)"),
                                  cell("targetCircuit", 1, "7"), cell("targetPanel", 2, "LB (Panel)"),
                                  cell("targetCircuit", 2, "2"), DialogAction::press("OK")});
  EXPECT_EQ(call(incrementCircuits, "11 13 15"), "((11 . 23) (13 . 27) (15 . 22))") << output;
  EXPECT_EQ(rows("SELECT * FROM tblCircuit ORDER BY ixCircuit"), before) << "the dialog writes nothing";
}

TEST_F(IncrementCircuitsTest, RowsShowTheCircuitsAndOfferOnlySpaces) {
  driver().queueActions(kDialog, {cell("targetPanel", 0, "LB (Panel)"), cell("targetPanel", 1, "LC (Low Voltage Panel)"),
                                  DialogAction::press("Cancel")});
  CIncrementCircuits d(&project(), {11, 999, 13, 15});
  EXPECT_EQ(d.doModal(), ui::IDCANCEL);
  ui::Grid& g = d.grid();
  ASSERT_EQ(g.rowCount(), 3) << "a circuit that cannot be loaded gets no row";
  const std::vector<std::string> shown = {g.text(0, "panel"), g.text(0, "circuit"), g.text(0, "breaker"),
                                          g.text(0, "load"), g.text(0, "description")};
  EXPECT_EQ(shown, (std::vector<std::string>{"LA", "1", "20/1", "1.235", "Lights"}));
  EXPECT_EQ(g.text(2, "breaker"), "20/2");
  EXPECT_EQ(g.cellChoices(0, "targetPanel"),
            (std::vector<std::string>{"LA (Panel)", "LB (Panel)", "LC (Low Voltage Panel)"}));
  // Odd side first, each side by number; the first is taken.
  EXPECT_EQ(g.cellChoices(0, "targetCircuit"), (std::vector<std::string>{"3", "7", "2", "6"}));
  EXPECT_EQ(g.text(0, "targetCircuit"), "3");
  EXPECT_EQ(g.text(0, "targetDescription"), "SPACE");
  EXPECT_EQ(g.cellChoices(1, "targetCircuit"), (std::vector<std::string>{"7"}));
  // A panel without spaces offers nothing, and its rows have no target.
  EXPECT_TRUE(g.cellChoices(2, "targetCircuit").empty());
  EXPECT_EQ(d.pairs(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{11, 23}, {13, 47}}));
}

TEST_F(IncrementCircuitsTest, NilWithoutATargetOrAfterCancel) {
  // Reading stops at the first argument that is not an integer.
  driver().queueActions(kDialog, {DialogAction::press("OK")});
  EXPECT_EQ(call(incrementCircuits, "11 \"x\" 13"), "nil") << "LA has no space";
  EXPECT_TRUE(said("[qs_elec:IncrementCircuits] press OK"));
  driver().queueActions(kDialog, {cell("targetPanel", 0, "LB (Panel)"), DialogAction::press("Cancel")});
  EXPECT_EQ(call(incrementCircuits, "11"), "nil");
  // Without the companion's space description no circuit is offered.
  eval(doc, "(setq circuit-spaceDescription nil)");
  driver().queueActions(kDialog, {cell("targetPanel", 0, "LB (Panel)"), DialogAction::press("OK")});
  EXPECT_EQ(call(incrementCircuits, "11"), "nil");
}

}  // namespace
