// The device block tables over the template's seed: names, the 3-D
// placeholder, pending deletions with their references, Cancel, and the
// twelve members through their LISP functions.
#include "dialogs/block_table_dialog.h"
#include "dialogs_fixture.h"

namespace {

using namespace qs::elec;
namespace ui = qs::ui;
using ui::DialogAction;

const char* const kLtg = "qs_elec:dwgLtgCustomization";

class BlockTableTest : public DialogProject {
 protected:
  // Seed: 1 2x4 Troffer, 2 2x2 Troffer, 3 Downlight, 4 Strip, 5 Exit Sign.
  std::string extraRows() const override {
    return ";INSERT INTO tblLtgS (ixLtgS, ixDwgLtg, LF_KEY) VALUES (10, 1, 'A'), (11, 2, 'B'), (12, 4, 'C')";
  }
  std::vector<std::string> ltg() {
    return rows("SELECT ixDwgLtg, iSortOrder, sDescription, sBlockName, sBlockName3d, bToScale, bRotate"
                " FROM tblDwgLtg ORDER BY iSortOrder");
  }
  std::unique_ptr<CDwgBlockCustomization> run(std::vector<DialogAction> actions, int expected, bool with3d = false) {
    driver().queueActions(kLtg, std::move(actions));
    auto d = std::make_unique<CDwgLtgCustomization>(&project(), false, with3d);
    EXPECT_EQ(d->doModal(), expected) << output;
    return d;
  }
  // A companion layer that replaces each deleted block with the next
  // row index and remembers what it was given.
  void defineDeleteBlocks() {
    doc->lispNamespace().evalString(
        "(defun util-deleteBlocks (ix type discipline pairs) (setq *calls* (cons (list ix type discipline pairs)"
        " *calls*)) (list ix (1+ ix)))",
        "test");
  }
};

TEST_F(BlockTableTest, NamesSwapAndDuplicatesAreRefusedThenReEdited) {
  auto cell = [](int row, const char* text) { return DialogAction::setCell("grid", "sDescription", row, text); };
  run({cell(0, "2x2 Troffer"), cell(1, "2x4 Troffer"), cell(2, "STRIP  "), cell(2, ""), cell(2, "Can Light"),
       cell(0, "Troffer 2x2"), DialogAction::press("add"),
       DialogAction::setCell("grid", "sBlockName", 5, "QS_ELEC-LTG-NEW"), DialogAction::selectCell("grid", "", 5),
       DialogAction::press("up"), DialogAction::press("OK")},
      ui::IDOK);
  EXPECT_TRUE(said("[Quillon Electrical] Duplicate names are not allowed.")) << output;
  EXPECT_TRUE(said("[Quillon Electrical] A description is required."));
  EXPECT_EQ(ltg(), (std::vector<std::string>{
                       "1|1|Troffer 2x2|QS_ELEC-LTG-2X4|NULL|-1|-1",
                       "2|2|2x2 Troffer|QS_ELEC-LTG-2X2|NULL|-1|-1",
                       "3|3|Can Light|QS_ELEC-LTG-DOWN|NULL|0|0",
                       "4|4|Strip|QS_ELEC-LTG-STRIP|NULL|-1|-1",
                       "6|5|New Light Fixture Block|QS_ELEC-LTG-NEW|NULL|0|-1",
                       "5|6|Exit Sign|QS_ELEC-LTG-EXIT|NULL|0|-1",
                   }));
}

TEST_F(BlockTableTest, RenamingRowsIntoEachOthersNamesSaves) {
  // Row 1 first takes a free name, row 0 takes row 1's old name, row 1
  // takes row 0's old one: stored names swap in one OK.
  run({DialogAction::setCell("grid", "sDescription", 1, "temp"),
       DialogAction::setCell("grid", "sDescription", 0, "2x2 Troffer"),
       DialogAction::setCell("grid", "sDescription", 1, "2x4 Troffer"), DialogAction::press("OK")},
      ui::IDOK);
  EXPECT_EQ(rows("SELECT sDescription FROM tblDwgLtg WHERE ixDwgLtg IN (1, 2) ORDER BY ixDwgLtg"),
            (std::vector<std::string>{"2x2 Troffer", "2x4 Troffer"}));
}

TEST_F(BlockTableTest, DeletionsChainTheirReplacementsAndRewriteReferencesOnOk) {
  defineDeleteBlocks();
  const auto before = ltg();
  // Deleting 1 (replaced by 2) and then 2 (replaced by 3): both references end on 3.
  auto d = run({DialogAction::selectCell("grid", "", 0), DialogAction::press("delete"), DialogAction::selectCell("grid", "", 0),
                DialogAction::press("delete"), DialogAction::press("Cancel")},
               ui::IDCANCEL);
  EXPECT_EQ(d->pendingDeletions(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 3}, {2, 3}}));
  EXPECT_EQ(ltg(), before) << "Cancel writes nothing";
  EXPECT_EQ(rows("SELECT ixDwgLtg FROM tblLtgS ORDER BY ixLtgS"), (std::vector<std::string>{"1", "2", "4"}));
  // The second call was told about the first deletion.
  EXPECT_EQ(eval(doc, "(car *calls*)"), "(2 \"Ltg\" \"elec\" ((1 2)))");

  run({DialogAction::selectCell("grid", "", 0), DialogAction::press("delete"), DialogAction::selectCell("grid", "", 0),
       DialogAction::press("delete"), DialogAction::press("OK")},
      ui::IDOK);
  EXPECT_EQ(rows("SELECT ixDwgLtg FROM tblLtgS ORDER BY ixLtgS"), (std::vector<std::string>{"3", "3", "4"}));
  EXPECT_EQ(rows("SELECT ixDwgLtg, iSortOrder FROM tblDwgLtg ORDER BY iSortOrder"),
            (std::vector<std::string>{"3|1", "4|2", "5|3"}));

  // A companion answer that is not a pair keeps the row.
  doc->lispNamespace().evalString("(defun util-deleteBlocks (ix type discipline pairs) nil)", "test");
  auto kept = run({DialogAction::selectCell("grid", "", 0), DialogAction::press("delete"), DialogAction::press("Cancel")},
                  ui::IDCANCEL);
  EXPECT_EQ(kept->grid().rowCount(), 3);
  EXPECT_TRUE(kept->pendingDeletions().empty());
}

TEST_F(BlockTableTest, ThreeDimensionalBlocksUseThePlaceholderForNull) {
  execute("UPDATE tblDwgLtg SET sBlockName3d = 'TROFFER-3D' WHERE ixDwgLtg = 1");
  auto hidden = run({}, ui::IDCANCEL);
  EXPECT_TRUE(hidden->grid().column("sBlockName3d").hidden()) << "3-D columns only when opened for them";
  auto d = run({DialogAction::setCell("grid", "sBlockName3d", 0, "<2D Block Name>-3d"),
                DialogAction::setCell("grid", "sBlockName3d", 1, "TROFFER2-3D"), DialogAction::press("OK")},
               ui::IDOK, true);
  EXPECT_FALSE(d->grid().column("sBlockName3d").hidden());
  EXPECT_EQ(d->grid().text(2, "sBlockName3d"), "<2D Block Name>-3d");
  EXPECT_EQ(rows("SELECT sBlockName3d FROM tblDwgLtg WHERE ixDwgLtg IN (1, 2) ORDER BY ixDwgLtg"),
            (std::vector<std::string>{"NULL", "TROFFER2-3D"}));
}

TEST_F(BlockTableTest, EveryMemberAddsItsOwnNewRowThroughItsFunction) {
  using Fn = int (*)();
  const std::pair<const char*, Fn> functions[] = {
      {"qs_elec-customizeDwgLtg", customizeDwgLtg},
      {"qs_elec-customizeDwgRec", customizeDwgRec},
      {"qs_elec-customizeDwgEqu", customizeDwgEqu},
      {"qs_elec-customizeDwgJbox", customizeDwgJbox},
      {"qs_elec-customizeDwgSwitch", customizeDwgSwitch},
      {"qs_elec-customizeDwgLvd", customizeDwgLvd},
      {"qs_elec-customizeDwgPanel", customizeDwgPanel},
      {"qs_elec-customizeDwgPanSch", customizeDwgPanSch},
      {"qs_elec-customizeDwgOneLineBranch", customizeDwgOneLineBranch},
      {"qs_elec-customizeDwgOneLineMeter", customizeDwgOneLineMeter},
      {"qs_elec-customizeDwgOneLinePanel", customizeDwgOneLinePanel},
      {"qs_elec-customizeDwgOneLineWire", customizeDwgOneLineWire},
  };
  ASSERT_EQ(blockTableMembers().size(), 12u);
  for (const auto& [name, fn] : functions) {
    const BlockTableMember* m = findBlockTableMember(name);
    ASSERT_NE(m, nullptr) << name;
    SCOPED_TRACE(m->className);
    const std::string count = "SELECT count(*) FROM " + std::string(m->table);
    const std::string before = one(count);
    driver().queueActions(m->dialogName, {DialogAction::press("add"),
                                          DialogAction::setCell("grid", m->shape == BlockTableShape::PanelSchedule
                                                                            ? "sSinglePhaseBlockName"
                                                                            : "sBlockName",
                                                                std::stoi(before), "MY-BLOCK"),
                                          DialogAction::press("OK")});
    EXPECT_EQ(call(fn, "\"\""), "T") << output;
    EXPECT_EQ(one(count), std::to_string(std::stoi(before) + 1));
    EXPECT_EQ(one("SELECT sDescription FROM " + std::string(m->table) + " ORDER BY iSortOrder DESC"), m->newName);
    // And Cancel adds nothing.
    driver().queueActions(m->dialogName, {DialogAction::press("add"), DialogAction::press("Cancel")});
    EXPECT_EQ(call(fn, "\"\""), "nil");
    EXPECT_EQ(one(count), std::to_string(std::stoi(before) + 1));
  }
  EXPECT_EQ(one("SELECT sDisconnectBlockName3d FROM tblDwgEqu WHERE sDescription = 'New Equipment Block'"), "NULL");
}

TEST_F(BlockTableTest, PanelScheduleHeadersStay) {
  execute("INSERT INTO tblDwgPanSch (iSortOrder, sDescription, iBlockStyle) VALUES (2, '1-Pole Single Phase Header', 0)");
  driver().queueActions("qs_elec:dwgPanSchCustomization",
                        {DialogAction::selectCell("grid", "", 1), DialogAction::press("delete"), DialogAction::press("OK")});
  EXPECT_EQ(call(customizeDwgPanSch, "\"\""), "T");
  EXPECT_TRUE(said("[Quillon Electrical] Headers cannot be deleted.")) << output;
  EXPECT_EQ(one("SELECT count(*) FROM tblDwgPanSch"), "2");
}

}  // namespace
