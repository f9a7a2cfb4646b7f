// The feeder entity: its default route, end points that keep their
// segment's direction, devices dragging their feeders, breaks and feeder
// blocks seated on their segments, the clone rule and the records of every
// version.
#include <cstdlib>

#include "db/db_clone.h"
#include "db/db_proxy.h"
#include "db/record_filer.h"
#include "dxf/dxf_file.h"
#include "gi/proxy_graphics.h"
#include "oneline_fixture.h"

namespace onelinetest {
namespace {

using qs::db::RecordFiler;
using qs::elec::defaultRoute;
using qs::elec::isFlipped;
using Item = oneLineConnection::Item;
using ItemList = oneLineConnection::ItemList;

constexpr double kQuarter = 1.570796325;
constexpr double kHalf = 3.14159265;

::testing::AssertionResult sameRoute(const std::vector<AcGePoint3d>& got, const std::vector<AcGePoint3d>& want) {
  if (got.size() != want.size()) return ::testing::AssertionFailure() << got.size() << " points, not " << want.size();
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i].distanceTo(want[i]) > 1e-6) {
      return ::testing::AssertionFailure() << "point " << i << ": (" << got[i].x << "," << got[i].y << ") vs ("
                                           << want[i].x << "," << want[i].y << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(FeederRoute, DefaultRouteTable) {
  const struct {
    const char* name;
    AcGePoint3d p0;
    double a0;
    bool down;
    AcGePoint3d p1;
    double a1;
    std::vector<AcGePoint3d> route;
  } cases[] = {
      // Down out of the panel, in from the side: one bend where they meet.
      {"one bend", pt(0, 0), -kQuarter, true, pt(10, -10), kHalf, {pt(0, 0), pt(0, -10), pt(10, -10)}},
      {"one bend, other corner", pt(0, 0), 0.0, true, pt(10, -10), kQuarter, {pt(0, 0), pt(10, 0), pt(10, -10)}},
      // Parallel directions: two bends through the middle.
      {"parallel vertical", pt(0, 0), kQuarter, true, pt(10, -20), kQuarter,
       {pt(0, 0), pt(0, -10), pt(10, -10), pt(10, -20)}},
      {"parallel horizontal", pt(0, 0), 0.0, true, pt(20, -10), 0.0, {pt(0, 0), pt(10, 0), pt(10, -10), pt(20, -10)}},
      // Directions that meet far away count as parallel.
      {"meeting too far", pt(0, 0), 0.0, true, pt(20, -10), 0.0001, {pt(0, 0), pt(10, 0), pt(10, -10), pt(20, -10)}},
      {"no downstream device", pt(5, 5), -kQuarter, false, pt(0, 0), 0.0, {pt(5, 5), pt(5, -7)}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(sameRoute(defaultRoute(c.p0, c.a0, c.down, c.p1, c.a1, 12.0), c.route)) << c.name;
  }
}

class Feeders : public OneLineSession {
 protected:
  void SetUp() override {
    OneLineSession::SetUp();
    xfmr = makeBlock("XFMR", {{"IN", pt(0, 2), "ABOVE"}, {"OUT", pt(0, -2), "BELOW"}});
    wireBreak = makeBlock("WB", {{"LEFT", pt(-1, 0), ""}, {"RIGHT", pt(1, 0), ""}, {"OFFSET", pt(0, 1), ""}});
    wide = makeBlock("WIDE", {{"LEFT", pt(-10, 0), ""}, {"RIGHT", pt(10, 0), ""}});
  }

  AcDbObjectId device(const AcGePoint3d& at, const char* table, std::int32_t row) {
    auto* d = new oneLineBlock(at, xfmr);
    d->setDatabaseLink(table, row);
    return append(d);
  }

  // A feeder in the drawing along the points, linked when ids are given.
  AcDbObjectId feeder(const std::vector<AcGePoint3d>& points, AcDbObjectId up = {}, AcDbObjectId down = {},
                      int slot = 1) {
    auto* f = new oneLineConnection;
    f->setVertices(points);
    AcDbObjectId id;
    EXPECT_TRUE(qs::elec::appendToModelSpace(f, id));
    if (!up.isNull()) {
      EXPECT_TRUE(f->setUpstreamDevice(up, false));
    }
    if (!down.isNull()) {
      EXPECT_TRUE(f->setDownstreamDevice(down, slot, false));
    }
    f->close();
    return id;
  }

  std::vector<AcGePoint3d> points(AcDbObjectId id) {
    Opened<oneLineConnection> f(id);
    return f->vertices();
  }

  AcDbObjectId xfmr, wireBreak, wide;
};

TEST_F(Feeders, LinkingBothEndsAndTheDefaultRoute) {
  const AcDbObjectId up = device(pt(0, 0), "Panel", 12);
  const AcDbObjectId down = device(pt(20, -30), "EquL", 4);
  const AcDbObjectId id = feeder({}, up, down, 2);
  {
    Opened<oneLineConnection> f(id, AcDb::kForWrite);
    EXPECT_EQ(f->upstreamTable(), "Panel");
    EXPECT_EQ(f->upstreamIndex(), 12);
    EXPECT_EQ(f->downstreamTable(), "EquL");
    EXPECT_EQ(f->downstreamIndex(), 4);
    EXPECT_EQ(f->downstreamConnection(), 2);
    ASSERT_TRUE(f->resetRoute());
    // Both angles are 0 for a block device: parallel, horizontal first. The
    // downstream device has no IN2, so the feeder of its second circuit
    // ends at its insertion point.
    EXPECT_TRUE(sameRoute(f->vertices(), {pt(0, -2), pt(10, -2), pt(10, -30), pt(20, -30)}));
  }
  {
    Opened<oneLineBlock> u(up), d(down);
    EXPECT_EQ(u->connections(), std::vector<AcDbObjectId>{id});
    EXPECT_EQ(d->feed2(), id);
    EXPECT_TRUE(d->feed1().isNull());
  }
  // Linked to another downstream device: the first one lets go.
  const AcDbObjectId other = device(pt(50, -30), "EquL", 5);
  {
    Opened<oneLineConnection> f(id, AcDb::kForWrite);
    EXPECT_TRUE(f->setDownstreamDevice(other, 1, true));
    EXPECT_EQ(f->downstreamConnection(), 1);
    EXPECT_TRUE(near(f->vertices().back(), pt(50, -28)));
  }
  {
    Opened<oneLineBlock> d(down);
    EXPECT_TRUE(d->feed2().isNull());
  }
  // Without its downstream device the route is a stub of a quarter DIMSCALE.
  ASSERT_EQ(db->setDimscale(48.0), Acad::eOk);
  {
    Opened<oneLineBlock> d(other, AcDb::kForWrite);
    ASSERT_EQ(d->erase(), Acad::eOk);
  }
  {
    Opened<oneLineConnection> f(id, AcDb::kForWrite);
    ASSERT_TRUE(f->resetRoute());
    EXPECT_TRUE(sameRoute(f->vertices(), {pt(0, -2), pt(12, -2)}));
  }
  // Without an upstream device there is no route.
  oneLineConnection loose;
  EXPECT_FALSE(loose.resetRoute());
}

TEST_F(Feeders, EndPointsKeepTheEndSegmentsDirection) {
  const struct {
    const char* name;
    std::vector<AcGePoint3d> route;
    bool start;
    AcGePoint3d to;
    std::vector<AcGePoint3d> after;
  } cases[] = {
      {"vertical start segment", {pt(0, 0), pt(0, -10), pt(20, -10)}, true, pt(5, 3),
       {pt(5, 3), pt(5, -10), pt(20, -10)}},
      {"horizontal start segment", {pt(0, 0), pt(10, 0), pt(10, -10)}, true, pt(-4, 2),
       {pt(-4, 2), pt(10, 2), pt(10, -10)}},
      {"vertical end segment", {pt(0, 0), pt(20, 0), pt(20, -10)}, false, pt(25, -12),
       {pt(0, 0), pt(25, 0), pt(25, -12)}},
      {"horizontal end segment", {pt(0, 0), pt(0, -10), pt(20, -10)}, false, pt(30, -15),
       {pt(0, 0), pt(0, -15), pt(30, -15)}},
  };
  for (const auto& c : cases) {
    oneLineConnection f;
    f.setVertices(c.route);
    if (c.start) {
      f.setStartPoint(c.to);
    } else {
      f.setEndPoint(c.to);
    }
    EXPECT_TRUE(sameRoute(f.vertices(), c.after)) << c.name;
  }
  oneLineConnection f;
  f.setVertices({pt(0, 0), pt(0, -10), pt(20, -10)});
  f.moveEndBy(AcGeVector3d(0, -5, 0));
  EXPECT_TRUE(sameRoute(f.vertices(), {pt(0, 0), pt(0, -15), pt(20, -15)}));
}

TEST_F(Feeders, MovingADeviceDragsItsFeedersEnds) {
  const AcDbObjectId panel = append(new oneLinePanel(pt(0, 100), pt(40, 60), {}, {}, {}, false, 0.0, 1.0, false, true));
  const AcDbObjectId load = device(pt(100, 0), "EquL", 3);
  AcGePoint3d out, in;
  {
    Opened<oneLinePanel> p(panel);
    out = p->outPoint();
  }
  {
    Opened<oneLineBlock> d(load);
    in = d->inPoint(1);
  }
  const AcDbObjectId id = feeder({out, pt(out.x, 30), pt(in.x, 30), in}, panel, load);
  const AcDbObjectId loose = feeder({pt(0, 0), pt(5, 0)});
  {
    Opened<oneLinePanel> p(panel, AcDb::kForWrite);
    ASSERT_EQ(p->transformBy(AcGeMatrix3d::translation(AcGeVector3d(10, 5, 0))), Acad::eOk);
  }
  EXPECT_TRUE(sameRoute(points(id), {out + AcGeVector3d(10, 5, 0), pt(out.x + 10, 30), pt(in.x, 30), in}));
  // A grip edit of the downstream device drags the other end.
  {
    Opened<oneLineBlock> d(load, AcDb::kForWrite);
    AcDbIntArray grips;
    grips.append(0);  // the symbol's insertion point
    ASSERT_EQ(d->moveGripPointsAt(grips, AcGeVector3d(0, -7, 0)), Acad::eOk);
  }
  // The last segment is vertical: it only grows.
  EXPECT_TRUE(sameRoute(points(id),
                        {out + AcGeVector3d(10, 5, 0), pt(out.x + 10, 30), pt(in.x, 30), in + AcGeVector3d(0, -7, 0)}));
  // An edge grip that moves the panel's bottom edge moves its out-point.
  {
    Opened<oneLinePanel> p(panel, AcDb::kForWrite);
    AcDbIntArray grips;
    grips.append(6);  // midpoint of the bottom edge
    ASSERT_EQ(p->moveGripPointsAt(grips, AcGeVector3d(0, -10, 0)), Acad::eOk);
  }
  EXPECT_TRUE(near(points(id).front(), out + AcGeVector3d(10, -5, 0)));
  EXPECT_TRUE(sameRoute(points(loose), {pt(0, 0), pt(5, 0)}));
}

TEST_F(Feeders, NearestPoint) {
  oneLineConnection f;
  AcGePoint3d q;
  int segment = -1;
  EXPECT_FALSE(f.nearestPoint(pt(1, 1), q, segment));
  f.setVertices({pt(0, 0), pt(10, 0), pt(10, -10)});
  EXPECT_TRUE(f.nearestPoint(pt(0, 0), q, segment));
  EXPECT_EQ(segment, 0);
  EXPECT_TRUE(f.nearestPoint(pt(12, -4), q, segment));
  EXPECT_EQ(segment, 1);
  EXPECT_TRUE(near(q, pt(10, -4)));
  EXPECT_TRUE(f.nearestPoint(pt(4, 3), q, segment));
  EXPECT_EQ(segment, 0);
  EXPECT_TRUE(near(q, pt(4, 0)));
}

TEST_F(Feeders, WireBreaksAreSeatedCutTheLineAndGoAgain) {
  ASSERT_EQ(db->setDimscale(2.0), Acad::eOk);
  const AcDbObjectId id = feeder({pt(0, 0), pt(0, -20), pt(30, -20)});
  Opened<oneLineConnection> f(id, AcDb::kForWrite);
  EXPECT_FALSE(f->removeWireBreak(pt(0, -5)));  // none yet
  ASSERT_TRUE(f->insertWireBreak(pt(3, -8), wireBreak));
  const Item& b = f->items(ItemList::WireBreaks).front();
  EXPECT_EQ(b.segment, 0);
  EXPECT_DOUBLE_EQ(b.distance, 8.0);
  EXPECT_TRUE(near(b.block->position(), pt(0, -8)));
  EXPECT_DOUBLE_EQ(b.block->scaleFactors().sx, 2.0);  // the drawing's DIMSCALE
  // Turned along the segment, straight down.
  EXPECT_NEAR(std::cos(b.block->rotation()), 0.0, 1e-8);
  EXPECT_NEAR(std::sin(b.block->rotation()), -1.0, 1e-8);
  // The line stops at the break's sides, 2 either way.
  const Recorder r = drawn(*f.p);
  ASSERT_EQ(r.polylines.size(), 3u);
  EXPECT_TRUE(sameRoute(r.polylines[0].points, {pt(0, 0), pt(0, -6)}));
  EXPECT_TRUE(sameRoute(r.polylines[1].points, {pt(0, -10), pt(0, -20)}));
  EXPECT_EQ(r.entities.size(), 1u);
  EXPECT_TRUE(sameRoute(f->verticesWithBreaks(), {pt(0, 0), pt(0, -6), pt(0, -10), pt(0, -20), pt(30, -20)}));
  // A vertex edit carries the break along its segment.
  f->setStartPoint(pt(5, 10));
  EXPECT_TRUE(near(f->items(ItemList::WireBreaks).front().block->position(), pt(5, 2)));
  ASSERT_TRUE(f->insertWireBreak(pt(20, -25), wireBreak));
  EXPECT_TRUE(f->removeWireBreak(pt(19, -19)));
  ASSERT_EQ(f->items(ItemList::WireBreaks).size(), 1u);
  EXPECT_EQ(f->items(ItemList::WireBreaks).front().segment, 0);
  EXPECT_FALSE(f->insertWireBreak(pt(0, 0), AcDbObjectId()));
  oneLineConnection empty;
  EXPECT_FALSE(empty.insertWireBreak(pt(0, 0), wireBreak));
}

TEST_F(Feeders, SymbolsStayInsideTheirSegment) {
  const struct {
    const char* name;
    AcDbObjectId* block;
    AcGePoint3d at;
    AcGePoint3d seated;
  } cases[] = {
      {"fits", &wireBreak, pt(5, 0), pt(5, 0)},
      {"left side over the start", &wireBreak, pt(0.5, 0), pt(1, 0)},
      {"right side over the end", &wireBreak, pt(7.8, 0), pt(7, 0)},
      // Wider than the segment: centred on it.
      {"wider than the segment", &wide, pt(1, 0), pt(4, 0)},
  };
  for (const auto& c : cases) {
    oneLineConnection f;
    f.setVertices({pt(0, 0), pt(8, 0), pt(8, -30)});
    ASSERT_TRUE(f.insertAutoBreak(0, c.at, 1.0, *c.block)) << c.name;
    const Item& item = f.items(ItemList::AutoBreaks).front();
    EXPECT_TRUE(near(item.block->position(), c.seated)) << c.name;
    EXPECT_NEAR(item.distance, c.seated.x, 1e-9) << c.name;
  }
  // A start block's "IN" is where the first segment starts for the symbols.
  const AcDbObjectId lugs = makeBlock("END", {{"IN", pt(3, 0), ""}});
  oneLineConnection f;
  f.setVertices({pt(0, 0), pt(20, 0)});
  f.setStartBlock(lugs);
  ASSERT_TRUE(f.insertAutoBreak(0, pt(2, 0), 1.0, wireBreak));
  EXPECT_TRUE(near(f.items(ItemList::AutoBreaks).front().block->position(), pt(4, 0)));
  f.removeAutoBreaks();
  EXPECT_TRUE(f.items(ItemList::AutoBreaks).empty());
}

TEST_F(Feeders, FeederItemsByType) {
  const AcDbObjectId layer = addLayer("E-FDR");
  oneLineConnection f;
  f.setVertices({pt(0, 0), pt(0, -40), pt(30, -40), pt(30, -50)});
  // Default places: the overcurrent device upstream, the disconnect
  // downstream, anything else on the longest segment.
  ASSERT_TRUE(f.setFeederItem("OCP", wireBreak, 1.0, false, nullptr));
  ASSERT_TRUE(f.setFeederItem("DISCONNECT", wireBreak, 1.0, false, nullptr));
  ASSERT_TRUE(f.setFeederItem("Meter", wireBreak, 1.0, true, nullptr, layer));
  EXPECT_TRUE(near(f.feederItem("OCP")->block->position(), pt(0, -1.5)));
  EXPECT_EQ(f.feederItem("DISCONNECT")->segment, 2);
  EXPECT_TRUE(near(f.feederItem("DISCONNECT")->block->position(), pt(30, -48.5)));
  EXPECT_TRUE(near(f.feederItem("Meter")->block->position(), pt(0, -20)));
  EXPECT_TRUE(isFlipped(*f.feederItem("Meter")->block));
  EXPECT_EQ(f.feederItem("Meter")->layer, layer);
  // Replacing an item keeps its layer; moving it re-seats it.
  ASSERT_TRUE(f.setFeederItem("Meter", wide, 1.0, false, nullptr));
  EXPECT_EQ(f.items(ItemList::FeederItems).size(), 3u);
  EXPECT_EQ(f.feederItem("Meter")->layer, layer);
  ASSERT_TRUE(f.setFeederItemLocation("Meter", pt(12, -38), false));
  EXPECT_EQ(f.feederItem("Meter")->segment, 1);
  EXPECT_TRUE(near(f.feederItem("Meter")->block->position(), pt(12, -40)));
  EXPECT_TRUE(f.flipFeederItem("Meter"));
  EXPECT_TRUE(isFlipped(*f.feederItem("Meter")->block));
  f.setFeederItemLayerByType("OCP", layer);
  EXPECT_EQ(f.feederItem("OCP")->layer, layer);
  EXPECT_TRUE(f.removeFeederItem("OCP"));
  EXPECT_FALSE(f.removeFeederItem("OCP"));
  EXPECT_EQ(f.feederItem("OCP"), nullptr);
  EXPECT_FALSE(f.flipFeederItem("ID"));
}

TEST_F(Feeders, GripsInTheirOrderAndWhatMovingThemDoes) {
  oneLineConnection f;
  f.setVertices({pt(0, 0), pt(0, -10), pt(20, -10)});
  ASSERT_TRUE(f.setFeederItem("OCP", wireBreak, 1.0, false, nullptr));
  ASSERT_TRUE(f.insertWireBreak(pt(10, -10), wireBreak));
  AcGePoint3dArray grips;
  AcDbIntArray modes, ids;
  ASSERT_EQ(f.getGripPoints(grips, modes, ids), Acad::eOk);
  // Item: insertion and OFFSET; break: insertion, LEFT, RIGHT, OFFSET; then
  // vertex, midpoint, vertex, midpoint, vertex.
  ASSERT_EQ(grips.length(), 2 + 4 + 5);
  EXPECT_TRUE(near(grips[2], pt(10, -10)));
  EXPECT_TRUE(near(grips[3], pt(9, -10)));
  EXPECT_TRUE(near(grips[6], pt(0, 0)));
  EXPECT_TRUE(near(grips[9], pt(10, -10)));
  // The last segment's midpoint grip moves the segment with both vertices.
  AcDbIntArray moved;
  moved.append(9);
  ASSERT_EQ(f.moveGripPointsAt(moved, AcGeVector3d(0, -5, 0)), Acad::eOk);
  EXPECT_TRUE(sameRoute(f.vertices(), {pt(0, 0), pt(0, -15), pt(20, -15)}));
  // The break went along with its segment.
  EXPECT_TRUE(near(f.items(ItemList::WireBreaks).front().block->position(), pt(10, -15)));
}

TEST_F(Feeders, VertexEdits) {
  oneLineConnection f;
  f.setVertices({pt(0, 0), pt(0, -10), pt(20, -10)});
  ASSERT_TRUE(f.insertWireBreak(pt(15, -10), wireBreak));
  ASSERT_TRUE(f.insertVertexAt(pt(10, -12)));
  EXPECT_TRUE(sameRoute(f.vertices(), {pt(0, 0), pt(0, -10), pt(10, -10), pt(20, -10)}));
  // The break lay past the new vertex: it moved to the new segment.
  EXPECT_EQ(f.items(ItemList::WireBreaks).front().segment, 2);
  EXPECT_TRUE(near(f.items(ItemList::WireBreaks).front().block->position(), pt(15, -10)));
  ASSERT_TRUE(f.moveSegment(1, pt(3, -14)));
  EXPECT_TRUE(sameRoute(f.vertices(), {pt(0, 0), pt(0, -14), pt(10, -14), pt(20, -10)}));
  ASSERT_TRUE(f.removeVertexNear(pt(11, -13)));
  EXPECT_TRUE(sameRoute(f.vertices(), {pt(0, 0), pt(0, -14), pt(20, -10)}));
  ASSERT_TRUE(f.removeVertexNear(pt(0, -13)));
  EXPECT_FALSE(f.removeVertexNear(pt(0, 0)));  // two vertices always stay
  ASSERT_TRUE(f.addVertexAtEnd(pt(19, -9)));
  EXPECT_EQ(f.vertices().size(), 3u);
  EXPECT_FALSE(f.moveSegment(5, pt(0, 0)));
}

TEST_F(Feeders, ExplodeGivesLinesAndSymbolsAndTransformMovesAll) {
  const AcDbObjectId layer = addLayer("E-BRK");
  oneLineConnection f;
  f.setVertices({pt(0, 0), pt(10, 0)});
  ASSERT_TRUE(f.setFeederItem("Meter", wireBreak, 1.0, false, nullptr, layer));
  f.setEndBlock(xfmr);
  AcDbVoidPtrArray pieces;
  ASSERT_EQ(f.explode(pieces), Acad::eOk);
  int lines = 0, refs = 0;
  for (void* p : pieces) {
    auto* e = static_cast<AcDbEntity*>(p);
    if (AcDbLine::cast(e) != nullptr) ++lines;
    if (const AcDbBlockReference* ref = AcDbBlockReference::cast(e)) {
      ++refs;
      if (ref->blockTableRecord() == wireBreak) {
        EXPECT_EQ(ref->layerId(), layer);
      }
    }
    delete e;
  }
  EXPECT_EQ(lines, 2);  // the meter cuts the line
  EXPECT_EQ(refs, 2);
  ASSERT_EQ(f.transformBy(AcGeMatrix3d::translation(AcGeVector3d(0, 5, 0))), Acad::eOk);
  EXPECT_TRUE(sameRoute(f.vertices(), {pt(0, 5), pt(10, 5)}));
  EXPECT_TRUE(near(f.feederItem("Meter")->block->position(), pt(5, 5)));
  EXPECT_TRUE(near(f.endBlock()->position(), pt(10, 5)));
}

// --- filing ----------------------------------------------------------------------------------

// A feeder record written field by field as an older version.
std::string feederRecord(AcDbDatabase* db, Adesk::Int32 version, Adesk::Int32 labels = 0) {
  RecordFiler out(db);
  AcDbEntity plain;
  plain.dwgOutFields(&out);
  out.writeInt32(version);
  out.writeInt32(0);  // feeder items
  if (version >= 7) out.writeInt32(9);
  if (version >= 2) {
    out.writeBool(false);
    out.writeBool(false);
    out.writeBool(false);
    out.writeBool(false);
    out.writeInt32(0);
  }
  if (version >= 8) out.writeInt32(0);
  if (version >= 9) out.writeBool(false);
  out.writeBool(false);
  out.writeBool(false);
  out.writeString("Panel");
  out.writeInt32(12);
  out.writeString("EquL");
  out.writeInt32(-4);
  out.writeInt32(1);
  out.writeInt32(2);
  out.writePoint3d(pt(0, 0));
  out.writePoint3d(pt(0, -10));
  out.writeBool(false);
  out.writeBool(false);
  out.writeDouble(2.5);
  if (version >= 6) out.writeDouble(4.0);
  if (version >= 12) out.writeDouble(0.7);
  if (version >= 10) out.writeBool(true);
  if (version >= 11) {
    out.writeBool(false);
    out.writeString("DOT");
    out.writeDouble(1.5);
  }
  out.writeInt32(labels);
  return out.bytes();
}

TEST_F(Feeders, RecordsOfEveryVersionRead) {
  ASSERT_EQ(db->setDimscale(48.0), Acad::eOk);
  const struct {
    Adesk::Int32 version;
    double blockScale, offset;
    std::int32_t circuit;
    bool inLine;
    const char* leader;
  } cases[] = {
      {12, 4.0, 0.7, 9, true, "DOT"},
      {11, 4.0, 1.2, 9, true, "DOT"},  // offset 0.3 x blockScale
      {10, 4.0, 1.2, 9, true, ""},      {9, 4.0, 1.2, 9, false, ""}, {7, 4.0, 1.2, 9, false, ""},
      {6, 4.0, 1.2, -1, false, ""},    // no circuit index yet
      {5, 48.0, 14.4, -1, false, ""},  // block scale from DIMSCALE
      {1, 48.0, 14.4, -1, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    oneLineConnection back;
    RecordFiler in(db, feederRecord(db, c.version));
    ASSERT_EQ(back.dwgInFields(&in), Acad::eOk) << in.errorText();
    EXPECT_TRUE(in.atEnd());
    EXPECT_DOUBLE_EQ(back.blockScale(), c.blockScale);
    EXPECT_DOUBLE_EQ(back.offsetDistance(), c.offset);
    EXPECT_EQ(back.circuitIndex(), c.circuit);
    EXPECT_EQ(back.textInLine(), c.inLine);
    EXPECT_EQ(back.leaderStyleName(), c.leader);
    EXPECT_DOUBLE_EQ(back.textHeight(), 2.5);
    EXPECT_EQ(back.vertices().size(), 2u);
    // Read from a file, a positive row whose device pointer is gone is
    // cleared; a copy's negated row stays.
    EXPECT_EQ(back.upstreamIndex(), 0);
    EXPECT_EQ(back.downstreamIndex(), -4);
  }
  oneLineConnection newer;
  RecordFiler in13(db, feederRecord(db, 13));
  EXPECT_EQ(newer.dwgInFields(&in13), Acad::eMakeMeProxy);
  EXPECT_EQ(static_cast<int>(Acad::eMakeMeProxy), 301);
  oneLineConnection labelled;
  RecordFiler withLabels(db, feederRecord(db, 12, 2));
  EXPECT_EQ(labelled.dwgInFields(&withLabels), Acad::eMakeMeProxy);
}

TEST_F(Feeders, OldRecordsReseatTheirSymbols) {
  // Before version 3 the symbols' places are recomputed from their segment.
  RecordFiler out(db);
  AcDbEntity plain;
  plain.dwgOutFields(&out);
  out.writeInt32(2);
  out.writeInt32(1);
  AcDbBlockReference stale(pt(50, 50), wireBreak);
  out.writeBool(true);
  stale.dwgOutFields(&out);
  out.writeInt32(0);
  out.writeDouble(4.0);
  out.writeBool(true);
  out.writeDouble(1.0);
  out.writeDouble(1.0);
  out.writePoint3d(pt(50, 50));
  out.writeString("OCP");
  out.writeBool(false);
  out.writeBool(true);
  out.writeString("");
  out.writeDouble(0.0);
  for (int i = 0; i < 4; ++i) out.writeBool(false);
  out.writeInt32(0);
  out.writeBool(false);
  out.writeBool(false);
  out.writeString("");
  out.writeInt32(0);
  out.writeString("");
  out.writeInt32(0);
  out.writeInt32(0);
  out.writeInt32(2);
  out.writePoint3d(pt(0, 0));
  out.writePoint3d(pt(0, -10));
  out.writeBool(false);
  out.writeBool(false);
  out.writeDouble(1.0);
  out.writeInt32(0);
  oneLineConnection back;
  RecordFiler in(db, out.bytes());
  ASSERT_EQ(back.dwgInFields(&in), Acad::eOk) << in.errorText();
  EXPECT_TRUE(near(back.feederItem("OCP")->block->position(), pt(0, -4)));
}

TEST_F(Feeders, EveryFieldRoundTripsAndClonesNegateRows) {
  const AcDbObjectId layer = addLayer("E-FDR");
  const AcDbObjectId up = device(pt(0, 0), "Panel", 12);
  const AcDbObjectId down = device(pt(0, -40), "EquL", 4);
  const AcDbObjectId id = feeder({pt(0, -2), pt(0, -38)}, up, down, 1);
  {
    Opened<oneLineConnection> f(id, AcDb::kForWrite);
    f->setCircuitIndex(7);
    f->setTextLayer(layer);
    f->setTextHeight(3.0);
    f->setLeaderSettings(layer, "DOT", 1.5);
    f->setTextInLine(true);
    f->setBlockScale(2.0);
    f->setOffsetDistance(0.9);
    f->setStartBlock(xfmr);
    f->setStartBlockLayer(layer);
    ASSERT_TRUE(f->setFeederItem("Meter", wireBreak, 1.0, true, nullptr, layer));
    f->setFeederItemData("Meter", "CT", 2.0);
    ASSERT_TRUE(f->insertWireBreak(pt(0, -20), wireBreak));
    ASSERT_TRUE(f->insertAutoBreak(0, pt(0, -30), 0.5, wireBreak));
  }
  const struct {
    AcDb::FilerType type;
    std::int32_t circuit, circuitAfter;
    bool linked;
  } cases[] = {{AcDb::kFileFiler, 7, 7, true},           {AcDb::kUndoFiler, 7, 7, true},
               {AcDb::kCopyFiler, 12, -12, false},       {AcDb::kDeepCloneFiler, 7, -7, false},
               {AcDb::kWblockCloneFiler, 1, -1, false},  {AcDb::kCopyFiler, 0, 0, false},
               {AcDb::kCopyFiler, -1, -1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.circuit));
    {
      Opened<oneLineConnection> f(id, AcDb::kForWrite);
      f->setCircuitIndex(c.circuit);
    }
    Opened<oneLineConnection> f(id);
    RecordFiler out(db, c.type);
    ASSERT_EQ(f->dwgOutFields(&out), Acad::eOk);
    oneLineConnection back;
    RecordFiler in(db, out.bytes(), c.type);
    ASSERT_EQ(back.dwgInFields(&in), Acad::eOk) << in.errorText();
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(back.circuitIndex(), c.circuitAfter);
    EXPECT_EQ(back.upstreamIndex(), c.linked ? 12 : -12);
    EXPECT_EQ(back.downstreamIndex(), c.linked ? 4 : -4);
    EXPECT_EQ(back.upstreamDevice(), c.linked ? up : AcDbObjectId());
    EXPECT_EQ(back.downstreamDevice(), c.linked ? down : AcDbObjectId());
    EXPECT_EQ(back.upstreamTable(), "Panel");
    EXPECT_EQ(back.downstreamConnection(), 1);
    EXPECT_TRUE(sameRoute(back.vertices(), f->vertices()));
    // A block write goes to another drawing: its layers are matched there.
    const bool sameDrawing = c.type != AcDb::kWblockCloneFiler;
    if (sameDrawing) {
      EXPECT_EQ(back.textLayer(), layer);
    }
    EXPECT_DOUBLE_EQ(back.textHeight(), 3.0);
    EXPECT_EQ(back.leaderStyleName(), "DOT");
    EXPECT_TRUE(back.textInLine());
    EXPECT_DOUBLE_EQ(back.blockScale(), 2.0);
    EXPECT_DOUBLE_EQ(back.offsetDistance(), 0.9);
    ASSERT_NE(back.startBlock(), nullptr);
    const Item* meter = back.feederItem("Meter");
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->text, "CT");
    EXPECT_DOUBLE_EQ(meter->value, 2.0);
    if (sameDrawing) {
      EXPECT_EQ(meter->layer, layer);
    }
    EXPECT_TRUE(isFlipped(*meter->block));
    EXPECT_TRUE(near(meter->block->position(), f->feederItem("Meter")->block->position()));
    EXPECT_EQ(back.items(ItemList::WireBreaks).size(), 1u);
    EXPECT_EQ(back.items(ItemList::AutoBreaks).size(), 1u);
  }
}

TEST_F(Feeders, ACopiedPairFindsItsDevicesAgain) {
  const AcDbObjectId up = device(pt(0, 0), "Panel", 12);
  const AcDbObjectId down = device(pt(0, -40), "EquL", 4);
  const AcDbObjectId id = feeder({pt(0, -2), pt(0, -38)}, up, down, 1);
  {
    Opened<oneLineConnection> f(id, AcDb::kForWrite);
    f->setCircuitIndex(12);
  }
  AcDbObjectIdArray ids;
  ids.append(up);
  ids.append(id);
  ids.append(down);
  std::map<AcDbObjectId, AcDbObjectId> idMap;
  ASSERT_EQ(qs::db::deepCloneObjects(ids, db->modelSpaceId(), idMap), Acad::eOk);
  const AcDbObjectId upCopy = idMap.at(up), copy = idMap.at(id), downCopy = idMap.at(down);
  for (const AcDbObjectId& moved : {upCopy, copy, downCopy}) {
    Opened<AcDbEntity> e(moved, AcDb::kForWrite);
    ASSERT_EQ(e->transformBy(AcGeMatrix3d::translation(AcGeVector3d(100, 0, 0))), Acad::eOk);
  }
  {
    Opened<oneLineConnection> f(copy, AcDb::kForWrite);
    EXPECT_EQ(f->circuitIndex(), -12);
    EXPECT_EQ(f->upstreamIndex(), -12);
    EXPECT_EQ(f->downstreamIndex(), -4);
    EXPECT_TRUE(f->upstreamDevice().isNull());
    ASSERT_TRUE(f->relinkCopiedEnds());
    EXPECT_EQ(f->upstreamDevice(), upCopy);
    EXPECT_EQ(f->downstreamDevice(), downCopy);
  }
  {
    Opened<oneLineBlock> u(upCopy), d(downCopy), original(up);
    EXPECT_EQ(u->rowIndex(), -12);
    EXPECT_EQ(u->connections(), std::vector<AcDbObjectId>{copy});
    EXPECT_EQ(d->feed1(), copy);
    EXPECT_EQ(original->connections(), std::vector<AcDbObjectId>{id});
  }
}

TEST_F(Feeders, AuditDropsSymbolsOfLostBlocks) {
  const AcDbObjectId gone = makeBlock("GONE", {});
  const AcDbObjectId id = feeder({pt(0, 0), pt(10, 0)});
  {
    Opened<oneLineConnection> f(id, AcDb::kForWrite);
    ASSERT_TRUE(f->setFeederItem("Meter", gone, 1.0, false, nullptr));
    ASSERT_TRUE(f->insertWireBreak(pt(5, 0), wireBreak));
  }
  {
    Opened<AcDbBlockTableRecord> rec(gone, AcDb::kForWrite);
    ASSERT_EQ(rec->erase(), Acad::eOk);
  }
  Opened<oneLineConnection> f(id, AcDb::kForWrite);
  ASSERT_EQ(f->audit(nullptr), Acad::eOk);
  EXPECT_EQ(f->feederItem("Meter"), nullptr);
  EXPECT_EQ(f->items(ItemList::WireBreaks).size(), 1u);
}

TEST_F(Feeders, ListingNamesCircuitAndBothEnds) {
  const AcDbObjectId up = device(pt(0, 0), "Panel", 12);
  const AcDbObjectId id = feeder({pt(0, -2), pt(0, -38)}, up);
  {
    Opened<oneLineConnection> f(id, AcDb::kForWrite);
    f->setCircuitIndex(31);
  }
  run("(setq e (entlast))");
  takeOutput();
  run("(command \"LIST\" e \"\")");
  const std::string listed = takeOutput();
  EXPECT_NE(listed.find("                   Circuit index = 31\n"
                        "                   Upstream device\n"
                        "                        Table = tblPanel\n"
                        "                        Index = 12\n"
                        "                   Downstream device\n"
                        "                        Table = tbl\n"
                        "                        Index = 0\n"
                        "                   Text style = \"\"\n"),
            std::string::npos)
      << listed;
}

TEST_F(Feeders, WithoutTheModuleAFeederStaysAProxyWithItsPicture) {
  const AcDbObjectId id = feeder({pt(0, 0), pt(0, -20), pt(30, -20)});
  std::string record;
  {
    Opened<oneLineConnection> f(id, AcDb::kForWrite);
    ASSERT_TRUE(f->insertWireBreak(pt(0, -8), wireBreak));
    f->setCircuitIndex(5);
  }
  {
    Opened<oneLineConnection> f(id);
    record = qs::db::recordOf(*f.p);
  }
  const auto file = dir / "feeder.dxf";
  std::string error;
  ASSERT_EQ(qs::dxf::writeFile(*db, file.string(), error), Acad::eOk) << error;
  qs::elec::removeClasses();
  {
    AcDbDatabase back(false);
    ASSERT_EQ(qs::dxf::readFile(back, file.string(), error), Acad::eOk) << error;
    std::string kept;
    size_t shown = 0;
    for (const AcDbObjectId& each : back.allObjectIds()) {
      AcDbObject* obj = nullptr;
      if (acdbOpenAcDbObject(obj, each, AcDb::kForRead) != Acad::eOk) continue;
      if (const auto* proxy = AcDbProxyEntity::cast(obj)) {
        EXPECT_STREQ(proxy->originalClassName(), "oneLineConnection");
        kept = proxy->proxyData().record;
        shown = qs::gi::decodeProxyGraphics(proxy->proxyData().graphics).size();
      }
      obj->close();
    }
    EXPECT_EQ(kept, record);
    EXPECT_EQ(shown, 3u + 1u);  // the line in three pieces and the break's line
  }
  qs::elec::registerClasses();
  const std::filesystem::path checker(QS_DXF_CHECK);
  if (!std::filesystem::exists(checker)) {
    GTEST_SKIP() << "SKIPPED: the independent checker " << checker << " is missing; the checks above ran";
  }
  EXPECT_EQ(std::system(("'" + checker.string() + "' '" + file.string() + "' > /dev/null 2>&1").c_str()), 0);
}

}  // namespace
}  // namespace onelinetest
