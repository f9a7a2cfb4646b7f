// A drawing written by another program: its own spacing and letter case, an
// entity type the host does not know, attributes that name the block record
// as their owner, an object type the host does not know. It opens, and
// saving writes back what the host did not understand, unchanged.
#include "dxf_test_support.h"

#include <cctype>

#include "dxf/dxf_file.h"
#include "dxf/dxf_reader.h"
#include "dxf/dxf_writer.h"

namespace dxftest {
namespace {

// Group codes right-aligned or not, handles in lower case, LF line ends.
const char* const kForeign = R"(0
SECTION
2
HEADER
9
$ACADVER
1
AC1015
9
$HANDSEED
5
3f
9
$INSUNITS
70
6
0
ENDSEC
0
SECTION
2
TABLES
0
TABLE
2
LTYPE
5
5
330
0
100
AcDbSymbolTable
70
1
0
LTYPE
5
14
330
5
100
AcDbSymbolTableRecord
100
AcDbLinetypeTableRecord
2
Continuous
70
0
3
Solid line
72
65
73
0
40
0.0
0
ENDTAB
0
TABLE
2
LAYER
5
2
330
0
100
AcDbSymbolTable
70
2
0
LAYER
5
10
330
2
100
AcDbSymbolTableRecord
100
AcDbLayerTableRecord
2
0
70
0
62
7
6
Continuous
0
LAYER
5
1a
330
2
100
AcDbSymbolTableRecord
100
AcDbLayerTableRecord
2
Outline
70
0
62
5
6
Continuous
0
ENDTAB
0
TABLE
2
BLOCK_RECORD
5
1
330
0
100
AcDbSymbolTable
70
3
0
BLOCK_RECORD
5
1f
330
1
100
AcDbSymbolTableRecord
100
AcDbBlockTableRecord
2
*Model_Space
0
BLOCK_RECORD
5
1b
330
1
100
AcDbSymbolTableRecord
100
AcDbBlockTableRecord
2
*Paper_Space
0
BLOCK_RECORD
5
2c
330
1
100
AcDbSymbolTableRecord
100
AcDbBlockTableRecord
2
Tag
0
ENDTAB
0
ENDSEC
0
SECTION
2
BLOCKS
0
BLOCK
5
20
330
1f
100
AcDbEntity
8
0
100
AcDbBlockBegin
2
*Model_Space
70
0
10
0.0
20
0.0
30
0.0
3
*Model_Space
1

0
ENDBLK
5
21
330
1f
100
AcDbEntity
8
0
100
AcDbBlockEnd
0
BLOCK
5
2d
330
2c
100
AcDbEntity
8
0
100
AcDbBlockBegin
2
Tag
70
2
10
0.0
20
0.0
30
0.0
3
Tag
1

0
ATTDEF
5
2e
330
2c
100
AcDbEntity
8
0
100
AcDbText
10
0.0
20
0.0
30
0.0
40
0.5
1
none
7
Standard
100
AcDbAttributeDefinition
3
Label?
2
LABEL
70
0
0
ENDBLK
5
2f
330
2c
100
AcDbEntity
8
0
100
AcDbBlockEnd
0
ENDSEC
0
SECTION
2
ENTITIES
  0
LINE
  5
2a
330
1f
100
AcDbEntity
  8
Outline
 62
1
100
AcDbLine
 10
0.0
 20
0.0
 30
0.0
 11
12.5
 21
4.0
 31
0.0
  0
HATCH
  5
2b
330
1f
100
AcDbEntity
  8
Outline
440
33554559
100
AcDbHatch
 10
0.0
 20
0.0
 30
0.0
210
0.0
220
0.0
230
1.0
  2
SOLID
 70
1
 71
0
 91
1
 92
3
 72
0
 73
1
 93
4
 10
0.0
 20
0.0
 10
10.0
 20
0.0
 10
10.0
 20
5.0
 10
0.0
 20
5.0
 97
0
 75
0
 76
1
 98
0
  0
INSERT
  5
3a
330
1f
100
AcDbEntity
  8
Outline
100
AcDbBlockReference
 66
1
  2
Tag
 10
3.0
 20
4.0
 30
0.0
  0
ATTRIB
  5
3b
330
1f
100
AcDbEntity
  8
Outline
100
AcDbText
 10
3.0
 20
4.0
 30
0.0
 40
0.5
  1
gate
  7
Standard
100
AcDbAttribute
  2
LABEL
 70
0
  0
SEQEND
  5
3c
330
3a
100
AcDbEntity
  8
Outline
0
ENDSEC
0
SECTION
2
OBJECTS
0
DICTIONARY
5
c
330
0
100
AcDbDictionary
281
1
3
ACAD_GROUP
350
d
3
ACAD_SCALE_NOTE
350
3e
0
DICTIONARY
5
d
330
c
100
AcDbDictionary
281
1
0
DICTIONARYVAR
5
3e
102
{ACAD_REACTORS
330
c
102
}
330
c
100
DictionaryVariables
280
0
1
1:100
0
ENDSEC
0
EOF
)";

// The object of the file's handle, as a proxy kept as read.
const qs::db::ProxyData* kept(AcDbDatabase& db, const char* handle) {
  AcDbObjectId id;
  if (db.getAcDbObjectId(id, false, AcDbHandle(handle)) != Acad::eOk || !id.isValid()) return nullptr;
  const AcDbObject* obj = id.slot()->object.get();
  if (const auto* e = AcDbProxyEntity::cast(obj)) return &e->proxyData();
  if (const auto* o = AcDbProxyObject::cast(obj)) return &o->proxyData();
  return nullptr;
}

TEST_F(DxfTest, AnotherProgramsDrawingOpensAndKeepsWhatTheHostDoesNotKnow) {
  const auto source = dir_ / "foreign.dxf";
  writeText(source, kForeign);
  AcDbDatabase db(false);
  std::string error;
  ASSERT_EQ(qs::dxf::readFile(db, source.string(), error), Acad::eOk) << error;
  EXPECT_EQ(db.insunits(), 6);

  const qs::db::ProxyData* hatch = kept(db, "2B");
  ASSERT_NE(hatch, nullptr);
  EXPECT_EQ(hatch->dxfName, "HATCH");
  const qs::db::ProxyData* variable = kept(db, "3E");
  ASSERT_NE(variable, nullptr);
  EXPECT_EQ(variable->dxfName, "DICTIONARYVAR");

  AcDbBlockReference* ref = nullptr;
  AcDbObjectId refId;
  ASSERT_EQ(db.getAcDbObjectId(refId, false, AcDbHandle("3A")), Acad::eOk);
  ASSERT_EQ(acdbOpenObject(ref, refId, AcDb::kForRead), Acad::eOk);
  const AcDbBlockReference* placed = ref;
  ASSERT_EQ(placed->numAttributes(), 1);
  EXPECT_EQ(placed->attributeAt(0)->tag(), "LABEL");
  EXPECT_EQ(placed->attributeAt(0)->textString(), "gate");
  ref->close();
  AcDbEntity* line = nullptr;
  AcDbObjectId lineId;
  ASSERT_EQ(db.getAcDbObjectId(lineId, false, AcDbHandle("2a")), Acad::eOk);
  ASSERT_EQ(acdbOpenObject(line, lineId, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(line->layer(), "Outline");
  EXPECT_EQ(line->colorIndex(), 1);
  line->close();
  EXPECT_GE(db.handseed().value(), 0x3Fu);

  const auto saved = dir_ / "saved.dxf";
  ASSERT_EQ(qs::dxf::writeFile(db, saved.string(), error), Acad::eOk) << error;
  EXPECT_TRUE(passesChecker(saved));
  const std::string text = readText(saved);
  EXPECT_NE(text.find("\n  0\nHATCH\n  5\n2B\n"), std::string::npos);
  EXPECT_NE(text.find("\n440\n33554559\n100\nAcDbHatch\n"), std::string::npos);
  EXPECT_NE(text.find("\n  0\nDICTIONARYVAR\n"), std::string::npos);

  AcDbDatabase again(false);
  ASSERT_EQ(qs::dxf::readFile(again, saved.string(), error), Acad::eOk) << error;
  EXPECT_TRUE(sameDatabase(db, again));
  ASSERT_NE(kept(again, "2B"), nullptr);
  EXPECT_EQ(kept(again, "2B")->items, hatch->items);
  ASSERT_NE(kept(again, "3E"), nullptr);
  EXPECT_EQ(kept(again, "3E")->items, variable->items);
}

// Line ends, group-code padding and the case of hexadecimal digits are the
// writing program's choice; the drawing read is the same.
TEST_F(DxfTest, OtherProgramsFormattingReadsTheSame) {
  auto drawing = makeDrawing();
  const std::string text = qs::dxf::drawingText(*drawing);
  std::string other;
  bool codeLine = true;
  int code = 0;
  for (size_t pos = 0; pos < text.size();) {
    const size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (codeLine) {
      code = std::stoi(line);
      line = std::to_string(code) + (code % 2 ? "  " : "");
    } else if (code == 5 || code == 310 || (code >= 330 && code <= 369) || code == 390) {
      for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    other += line + "\r\n";
    codeLine = !codeLine;
  }
  ASSERT_NE(other.find("\r\n310\r\n"), std::string::npos);
  AcDbDatabase db(false);
  std::string error;
  ASSERT_EQ(qs::dxf::readDrawingText(db, other, error), Acad::eOk) << error;
  EXPECT_TRUE(sameDatabase(*drawing, db));
}

}  // namespace
}  // namespace dxftest
