// The conduit and cable-tray group dialogs: copies of a mimic, names that
// clash, deletions (in use, last, added here), order, OK and Cancel, and the
// twins through their LISP functions.
#include "dialogs/raceway_group_dialog.h"
#include "dialogs_fixture.h"
#include "row_builder.h"

namespace {

using namespace qs::elec;
namespace ui = qs::ui;
using ui::DialogAction;

const char* const kConduit = "qs_elec:ConduitGroup";

class RacewayGroupTest : public DialogProject {
 protected:
  // Groups 1 A, 2 A (Copy 1), 3 B; a run of group 3.
  std::string extraRows() const override {
    return insertRow("tblConduit3dGroup", {{"ixConduit3dGroup", "1"}, {"sName", "A"}, {"iSortOrder", "1"}}) +
           insertRow("tblConduit3dGroup", {{"ixConduit3dGroup", "2"}, {"sName", "A (Copy 1)"}, {"iSortOrder", "2"}}) +
           insertRow("tblConduit3dGroup", {{"ixConduit3dGroup", "3"}, {"sName", "B"}, {"iSortOrder", "3"}}) +
           insertRow("tblConduit3d", {{"ixConduit3d", "1"}, {"ixConduit3dGroup", "3"}, {"sDrawing", "a.dxf"}});
  }
  void SetUp() override {
    DialogProject::SetUp();
    // A companion layer that records its calls; the mimic it picks is *pick*.
    eval(doc,
         "(setq *calls* nil *pick* 1)"
         "(defun conduit-createConduit3dGroup-chooseMimic (deleted rows)"
         "  (setq *calls* (cons (list 'choose deleted rows) *calls*)) *pick*)"
         "(defun conduit-newConduit3dGroup (ix mimic) (setq *calls* (cons (list 'new ix mimic) *calls*)))"
         "(defun conduit-deleteConduit3dGroup (ix) (setq *calls* (cons (list 'delete ix) *calls*)))");
  }
  std::vector<std::string> groups() {
    return rows("SELECT ixConduit3dGroup, iSortOrder, sName FROM tblConduit3dGroup ORDER BY iSortOrder, ixConduit3dGroup");
  }
  std::string calls() { return eval(doc, "(reverse *calls*)"); }
  std::unique_ptr<CDialogConduit3dGroup> run(std::vector<DialogAction> actions, int expected, bool own = false) {
    driver().queueActions(kConduit, std::move(actions));
    auto d = std::make_unique<CDialogConduit3dGroup>(&project(), own);
    EXPECT_EQ(d->doModal(), expected) << output;
    return d;
  }
  static DialogAction select(int row) { return DialogAction::selectCell("grid", "sName", row); }
  static DialogAction name(int row, const char* text) { return DialogAction::setCell("grid", "sName", row, text); }
  static DialogAction press(const char* button) { return DialogAction::press(button); }
};

TEST_F(RacewayGroupTest, NewGroupIsNamedAfterItsMimicAndWrittenOnOk) {
  const auto before = groups();
  // Cancel drops the copy and asks the companion layer nothing more.
  auto cancelled = run({press("new"), press("Cancel")}, ui::IDCANCEL);
  EXPECT_EQ(cancelled->grid().text(3, "sName"), "A (Copy 2)");
  EXPECT_EQ(groups(), before);
  EXPECT_EQ(calls(), "((CHOOSE nil ((\"A\" . 1) (\"A (Copy 1)\" . 2) (\"B\" . 3) (\"New Conduit Group 1\" . 0))))");

  eval(doc, "(setq *calls* nil)");
  auto d = run({press("new"), press("new"), press("OK")}, ui::IDOK);
  // The second call sees the first copy under its mimic's index.
  EXPECT_EQ(eval(doc, "(caddr (cadr (reverse *calls*)))"),
            "((\"A\" . 1) (\"A (Copy 1)\" . 2) (\"B\" . 3) (\"A (Copy 2)\" . 1) (\"New Conduit Group 1\" . 0))");
  EXPECT_EQ(groups(), (std::vector<std::string>{"1|1|A", "2|2|A (Copy 1)", "3|3|B", "4|4|A (Copy 2)",
                                                "5|5|A (Copy 3)"}));
  EXPECT_NE(calls().find("(NEW 4 1) (NEW 5 1)"), std::string::npos) << calls();
}

TEST_F(RacewayGroupTest, NoMimicDropsTheNewRow) {
  for (const char* answer : {"nil", "\"A\"", "2.0"}) {
    eval(doc, std::string("(setq *pick* ") + answer + ")");
    auto d = run({press("new"), press("OK")}, ui::IDOK);
    EXPECT_EQ(d->grid().rowCount(), 3) << answer;
  }
  // No companion function at all: the row goes too.
  eval(doc, "(setq conduit-createConduit3dGroup-chooseMimic nil)");
  auto d = run({press("new"), press("OK")}, ui::IDOK);
  EXPECT_EQ(d->grid().rowCount(), 3);
  EXPECT_EQ(groups().size(), 3u);
}

TEST_F(RacewayGroupTest, DuplicateNamesAreRefusedIgnoringCaseAndTrailingBlanks) {
  // "a " clashes with A: refused, the cell keeps B, and the next move of
  // the cursor comes back to it, dropping the edit made elsewhere.
  auto d = run({name(2, "a "), name(0, "C"), name(2, "C  "), press("OK")}, ui::IDOK);
  EXPECT_TRUE(said("[Quillon Electrical] Duplicate names are not allowed.")) << output;
  EXPECT_EQ(groups(), (std::vector<std::string>{"1|1|A", "2|2|A (Copy 1)", "3|3|C"}));
}

TEST_F(RacewayGroupTest, SwappedNamesAndMovedRowsAreWrittenInGridOrder) {
  run({name(0, "x"), name(2, "A"), name(0, "B"), select(2), press("up"), press("OK")}, ui::IDOK);
  EXPECT_EQ(groups(), (std::vector<std::string>{"1|1|B", "3|2|A", "2|3|A (Copy 1)"}));
}

TEST_F(RacewayGroupTest, DeletionRules) {
  // In use (a run names group 3); a group added here and an unused one go
  // from the grid, but Cancel writes nothing and tells the companion nothing.
  const auto before = groups();
  auto cancelled = run({select(2), press("delete"), press("new"), press("delete"), select(0), press("delete"),
                        press("Cancel")},
                       ui::IDCANCEL);
  EXPECT_TRUE(said("[Quillon Electrical] Selected conduit group is in use and cannot be deleted.")) << output;
  EXPECT_EQ(cancelled->deletedIds(), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(groups(), before);
  EXPECT_EQ(calls().find("DELETE"), std::string::npos);

  // On a database opened from a path nothing counts as in use; the last
  // group always stays.
  eval(doc, "(setq *calls* nil)");
  auto d = run({select(2), press("delete"), press("new"), press("delete"), select(0), press("delete"), select(0),
                press("delete"), press("OK")},
               ui::IDOK, true);
  EXPECT_TRUE(said("[Quillon Electrical] The last conduit group cannot be deleted.")) << output;
  EXPECT_EQ(d->deletedIds(), (std::vector<std::int32_t>{3, 0, 1}));
  EXPECT_EQ(groups(), (std::vector<std::string>{"2|1|A (Copy 1)"}));
  EXPECT_NE(calls().find("(DELETE 3) (DELETE 0) (DELETE 1)"), std::string::npos) << calls();
}

TEST_F(RacewayGroupTest, TwinsThroughTheirLispFunctions) {
  execute(insertRow("tblCableTrayGroup", {{"ixCableTrayGroup", "7"}, {"sName", "Trays"}, {"iSortOrder", "1"}})
              .substr(1));
  eval(doc,
       "(defun cabletray-createCableTrayGroup-chooseMimic (deleted rows) 7)"
       "(defun cableTray-newCableTrayGroup (ix mimic) (setq *calls* (cons (list 'newTray ix mimic) *calls*)))");
  driver().queueActions("qs_elec:CableTrayGroup", {press("new"), select(0), press("delete"), press("OK")});
  EXPECT_EQ(call(customizeCableTrayGroup, ""), "nil");
  EXPECT_EQ(rows("SELECT iSortOrder, sName FROM tblCableTrayGroup"), (std::vector<std::string>{"1|Trays (Copy 1)"}));
  EXPECT_NE(calls().find("(NEWTRAY " + one("SELECT ixCableTrayGroup FROM tblCableTrayGroup") + " 7)"),
            std::string::npos)
      << calls();

  // A database given by path: the dialog works on that file.
  driver().queueActions(kConduit, {name(0, "Renamed"), press("OK")});
  EXPECT_EQ(call(customizeConduit3dGroup, "\"" + databasePath + "\""), "nil");
  EXPECT_EQ(one("SELECT sName FROM tblConduit3dGroup WHERE ixConduit3dGroup = 1"), "Renamed");
  EXPECT_EQ(call(customizeConduit3dGroup, "12"), "nil");
  EXPECT_TRUE(said("Wrong type of arguments passed."));
}

}  // namespace
