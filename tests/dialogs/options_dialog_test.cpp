// The project options dialog over the template's seed rows: what it shows,
// what OK stores (codes, numbers, colours, tick marks), that Cancel and bad
// input store nothing, and the read-only refusal.
#include <filesystem>

#include "dialogs/options_dialog.h"
#include "dialogs_fixture.h"

namespace {

using namespace qs::elec;
namespace ui = qs::ui;
using ui::DialogAction;

// The grid row of a key: rows follow the catalogue one to one.
int rowOf(const std::string& key) {
  const auto& cat = optionCatalogue();
  for (size_t i = 0; i < cat.size(); ++i) {
    if (cat[i].key == key) return static_cast<int>(i);
  }
  ADD_FAILURE() << "no option " << key;
  return -1;
}

DialogAction cell(const std::string& key, const std::string& text) {
  return DialogAction::setCell("grid", COptionsCustomization::kValue, rowOf(key), text);
}

const char* const kDialog = "qs_elec:optionsCustomization";

class OptionsDialogTest : public DialogProject {
 protected:
  std::string extraRows() const override {
    return ";INSERT INTO tblWireSizingOption (ixWireSizingOption, sDescription, iSortOrder)"
           " VALUES (2, 'Owner''s spec', 2)";
  }
  std::string global(const std::string& key) {
    return one("SELECT bNumeric, sText, dNumber FROM tblGlobal WHERE sKey = '" + key + "'");
  }
  std::vector<std::string> snapshot() {
    auto a = rows("SELECT sKey, bNumeric, sText, dNumber FROM tblGlobal ORDER BY sKey");
    auto b = rows("SELECT sKey, sBlockName, dExtraSpacing FROM tblDwgTickMark ORDER BY sKey");
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  // Opens the dialog, lets the queued actions run, and keeps it for a look.
  std::unique_ptr<COptionsCustomization> run(std::vector<DialogAction> actions, int expected) {
    driver().queueActions(kDialog, std::move(actions));
    auto d = std::make_unique<COptionsCustomization>(&project());
    EXPECT_EQ(d->doModal(), expected) << output;
    return d;
  }
};

TEST_F(OptionsDialogTest, CatalogueRowsAndTheirKinds) {
  auto d = run({}, ui::IDCANCEL);
  ui::Grid& g = d->grid();
  ASSERT_EQ(g.rowCount(), static_cast<int>(optionCatalogue().size()));
  EXPECT_EQ(g.text(0, "caption"), "Distribution Equipment");
  EXPECT_EQ(g.level(0), 1);
  EXPECT_TRUE(g.isNode(0));
  const int riser = rowOf("OLD-BLOCK-RISER:0");
  EXPECT_EQ(g.level(riser), 3);
  EXPECT_EQ(g.level(riser - 1), 2) << "the riser blocks sit under a sub-heading";
  EXPECT_EQ(g.cellChoices(riser, "value").front(), "Panel") << "descriptions of tblDwgOneLinePanel";
  EXPECT_EQ(g.text(rowOf("XFMR_VD"), "value"), "Ignore transformers") << "the stored code IGNORE, shown as its text";
  EXPECT_EQ(g.text(rowOf("PANSCH_DECIMAL_COUNT"), "bIsNumeric"), "-1");
  EXPECT_EQ(g.text(rowOf("VD80"), "bIsYesNo"), "-1");
  EXPECT_EQ(g.text(rowOf("tblDwgTickMark-sBlockName:HOT"), "value"), "QS_ELEC-TICKSHORT");
  EXPECT_EQ(g.cellChoices(rowOf("LEADER ARROW"), "value").back(), "Browse. . .");
  EXPECT_EQ(g.cellChoices(rowOf("EQUIPCALL"), "value").back(), "Select custom block. . .");
  EXPECT_EQ(g.cellChoices(rowOf("PI-CONTOURCOLOR1"), "value").back(), "Set color . . .");
  EXPECT_EQ(g.cellChoices(rowOf("WIRE SIZING OPTION"), "value"),
            (std::vector<std::string>{"Copper THHN 75C", "Owner's spec"}));
  EXPECT_TRUE(g.isCellReadOnly(rowOf("VD80"), "key"));
}

TEST_F(OptionsDialogTest, OkStoresEveryKindOfValueAndReopeningShowsItAgain) {
  execute("DELETE FROM tblDwgTickMark WHERE sKey = 'ISOGROUND'");
  run({cell("PI-CONTOURCOLOR1", "BYLAYER"), cell("PI-CONTOURCOLOR2", "300"), cell("PI-CONTOURCOLOR3", "0"),
       cell("PI-CONTOURCOLOR4", "E-CONTOUR"), cell("PI-CONTOURCOLOR5", "BYBLOCK"), cell("3DApproximation", "4"),
       cell("HR-CALLOUTANDTICK", "No wire callouts or tick marks"),
       cell("XFMR_VD", "Reset voltage drop at transformers"),
       cell("LOAD CALC METHOD", "School                                                                                 NEC 220.86"),
       cell("LIGHTING CIRCUIT VALUE", "Yes"), cell("OLD-FEDFROM", "Bottom"), cell("FEEDER_EXTRALENGTH", "12'-6\""),
       cell("tblDwgTickMark-sBlockName:HOT", "MYTICK"), cell("tblDwgTickMark-dExtraSpacing:HOT", "0.05"),
       cell("VD80", "Yes"), cell("INSERT3D", "Yes"), cell("WIRE SIZING OPTION", "Owner's spec"),
       cell("circuit-defaultLayerSystem", "Same as Distribution Equipment"), cell("EQUIPCALL", "No callout"),
       cell("panel-defaultAIC", "22,000"), cell("PANSCH_DECIMAL_COUNT", "2"),
       DialogAction::press("OK")},
      ui::IDOK);
  struct Expect {
    const char* key;
    const char* row;  // bNumeric|sText|dNumber
  };
  const Expect expected[] = {
      {"PI-CONTOURCOLOR1", "-1|NULL|256"},
      {"PI-CONTOURCOLOR2", "-1|NULL|255"},
      {"PI-CONTOURCOLOR3", "-1|NULL|1"},
      {"PI-CONTOURCOLOR4", "0|E-CONTOUR|NULL"},
      {"PI-CONTOURCOLOR5", "-1|NULL|0"},
      {"3DApproximation", "-1|NULL|8"},
      {"HR-SHOWCALLOUT", "0|NO|NULL"},
      {"HR-SHOWTICKS", "0|NO|NULL"},
      {"XFMR_VD", "0|RESET|NULL"},
      {"LIGHTING CIRCUIT VALUE", "-1|No|2"},
      {"OLD-FEDFROM", "-1|Top|2"},
      {"FEEDER_EXTRALENGTH", "-1|NULL|150"},
      {"VD80", "0|YES|NULL"},
      {"INSERT3D", "0|1|NULL"},
      {"WIRE SIZING OPTION", "-1|NULL|2"},
      {"circuit-defaultLayerSystem", "-1|NULL|0"},
      {"EQUIPCALL", "0|<NONE>|NULL"},
      {"panel-defaultAIC", "0|22,000|NULL"},
      {"PANSCH_DECIMAL_COUNT", "-1|NULL|2"},
  };
  for (const Expect& e : expected) {
    // Rows the seed stored as text keep their old text beside the new number.
    std::string got = global(e.key);
    EXPECT_EQ(got, e.row) << e.key;
  }
  EXPECT_EQ(one("SELECT dNumber FROM tblGlobal WHERE sKey = 'LOAD CALC METHOD'"), "6");
  EXPECT_EQ(one("SELECT sBlockName, dExtraSpacing FROM tblDwgTickMark WHERE sKey = 'HOT'"), "MYTICK|0.05");
  EXPECT_EQ(one("SELECT sBlockName, dExtraSpacing FROM tblDwgTickMark WHERE sKey = 'ISOGROUND'"),
            "QS_ELEC-TICKDOT2|0.03")
      << "a missing tick-mark row is created with its type's default";

  auto again = run({}, ui::IDCANCEL);
  ui::Grid& g = again->grid();
  auto shown = [&](const std::string& key) { return g.text(rowOf(key), "value"); };
  EXPECT_EQ(shown("PI-CONTOURCOLOR1"), "BYLAYER");
  EXPECT_EQ(shown("PI-CONTOURCOLOR2"), "255");
  EXPECT_EQ(shown("PI-CONTOURCOLOR4"), "E-CONTOUR");
  EXPECT_EQ(shown("HR-CALLOUTANDTICK"), "No wire callouts or tick marks");
  EXPECT_EQ(shown("LOAD CALC METHOD"),
            "School                                                                                 NEC 220.86");
  EXPECT_EQ(shown("LIGHTING CIRCUIT VALUE"), "Yes");
  EXPECT_EQ(shown("OLD-FEDFROM"), "Bottom");
  EXPECT_EQ(shown("FEEDER_EXTRALENGTH"), "12'-6\"");
  EXPECT_EQ(shown("WIRE SIZING OPTION"), "Owner's spec");
  EXPECT_EQ(shown("EQUIPCALL"), "No callout");
  EXPECT_EQ(shown("INSERT3D"), "Yes");
}

TEST_F(OptionsDialogTest, CancelAndBadInputStoreNothing) {
  const auto before = snapshot();
  run({cell("VD80", "Yes"), cell("tblDwgTickMark-sBlockName:HOT", "MYTICK"), DialogAction::press("Cancel")},
      ui::IDCANCEL);
  EXPECT_EQ(snapshot(), before);

  // Text in a number cell and a distance that is not one: the dialog's
  // message, the cell keeps its value, and OK stores the old values.
  auto d = run({cell("PANSCH_DECIMAL_COUNT", "two"), cell("FEEDER_EXTRALENGTH", "ten feet"),
                cell("tblDwgTickMark-dExtraSpacing:HOT", "wide"), DialogAction::press("OK")},
               ui::IDOK);
  EXPECT_TRUE(said("[Quillon Electrical] Please enter a number.")) << output;
  EXPECT_TRUE(said("Please enter a distance in feet and inches"));
  EXPECT_EQ(global("PANSCH_DECIMAL_COUNT"), "-1|NULL|1");
  EXPECT_EQ(one("SELECT dExtraSpacing FROM tblDwgTickMark WHERE sKey = 'HOT'"), "0.03");
}

TEST_F(OptionsDialogTest, LispFunctionOpensTheDialogAndRefusesAReadOnlyDatabase) {
  driver().queueActions(kDialog, {cell("VD80", "Yes"), DialogAction::press("OK")});
  EXPECT_EQ(call(customizeOptions, "\"\""), "T");
  EXPECT_EQ(global("VD80"), "0|YES|NULL");

  // Another project database by path, read-only: the message, no dialog.
  const std::string other = (dir / "other qs_elec.qs").string();
  std::filesystem::copy_file(databasePath, other);
  std::filesystem::permissions(other, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  driver().queueActions(kDialog, {DialogAction::press("OK")});
  EXPECT_EQ(call(customizeOptions, "\"\" \"" + other + "\""), "nil");
  EXPECT_TRUE(said("[Quillon] Database is read-only. Cannot be viewed at this time.")) << output;
  EXPECT_EQ(driver().pendingActions(kDialog), 1u) << "the dialog never opened";
  EXPECT_EQ(call(customizeOptions, "1"), "nil");
}

}  // namespace
