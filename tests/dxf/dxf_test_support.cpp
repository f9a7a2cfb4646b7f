#include "dxf_test_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "db/dxf_items.h"
#include "lisp/value.h"

// Entity listings print through acutPrintf, which the editor provides; these
// tests print nothing they look at.
extern "C" int acutPrintf(const char*, ...) { return 0; }

namespace dxftest {

namespace lisp = qs::lisp;

// --- the plug-in classes ---------------------------------------------------------------------------

QS_RX_DEFINE_PLUGIN_MEMBERS(Marker)
QS_RX_DEFINE_PLUGIN_MEMBERS(Note)

int Marker::readableVersion = Marker::kVersion;

Acad::ErrorStatus Marker::dwgOutFields(AcDbDwgFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer); es != Acad::eOk) return es;
  filer->writeInt16(kVersion);
  filer->writePoint3d(center);
  filer->writeDouble(size);
  filer->writeString(label);
  filer->writeHardPointerId(style);
  return filer->filerStatus();
}

Acad::ErrorStatus Marker::dwgInFields(AcDbDwgFiler* filer) {
  if (Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer); es != Acad::eOk) return es;
  Adesk::Int16 version = 0;
  if (Acad::ErrorStatus es = filer->readInt16(&version); es != Acad::eOk) return es;
  if (version > readableVersion) return Acad::eMakeMeProxy;
  AcDbHardPointerId styleId;
  if (filer->readPoint3d(&center) != Acad::eOk || filer->readDouble(&size) != Acad::eOk ||
      filer->readString(label) != Acad::eOk) {
    return filer->filerStatus();
  }
  const Acad::ErrorStatus es = filer->readHardPointerId(&styleId);
  if (es != Acad::eOk && es != Acad::eUnknownHandle) return es;
  style = styleId;
  return Acad::eOk;
}

bool Marker::subWorldDraw(AcGiWorldDraw* wd) const {
  const double h = size / 2.0;
  wd->geometry().circle(center, h, AcGeVector3d::kZAxis);
  const AcGePoint3d square[] = {center + AcGeVector3d(-h, -h, 0), center + AcGeVector3d(h, -h, 0),
                                center + AcGeVector3d(h, h, 0), center + AcGeVector3d(-h, h, 0),
                                center + AcGeVector3d(-h, -h, 0)};
  wd->geometry().polyline(5, square);
  return true;
}

Acad::ErrorStatus Note::dwgOutFields(AcDbDwgFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbObject::dwgOutFields(filer); es != Acad::eOk) return es;
  filer->writeString(text);
  filer->writeInt32(number);
  return filer->filerStatus();
}

Acad::ErrorStatus Note::dwgInFields(AcDbDwgFiler* filer) {
  if (Acad::ErrorStatus es = AcDbObject::dwgInFields(filer); es != Acad::eOk) return es;
  if (filer->readString(text) != Acad::eOk) return filer->filerStatus();
  return filer->readInt32(&number);
}

void registerPluginClasses() {
  if (Marker::gpDesc == nullptr) {
    Marker::gpDesc = newAcRxClass("QsTestMarker", "AcDbEntity", 0, 0, AcDbProxyEntity::kAllAllowedBits,
                                  []() -> AcRxObject* { return new Marker; }, "QSTESTMARKER",
                                  "QsTest|marker test application");
  }
  if (Note::gpDesc == nullptr) {
    Note::gpDesc = newAcRxClass("QsTestNote", "AcDbObject", 0, 0, AcDbProxyEntity::kEraseAllowed,
                                []() -> AcRxObject* { return new Note; }, "QSTESTNOTE",
                                "QsTest|marker test application");
  }
}

void removePluginClasses() {
  deleteAcRxClass(Marker::gpDesc);
  Marker::gpDesc = nullptr;
  deleteAcRxClass(Note::gpDesc);
  Note::gpDesc = nullptr;
}

// --- the drawing -----------------------------------------------------------------------------------------

namespace {

template <class Table, class Record>
AcDbObjectId addRecord(AcDbDatabase& db, Acad::ErrorStatus (AcDbDatabase::*get)(Table*&, AcDb::OpenMode) const,
                       Record* rec) {
  Table* table = nullptr;
  AcDbObjectId id;
  EXPECT_EQ((db.*get)(table, AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(table->add(id, rec), Acad::eOk);
  rec->close();
  table->close();
  return id;
}

resbuf* xdataChain(const char* app, const char* text, int number) {
  const double where[3] = {1.5, -2.0, 0.25};
  return acutBuildList(1001, app, 1000, text, 1070, number, 1040, 2.5, 1010, where, 0);
}

AcDbObjectId append(AcDbObjectId blockId, AcDbEntity* e) {
  AcDbBlockTableRecord* block = nullptr;
  AcDbObjectId id;
  EXPECT_EQ(acdbOpenObject(block, blockId, AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(block->appendAcDbEntity(id, e), Acad::eOk);
  e->close();
  block->close();
  return id;
}

// Text read from a file has its style and, when left-aligned, its alignment
// point at its position; text made here gets the same so records compare.
template <class T>
T* settled(T* text, AcDbObjectId style) {
  text->setTextStyle(style);
  text->setAlignmentPoint(text->position());
  return text;
}

}  // namespace

std::unique_ptr<AcDbDatabase> makeDrawing() {
  auto db = std::make_unique<AcDbDatabase>();
  AcDbDatabase& d = *db;
  d.setInsunits(4);
  d.setDimscale(2.5);
  d.setLtscale(0.5);
  d.setHeaderVariable("$USERI1", lisp::makeInt(7));
  d.setHeaderVariable("$USERR1", lisp::makeReal(0.1));
  d.setHeaderVariable("$PROJECTNAME", lisp::makeString("Line one\nline ^two"));

  auto* dashed = new AcDbLinetypeTableRecord;
  dashed->setName("Dashed");
  dashed->setComments("__ __ __");
  dashed->setDashes({0.5, -0.25, 0.0, -0.25});
  const AcDbObjectId dashedId = addRecord(d, &AcDbDatabase::getLinetypeTable, dashed);

  auto* notes = new AcDbTextStyleTableRecord;
  notes->setName("Notes");
  notes->setFileName("romans");
  notes->setXScale(0.8);
  notes->setObliquingAngle(0.2);
  const AcDbObjectId notesId = addRecord(d, &AcDbDatabase::getTextStyleTable, notes);

  auto* app = new AcDbRegAppTableRecord;
  app->setName("QSTEST");
  addRecord(d, &AcDbDatabase::getRegAppTable, app);

  auto* walls = new AcDbLayerTableRecord;
  walls->setName("Walls");
  walls->setColor(AcCmColor::fromIndex(1));
  walls->setIsLocked(true);
  walls->setIsPlottable(false);
  walls->setLineWeight(AcDb::kLnWt035);
  walls->setPlotStyleName("Heavy");
  walls->setLinetypeObjectId(dashedId);
  addRecord(d, &AcDbDatabase::getLayerTable, walls);
  auto* doors = new AcDbLayerTableRecord;
  doors->setName("Doors");
  AcCmColor teal;
  teal.setRGB(10, 120, 130);
  doors->setColor(teal);
  doors->setIsOff(true);
  doors->setPlotStyleName("Light");
  addRecord(d, &AcDbDatabase::getLayerTable, doors);

  {
    AcDbBlockTableRecord* ms = nullptr;
    EXPECT_EQ(acdbOpenObject(ms, d.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    resbuf* x = xdataChain("QSTEST", "model space", 5);
    EXPECT_EQ(ms->setXData(x), Acad::eOk);
    acutRelRb(x);
    ms->close();
  }

  // A block with attribute definitions.
  auto* door = new AcDbBlockTableRecord;
  door->setName("Door");
  door->setOrigin(AcGePoint3d(1, 2, 0));
  door->setComments("a door leaf");
  const AcDbObjectId doorId = addRecord(d, &AcDbDatabase::getBlockTable, door);
  append(doorId, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0.9, 0, 0)));
  const AcDbObjectId standard = d.textstyle();
  append(doorId, settled(new AcDbAttributeDefinition(AcGePoint3d(0, 0.5, 0), "D-01", "NUMBER", "Door number?"),
                         standard));
  append(doorId, settled(new AcDbAttributeDefinition(AcGePoint3d(0, 1.0, 0), "oak", "FINISH", "Finish?"), standard));

  const AcDbObjectId ms = d.modelSpaceId();
  auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0.1, 0));
  line->setLayer("Walls");
  line->setColorIndex(3);
  line->setLineWeight(AcDb::kLnWt050);
  line->setLinetypeScale(2.0);
  line->setPlotStyleName("Heavy");
  resbuf* x = xdataChain("QSTEST", "a wall", -12);
  line->setXData(x);
  acutRelRb(x);
  append(ms, line);

  auto* lw = new AcDbPolyline;
  lw->addVertexAt(0, AcGePoint2d(0, 0), 0.5);
  lw->addVertexAt(1, AcGePoint2d(4, 0), 0.0, 0.1, 0.2);
  lw->addVertexAt(2, AcGePoint2d(4, 3), -1.0);
  lw->setClosed(true);
  lw->setLayer("Doors");
  append(ms, lw);

  AcGePoint3dArray pts;
  pts.append(AcGePoint3d(0, 5, 0));
  pts.append(AcGePoint3d(3, 6, 0));
  pts.append(AcGePoint3d(6, 5, 0));
  AcGeDoubleArray bulges;
  bulges.append(0.0);
  bulges.append(0.4142135623730951);
  bulges.append(0.0);
  auto* pline = new AcDb2dPolyline(AcDb::k2dSimplePoly, pts, 0.75, false, 0.0, 0.0, &bulges);
  // Vertices and attributes read from a file know their layer by id.
  for (int i = 0; i < pline->numVerts(); ++i) pline->vertexAt(i)->setLayer(d.layerZero());
  append(ms, pline);

  append(ms, new AcDbCircle(AcGePoint3d(20, 20, 0), AcGeVector3d::kZAxis, 1.0 / 3.0));
  append(ms, new AcDbArc(AcGePoint3d(-5, 2, 0), 2.5, 0.25, 4.0));
  append(ms, settled(new AcDbText(AcGePoint3d(1, 8, 0), "Ground floor", notesId, 0.35, 0.1), notesId));
  auto* mtext = new AcDbMText;
  mtext->setLocation(AcGePoint3d(2, 12, 0));
  mtext->setContents("First line\\PSecond line");
  mtext->setTextHeight(0.25);
  mtext->setTextStyle(standard);
  append(ms, mtext);
  append(ms, new AcDbPoint(AcGePoint3d(7, 7, 1)));

  auto* ref = new AcDbBlockReference(AcGePoint3d(30, 4, 0), doorId);
  ref->setRotation(0.5);
  ref->setScaleFactors(AcGeScale3d(2, 2, 1));
  for (auto* attribute : {new AcDbAttribute(AcGePoint3d(30, 5, 0), "D-17", "NUMBER"),
                          new AcDbAttribute(AcGePoint3d(30, 6, 0), "walnut", "FINISH")}) {
    attribute->setLayer(d.layerZero());
    ref->appendAttribute(settled(attribute, standard));
  }
  append(ms, ref);

  auto* marker = new Marker;
  marker->center = AcGePoint3d(10, 5, 0);
  marker->size = 3.0;
  marker->label = "M-1";
  marker->style = notesId;
  marker->setLayer("Walls");
  x = xdataChain("QSTEST", "a marker", 99);
  marker->setXData(x);
  acutRelRb(x);
  append(ms, marker);

  append(d.paperSpaceId(), new AcDbCircle(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, 0.5));

  // Plug-in data and an xrecord in the named-object dictionary.
  AcDbDictionary* nod = nullptr;
  EXPECT_EQ(d.getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
  auto* notesDict = new AcDbDictionary;
  AcDbObjectId id;
  EXPECT_EQ(nod->setAt("QS_NOTES", notesDict, id), Acad::eOk);
  auto* note = new Note;
  note->text = "check the door";
  note->number = 42;
  EXPECT_EQ(notesDict->setAt("first", note, id), Acad::eOk);
  note->close();
  notesDict->close();
  auto* xrec = new AcDbXrecord;
  resbuf* data = acutBuildList(1, "kept", 40, 0.125, 70, 3, 0);
  EXPECT_EQ(xrec->setFromRbChain(*data), Acad::eOk);
  acutRelRb(data);
  EXPECT_EQ(nod->setAt("QS_XREC", xrec, id), Acad::eOk);
  xrec->close();
  nod->close();
  return db;
}

// --- comparison -------------------------------------------------------------------------------------------

namespace {

std::string itemsText(const qs::db::DxfItems& items) {
  std::string s;
  for (const auto& item : items) s += std::to_string(item.code) + "=" + item.value + "\n";
  return s;
}

std::string dxfOf(const AcDbObject& obj) {
  qs::db::DxfItemFiler filer(obj.database());
  obj.dxfOutFields(&filer);
  return itemsText(filer.items());
}

std::string xdataOf(const AcDbObject& obj) {
  resbuf* chain = obj.xData();
  qs::db::DxfItemFiler filer(obj.database());
  for (const resbuf* p = chain; p != nullptr; p = p->rbnext) filer.writeResBuf(*p);
  acutRelRb(chain);
  return itemsText(filer.items());
}

std::string hexAround(const std::string& bytes, long at) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (long i = std::max(0L, at - 8); i < std::min<long>(static_cast<long>(bytes.size()), at + 24); ++i) {
    const auto b = static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    s += digits[b >> 4];
    s += digits[b & 15];
    s += i + 1 == at ? '|' : ' ';
  }
  return s;
}

std::string describe(const lisp::Value& v) {
  if (lisp::is(v, lisp::Kind::Int)) return "int " + std::to_string(lisp::as<lisp::Int>(v).value);
  if (lisp::is(v, lisp::Kind::Real)) return "real " + qs::db::formatDxfReal(lisp::as<lisp::Real>(v).value);
  if (lisp::is(v, lisp::Kind::String)) return "string " + lisp::as<lisp::String>(v).value;
  if (lisp::is(v, lisp::Kind::Cons)) {
    std::string s = "(";
    for (const lisp::Value& item : lisp::vectorFromList(v)) s += describe(item) + " ";
    return s + ")";
  }
  return "nil";
}

struct Opened {
  explicit Opened(AcDbObjectId id) { acdbOpenAcDbObject(obj, id, AcDb::kForRead); }
  ~Opened() {
    if (obj != nullptr) obj->close();
  }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  AcDbObject* obj = nullptr;
};

std::set<std::string> handles(AcDbDatabase& db) {
  std::set<std::string> out;
  for (const AcDbObjectId& id : db.allObjectIds()) {
    if (!id.isErased()) out.insert(id.handle().text());
  }
  return out;
}

}  // namespace

::testing::AssertionResult sameDatabase(AcDbDatabase& a, AcDbDatabase& b) {
  if (handles(a) != handles(b)) {
    std::string only;
    for (const std::string& h : handles(a)) {
      if (handles(b).count(h) == 0) only += " -" + h;
    }
    for (const std::string& h : handles(b)) {
      if (handles(a).count(h) == 0) only += " +" + h;
    }
    return ::testing::AssertionFailure() << "the databases hold different handles:" << only;
  }
  for (const AcDbObjectId& id : a.allObjectIds()) {
    if (id.isErased()) continue;
    AcDbObjectId other;
    b.getAcDbObjectId(other, false, id.handle());
    Opened x(id);
    Opened y(other);
    const std::string h = id.handle().text();
    if (x.obj == nullptr || y.obj == nullptr) return ::testing::AssertionFailure() << h << " cannot be opened";
    if (std::string(x.obj->isA()->name()) != y.obj->isA()->name()) {
      return ::testing::AssertionFailure() << h << " is a " << x.obj->isA()->name() << " but came back as a "
                                           << y.obj->isA()->name();
    }
    if (x.obj->ownerId().handle() != y.obj->ownerId().handle()) {
      return ::testing::AssertionFailure() << h << " changed its owner";
    }
    if (dxfOf(*x.obj) != dxfOf(*y.obj)) {
      return ::testing::AssertionFailure() << h << " (" << x.obj->isA()->name() << ") items differ:\n"
                                           << dxfOf(*x.obj) << "---\n" << dxfOf(*y.obj);
    }
    const std::string rx = qs::db::recordOf(*x.obj);
    const std::string ry = qs::db::recordOf(*y.obj);
    if (rx != ry) {
      const auto at = std::mismatch(rx.begin(), rx.end(), ry.begin(), ry.end()).first - rx.begin();
      return ::testing::AssertionFailure() << h << " (" << x.obj->isA()->name()
                                           << ") has another record from byte " << at << " of " << rx.size()
                                           << ": " << hexAround(rx, at) << " became " << hexAround(ry, at);
    }
    if (xdataOf(*x.obj) != xdataOf(*y.obj)) {
      return ::testing::AssertionFailure() << h << " extended data differ:\n" << xdataOf(*x.obj) << "---\n"
                                           << xdataOf(*y.obj);
    }
  }
  for (const auto& [name, value] : a.headerVariables()) {
    if (name == "$HANDSEED" || name == "$ACADVER") continue;  // a saved file is of this host's version
    if (describe(value) != describe(b.headerVariable(name))) {
      return ::testing::AssertionFailure() << name << " was " << describe(value) << ", came back as "
                                           << describe(b.headerVariable(name));
    }
  }
  return ::testing::AssertionSuccess();
}

AcDbObjectId firstOf(AcDbDatabase& db, const AcRxClass* cls) {
  for (const AcDbObjectId& id : db.allObjectIds()) {
    if (id.objectClass() == cls) return id;
  }
  return AcDbObjectId();
}

// --- files ----------------------------------------------------------------------------------------------

bool& checkerMissing() {
  static bool missing = false;
  return missing;
}

::testing::AssertionResult passesChecker(const std::filesystem::path& file) {
  // QS_DXF_CHECK in the environment names another checker (or none).
  const char* named = std::getenv("QS_DXF_CHECK");
  const std::filesystem::path checker(named != nullptr ? named : QS_DXF_CHECK);
  if (!std::filesystem::exists(checker)) {
    // Outside the team's checkout there is no independent checker: the test
    // goes on with its own checks and is reported skipped (see TearDown).
    checkerMissing() = true;
    return ::testing::AssertionSuccess();
  }
  const std::filesystem::path report = file.string() + ".check";
  const std::string command = "'" + checker.string() + "' '" + file.string() + "' > '" + report.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::string output = readText(report);
  std::filesystem::remove(report);
  if (status != 0) return ::testing::AssertionFailure() << "the checker rejects " << file << ":\n" << output;
  return ::testing::AssertionSuccess();
}

std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}

void DxfTest::SetUp() {
  registerPluginClasses();
  Marker::readableVersion = Marker::kVersion;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  dir_ = std::filesystem::temp_directory_path() /
         ("qs_dxf_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
}

void DxfTest::TearDown() {
  std::filesystem::remove_all(dir_);
  registerPluginClasses();
  if (checkerMissing()) {
    checkerMissing() = false;
    GTEST_SKIP() << "SKIPPED: the independent DXF checker is missing (it sits in ../shared beside the team's checkout); the test's other checks ran";
  }
}

}  // namespace dxftest
