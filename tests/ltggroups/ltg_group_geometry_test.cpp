// What an open run changes in the outline a group shares with rooms: its
// edges, grips, default leader and length; and the project coordinates
// its rows are kept in.
#include <algorithm>
#include <numbers>

#include "ltg_groups_fixture.h"

namespace ltgtest {
namespace {

using qs::elec::ProjectFrame;

class GroupGeometry : public roomtest::RoomSession {};

const std::vector<AcGePoint2d> kRun = {{0, 0}, {40, 0}, {40, 30}, {0, 30}};

std::vector<AcGePoint2d> firstOf(size_t n) { return {kRun.begin(), kRun.begin() + static_cast<long>(n)}; }

AcGePoint3d lifted(const AcGePoint2d& p) { return {p.x, p.y, 0.0}; }
AcGePoint3d midway(const AcGePoint2d& a, const AcGePoint2d& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2, 0.0}; }

TEST_F(GroupGeometry, OnlyAClosedGroupHasAClosingEdgeAndGrip) {
  const struct {
    bool closed;
    size_t vertices;
    size_t edges;  // drawn outline edges
  } cases[] = {{false, 3, 2}, {true, 3, 3}, {true, 2, 1}, {false, 2, 1}, {false, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.closed ? "closed " : "open ") << c.vertices);
    const std::vector<AcGePoint2d> points = firstOf(c.vertices);
    auto group = makeGroup(points, c.closed);
    group->setTextHeight(2.0);
    group->label().setContents("Group");
    group->setLabelLocation(AcGePoint2d(100, 0));

    const Recorder r = drawn(*group);
    std::vector<std::vector<AcGePoint3d>> edges;
    for (const Recorder::Polyline& p : r.polylines) {
      if (p.marker != 0) edges.push_back(p.points);
    }
    ASSERT_EQ(edges.size(), c.edges);
    for (size_t i = 0; i + 1 < c.vertices; ++i) {
      EXPECT_TRUE(near(edges[i][0], lifted(points[i])));
      EXPECT_TRUE(near(edges[i][1], lifted(points[i + 1])));
    }
    if (c.edges == c.vertices) {
      EXPECT_TRUE(near(edges.back()[0], lifted(points.front())));
      EXPECT_TRUE(near(edges.back()[1], lifted(points.back())));
    }

    std::vector<AcGePoint3d> expected = {group->labelGripPoint()};
    for (const AcGePoint2d& p : points) expected.push_back(lifted(p));
    if (c.closed) expected.push_back(midway(points.front(), points.back()));
    for (size_t i = 0; i + 1 < points.size(); ++i) expected.push_back(midway(points[i], points[i + 1]));
    AcGePoint3dArray grips;
    AcDbIntArray modes;
    AcDbIntArray ids;
    ASSERT_EQ(group->getGripPoints(grips, modes, ids), Acad::eOk);
    ASSERT_EQ(static_cast<size_t>(grips.length()), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(near(grips[static_cast<int>(i)], expected[i])) << i;
  }
}

TEST_F(GroupGeometry, EdgeGripsOfAnOpenRunMoveTheirOwnVertices) {
  const struct {
    bool closed;
    int grip;
    std::vector<int> moved;
  } cases[] = {
      // Open run of three: grips 4 and 5 sit on edges 0-1 and 1-2.
      {false, 4, {0, 1}},
      {false, 5, {1, 2}},
      {false, 6, {}},
      // Closed triangle: grip 4 on the closing edge, 5 and 6 on edges 0-1, 1-2.
      {true, 4, {0, 2}},
      {true, 5, {0, 1}},
      {true, 6, {1, 2}},
      {true, 7, {}},
  };
  const AcGeVector3d v(1, 2, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.closed ? "closed " : "open ") << c.grip);
    auto group = makeGroup(firstOf(3), c.closed);
    AcDbIntArray indices;
    indices.append(c.grip);
    ASSERT_EQ(group->moveGripPointsAt(indices, v), Acad::eOk);
    for (int i = 0; i < 3; ++i) {
      const bool shifted = std::find(c.moved.begin(), c.moved.end(), i) != c.moved.end();
      const AcGePoint2d want = shifted ? kRun[i] + AcGeVector2d(1, 2) : kRun[i];
      EXPECT_TRUE(near(group->boundary()[i], want)) << "vertex " << i;
    }
  }
}

TEST_F(GroupGeometry, AnOpenRunsDefaultLeaderIgnoresTheClosingEdge) {
  // A U whose missing left side faces the label: closed, the quarter point
  // of the closing edge is nearest; open, the bottom edge's is.
  for (bool closed : {true, false}) {
    SCOPED_TRACE(closed);
    auto group = makeGroup({{0, 0}, {40, 0}, {40, 40}, {0, 40}}, closed);
    group->setTextHeight(2.0);
    group->label().setContents("Group");
    group->label().setWidth(10.0);
    group->setLabelLocation(AcGePoint2d(-60, 20));
    group->showLeader(true);
    EXPECT_TRUE(near(group->leader().endPoint(), closed ? AcGePoint3d(0, 10, 0) : AcGePoint3d(10, 0, 0)));
  }
}

TEST_F(GroupGeometry, LengthIsThatOfAnOpenRun) {
  const struct {
    std::vector<AcGePoint2d> points;
    bool closed;
    bool has;
    double length;
  } cases[] = {
      {{{0, 0}, {30, 0}, {30, 40}}, false, true, 70.0},
      {{{0, 0}, {30, 40}}, false, true, 50.0},
      {{{5, 5}}, false, true, 0.0},
      {{{0, 0}, {30, 0}, {30, 40}}, true, false, 0.0},
  };
  for (const auto& c : cases) {
    auto group = makeGroup(c.points, c.closed);
    double length = -1.0;
    EXPECT_EQ(group->length(length), c.has);
    if (c.has) {
      EXPECT_DOUBLE_EQ(length, c.length);
    }
  }
}

TEST_F(GroupGeometry, ProjectCoordinatesTurnAboutTheAlignmentPoint) {
  const double quarter = std::numbers::pi / 2;
  const struct {
    const char* name;
    ProjectFrame frame;
    AcGePoint2d drawing;
    AcGePoint2d project;
  } cases[] = {
      {"no alignment point", ProjectFrame(), {12, -7}, {12, -7}},
      {"shifted", ProjectFrame({100, 50}, 0.0), {130, 45}, {30, -5}},
      {"at the point", ProjectFrame({100, 50}, quarter), {100, 50}, {0, 0}},
      {"along the turned x axis", ProjectFrame({100, 50}, quarter), {100, 60}, {10, 0}},
      {"along the turned y axis", ProjectFrame({100, 50}, quarter), {90, 50}, {0, 10}},
      {"anywhere", ProjectFrame({100, 50}, quarter), {90, 70}, {20, 10}},
      {"half turn", ProjectFrame({-3, 4}, std::numbers::pi), {-1, 7}, {-2, -3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(near(c.frame.toProject(c.drawing), c.project));
    EXPECT_TRUE(near(c.frame.toDrawing(c.project), c.drawing));
  }

  // A document's frame is its alignment point once that is set.
  qs::elec::qsPerDocData doc("P/a.dxf", nullptr, nullptr);
  doc.alignmentPoint = AcGePoint2d(100, 50);
  doc.alignmentAngle = quarter;
  EXPECT_TRUE(near(ProjectFrame::of(&doc).toProject(AcGePoint2d(100, 60)), AcGePoint2d(100, 60)));
  doc.alignmentPointSet = true;
  EXPECT_TRUE(near(ProjectFrame::of(&doc).toProject(AcGePoint2d(100, 60)), AcGePoint2d(10, 0)));
  EXPECT_TRUE(near(ProjectFrame::of(nullptr).toProject(AcGePoint2d(100, 60)), AcGePoint2d(100, 60)));
}

}  // namespace
}  // namespace ltgtest
