// The two one-line label dialogs run headless: the default labels per kind
// in tblOneLineLabel (rows after OK and after Cancel, edits kept across
// kinds, copying an entity's labels) and the labels of one entity.
#include "core/class_registry.h"
#include "core/drawing_utils.h"
#include "db/db_database.h"
#include "db/db_symbol_tables.h"
#include "dialogs_fixture.h"
#include "oneline/oneline_entities.h"
#include "oneline/oneline_label.h"
#include "oneline/oneline_label_dialogs.h"
#include "oneline/oneline_panel.h"

namespace {

using namespace qs::elec;
namespace ui = qs::ui;
using ui::DialogAction;

const char* const kSettings = "qs_elec:SetOneLineLabels";
const char* const kEdit = "qs_elec:editOneLineLabels";

class LabelDialogs : public DialogProject {
 protected:
  void SetUp() override {
    DialogProject::SetUp();
    registerClasses();
    db = doc->database();
    doc->lispNamespace().evalString("(defun getTextSize (key) 2.0)", "test");
  }
  void TearDown() override {
    DialogProject::TearDown();
    removeClasses();
  }
  // Two stored panel rows and one feeder row.
  std::string extraRows() const override {
    return ";INSERT INTO tblOneLineLabel (iPanelType, sDescription, sField, s_Prefix, s_Suffix, iAlignment, dScale)"
           " VALUES (0, 'Description', 'sDescription', 'PANEL ', '', 1, 1.0),"
           " (0, 'Bus Amps', 'iBusAmps', '', 'A BUS', 7, 0.75),"
           " (-2, 'Feeder', 'HR_WIRES', '', '', 2, 1.0)";
  }
  std::vector<std::string> stored() {
    return rows("SELECT iPanelType, sDescription, sField, s_Prefix, s_Suffix, iAlignment, dScale FROM tblOneLineLabel"
                " ORDER BY ixOneLineLabel");
  }
  int settings(std::vector<DialogAction> actions) {
    driver().queueActions(kSettings, std::move(actions));
    SetOneLineLabels d(&project());
    return d.doModal();
  }
  // A device with two labels: (sDescription, VOLTS) and (iBusAmps).
  AcDbObjectId device(AcDbEntity* owner) {
    auto* d = oneLineDevice::cast(owner);
    d->setTextScale(2.0);
    LabelList& labels = d->labels();
    labels.addLabel({{"sDescription", "PANEL ", "", false}, {"VOLTS", "", "", false}}, {10, 10, 0}, 0.0, false, 1,
                    false, AcDbObjectId(), 0.0, labelSettingsOf(d));
    labels.addLabel({{"iBusAmps", "", " BUS", false}}, {10, -10, 0}, 0.0, false, 7, false, AcDbObjectId(), 3.0,
                    labelSettingsOf(d));
    FieldValues values;
    values["sDescription"].kind = FieldValue::Text;
    values["sDescription"].text = "LP-1";
    values["iBusAmps"].kind = FieldValue::Text;
    values["iBusAmps"].text = "225";
    labels.updateValues(values, 0.0);
    AcDbObjectId id;
    EXPECT_TRUE(appendToModelSpaceAndClose(d, id));
    return id;
  }
  AcDbObjectId plainDevice() { return device(new oneLineDevice("Panel", 0)); }
  struct Shown {
    std::vector<std::string> texts;
    std::vector<std::string> keys;
    std::vector<double> heights;
    std::vector<int> attachments;
  };
  Shown shown(AcDbObjectId id) {
    AcDbEntity* e = nullptr;
    EXPECT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
    Shown s;
    const LabelList& labels = *labelsOf(static_cast<const AcDbEntity*>(e));
    for (int i = 0; i < labels.count(); ++i) {
      s.texts.push_back(labels.at(i)->text().contents());
      std::string keys;
      for (const LabelField& f : labels.at(i)->fields) keys += (keys.empty() ? "" : ",") + f.key;
      s.keys.push_back(keys);
      s.heights.push_back(labels.at(i)->text().textHeight());
      s.attachments.push_back(labels.at(i)->text().attachment());
    }
    e->close();
    return s;
  }
  AcDbDatabase* db = nullptr;
};

TEST_F(LabelDialogs, DefaultsOfSeveralKindsAreWrittenOnOkOnly) {
  const auto before = stored();
  const std::vector<DialogAction> edits = {
      // The feeder kind comes first: its row, then a new one.
      DialogAction::press("add"),
      DialogAction::setCell("grid", "sLabel", 1, "Trip Size and Poles"),
      DialogAction::setCell("grid", "s_Prefix", 1, "("),
      DialogAction::setCell("grid", "s_Suffix", 1, ")"),
      // Panels: the stored pair, the second changed and moved up.
      DialogAction::choose("kind", "Panel"),
      DialogAction::setCell("grid", "iAlignment", 1, "Bottom Center"),
      DialogAction::setCell("grid", "dScale", 1, "abc"),
      DialogAction::setCell("grid", "dScale", 1, "1.5"),
      DialogAction::selectCell("grid", "", 1),
      DialogAction::press("up"),
      // Back to feeders: the new row is still there.
      DialogAction::choose("kind", "Feeder"),
      DialogAction::selectCell("grid", "", 0),
      DialogAction::press("delete"),
  };
  std::vector<DialogAction> cancelled = edits;
  cancelled.push_back(DialogAction::press("Cancel"));
  EXPECT_EQ(settings(cancelled), ui::IDCANCEL);
  EXPECT_EQ(stored(), before) << "Cancel writes nothing";

  std::vector<DialogAction> accepted = edits;
  accepted.push_back(DialogAction::press("OK"));
  EXPECT_EQ(settings(accepted), ui::IDOK) << output;
  EXPECT_EQ(stored(), (std::vector<std::string>{
                          "-2|Trip Size and Poles|breakerAndPoles|(|)|1|1",
                          "0|Bus Amps|iBusAmps||A BUS|8|1.5",
                          "0|Description|sDescription|PANEL ||1|1",
                      }));
}

TEST_F(LabelDialogs, KindsWithoutFieldsAndTheirChoices) {
  driver().queueActions(kSettings, {DialogAction::choose("kind", "Low Voltage Panel"), DialogAction::press("add"),
                                    DialogAction::choose("kind", "Equipment"), DialogAction::press("add"),
                                    DialogAction::press("OK")});
  SetOneLineLabels d(&project());
  EXPECT_EQ(d.doModal(), ui::IDOK);
  // The low-voltage panel takes no rows; equipment offers its own list.
  EXPECT_EQ(one("SELECT count(*) FROM tblOneLineLabel WHERE iPanelType = 10"), "0");
  EXPECT_EQ(one("SELECT sField FROM tblOneLineLabel WHERE iPanelType = -1"), "EQU_CALLOUT");
  EXPECT_EQ(d.grid().column("sLabel").choices.size(), 54u);
  // UPS is no kind of its own here.
  const auto kinds = d.control("kind")->items;
  EXPECT_EQ(kinds.size(), 14u);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "UPS"), 0);
}

TEST_F(LabelDialogs, CopyTakesTheLabelsOfAPickedEntity) {
  plainDevice();
  // The user picks the device; its labels replace the panel rows.
  driver().queueActions(kSettings, {DialogAction::press("copy"), DialogAction::press("OK")});
  eval(doc, "(input-push '(\"10,10\"))");
  SetOneLineLabels d(&project());
  EXPECT_EQ(d.doModal(), ui::IDOK);
  EXPECT_TRUE(said("\nSelect one-line entity to copy:")) << output;
  EXPECT_EQ(rows("SELECT sField, s_Prefix, s_Suffix, iAlignment, dScale FROM tblOneLineLabel WHERE iPanelType = 0"
                 " ORDER BY ixOneLineLabel"),
            (std::vector<std::string>{"sDescription|PANEL ||1|1", "VOLTS|||1|1", "iBusAmps|| BUS|7|1.5"}));
  EXPECT_EQ(one("SELECT count(*) FROM tblOneLineLabel WHERE iPanelType = -2"), "1");
}

TEST_F(LabelDialogs, EditingOneEntitysLabels) {
  const AcDbObjectId id = plainDevice();
  const Shown before = shown(id);
  // Rows: 0 Label 1, 1 sDescription, 2 VOLTS, 3 Label 2, 4 iBusAmps.
  const std::vector<DialogAction> edits = {
      DialogAction::setCell("grid", "s_Prefix", 2, "V="),
      DialogAction::selectCell("grid", "", 2),
      DialogAction::press("up"),
      DialogAction::setCell("grid", "iAlignment", 3, "Middle Right"),
      DialogAction::setCell("grid", "dScale", 3, "2"),
      DialogAction::setCell("grid", "s_Prefix", 3, "not on a label row"),
      DialogAction::selectCell("grid", "", 4),
      DialogAction::press("addField"),
      DialogAction::setCell("grid", "sField", 5, "Number of Poles"),
      DialogAction::press("addLabel"),
      DialogAction::setCell("grid", "sField", 7, "Location"),
  };
  std::vector<DialogAction> cancelled = edits;
  cancelled.push_back(DialogAction::press("Cancel"));
  driver().queueActions(kEdit, cancelled);
  {
    editOneLineLabels d(id);
    EXPECT_EQ(d.doModal(), ui::IDCANCEL);
  }
  EXPECT_EQ(shown(id).keys, before.keys) << "Cancel leaves the entity";

  std::vector<DialogAction> accepted = edits;
  accepted.push_back(DialogAction::press("OK"));
  driver().queueActions(kEdit, accepted);
  {
    editOneLineLabels d(id);
    EXPECT_EQ(d.doModal(), ui::IDOK) << output;
  }
  const Shown after = shown(id);
  EXPECT_EQ(after.keys, (std::vector<std::string>{"VOLTS,sDescription", "iBusAmps,iPoles", "sLocation"}));
  EXPECT_EQ(after.texts[0], "PANEL LP-1");  // VOLTS has no value yet
  EXPECT_EQ(after.attachments[1], AcDbMText::kMiddleRight);
  EXPECT_DOUBLE_EQ(after.heights[1], 4.0);  // scale 2 of the one-line size 2.0
  EXPECT_EQ(after.texts[1], "225 BUS");
}

TEST_F(LabelDialogs, PanelMainDecidesTheMainBreakerFieldsAndTheFunctionsAnswer) {
  auto blockNamed = [&](const char* name) {
    auto* rec = new AcDbBlockTableRecord;
    rec->setName(name);
    AcDbBlockTable* table = nullptr;
    EXPECT_EQ(db->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId bid;
    EXPECT_EQ(table->add(bid, rec), Acad::eOk);
    table->close();
    rec->close();
    return bid;
  };
  const AcDbObjectId breaker = blockNamed("MAIN");
  auto offered = [&](AcDbObjectId main) {
    auto* panel = new oneLinePanel({0, 100, 0}, {40, 0, 0}, AcDbObjectId(), AcDbObjectId(), main, false, 10.0, 1.0,
                                   true, true);
    panel->setDatabaseLink("Panel", 0);
    const AcDbObjectId pid = device(panel);
    editOneLineLabels d(pid);
    driver().queueActions(kEdit, {DialogAction::press("Cancel")});
    d.doModal();
    return d.fieldNames();
  };
  auto has = [](const std::vector<std::string>& names, const char* n) {
    return std::find(names.begin(), names.end(), n) != names.end();
  };
  const auto withMain = offered(breaker);
  EXPECT_TRUE(has(withMain, "Main Trip Amps"));
  EXPECT_TRUE(has(withMain, "Main Frame Amps"));
  EXPECT_FALSE(has(withMain, "Main Trip Amps (MLO)"));
  const auto lugsOnly = offered(AcDbObjectId());
  EXPECT_FALSE(has(lugsOnly, "Main Trip Amps"));
  EXPECT_FALSE(has(lugsOnly, "Main Frame Amps"));
  EXPECT_TRUE(has(lugsOnly, "Main Trip Amps (MLO)"));

  // Through the LISP functions: T after OK, nil after Cancel; a line owns no labels.
  plainDevice();
  eval(doc, "(setq dev (entlast))");
  driver().queueActions(kEdit, {DialogAction::press("OK")});
  EXPECT_EQ(call(editOneLineLabelsFunction, "dev"), "T");
  driver().queueActions(kEdit, {DialogAction::press("Cancel")});
  EXPECT_EQ(call(editOneLineLabelsFunction, "dev"), "nil");
  driver().queueActions(kSettings, {DialogAction::press("OK")});
  EXPECT_EQ(call(customizeOneLineLabels, "\"\""), "T");
  driver().queueActions(kSettings, {DialogAction::press("Cancel")});
  EXPECT_EQ(call(customizeOneLineLabels, "\"\""), "nil");
  takeOutput();
  EXPECT_EQ(call(editOneLineLabelsFunction, "\"x\""), "nil");
  EXPECT_TRUE(said("\nWrong type of arguments passed.\n"));
}

}  // namespace
