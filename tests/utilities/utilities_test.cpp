// Layers and text styles named by the project database, the alignment
// point, the module's extended data and number formats.
#include <cmath>
#include <gtest/gtest.h>

#include "core/block_lookup.h"
#include "core/doc_state.h"
#include "core/drawing_utils.h"
#include "core/layer_utils.h"
#include "db/db_symbol_tables.h"
#include "db/entity_blockref.h"
#include "db/project_connection.h"
#include "db_support.h"
#include "host_fixture.h"

namespace {

using namespace qs::elec;

// Layer rows (booleans stored as -1 / 0): one per situation the lookups handle. Keys of layer
// system 1 have a DEFAULT row; system 2 has none; one key row names a layer
// row that does not exist.
const char* const kProjectRows =
    "INSERT INTO tblLayer (ixLayer, sName, iColor, sLinetype, bPlot, sLineweight, sPlotstyle) VALUES"
    " (1, 'E-LTG', 3, 'DASHED', 0, '35', 'Thin'),"
    " (2, 'E-NOLT', 5, 'NOSUCH', -1, NULL, NULL),"
    " (3, 'E-DEF', 2, 'Continuous', -1, '', NULL),"
    " (4, 'E-LOCKED', 1, 'Continuous', -1, NULL, NULL),"
    " (5, 'E-NULLSYS', 4, 'Continuous', -1, NULL, NULL);"
    "INSERT INTO tblLayerKey (ixLayerKey, ixLayerSystem, ixLayer, sKey) VALUES"
    " (1, 1, 1, 'LIGHTS'), (2, 1, 2, 'NOLT'), (3, 1, 3, 'DEFAULT'), (4, 1, 4, 'LOCKED'),"
    " (5, 1, 99, 'DANGLING'), (6, NULL, 5, 'LIGHTS');";

class ProjectDrawing : public HostSession {
 protected:
  void SetUp() override {
    HostSession::SetUp();
    dbtest::createProjectFile((dir / "Job qs_elec.qs").string(), kProjectRows);
    doc = open("a.dxf");
  }
  AcDbDatabase& db() const { return *doc->database(); }
  AcApDocument* doc = nullptr;
};

// The module's own state on the drawing, connected to the project.
class UtilitiesTest : public ProjectDrawing {
 protected:
  void SetUp() override {
    ProjectDrawing::SetUp();
    createApplication();
    docData = application()->currentDocData();
    ASSERT_NE(docData, nullptr);
    ASSERT_TRUE(connectProject(*docData, true));
    project = docData->project();
    takeOutput();
  }
  void TearDown() override {
    destroyApplication();
    HostSession::TearDown();
  }

  template <class Table, class Record>
  AcDbObjectId addRecord(Acad::ErrorStatus (AcDbDatabase::*table)(Table*&, AcDb::OpenMode) const, Record* record,
                         const char* name) {
    Table* t = nullptr;
    AcDbObjectId id;
    EXPECT_EQ((db().*table)(t, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(record->setName(name), Acad::eOk);
    EXPECT_EQ(t->add(id, record), Acad::eOk);
    record->close();
    t->close();
    return id;
  }
  AcDbLayerTableRecord* openLayer(AcDbObjectId id) {
    AcDbLayerTableRecord* layer = nullptr;
    EXPECT_EQ(acdbOpenObject(layer, id, AcDb::kForRead), Acad::eOk);
    return layer;
  }
  std::string layerName(AcDbObjectId id) {
    AcDbLayerTableRecord* layer = openLayer(id);
    const std::string name = layer->getName();
    layer->close();
    return name;
  }
  void execute(const std::string& sql) {
    long done = 0;
    ASSERT_EQ(project->database()->Execute(sql, done), qs::com::S_OK);
  }

  qsPerDocData* docData = nullptr;
  qsPerProjectData* project = nullptr;
};

TEST_F(UtilitiesTest, LayerKeysResolveOrFallBackToLayerZero) {
  const struct {
    const char* key;
    bool useLayerSystem;
    std::int32_t layerSystem;
    const char* layer;
    const char* output;
  } cases[] = {
      {"LIGHTS", true, 1, "E-LTG", ""},
      {"ONLY-DEFAULT", true, 1, "E-DEF", ""},
      {"LIGHTS", true, 2, "0", "\nLayer key LIGHTS:2 does not exist in the database."},
      {"DANGLING", true, 1, "0", "\nLayer corresponding to layer key DANGLING:1 does not exist in the database."},
      {"LIGHTS", false, 1, "E-NULLSYS", ""},
      {"LIGHTS", true, 0, "E-NULLSYS", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + ":" + std::to_string(c.layerSystem));
    AcDbObjectId id;
    ASSERT_TRUE(layerForKey(*project, &db(), c.key, c.useLayerSystem, c.layerSystem, id));
    EXPECT_EQ(layerName(id), c.layer);
    EXPECT_EQ(takeOutput(), c.output);
    AcDbObjectId byName;
    EXPECT_TRUE(layerIdByName(c.layer, byName, &db()) && byName == id);
  }
}

TEST_F(UtilitiesTest, NewLayersTakeTheirRowsProperties) {
  AcDbLinetypeTableRecord* dashed = new AcDbLinetypeTableRecord;
  const AcDbObjectId dashedId = addRecord(&AcDbDatabase::getLinetypeTable, dashed, "DASHED");
  AcDbObjectId ltg, noLinetype, continuous;
  ASSERT_TRUE(layerForKey(*project, &db(), "LIGHTS", true, 1, ltg));
  ASSERT_TRUE(layerForKey(*project, &db(), "NOLT", true, 1, noLinetype));
  ASSERT_TRUE(layerForKey(*project, &db(), "DEFAULT", true, 1, continuous));

  AcDbLayerTableRecord* layer = openLayer(ltg);
  EXPECT_EQ(layer->color().colorIndex(), 3);
  EXPECT_FALSE(layer->isPlottable());
  EXPECT_EQ(layer->linetypeObjectId(), dashedId);
  EXPECT_EQ(layer->lineWeight(), AcDb::kLnWt035);
  EXPECT_EQ(layer->plotStyleName(), "Thin");
  EXPECT_FALSE(layer->isLocked());
  layer->close();

  // A linetype the drawing lacks is not loaded: the layer keeps what a
  // continuous layer has.
  layer = openLayer(continuous);
  const AcDbObjectId defaultLinetype = layer->linetypeObjectId();
  EXPECT_EQ(layer->lineWeight(), AcDb::kLnWtByLwDefault);
  layer->close();
  layer = openLayer(noLinetype);
  EXPECT_EQ(layer->color().colorIndex(), 5);
  EXPECT_TRUE(layer->isPlottable());
  EXPECT_EQ(layer->linetypeObjectId(), defaultLinetype);
  EXPECT_NE(layer->linetypeObjectId(), dashedId);
  layer->close();
  EXPECT_EQ(takeOutput(), "");
}

TEST_F(UtilitiesTest, ALockedLayerIsUnlockedAndKeepsItsColour) {
  auto* locked = new AcDbLayerTableRecord;
  locked->setColor(AcCmColor::fromIndex(6));
  locked->setIsLocked(true);
  const AcDbObjectId existing = addRecord(&AcDbDatabase::getLayerTable, locked, "E-LOCKED");
  AcDbObjectId id;
  ASSERT_TRUE(layerForKey(*project, &db(), "LOCKED", true, 1, id));
  EXPECT_EQ(id, existing);
  AcDbLayerTableRecord* layer = openLayer(id);
  EXPECT_FALSE(layer->isLocked());
  EXPECT_EQ(layer->color().colorIndex(), 6);
  layer->close();
}

TEST_F(UtilitiesTest, TextStylesCompleteTheirRowFromDefault) {
  const struct {
    const char* what;
    const char* rows;  // (sKey, sStyleName, dHeight) values
    double dimscale;
    const char* key;
    bool ok;
    const char* style;
    double height;
  } cases[] = {
      {"both null, DEFAULT null", "('NOTE', NULL, NULL), ('DEFAULT', NULL, NULL)", 48.0, "NOTE", true, "SIMPLEX", 4.8},
      {"both null, no DEFAULT", "('NOTE', NULL, NULL)", 1.0, "NOTE", true, "SIMPLEX", 0.1},
      {"from DEFAULT", "('NOTE', NULL, 0.2), ('DEFAULT', 'ROMANS', 0.5)", 1.0, "NOTE", true, "ROMANS", 0.2},
      {"height from DEFAULT", "('NOTE', 'ROMANS', NULL), ('DEFAULT', 'X', 0.3)", 2.0, "NOTE", true, "ROMANS", 0.6},
      {"empty and zero", "('NOTE', '', 0), ('DEFAULT', 'ROMANS', 0.5)", 10.0, "NOTE", true, "Standard", 1.0},
      {"own values", "('NOTE', 'Notes', 0.125)", 2.0, "NOTE", true, "Notes", 0.25},
      {"missing key", "('DEFAULT', 'ROMANS', 0.5)", 1.0, "NOTE", false, "", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    execute(std::string("DELETE FROM tblTextStyle; INSERT INTO tblTextStyle (sKey, sStyleName, dHeight) VALUES ") +
            c.rows);
    ASSERT_EQ(db().setDimscale(c.dimscale), Acad::eOk);
    AcDbObjectId id;
    double height = -1.0;
    ASSERT_EQ(textStyleForKey(*project, &db(), c.key, id, height), c.ok);
    if (!c.ok) continue;
    EXPECT_DOUBLE_EQ(height, c.height);
    AcDbTextStyleTableRecord* style = nullptr;
    ASSERT_EQ(acdbOpenObject(style, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(style->getName(), c.style);
    if (std::string(c.style) != "Standard") {
      EXPECT_EQ(style->fileName(), std::string(c.style) + ".shx");
    }
    style->close();
  }
}

TEST_F(UtilitiesTest, AnExistingTextStyleIsReused) {
  auto* romans = new AcDbTextStyleTableRecord;
  ASSERT_EQ(romans->setFileName("romans.shx"), Acad::eOk);
  const AcDbObjectId existing = addRecord(&AcDbDatabase::getTextStyleTable, romans, "ROMANS");
  execute("INSERT INTO tblTextStyle (sKey, sStyleName, dHeight) VALUES ('NOTE', 'romans', 0.2)");
  AcDbObjectId id;
  double height = 0.0;
  ASSERT_TRUE(textStyleForKey(*project, &db(), "NOTE", id, height));
  EXPECT_EQ(id, existing);
}

TEST_F(UtilitiesTest, AlignmentPointComesFromEitherBlock) {
  auto* electrical = new AcDbBlockTableRecord;
  const AcDbObjectId elecBlock = addRecord(&AcDbDatabase::getBlockTable, electrical, "QS_ELEC-ALIGNMENTPOINT");
  auto* shared = new AcDbBlockTableRecord;
  const AcDbObjectId sharedBlock = addRecord(&AcDbDatabase::getBlockTable, shared, "qs_qs-alignmentpoint");
  auto place = [&](AcDbObjectId block, double x, double y, double angle) {
    auto* reference = new AcDbBlockReference(AcGePoint3d(x, y, 0), block);
    EXPECT_EQ(reference->setRotation(angle), Acad::eOk);
    AcDbObjectId id;
    EXPECT_TRUE(appendToModelSpaceAndClose(reference, id));
    return id;
  };

  docData->findAlignmentPoint();
  EXPECT_FALSE(isAlignmentPointSet(*docData, false));
  EXPECT_EQ(takeOutput(), "");
  EXPECT_FALSE(isAlignmentPointSet(*docData, true));
  EXPECT_EQ(takeOutput(), "\nAlignment point not set yet!\nIt must be set before ducts can be inserted.");

  place(elecBlock, 10, 20, 0.5);
  docData->findAlignmentPoint();
  ASSERT_TRUE(isAlignmentPointSet(*docData, true));
  EXPECT_EQ(docData->alignmentPoint, AcGePoint2d(10, 20));
  EXPECT_DOUBLE_EQ(docData->alignmentAngle, 0.5);

  // The shared block wins even when it comes later in the drawing.
  place(sharedBlock, -3, 4, 1.25);
  docData->findAlignmentPoint();
  ASSERT_TRUE(isAlignmentPointSet(*docData, true));
  EXPECT_DOUBLE_EQ(docData->alignmentX, -3);
  EXPECT_DOUBLE_EQ(docData->alignmentY, 4);
  EXPECT_DOUBLE_EQ(docData->alignmentAngle, 1.25);
  EXPECT_EQ(takeOutput(), "");

  // A drawing opened with the block has its point as soon as it is created.
  std::string error;
  ASSERT_TRUE(host().documents().saveDocumentAs(doc, (dir / "b.dxf").string(), error)) << error;
  host().documents().closeDocument(doc);
  open("b.dxf");
  const qsPerDocData* reopened = application()->currentDocData();
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(fileNameOf(reopened->fullPath()), "b.dxf");
  EXPECT_TRUE(reopened->alignmentPointSet);
  EXPECT_DOUBLE_EQ(reopened->alignmentX, -3);
  EXPECT_EQ(takeOutput(), "");
}

TEST_F(UtilitiesTest, ModuleXDataReplacesTheApplicationsData) {
  AcDbObjectId spaceId = db().modelSpaceId();
  AcDbObject* space = nullptr;
  ASSERT_EQ(acdbOpenObject(space, spaceId, AcDb::kForWrite), Acad::eOk);
  EXPECT_FALSE(setModuleXData(space, "QS_ELEC", "YES"));  // not registered: refused quietly
  EXPECT_EQ(space->xData("QUILLON"), nullptr);
  space->close();
  EXPECT_EQ(takeOutput(), "");

  addRecord(&AcDbDatabase::getRegAppTable, new AcDbRegAppTableRecord, "QUILLON");
  ASSERT_EQ(acdbOpenObject(space, spaceId, AcDb::kForWrite), Acad::eOk);
  resbuf* old = acutBuildList(1001, "QUILLON", 1000, "A", 1000, "1", 1000, "QS_ELEC", 1000, "NO", 0);
  ASSERT_EQ(space->setXData(old), Acad::eOk);
  acutRelRb(old);
  EXPECT_TRUE(setModuleXData(space, "QS_ELEC", "YES"));
  resbuf* now = space->xData("QUILLON");
  space->close();
  std::vector<std::string> items;
  for (const resbuf* rb = now; rb != nullptr; rb = rb->rbnext) items.push_back(rb->resval.rstring);
  acutRelRb(now);
  EXPECT_EQ(items, (std::vector<std::string>{"QUILLON", "QS_ELEC", "YES"}));
  std::string value;
  EXPECT_TRUE(readModuleXData(&db(), "QS_ELEC", value));
  EXPECT_EQ(value, "YES");
  EXPECT_FALSE(readModuleXData(&db(), "A", value));
}

TEST_F(UtilitiesTest, AMissingBlockFileIsNamedToTheUser) {
  ASSERT_EQ(eval(doc, "(load \"" QS_COMPANION_DIR "/qs_elec_util.lsp\")").rfind("error", 0), std::string::npos);
  takeOutput();
  AcDbObjectId id;
  EXPECT_FALSE(ensureBlockDefinition("NO-SUCH-BLOCK", id, &db()));
  EXPECT_NE(takeOutput().find("The block file NO-SUCH-BLOCK.dwg could not be found."), std::string::npos);
}

// qs_elec-getLayer as the companion layer calls it, in the loaded module.
class GetLayerTest : public ProjectDrawing {};

TEST_F(GetLayerTest, AnswersTheLayerNameOrNil) {
  std::string error;
  ASSERT_TRUE(host().loadModule(pluginPath("qs_duzuVir23i64.arx"), error)) << error;
  const struct {
    const char* call;
    const char* result;
  } cases[] = {
      {"(qs_elec-getLayer \"LIGHTS\" 1)", "\"E-LTG\""},
      {"(qs_elec-getLayer \"LIGHTS\" 1.0)", "\"E-LTG\""},
      {"(qs_elec-getLayer \"LIGHTS\" 70000)", "\"0\""},
      {"(qs_elec-getLayer \"LIGHTS\" nil)", "\"E-NULLSYS\""},
      {"(qs_elec-getLayer \"LIGHTS\" T)", "nil"},
      {"(qs_elec-getLayer \"LIGHTS\" \"1\")", "nil"},
      {"(qs_elec-getLayer \"LIGHTS\")", "nil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(eval(doc, c.call), c.result);
  }
  AcDbObjectId id;
  ASSERT_TRUE(layerIdByName("E-LTG", id, doc->database()));
}

TEST(NumberFormats, FixedThousandsTrimmedFeetAndMetric) {
  const struct {
    std::string (*format)(double, int);
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {formatFixed, 3.14159, 2, "3.14"},
      {formatFixed, 2.0, 0, "2"},
      {formatFixed, -0.5, 3, "-0.500"},
      {formatThousands, 1234567.891, 2, "1,234,567.89"},
      {formatThousands, 999.96, 1, "1,000.0"},
      {formatThousands, 123.4, 1, "123.4"},
      {formatThousands, -1234.6, 0, "-1,235"},
      {formatThousands, 100000, 0, "100,000"},
      {formatDecimalTrimmed, 12.5, 2, "12.5"},
      {formatDecimalTrimmed, 3.0, 2, "3"},
      {formatDecimalTrimmed, 120.0, 0, "120"},
      {formatFeetInches, 150.0, 0, "12'-6\""},
      {formatFeetInches, 144.0, 0, "12'"},
      {formatFeetInches, 143.8, 0, "12'"},
      {formatFeetInches, 6.25, 2, "0'-6.25\""},
      {formatFeetInches, 30.5, 1, "2'-6.5\""},
      {formatFeetInches, -18.0, 0, "-1'-6\""},
      // No whole count of the last place: plain inches.
      {formatFeetInches, 1.5e16, 0, "15000000000000000\""},
      {formatFeetInches, 30.5, 30, "30.500000000000000000000000000000\""},
      {formatFeetInches, INFINITY, 0, "inf\""},
      {formatFeetInches, 2.0, 2000000000, "2.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000\""},
      {formatMetricLength, 2500.0, 2, "2.50 m"},
      {formatMetricLength, 125.0, 3, "0.125 m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.format(c.value, c.decimals), c.text);
  }
}

}  // namespace
