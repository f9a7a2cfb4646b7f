// Lighting groups against their project rows: whether a group is still in
// the project, its geometry written to and read back from the rows (in
// project coordinates), the room it lies in, its label, and a drawing
// opened again catching up with rows edited while it was closed.
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

#include "db/record_filer.h"
#include "ed/commands.h"
#include "ltg_groups_fixture.h"

namespace ltgtest {
namespace {

using qs::db::RecordFiler;

constexpr double kTol = 1e-9;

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

::testing::AssertionResult sameRows(const std::vector<Row>& got, const std::vector<AcGePoint2d>& want) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << got.size() << " rows, " << want.size() << " wanted";
  for (size_t i = 0; i < got.size(); ++i) {
    const Row& r = got[i];
    if (r.size() != 3 || r[0] != static_cast<double>(i) || !r[1] || !r[2] || std::abs(*r[1] - want[i].x) > kTol ||
        std::abs(*r[2] - want[i].y) > kTol) {
      return ::testing::AssertionFailure() << "row " << i << ": (" << r[1].value_or(NAN) << ", " << r[2].value_or(NAN)
                                           << ") wanted (" << want[i].x << ", " << want[i].y << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult holds(const std::optional<double>& field, std::optional<double> want) {
  if (!field && !want) return ::testing::AssertionSuccess();
  if (field && want && std::abs(*field - *want) <= kTol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << (field ? std::to_string(*field) : "NULL") << " wanted "
                                       << (want ? std::to_string(*want) : "NULL");
}

class GroupInProject : public GroupProject {
 protected:
  std::string record(const ltgGroup& group) {
    RecordFiler out(db);
    EXPECT_EQ(group.dwgOutFields(&out), Acad::eOk);
    return out.bytes();
  }
  // A labelled group with its label at (200, 20).
  std::unique_ptr<ltgGroup> labelledGroup(std::vector<AcGePoint2d> outline, bool closed = true) {
    auto group = makeGroup(std::move(outline), closed);
    group->setTextHeight(2.0);
    group->label().setContents("Group 3");
    group->label().setWidth(20.0);
    group->setLabelLocation(AcGePoint2d(200, 20));
    return group;
  }
  std::string roomOfGroup(int group = 5) {
    const std::vector<std::string> v =
        column("select ixRoomL from tblLtgGroup where ixLtgGroup = " + std::to_string(group));
    return v.size() == 1 ? v[0] : "missing";
  }
  void addRooms() {
    append(roomtest::makeRoom(square(0, 0, 40), 1).release());
    append(roomtest::makeRoom(square(100, 0, 40), 2).release());
  }
};

TEST_F(GroupInProject, AGroupIsInTheProjectWhileItsRowIs) {
  const struct {
    std::int32_t index;
    bool connected;
    bool inProject;
    bool drawn;
  } cases[] = {
      {5, true, true, true},   {99, true, false, false}, {-1, true, false, true},
      {0, true, false, false}, {5, false, false, true},  {99, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.index << (c.connected ? " connected" : " disconnected"));
    if (!c.connected) qs::elec::disconnectProject(*docData->project());
    auto group = makeGroup(square(0, 0, 10), true, c.index);
    EXPECT_EQ(group->isInProject(), c.inProject);
    EXPECT_EQ(!drawn(*group).polylines.empty(), c.drawn);
    if (!c.connected) {
      ASSERT_TRUE(qs::elec::connectProject(*docData, true));
    }
  }
  // Unlike a room, a group of another project is not drawn while pasting.
  auto stranger = makeGroup(square(0, 0, 10), true, 99);
  size_t polylines = 1;
  whilePasting([&] { polylines = drawn(*stranger).polylines.size(); });
  EXPECT_EQ(polylines, 0u);
}

TEST_F(GroupInProject, AGroupWhoseRowIsGoneIsSavedAsDroppedEvenWhilePasting) {
  const struct {
    std::int32_t index;
    bool pasting;
    std::int32_t savedIndex;
    size_t vertices;
  } cases[] = {{5, false, 5, 4}, {99, false, 0, 0}, {99, true, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.index << (c.pasting ? " pasting" : ""));
    auto group = makeGroup(square(0, 0, 10), false, c.index);
    std::string bytes;
    if (c.pasting) {
      whilePasting([&] { bytes = record(*group); });
    } else {
      bytes = record(*group);
    }
    ltgGroup back;
    RecordFiler in(db, bytes);
    ASSERT_EQ(back.dwgInFields(&in), Acad::eOk) << in.errorText();
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(back.groupIndex(), c.savedIndex);
    EXPECT_EQ(back.boundary().size(), c.vertices);
    EXPECT_EQ(back.closed(), c.vertices == 0);  // the default when nothing was read
  }
}

TEST_F(GroupInProject, ADroppedGroupSavedToAFileIsErasedWhenRead) {
  append(makeGroup(square(0, 0, 10), true, 99).release());
  append(makeGroup(square(50, 0, 10), true, 5).release());
  const auto file = dir / "dropped.dxf";
  std::string error;
  ASSERT_EQ(db->saveAs(file.c_str(), &error), Acad::eOk) << error;
  AcDbDatabase back(false);
  ASSERT_EQ(back.readDwgFile(file.c_str(), &error), Acad::eOk) << error;
  std::map<std::int32_t, bool> erased;
  for (const AcDbObjectId& each : back.allObjectIds()) {
    ltgGroup* group = nullptr;
    if (acdbOpenObject(group, each, AcDb::kForRead, true) != Acad::eOk) continue;
    erased[group->groupIndex()] = group->isErased();
    group->close();
  }
  EXPECT_EQ(erased, (std::map<std::int32_t, bool>{{0, true}, {5, false}}));
}

TEST_F(GroupInProject, WritingTheGeometryRewritesTheRowsAndDeletesTheSurplus) {
  // A pentagon of 18000 square inches; without its apex a square of 14400.
  const std::vector<AcGePoint2d> pentagon = {{0, 0}, {120, 0}, {120, 120}, {60, 180}, {0, 120}};
  auto group = labelledGroup(pentagon);
  group->writeGeometryToDatabase();
  EXPECT_TRUE(sameRows(boundaryRows(), pentagon));
  EXPECT_TRUE(holds(groupField("dArea"), 125.0));

  group->removeVertex(3);
  group->writeGeometryToDatabase();
  EXPECT_TRUE(sameRows(boundaryRows(), {{0, 0}, {120, 0}, {120, 120}, {0, 120}}));
  EXPECT_TRUE(holds(groupField("dArea"), 100.0));
  // Another group's rows are its own.
  EXPECT_TRUE(sameRows(boundaryRows(6), {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));

  // A group outside the project writes nothing.
  auto stranger = labelledGroup({{7, 7}}, false);
  stranger->setGroupIndex(99);
  stranger->writeGeometryToDatabase();
  EXPECT_TRUE(rows("select * from tblLtgGroupBoundary where ixLtgGroup = 99").empty());
}

TEST_F(GroupInProject, OnceTheTableOfGroupsIsEmptiedANewGroupStillGetsAKeyOfItsOwn) {
  // Groups 5 and 6 stay in the drawing, and 6 keeps its boundary rows, while
  // every row of the table of groups goes; a new group row comes next, as
  // the companion adds it.
  execute("delete from tblLtgGroup");
  execute("insert into tblLtgGroup (sName, iNumber, bSubtractAreaFromRoom) values ('New', 7, 0)");
  const std::vector<std::string> keys = column("select ixLtgGroup from tblLtgGroup");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], "7");

  auto added = labelledGroup({{0, 0}, {30, 0}, {30, 30}});
  added->setGroupIndex(std::stoi(keys[0]));
  added->writeGeometryToDatabase();
  EXPECT_TRUE(sameRows(boundaryRows(7), {{0, 0}, {30, 0}, {30, 30}}));
  EXPECT_TRUE(sameRows(boundaryRows(6), {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
}

TEST_F(GroupInProject, TheGroupRowGetsAreaLengthLabelAndLeader) {
  const std::vector<AcGePoint2d> run = {{0, 0}, {120, 0}, {120, 90}};
  const struct {
    bool closed;
    bool leader;
    std::optional<double> length;
  } cases[] = {{true, false, std::nullopt}, {false, true, 210.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.closed ? "closed" : "open") << (c.leader ? " with leader" : ""));
    auto group = labelledGroup(run, c.closed);
    group->showLeader(c.leader);
    group->writeGeometryToDatabase();
    EXPECT_TRUE(holds(groupField("dArea"), 120.0 * 90.0 / 2.0 / 144.0));
    EXPECT_TRUE(holds(groupField("dLength"), c.length));
    EXPECT_TRUE(holds(groupField("dLabelX"), 200.0));
    EXPECT_TRUE(holds(groupField("dLabelY"), 20.0));
    const AcGePoint3d end = group->leader().endPoint();
    const AcGePoint3d kink = group->leader().middlePoint();
    const auto shown = [&](double v) { return c.leader ? std::optional<double>(v) : std::nullopt; };
    EXPECT_TRUE(holds(groupField("dLeaderEndX"), shown(end.x)));
    EXPECT_TRUE(holds(groupField("dLeaderEndY"), shown(end.y)));
    EXPECT_TRUE(holds(groupField("dLeaderKinkX"), shown(kink.x)));
    EXPECT_TRUE(holds(groupField("dLeaderKinkY"), shown(kink.y)));
  }
  // A group of two vertices has no area.
  labelledGroup({{0, 0}, {10, 0}}, false)->writeGeometryToDatabase();
  EXPECT_TRUE(holds(groupField("dArea"), std::nullopt));
}

TEST_F(GroupInProject, TogglingTheLeaderWritesItsPoints) {
  const AcDbObjectId id = append(labelledGroup(square(0, 0, 40)).release());
  for (bool shown : {true, false}) {
    {
      Opened<ltgGroup> group(id, AcDb::kForWrite);
      group->toggleLeader();
    }
    EXPECT_EQ(groupField("dLeaderEndX").has_value(), shown);
    EXPECT_EQ(groupField("dLeaderKinkY").has_value(), shown);
  }
}

TEST_F(GroupInProject, StoredPointsStayPutWhenTheAlignmentPointMovesWithTheGroup) {
  AcDbBlockTableRecord* block = new AcDbBlockTableRecord;
  const AcDbObjectId alignmentBlock = addSymbol(&AcDbDatabase::getBlockTable, block, "QS_ELEC-ALIGNMENTPOINT");
  auto* reference = new AcDbBlockReference(AcGePoint3d(100, 50, 0), alignmentBlock);
  reference->setRotation(std::numbers::pi / 2);
  const AcDbObjectId alignment = append(reference);
  docData->findAlignmentPoint();
  ASSERT_TRUE(docData->alignmentPointSet);

  // Project x runs along the drawing's y axis, project y against its x.
  const std::vector<AcGePoint2d> drawing = {{100, 50}, {100, 60}, {90, 50}, {90, 70}};
  const std::vector<AcGePoint2d> project = {{0, 0}, {10, 0}, {0, 10}, {20, 10}};
  auto group = labelledGroup(drawing, false);
  group->setLabelLocation(AcGePoint2d(110, 50));
  const AcDbObjectId id = append(group.release());
  {
    Opened<ltgGroup> opened(id);
    opened->writeGeometryToDatabase();
  }
  EXPECT_TRUE(sameRows(boundaryRows(), project));
  EXPECT_TRUE(holds(groupField("dLabelX"), 0.0));
  EXPECT_TRUE(holds(groupField("dLabelY"), -10.0));

  // The block and the group move and turn together; the rows follow once
  // the alignment point is read again.
  const AcGeMatrix3d move = AcGeMatrix3d::translation(AcGeVector3d(30, -20, 0)) *
                            AcGeMatrix3d::rotation(0.5, AcGeVector3d::kZAxis, AcGePoint3d(7, 3, 0));
  for (const AcDbObjectId& each : {alignment, id}) {
    Opened<AcDbEntity> entity(each, AcDb::kForWrite);
    ASSERT_EQ(entity->transformBy(move), Acad::eOk);
  }
  EXPECT_FALSE(sameRows(boundaryRows(), project));  // written with the old point
  docData->findAlignmentPoint();
  EXPECT_NEAR(docData->alignmentAngle, std::numbers::pi / 2 + 0.5, kTol);
  {
    Opened<ltgGroup> opened(id);
    opened->writeGeometryToDatabase();
  }
  EXPECT_TRUE(sameRows(boundaryRows(), project));
  EXPECT_TRUE(holds(groupField("dLabelX"), 0.0));
  EXPECT_TRUE(holds(groupField("dLabelY"), -10.0));
}

TEST_F(GroupInProject, TheRoomIsTheFirstHoldingAnyVertex) {
  addRooms();
  const struct {
    const char* name;
    std::vector<AcGePoint2d> points;
    const char* room;
  } cases[] = {
      {"in no room", {{200, 0}, {240, 0}, {240, 40}}, "NULL"},
      {"one vertex in room 2", {{200, 20}, {120, 20}, {200, 60}}, "2"},
      {"vertices in both rooms: the first room drawn", {{120, 20}, {20, 20}, {60, 60}}, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    execute("update tblLtgGroup set ixRoomL = 2 where ixLtgGroup = 5");
    if (std::string(c.room) == "2") execute("update tblLtgGroup set ixRoomL = NULL where ixLtgGroup = 5");
    makeGroup(c.points, false)->assignRoom();
    EXPECT_EQ(roomOfGroup(), c.room);
  }
}

TEST_F(GroupInProject, EditingTheOutlineWritesItBackAndAssignsTheRoom) {
  addRooms();
  // A triangle right of room 1; each edit brings vertex 0 into the room.
  const std::vector<AcGePoint2d> triangle = {{50, 20}, {90, 20}, {90, 60}};
  const AcGeVector3d intoRoom1(-30, 0, 0);
  const struct {
    const char* name;
    std::function<Acad::ErrorStatus(ltgGroup&)> edit;
    std::vector<AcGePoint2d> after;
  } cases[] = {
      {"grip",
       [&](ltgGroup& g) {
         AcDbIntArray i;
         i.append(1);
         return g.moveGripPointsAt(i, intoRoom1);
       },
       {{20, 20}, {90, 20}, {90, 60}}},
      {"stretch",
       [&](ltgGroup& g) {
         AcDbIntArray i;
         i.append(1);
         return g.moveStretchPointsAt(i, intoRoom1);
       },
       {{20, 20}, {90, 20}, {90, 60}}},
      {"transform",
       [&](ltgGroup& g) { return g.transformBy(AcGeMatrix3d::translation(intoRoom1)); },
       {{20, 20}, {60, 20}, {60, 60}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AcDbObjectId id = append(labelledGroup(triangle, false).release());
    {
      Opened<ltgGroup> group(id, AcDb::kForWrite);
      group->writeGeometryToDatabase();
      group->assignRoom();
    }
    ASSERT_EQ(roomOfGroup(), "NULL");
    {
      Opened<ltgGroup> group(id, AcDb::kForWrite);
      ASSERT_EQ(c.edit(*group.p), Acad::eOk);
    }
    EXPECT_TRUE(sameRows(boundaryRows(), c.after));
    EXPECT_EQ(roomOfGroup(), "1");
    Opened<ltgGroup> group(id, AcDb::kForWrite);
    ASSERT_EQ(group->erase(), Acad::eOk);
  }
}

TEST_F(GroupInProject, LabelShowsTheRowsSetFieldsOnly) {
  const struct {
    const char* name;
    const char* row;
    resbuf* layout;
    double width;
    const char* contents;
  } cases[] = {
      {"every field set",
       "update tblLtgGroup set sIlluminanceCategory = 'D', dArea = 1234.5678, dLength = 120, dHeight = 96,"
       " dMountingHeight = 102, dThrowDistance = 30.4, dLightingPowerDensity = 1234.567 where ixLtgGroup = 5",
       acutBuildList(RTSTR, "GROUP", RTREAL, 48.0, RTSTR, "Name", RTSTR, "Group:", RTSTR, "ID", RTSTR, "ID", RTSTR,
                     "IC", RTSTR, "IC:", RTSTR, "Horizontal Area", RTSTR, "HA", RTSTR, "Vertical Area", RTSTR, "VA",
                     RTSTR, "Length", RTSTR, "L", RTSTR, "Mounting Height", RTSTR, "MH", RTSTR, "Throw Distance", RTSTR,
                     "TD", RTSTR, "LPD", RTSTR, "LPD", RTSTR, "Bogus", RTSTR, "X:", RTSHORT, 5, 0),
       48.0,
       "Group: Open office\\PID 3\\PIC: D\\PHA 1,234.6 sf\\PVA 80.0 sf\\PL 10'\\PMH 8'-6\"\\PTD 2'-6\"\\PLPD "
       "1,234.57"},
      {"null fields add nothing", "update tblLtgGroup set dLength = 120 where ixLtgGroup = 5",
       acutBuildList(RTSTR, "GROUP", RTSTR, "IC", RTSTR, "IC:", RTSTR, "Vertical Area", RTSTR, "VA", RTSTR, "Length",
                     RTSTR, "L", RTSTR, "LPD", RTSTR, "LPD", RTSTR, "ID", RTSTR, "#", 0),
       10000.0, "L 10'\\P# 3"},
      {"only null fields", "update tblLtgGroup set dHeight = 96 where ixLtgGroup = 5",
       acutBuildList(RTSTR, "GROUP", RTSTR, "Vertical Area", RTSTR, "VA", RTSTR, "Throw Distance", RTSTR, "TD", 0),
       10000.0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    execute(
        "update tblLtgGroup set sIlluminanceCategory = NULL, dArea = NULL, dLength = NULL, dHeight = NULL,"
        " dMountingHeight = NULL, dThrowDistance = NULL, dLightingPowerDensity = NULL where ixLtgGroup = 5");
    execute(c.row);
    auto group = labelledGroup(square(0, 0, 40));
    group->showLeader(true);
    group->setLeaderLocation(AcGePoint3d(10, 10, 0), AcGePoint3d(150, 30, 0));
    group->updateLabel(c.layout);
    acutRelRb(c.layout);
    EXPECT_EQ(group->label().contents(), c.contents);
    EXPECT_EQ(group->label().width(), c.width);
    EXPECT_TRUE(roomtest::leaderAligned(*group));
  }
}

TEST_F(GroupInProject, AGroupOutsideTheProjectKeepsItsLabel) {
  auto group = labelledGroup(square(0, 0, 40));
  group->setGroupIndex(99);
  resbuf* layout = acutBuildList(RTSTR, "GROUP", RTREAL, 30.0, RTSTR, "Name", RTSTR, "Group:", 0);
  group->updateLabel(layout);
  acutRelRb(layout);
  EXPECT_EQ(group->label().contents(), "Group 3");
  EXPECT_EQ(group->label().width(), 20.0);
}

// --- reloading --------------------------------------------------------------------------------

class GroupReload : public GroupInProject {
 protected:
  void SetUp() override {
    GroupInProject::SetUp();
    // Project coordinates turned a quarter about (100, 50): a stored (x, y)
    // is drawn at (100 - y, 50 + x).
    setAlignment(AcGePoint2d(100, 50), std::numbers::pi / 2);
    append(roomtest::makeRoom(square(200, 0, 40), 2).release());
  }
  static AcGePoint2d inDrawing(double x, double y) { return {100 - y, 50 + x}; }

  // A group of four vertices whose rows match it, with the label at
  // project (0, 0) and the leader shown.
  AcDbObjectId storedGroup() {
    auto group = labelledGroup({inDrawing(0, 0), inDrawing(40, 0), inDrawing(40, 40), inDrawing(0, 40)});
    group->setLabelLocation(inDrawing(0, 0));
    group->showLeader(true);
    const AcDbObjectId id = append(group.release());
    Opened<ltgGroup> opened(id);
    opened->writeGeometryToDatabase();
    opened->assignRoom();
    return id;
  }
};

TEST_F(GroupReload, RowsEditedElsewhereComeBack) {
  const std::string moveVertex1 =
      "update tblLtgGroupBoundary set dX = -30, dY = -120 where ixLtgGroup = 5 and iNumber = 1";
  const std::vector<AcGePoint2d> stored = {inDrawing(0, 0), inDrawing(40, 0), inDrawing(40, 40), inDrawing(0, 40)};
  struct Leader {
    AcGePoint2d end;  // project coordinates
    AcGePoint2d kink;
  };
  const struct {
    const char* name;
    std::vector<std::string> edits;
    std::vector<AcGePoint2d> boundary;
    AcGePoint2d label;
    bool leaderShown;
    std::optional<Leader> leader;  // the rows' leader, when edited
    const char* room;
  } cases[] = {
      {"nothing changed", {}, stored, inDrawing(0, 0), true, std::nullopt, "NULL"},
      {"a vertex moved into a room, the last one dropped, label and leader moved",
       {moveVertex1, "delete from tblLtgGroupBoundary where ixLtgGroup = 5 and iNumber = 3",
        "update tblLtgGroup set dLabelX = 10, dLabelY = -20, dLeaderEndX = 5, dLeaderEndY = -5, dLeaderKinkX = 30,"
        " dLeaderKinkY = -15 where ixLtgGroup = 5"},
       {inDrawing(0, 0), inDrawing(-30, -120), inDrawing(40, 40)},
       inDrawing(10, -20),
       true,
       Leader{{5, -5}, {30, -15}},
       "2"},
      {"vertices added",
       {"insert into tblLtgGroupBoundary (ixLtgGroup, iNumber, dX, dY) values (5, 4, 20, 60), (5, 5, -10, 50)"},
       {stored[0], stored[1], stored[2], stored[3], inDrawing(20, 60), inDrawing(-10, 50)},
       inDrawing(0, 0),
       true,
       std::nullopt,
       "NULL"},
      {"a leader field null hides the leader",
       {"update tblLtgGroup set dLeaderKinkY = NULL where ixLtgGroup = 5"},
       stored,
       inDrawing(0, 0),
       false,
       std::nullopt,
       "NULL"},
      {"no first row: nothing is reloaded",
       {moveVertex1, "delete from tblLtgGroupBoundary where ixLtgGroup = 5 and iNumber = 0",
        "update tblLtgGroup set dLeaderKinkY = NULL where ixLtgGroup = 5"},
       stored,
       inDrawing(0, 0),
       true,
       std::nullopt,
       "NULL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    execute("delete from tblLtgGroupBoundary where ixLtgGroup = 5");
    const AcDbObjectId id = storedGroup();
    for (const std::string& sql : c.edits) execute(sql);
    {
      Opened<ltgGroup> group(id, AcDb::kForWrite);
      group->reloadFromDatabase();
      ASSERT_EQ(group->boundary().size(), c.boundary.size());
      for (size_t i = 0; i < c.boundary.size(); ++i) EXPECT_TRUE(near(group->boundary()[i], c.boundary[i])) << i;
      EXPECT_TRUE(near(group->label().location().convert2d(), c.label));
      EXPECT_EQ(group->leaderShown(), c.leaderShown);
      if (c.leader) {
        AcGePoint3d a, k, e;
        group->getLeaderPoints(a, k, e);
        EXPECT_TRUE(near(e.convert2d(), inDrawing(c.leader->end.x, c.leader->end.y)));
        EXPECT_TRUE(roomtest::leaderAligned(*group.p));
        // Aligning squares the kink to the label in one coordinate only.
        const AcGePoint2d kink = inDrawing(c.leader->kink.x, c.leader->kink.y);
        EXPECT_TRUE(std::abs(k.x - kink.x) < kTol || std::abs(k.y - kink.y) < kTol);
      }
      ASSERT_EQ(group->erase(), Acad::eOk);
    }
    EXPECT_EQ(roomOfGroup(), c.room);
  }
}

TEST_F(GroupReload, ADrawingOpenedAgainCatchesUpWithItsRows) {
  // The drawing keeps its alignment point in a block, found again on opening.
  AcDbBlockTableRecord* block = new AcDbBlockTableRecord;
  const AcDbObjectId alignmentBlock = addSymbol(&AcDbDatabase::getBlockTable, block, "QS_ELEC-ALIGNMENTPOINT");
  auto* reference = new AcDbBlockReference(AcGePoint3d(100, 50, 0), alignmentBlock);
  reference->setRotation(std::numbers::pi / 2);
  append(reference);
  storedGroup();
  // A second drawing of the folder keeps the project connected.
  AcApDocument* other = open("b.dxf");
  const auto file = dir / "a.dxf";
  std::string error;
  ASSERT_TRUE(host().documents().saveDocumentAs(doc, file.string(), error)) << error;
  host().documents().closeDocument(doc);
  doc = nullptr;
  docData = qs::elec::application()->currentDocData();
  ASSERT_EQ(docData->database(), other->database());

  execute("update tblLtgGroupBoundary set dX = 60, dY = -120 where ixLtgGroup = 5 and iNumber = 1");
  execute("update tblLtgGroup set dLabelX = 10, dLabelY = -20 where ixLtgGroup = 5");

  doc = open("a.dxf");
  db = doc->database();
  ASSERT_NE(db, other->database());
  std::vector<AcDbObjectId> groups;
  for (const AcDbObjectId& each : db->allObjectIds()) {
    ltgGroup* group = nullptr;
    if (acdbOpenObject(group, each, AcDb::kForRead) != Acad::eOk) continue;
    groups.push_back(each);
    group->close();
  }
  ASSERT_EQ(groups.size(), 1u);
  Opened<ltgGroup> reopened(groups[0]);
  const ltgGroup& group = *reopened.p;
  ASSERT_EQ(group.boundary().size(), 4u);
  EXPECT_TRUE(near(group.boundary()[1], inDrawing(60, -120), kTol));
  EXPECT_TRUE(near(group.boundary()[2], inDrawing(40, 40), kTol));
  EXPECT_TRUE(near(group.label().location().convert2d(), inDrawing(10, -20), kTol));
}

}  // namespace
}  // namespace ltgtest
