// The wire sizing tables over the template's seed: the seed's data, a new
// option copying its standards, the refusals, the standards check, Cancel,
// and the LISP function.
#include <filesystem>

#include "dialogs/wire_sizing_dialog.h"
#include "dialogs_fixture.h"

namespace {

using namespace qs::elec;
namespace ui = qs::ui;
using ui::DialogAction;

const char* const kDialog = "qs_elec:WiringSizeCustomization";
const char* const kNew = "qs_elec:NewWireSizingOption";

class WireSizingTest : public DialogProject {
 protected:
  std::vector<std::string> snapshot() {
    std::vector<std::string> out;
    for (const char* sql :
         {"SELECT * FROM tblWireSizingOption ORDER BY 1", "SELECT * FROM tblWireSize ORDER BY 1",
          "SELECT * FROM tblConduit ORDER BY 1", "SELECT * FROM tblBreaker ORDER BY 1",
          "SELECT * FROM tblWireSizingStandard ORDER BY 1", "SELECT * FROM tblConduitStandard ORDER BY 1",
          "SELECT * FROM tblGlobal WHERE sKey = 'WIRE SIZING OPTION'"}) {
      auto r = rows(sql);
      out.insert(out.end(), r.begin(), r.end());
    }
    return out;
  }
  std::unique_ptr<CWireSizingCustomization> run(std::vector<DialogAction> actions, int expected) {
    driver().queueActions(kDialog, std::move(actions));
    auto d = std::make_unique<CWireSizingCustomization>(&project());
    EXPECT_EQ(d->doModal(), expected) << output;
    return d;
  }
  // The grid row whose field has this text.
  static int rowWith(ui::Grid& g, const std::string& field, const std::string& text) {
    for (int r = 0; r < g.rowCount(); ++r) {
      if (g.text(r, field) == text) return r;
    }
    return -1;
  }
};

TEST_F(WireSizingTest, SeedSizesBreakersByTheCodeTables) {
  EXPECT_EQ(rows("SELECT iAmps FROM tblBreaker").size(), 35u);
  // Breaker, conductor, runs, equipment ground, service ground.
  const char* sql =
      "SELECT b.iAmps, w.sDescription, b.iParallelRuns, e.sDescription, s.sDescription FROM tblBreaker b"
      " JOIN tblWireSize w ON w.ixWireSize = b.ixWireSize JOIN tblWireSize e ON e.ixWireSize = b.ixWireEquipmentGround"
      " JOIN tblWireSize s ON s.ixWireSize = b.ixWireServiceGround WHERE b.iAmps = ";
  EXPECT_EQ(one(std::string(sql) + "15"), "15|#14|1|#14|#8");
  EXPECT_EQ(one(std::string(sql) + "20"), "20|#12|1|#12|#8");
  EXPECT_EQ(one(std::string(sql) + "100"), "100|#3|1|#8|#8");
  EXPECT_EQ(one(std::string(sql) + "200"), "200|#3/0|1|#6|#4");
  EXPECT_EQ(one(std::string(sql) + "400"), "400|#3/0|2|#3|#4");
  EXPECT_EQ(one(std::string(sql) + "800"), "800|300 kcmil|3|#1/0|#2");
  EXPECT_EQ(one(std::string(sql) + "4000"), "4000|500 kcmil|11|500 kcmil|#1/0");
  EXPECT_EQ(one("SELECT dArea, dAreaConductor FROM tblWireSize WHERE sDescription = '#12'"), "0.0133|0.008");
  EXPECT_EQ(one("SELECT dArea FROM tblConduit WHERE sDescription = '1\"'"), "0.864");
  EXPECT_EQ(one("SELECT dNumber FROM tblGlobal WHERE sKey = 'WIRE SIZING OPTION'"), "1");
}

TEST_F(WireSizingTest, NewOptionCopiesTheStandardsOfTheOneShownAndIsSavedOnOk) {
  driver().queueActions(kNew, {DialogAction::answer("OK"), DialogAction::press("OK"),
                               DialogAction::setText("name", "copper thhn 75c"), DialogAction::press("OK"),
                               DialogAction::setText("name", "Owner's spec"), DialogAction::press("OK")});
  auto d = run({DialogAction::press("newOption"),
                // The new option is shown: take 20 A off its standard branch circuits.
                DialogAction::setCell("breakers", "bStandardBranch", 1, "0"), DialogAction::press("OK")},
               ui::IDOK);
  EXPECT_TRUE(said("[Quillon Electrical] Enter a name for the wire sizing option.")) << output;
  EXPECT_TRUE(said("[Quillon Electrical] A wire sizing option with that name already exists."));
  const std::string ix = one("SELECT ixWireSizingOption FROM tblWireSizingOption WHERE sDescription = 'Owner''s spec'");
  ASSERT_NE(ix, "<none>");
  const std::string cols = "SELECT ixBreaker, bStandardBranch, bEquipmentBranch, bStandardFeeder, bIncludeConduit "
                           "FROM tblWireSizingStandard WHERE ixWireSizingOption = ";
  auto base = rows(cols + "1 ORDER BY ixBreaker");
  auto copy = rows(cols + ix + " ORDER BY ixBreaker");
  ASSERT_EQ(base.size(), 35u);
  ASSERT_EQ(copy.size(), base.size());
  EXPECT_EQ(base[1], "2|-1|-1|0|-1") << "the option it came from is unchanged";
  EXPECT_EQ(copy[1], "2|0|-1|0|-1");
  copy[1] = base[1];
  EXPECT_EQ(copy, base);
  const std::string conduitCols = "SELECT ixConduit, bStandardBranch, bStandardFeeder FROM tblConduitStandard "
                                  "WHERE ixWireSizingOption = ";
  EXPECT_EQ(rows(conduitCols + ix + " ORDER BY ixConduit"), rows(conduitCols + "1 ORDER BY ixConduit"));
  EXPECT_EQ(one("SELECT dNumber FROM tblGlobal WHERE sKey = 'WIRE SIZING OPTION'"), "1") << "still the current one";
  EXPECT_TRUE(d->dataChanged());
}

TEST_F(WireSizingTest, RefusalsLeaveTheGridsAsTheyWere) {
  doc->lispNamespace().evalString(
      "(defun wireSize-inCircuitOrPanel (ix) (= ix 19)) (defun wireSize-deleteIDs (ix) (setq *released* ix))", "test");
  auto d = std::make_unique<CWireSizingCustomization>(&project());
  // Rows in the order shown: wires by area, conduits by area.
  std::vector<DialogAction> actions = {
      DialogAction::selectCell("options", "", 0), DialogAction::press("deleteOption"),
      DialogAction::setCell("wires", "sDescription", 2, "#12"),
      DialogAction::selectCell("wires", "", 18), DialogAction::press("deleteWire"),  // 600 kcmil: in use per LISP
      DialogAction::selectCell("wires", "", 0), DialogAction::press("deleteWire"),   // #14: a breaker's wire
      DialogAction::press("newWire"), DialogAction::setCell("wires", "sDescription", 20, "#14 XHHW"),
      DialogAction::setCell("breakers", "ixWireEquipmentGround", 0, "#14 XHHW"),
      DialogAction::selectCell("wires", "", 20), DialogAction::press("deleteWire"),  // only an equipment ground
      DialogAction::selectCell("wires", "", 19), DialogAction::press("deleteWire"),  // 750 kcmil: free
  };
  for (int i = 0; i < 10; ++i) {
    actions.push_back(DialogAction::selectCell("conduits", "", 0));
    actions.push_back(DialogAction::press("deleteConduit"));
  }
  actions.push_back(DialogAction::press("OK"));
  // Deleting conduits from the top drops the only standard branch ones at
  // some point, so OK is refused until a box is ticked again.
  actions.push_back(DialogAction::setCell("conduits", "bStandardBranch", 0, "1"));
  actions.push_back(DialogAction::press("OK"));
  driver().queueActions(kDialog, std::move(actions));
  EXPECT_EQ(d->doModal(), ui::IDOK) << output;
  for (const char* message :
       {"Copper THHN 75C is the current sizing option and cannot be deleted.",
        "That wire size description already exists.", "Wire size is currently in use and cannot be deleted.",
        "The last conduit size cannot be deleted.",
        "There is a problem with the conduit table. Please check at least one box in the highlighted columns."}) {
    EXPECT_TRUE(said(std::string("[Quillon Electrical] ") + message)) << message << "\n" << output;
  }
  EXPECT_EQ(rows("SELECT sDescription FROM tblWireSize WHERE sDescription IN ('#14', '#10', '600 kcmil', '750 kcmil',"
                 " '#14 XHHW') ORDER BY dArea"),
            (std::vector<std::string>{"#14 XHHW", "#14", "#10", "600 kcmil"}))
      << "only 750 kcmil went";
  EXPECT_EQ(eval(doc, "*released*"), "20");
  EXPECT_EQ(one("SELECT sDescription FROM tblWireSize WHERE ixWireSize = 3"), "#10");
  EXPECT_EQ(rows("SELECT ixConduit FROM tblConduit"), (std::vector<std::string>{"10"}));
  EXPECT_EQ(rows("SELECT ixConduit FROM tblConduitStandard"), (std::vector<std::string>{"10"}));
  EXPECT_EQ(one("SELECT bStandardBranch, bStandardFeeder FROM tblConduitStandard"), "-1|-1");
  EXPECT_EQ(one("SELECT e.sDescription FROM tblBreaker b JOIN tblWireSize e ON e.ixWireSize = b.ixWireEquipmentGround"
                " WHERE b.iAmps = 15"),
            "#14 XHHW");
}

TEST_F(WireSizingTest, LastOptionAndLastBoxOfAColumnStay) {
  execute("UPDATE tblGlobal SET dNumber = 99 WHERE sKey = 'WIRE SIZING OPTION'");
  execute("UPDATE tblWireSizingStandard SET bStandardFeeder = 0 WHERE ixBreaker <> 5");
  const auto before = snapshot();
  run({DialogAction::selectCell("options", "", 0), DialogAction::press("deleteOption"),
       DialogAction::setCell("breakers", "bStandardFeeder", 4, "0"), DialogAction::press("Cancel")},
      ui::IDCANCEL);
  EXPECT_TRUE(said("You cannot delete the last wire sizing option."));
  EXPECT_TRUE(said("At least one box in this column must be checked."));
  EXPECT_EQ(snapshot(), before);
  // No standard feeder at all: saving is refused with the breaker message.
  execute("UPDATE tblWireSizingStandard SET bStandardFeeder = 0");
  auto d = run({DialogAction::press("OK"), DialogAction::press("Cancel")}, ui::IDCANCEL);
  EXPECT_TRUE(said("There is a problem with the breaker table. Please check at least one box in the highlighted columns."));
  EXPECT_TRUE(d->breakers().isColumnHighlighted("bStandardFeeder"));
  EXPECT_FALSE(d->breakers().isColumnHighlighted("bStandardBranch"));
}

TEST_F(WireSizingTest, CancelChangesNothingAndTheFunctionAnswersWhetherDataChanged) {
  const auto before = snapshot();
  run({DialogAction::setCell("wires", "dArea", 1, "0.02"), DialogAction::setCell("wires", "dArea", 2, "lots"),
       DialogAction::setCell("breakers", "iAmps", 0, "fifteen"), DialogAction::press("newBreaker"),
       DialogAction::answer("No"), DialogAction::press("Cancel")},
      ui::IDCANCEL);
  EXPECT_TRUE(said("Do you want to save your changes?"));
  EXPECT_TRUE(said("[Quillon Electrical] Please enter a number."));
  EXPECT_EQ(snapshot(), before);
  // A script that runs out of actions leaves without saving.
  run({DialogAction::setCell("wires", "sGroup", 1, "AL")}, ui::IDCANCEL);
  EXPECT_EQ(snapshot(), before);

  driver().queueActions(kDialog, {DialogAction::press("OK")});
  EXPECT_EQ(call(customizeWireSizing, "\"\""), "nil") << "nothing changed";
  driver().queueActions(kDialog, {DialogAction::setCell("wires", "sScheduleDescription", 1, "12"),
                                  DialogAction::answer("Yes"), DialogAction::press("Cancel")});
  EXPECT_EQ(call(customizeWireSizing, "\"\""), "T");
  EXPECT_EQ(one("SELECT sScheduleDescription FROM tblWireSize WHERE ixWireSize = 2"), "12");

  const std::string other = (dir / "other.qs").string();
  dbtest::createProjectFile(other);
  std::filesystem::permissions(other, std::filesystem::perms::owner_read);
  EXPECT_EQ(call(customizeWireSizing, "\"\" \"" + other + "\""), "nil");
  EXPECT_TRUE(said("Database is read-only. Cannot be viewed at this time."));
}

}  // namespace
