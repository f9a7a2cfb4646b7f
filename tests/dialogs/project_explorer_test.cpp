// The project explorer over a small project: the tree in both orders with
// device texts, Find, Query and the reopening after it, the sort order kept
// across a change and between calls, empty categories, photo mode.
#include "dialogs/project_explorer.h"

#include <sys/stat.h>

#include "dialogs_fixture.h"
#include "row_builder.h"

namespace {

using namespace qs::elec;
namespace ui = qs::ui;
using ui::DialogAction;

const char* const kDialog = "qs_elec:ProjectExplorer";

class ProjectExplorerTest : public DialogProject {
 protected:
  std::string extraRows() const override {
    auto ltg = [](int ix, int sch, const char* dwg, const char* extra = nullptr) {
      std::map<std::string, std::string> v{{"ixLtgL", std::to_string(ix)}, {"ixLtgS", std::to_string(sch)},
                                           {"sDrawing", dwg}};
      if (extra != nullptr) v[extra] = extra == std::string("bDeleted") ? "-1" : "1";
      return insertRow("tblLtgL", v);
    };
    return insertRow("tblLtgSGroup", {{"ixLtgSGroup", "1"}, {"sName", "Lighting"}}) +
           insertRow("tblLtgSGroup", {{"ixLtgSGroup", "2"}, {"sName", "Emergency"}}) +
           insertRow("tblLtgS", {{"ixLtgS", "1"}, {"ixLtgSGroup", "1"}, {"LF_KEY", "A"}}) +
           insertRow("tblLtgS", {{"ixLtgS", "2"}, {"ixLtgSGroup", "1"}, {"LF_KEY", "B"}}) +
           insertRow("tblLtgS", {{"ixLtgS", "3"}, {"ixLtgSGroup", "1"}, {"LF_KEY", "C"}}) +
           ltg(1, 1, "plan1.dxf", "ixCircuit1") + ltg(2, 1, "plan1.dxf", "ixRoomL") + ltg(3, 1, "plan2.dxf") +
           ltg(4, 2, "plan2.dxf") + ltg(5, 1, "plan3.dxf", "bDeleted") +
           insertRow("tblRoomL", {{"ixRoomL", "1"}, {"sNumber", "101"}}) +
           insertRow("tblPanel", {{"ixPanel", "1"}, {"sDescription", "LA"}, {"iPanelType", "0"}}) +
           insertRow("tblPanel", {{"ixPanel", "2"}, {"sDescription", "HA"}, {"iPanelType", "0"},
                                  {"iCircuitOffset", "40"}}) +
           insertRow("tblPanelInsertion", {{"ixPanelInsertion", "1"}, {"ixPanel", "1"}, {"sDrawing", "plan1.dxf"},
                                           {"iAlignmentPointNumber", "3"}}) +
           insertRow("tblCircuit", {{"ixCircuit", "1"}, {"ixPanel", "2"}, {"iCirNum", "1"}, {"iPoles", "3"}}) +
           insertRow("tblCircuit", {{"ixCircuit", "5"}, {"ixPanel", "1"}, {"iCirNum", "5"}, {"iPoles", "2"}}) +
           insertRow("tblRecSGroup", {{"ixRecSGroup", "1"}, {"sName", "General"}}) +
           insertRow("tblRecS", {{"ixRecS", "1"}, {"ixRecSGroup", "1"}, {"REC_KEY", "R1"}}) +
           insertRow("tblRecL", {{"ixRecL", "1"}, {"ixRecS", "1"}, {"sDrawing", "plan1.dxf"}, {"ixCircuit1", "5"}}) +
           insertRow("tblEquSGroup", {{"ixEquSGroup", "1"}, {"sName", "Mechanical"}}) +
           insertRow("tblEquL", {{"ixEquL", "1"}, {"ixEquSGroup", "1"}, {"sDrawing", "plan1.dxf"},
                                 {"EQU_CALLOUT", "AHU-1"}}) +
           insertRow("tblEquL", {{"ixEquL", "2"}, {"ixEquSGroup", "1"}, {"sDrawing", "NULL"}, {"EQU_CALLOUT", "EF-1"}}) +
           insertRow("tblConduit3dGroup", {{"ixConduit3dGroup", "1"}, {"sName", "Feeders"}}) +
           insertRow("tblConduit3d", {{"ixConduit3d", "1"}, {"ixConduit3dGroup", "1"}, {"sDrawing", "plan1.dxf"}});
  }
  void SetUp() override {
    DialogProject::SetUp();
    ASSERT_EQ(eval(doc, "(load \"" QS_COMPANION_DIR "/qs_elec_explorer.lsp\")").rfind("error", 0),
              std::string::npos);
  }
  // The whole tree as the grid shows it once every node is open.
  std::vector<std::string> tree(std::vector<DialogAction> before = {}) {
    const std::string file = (dir / "rows.txt").string();
    before.push_back(DialogAction::expandAll("grid"));
    before.push_back(DialogAction::writeRows("grid", file));
    driver().queueActions(kDialog, before);
    CDialogProjectExplorerElec d(&project(), "", databasePath);
    d.doModal();
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The grid row of a tree text under the opened dialog's focus path.
  static int rowOf(CDialogProjectExplorerElec& d, const std::string& text, int from = 0) {
    for (int r = from; r < d.grid().rowCount(); ++r) {
      if (d.grid().text(r, "sValue") == text) return r;
    }
    return -1;
  }
  std::string explore(const std::string& arguments) { return call(doProjectExplorer, arguments); }
};

TEST_F(ProjectExplorerTest, TreeInBothOrders) {
  const std::vector<std::string> calloutFirst = {
      "Light Fixtures",
      "  Emergency",
      "    None on drawing",
      "  Lighting",
      "    A",
      "      plan1.dxf",
      "        1 | HA-41, 43, 45",
      "        2 | Not Circuited | Room 101",
      "      plan2.dxf",
      "        3 | Not Circuited",
      "    B",
      "      plan2.dxf",
      "        4 | Not Circuited",
      "    C",
      "      None on drawing",
      "Receptacles",
      "  General",
      "    R1",
      "      plan1.dxf",
      "        1 | LA-5, 7",
      "Equipment",
      "  Mechanical",
      "    plan1.dxf",
      "      AHU-1 | Not Circuited",
      "    Not inserted on a drawing",
      "      EF-1 | Not Circuited",
      "Junction Boxes",
      "  None in database",
      "Switches",
      "  None in database",
      "Low Voltage Devices",
      "  None in database",
      "Conduits",
      "  Feeders",
      "    plan1.dxf",
      "      1",
      "Cable Trays",
      "  None in database",
      "Distribution Equipment",
      "  Panel",
      "    No panel group",
      "      plan1.dxf",
      "        LA",
      "      Not inserted on a drawing",
      "        HA",
  };
  EXPECT_EQ(tree(), calloutFirst);
  // Drawing first: the drawings come between group and callout.
  const std::vector<std::string> drawingFirst = tree({DialogAction::chooseIndex("sort", 1)});
  const std::vector<std::string> lighting(drawingFirst.begin() + 1, drawingFirst.begin() + 15);
  EXPECT_EQ(lighting, (std::vector<std::string>{"  Emergency", "    None on drawing", "  Lighting", "    plan1.dxf",
                                                 "      A", "        1 | HA-41, 43, 45", "        2 | Not Circuited | Room 101",
                                                 "    plan2.dxf", "      A", "        3 | Not Circuited", "      B",
                                                 "        4 | Not Circuited", "Receptacles", "  General"}));
  const std::vector<std::string> equipment(drawingFirst.begin() + 18, drawingFirst.begin() + 25);
  EXPECT_EQ(equipment, (std::vector<std::string>{"Equipment", "  plan1.dxf", "    Mechanical", "      AHU-1 | Not Circuited",
                                                  "  Not inserted on a drawing", "    Mechanical",
                                                  "      EF-1 | Not Circuited"}));
}

TEST_F(ProjectExplorerTest, FindEndsTheCallOnlyOnADevice) {
  CDialogProjectExplorerElec probe(&project(), "", databasePath);
  probe.build();
  const int group = rowOf(probe, "Lighting");
  // Device 3 is the first row under the plan2 drawing of A.
  int device = rowOf(probe, "plan2.dxf", group);
  ASSERT_GT(device, 0);
  driver().queueActions(kDialog, {DialogAction::selectCell("grid", "", group), DialogAction::press("find"),
                                  DialogAction::doubleClickRow("grid", device),
                                  DialogAction::selectCell("grid", "", device + 1), DialogAction::press("find")});
  EXPECT_EQ(explore("\"Normal\" 0 1 \"plan1.dxf\""),
            "((\"state\" . 101) (\"ixL\" . 3) (\"devType\" . 1) (\"iAPA\" . 0) (\"bCallout\" . -1) (\"sDrawing\" . "
            "\"plan2.dxf\"))")
      << output;
  EXPECT_EQ(driver().pendingActions(kDialog), 0u);
}

TEST_F(ProjectExplorerTest, QueryReopensOnTheSameItem) {
  // Opened on fixture 4: Query prints its row and the explorer comes back
  // on it, so Exit answers the same fixture; Query on a callout prints the
  // schedule row.
  driver().queueActions(kDialog, {DialogAction::press("query"), DialogAction::press("exit")});
  EXPECT_EQ(explore("\"Normal\" 4 1 \"plan1.dxf\""),
            "((\"state\" . 1) (\"ixL\" . 4) (\"devType\" . 1) (\"iAPA\" . 0) (\"bCallout\" . 0) (\"sDrawing\" . "
            "\"plan2.dxf\"))")
      << output;
  EXPECT_TRUE(said("tblLtgL 4: ixLtgL=4, ixLtgS=2")) << output;
  CDialogProjectExplorerElec probe(&project(), "", databasePath);
  probe.build();
  driver().queueActions(kDialog, {DialogAction::selectCell("grid", "", rowOf(probe, "B")), DialogAction::press("query"),
                                  DialogAction::press("exit")});
  explore("\"Normal\" 0 1 \"plan1.dxf\"");
  EXPECT_TRUE(said("tblLtgS 2: ixLtgS=2, ixLtgSGroup=1")) << output;
  // Distribution equipment goes to the panel query with its alignment point.
  eval(doc, "(defun projectExplorer-query-Elec-panel (ix apa dwg) (setq *panel* (list ix apa dwg)))");
  driver().queueActions(kDialog, {DialogAction::press("query"), DialogAction::press("exit")});
  explore("\"Normal\" 1 10 \"plan1.dxf\" 3 \"plan1.dxf\"");
  EXPECT_EQ(eval(doc, "*panel*"), "(1 3 \"plan1.dxf\")");
}

TEST_F(ProjectExplorerTest, SortOrderChangeKeepsTheFocusAndIsRemembered) {
  driver().queueActions(kDialog, {DialogAction::chooseIndex("sort", 1), DialogAction::press("exit")});
  EXPECT_EQ(explore("\"Normal\" 2 1 \"plan1.dxf\""),
            "((\"state\" . 1) (\"ixL\" . 2) (\"devType\" . 1) (\"iAPA\" . 0) (\"bCallout\" . 0) (\"sDrawing\" . "
            "\"plan1.dxf\"))");
  EXPECT_EQ(ui::Settings::user().getString("Electrical", "bCalloutFirst"), "0");
  CDialogProjectExplorerElec next(&project(), "", databasePath);
  EXPECT_EQ(next.calloutFirst(), 0);
  ui::Settings::user().setString("Electrical", "bCalloutFirst", "maybe");
  EXPECT_EQ(CDialogProjectExplorerElec(&project(), "", databasePath).calloutFirst(), 1);
}

TEST_F(ProjectExplorerTest, EmptyCategoriesCannotBeFoundOrQueried) {
  eval(doc, "(setq *asked* nil) (defun projectExplorer-query-Elec (ix type) (setq *asked* T))"
            "(defun projectExplorer-querySchedule-Elec (ix type) (setq *asked* T))");
  CDialogProjectExplorerElec probe(&project(), "", databasePath);
  probe.build();
  const int none = rowOf(probe, "None in database");
  driver().queueActions(kDialog, {DialogAction::selectCell("grid", "", none - 1), DialogAction::press("find"),
                                  DialogAction::press("query"), DialogAction::selectCell("grid", "", none),
                                  DialogAction::press("find"), DialogAction::press("query"),
                                  DialogAction::doubleClickRow("grid", none - 1), DialogAction::press("exit")});
  EXPECT_EQ(explore("\"Normal\" 0 4 \"plan1.dxf\""),
            "((\"state\" . 1) (\"ixL\" . 0) (\"devType\" . -1) (\"iAPA\" . 0) (\"bCallout\" . -1) (\"sDrawing\" . \"\"))")
      << output;
  EXPECT_EQ(eval(doc, "*asked*"), "nil");
}

TEST_F(ProjectExplorerTest, PhotoModeDatabaseByPathAndBadArguments) {
  driver().queueActions(kDialog, {DialogAction::press("exit")});
  CDialogProjectExplorerElec photo(&project(), "", databasePath);
  photo.photoMode = true;
  photo.doModal();
  EXPECT_TRUE(photo.grid().column("sCircuit").hidden());
  EXPECT_TRUE(photo.grid().column("sRoom").hidden());

  // Another project's file, read-only: refused.
  const std::string other = (dir / "other qs_elec.qs").string();
  std::filesystem::copy_file(databasePath, other);
  ::chmod(other.c_str(), 0444);
  EXPECT_EQ(explore("\"Normal\" 0 1 \"x.dxf\" 0 \"\" \"" + other + "\""), "nil");
  EXPECT_TRUE(said("Database is read-only. Cannot be viewed at this time."));
  ::chmod(other.c_str(), 0644);
  execute("UPDATE tblLtgS SET LF_KEY = 'Z' WHERE ixLtgS = 1");
  driver().queueActions(kDialog, {DialogAction::writeRows("grid", (dir / "other.txt").string()),
                                  DialogAction::press("exit")});
  explore("\"Normal\" 1 1 \"x.dxf\" 0 \"\" \"" + other + "\"");
  std::ifstream in(dir / "other.txt");
  std::stringstream shown;
  shown << in.rdbuf();
  EXPECT_NE(shown.str().find("    A\n"), std::string::npos) << "the file's own rows: " << shown.str();

  for (const char* bad : {"", "\"Normal\" 0 1", "\"Normal\" \"0\" 1 \"x\"", "1 0 1 \"x\""}) {
    output.clear();
    EXPECT_EQ(explore(bad), "nil");
    EXPECT_TRUE(said("Wrong type of arguments passed.")) << bad;
  }
}

}  // namespace
