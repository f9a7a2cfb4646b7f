// Damaged files: reading stops with an error that names the line and what
// was expected there, and nothing crashes.
#include "dxf_test_support.h"

#include <functional>

#include "dxf/dxf_reader.h"
#include "dxf/dxf_writer.h"

namespace dxftest {
namespace {

using Lines = std::vector<std::string>;

Lines split(const std::string& text) {
  Lines lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find('\n', pos);
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

std::string join(const Lines& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// Index (0-based) of the first value line equal to value whose code line is
// code, at or after from.
size_t findTag(const Lines& lines, int code, const std::string& value, size_t from = 0) {
  for (size_t i = from - from % 2; i + 1 < lines.size(); i += 2) {
    if (std::stoi(lines[i]) == code && lines[i + 1] == value) return i;
  }
  ADD_FAILURE() << "no tag " << code << " " << value;
  return 0;
}

// The group-code line of the proxy entity's data size (93).
size_t proxyDataSize(const Lines& lines) {
  const size_t proxy = findTag(lines, 0, "ACAD_PROXY_ENTITY");
  for (size_t i = proxy; i + 1 < lines.size(); i += 2) {
    if (std::stoi(lines[i]) == 93) return i;
  }
  return 0;
}

struct Damage {
  const char* name;
  // Damages the lines; returns the 1-based line the error must name.
  std::function<size_t(Lines&)> apply;
  const char* expected;
};

void PrintTo(const Damage& damage, std::ostream* os) { *os << damage.name; }

class DamagedFile : public DxfTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFile, IsRefusedWithTheLineAndWhatWasExpected) {
  auto drawing = makeDrawing();
  Lines lines = split(qs::dxf::drawingText(*drawing));
  const size_t line = GetParam().apply(lines);
  AcDbDatabase db(false);
  std::string error;
  EXPECT_EQ(qs::dxf::readDrawingText(db, join(lines), error), Acad::eDxfReadAborted);
  EXPECT_NE(error.find("line " + std::to_string(line) + ":"), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
}

const Damage kDamages[] = {
    {"CutShort",
     [](Lines& l) {
       l.resize(findTag(l, 2, "ENTITIES") + 40);
       return l.size();
     },
     "is never closed"},
    {"OddNumberOfLines",
     [](Lines& l) {
       l.pop_back();  // "EOF"
       return l.size();
     },
     "has no value line"},
    {"GroupCodeNotANumber",
     [](Lines& l) {
       const size_t at = findTag(l, 0, "LINE");
       l[at + 4] = " 1O";
       return at + 5;
     },
     "expected a group code"},
    {"NumberNotANumber",
     [](Lines& l) {
       const size_t at = findTag(l, 0, "CIRCLE");
       for (size_t i = at; i < l.size(); i += 2) {
         if (std::stoi(l[i]) == 40) {
           l[i + 1] = "0.3x";
           return i + 2;
         }
       }
       return size_t{0};
     },
     "expects a number"},
    {"BadHexDigit",
     [](Lines& l) {
       const size_t at = proxyDataSize(l) + 2;
       l[at + 1][6] = 'g';
       return at + 2;
     },
     "expects hexadecimal"},
    {"OddHexDigits",
     [](Lines& l) {
       const size_t at = proxyDataSize(l) + 2;
       l[at + 1].pop_back();
       return at + 2;
     },
     "expects hexadecimal"},
    // Kept as an unknown entity, a block end would be written back into a
    // block's entities and end the block early when read again.
    {"BlockEndAmongEntities",
     [](Lines& l) {
       const size_t at = findTag(l, 0, "LINE", findTag(l, 2, "ENTITIES"));
       l.insert(l.begin() + static_cast<long>(at), {"  0", "ENDBLK", "  5", "FFFF", "330", "1F", "100", "AcDbBlockEnd"});
       return at + 1;
     },
     "\"0 ENDBLK\" in the ENTITIES section"},
    {"SectionNeverClosed",
     [](Lines& l) {
       const size_t objects = findTag(l, 2, "OBJECTS");
       l.erase(l.begin() + static_cast<long>(objects) - 4, l.begin() + static_cast<long>(objects) - 2);
       return objects - 3;  // the SECTION of OBJECTS, now inside ENTITIES
     },
     "is not closed"},
    {"RecordChunkMissing",
     [](Lines& l) {
       const size_t size = proxyDataSize(l);
       l.erase(l.begin() + static_cast<long>(size) + 2, l.begin() + static_cast<long>(size) + 4);
       return size + 1;
     },
     "but group 93 announces"},
    {"RecordCutShort",
     [](Lines& l) {
       // The size agrees with the data, but the record stops halfway.
       const size_t size = proxyDataSize(l);
       while (std::stoi(l[size + 4]) == 310) l.erase(l.begin() + static_cast<long>(size) + 4, l.begin() + static_cast<long>(size) + 6);
       std::string& data = l[size + 3];
       data.resize(data.size() / 2 - (data.size() / 2) % 2);
       l[size + 1] = std::to_string(data.size() / 2 * 8);
       return size + 1;
     },
     "cannot be read"},
    {"UndeclaredClass",
     [](Lines& l) {
       const size_t proxy = findTag(l, 0, "ACAD_PROXY_ENTITY");
       for (size_t i = proxy; i < l.size(); i += 2) {
         if (std::stoi(l[i]) == 91) {
           l[i + 1] = "531";
           return i + 1;
         }
       }
       return size_t{0};
     },
     "not declared in CLASSES"},
    // Between sections a stray tag is skipped (and reported); before the
    // first section it means the file is not a drawing.
    {"StrayTagBeforeTheFirstSection",
     [](Lines& l) {
       l.insert(l.begin(), {"  8", "0"});
       return size_t{1};
     },
     "expected \"0 SECTION\""},
};

INSTANTIATE_TEST_SUITE_P(Damages, DamagedFile, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return info.param.name; });

// Counts in a file only size first allocations: a vertex count of 2^31-1
// (85 GB of vertices) must neither be trusted nor refuse the drawing, since
// the vertices that follow are what the polyline holds.
TEST_F(DxfTest, AHugeVertexCountIsNotTrustedForAnAllocation) {
  auto drawing = makeDrawing();
  Lines lines = split(qs::dxf::drawingText(*drawing));
  const size_t polyline = findTag(lines, 0, "LWPOLYLINE");
  const size_t count = findTag(lines, 90, "3", polyline);
  for (const char* bad : {"2147483647", "-2147483648", "0"}) {
    SCOPED_TRACE(bad);
    lines[count + 1] = bad;
    AcDbDatabase db(false);
    std::string error;
    ASSERT_EQ(qs::dxf::readDrawingText(db, join(lines), error), Acad::eOk) << error;
    AcDbPolyline* back = nullptr;
    ASSERT_EQ(acdbOpenObject(back, firstOf(db, AcDbPolyline::desc()), AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(back->numVerts(), 3u);
    back->close();
  }
}

// A header variable's group code learned from one file must not make
// another drawing's value of it unwritable: "ByLayer" under the handle code 5
// would not read back.
TEST_F(DxfTest, AHeaderCodeLearnedFromAnotherFileKeepsValuesReadable) {
  auto drawing = makeDrawing();
  Lines lines = split(qs::dxf::drawingText(*drawing));
  const size_t celtype = findTag(lines, 9, "$CELTYPE");
  lines[celtype + 2] = "  5";
  lines[celtype + 3] = "1F";
  AcDbDatabase odd(false);
  std::string error;
  ASSERT_EQ(qs::dxf::readDrawingText(odd, join(lines), error), Acad::eOk) << error;
  const std::string written = qs::dxf::drawingText(*drawing);
  AcDbDatabase back(false);
  EXPECT_EQ(qs::dxf::readDrawingText(back, written, error), Acad::eOk) << error;
}

// Past the largest drawing a file is refused with a message, having read
// just past the limit, never all of it.
TEST_F(DxfTest, AFileLargerThanTheLargestDrawingIsRefused) {
  auto drawing = makeDrawing();
  const std::string text = qs::dxf::drawingText(*drawing);
  const auto file = dir_ / "big.dxf";
  writeText(file, text);
  AcDbDatabase db(false);
  std::string error;
  EXPECT_EQ(qs::dxf::readDrawing(db, file.string(), error, text.size()), Acad::eOk) << error;
  EXPECT_EQ(qs::dxf::readDrawing(db, file.string(), error, text.size() - 1), Acad::eOutOfMemory);
  EXPECT_NE(error.find("the largest drawing this host reads"), std::string::npos) << error;
  EXPECT_EQ(qs::dxf::readDrawing(db, "/dev/zero", error, 1 << 20), Acad::eOutOfMemory);
}

}  // namespace
}  // namespace dxftest
