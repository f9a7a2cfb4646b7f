// Rooms against their project database: whether a room is still in the
// project (drawing and saving depend on it), the label built from the room's
// row, and the links between rooms and the devices inside them.
#include <functional>

#include "db/record_filer.h"
#include "ed/commands.h"
#include "rooms_fixture.h"

namespace roomtest {
namespace {

using qs::db::RecordFiler;

// Two rooms of one room type; the second has no description of its own.
const char* const kRooms =
    "INSERT INTO tblRoomS (ixRoomS, sDescription) VALUES (4, 'Office');"
    "INSERT INTO tblRoomL (ixRoomL, ixRoomS, sNumber, sDescription, dPerimeter, dArea) VALUES"
    " (1, 4, '101', 'Lab', 150, 1234.56),"
    " (2, 4, '102', NULL, 144, 99.94);";

// Runs fn inside a command named PASTECLIP, as a paste from the clipboard does.
void whilePasting(const std::function<void()>& fn) {
  auto& commands = qs::ed::CommandRegistry::instance();
  ASSERT_FALSE(commands.has("PASTECLIP"));
  commands.add("PASTECLIP", [&] {
    fn();
    return qs::ed::CommandStatus::Done;
  });
  commands.run("PASTECLIP");
  commands.remove("PASTECLIP");
}

class RoomInProject : public RoomProject {
 protected:
  std::string projectRows() const override { return kRooms; }
  std::string record(const elecRoom& room, AcDb::FilerType type = AcDb::kFileFiler) {
    RecordFiler out(db, type);
    EXPECT_EQ(room.dwgOutFields(&out), Acad::eOk);
    return out.bytes();
  }
};

TEST_F(RoomInProject, ARoomIsInTheProjectWhileItsRowIs) {
  const struct {
    std::int32_t index;
    bool connected;
    bool inProject;
    bool drawn;
  } cases[] = {
      {1, true, true, true}, {2, true, true, true}, {99, true, false, false}, {-1, true, false, true},
      {0, true, false, false}, {1, false, false, true}, {99, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.index << (c.connected ? " connected" : " disconnected"));
    if (!c.connected) qs::elec::disconnectProject(*docData->project());
    auto room = makeRoom(square(0, 0, 10), c.index);
    EXPECT_EQ(room->isInProject(), c.inProject);
    EXPECT_EQ(!drawn(*room).polylines.empty(), c.drawn);
    if (!c.connected) {
      ASSERT_TRUE(qs::elec::connectProject(*docData, true));
    }
  }
  // While pasting, a room of another project is drawn.
  auto stranger = makeRoom(square(0, 0, 10), 99);
  size_t polylines = 0;
  whilePasting([&] { polylines = drawn(*stranger).polylines.size(); });
  EXPECT_GT(polylines, 0u);
}

TEST_F(RoomInProject, ARoomWhoseRowIsGoneIsSavedAsDropped) {
  const struct {
    std::int32_t index;
    bool pasting;
    std::int32_t savedIndex;
    size_t vertices;
  } cases[] = {{1, false, 1, 4}, {99, false, 0, 0}, {99, true, 99, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.index << (c.pasting ? " pasting" : ""));
    auto room = makeRoom(square(0, 0, 10), c.index);
    std::string bytes;
    if (c.pasting) {
      whilePasting([&] { bytes = record(*room); });
    } else {
      bytes = record(*room);
    }
    elecRoom back;
    RecordFiler in(db, bytes);
    ASSERT_EQ(back.dwgInFields(&in), Acad::eOk) << in.errorText();
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(back.roomIndex(), c.savedIndex);
    EXPECT_EQ(back.boundary().size(), c.vertices);
  }
}

TEST_F(RoomInProject, ADroppedRecordErasesTheRoomItIsReadInto) {
  const AcDbObjectId id = append(makeRoom(square(0, 0, 10), 1).release());
  const std::string dropped = record(*makeRoom(square(0, 0, 10), 99), AcDb::kUndoFiler);
  {
    Opened<elecRoom> room(id, AcDb::kForWrite);
    RecordFiler in(db, dropped, AcDb::kUndoFiler);
    ASSERT_EQ(room->dwgInFields(&in), Acad::eOk);
  }
  EXPECT_TRUE(id.isErased());
}

TEST_F(RoomInProject, ADroppedRoomSavedToAFileDrawsNothingWhenOpened) {
  append(makeRoom(square(0, 0, 10), 99).release());
  const auto file = dir / "dropped.dxf";
  std::string error;
  ASSERT_EQ(db->saveAs(file.c_str(), &error), Acad::eOk) << error;
  AcDbDatabase back(false);
  ASSERT_EQ(back.readDwgFile(file.c_str(), &error), Acad::eOk) << error;
  int rooms = 0;
  for (const AcDbObjectId& each : back.allObjectIds()) {
    elecRoom* room = nullptr;
    if (acdbOpenObject(room, each, AcDb::kForRead, true) != Acad::eOk) continue;
    ++rooms;
    EXPECT_EQ(room->roomIndex(), 0);
    EXPECT_TRUE(room->boundary().empty());
    Recorder r(&back);
    room->worldDraw(&r);
    EXPECT_TRUE(r.polylines.empty());
    EXPECT_TRUE(r.entities.empty());
    room->close();
  }
  EXPECT_EQ(rooms, 1);
}

TEST_F(RoomInProject, LabelShowsTheRoomsRow) {
  const struct {
    const char* name;
    std::int32_t index;
    resbuf* layout;
    double width;
    const char* contents;
  } cases[] = {
      {"all fields with a width", 1,
       acutBuildList(RTSTR, "ROOM", RTREAL, 48.0, RTSTR, "Number", RTSTR, "Room", RTSTR, "Type", RTSTR, "Type:", RTSTR,
                     "Area", RTSTR, "Area:", RTSTR, "Perimeter", RTSTR, "Perim:", RTSTR, "IC", RTSTR, "IC:", RTSTR,
                     "Bogus", RTSTR, "X:", RTSHORT, 5, RTSTR, "CU", 0),
       48.0, "Room 101\\PType: Lab\\PArea: 1234.6 sf\\PPerim: 12'-6\"\\PIC: \\PX: "},
      {"no width, the type's description", 2,
       acutBuildList(RTSTR, "ROOM", RTSTR, "Number", RTSTR, "No.", RTSTR, "Type", RTSTR, "Type:", RTSTR, "Area", RTSTR,
                     "", RTSTR, "Perimeter", RTSTR, "P:", 0),
       10000.0, "No. 102\\PType: Office\\P 99.9 sf\\PP: 12'"},
      {"lighting fields of a room without fixtures", 1,
       acutBuildList(RTSTR, "ROOM", RTLONG, 100000, RTSTR, "LPD Allowed", RTSTR, "LPD", RTSTR, "RCR", RTSTR, "RCR", RTSTR,
                     "FC Desired", RTSTR, "FC", RTSTR, "FC Actual", RTSTR, "FC", RTSTR, "LPD Actual", RTSTR, "A", 0),
       100000.0, "LPD 0.0000\\PRCR 0.00\\PFC 0.00\\PFC 0.0\\PA 0.000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto room = makeRoom(square(0, 0, 40), c.index);
    room->setTextHeight(2.0);
    room->setLabelLocation(AcGePoint2d(60, 20));
    room->showLeader(true);
    room->setLeaderLocation(AcGePoint3d(10, 10, 0), AcGePoint3d(40, 30, 0));
    room->label().setContents("old");
    room->updateLabel(c.layout);
    acutRelRb(c.layout);
    EXPECT_EQ(room->label().contents(), c.contents);
    EXPECT_EQ(room->label().width(), c.width);
    EXPECT_TRUE(leaderAligned(*room));
    AcGePoint3d a, k, e;
    room->getLeaderPoints(a, k, e);
    EXPECT_TRUE(near(a.convert2d(), room->attachmentNearest(k.convert2d())));
  }
}

TEST_F(RoomInProject, ARoomOutsideTheProjectOnlyRealignsItsLeader) {
  auto room = makeRoom(square(0, 0, 40), 99);
  room->setTextHeight(2.0);
  room->label().setContents("kept");
  room->label().setWidth(40.0);
  room->setLabelLocation(AcGePoint2d(60, 20));
  room->showLeader(true);
  room->setLeaderLocation(AcGePoint3d(10, 10, 0), AcGePoint3d(40, 30, 0));
  // A taller label leaves the leader off its frame.
  room->label().setContents("kept\\Pa second line");
  room->label().setWidth(20.0);
  ASSERT_FALSE(leaderAligned(*room));
  resbuf* layout = acutBuildList(RTSTR, "ROOM", RTSTR, "Number", RTSTR, "No.", 0);
  room->updateLabel(layout);
  acutRelRb(layout);
  EXPECT_EQ(room->label().contents(), "kept\\Pa second line");
  EXPECT_EQ(room->label().width(), 20.0);
  EXPECT_TRUE(leaderAligned(*room));
}

// --- devices -------------------------------------------------------------------------------

const char* const kDevices =
    "INSERT INTO tblRoomS (ixRoomS, sDescription) VALUES (4, 'Office');"
    "INSERT INTO tblRoomL (ixRoomL, ixRoomS, sNumber) VALUES (1, 4, '101'), (2, 4, '102');"
    "INSERT INTO tblLtgL (ixLtgL, ixRoomL, sDrawing, iAlignmentPointNumber) VALUES"
    " (5, NULL, 'o''hara.dxf', 3), (6, NULL, 'o''hara.dxf', 3), (8, NULL, 'o''hara.dxf', 3),"
    " (11, 1, 'o''hara.dxf', 3), (12, 1, 'other.dxf', 3), (13, 1, 'o''hara.dxf', 4), (14, 2, 'o''hara.dxf', 3);"
    "INSERT INTO tblRecL (ixRecL, ixRoomL, sDrawing, iAlignmentPointNumber) VALUES (7, NULL, 'o''hara.dxf', 3);"
    "INSERT INTO tblEquL (ixEquL, ixRoomL, sDrawing, iAlignmentPointNumber) VALUES (3, NULL, 'o''hara.dxf', 3);"
    "INSERT INTO tblSwitch (ixSwitch, ixRoomL, sDrawing, iAlignmentPointNumber) VALUES"
    " (9, NULL, 'o''hara.dxf', 3), (31, 1, 'o''hara.dxf', 3);"
    "INSERT INTO tblPanel (ixPanel, ixRoomL) VALUES (21, 1), (22, 1);"
    "INSERT INTO tblPanelInsertion (ixPanelInsertion, ixPanel, sDrawing, iAlignmentPointNumber) VALUES"
    " (1, 21, 'o''hara.dxf', 3), (2, 22, 'other.dxf', 3);";

class RoomDevices : public RoomProject {
 protected:
  std::string drawingName() const override { return "o'hara.dxf"; }
  std::string projectRows() const override { return kDevices; }
  void SetUp() override {
    RoomProject::SetUp();
    AcDbRegAppTableRecord* app = new AcDbRegAppTableRecord;
    addSymbol(&AcDbDatabase::getRegAppTable, app, "QUILLON");
    AcDbBlockTableRecord* block = new AcDbBlockTableRecord;
    device = addSymbol(&AcDbDatabase::getBlockTable, block, "DEV");
  }

  // A device block at pos, optionally with a CON_CENTER attribute aligned
  // at centre, carrying the key/value pairs.
  AcDbObjectId addDevice(const AcGePoint3d& pos, const AcGePoint3d* centre, std::vector<std::string> pairs) {
    auto* ref = new AcDbBlockReference(pos, device);
    if (centre != nullptr) {
      auto* mark = new AcDbAttribute(pos, "", "CON_CENTER");
      mark->setAlignmentPoint(*centre);
      EXPECT_EQ(ref->appendAttribute(mark), Acad::eOk);
    }
    const AcDbObjectId id = append(ref);
    resbuf* xdata = acutBuildList(1001, "QUILLON", 0);
    resbuf* tail = xdata;
    for (const std::string& item : pairs) {
      tail->rbnext = acutBuildList(1000, item.c_str(), 0);
      tail = tail->rbnext;
    }
    {
      Opened<AcDbBlockReference> opened(id, AcDb::kForWrite);
      EXPECT_EQ(opened->setXData(xdata), Acad::eOk);
    }
    acutRelRb(xdata);
    return id;
  }
  // The companion's alignment point number for a point: answer, and where
  // it was asked about is kept in *roomPoint*.
  void companionAnswers(const std::string& answer) {
    ASSERT_EQ(eval(doc, "(defun util-alignmentPoint-getNumberFromPoint (p) (setq *roomPoint* p) " + answer + ")")
                  .rfind("error", 0),
              std::string::npos);
  }
  std::string roomOf(const std::string& table, int row) {
    const std::vector<std::string> v =
        column("select ixRoomL from tbl" + table + " where ix" + table + " = " + std::to_string(row));
    return v.size() == 1 ? v[0] : "missing";
  }

  AcDbObjectId device;
};

TEST_F(RoomDevices, DevicesInsideGetTheRoom) {
  companionAnswers("3");
  const AcGePoint3d inside(10, 30, 0);
  const AcGePoint3d outside(200, 0, 0);
  addDevice({5, 5, 0}, nullptr, {"LIGHT", "YES", "ixLtgL", "5", "RECEPTACLE", "YES", "ixRecL", "7"});
  addDevice({100, 100, 0}, &inside, {"EQUIPMENT", "YES", "ixEquL", "3"});
  addDevice({20, 20, 0}, &outside, {"LIGHT", "YES", "ixLtgL", "6"});
  addDevice({30, 5, 0}, nullptr, {"LIGHT", "NO", "ixLtgL", "8"});
  addDevice({-5, -5, 0}, nullptr, {"SWITCH", "YES", "ixSwitch", "9"});
  auto room = makeRoom(square(0, 0, 40), 2);
  room->linkDevices();
  const struct {
    const char* table;
    int row;
    const char* room;
  } expected[] = {
      {"LtgL", 5, "2"}, {"RecL", 7, "2"},      {"EquL", 3, "2"},  {"LtgL", 6, "NULL"},
      {"LtgL", 8, "NULL"}, {"Switch", 9, "NULL"}, {"LtgL", 14, "NULL"},
  };
  for (const auto& c : expected) EXPECT_EQ(roomOf(c.table, c.row), c.room) << c.table << " " << c.row;
  // Linking first unlinked the room's devices of this drawing (row 14).
  EXPECT_EQ(eval(doc, "*roomPoint*"), "(0.0 0.0)");
}

TEST_F(RoomDevices, UnlinkingClearsThisDrawingsDevicesAtTheRoomsAlignmentPoint) {
  const struct {
    const char* answer;
    bool cleared;
  } cases[] = {{"3", true}, {"nil", false}, {"3.0", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    companionAnswers(c.answer);
    execute("update tblLtgL set ixRoomL = 1 where ixLtgL in (11, 12, 13)");
    execute("update tblSwitch set ixRoomL = 1 where ixSwitch = 31");
    execute("update tblPanel set ixRoomL = 1 where ixPanel in (21, 22)");
    auto room = makeRoom(square(2, 4, 40), 1);
    room->unlinkDevices();
    EXPECT_EQ(eval(doc, "*roomPoint*"), "(2.0 4.0)");
    const struct {
      const char* table;
      int row;
      const char* room;  // when cleared
    } rows[] = {
        {"LtgL", 11, "NULL"}, {"LtgL", 12, "1"}, {"LtgL", 13, "1"}, {"LtgL", 14, "2"},
        {"Switch", 31, "NULL"}, {"Panel", 21, "NULL"}, {"Panel", 22, "1"},
    };
    for (const auto& r : rows) {
      const std::string want = c.cleared ? r.room : (r.row == 14 ? "2" : "1");
      EXPECT_EQ(roomOf(r.table, r.row), want) << r.table << " " << r.row;
    }
  }
}

TEST_F(RoomDevices, ErasingUnlinksAndUnerasingLinksAgain) {
  companionAnswers("3");
  addDevice({5, 5, 0}, nullptr, {"LIGHT", "YES", "ixLtgL", "5"});
  for (std::int32_t index : {1, 0, -1}) {
    SCOPED_TRACE(index);
    execute("update tblLtgL set ixRoomL = 1 where ixLtgL = 5");
    const AcDbObjectId id = append(makeRoom(square(0, 0, 40), index).release());
    {
      Opened<elecRoom> room(id, AcDb::kForWrite);
      ASSERT_EQ(room->erase(), Acad::eOk);
    }
    EXPECT_EQ(roomOf("LtgL", 5), index == 1 ? "NULL" : "1");
    execute("update tblLtgL set ixRoomL = 2 where ixLtgL = 5");
    {
      Opened<elecRoom> room(id, AcDb::kForWrite, true);
      ASSERT_EQ(room->erase(false), Acad::eOk);
    }
    EXPECT_EQ(roomOf("LtgL", 5), index == 1 ? "1" : "2");
  }
}

}  // namespace
}  // namespace roomtest
