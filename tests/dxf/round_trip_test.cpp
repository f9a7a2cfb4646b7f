// Saving a drawing and reading it back: every object returns with its handle,
// owner, fields and extended data; plug-in objects return through their own
// classes, or stay proxies that keep their records byte for byte.
#include "dxf_test_support.h"

#include "dxf/dxf_file.h"
#include "dxf/dxf_reader.h"
#include "dxf/dxf_writer.h"

namespace dxftest {
namespace {

// Returns the record of the first proxy entity in db, or an empty string when none can be opened
// for read, so a caller comparing it with a saved record fails the comparison instead of stopping
// the test.
std::string proxyRecord(AcDbDatabase& db) {
  AcDbProxyEntity* proxy = nullptr;
  if (acdbOpenObject(proxy, firstOf(db, AcDbProxyEntity::desc()), AcDb::kForRead) != Acad::eOk) return {};
  // The record is copied into a local string before close, so the returned value does not depend
  // on the proxy staying open.
  std::string record = proxy->proxyData().record;
  proxy->close();
  return record;
}

// Checks the first marker in db against the sample drawing's values: size 3, center (10, 5, 0),
// the Notes text style and layer Walls. Only the label is passed in. It is used after every path
// that should bring back a live marker.
void expectMarker(AcDbDatabase& db, const std::string& label) {
  Marker* marker = nullptr;
  // An ASSERT inside a void helper returns only from the helper, so the calling test goes on after
  // a failure here.
  ASSERT_EQ(acdbOpenObject(marker, firstOf(db, Marker::desc()), AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(marker->label, label);
  EXPECT_EQ(marker->size, 3.0);
  EXPECT_EQ(marker->center, AcGePoint3d(10, 5, 0));
  AcDbTextStyleTable* styles = nullptr;
  AcDbObjectId notes;
  ASSERT_EQ(db.getTextStyleTable(styles, AcDb::kForRead), Acad::eOk);
  // The style is compared by object id, so the expected id is looked up by name in the database
  // being checked, not in the drawing that was saved.
  styles->getAt("Notes", notes);
  styles->close();
  EXPECT_EQ(marker->style, notes);
  EXPECT_EQ(marker->layer(), "Walls");
  marker->close();
}

// The drawing is saved with the database's own saveAs. It is read back into an empty database and
// into one that already holds a drawing, then saved and read again through the qs::dxf file
// functions. Each result is compared with the original.
TEST_F(DxfTest, DrawingComesBackObjectByObject) {
  auto drawing = makeDrawing();
  const auto first = dir_ / "plan.dxf";
  std::string error;
  ASSERT_EQ(drawing->saveAs(first.c_str(), &error), Acad::eOk) << error;
  EXPECT_TRUE(passesChecker(first));

  // Built with false, so the database starts without default contents and everything in it after
  // reading comes from the file.
  AcDbDatabase back(false);
  ASSERT_EQ(back.readDwgFile(first.c_str(), &error), Acad::eOk) << error;
  EXPECT_TRUE(sameDatabase(*drawing, back));
  expectMarker(back, "M-1");
  // No proxy of either kind after reading means every plug-in object found its class.
  EXPECT_TRUE(firstOf(back, AcDbProxyEntity::desc()).isNull());
  EXPECT_TRUE(firstOf(back, AcDbProxyObject::desc()).isNull());
  // GT against value minus one means the seed read back is at least the saved one. For example, a
  // saved seed of 0x200 needs 0x200 or more, so new objects cannot reuse a handle already in the
  // file.
  EXPECT_GT(back.handseed().value(), drawing->handseed().value() - 1);

  // A database that already holds a drawing is emptied before reading.
  AcDbDatabase busy;
  ASSERT_EQ(busy.readDwgFile(first.c_str(), &error), Acad::eOk) << error;
  EXPECT_TRUE(sameDatabase(*drawing, busy));

  // A drawing read from a file saves and reads again to the same objects.
  const auto second = dir_ / "plan-again.dxf";
  // The copy that was read back is written, not the original, so handles and records that came
  // from a file pass through the writer again. The third read is still compared with the first
  // drawing.
  ASSERT_EQ(qs::dxf::writeFile(back, second.string(), error), Acad::eOk) << error;
  EXPECT_TRUE(passesChecker(second));
  AcDbDatabase again(false);
  ASSERT_EQ(qs::dxf::readFile(again, second.string(), error), Acad::eOk) << error;
  EXPECT_TRUE(sameDatabase(*drawing, again));
}

// Text comes back as it was typed, even where reading would see an escape
// (a backslash, U, + and four hexadecimal digits) or an escaped backslash.
TEST_F(DxfTest, TextThatLooksLikeAnEscapeComesBackAsTyped) {
  // Each string holds backslashes the reader could take for an escape. The source "a\\\\U+0041" is
  // the text a\\U+0041, an escaped backslash followed by U+0041. Other strings have too few
  // digits, a lowercase u, or all-zero digits.
  const std::vector<std::string> texts = {
      "\\U+0041 stays literal", "a\\\\U+0041", "a\\\\\\U+0041", "C:\\path\\Users",
      "short \\U+00", "Gr\xC3\xBC\xC3\x9F" "e \\U+00B0", "\\u+4E2D\\U+0000",
  };
  // Default-constructed, so model space exists to append to.
  AcDbDatabase db;
  {
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    for (const std::string& t : texts) {
      // Every text sits at the origin; only its string matters here.
      auto* text = new AcDbText(AcGePoint3d(0, 0, 0), t.c_str());
      ASSERT_EQ(ms->appendAcDbEntity(text), Acad::eOk);
      text->close();
    }
    ms->close();
  }
  AcDbDatabase back(false);
  std::string error;
  // The round trip goes through a string, not a file, so only the text conversion is under test.
  ASSERT_EQ(qs::dxf::readDrawingText(back, qs::dxf::drawingText(db), error), Acad::eOk) << error;
  std::vector<std::string> read;
  AcDbBlockTableRecord* ms = nullptr;
  ASSERT_EQ(acdbOpenObject(ms, back.modelSpaceId(), AcDb::kForRead), Acad::eOk);
  // Texts are gathered in model-space order and the vectors are compared element by element.
  // Reading must therefore keep the order of appending as well as each string.
  for (const AcDbObjectId& id : ms->entityIds()) {
    AcDbText* text = nullptr;
    if (acdbOpenObject(text, id, AcDb::kForRead) != Acad::eOk) continue;
    read.emplace_back(text->textString());
    text->close();
  }
  ms->close();
  EXPECT_EQ(read, texts);
}

// What a drawing holds by value (vertices, attributes, the ends of
// sequences and of block definitions) and the plot style placeholders made
// up on saving keep their handles: saving again, in the same session or
// after reopening, writes the same file.
TEST_F(DxfTest, ADrawingSavedAgainUnchangedIsTheSameFile) {
  auto drawing = makeDrawing();
  // The first save's text is the reference both for saving the same drawing again and for saving
  // the drawing read from it. A handle made up anew on each save would make one of them differ.
  const std::string first = qs::dxf::drawingText(*drawing);
  EXPECT_EQ(qs::dxf::drawingText(*drawing), first);
  AcDbDatabase back(false);
  std::string error;
  ASSERT_EQ(qs::dxf::readDrawingText(back, first, error), Acad::eOk) << error;
  EXPECT_EQ(qs::dxf::drawingText(back), first);
}

// What tells QUIT whether there is anything to save: a change to an entity
// (written in the streamed part of the file) or to the header moves it, and
// taking the change back brings it back.
TEST_F(DxfTest, DigestFollowsWhatSavingWouldWrite) {
  auto drawing = makeDrawing();
  // Two digests of the unchanged drawing must agree, or the digest could never report that nothing
  // changed.
  const std::uint64_t saved = qs::dxf::drawingDigest(*drawing);
  EXPECT_EQ(qs::dxf::drawingDigest(*drawing), saved);
  // The marker's layer is locked: unlocked, then locked again.
  const auto lockLayer = [&](bool locked) {
    Marker* marker = nullptr;
    ASSERT_EQ(acdbOpenObject(marker, firstOf(*drawing, Marker::desc()), AcDb::kForRead), Acad::eOk);
    const AcDbObjectId layerId = marker->layerId();
    marker->close();
    AcDbLayerTableRecord* layer = nullptr;
    ASSERT_EQ(acdbOpenObject(layer, layerId, AcDb::kForWrite), Acad::eOk);
    layer->setIsLocked(locked);
    layer->close();
  };
  lockLayer(false);
  // Changing only the layer record, with no entity touched, must move the digest.
  EXPECT_NE(qs::dxf::drawingDigest(*drawing), saved);
  const auto relabel = [&](const char* label) {
    Marker* marker = nullptr;
    ASSERT_EQ(acdbOpenObject(marker, firstOf(*drawing, Marker::desc()), AcDb::kForWrite), Acad::eOk);
    marker->label = label;
    marker->close();
  };
  // The label is changed while the layer is unlocked, and the lock is put back after each relabel.
  relabel("M-2");
  lockLayer(true);
  // The lock is back as saved, so only the label differs, and the digest must still differ.
  EXPECT_NE(qs::dxf::drawingDigest(*drawing), saved);
  lockLayer(false);
  relabel("M-1");
  lockLayer(true);
  // Label and lock both have their saved values again, so the digest equals the saved one. It
  // follows content, not a count of edits.
  EXPECT_EQ(qs::dxf::drawingDigest(*drawing), saved);
  // A header variable alone also moves the digest.
  ASSERT_EQ(drawing->setLtscale(4.0), Acad::eOk);
  EXPECT_NE(qs::dxf::drawingDigest(*drawing), saved);
}

TEST_F(DxfTest, PluginObjectsAreWrittenAsProxiesWithTheirClasses) {
  auto drawing = makeDrawing();
  const auto file = dir_ / "plan.dxf";
  std::string error;
  ASSERT_EQ(qs::dxf::writeFile(*drawing, file.string(), error), Acad::eOk) << error;
  const std::string text = readText(file);
  // In the class entry, group 1 holds the DXF record name, group 2 the C++ class name and group 3
  // the application. Group codes are written right-aligned in three characters.
  EXPECT_NE(text.find("\n  1\nQSTESTMARKER\n  2\nQsTestMarker\n  3\nQsTest|marker test application\n"),
            std::string::npos);
  EXPECT_NE(text.find("\n  0\nACAD_PROXY_ENTITY\n"), std::string::npos);
  EXPECT_NE(text.find("\n  0\nACAD_PROXY_OBJECT\n"), std::string::npos);
  // No entity record uses the plug-in's own DXF name; instances go out only as the two proxy
  // records.
  EXPECT_EQ(text.find("\n  0\nQSTESTMARKER\n"), std::string::npos);
}

TEST_F(DxfTest, WithoutItsClassAnEntityStaysAProxyAndKeepsItsRecord) {
  const auto first = dir_ / "plan.dxf";
  const auto second = dir_ / "plan-without-plugin.dxf";
  std::string error;
  std::string record;
  {
    auto drawing = makeDrawing();
    AcDbEntity* marker = nullptr;
    ASSERT_EQ(acdbOpenObject(marker, firstOf(*drawing, Marker::desc()), AcDb::kForRead), Acad::eOk);
    // The record is taken from the live marker before saving; every later proxy must hold exactly
    // these bytes.
    record = qs::db::recordOf(*marker);
    marker->close();
    ASSERT_EQ(qs::dxf::writeFile(*drawing, first.string(), error), Acad::eOk) << error;
  }
  removePluginClasses();
  {
    AcDbDatabase back(false);
    ASSERT_EQ(qs::dxf::readFile(back, first.string(), error), Acad::eOk) << error;
    AcDbProxyEntity* proxy = nullptr;
    ASSERT_EQ(acdbOpenObject(proxy, firstOf(back, AcDbProxyEntity::desc()), AcDb::kForRead), Acad::eOk);
    // The proxy keeps both names from the class entry, which is what lets a later read match it to
    // the class.
    EXPECT_STREQ(proxy->originalClassName(), "QsTestMarker");
    EXPECT_STREQ(proxy->originalDxfName(), "QSTESTMARKER");
    EXPECT_EQ(proxy->proxyData().record, record);
    // Graphics are kept, so the proxy can still be drawn without its class.
    EXPECT_FALSE(proxy->proxyData().graphics.empty());
    EXPECT_EQ(proxy->layer(), "Walls");
    proxy->close();
    // The plug-in's non-entity object also stays a proxy object.
    EXPECT_FALSE(firstOf(back, AcDbProxyObject::desc()).isNull());
    ASSERT_EQ(qs::dxf::writeFile(back, second.string(), error), Acad::eOk) << error;
    EXPECT_TRUE(passesChecker(second));
    AcDbDatabase again(false);
    ASSERT_EQ(qs::dxf::readFile(again, second.string(), error), Acad::eOk) << error;
    EXPECT_TRUE(sameDatabase(back, again));
    EXPECT_EQ(proxyRecord(again), record);
  }
  // With the plug-in loaded again, the twice-saved proxy is a marker.
  registerPluginClasses();
  AcDbDatabase restored(false);
  ASSERT_EQ(qs::dxf::readFile(restored, second.string(), error), Acad::eOk) << error;
  // The file was last written while the marker was a proxy, yet it reads back with every field.
  expectMarker(restored, "M-1");
  Note* note = nullptr;
  ASSERT_EQ(acdbOpenObject(note, firstOf(restored, Note::desc()), AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(note->text, "check the door");
  EXPECT_EQ(note->number, 42);
  note->close();
}

// A drawing read before its plug-in is loaded holds proxies; once the classes
// are there they turn back into live objects in place: same id and handle,
// the record's fields, extended data, and what was changed on the proxy
// itself (its layer) kept.
TEST_F(DxfTest, ProxiesComeBackToLifeWhenTheirClassArrives) {
  const auto file = dir_ / "plan.dxf";
  std::string error;
  {
    auto drawing = makeDrawing();
    // The marker's layer is locked in the sample drawing; open it up.
    AcDbLayerTable* layers = nullptr;
    AcDbObjectId walls;
    ASSERT_EQ(drawing->getLayerTable(layers, AcDb::kForRead), Acad::eOk);
    layers->getAt("Walls", walls);
    layers->close();
    AcDbLayerTableRecord* layer = nullptr;
    ASSERT_EQ(acdbOpenObject(layer, walls, AcDb::kForWrite), Acad::eOk);
    layer->setIsLocked(false);
    layer->close();
    Marker* marker = nullptr;
    ASSERT_EQ(acdbOpenObject(marker, firstOf(*drawing, Marker::desc()), AcDb::kForWrite), Acad::eOk);
    // The list has the application name first (1001) and the string second (1000), ending with 0.
    // Extended data must name an application in the regapp table, hence the table step before
    // setXData.
    resbuf* xdata = acutBuildList(1001, "QS_TEST", 1000, "kept", 0);
    AcDbRegAppTable* apps = nullptr;
    ASSERT_EQ(drawing->getRegAppTable(apps, AcDb::kForWrite), Acad::eOk);
    // A record is added only if the name is missing, so the table never gets a duplicate.
    if (!apps->has("QS_TEST")) {
      auto* app = new AcDbRegAppTableRecord;
      app->setName("QS_TEST");
      apps->add(app);
      app->close();
    }
    apps->close();
    ASSERT_EQ(marker->setXData(xdata), Acad::eOk);
    acutRelRb(xdata);
    marker->close();
    ASSERT_EQ(qs::dxf::writeFile(*drawing, file.string(), error), Acad::eOk) << error;
  }
  removePluginClasses();
  AcDbDatabase db(false);
  ASSERT_EQ(qs::dxf::readFile(db, file.string(), error), Acad::eOk) << error;
  const AcDbObjectId id = firstOf(db, AcDbProxyEntity::desc());
  ASSERT_FALSE(id.isNull());
  // The handle is kept before revival to show the revived object still has it.
  const AcDbHandle handle = id.handle();
  {
    AcDbProxyEntity* proxy = nullptr;
    ASSERT_EQ(acdbOpenObject(proxy, id, AcDb::kForWrite), Acad::eOk);
    // This change is made while the object is a proxy. After revival the marker must show layer 0,
    // not the Walls stored in its record.
    EXPECT_EQ(proxy->setLayer("0"), Acad::eOk);
    proxy->close();
  }
  // Nothing to revive while the classes are missing.
  EXPECT_EQ(qs::db::reviveProxies(db), 0);
  registerPluginClasses();
  std::vector<std::string> problems;
  EXPECT_EQ(qs::db::reviveProxies(db, &problems), 2);  // the marker and the note
  // An empty problem list means both proxies were revived without complaint.
  EXPECT_TRUE(problems.empty());
  EXPECT_TRUE(firstOf(db, AcDbProxyEntity::desc()).isNull());
  EXPECT_TRUE(firstOf(db, AcDbProxyObject::desc()).isNull());
  Marker* marker = nullptr;
  // The proxy's own id now opens as a Marker, so revival replaced the object in place.
  ASSERT_EQ(acdbOpenObject(marker, id, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(marker->objectId(), id);
  EXPECT_EQ(marker->handle(), handle);
  EXPECT_EQ(marker->label, "M-1");
  EXPECT_EQ(marker->center, AcGePoint3d(10, 5, 0));
  EXPECT_EQ(marker->layer(), "0");
  // xData returns a list the caller releases with acutRelRb. Its first item is the application
  // name and its second is the string.
  resbuf* kept = marker->xData("QS_TEST");
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(kept->rbnext, nullptr);
  EXPECT_STREQ(kept->rbnext->resval.rstring, "kept");
  acutRelRb(kept);
  marker->close();
  Note* note = nullptr;
  ASSERT_EQ(acdbOpenObject(note, firstOf(db, Note::desc()), AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(note->text, "check the door");
  note->close();
}

TEST_F(DxfTest, ARecordNewerThanItsClassReadsStaysAProxy) {
  const auto first = dir_ / "plan.dxf";
  const auto second = dir_ / "plan-old-plugin.dxf";
  std::string error;
  std::string record;
  {
    auto drawing = makeDrawing();
    ASSERT_EQ(qs::dxf::writeFile(*drawing, first.string(), error), Acad::eOk) << error;
  }
  // readableVersion is a class-wide value. Setting it one below kVersion makes the saved marker
  // record count as too new, so reading must leave it a proxy.
  Marker::readableVersion = Marker::kVersion - 1;
  {
    AcDbDatabase back(false);
    ASSERT_EQ(qs::dxf::readFile(back, first.string(), error), Acad::eOk) << error;
    // No marker at all, not even a partly read one.
    EXPECT_TRUE(firstOf(back, Marker::desc()).isNull());
    record = proxyRecord(back);
    EXPECT_FALSE(record.empty());
    // The file is written by a session that could not read the record, so the record must pass
    // through untouched.
    ASSERT_EQ(qs::dxf::writeFile(back, second.string(), error), Acad::eOk) << error;
    EXPECT_TRUE(passesChecker(second));
  }
  // readableVersion is put back before the next read, and because it is shared, also before later
  // tests.
  Marker::readableVersion = Marker::kVersion;
  AcDbDatabase restored(false);
  ASSERT_EQ(qs::dxf::readFile(restored, second.string(), error), Acad::eOk) << error;
  expectMarker(restored, "M-1");
}

// Other programs draw the plug-in entity from its proxy graphics.
TEST_F(DxfTest, ProxyGraphicsShowThePluginEntityToOtherPrograms) {
  auto drawing = makeDrawing();
  const auto file = dir_ / "plan.dxf";
  std::string error;
  ASSERT_EQ(qs::dxf::writeFile(*drawing, file.string(), error), Acad::eOk) << error;
  const auto script = dir_ / "draw.py";
  // The script uses ezdxf to decode the proxy graphics of each model-space proxy entity. It prints
  // each circle with its center and radius to three decimals, and any other shape with its type
  // and vertex count.
  writeText(script,
            "import sys, ezdxf\n"
            "from ezdxf.proxygraphic import ProxyGraphic\n"
            "doc = ezdxf.readfile(sys.argv[1])\n"
            "for e in doc.modelspace().query('ACAD_PROXY_ENTITY'):\n"
            "    for v in ProxyGraphic(e.proxy_graphic, doc).virtual_entities():\n"
            "        if v.dxftype() == 'CIRCLE':\n"
            "            print('CIRCLE %.3f %.3f %.3f' % (v.dxf.center.x, v.dxf.center.y, v.dxf.radius))\n"
            "        else:\n"
            "            print(v.dxftype(), len(v.vertices))\n");
  const auto out = dir_ / "draw.txt";
  // Paths are single-quoted for the shell. stderr goes to the same file, so a failing script's
  // message appears in the assertion.
  const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + file.string() + "' > '" +
                              out.string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << readText(out);
  const std::string drawn = readText(out);
  // The marker shows as a circle at (10, 5) with radius 1.5 and as a five-vertex polyline.
  EXPECT_NE(drawn.find("CIRCLE 10.000 5.000 1.500"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("POLYLINE 5"), std::string::npos) << drawn;
}

TEST_F(DxfTest, PlainExportReplacesPluginEntitiesByWhatTheyDraw) {
  auto drawing = makeDrawing();
  const auto file = dir_ / "plain.dxf";
  std::string error;
  ASSERT_EQ(qs::dxf::exportPlain(*drawing, file.string(), error), Acad::eOk) << error;
  EXPECT_TRUE(passesChecker(file));
  const std::string text = readText(file);
  // Neither proxy record names nor either plug-in class name may appear anywhere in the plain
  // file.
  for (const char* absent : {"ACAD_PROXY_ENTITY", "ACAD_PROXY_OBJECT", "QSTESTMARKER", "QsTestNote"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }
  AcDbDatabase back(false);
  ASSERT_EQ(qs::dxf::readFile(back, file.string(), error), Acad::eOk) << error;
  bool circleFound = false;
  // Every object is tried as a circle; objects of other types fail to open as AcDbCircle and are
  // skipped.
  for (const AcDbObjectId& id : back.allObjectIds()) {
    AcDbCircle* circle = nullptr;
    if (acdbOpenObject(circle, id, AcDb::kForRead) != Acad::eOk) continue;
    // The circle must lie in model space, at the marker's center, with radius 1.5 to within 1e-9.
    circleFound |= circle->center().isEqualTo(AcGePoint3d(10, 5, 0)) && std::abs(circle->radius() - 1.5) < 1e-9 &&
                   circle->ownerId() == back.modelSpaceId();
    circle->close();
  }
  EXPECT_TRUE(circleFound);
  EXPECT_TRUE(firstOf(back, AcDbProxyEntity::desc()).isNull());
  EXPECT_TRUE(firstOf(back, AcDbProxyObject::desc()).isNull());
}

TEST_F(DxfTest, AFailedSaveLeavesWhatWasThere) {
  auto drawing = makeDrawing();
  const auto target = dir_ / "plan.dxf";
  // A directory at the target path makes the write fail, and the file inside it shows that nothing
  // there was replaced.
  std::filesystem::create_directory(target);
  writeText(target / "inside.txt", "kept");
  std::string error;
  EXPECT_NE(qs::dxf::writeFile(*drawing, target.string(), error), Acad::eOk);
  // The error message must name the target file.
  EXPECT_NE(error.find("plan.dxf"), std::string::npos) << error;
  EXPECT_EQ(readText(target / "inside.txt"), "kept");
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) ++entries;
  // The one entry is the plan.dxf directory itself.
  EXPECT_EQ(entries, 1u);  // no temporary file left behind
}

}  // namespace
}  // namespace dxftest
