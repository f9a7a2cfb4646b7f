// How a lighting group is kept: its record with the closed flag, the older
// layouts, a dropped group, the group-code form and a drawing file saved
// and opened again.
#include "db/dxf_items.h"
#include "db/record_filer.h"
#include "ltg_groups_fixture.h"

namespace ltgtest {
namespace {

using qs::db::RecordFiler;

class GroupFiling : public roomtest::RoomSession {
 protected:
  void SetUp() override {
    RoomSession::SetUp();
    labels = addLayer("LIGHTING GROUP LABEL");
    leaders = addLayer("LIGHTING GROUP LEADER");
    style = addSymbol(&AcDbDatabase::getTextStyleTable, new AcDbTextStyleTableRecord, "LIGHTING GROUP LABEL");
  }

  std::unique_ptr<ltgGroup> fullGroup(bool closed) {
    auto group = makeGroup({{0, 0}, {30, 0}, {30, 20}, {0, 20}}, closed, 12);
    group->setLabelLayer(labels);
    group->setLabelTextStyle(style);
    group->setTextHeight(2.5);
    group->setLeaderLayer(leaders);
    group->label().setContents("Group 12\\PDowns");
    group->label().setWidth(24.0);
    group->setLabelLocation(AcGePoint2d(50, 10));
    group->showLeader(true);
    group->setLeaderLocation(AcGePoint3d(10, 10, 0), AcGePoint3d(45, 12, 0));
    return group;
  }

  // A record up to the boundary: entity fields, version, index, closed flag
  // and points.
  void writeHead(RecordFiler& out, Adesk::Int32 version, Adesk::Int32 index, bool closed,
                 const std::vector<AcGePoint2d>& points) {
    AcDbEntity plain;
    plain.dwgOutFields(&out);
    out.writeInt32(version);
    out.writeInt32(index);
    out.writeBool(closed);
    out.writeInt32(static_cast<Adesk::Int32>(points.size()));
    for (const AcGePoint2d& p : points) out.writePoint2d(p);
  }
  // Ids, height and the MText, as every layout has them.
  void writeLabel(RecordFiler& out, const char* text) {
    out.writeBool(true);
    out.writeHardPointerId(labels);
    out.writeBool(true);
    out.writeHardPointerId(style);
    out.writeDouble(2.5);
    AcDbMText label;
    label.setContents(text);
    label.setLocation(AcGePoint3d(50, 10, 0));
    label.dwgOutFields(&out);
  }

  AcDbObjectId labels;
  AcDbObjectId leaders;
  AcDbObjectId style;
};

void expectSameGroup(const ltgGroup& a, const ltgGroup& b) {
  EXPECT_EQ(a.groupIndex(), b.groupIndex());
  EXPECT_EQ(a.closed(), b.closed());
  ASSERT_EQ(a.boundary().size(), b.boundary().size());
  for (size_t i = 0; i < a.boundary().size(); ++i) EXPECT_TRUE(near(a.boundary()[i], b.boundary()[i]));
  EXPECT_EQ(a.labelLayer(), b.labelLayer());
  EXPECT_EQ(a.labelTextStyle(), b.labelTextStyle());
  EXPECT_EQ(a.textHeight(), b.textHeight());
  EXPECT_EQ(a.label().contents(), b.label().contents());
  EXPECT_TRUE(near(a.label().location(), b.label().location()));
  EXPECT_EQ(a.leaderShown(), b.leaderShown());
  EXPECT_EQ(a.leaderLayer(), b.leaderLayer());
  AcGePoint3d pa[3], pb[3];
  a.getLeaderPoints(pa[0], pa[1], pa[2]);
  b.getLeaderPoints(pb[0], pb[1], pb[2]);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(near(pa[i], pb[i])) << i;
}

TEST_F(GroupFiling, RecordComesBackWholeOpenOrClosed) {
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed);
    auto group = fullGroup(closed);
    RecordFiler out(db);
    ASSERT_EQ(group->dwgOutFields(&out), Acad::eOk);
    ltgGroup back;
    back.setClosed(!closed);
    RecordFiler in(db, out.bytes());
    ASSERT_EQ(back.dwgInFields(&in), Acad::eOk) << in.errorText();
    EXPECT_TRUE(in.atEnd());
    expectSameGroup(*group, back);
  }
}

TEST_F(GroupFiling, AnUnassignedGroupKeepsOnlyItsIndex) {
  auto group = fullGroup(false);
  group->setGroupIndex(-1);
  RecordFiler out(db);
  ASSERT_EQ(group->dwgOutFields(&out), Acad::eOk);
  ltgGroup back;
  back.appendVertex(AcGePoint2d(1, 1));
  RecordFiler in(db, out.bytes());
  ASSERT_EQ(back.dwgInFields(&in), Acad::eOk);
  EXPECT_TRUE(in.atEnd());
  EXPECT_EQ(back.groupIndex(), -1);
  EXPECT_TRUE(back.closed());
  EXPECT_EQ(back.boundary().size(), 1u);
}

TEST_F(GroupFiling, OlderLayoutsRead) {
  const std::vector<AcGePoint2d> run = {{0, 0}, {30, 0}, {30, 20}};
  const struct {
    const char* name;
    Adesk::Int32 version;
    bool leaderShownStored;  // versions 0 and 2
    bool leaderShown;
  } cases[] = {
      {"version 0 as the current one", 0, true, true},
      {"version 1 gets the default leader", 1, false, true},
      {"version 2 hidden", 2, false, false},
      {"version 2 shown", 2, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordFiler out(db);
    writeHead(out, c.version, 12, false, run);
    writeLabel(out, "Old");
    QSLeader leader;
    leader.setPoints(AcGePoint3d(31, 11, 0), AcGePoint3d(40, 11, 0), AcGePoint3d(30, 10, 0));
    if (c.version == 0) {
      out.writeBool(c.leaderShownStored);
      leader.dwgOutFields(&out);
      out.writeBool(true);
      out.writeHardPointerId(leaders);
    } else if (c.version == 2) {
      out.writeBool(c.leaderShownStored);
      AcDbLeader old;
      old.dwgOutFields(&out);
      out.writeBool(true);
      out.writeHardPointerId(leaders);
      out.writeBool(true);
      out.writeHardPointerId(style);  // the unused id
    }
    ltgGroup back;
    RecordFiler in(db, out.bytes());
    ASSERT_EQ(back.dwgInFields(&in), Acad::eOk) << in.errorText();
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(back.groupIndex(), 12);
    EXPECT_FALSE(back.closed());
    ASSERT_EQ(back.boundary().size(), 3u);
    EXPECT_TRUE(near(back.boundary()[2], AcGePoint2d(30, 20)));
    EXPECT_EQ(back.label().contents(), "Old");
    EXPECT_EQ(back.labelLayer(), labels);
    EXPECT_EQ(back.textHeight(), 2.5);
    EXPECT_EQ(back.leaderShown(), c.leaderShown);
    EXPECT_EQ(back.leaderLayer(), c.version == 1 ? labels : leaders);
    AcGePoint3d a, k, e;
    back.getLeaderPoints(a, k, e);
    if (c.version == 0) {
      EXPECT_TRUE(near(e, AcGePoint3d(30, 10, 0)));
    } else {
      // No leader points in the record: the default leader of the open run,
      // aimed at the quarter point of its edge nearest the label.
      EXPECT_TRUE(near(e, AcGePoint3d(30, 5, 0)));
    }
  }
}

TEST_F(GroupFiling, NewerVersionsAndEmptyOutlines) {
  {
    RecordFiler out(db);
    writeHead(out, 4, 12, true, {{0, 0}});
    ltgGroup back;
    RecordFiler in(db, out.bytes());
    EXPECT_EQ(back.dwgInFields(&in), Acad::eMakeMeProxy);
  }
  // Unlike a room's, an empty stored outline stays empty.
  RecordFiler out(db);
  writeHead(out, 3, 12, true, {});
  writeLabel(out, "Empty");
  out.writeBool(false);
  QSLeader leader;
  leader.dwgOutFields(&out);
  out.writeBool(false);
  ltgGroup back;
  back.appendVertex(AcGePoint2d(1, 1));
  RecordFiler in(db, out.bytes());
  ASSERT_EQ(back.dwgInFields(&in), Acad::eOk) << in.errorText();
  EXPECT_TRUE(in.atEnd());
  EXPECT_TRUE(back.boundary().empty());
  EXPECT_EQ(back.label().contents(), "Empty");
}

TEST_F(GroupFiling, ADroppedRecordErasesTheGroupItIsReadInto) {
  const AcDbObjectId id = append(fullGroup(true).release());
  RecordFiler dropped(db, AcDb::kUndoFiler);
  AcDbEntity plain;
  plain.dwgOutFields(&dropped);
  dropped.writeInt32(3);
  dropped.writeInt32(0);
  {
    Opened<ltgGroup> group(id, AcDb::kForWrite);
    RecordFiler in(db, dropped.bytes(), AcDb::kUndoFiler);
    ASSERT_EQ(group->dwgInFields(&in), Acad::eOk);
    EXPECT_TRUE(in.atEnd());
  }
  EXPECT_TRUE(id.isErased());
}

TEST_F(GroupFiling, GroupCodesCarryIndexAndClosedFlag) {
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed);
    auto group = fullGroup(closed);
    qs::db::DxfItemFiler out(db);
    ASSERT_EQ(group->dxfOutFields(&out), Acad::eOk);
    const qs::db::DxfItems& items = out.items();
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[items.size() - 2], (qs::db::DxfItem{90, "12"}));
    EXPECT_EQ(items.back(), (qs::db::DxfItem{91, closed ? "1" : "0"}));
    ltgGroup back;
    back.setClosed(!closed);
    qs::db::DxfItemFiler in(db, out.items());
    EXPECT_EQ(back.dxfInFields(&in), Acad::eOk);
    // The group codes restore neither the index nor the flag.
    EXPECT_EQ(back.groupIndex(), -1);
    EXPECT_EQ(back.closed(), !closed);
  }
}

TEST_F(GroupFiling, DrawingFileRoundTrip) {
  const AcDbObjectId id = append(fullGroup(false).release());
  const auto file = dir / "saved.dxf";
  std::string error;
  ASSERT_EQ(db->saveAs(file.c_str(), &error), Acad::eOk) << error;

  AcDbDatabase back(false);
  ASSERT_EQ(back.readDwgFile(file.c_str(), &error), Acad::eOk) << error;
  AcDbObjectId found;
  for (const AcDbObjectId& each : back.allObjectIds()) {
    AcDbObject* obj = nullptr;
    if (acdbOpenAcDbObject(obj, each, AcDb::kForRead) != Acad::eOk) continue;
    if (ltgGroup::cast(obj) != nullptr) found = each;
    obj->close();
  }
  ASSERT_FALSE(found.isNull());
  Opened<ltgGroup> originalGroup(id);
  Opened<ltgGroup> readGroup(found);
  const ltgGroup& original = *originalGroup.p;
  const ltgGroup& read = *readGroup.p;
  EXPECT_FALSE(read.closed());
  EXPECT_EQ(read.groupIndex(), 12);
  ASSERT_EQ(read.boundary().size(), 4u);
  EXPECT_TRUE(near(read.boundary()[2], AcGePoint2d(30, 20)));
  EXPECT_EQ(read.label().contents(), original.label().contents());
  Opened<AcDbLayerTableRecord> layer(read.labelLayer());
  EXPECT_EQ(layer->getName(), "LIGHTING GROUP LABEL");
  EXPECT_TRUE(read.leaderShown());
}

}  // namespace
}  // namespace ltgtest
