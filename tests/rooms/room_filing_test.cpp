// How a room is kept: its record in the current layout and the older ones,
// ids that no longer resolve, the group-code form and a drawing file saved
// and opened again.
#include "db/dxf_items.h"
#include "db/record_filer.h"
#include "rooms_fixture.h"

namespace roomtest {
namespace {

using qs::db::RecordFiler;

// Adds two layers, a text style and a block named ARROW to the session's database, so the tests
// can write real ids into records and compare them after reading back.
class RoomFiling : public RoomSession {
 protected:
  // The base SetUp runs first, so the session exists before the layers and symbols are added to
  // it.
  void SetUp() override {
    RoomSession::SetUp();
    labels = addLayer("ROOM LABELS");
    leaders = addLayer("ROOM LEADER");
    style = addSymbol(&AcDbDatabase::getTextStyleTable, new AcDbTextStyleTableRecord, "ROOM LABELS");
    AcDbBlockTableRecord* arrow = new AcDbBlockTableRecord;
    // The block is named ARROW so that fullRoom's setLeaderArrow("ARROW", 1.5) finds it;
    // RecordComesBackWhole asserts that the leader's arrow block is not null.
    arrowBlock = addSymbol(&AcDbDatabase::getBlockTable, arrow, "ARROW");
  }

  // Builds a 30 x 20 rectangle with room index 12 and sets every label and leader field that
  // expectSameRoom compares, so a round trip that drops any of them fails there.
  std::unique_ptr<elecRoom> fullRoom() {
    auto room = makeRoom({{0, 0}, {30, 0}, {30, 20}, {0, 20}}, 12);
    room->setLabelLayer(labels);
    room->setLabelTextStyle(style);
    room->setTextHeight(2.5);
    room->setLeaderLayer(leaders);
    room->setLeaderArrow("ARROW", 1.5);
    // \P is the MText paragraph break, so the label has two lines.
    room->label().setContents("Room 12\\POffice");
    room->label().setWidth(24.0);
    room->setLabelLocation(AcGePoint2d(50, 10));
    room->showLeader(true);
    // The first point is the leader tip, inside the room, and the second is the kink, near the
    // label at (50, 10).
    room->setLeaderLocation(AcGePoint3d(10, 10, 0), AcGePoint3d(45, 12, 0));
    return room;
  }

  // The label part of an old record: ids, height and the MText.
  void writeOldLabel(RecordFiler& out, const char* text) {
    // Each id is preceded by a flag, and the id follows only when the flag is true; the reader
    // must meet flag, label layer, flag, text style, height and MText in exactly this order.
    out.writeBool(true);
    out.writeHardPointerId(labels);
    out.writeBool(true);
    out.writeHardPointerId(style);
    out.writeDouble(2.5);
    AcDbMText label;
    label.setContents(text);
    label.setLocation(AcGePoint3d(50, 10, 0));
    // The MText writes its own fields, so the reader must read a whole embedded MText at this
    // point.
    label.dwgOutFields(&out);
  }
  // Writes the base entity fields from a default AcDbEntity, then the version; the room index
  // follows only for versions above zero, so a version 0 record ends right after the version.
  void writeHead(RecordFiler& out, Adesk::Int32 version, Adesk::Int32 index) {
    AcDbEntity plain;
    plain.dwgOutFields(&out);
    out.writeInt32(version);
    if (version > 0) out.writeInt32(index);
  }
  // The point count comes first as a 32-bit integer, then each point, with nothing between them.
  void writePoints(RecordFiler& out, const std::vector<AcGePoint2d>& points) {
    out.writeInt32(static_cast<Adesk::Int32>(points.size()));
    for (const AcGePoint2d& p : points) out.writePoint2d(p);
  }

  // Ids created in SetUp; records written by the tests refer to these, and the read-back rooms are
  // compared against them.
  AcDbObjectId labels;
  AcDbObjectId leaders;
  AcDbObjectId style;
  AcDbObjectId arrowBlock;
};

// The boundary sizes are asserted before the loop, so the loop never indexes past the shorter
// boundary; an ASSERT failure here returns only from this helper.
void expectSameRoom(const elecRoom& a, const elecRoom& b) {
  EXPECT_EQ(a.roomIndex(), b.roomIndex());
  ASSERT_EQ(a.boundary().size(), b.boundary().size());
  for (size_t i = 0; i < a.boundary().size(); ++i) EXPECT_TRUE(near(a.boundary()[i], b.boundary()[i]));
  EXPECT_EQ(a.labelLayer(), b.labelLayer());
  EXPECT_EQ(a.labelTextStyle(), b.labelTextStyle());
  EXPECT_EQ(a.textHeight(), b.textHeight());
  EXPECT_EQ(a.label().contents(), b.label().contents());
  EXPECT_EQ(a.label().width(), b.label().width());
  EXPECT_TRUE(near(a.label().location(), b.label().location()));
  EXPECT_EQ(a.leaderShown(), b.leaderShown());
  EXPECT_EQ(a.leaderLayer(), b.leaderLayer());
  // getLeaderPoints fills attachment, kink and tip in that order.
  AcGePoint3d pa[3], pb[3];
  a.getLeaderPoints(pa[0], pa[1], pa[2]);
  b.getLeaderPoints(pb[0], pb[1], pb[2]);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(near(pa[i], pb[i])) << i;
  EXPECT_EQ(a.leader().arrowBlock(), b.leader().arrowBlock());
  EXPECT_EQ(a.leader().arrowSize(), b.leader().arrowSize());
}

// A full room written in the current layout must read back field by field, and atEnd shows that
// the reader used exactly the bytes that were written.
TEST_F(RoomFiling, RecordComesBackWhole) {
  auto room = fullRoom();
  ASSERT_FALSE(room->leader().arrowBlock().isNull());
  RecordFiler out(db);
  ASSERT_EQ(room->dwgOutFields(&out), Acad::eOk);
  elecRoom back;
  RecordFiler in(db, out.bytes());
  ASSERT_EQ(back.dwgInFields(&in), Acad::eOk) << in.errorText();
  EXPECT_TRUE(in.atEnd());
  expectSameRoom(*room, back);
}

// With index -1 the record carries only the index: the reader consumes every byte but leaves the
// boundary as it was, so the vertex appended beforehand is still the only one.
TEST_F(RoomFiling, AnUnassignedRoomKeepsOnlyItsIndex) {
  auto room = fullRoom();
  room->setRoomIndex(-1);
  RecordFiler out(db);
  ASSERT_EQ(room->dwgOutFields(&out), Acad::eOk);
  elecRoom back;
  back.appendVertex(AcGePoint2d(1, 1));
  RecordFiler in(db, out.bytes());
  ASSERT_EQ(back.dwgInFields(&in), Acad::eOk);
  EXPECT_TRUE(in.atEnd());
  EXPECT_EQ(back.roomIndex(), -1);
  EXPECT_EQ(back.boundary().size(), 1u);
}

// Records in layouts 1 and 2 are built byte by byte. Version 1 has no leader section, yet the
// leader reads back shown and on the label layer. Version 2 adds a shown flag, an AcDbLeader, the
// leader layer id and one more id that the room skips.
TEST_F(RoomFiling, OlderRecordsRead) {
  const std::vector<AcGePoint2d> outline = {{0, 0}, {30, 0}, {30, 20}};
  const struct {
    const char* name;
    Adesk::Int32 version;
    // leaderShownStored is the flag written only in version 2; leaderShown is what the room must
    // report afterwards.
    bool leaderShownStored;  // version 2
    bool leaderShown;
  } cases[] = {{"version 1", 1, false, true}, {"version 2 hidden", 2, false, false}, {"version 2 shown", 2, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordFiler out(db);
    writeHead(out, c.version, 12);
    writePoints(out, outline);
    writeOldLabel(out, "Old");
    // The version 2 tail is the shown flag, an AcDbLeader that must be read and set aside, then
    // two flag-and-id pairs.
    if (c.version == 2) {
      out.writeBool(c.leaderShownStored);
      AcDbLeader old;
      old.appendVertex(AcGePoint3d(1, 1, 0));
      old.dwgOutFields(&out);
      out.writeBool(true);
      out.writeHardPointerId(leaders);
      out.writeBool(true);
      out.writeHardPointerId(style);  // the unused id
    }
    elecRoom back;
    RecordFiler in(db, out.bytes());
    ASSERT_EQ(back.dwgInFields(&in), Acad::eOk) << in.errorText();
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(back.roomIndex(), 12);
    ASSERT_EQ(back.boundary().size(), 3u);
    EXPECT_TRUE(near(back.boundary()[1], AcGePoint2d(30, 0)));
    EXPECT_EQ(back.label().contents(), "Old");
    EXPECT_EQ(back.labelLayer(), labels);
    EXPECT_EQ(back.labelTextStyle(), style);
    EXPECT_EQ(back.textHeight(), 2.5);
    EXPECT_EQ(back.leaderShown(), c.leaderShown);
    // A version 1 room has no leader layer of its own, so both the leader layer and the leader
    // entity take the label layer.
    EXPECT_EQ(back.leaderLayer(), c.version == 1 ? labels : leaders);
    if (c.version == 1) {
      EXPECT_EQ(back.leader().layerId(), labels);
    }
    // The old records hold no leader points: the leader is the default one,
    // whose tip is the quarter point of the edge nearest the label.
    AcGePoint3d a, k, e;
    back.getLeaderPoints(a, k, e);
    // For the outline (0,0) (30,0) (30,20) and a label at (50, 10), the tip lands on the edge from
    // (30,0) to (30,20), a quarter of the way along it, at (30, 5).
    EXPECT_TRUE(near(e, AcGePoint3d(30, 5, 0)));
    // The attachment point is whatever attachmentNearest picks for that tip.
    EXPECT_TRUE(near(a.convert2d(), back.attachmentNearest(AcGePoint2d(30, 5))));
  }
}

// Version 0 leaves index -1 and an empty boundary, version 4 returns eMakeMeProxy, and a version 3
// record with no points comes back as the triangle (0,0) (0,1) (1,1).
TEST_F(RoomFiling, VersionsOutsideTheBodyRules) {
  const struct {
    const char* name;
    Adesk::Int32 version;
    Adesk::Int32 index;
    bool emptyBoundary;  // version 3 with no points
    Acad::ErrorStatus status;
    std::int32_t indexAfter;
    size_t vertices;
  } cases[] = {
      {"version 0 holds nothing", 0, 0, false, Acad::eOk, -1, 0},
      {"newer version stays a proxy", 4, 12, false, Acad::eMakeMeProxy, -1, 0},
      {"no points become a triangle", 3, 12, true, Acad::eOk, 12, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordFiler out(db);
    writeHead(out, c.version, c.index);
    // Only the version 3 case writes a body: zero points, the label layer, no text style, the
    // height, an empty MText, a false flag, a QSLeader and a last false flag.
    if (c.emptyBoundary) {
      writePoints(out, {});
      out.writeBool(true);
      out.writeHardPointerId(labels);
      out.writeBool(false);
      out.writeDouble(2.5);
      AcDbMText label;
      label.dwgOutFields(&out);
      out.writeBool(false);
      QSLeader leader;
      leader.dwgOutFields(&out);
      out.writeBool(false);
    }
    elecRoom back;
    RecordFiler in(db, out.bytes());
    EXPECT_EQ(back.dwgInFields(&in), c.status);
    // Only the eOk cases go on to check the reader's position and the contents.
    if (c.status != Acad::eOk) continue;
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(back.roomIndex(), c.indexAfter);
    ASSERT_EQ(back.boundary().size(), c.vertices);
    if (c.vertices == 3) {
      EXPECT_TRUE(near(back.boundary()[0], AcGePoint2d(0, 0)));
      EXPECT_TRUE(near(back.boundary()[1], AcGePoint2d(0, 1)));
      EXPECT_TRUE(near(back.boundary()[2], AcGePoint2d(1, 1)));
    }
  }
}

// A filer whose every id read finds no object, as when a record's handles
// are not in the drawing it is read into.
class UnresolvedIds : public RecordFiler {
 public:
  using RecordFiler::RecordFiler;
  // The id is read through the base filer so the byte position still advances; it is then nulled,
  // counted, and reported as eUnknownHandle.
  Acad::ErrorStatus readHardPointerId(AcDbHardPointerId* id) override {
    const Acad::ErrorStatus es = RecordFiler::readHardPointerId(id);
    if (es != Acad::eOk) return es;
    id->setNull();
    ++unresolved;
    return Acad::eUnknownHandle;
  }
  int unresolved = 0;
};

// Each id read fails, yet reading must still succeed: the ids become null while the label text and
// the four vertices are read on to the end of the bytes. At least three ids are expected: the
// label layer, the text style and the leader layer.
TEST_F(RoomFiling, UnresolvedIdsReadAsNone) {
  auto room = fullRoom();
  RecordFiler out(db);
  ASSERT_EQ(room->dwgOutFields(&out), Acad::eOk);
  elecRoom back;
  UnresolvedIds in(db, out.bytes());
  ASSERT_EQ(back.dwgInFields(&in), Acad::eOk) << in.errorText();
  EXPECT_GE(in.unresolved, 3);
  EXPECT_TRUE(in.atEnd());
  EXPECT_TRUE(back.labelLayer().isNull());
  EXPECT_TRUE(back.labelTextStyle().isNull());
  EXPECT_TRUE(back.leaderLayer().isNull());
  EXPECT_EQ(back.label().contents(), room->label().contents());
  EXPECT_EQ(back.boundary().size(), 4u);
}

TEST_F(RoomFiling, ErasedLayersAreLeftOutExceptForUndo) {
  auto room = fullRoom();
  {
    // The layer is erased and closed when this block ends, before any record is written.
    Opened<AcDbLayerTableRecord> layer(leaders, AcDb::kForWrite);
    ASSERT_EQ(layer->erase(), Acad::eOk);
  }
  for (AcDb::FilerType type : {AcDb::kFileFiler, AcDb::kUndoFiler}) {
    RecordFiler out(db, type);
    ASSERT_EQ(room->dwgOutFields(&out), Acad::eOk);
    elecRoom back;
    RecordFiler in(db, out.bytes(), type);
    ASSERT_EQ(back.dwgInFields(&in), Acad::eOk) << in.errorText();
    // A file filer leaves out the id of the erased leader layer, so it reads back null; an undo
    // filer keeps it. The label layer is not erased and survives both.
    EXPECT_EQ(back.leaderLayer(), type == AcDb::kUndoFiler ? leaders : AcDbObjectId()) << type;
    EXPECT_EQ(back.labelLayer(), labels);
  }
}

// The last group code written is 90 with the index 12, but reading the items back leaves the room
// index at -1.
TEST_F(RoomFiling, GroupCodesCarryTheIndex) {
  auto room = fullRoom();
  qs::db::DxfItemFiler out(db);
  ASSERT_EQ(room->dxfOutFields(&out), Acad::eOk);
  ASSERT_FALSE(out.items().empty());
  EXPECT_EQ(out.items().back(), (qs::db::DxfItem{90, "12"}));
  elecRoom back;
  qs::db::DxfItemFiler in(db, out.items());
  EXPECT_EQ(back.dxfInFields(&in), Acad::eOk);
  EXPECT_EQ(back.roomIndex(), -1);  // the group codes do not restore the room
}

// The room is saved to a DXF file and read into a second database, where it is found by scanning
// every object.
TEST_F(RoomFiling, DrawingFileRoundTrip) {
  AcDbObjectId id = append(fullRoom().release());
  const auto file = dir / "saved.dxf";
  std::string error;
  ASSERT_EQ(db->saveAs(file.c_str(), &error), Acad::eOk) << error;

  // false makes an empty database with no default contents; readDwgFile then fills it from the
  // file.
  AcDbDatabase back(false);
  ASSERT_EQ(back.readDwgFile(file.c_str(), &error), Acad::eOk) << error;
  AcDbObjectId found;
  for (const AcDbObjectId& each : back.allObjectIds()) {
    AcDbObject* obj = nullptr;
    // Objects that cannot be opened are skipped, and the last room found is the one that is kept.
    if (acdbOpenAcDbObject(obj, each, AcDb::kForRead) != Acad::eOk) continue;
    if (elecRoom::cast(obj) != nullptr) found = each;
    obj->close();
  }
  ASSERT_FALSE(found.isNull());
  Opened<elecRoom> originalRoom(id);
  Opened<elecRoom> readRoom(found);
  const elecRoom* original = originalRoom.p;
  const elecRoom* read = readRoom.p;
  EXPECT_EQ(read->roomIndex(), 12);
  ASSERT_EQ(read->boundary().size(), 4u);
  EXPECT_TRUE(near(read->boundary()[2], AcGePoint2d(30, 20)));
  EXPECT_EQ(read->label().contents(), original->label().contents());
  // The label layer id is opened in the read database, and its name shows the layer came across by
  // name.
  Opened<AcDbLayerTableRecord> layer(read->labelLayer());
  EXPECT_EQ(layer->getName(), "ROOM LABELS");
  AcGePoint3d pa[3], pb[3];
  original->getLeaderPoints(pa[0], pa[1], pa[2]);
  read->getLeaderPoints(pb[0], pb[1], pb[2]);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(near(pa[i], pb[i])) << i;
  EXPECT_TRUE(read->leaderShown());
}

}  // namespace
}  // namespace roomtest
