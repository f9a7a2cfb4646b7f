// Drawings other programs write: what they commonly get wrong is mended while
// reading, kept where it can be, and listed for the audit; the drawing saved
// afterwards is one that strict readers accept.
#include "dxf_test_support.h"

#include <cstring>
#include <map>
#include <sstream>

#include "db/db_repairs.h"
#include "dxf/dxf_reader.h"
#include "dxf/dxf_writer.h"

namespace dxftest {
namespace {

using qs::db::Repair;

// A file from lines "CODE VALUE" (one pair a line), group codes padded as
// most writers do.
std::string dxf(std::string_view pairs) {
  std::string out;
  size_t pos = 0;
  while (pos < pairs.size()) {
    size_t end = pairs.find('\n', pos);
    if (end == std::string_view::npos) end = pairs.size();
    const std::string_view line = pairs.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty()) continue;
    const size_t space = line.find(' ');
    const std::string code(line.substr(0, space));
    out += std::string(code.size() < 3 ? 3 - code.size() : 0, ' ') + code + "\n";
    out += std::string(space == std::string_view::npos ? "" : line.substr(space + 1)) + "\n";
  }
  return out;
}

const char* const kHead = R"(
0 SECTION
2 HEADER
9 $ACADVER
1 AC1015
9 $HANDSEED
5 100
0 ENDSEC
)";

// The start of an ENTITIES section: a line with handle 2A, which the cases
// after it give to another object too.
const char* const kLine2A = R"(
0 SECTION
2 ENTITIES
0 LINE
5 2A
8 0
10 0
20 0
11 1
21 0
)";

std::vector<Repair> repairsOfKind(AcDbDatabase& db, const char* kind) {
  std::vector<Repair> out;
  for (const Repair& r : qs::db::readRepairs(db)) {
    if (r.kind == kind) out.push_back(r);
  }
  return out;
}

// Reads text; fails the test when it cannot be read.
void read(AcDbDatabase& db, const std::string& text) {
  std::string error;
  ASSERT_EQ(qs::dxf::readDrawingText(db, text, error), Acad::eOk) << error;
}

std::vector<AcDbObjectId> modelSpace(AcDbDatabase& db) {
  std::vector<AcDbObjectId> ids;
  AcDbBlockTableRecord* ms = nullptr;
  if (acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForRead) != Acad::eOk) return ids;
  AcDbBlockTableRecordIterator* it = nullptr;
  ms->newIterator(it);
  for (; !it->done(); it->step()) {
    AcDbObjectId id;
    it->getEntityId(id);
    ids.push_back(id);
  }
  delete it;
  ms->close();
  return ids;
}

template <class T>
struct Open {
  explicit Open(AcDbObjectId id) { acdbOpenObject(obj, id, AcDb::kForRead); }
  ~Open() {
    if (obj != nullptr) obj->close();
  }
  Open(const Open&) = delete;
  Open& operator=(const Open&) = delete;
  T* operator->() const { return obj; }
  T* obj = nullptr;
};

AcDbObjectId record(AcDbObjectId tableId, const char* name) {
  Open<AcDbSymbolTable> table(tableId);
  AcDbObjectId id;
  if (table.obj != nullptr) table->getAt(name, id);
  return id;
}

// Saves, checks with the independent checker and reads back: the file we
// write needs no repair.
void saveCheckAndReopen(AcDbDatabase& db, const std::filesystem::path& file) {
  std::string error;
  ASSERT_EQ(qs::dxf::writeDrawing(db, file.string(), error), Acad::eOk) << error;
  EXPECT_TRUE(passesChecker(file));
  AcDbDatabase again(false);
  ASSERT_EQ(qs::dxf::readDrawing(again, file.string(), error), Acad::eOk) << error;
  EXPECT_EQ(qs::db::repairReport(qs::db::readRepairs(again)), "No repairs were needed.\n");
}

// --- handles and pointers ----------------------------------------------------------------------

TEST_F(DxfTest, HandlesThatAreNotHandlesAreReplacedAndPointersThatAreNotBecomeNull) {
  AcDbDatabase db(false);
  read(db, dxf(std::string(kHead) + R"(
0 SECTION
2 ENTITIES
0 LINE
5 zz
8 0
10 0
20 0
11 1
21 0
0 LINE
5
8 0
10 0
20 1
11 1
21 1
0 CIRCLE
5 40
330 Standard
8 0
10 5
20 5
40 1
0 LINE
8 0
10 0
20 2
11 1
21 2
0 LINE
5 41
330 DEAD
8 0
10 0
20 3
11 1
21 3
0 ENDSEC
0 EOF
)"));
  // Every entity is kept, in model space, each with a handle of its own.
  const std::vector<AcDbObjectId> ids = modelSpace(db);
  ASSERT_EQ(ids.size(), 5u);
  std::set<std::string> handles;
  for (const AcDbObjectId& id : ids) handles.insert(id.handle().text());
  EXPECT_EQ(handles.size(), 5u);
  EXPECT_EQ(handles.count("40"), 1u);
  EXPECT_EQ(handles.count("0"), 0u);

  const std::vector<Repair> fresh = repairsOfKind(db, qs::db::kRepairNewHandle);
  ASSERT_EQ(fresh.size(), 3u) << qs::db::repairReport(qs::db::readRepairs(db));
  EXPECT_EQ(fresh[0].line, 21u);
  EXPECT_NE(fresh[0].what.find("\"zz\""), std::string::npos);
  EXPECT_NE(fresh[2].what.find("LINE without a handle"), std::string::npos);
  // A pointer that is not a handle, and one to a handle no object has.
  const std::vector<Repair> nulls = repairsOfKind(db, qs::db::kRepairNullPointer);
  ASSERT_EQ(nulls.size(), 2u);
  EXPECT_NE(nulls[0].what.find("group 330 holds \"Standard\""), std::string::npos);
  EXPECT_EQ(nulls[1].what, "handle DEAD is referred to, but no object has it: a null pointer");
  saveCheckAndReopen(db, dir_ / "handles.dxf");
}

TEST_F(DxfTest, AHandleUsedTwiceIsRenumberedAndBothObjectsKept) {
  AcDbDatabase db(false);
  read(db, dxf(std::string(kHead) + kLine2A + R"(
0 CIRCLE
5 2A
8 0
10 5
20 5
40 1
0 ENDSEC
0 EOF
)"));
  const std::vector<AcDbObjectId> ids = modelSpace(db);
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0].handle().text(), "2A");
  EXPECT_EQ(ids[0].objectClass(), AcDbLine::desc());
  EXPECT_EQ(ids[1].objectClass(), AcDbCircle::desc());
  EXPECT_NE(ids[1].handle().text(), "2A");
  const std::vector<Repair> renumbered = repairsOfKind(db, qs::db::kRepairDuplicateHandle);
  ASSERT_EQ(renumbered.size(), 1u);
  EXPECT_EQ(renumbered[0].what, "handle 2A is used twice: this CIRCLE now has handle " + ids[1].handle().text());
  saveCheckAndReopen(db, dir_ / "twice.dxf");
}

// A vertex keeps the handle it was read with only where no other object of
// the file has it: the handle of an entity, or of an earlier vertex.
TEST_F(DxfTest, VerticesKeepTheirHandlesUnlessAnotherObjectHasThem) {
  AcDbDatabase db(false);
  read(db, dxf(std::string(kHead) + kLine2A + R"(
0 POLYLINE
5 30
8 0
66 1
10 0
20 0
30 0
0 VERTEX
5 2A
8 0
10 0
20 0
0 VERTEX
5 31
8 0
10 1
20 0
0 VERTEX
5 31
8 0
10 1
20 1
0 SEQEND
5 32
8 0
0 ENDSEC
0 EOF
)"));
  const std::string text = qs::dxf::drawingText(db);
  std::map<std::string, int> uses;
  std::istringstream lines(text);
  for (std::string code, value; std::getline(lines, code) && std::getline(lines, value);) {
    if (code == "  5" || code == "105") ++uses[value];
  }
  for (const auto& [handle, count] : uses) EXPECT_EQ(count, 1) << "handle " << handle;
  EXPECT_EQ(uses.count("31"), 1u);
  EXPECT_EQ(uses.count("32"), 1u);
  EXPECT_EQ(qs::dxf::drawingText(db), text);
  saveCheckAndReopen(db, dir_ / "vertices.dxf");
}

// A named-object dictionary that lists itself as the plot style dictionary
// was written as a dictionary with a default, no longer found as the root;
// a header variable without its "$" made other programs refuse the file.
TEST_F(DxfTest, ARootThatListsItselfAndAHeaderNameWithoutDollarAreDropped) {
  AcDbDatabase db(false);
  read(db, dxf(R"(
0 SECTION
2 HEADER
9 $ACADVER
1 AC1024
9 ous
70 0
0 ENDSEC
0 SECTION
2 OBJECTS
0 DICTIONARY
5 E
330 0
100 AcDbDictionary
3 ACAD_PLOTSTYLENAME
350 E
0 ENDSEC
0 EOF
)"));
  const std::vector<Repair> dropped = repairsOfKind(db, qs::db::kRepairNullPointer);
  ASSERT_EQ(dropped.size(), 1u) << qs::db::repairReport(qs::db::readRepairs(db));
  EXPECT_EQ(dropped[0].what, "the dictionary E lists itself as \"ACAD_PLOTSTYLENAME\": the entry is dropped");
  const std::vector<Repair> notKept = repairsOfKind(db, qs::db::kRepairNotKept);
  ASSERT_EQ(notKept.size(), 1u);
  EXPECT_EQ(notKept[0].what, "header variable \"ous\" does not start with \"$\": not kept");
  EXPECT_EQ(db.namedObjectsDictionaryId().handle().text(), "E");
  saveCheckAndReopen(db, dir_ / "root.dxf");
}

// --- records ---------------------------------------------------------------------------------------

TEST_F(DxfTest, RecordsThatObjectsNameButTheDrawingLacksAreCreated) {
  AcDbDatabase db(false);
  read(db, dxf(std::string(kHead) + R"(
0 SECTION
2 ENTITIES
0 TEXT
5 30
100 AcDbEntity
8 Walls
6 Dashdot
100 AcDbText
10 0
20 0
40 0.5
1 Room
7 Notes
0 INSERT
5 31
100 AcDbEntity
8 0
100 AcDbBlockReference
2 Pump
10 4
20 4
1001 OTHERAPP
1000 kept
0 ENDSEC
0 EOF
)"));
  const std::vector<Repair> created = repairsOfKind(db, qs::db::kRepairCreatedRecord);
  std::vector<std::string> what;
  for (const Repair& r : created) what.push_back(r.what);
  EXPECT_EQ(what, (std::vector<std::string>{
                      "layer \"Walls\" is used but not defined: created",
                      "linetype \"Dashdot\" is used but not defined: created",
                      "text style \"Notes\" is used but not defined: created",
                      "block \"Pump\" is used but not defined: created",
                      "application \"OTHERAPP\" is used but not defined: created",
                  }));
  // The entities refer to the records made for them; the extended data stays.
  const std::vector<AcDbObjectId> ids = modelSpace(db);
  ASSERT_EQ(ids.size(), 2u);
  {
    Open<AcDbText> text(ids[0]);
    ASSERT_NE(text.obj, nullptr);
    EXPECT_EQ(text->layerId(), record(db.layerTableId(), "Walls"));
    EXPECT_EQ(text->linetypeId(), record(db.linetypeTableId(), "Dashdot"));
    EXPECT_EQ(text->textStyle(), record(db.textStyleTableId(), "Notes"));
    EXPECT_FALSE(text->textStyle().isNull());
    Open<AcDbBlockReference> ref(ids[1]);
    ASSERT_NE(ref.obj, nullptr);
    EXPECT_EQ(ref->blockTableRecord(), record(db.blockTableId(), "Pump"));
    EXPECT_FALSE(ref->blockTableRecord().isNull());
    resbuf* x = ref->xData("OTHERAPP");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->rbnext, nullptr);
    EXPECT_STREQ(x->rbnext->resval.rstring, "kept");
    acutRelRb(x);
  }
  saveCheckAndReopen(db, dir_ / "records.dxf");
}

TEST_F(DxfTest, NamesNoRecordMayHaveAreChangedForTheRecordAndItsUsers) {
  AcDbDatabase db(false);
  read(db, dxf(std::string(kHead) + R"(
0 SECTION
2 TABLES
0 TABLE
2 LAYER
5 2
70 3
0 LAYER
5 10
100 AcDbSymbolTableRecord
100 AcDbLayerTableRecord
2 0
70 0
62 7
6 Continuous
0 LAYER
5 11
100 AcDbSymbolTableRecord
100 AcDbLayerTableRecord
2 ???? ESK
70 0
62 3
6 Continuous
0 LAYER
5 12
100 AcDbSymbolTableRecord
100 AcDbLayerTableRecord
70 0
62 4
6 Continuous
0 ENDTAB
0 ENDSEC
0 SECTION
2 ENTITIES
0 LINE
5 30
100 AcDbEntity
8 ???? ESK
100 AcDbLine
10 0
20 0
11 1
21 1
0 ENDSEC
0 EOF
)"));
  const std::vector<Repair> renamed = repairsOfKind(db, qs::db::kRepairRenamedRecord);
  ASSERT_EQ(renamed.size(), 2u) << qs::db::repairReport(qs::db::readRepairs(db));
  EXPECT_EQ(renamed[0].what, "LAYER \"???? ESK\" is not a valid name: renamed \"____ ESK\"");
  EXPECT_EQ(renamed[1].what, "a LAYER record without a name (group 2): named \"UNNAMED\"");
  EXPECT_TRUE(repairsOfKind(db, qs::db::kRepairCreatedRecord).empty());
  // The line stays on the renamed layer, whose colour is kept.
  const AcDbObjectId layer = record(db.layerTableId(), "____ ESK");
  ASSERT_FALSE(layer.isNull());
  {
    Open<AcDbLayerTableRecord> rec(layer);
    EXPECT_EQ(rec->color().colorIndex(), 3);
    Open<AcDbLine> line(modelSpace(db).at(0));
    EXPECT_EQ(line->layerId(), layer);
  }
  EXPECT_FALSE(record(db.layerTableId(), "UNNAMED").isNull());
  saveCheckAndReopen(db, dir_ / "names.dxf");
}

// Dictionaries that list objects whose records name no owner: the list
// says who owns them.
TEST_F(DxfTest, AnObjectWithoutAnOwnerBelongsToTheDictionaryThatListsIt) {
  AcDbDatabase db(false);
  read(db, dxf(std::string(kHead) + R"(
0 SECTION
2 OBJECTS
0 DICTIONARY
5 C
100 AcDbDictionary
3 ACAD_GROUP
350 D
3 OTHER_DATA
350 E
0 DICTIONARY
5 D
100 AcDbDictionary
0 XRECORD
5 E
100 AcDbXrecord
1 kept text
0 ENDSEC
0 EOF
)"));
  AcDbObjectId xrec;
  {
    Open<AcDbDictionary> root(db.namedObjectsDictionaryId());
    ASSERT_EQ(root->getAt("OTHER_DATA", xrec), Acad::eOk);
  }
  EXPECT_EQ(xrec.handle().text(), "E");
  {
    Open<AcDbObject> obj(xrec);
    EXPECT_EQ(obj->ownerId(), db.namedObjectsDictionaryId());
  }
  EXPECT_EQ(repairsOfKind(db, qs::db::kRepairOwner).size(), 2u);
  saveCheckAndReopen(db, dir_ / "owners.dxf");
}

// What a damaged file leaves after its repairs is written so that reading
// it back needs none: every pointer names an object of the file, every
// object an owner and a handle, every name is unique, whole UTF-8 and the
// one its users give.
TEST_F(DxfTest, WhatARepairedDrawingWritesReadsBackWithoutRepairs) {
  const std::string longName = std::string(254, 'A') + "\xC3\xA9";  // the cut falls inside the last character
  const struct {
    const char* what;
    std::string body;
    bool ownHeader = false;
  } cases[] = {
      {"an unknown object whose owner and pointer name nothing, listed in a dictionary", R"(
0 SECTION
2 OBJECTS
0 DICTIONARY
5 C
330 0
100 AcDbDictionary
3 MINE
350 40
0 UNKNOWN_THING
5 40
330 E
100 AcDbUnknownThing
340 77
5 zz
1 kept
0 ENDSEC
)"},
      {"a dictionary without a handle that lists an object whose owner is gone", R"(
0 SECTION
2 OBJECTS
0 DICTIONARY
5 C
330 0
100 AcDbDictionary
3 SUB
350 41
0 DICTIONARY
5 41
330 C
100 AcDbDictionary
3 OTHER
350 42
0 DICTIONARY
330 0
100 AcDbDictionary
3 LOST
350 43
0 XRECORD
5 43
330 99
100 AcDbXrecord
1 kept text
0 ENDSEC
)"},
      {"a layer record with two names, the last one taken", R"(
0 SECTION
2 TABLES
0 TABLE
2 LAYER
5 2
330 0
100 AcDbSymbolTable
70 2
0 LAYER
5 10
330 2
100 AcDbSymbolTableRecord
100 AcDbLayerTableRecord
2 0
70 0
62 7
6 Continuous
0 LAYER
5 11
330 2
100 AcDbSymbolTableRecord
100 AcDbLayerTableRecord
2 WALLS
70 0
2 0
62 7
6 Continuous
0 ENDTAB
0 ENDSEC
)"},
      {"names past 255 bytes and an application name no record can hold", R"(
0 SECTION
2 ENTITIES
0 LINE
5 30
100 AcDbEntity
8 )" + longName + R"(
100 AcDbLine
10 0
20 0
11 1
21 0
1001 QU\x01\x02dN
1000 data
0 ENDSEC
)"},
      {"a header handle and a kept section's handle that are not handles", R"(
0 SECTION
2 HEADER
9 $ACADVER
1 AC1015
9 $SOMEHANDLE
5 0.0
0 ENDSEC
0 SECTION
2 OTHERAPP
0 THING
5 zz
1 kept
0 ENDSEC
)",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = (c.ownHeader ? std::string() : std::string(kHead)) + c.body + "0 EOF\n";
    // The escapes above are bytes.
    for (size_t at; (at = text.find("\\x")) != std::string::npos;) {
      text.replace(at, 4, 1, static_cast<char>(std::stoi(text.substr(at + 2, 2), nullptr, 16)));
    }
    AcDbDatabase db(false);
    read(db, dxf(text));
    EXPECT_FALSE(qs::db::readRepairs(db).empty()) << "the case is damaged";
    saveCheckAndReopen(db, dir_ / "repaired.dxf");
  }
}

// --- file structure ---------------------------------------------------------------------------------

TEST_F(DxfTest, UnknownSectionsAreKeptAndWrittenBackAndStrayGroupsIgnored) {
  // Group codes padded with spaces and tabs, CRLF line ends; a
  // header variable after the header's end; a stray group between sections;
  // a preview picture; text after the end of file.
  std::string text = dxf(R"(
0 SECTION
2 HEADER
9 $ACADVER
1 AC1018
9 $HANDSEED
5 100
0 ENDSEC
9 $INSUNITS
70 6
0 ENDSEC
8 stray
0 SECTION
2 ENTITIES
0 LINE
5 30
100 AcDbEntity
8 0
100 AcDbLine
10 0
20 0
11 3
21 4
0 ENDSEC
0 SECTION
2 ACDSDATA
70 2
71 6
0 ACDSSCHEMA
90 0
1 AcDb3DSolid_ASM_Data
0 ENDSEC
0 SECTION
2 THUMBNAILIMAGE
90 4
310 89504E47
0 ENDSEC
0 EOF
)");
  std::string padded;
  bool codeLine = true;
  for (size_t pos = 0; pos < text.size(); codeLine = !codeLine) {
    const size_t end = text.find('\n', pos);
    padded += (codeLine ? "\t" : "") + text.substr(pos, end - pos) + (codeLine ? "  \r\n" : "\r\n");
    pos = end + 1;
  }
  padded += "garbage that follows the end\r\n";
  AcDbDatabase db(false);
  read(db, padded);
  EXPECT_EQ(db.insunits(), 6);
  ASSERT_EQ(modelSpace(db).size(), 1u);
  {
    Open<AcDbLine> line(modelSpace(db)[0]);
    ASSERT_NE(line.obj, nullptr);
    EXPECT_EQ(line->endPoint(), AcGePoint3d(3, 4, 0));
  }
  const std::vector<Repair> structure = repairsOfKind(db, qs::db::kRepairStructure);
  std::vector<std::string> what;
  for (const Repair& r : structure) what.push_back(r.what);
  EXPECT_EQ(what, (std::vector<std::string>{
                      "text after \"0 EOF\" ignored",
                      "header variables after the end of the HEADER section read into it",
                      "1 group outside any section ignored",
                  }));
  ASSERT_EQ(qs::db::keptSections(db).size(), 2u);
  EXPECT_EQ(qs::db::keptSections(db)[0].name, "ACDSDATA");
  EXPECT_EQ(qs::db::keptSections(db)[1].name, "THUMBNAILIMAGE");

  const std::filesystem::path file = dir_ / "kept.dxf";
  saveCheckAndReopen(db, file);
  const std::string saved = readText(file);
  EXPECT_NE(saved.find("  2\nACDSDATA\n 70\n2\n 71\n6\n  0\nACDSSCHEMA\n 90\n0\n  1\nAcDb3DSolid_ASM_Data\n  0\nENDSEC\n"
                       "  0\nSECTION\n  2\nTHUMBNAILIMAGE\n 90\n4\n310\n89504E47\n  0\nENDSEC\n  0\nEOF\n"),
            std::string::npos);
}

TEST_F(DxfTest, AFileWithoutItsEndIsReadAndTheMissingEndReported) {
  AcDbDatabase db(false);
  read(db, dxf(std::string(kHead) + R"(
0 SECTION
2 ENTITIES
0 POINT
5 30
8 0
10 1
20 2
0 ENDSEC
)"));
  EXPECT_EQ(modelSpace(db).size(), 1u);
  const std::vector<Repair> structure = repairsOfKind(db, qs::db::kRepairStructure);
  ASSERT_EQ(structure.size(), 1u);
  EXPECT_EQ(structure[0].what, "the file ends without \"0 EOF\" after its last section");
}

// --- old and binary files -------------------------------------------------------------------------

// The oldest files: no handles, no subclass markers, no block-record table,
// no objects; a sequence of vertices and attributes closed by SEQEND.
const char* const kR12 = R"(
0 SECTION
2 HEADER
9 $ACADVER
1 AC1009
9 $DWGCODEPAGE
3 ANSI_1252
0 ENDSEC
0 SECTION
2 TABLES
0 TABLE
2 LTYPE
70 1
0 LTYPE
2 CONTINUOUS
70 0
3 Solid line
72 65
73 0
40 0.0
0 ENDTAB
0 TABLE
2 LAYER
70 1
0 LAYER
2 WALLS
70 0
62 1
6 CONTINUOUS
0 ENDTAB
0 ENDSEC
0 SECTION
2 BLOCKS
0 BLOCK
8 0
2 DOOR
70 2
10 0.0
20 0.0
30 0.0
3 DOOR
0 LINE
8 0
10 0
20 0
30 0
11 1
21 0
31 0
0 ATTDEF
8 0
10 0
20 1
30 0
40 0.2
1 D1
3 Number?
2 NUM
70 0
0 ENDBLK
8 0
0 ENDSEC
0 SECTION
2 ENTITIES
0 LINE
8 WALLS
10 0.0
20 0.0
30 0.0
11 10.0
21 5.0
31 0.0
0 TEXT
8 0
10 1
20 1
30 0
40 0.5
1 Gr\U+00FC\U+00DFe
0 POLYLINE
8 0
66 1
10 0
20 0
30 0
70 1
0 VERTEX
8 0
10 0
20 0
30 0
0 VERTEX
8 0
10 4
20 0
30 0
42 0.5
0 VERTEX
8 0
10 4
20 3
30 0
0 SEQEND
8 0
0 INSERT
8 0
66 1
2 DOOR
10 20
20 0
30 0
0 ATTRIB
8 0
10 20
20 1
30 0
40 0.2
1 D7
2 NUM
70 0
0 SEQEND
8 0
0 ENDSEC
0 EOF
)";

// What the R12 drawing holds, however it was stored.
void expectR12Contents(AcDbDatabase& db) {
  const std::vector<AcDbObjectId> ids = modelSpace(db);
  ASSERT_EQ(ids.size(), 4u);
  {
    Open<AcDbLine> line(ids[0]);
    ASSERT_NE(line.obj, nullptr);
    EXPECT_EQ(line->endPoint(), AcGePoint3d(10, 5, 0));
    EXPECT_EQ(line->layer(), "WALLS");
    Open<AcDbText> text(ids[1]);
    ASSERT_NE(text.obj, nullptr);
    EXPECT_EQ(std::string(text->textString()), "Gr\xC3\xBC\xC3\x9F" "e");
    Open<AcDb2dPolyline> pline(ids[2]);
    ASSERT_NE(pline.obj, nullptr);
    EXPECT_EQ(pline->numVerts(), 3);
    EXPECT_TRUE(pline->isClosed());
    Open<AcDbBlockReference> ref(ids[3]);
    ASSERT_NE(ref.obj, nullptr);
    EXPECT_EQ(ref->blockTableRecord(), record(db.blockTableId(), "DOOR"));
    ASSERT_EQ(ref->numAttributes(), 1);
    const AcDbBlockReference* constRef = ref.obj;
    EXPECT_EQ(std::string(constRef->attributeAt(0)->textString()), "D7");
  }
  EXPECT_EQ(qs::db::repairReport(qs::db::readRepairs(db)), "No repairs were needed.\n");
}

TEST_F(DxfTest, AnR12FileWithoutHandlesOrSubclassMarkersOpens) {
  AcDbDatabase db(false);
  read(db, dxf(kR12));
  expectR12Contents(db);
  saveCheckAndReopen(db, dir_ / "r12.dxf");
}

// A binary file made from pairs: two-byte group codes (one byte, with 255
// escaping larger codes, in the oldest form), values by their group code.
// The reader knows the 22-byte sentinel by its last fifteen bytes.
std::string binaryOf(std::string_view pairs, bool oneByteCodes) {
  std::string out("XXXXXXX Binary DXF\r\n\x1a", 21);
  out.push_back('\0');
  auto bytes = [&](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
  size_t pos = 0;
  while (pos < pairs.size()) {
    size_t end = pairs.find('\n', pos);
    if (end == std::string_view::npos) end = pairs.size();
    const std::string line(pairs.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty()) continue;
    const size_t space = line.find(' ');
    const int code = std::stoi(line.substr(0, space));
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    const auto code16 = static_cast<std::int16_t>(code);
    if (!oneByteCodes) {
      bytes(&code16, 2);
    } else if (code < 255) {
      out.push_back(static_cast<char>(code));
    } else {
      out.push_back(static_cast<char>(255));
      bytes(&code16, 2);
    }
    if (code >= 10 && code <= 59) {
      const double d = std::stod(value);
      bytes(&d, 8);
    } else if ((code >= 60 && code <= 79) || (code >= 170 && code <= 179)) {
      const auto v = static_cast<std::int16_t>(std::stoi(value));
      bytes(&v, 2);
    } else {
      out += value;
      out.push_back('\0');
    }
  }
  return out;
}

TEST_F(DxfTest, BinaryFilesOpenLikeTheirTextForm) {
  // The binary form holds UTF-8 from the escapes' decoding, as text does.
  for (const bool oneByteCodes : {false, true}) {
    SCOPED_TRACE(oneByteCodes ? "one-byte codes" : "two-byte codes");
    AcDbDatabase db(false);
    read(db, binaryOf(kR12, oneByteCodes));
    expectR12Contents(db);
  }
  // Cut short inside a value: the error names the byte where the pair starts.
  const std::string whole = binaryOf(kR12, false);
  AcDbDatabase db(false);
  std::string error;
  EXPECT_EQ(qs::dxf::readDrawingText(db, whole.substr(0, whole.size() - 2), error), Acad::eDxfReadAborted);
  EXPECT_EQ(error.rfind("byte ", 0), 0u) << error;
  EXPECT_NE(error.find("cut short"), std::string::npos) << error;
}

// Binary text may hold line breaks, also in a group of a kind this host
// does not know; written as text it must neither break its line nor change.
TEST_F(DxfTest, LineBreaksInBinaryTextSurviveWritingAsText) {
  std::string pairs = kR12;
  // An object of a kind no program here knows is kept with all its groups.
  pairs.insert(pairs.find("0 TEXT\n"), "0 ODDTHING\n8 0\n109 first@second\n");
  std::string binary = binaryOf(pairs, false);
  binary.replace(binary.find("first@second"), 12, "first\r\nsecond");
  AcDbDatabase db(false);
  read(db, binary);
  const std::string written = qs::dxf::drawingText(db);
  AcDbDatabase again(false);
  read(again, written);
  EXPECT_NE(written.find("\n109\nfirst^M^Jsecond\n"), std::string::npos);
  EXPECT_NE(qs::dxf::drawingText(again).find("\n109\nfirst^M^Jsecond\n"), std::string::npos);
}

// --- text -----------------------------------------------------------------------------------------------

TEST_F(DxfTest, TextInTheFilesCodePageAndEscapesBecomeUtf8) {
  struct Case {
    const char* version;
    const char* page;
    std::string stored;
    std::string expected;
    bool repaired;
  };
  const Case cases[] = {
      {"AC1015", "ANSI_1252", "Gr\xFC\xDF" "e", "Gr\xC3\xBC\xC3\x9F" "e", false},
      {"AC1015", "ANSI_1251", "\xCF\xF0\xE8", "\xD0\x9F\xD1\x80\xD0\xB8", false},
      // Many programs write UTF-8 whatever the header says.
      {"AC1015", "ANSI_1252", "Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e", false},
      {"AC1015", "ANSI_1252", "\\U+00C4\\U+4E2D", "\xC3\x84\xE4\xB8\xAD", false},
      // An escaped backslash is not an escape's start.
      {"AC1015", "ANSI_1252", "a\\\\U+0041", "a\\\\U+0041", false},
      // A newer file is UTF-8; bytes that are not are read in its code page
      // and that is reported.
      {"AC1024", "ANSI_1252", "Gr\xFC\xDF" "e", "Gr\xC3\xBC\xC3\x9F" "e", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + c.page + " " + c.stored);
    AcDbDatabase db(false);
    read(db, dxf(std::string("0 SECTION\n2 HEADER\n9 $ACADVER\n1 ") + c.version + "\n9 $DWGCODEPAGE\n3 " + c.page +
                 "\n0 ENDSEC\n0 SECTION\n2 ENTITIES\n0 TEXT\n8 0\n10 0\n20 0\n40 1\n1 " + c.stored +
                 "\n0 ENDSEC\n0 EOF\n"));
    Open<AcDbText> text(modelSpace(db).at(0));
    ASSERT_NE(text.obj, nullptr);
    EXPECT_EQ(std::string(text->textString()), c.expected);
    EXPECT_EQ(repairsOfKind(db, qs::db::kRepairText).size(), c.repaired ? 1u : 0u);
  }
}

// --- the report --------------------------------------------------------------------------------------------

TEST(RepairReport, GroupsByKindInTheOrderKindsFirstOccur) {
  const std::vector<Repair> repairs = {
      {qs::db::kRepairNullPointer, 12, "first pointer"},
      {qs::db::kRepairCreatedRecord, 0, "a layer"},
      {qs::db::kRepairNullPointer, 40, "second pointer"},
  };
  EXPECT_EQ(qs::db::repairSummary(repairs), "3 repairs made while reading: null pointers 2, created records 1");
  EXPECT_EQ(qs::db::repairReport(repairs),
            "3 repairs made while reading: null pointers 2, created records 1\n"
            "\nnull pointers (2):\n  line 12: first pointer\n  line 40: second pointer\n"
            "\ncreated records (1):\n  a layer\n");
  EXPECT_EQ(qs::db::repairSummary({}), "");
}

}  // namespace
}  // namespace dxftest
