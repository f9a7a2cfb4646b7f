// The room's geometry: its label frame, leader, grips, stretching,
// transforms, drawing, snaps, the inside test and the area.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "rooms_fixture.h"

namespace roomtest {
namespace {

// Adds nothing to the session; every test builds its own rooms.
class RoomGeometry : public RoomSession {};

// A room on a 40 x 40 square with a two-line label at (100, 0), 2 units high.
std::unique_ptr<elecRoom> labelledRoom() {
  // square(0, 0, 40) gives the corners (0,0) (40,0) (40,40) (0,40) in that order, and the later
  // grip, drag and snap expectations depend on that order.
  auto room = makeRoom(square(0, 0, 40));
  room->setTextHeight(2.0);
  room->label().setContents("Room 101\\PLab");
  room->label().setWidth(30.0);
  room->setLabelLocation(AcGePoint2d(100, 0));
  return room;
}

// Keeps only the grip points; the modes and ids are filled but never checked.
std::vector<AcGePoint3d> grips(const elecRoom& room) {
  AcGePoint3dArray points;
  AcDbIntArray modes;
  AcDbIntArray ids;
  EXPECT_EQ(room.getGripPoints(points, modes, ids), Acad::eOk);
  return std::vector<AcGePoint3d>(points.begin(), points.end());
}

AcGePoint3d at(double x, double y) { return {x, y, 0.0}; }

// A width of 10000 is treated as no fixed width, so the frame uses the text's actual width. The
// frame starts 1 unit left of and above the label location, is w + 2 wide and h + 2 high, and
// repeats its first point to close; with width 30 its right side is at 99 + 32 = 131. The label
// location is the text's top-left corner, so the centre is (100 + w/2, -h/2). The side midpoints
// are right, top, left and bottom, each 1 unit beyond the text.
TEST_F(RoomGeometry, FrameUsesTheFixedWidthOrTheActualOne) {
  for (double width : {30.0, 10000.0}) {
    SCOPED_TRACE(width);
    auto room = labelledRoom();
    room->label().setWidth(width);
    const double w = width == 10000.0 ? room->label().actualWidth() : width;
    const double h = room->label().actualHeight();
    ASSERT_GT(h, 2.0);  // two lines
    if (width == 10000.0) {
      ASSERT_GT(w, 0.0);
      ASSERT_LT(w, 100.0);
    }
    const std::vector<AcGePoint2d> frame = room->labelFrame();
    ASSERT_EQ(frame.size(), 5u);
    EXPECT_TRUE(near(frame[0], AcGePoint2d(99, 1)));
    EXPECT_TRUE(near(frame[1], AcGePoint2d(99 + w + 2, 1)));
    EXPECT_TRUE(near(frame[2], AcGePoint2d(99 + w + 2, 1 - (h + 2))));
    EXPECT_TRUE(near(frame[3], AcGePoint2d(99, 1 - (h + 2))));
    EXPECT_TRUE(near(frame[4], frame[0]));
    EXPECT_TRUE(near(room->labelGripPoint(), at(99, 1)));
    const AcGePoint2d g(100 + w / 2, -h / 2);
    EXPECT_TRUE(near(room->labelCentre(), g));
    const std::vector<AcGePoint2d> sides = room->sideMidpoints();
    ASSERT_EQ(sides.size(), 4u);
    EXPECT_TRUE(near(sides[0], g + AcGeVector2d(w / 2 + 1, 0)));
    EXPECT_TRUE(near(sides[1], g + AcGeVector2d(0, h / 2 + 1)));
    EXPECT_TRUE(near(sides[2], g - AcGeVector2d(w / 2 + 1, 0)));
    EXPECT_TRUE(near(sides[3], g - AcGeVector2d(0, h / 2 + 1)));
  }
}

// Grip order: the label, then the leader's end and middle points when the leader is shown, then
// the four vertices, then the closing edge's midpoint (0,20), then the midpoints of edges 0-1, 1-2
// and 2-3. There is one stretch point per grip.
TEST_F(RoomGeometry, GripsComeLabelLeaderVerticesClosingThenEdgeMidpoints) {
  for (bool leader : {false, true}) {
    SCOPED_TRACE(leader);
    auto room = labelledRoom();
    room->showLeader(leader);
    std::vector<AcGePoint3d> expected = {room->labelGripPoint()};
    if (leader) {
      expected.push_back(room->leader().endPoint());
      expected.push_back(room->leader().middlePoint());
    }
    for (const AcGePoint3d& p : {at(0, 0), at(40, 0), at(40, 40), at(0, 40), at(0, 20), at(20, 0), at(40, 20),
                                 at(20, 40)}) {
      expected.push_back(p);
    }
    const std::vector<AcGePoint3d> got = grips(*room);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(near(got[i], expected[i])) << i;
    AcGePoint3dArray stretch;
    ASSERT_EQ(room->getStretchPoints(stretch), Acad::eOk);
    EXPECT_EQ(stretch.length(), static_cast<int>(expected.size()));
  }
}

// Without a leader, grip 0 is the label, grips 1 to 4 are vertices 0 to 3, grip 5 is the closing
// midpoint, which moves vertices 0 and 3, and grips 6 to 8 are the other edge midpoints; a shown
// leader shifts every index by 2. Stretching moves vertices but not edge midpoints. Index 9
// without a leader is past the ninth and last grip.
TEST_F(RoomGeometry, GripAndStretchMovesReachTheRightVertices) {
  const AcGeVector3d v(1, 2, 0);
  const struct {
    bool leader;
    int index;
    std::vector<int> gripMoves;     // vertices moved by a grip
    std::vector<int> stretchMoves;  // vertices moved by stretching
  } cases[] = {
      {false, 2, {1}, {1}},        {false, 4, {3}, {3}},  {false, 5, {0, 3}, {}}, {false, 6, {0, 1}, {}},
      {false, 8, {2, 3}, {}},      {true, 3, {0}, {0}},   {true, 7, {0, 3}, {}},  {true, 9, {1, 2}, {}},
      {false, 9, {}, {}},  // past the last grip: nothing
  };
  for (const auto& c : cases) {
    for (bool stretch : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "leader " << c.leader << " index " << c.index << " stretch " << stretch);
      auto room = labelledRoom();
      room->showLeader(c.leader);
      AcDbIntArray indices;
      indices.append(c.index);
      if (stretch) {
        ASSERT_EQ(room->moveStretchPointsAt(indices, v), Acad::eOk);
      } else {
        ASSERT_EQ(room->moveGripPointsAt(indices, v), Acad::eOk);
      }
      const std::vector<int>& moved = stretch ? c.stretchMoves : c.gripMoves;
      const std::vector<AcGePoint2d> before = square(0, 0, 40);
      for (int i = 0; i < 4; ++i) {
        const bool shifted = std::find(moved.begin(), moved.end(), i) != moved.end();
        const AcGePoint2d want = shifted ? before[i] + AcGeVector2d(1, 2) : before[i];
        EXPECT_TRUE(near(room->boundary()[i], want)) << "vertex " << i;
      }
    }
  }
}

// Dragging the label grip moves the attachment and the kink with it but keeps the tip, and the
// label location goes from (100, 0) to (93, 3).
TEST_F(RoomGeometry, MovingTheLabelKeepsTheLeaderTip) {
  auto room = labelledRoom();
  room->showLeader(true);
  AcGePoint3d a0, k0, e0;
  room->getLeaderPoints(a0, k0, e0);
  const AcGeVector3d v(-7, 3, 0);
  AcDbIntArray label;
  label.append(0);
  ASSERT_EQ(room->moveGripPointsAt(label, v), Acad::eOk);
  AcGePoint3d a, k, e;
  room->getLeaderPoints(a, k, e);
  EXPECT_TRUE(near(e, e0));
  EXPECT_TRUE(near(a, a0 + v));
  EXPECT_TRUE(near(k, k0 + v));
  EXPECT_TRUE(near(room->label().location(), at(93, 3)));

  // The tip grip moves the tip only; the kink grip moves the kink, which
  // then lines up with the side it leaves from.
  AcDbIntArray tip;
  // With the leader shown, grip 1 is the tip and grip 2 is the kink.
  tip.append(1);
  ASSERT_EQ(room->moveGripPointsAt(tip, AcGeVector3d(0, -5, 0)), Acad::eOk);
  room->getLeaderPoints(a0, k0, e0);
  EXPECT_TRUE(near(e0, e + AcGeVector3d(0, -5, 0)));
  EXPECT_TRUE(near(k0, k));
  AcDbIntArray kink;
  kink.append(2);
  ASSERT_EQ(room->moveGripPointsAt(kink, AcGeVector3d(-3, 4, 0)), Acad::eOk);
  room->getLeaderPoints(a, k, e);
  const std::vector<AcGePoint2d> sides = room->sideMidpoints();
  EXPECT_TRUE(near(a.convert2d(), sides[2]));  // the room lies left of its label
  // The kink keeps its 3-unit shift left, but its y is set to the attachment's, so the segment
  // leaving the side is horizontal.
  EXPECT_NEAR(k.x, k0.x - 3, kTol);
  EXPECT_NEAR(k.y, a.y, kTol);
}

// Each vertex is transformed as a 3D point and then flattened. The tip follows the matrix, and the
// kink is re-squared afterwards, which leaderAligned checks.
TEST_F(RoomGeometry, TransformsMoveVerticesAndLabelAndRealignTheLeader) {
  AcGeMatrix3d mirror;
  mirror.setToMirroring(AcGePoint3d(0, 0, 0), AcGeVector3d(1, 0, 0));
  const struct {
    const char* name;
    AcGeMatrix3d m;
  } cases[] = {
      {"MOVE", AcGeMatrix3d::translation(AcGeVector3d(5, -3, 2))},
      {"ROTATE", AcGeMatrix3d::rotation(std::numbers::pi / 2, AcGeVector3d::kZAxis)},
      {"MIRROR", mirror},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto room = labelledRoom();
    room->showLeader(true);
    AcGePoint3d end0, unused;
    room->getLeaderPoints(unused, unused, end0);
    const AcGePoint3d location0 = room->label().location();
    ASSERT_EQ(room->transformBy(c.m), Acad::eOk);
    const std::vector<AcGePoint2d> before = square(0, 0, 40);
    for (size_t i = 0; i < 4; ++i) {
      AcGePoint3d want(before[i].x, before[i].y, 0);
      want.transformBy(c.m);
      EXPECT_TRUE(near(room->boundary()[i], want.convert2d())) << i;
    }
    AcGePoint3d location = location0;
    location.transformBy(c.m);
    // The translation carries z = 2, but the label stays in the z = 0 plane.
    location.z = 0;
    EXPECT_TRUE(near(room->label().location(), location));
    AcGePoint3d a, k, e;
    room->getLeaderPoints(a, k, e);
    AcGePoint3d end = end0;
    end.transformBy(c.m);
    EXPECT_TRUE(near(e, end));
    EXPECT_TRUE(leaderAligned(*room));
  }
}

// The four edges come first as two-point polylines with markers 1 to 4; the closing edge is drawn
// last, from vertex 0 to vertex 3. Next comes the five-point frame with marker 0 on the label
// layer, then the leader on its own layer, then the MText, which is given the label layer and
// colour 256 (ByLayer).
TEST_F(RoomGeometry, DrawsEdgesWithMarkersThenLeaderFrameAndText) {
  const AcDbObjectId labels = addLayer("ROOM LABELS");
  const AcDbObjectId leaders = addLayer("ROOM LEADER");
  auto room = labelledRoom();
  room->setLabelLayer(labels);
  room->setLeaderLayer(leaders);
  room->showLeader(true);
  const Recorder r = drawn(*room);
  ASSERT_EQ(r.polylines.size(), 5u);
  const std::vector<AcGePoint2d> v = square(0, 0, 40);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.polylines[i].marker, i + 1);
    EXPECT_TRUE(near(r.polylines[i].points[0].convert2d(), v[i]));
    EXPECT_TRUE(near(r.polylines[i].points[1].convert2d(), v[i + 1]));
  }
  EXPECT_EQ(r.polylines[3].marker, 4);
  EXPECT_TRUE(near(r.polylines[3].points[0].convert2d(), v[0]));
  EXPECT_TRUE(near(r.polylines[3].points[1].convert2d(), v[3]));
  EXPECT_EQ(r.polylines[4].points.size(), 5u);
  EXPECT_EQ(r.polylines[4].marker, 0);
  EXPECT_EQ(r.polylines[4].layer, labels);
  ASSERT_EQ(r.entities.size(), 2u);
  EXPECT_EQ(r.entities[0].className, "QSLeader");
  EXPECT_EQ(r.entities[0].layer, leaders);
  EXPECT_EQ(r.entities[1].className, "AcDbMText");
  EXPECT_EQ(room->label().layerId(), labels);
  EXPECT_EQ(room->label().colorIndex(), 256);

  // Without an index only the outline is drawn.
  room->setRoomIndex(-1);
  const Recorder bare = drawn(*room);
  EXPECT_EQ(bare.polylines.size(), 4u);
  EXPECT_TRUE(bare.entities.empty());
}

// The lisp call succeeds when its result does not begin with "error". Drawing sets the label's
// rotation from the current UCS, so the angle has cosine 0 and sine -1.
TEST_F(RoomGeometry, LabelReadsAlongTheUcs) {
  ASSERT_EQ(eval(doc, "(ucs-set '(0 0 0) '(0 1 0) '(-1 0 0))").rfind("error", 0), std::string::npos);
  auto room = labelledRoom();
  drawn(*room);
  const double r = room->label().rotation();
  EXPECT_NEAR(std::cos(r), 0.0, 1e-9);
  EXPECT_NEAR(std::sin(r), -1.0, 1e-9);
}

// Two vertices draw a single edge but still produce a closing grip, and with only two vertices the
// closing midpoint and the edge midpoint coincide at (5, 0).
TEST_F(RoomGeometry, TwoVerticesDrawOneEdgeButKeepTheClosingGrip) {
  auto room = makeRoom({{0, 0}, {10, 0}});
  const Recorder r = drawn(*room);
  // One edge, then the frame.
  ASSERT_EQ(r.polylines.size(), 2u);
  EXPECT_EQ(r.polylines[0].points.size(), 2u);
  const std::vector<AcGePoint3d> g = grips(*room);
  ASSERT_EQ(g.size(), 5u);  // label, two vertices, closing midpoint, edge midpoint
  EXPECT_TRUE(near(g[3], at(5, 0)));
  EXPECT_TRUE(near(g[4], at(5, 0)));
}

// A kink dragged near side i takes the attachment to that side's midpoint. Beside the right or
// left side, the kink keeps its x and takes the side's y; above or below the top or bottom side,
// it keeps its y and takes the side's x. The tip set at (0,0) never moves.
TEST_F(RoomGeometry, AligningPullsTheKinkSquareToTheNearestSide) {
  auto room = labelledRoom();
  const std::vector<AcGePoint2d> s = room->sideMidpoints();
  const struct {
    AcGePoint2d kink;
    int side;
  } cases[] = {
      {s[0] + AcGeVector2d(6, 1.5), 0},
      {s[1] + AcGeVector2d(-2, 5), 1},
      {s[2] + AcGeVector2d(-4, -1), 2},
      {s[3] + AcGeVector2d(3, -6), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    room->setLeaderLocation(AcGePoint3d(0, 0, 0), AcGePoint3d(c.kink.x, c.kink.y, 0));
    AcGePoint3d a, k, e;
    room->getLeaderPoints(a, k, e);
    EXPECT_TRUE(near(a.convert2d(), s[c.side]));
    EXPECT_TRUE(near(e, at(0, 0)));
    if (c.side % 2 == 0) {
      EXPECT_NEAR(k.x, c.kink.x, kTol);
      EXPECT_NEAR(k.y, s[c.side].y, kTol);
    } else {
      EXPECT_NEAR(k.x, s[c.side].x, kTol);
      EXPECT_NEAR(k.y, c.kink.y, kTol);
    }
  }
}

TEST_F(RoomGeometry, DefaultLeaderAimsAtTheNearestQuarterPoint) {
  // With DIMSCALE 48 the kink sits 4.8 units outward from the left side's midpoint, which is 48 x
  // 0.1.
  ASSERT_EQ(db->setDimscale(48.0), Acad::eOk);
  auto room = labelledRoom();
  room->showLeader(true);
  EXPECT_TRUE(room->leaderShown());
  AcGePoint3d a, k, e;
  room->getLeaderPoints(a, k, e);
  // Quarter points: (0,10) closing, (10,0), (40,10), (30,40); the label sits right of (40,10).
  EXPECT_TRUE(near(e, at(40, 10)));
  const AcGePoint2d left = room->sideMidpoints()[2];
  EXPECT_TRUE(near(a.convert2d(), left));
  EXPECT_TRUE(near(k.convert2d(), left + AcGeVector2d(-4.8, 0)));

  const struct {
    std::vector<AcGePoint2d> outline;
    AcGePoint2d target;
  } trivial[] = {{{}, {0, 0}}, {{{3, 4}}, {3, 4}}};
  for (const auto& c : trivial) {
    auto r = labelledRoom();
    r->setBoundary(c.outline);
    r->buildDefaultLeader();
    r->getLeaderPoints(a, k, e);
    EXPECT_TRUE(near(e.convert2d(), c.target));
  }
}

TEST_F(RoomGeometry, DefaultLeaderKeepsTheFirstOfEquallyNearTargets) {
  // Triangle (-50,8) (-42,0) (-58,0): the closing edge's quarter point
  // (-52,6) and the first edge's (-48,6) are equally near any point above
  // (-50, y); moved right, the first edge's is strictly nearer.
  for (double shift : {0.0, 0.5}) {
    SCOPED_TRACE(shift);
    auto room = makeRoom({{-50, 8}, {-42, 0}, {-58, 0}});
    room->setTextHeight(1.0);
    room->label().setContents("Hall");
    room->label().setWidth(10.0);
    // The label is 10 wide and its top is half its height above 50, so its centre is (-55 + 5 +
    // shift, 50) = (-50 + shift, 50).
    room->setLabelLocation(AcGePoint2d(-55 + shift, 50 + room->label().actualHeight() / 2));
    ASSERT_EQ(room->labelCentre().x, -50 + shift);
    room->buildDefaultLeader();
    AcGePoint3d a, k, e;
    room->getLeaderPoints(a, k, e);
    // On a tie the closing edge's quarter point wins, so the closing edge is tried before the
    // first edge, as in the grip order.
    EXPECT_TRUE(near(e, shift == 0.0 ? at(-52, 6) : at(-48, 6)));
  }
}

// Diamond and U outlines are checked against points level with vertices, outside every edge, in
// the U's notch and in a corner of the diamond's bounding box. For example, (1,1) is outside the
// diamond because 1 + 1 < 5.
TEST_F(RoomGeometry, InsideCountsCrossingsOnBothAxes) {
  const std::vector<AcGePoint2d> diamond = {{0, 5}, {5, 0}, {10, 5}, {5, 10}};
  // A U open at the top: the notch is outside.
  const std::vector<AcGePoint2d> u = {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
  const struct {
    const char* name;
    const std::vector<AcGePoint2d>* outline;
    AcGePoint2d p;
    bool inside;
  } cases[] = {
      {"centre of the diamond", &diamond, {5, 5}, true},
      {"level with two vertices", &diamond, {2, 5}, true},
      {"left of every edge", &diamond, {-5, 5}, false},
      {"right of every edge", &diamond, {15, 5}, false},
      {"below a vertex", &diamond, {5, -1}, false},
      {"corner region", &diamond, {1, 1}, false},
      {"U left arm", &u, {5, 20}, true},
      {"U notch", &u, {15, 20}, false},
      {"U base", &u, {15, 5}, true},
      {"U right arm", &u, {25, 25}, true},
      {"above the U", &u, {15, 35}, false},
  };
  for (const auto& c : cases) {
    auto room = makeRoom(*c.outline);
    EXPECT_EQ(room->isInside(c.p), c.inside) << c.name;
  }
}

// The U is 30 x 30 = 900 minus its 10 x 20 notch, which gives 700. The triangle (0,0) (0,6) (8,0)
// runs clockwise yet must give a positive 0.5 x 6 x 8 = 24. Two points give no area, and the
// result is then left unchecked.
TEST_F(RoomGeometry, AreaOfTheClosedOutline) {
  const struct {
    std::vector<AcGePoint2d> outline;
    bool ok;
    double area;
  } cases[] = {
      {square(3, 4, 10), true, 100.0},
      {{{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}}, true, 700.0},
      {{{0, 0}, {0, 6}, {8, 0}}, true, 24.0},
      {{{0, 0}, {5, 5}}, false, 0.0},
  };
  for (const auto& c : cases) {
    auto room = makeRoom(c.outline);
    double area = -1.0;
    EXPECT_EQ(room->area(area), c.ok);
    if (c.ok) {
      EXPECT_NEAR(area, c.area, 1e-9);
    }
  }
}

// The first element is skipped. A real or a short after it becomes the width, and the cursor then
// points at the element after the number. When no number follows, the width is 10000 and the
// cursor stays on that next element. With nothing after the first element, the cursor is null.
TEST_F(RoomGeometry, LabelWidthIsTheNumberAfterTheFirstElement) {
  const struct {
    resbuf* layout;
    double width;
    bool cursorAtKey;
  } cases[] = {
      {acutBuildList(RTSTR, "L", RTREAL, 48.5, RTSTR, "Number", RTSTR, "No.", 0), 48.5, true},
      {acutBuildList(RTSTR, "L", RTSHORT, 12, RTSTR, "Number", RTSTR, "No.", 0), 12.0, true},
      {acutBuildList(RTSTR, "L", RTSTR, "Number", RTSTR, "No.", 0), 10000.0, true},
      {acutBuildList(RTSTR, "L", 0), 10000.0, false},
  };
  for (const auto& c : cases) {
    double width = 0.0;
    const resbuf* cursor = LabelledOutline::readLabelWidth(c.layout, width);
    EXPECT_EQ(width, c.width);
    if (c.cursorAtKey) {
      ASSERT_NE(cursor, nullptr);
      EXPECT_STREQ(cursor->resval.rstring, "Number");
    } else {
      EXPECT_EQ(cursor, nullptr);
    }
    // Each list is built by acutBuildList and must be released once per case.
    acutRelRb(c.layout);
  }
}

// Midpoint snaps give the four outline edges, first edge first and closing edge last, then the
// four sides of the label frame. The extents reach from the outline's left edge to past the label
// at x = 100.
TEST_F(RoomGeometry, SnapsAndExtentsCoverOutlineAndLabel) {
  auto room = labelledRoom();
  AcGePoint3dArray snaps;
  AcDbIntArray ids;
  ASSERT_EQ(room->getOsnapPoints(AcDb::kOsModeMid, 0, at(0, 0), at(0, 0), AcGeMatrix3d::kIdentity, snaps, ids),
            Acad::eOk);
  const std::vector<AcGePoint2d> frame = room->labelFrame();
  std::vector<AcGePoint3d> expected = {at(20, 0), at(40, 20), at(20, 40), at(0, 20)};
  for (size_t i = 0; i < 4; ++i) {
    expected.push_back(at((frame[i].x + frame[i + 1].x) / 2, (frame[i].y + frame[i + 1].y) / 2));
  }
  ASSERT_EQ(snaps.length(), static_cast<int>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(near(snaps[static_cast<int>(i)], expected[i])) << i;

  AcDbExtents extents;
  ASSERT_EQ(room->getGeomExtents(extents), Acad::eOk);
  EXPECT_NEAR(extents.minPoint().x, 0.0, kTol);
  EXPECT_NEAR(extents.maxPoint().y, 40.0, kTol);
  EXPECT_GT(extents.maxPoint().x, 100.0);
}

}  // namespace
}  // namespace roomtest
