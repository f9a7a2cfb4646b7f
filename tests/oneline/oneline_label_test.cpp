// One-line labels: the field catalogue and formatter, the label list's
// edits, filing with its old and unknown layouts, transforms, and every
// label LISP function with the handler's statuses, interactive placement
// and a save and reopen.
#include <cmath>
#include <filesystem>

#include "core/lisp_framework.h"
#include "db/record_filer.h"
#include "lisp/value.h"
#include "oneline/oneline_label.h"
#include "oneline/oneline_label_lisp.h"
#include "oneline_fixture.h"

namespace onelinetest {
namespace {

using namespace qs::elec;
using qs::db::RecordFiler;
namespace lisp = qs::lisp;

// --- catalogue and formatter --------------------------------------------------------------

TEST(LabelCatalogue, ListsPerKindWithArcFlashInPanelKinds) {
  const struct {
    int kind;
    size_t count;
    const char* first;
  } cases[] = {{0, 41 + 25, "sDescription"},  {1, 35 + 25, "sDescription"}, {7, 28 + 25, "sDescription"},
               {11, 42 + 25, "sDescription"}, {12, 41 + 25, "sDescription"}, {kLabelKindEquipment, 54, "EQU_CALLOUT"},
               {kLabelKindFeeder, 19, "ixCircuit"}, {kLabelKindLowVoltagePanel, 0, ""}, {99, 0, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const auto& list = labelCatalogue(c.kind);
    ASSERT_EQ(list.size(), c.count);
    if (c.count == 0) continue;
    EXPECT_STREQ(list.front().key, c.first);
    // Every list ends with the five free notes, the first without a key.
    EXPECT_STREQ(list[c.count - 5].key, "");
    EXPECT_STREQ(list.back().key, "sDwgNote4");
  }
  // The arc-flash fields follow the feeder voltage drop, before the notes.
  const auto& panel = labelCatalogue(0);
  size_t drop = 0;
  while (std::string(panel[drop].key) != "voltageDropFeeder") ++drop;
  EXPECT_STREQ(panel[drop + 1].key, "iArcElectrodeConfiguration");
  EXPECT_STREQ(panel[drop + 25].key, "dArcFPBDistance");
  EXPECT_STREQ(panel[drop + 26].name, "Extra One-Line Note 1");
  EXPECT_EQ(labelFieldName(0, "FAULT_PN_KA"), "Fault @ Device (kA)");
  EXPECT_EQ(labelFieldName(kLabelKindFeeder, "HR_WIRES"), "Feeder");
}

TEST(LabelCatalogue, AttachmentNamesAndCodes) {
  const struct {
    int code;
    const char* name;
  } cases[] = {{0, "Top Left"}, {1, "Top Left"}, {5, "Middle Center"}, {9, "Bottom Right"}, {10, "Top Left"},
               {-3, "Top Left"}};
  for (const auto& c : cases) EXPECT_EQ(attachmentName(c.code), c.name) << c.code;
  EXPECT_EQ(attachmentCode("bottom center"), 8);
  EXPECT_EQ(attachmentCode("Centre"), 0);
}

const LabelList& labelsIn(const oneLineDevice* d) { return d->labels(); }

FieldValue text(const char* s) {
  FieldValue v;
  v.kind = FieldValue::Text;
  v.text = s;
  return v;
}
FieldValue number(double d) {
  FieldValue v;
  v.kind = FieldValue::Number;
  v.number = d;
  return v;
}

TEST(LabelFormatter, PiecesPerKeyKind) {
  FieldValue tripPoles;
  tripPoles.kind = FieldValue::List;
  tripPoles.items = {number(225), number(3)};
  const FieldValue empty = text("");
  const FieldValue desc = text("MDP");
  const FieldValue ka = number(22.46);
  const FieldValue amps = number(22000);
  const FieldValue drop = number(1.456);
  const FieldValue energy = number(4.2);
  const struct {
    const char* key;
    const char* prefix;
    const char* suffix;
    const FieldValue* value;
    const char* expected;
  } cases[] = {
      {"", "FED FROM UTILITY", "", nullptr, "FED FROM UTILITY"},  // a free note needs no value
      {"sDescription", "PANEL ", "", &desc, "PANEL MDP"},
      {"sDescription", "PANEL ", "", nullptr, ""},  // no value: nothing, not a bare prefix
      {"sDescription", "PANEL ", "", &empty, ""},
      {"FAULT_PN_KA", "", "", &ka, "22.5 kA"},
      {"FAULT_PN_KA", "", " KAIC", &ka, "22.5 KAIC"},  // the user's suffix replaces the unit
      {"FAULT_PN", "", "", &amps, "22,000 A"},
      {"voltageDropTotal", "VD=", "", &drop, "VD=1.46%"},
      {"breakerAndPoles", "", "", &tripPoles, "225A/3P"},
      {"dArcIncidentEnergy100_cal", "", "", &energy, "4.20 cal/cm²"},
      {"iTaps", "", " TAPS", &energy, "4.2 TAPS"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatLabelField(c.key, c.prefix, c.suffix, c.value), c.expected) << c.key;
  }
}

TEST(LabelFormatter, LineFormRoundTrips) {
  const std::vector<LabelField> fields = {{"sDescription", "PANEL ", "", false}, {"", "NOTE", "", false},
                                          {"VOLTS", "", " V", false}};
  const std::string written = writeLabelLines(fields);
  EXPECT_EQ(written, "PANEL {sDescription}\nNOTE\n{VOLTS} V");
  const auto back = parseLabelLines(written);
  ASSERT_EQ(back.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back[i].key, fields[i].key);
    EXPECT_EQ(back[i].prefix, fields[i].prefix);
    EXPECT_EQ(back[i].suffix, fields[i].suffix);
  }
  EXPECT_EQ(parseLabelLines("A {x}\\PB").size(), 2u);
}

// --- the label list on a device --------------------------------------------------------------

class Labels : public OneLineSession {
 protected:
  // A block device with two labels: the first shows two fields, the second
  // one field and a leader.
  AcDbObjectId labelledDevice() {
    auto* device = new oneLineBlock(pt(0, 0), breaker);
    device->setDatabaseLink("Panel", 4);
    device->setTextScale(2.0);
    LabelList& labels = device->labels();
    labels.addLabel({{"sDescription", "PANEL ", "", false}, {"VOLTS", "", "", false}}, pt(10, 10), 0.0, false, 1,
                    false, AcDbObjectId(), 0.0, labelSettingsOf(device));
    labels.addLabel({{"iBusAmps", "", " BUS", false}}, pt(10, -10), 0.0, false, 4, true, AcDbObjectId(), 0.0,
                    labelSettingsOf(device));
    FieldValues values;
    values["sDescription"] = text("LP-1");
    values["VOLTS"] = text("208Y/120V");
    values["iBusAmps"] = number(225);
    labels.updateValues(values, 0.0);
    return append(device);
  }
};

TEST_F(Labels, TextIsBuiltFromFieldsAndValues) {
  const AcDbObjectId id = labelledDevice();
  Opened<oneLineBlock> d(id);
  ASSERT_EQ(d->labelCount(), 2);
  EXPECT_EQ(labelsIn(d.p).at(0)->text().contents(), "PANEL LP-1\\P208Y/120V");
  EXPECT_EQ(labelsIn(d.p).at(1)->text().contents(), "225 BUS");  // the suffix stands for the unit
  EXPECT_DOUBLE_EQ(labelsIn(d.p).at(0)->text().textHeight(), 2.0);
  // Labels draw before the symbol; a disabled one does not draw.
  EXPECT_EQ(drawn(*d.p).entities.size(), 2u + 1u + 1u);  // texts, leader, symbol
}

TEST_F(Labels, MarkedFieldsGoAndEmptiedLabelsWithThem) {
  const AcDbObjectId id = labelledDevice();
  Opened<oneLineBlock> d(id, AcDb::kForWrite);
  LabelList& labels = d->labels();
  labels.at(0)->fields[1].marked = true;
  labels.at(1)->fields[0].marked = true;
  labels.removeMarkedFields();
  ASSERT_EQ(labels.count(), 1);
  EXPECT_EQ(labels.at(0)->text().contents(), "PANEL LP-1");
}

TEST_F(Labels, TransformsKeepUnturnedLabelsHorizontal) {
  const struct {
    bool rotated, locked;
    double before, after;
  } cases[] = {{false, false, 0.0, 0.0}, {true, false, 0.3, 0.3 + M_PI / 2}, {false, true, 0.3, 0.3 + M_PI / 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rotated) + std::to_string(c.locked));
    OneLineLabel label;
    label.text().setLocation(pt(10, 0));
    label.text().setRotation(c.before);
    label.rotated = c.rotated;
    label.rotationLocked = c.locked;
    label.transformBy(AcGeMatrix3d::rotation(M_PI / 2, AcGeVector3d::kZAxis, pt(0, 0)));
    EXPECT_TRUE(near(label.text().location(), pt(0, 10)));
    EXPECT_NEAR(label.text().rotation(), c.after, 1e-9);
    EXPECT_TRUE(label.text().normal() == AcGeVector3d::kZAxis);
  }
  // A zero turn clears the mark; a locked label is not turned by the user.
  OneLineLabel turned;
  turned.setRotation(0.3);
  EXPECT_TRUE(turned.rotated);
  turned.setRotation(0.0);
  EXPECT_FALSE(turned.rotated);
  OneLineLabel locked;
  locked.rotationLocked = true;
  locked.setRotation(1.0);
  EXPECT_EQ(locked.text().rotation(), 0.0);
  EXPECT_FALSE(locked.rotated);
}

TEST_F(Labels, GripsMoveTheirLabelAndTheLeaderFollows) {
  const AcDbObjectId id = labelledDevice();
  Opened<oneLineBlock> d(id, AcDb::kForWrite);
  AcGePoint3dArray grips;
  AcDbIntArray modes, ids;
  ASSERT_EQ(d->getGripPoints(grips, modes, ids), Acad::eOk);
  // Label 0, label 1 with its leader's kink and end, the symbol.
  ASSERT_EQ(grips.length(), 5);
  EXPECT_TRUE(near(grips[1], pt(10, -10)));
  const AcGePoint3d leaderStart = d->labels().at(1)->leader().startPoint();
  AcDbIntArray one;
  one.append(1);
  ASSERT_EQ(d->moveGripPointsAt(one, AcGeVector3d(5, 0, 0)), Acad::eOk);
  EXPECT_TRUE(near(d->labels().at(1)->text().location(), pt(15, -10)));
  EXPECT_TRUE(near(d->labels().at(1)->leader().startPoint(), leaderStart + AcGeVector3d(5, 0, 0)));
  EXPECT_TRUE(near(d->labels().at(0)->text().location(), pt(10, 10)));
  // The last grip is still the symbol's: the whole device moves.
  AcDbIntArray symbol;
  symbol.append(4);
  ASSERT_EQ(d->moveGripPointsAt(symbol, AcGeVector3d(0, 1, 0)), Acad::eOk);
  EXPECT_TRUE(near(d->labels().at(0)->text().location(), pt(10, 11)));
}

TEST_F(Labels, ExplodeGivesTextsAndLeaderPieces) {
  const AcDbObjectId id = labelledDevice();
  Opened<oneLineBlock> d(id, AcDb::kForWrite);
  d->labels().disableLabel(0, true);
  AcDbVoidPtrArray pieces;
  ASSERT_EQ(d->explode(pieces), Acad::eOk);
  int texts = 0;
  for (int i = 0; i < pieces.length(); ++i) {
    auto* e = static_cast<AcDbEntity*>(pieces[i]);
    if (const auto* t = AcDbMText::cast(e)) {
      ++texts;
      EXPECT_EQ(t->contents(), "225 BUS");
      EXPECT_EQ(t->attachment(), AcDbMText::kMiddleLeft);
    }
    delete e;
  }
  EXPECT_EQ(texts, 1);
}

TEST_F(Labels, RecordsRoundTripAndUnknownLayoutsStayProxies) {
  const AcDbObjectId id = labelledDevice();
  std::string bytes;
  {
    Opened<oneLineBlock> d(id, AcDb::kForWrite);
    d->labels().at(0)->setRotation(0.25);
    d->labels().at(0)->labelScale = 1.5;
    RecordFiler out(db, AcDb::kFileFiler);
    ASSERT_EQ(d->dwgOutFields(&out), Acad::eOk);
    bytes = out.bytes();
  }
  oneLineBlock back;
  RecordFiler in(db, bytes);
  ASSERT_EQ(back.dwgInFields(&in), Acad::eOk) << in.errorText();
  EXPECT_TRUE(in.atEnd());
  ASSERT_EQ(back.labelCount(), 2);
  const OneLineLabel& first = *back.labels().at(0);
  EXPECT_EQ(first.fields.size(), 2u);
  EXPECT_EQ(first.fields[0].prefix, "PANEL ");
  EXPECT_TRUE(first.rotated);
  EXPECT_DOUBLE_EQ(first.text().rotation(), 0.25);
  EXPECT_DOUBLE_EQ(first.labelScale, 1.5);
  EXPECT_EQ(first.text().contents(), "PANEL LP-1\\P208Y/120V");
  EXPECT_TRUE(back.labels().at(1)->hasLeader);
  EXPECT_EQ(back.labels().at(1)->fields[0].suffix, " BUS");

  // A label version this build does not know, and labels in a device record
  // older than the label format, leave the device a proxy.
  const struct {
    Adesk::Int32 deviceVersion, labelVersion;
    Acad::ErrorStatus status;
  } cases[] = {{4, 4, Acad::eOk}, {4, 5, Acad::eMakeMeProxy}, {4, 3, Acad::eMakeMeProxy}, {1, 4, Acad::eMakeMeProxy}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.deviceVersion) + "/" + std::to_string(c.labelVersion));
    RecordFiler out(db, AcDb::kFileFiler);
    Opened<oneLineBlock> d(id);
    // Rebuild the record field by field with the versions of the case.
    ASSERT_EQ(d->AcDbEntity::dwgOutFields(&out), Acad::eOk);
    out.writeInt32(c.deviceVersion);
    out.writeString("Panel");
    out.writeInt32(4);
    for (int i = 0; i < 4; ++i) out.writeBool(false);
    out.writeDouble(2.0);
    if (c.deviceVersion >= 4) {
      out.writeBool(false);
      out.writeString("");
      out.writeDouble(0.0);
    }
    out.writeInt32(0);
    out.writeInt32(1);
    out.writeInt32(c.labelVersion);
    labelsIn(d.p).at(1)->text().dwgOutFields(&out);
    out.writeInt32(0);
    out.writeDouble(-1.0);
    out.writeBool(false);
    out.writeBool(false);
    out.writeBool(false);
    labelsIn(d.p).at(1)->leader().dwgOutFields(&out);
    out.writeInt32(4);
    d->symbol().dwgOutFields(&out);
    out.writeDouble(1.0);
    oneLineBlock read;
    RecordFiler again(db, out.bytes());
    EXPECT_EQ(read.dwgInFields(&again), c.status) << again.errorText();
    if (c.status == Acad::eOk) {
      EXPECT_EQ(read.labelCount(), 1);
    }
  }
}

TEST_F(Labels, IdTranslationCarriesTheTextsReferences) {
  const AcDbObjectId layer = addLayer("E-LABEL");
  const AcDbObjectId id = labelledDevice();
  std::string bytes;
  {
    Opened<oneLineBlock> d(id, AcDb::kForWrite);
    d->labels().at(0)->text().setLayer(layer);
    RecordFiler out(db, AcDb::kIdXlateFiler);
    ASSERT_EQ(d->dwgOutFields(&out), Acad::eOk);
    bytes = out.bytes();
  }
  oneLineBlock back;
  RecordFiler in(db, bytes, AcDb::kIdXlateFiler);
  ASSERT_EQ(back.dwgInFields(&in), Acad::eOk) << in.errorText();
  EXPECT_TRUE(in.atEnd());
  EXPECT_EQ(back.labels().at(0)->text().layerId(), layer);
  EXPECT_TRUE(near(back.labels().at(0)->text().location(), pt(10, 10)));
}

// --- LISP -------------------------------------------------------------------------------------

class LabelLisp : public Labels {
 protected:
  void SetUp() override {
    Labels::SetUp();
    // The one-line text size of the companion layer.
    run("(defun getTextSize (key) (if (= key \"ONE LINE\") 2.0))");
  }
  std::string call(int (*impl)(), const std::string& arguments) {
    const lisp::Value args = doc->lispNamespace().evalString("(list " + arguments + ")", "test");
    last = host().runAsCall(lisp::vectorFromList(args), [impl] { return guardN(impl); });
    return lisp::toPrin1(last);
  }
  // A panel device with no labels, named d in LISP.
  void device() {
    auto* block = new oneLineBlock(pt(0, 0), breaker);
    block->setDatabaseLink("Panel", 7);
    block->setTextScale(2.0);
    id = append(block);
    run("(setq d (entlast))");
  }
  Opened<oneLineBlock> opened() { return Opened<oneLineBlock>(id); }
  lisp::Value last;
  AcDbObjectId id;
};

TEST_F(LabelLisp, StatusesForMissingArgumentsAndEntitiesWithoutLabels) {
  device();
  append(new AcDbLine(pt(0, 0), pt(1, 1)));
  run("(setq line (entlast))");
  // Each function: arguments that are fine after the entity, the same
  // with the last one missing (none when all are optional), and whether
  // the first names a label.
  const struct {
    int (*impl)();
    const char* rest;
    const char* shorter;
    bool takesLabel;
  } cases[] = {
      {oneLineGetLabelList, "", nullptr, false},
      {oneLineGetLabelStrings, "", nullptr, false},
      {oneLineGetLabelPoints, "", nullptr, false},
      {oneLineSetLabelPoint, "\"0\" '(1.0 2.0)", "\"0\"", true},
      {oneLineSetLabelIxes, "\"a=b\"", "", false},
      {oneLineAddLabel, "'(\"sDescription\") '(1.0 1.0) 0.0 nil 1 nil \"\" 0.0 nil",
       "'(\"sDescription\") '(1.0 1.0) 0.0 nil 1 nil \"\"", false},
      {oneLineGroupLabel, "0", "", true},
      {oneLineRemoveLabel, "0", "", true},
      {oneLineUpgradeLabel, "\"{x}\"", "", false},
      {oneLineRemoveAllLabels, "", nullptr, false},
      {oneLineUpdateLabelLine, "0 \"{x}\"", "0", true},
      {oneLineDisableLabel, "0 T", "", true},
      {oneLineRestoreAllLabels, "", nullptr, false},
      {oneLineMoveLabel, "0 1.0", "0", true},
      {oneLineRotateLabel, "0 1.0", "0", true},
      {oneLineInsertLeader, "0 '(0.0 0.0) \"\" 1.0", "0 '(0.0 0.0) \"\"", true},
      {oneLineRemoveLeader, "0", "", true},
      {oneLineGetLeaderEndPoint, "0", "", true},
      {oneLineDoesLeaderExist, "0", "", true},
      {oneLineUpdateTextFieldValues, "2.0 nil", "", false},
      {oneLineUpdateTextScale, "", nullptr, false},
      {oneLineSetAttachment, "\"Top Left\"", "", false},
      {oneLineSetAlignment, "\"Top Left\"", "", false},
      {oneLineGetAttachment, "0", nullptr, true},
  };
  const std::string wrong = "\nWrong type of arguments passed.\n";
  const std::string bad = "\nBad data passed .\n";
  for (const auto& c : cases) {
    const std::string rest = c.rest;
    SCOPED_TRACE(rest);
    takeOutput();
    // No entity at all, or a string in its place: 2.
    EXPECT_EQ(call(c.impl, ""), "nil");
    EXPECT_EQ(takeOutput(), wrong);
    EXPECT_EQ(call(c.impl, "\"d\" " + rest), "nil");
    EXPECT_EQ(takeOutput(), wrong);
    // The last argument missing: 2.
    if (c.shorter != nullptr) {
      EXPECT_EQ(call(c.impl, std::string("d ") + c.shorter), "nil");
      EXPECT_EQ(takeOutput(), wrong) << c.shorter;
    }
    // An entity that owns no labels: 3.
    EXPECT_EQ(call(c.impl, "line " + rest), "nil");
    EXPECT_EQ(takeOutput(), bad);
    // A label the device does not have: 3.
    if (c.takesLabel) {
      EXPECT_EQ(call(c.impl, "d " + rest), "nil");
      EXPECT_EQ(takeOutput(), bad);
    }
  }
}

TEST_F(LabelLisp, PanelRowValuesThroughAddLabelAndUpdate) {
  device();
  EXPECT_EQ(call(oneLineAddLabel, "d '((\"sDescription\" \"PANEL \") \"VOLTS\" (\"iBusAmps\" \"\" \" BUS\")) "
                                  "'(10.0 20.0) 0.0 nil 1 nil \"\" 0.0 nil"),
            "0");
  EXPECT_EQ(call(oneLineAddLabel, "d '((\"breakerAndPoles\" \"\" \" MAIN\")) '(10.0 0.0) 0.0 T 8 nil nil 3.0 nil"),
            "1");
  EXPECT_EQ(call(oneLineUpdateTextFieldValues,
                 "d 2.0 '((\"sDescription\" . \"LP-1\") (\"VOLTS\" . \"208Y/120V\") (\"iBusAmps\" . 225) "
                 "(\"breakerAndPoles\" 100 3))"),
            "T");
  EXPECT_EQ(call(oneLineGetLabelStrings, "d"), "(\"PANEL LP-1\\\\P208Y/120V\\\\P225 BUS\" \"100A/3P MAIN\")");
  EXPECT_EQ(call(oneLineGetLabelList, "d"),
            "((((\"sDescription\" \"PANEL \" \"\") (\"VOLTS\" \"\" \"\") (\"iBusAmps\" \"\" \" BUS\")) "
            "(10.0 20.0 0.0) 0.0 \"Top Left\" 1.0) "
            "(((\"breakerAndPoles\" \"\" \" MAIN\")) (10.0 0.0 0.0) 0.0 \"Bottom Center\" 1.5))");
  // A larger text size keeps the second label's ratio.
  EXPECT_EQ(call(oneLineUpdateTextFieldValues, "d 4.0 nil"), "T");
  EXPECT_DOUBLE_EQ(labelsIn(opened().p).at(1)->text().textHeight(), 6.0);
  EXPECT_EQ(call(oneLineGetLabelStrings, "d"), "(\"\" \"\")") << "a field without a value leaves no bare prefix";
}

TEST_F(LabelLisp, EditsThroughTheFunctions) {
  device();
  call(oneLineAddLabel, "d '(\"sDescription\") '(0.0 10.0) 0.0 nil 1 nil \"\" 0.0 nil");
  call(oneLineAddLabel, "d '(\"VOLTS\") '(0.0 -10.0) 0.0 nil 7 nil \"\" 0.0 nil");
  call(oneLineUpdateTextFieldValues, "d 0.0 '((\"sDescription\" . \"LP-1\") (\"VOLTS\" . \"480V\") (\"V2\" . \"X\"))");
  EXPECT_EQ(call(oneLineSetLabelPoint, "d \"VOLTS\" '(5.0 5.0)"), "T");
  EXPECT_EQ(call(oneLineSetLabelPoint, "d \"0\" '(1.0 2.0)"), "T");
  EXPECT_EQ(call(oneLineGetLabelPoints, "d"), "((1.0 2.0 0.0) (5.0 5.0 0.0))");
  EXPECT_EQ(call(oneLineSetLabelIxes, "d \"VOLTS=V2\""), "T");
  EXPECT_EQ(call(oneLineGetLabelStrings, "d"), "(\"LP-1\" \"X\")");
  EXPECT_EQ(call(oneLineUpdateLabelLine, "d 1 \"FED {sDescription}\\nSPARE\""), "T");
  EXPECT_EQ(call(oneLineGetLabelStrings, "d"), "(\"LP-1\" \"FED LP-1\\\\PSPARE\")");
  // Hidden labels do not draw; restoring shows them all.
  EXPECT_EQ(call(oneLineDisableLabel, "d 0 T"), "T");
  EXPECT_EQ(drawn(*opened().p).entities.size(), 1u + 1u);
  EXPECT_EQ(call(oneLineRestoreAllLabels, "d"), "T");
  EXPECT_EQ(drawn(*opened().p).entities.size(), 2u + 1u);
  // Leaders.
  EXPECT_EQ(call(oneLineDoesLeaderExist, "d 0"), "nil");
  EXPECT_EQ(call(oneLineGetLeaderEndPoint, "d 0"), "nil");
  EXPECT_EQ(call(oneLineInsertLeader, "d 0 '(-20.0 -5.0) \"\" 1.0"), "T");
  EXPECT_EQ(call(oneLineDoesLeaderExist, "d 0"), "T");
  EXPECT_EQ(call(oneLineGetLeaderEndPoint, "d 0"), "(-20.0 -5.0 0.0)");
  EXPECT_LT(labelsIn(opened().p).at(0)->leader().startPoint().x, 1.0 + 1e-9) << "from the text's left side";
  EXPECT_EQ(call(oneLineRemoveLeader, "d 0"), "T");
  EXPECT_EQ(call(oneLineDoesLeaderExist, "d 0"), "nil");
  // Attachments: setAttachemnt keeps the location, setAlignment keeps the box.
  EXPECT_EQ(call(oneLineGetAttachment, "d 1"), "\"Bottom Left\"");
  AcDbExtents before;
  labelsIn(opened().p).at(1)->text().getGeomExtents(before);
  EXPECT_EQ(call(oneLineSetAlignment, "d 1 \"Bottom Right\""), "T");
  AcDbExtents after;
  labelsIn(opened().p).at(1)->text().getGeomExtents(after);
  EXPECT_TRUE(near(after.minPoint(), before.minPoint(), 1e-9));
  EXPECT_TRUE(near(labelsIn(opened().p).at(1)->text().location(), pt(5.0 + (before.maxPoint().x - before.minPoint().x), 5.0),
                   1e-6));
  EXPECT_EQ(call(oneLineSetAttachment, "d \"Middle Center\""), "T");
  EXPECT_EQ(call(oneLineGetAttachment, "d"), "\"Middle Center\"");
  EXPECT_EQ(call(oneLineGetAttachment, "d 1"), "\"Middle Center\"");
  EXPECT_EQ(call(oneLineSetAttachment, "d \"Centre\""), "nil");
  EXPECT_EQ(takeOutput().find("Bad data"), 0u + 1u);
  // Labels without fields take theirs from the upgrade text; others keep theirs.
  call(oneLineAddLabel, "d nil '(0.0 -30.0) 0.0 nil 1 nil \"\" 0.0 nil");
  EXPECT_EQ(call(oneLineUpgradeLabel, "d \"{x};{y};{VOLTS} V\""), "T");
  EXPECT_EQ(labelsIn(opened().p).at(0)->fields[0].key, "sDescription");
  EXPECT_EQ(labelsIn(opened().p).at(2)->fields[0].key, "VOLTS");
  EXPECT_EQ(call(oneLineRemoveLabel, "d 0"), "T");
  EXPECT_EQ(opened()->labelCount(), 2);
  EXPECT_EQ(call(oneLineRemoveAllLabels, "d"), "T");
  EXPECT_EQ(call(oneLineGetLabelList, "d"), "nil");
}

TEST_F(LabelLisp, InteractivePlacementPromptsAndKeywords) {
  device();
  auto add = [&](const char* answer, const char* last = "T") {
    run(std::string("(input-push '(") + answer + "))");
    takeOutput();
    return call(oneLineAddLabel, std::string("d '(\"sDescription\") nil 0.0 nil 1 nil \"\" 0.0 ") + last);
  };
  EXPECT_EQ(add("\"30,40\""), "0");
  EXPECT_NE(output.find("\nSpecify insertion point or [Next label/<Group with other label>]: "), std::string::npos)
      << output;
  // With a label there: Enter inserts below the last one.
  EXPECT_EQ(add("\"\""), "1");
  EXPECT_NE(output.find("[Next label/Group with other label/<Insert below last label>]: "), std::string::npos);
  {
    Opened<oneLineBlock> d(id);
    EXPECT_NEAR(labelsIn(d.p).at(1)->text().location().x, labelsIn(d.p).at(0)->text().location().x, 1e-9);
    EXPECT_LT(labelsIn(d.p).at(1)->text().location().y, labelsIn(d.p).at(0)->text().location().y - 2.0);
  }
  EXPECT_EQ(add("\"Next\""), "\"NEXT\"");
  EXPECT_EQ(add("\"ESC\""), "\"CANCEL\"");
  // Placing label 1 again: Enter removes it.
  EXPECT_EQ(add("\"\"", "1"), "\"REMOVE\"");
  EXPECT_NE(output.find("[Group with other label/<Remove label>]: "), std::string::npos);
  EXPECT_EQ(opened()->labelCount(), 1);
  // Grouping: the companion layer names label 0; the new label's fields join it.
  run("(defun oneLineDiagram-selectLabel (prompt e) (setq *asked* prompt) (list e 0))");
  EXPECT_EQ(add("\"Group\""), "\"GROUP\"");
  EXPECT_EQ(run("*asked*"), "\"\\nSelect label to group with:\"");
  ASSERT_EQ(opened()->labelCount(), 1);
  EXPECT_EQ(labelsIn(opened().p).at(0)->fields.size(), 2u);
  // A cancelled pick leaves nothing behind.
  run("(defun oneLineDiagram-selectLabel (prompt e) (exit))");
  EXPECT_EQ(add("\"Group\""), "\"CANCEL\"");
  EXPECT_EQ(opened()->labelCount(), 1);
}

TEST_F(LabelLisp, MovingAndRotatingByTheUser) {
  device();
  call(oneLineAddLabel, "d '(\"sDescription\") '(0.0 0.0) 0.0 nil 7 nil \"\" 0.0 nil");
  call(oneLineAddLabel, "d '(\"VOLTS\") '(0.0 -10.0) 0.5 T 7 nil \"\" 0.0 nil");
  run("(defun oneLine-highlightLabel (e) (setq *lit* e))");
  run("(defun oneLineDiagram-restoreLabels () (setq *restored* T))");
  run("(input-push '(\"30\"))");
  EXPECT_EQ(call(oneLineRotateLabel, "d 0 0.0"), "T");
  EXPECT_NEAR(labelsIn(opened().p).at(0)->text().rotation(), M_PI / 6, 1e-9);
  EXPECT_TRUE(labelsIn(opened().p).at(0)->rotated);
  EXPECT_EQ(run("(equal *lit* d)"), "T");
  EXPECT_EQ(run("*restored*"), "T");
  // The locked label is not turned and nothing is asked.
  run("(input-clear)");
  EXPECT_EQ(call(oneLineRotateLabel, "d 1 1.0"), "nil");
  EXPECT_DOUBLE_EQ(labelsIn(opened().p).at(1)->text().rotation(), 0.5);
  // Moving: the label goes where the user picks (bottom-left attachment).
  run("(input-push '(\"50,60\"))");
  takeOutput();
  EXPECT_EQ(call(oneLineMoveLabel, "d 0 0.0"), "T");
  EXPECT_NE(output.find("\nSelect point for label:"), std::string::npos);
  EXPECT_NEAR(labelsIn(opened().p).at(0)->text().location().x, 50.0, 1e-9);
  run("(input-push '(\"ESC\"))");
  EXPECT_EQ(call(oneLineMoveLabel, "d 0 0.0"), "nil");
  EXPECT_NEAR(labelsIn(opened().p).at(0)->text().location().x, 50.0, 1e-9);
}

TEST_F(LabelLisp, LabelsSurviveSaveReopenCopyAndUndo) {
  device();
  call(oneLineAddLabel, "d '((\"sDescription\" \"PANEL \")) '(10.0 20.0) 0.0 nil 1 T \"\" 0.0 nil");
  call(oneLineUpdateTextFieldValues, "d 2.0 '((\"sDescription\" . \"MDP\"))");
  // A copy carries the labels; UNDO brings back what a MOVE changed.
  run("(command \"COPY\" d \"\" '(0 0) '(100 0))");
  run("(command \"MOVE\" d \"\" '(0 0) '(0 5))");
  EXPECT_TRUE(near(labelsIn(opened().p).at(0)->text().location(), pt(10, 25)));
  run("(command \"UNDO\" 1)");
  EXPECT_TRUE(near(labelsIn(opened().p).at(0)->text().location(), pt(10, 20)));
  const auto blocks = modelSpaceIds(db, oneLineBlock::desc());
  ASSERT_EQ(blocks.size(), 2u);
  {
    Opened<oneLineBlock> copy(blocks[1]);
    ASSERT_EQ(copy->labelCount(), 1);
    EXPECT_TRUE(near(labelsIn(copy.p).at(0)->text().location(), pt(110, 20)));
    EXPECT_EQ(copy->rowIndex(), -7);
  }

  const auto file = dir / "labels.dxf";
  std::string error;
  ASSERT_EQ(db->saveAs(file.c_str(), &error), Acad::eOk) << error;
  AcDbDatabase back(false);
  ASSERT_EQ(back.readDwgFile(file.c_str(), &error), Acad::eOk) << error;
  int found = 0;
  for (const AcDbObjectId& each : back.allObjectIds()) {
    AcDbObject* obj = nullptr;
    if (acdbOpenAcDbObject(obj, each, AcDb::kForRead) != Acad::eOk) continue;
    if (const auto* device = oneLineBlock::cast(obj)) {
      ++found;
      ASSERT_EQ(device->labelCount(), 1);
      const OneLineLabel& l = *device->labels().at(0);
      EXPECT_EQ(l.text().contents(), "PANEL MDP");
      EXPECT_EQ(l.fields[0].key, "sDescription");
      EXPECT_TRUE(l.hasLeader);
      EXPECT_DOUBLE_EQ(l.text().textHeight(), 2.0);
    }
    obj->close();
  }
  EXPECT_EQ(found, 2);

  const std::filesystem::path checker(QS_DXF_CHECK);
  if (!std::filesystem::exists(checker)) {
    GTEST_SKIP() << "SKIPPED: the independent checker " << checker << " is missing; the reopen checks above ran";
  }
  const std::string command = "'" + checker.string() + "' '" + file.string() + "' > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
}  // namespace onelinetest
