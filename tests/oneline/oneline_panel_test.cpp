// The one-line panel: construction from two corners, bus and blocks, the
// bump, drawing by part and layer, grips, the records of every version and
// the editing commands, a saved drawing and a drawing read without the module.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "db/db_proxy.h"
#include "db/record_filer.h"
#include "dxf/dxf_file.h"
#include "gi/proxy_graphics.h"
#include "oneline_fixture.h"

namespace onelinetest {
namespace {

using qs::db::RecordFiler;
using qs::elec::blockAnchor;
using qs::elec::isFlipped;
using Slot = oneLinePanel::Slot;

constexpr Slot kSlots[4] = {oneLinePanel::kTop, oneLinePanel::kBottom, oneLinePanel::kMainBreaker,
                            oneLinePanel::kMeter};

class Panels : public OneLineSession {
 protected:
  // A tall panel with lugs on both ends, a main breaker and a meter.
  std::unique_ptr<oneLinePanel> fullPanel() {
    auto panel = std::make_unique<oneLinePanel>(pt(0, 100), pt(40, 0), lugs, lugs, breaker, false, 10.0, 2.0,
                                                true, true);
    EXPECT_TRUE(panel->setMeterBlock(meter));
    panel->setBump(pt(10, 0), pt(30, -6), oneLinePanel::kBumpBottom);
    panel->setBusLayer(busLayer);
    panel->setMainBreakerLayer(breakerLayer);
    panel->setMeterLayer(breakerLayer);
    panel->setDatabaseLink("Panel", 5);
    panel->setTextScale(2.0);
    return panel;
  }
  void SetUp() override {
    OneLineSession::SetUp();
    busLayer = addLayer("BUS");
    breakerLayer = addLayer("BREAKERS");
  }
  AcDbObjectId busLayer, breakerLayer;
};

// Every point of a panel, blocks included, with the blocks' terminals and
// flips: what must survive an edit, or move exactly as the edit says.
struct Snapshot {
  std::vector<AcGePoint3d> points;
  std::vector<bool> flips;
  std::vector<AcDbObjectId> blocks;
  bool hasBus = false;
  std::int32_t bumpSide = 0;
  std::int32_t index = 0;
  AcDbObjectId busLayer;
};

Snapshot snapshot(const oneLinePanel& p) {
  Snapshot s;
  s.points = {p.cornerTopLeft(), p.cornerTopRight(), p.cornerBottomRight(), p.cornerBottomLeft(), p.busStart(),
              p.busEnd(), p.horizontalBusStart(), p.horizontalBusEnd()};
  for (int n = 1; n <= 4; ++n) s.points.push_back(p.bumpPoint(n));
  for (Slot slot : kSlots) {
    const AcDbBlockReference* ref = p.block(slot);
    s.blocks.push_back(ref != nullptr ? ref->blockTableRecord() : AcDbObjectId());
    if (ref == nullptr) continue;
    AcGePoint3d in, out;
    blockAnchor(*ref, "IN", in);
    blockAnchor(*ref, "OUT", out);
    s.points.insert(s.points.end(), {ref->position(), in, out});
    s.flips.push_back(isFlipped(*ref));
  }
  s.hasBus = p.hasBus();
  s.bumpSide = p.bumpSide();
  s.index = p.rowIndex();
  s.busLayer = p.busLayer();
  return s;
}

Snapshot transformed(Snapshot s, const AcGeMatrix3d& m, bool mirror) {
  for (AcGePoint3d& q : s.points) q.transformBy(m);
  if (mirror) {
    for (size_t i = 0; i < s.flips.size(); ++i) s.flips[i] = !s.flips[i];
  }
  return s;
}

::testing::AssertionResult same(const Snapshot& a, const Snapshot& b, double tol = 1e-6) {
  if (a.points.size() != b.points.size()) return ::testing::AssertionFailure() << "point counts differ";
  for (size_t i = 0; i < a.points.size(); ++i) {
    if (!near(a.points[i], b.points[i], tol)) return ::testing::AssertionFailure() << "point " << i << ": " << near(a.points[i], b.points[i], tol).message();
  }
  if (a.flips != b.flips) return ::testing::AssertionFailure() << "flips differ";
  if (a.blocks != b.blocks) return ::testing::AssertionFailure() << "blocks differ";
  if (a.hasBus != b.hasBus || a.bumpSide != b.bumpSide || a.index != b.index || a.busLayer != b.busLayer) {
    return ::testing::AssertionFailure() << "flags differ";
  }
  return ::testing::AssertionSuccess();
}

// --- construction ---------------------------------------------------------------------------------

TEST_F(Panels, ConstructionPlacesTheBusInsideTheRectangle) {
  const struct {
    const char* name;
    AcGePoint3d a, b;
    bool vertical, startsAtTop;
    AcGePoint3d start, end;
    bool verticalMainBreaker;
  } cases[] = {
      {"tall", pt(40, 0), pt(0, 100), false, true, pt(20, 90), pt(20, 10), false},
      {"tall, bus from the bottom", pt(0, 0), pt(40, 100), false, false, pt(20, 10), pt(20, 90), false},
      {"tall, small inset by width", pt(0, 0), pt(8, 100), false, true, pt(4, 96), pt(4, 4), false},
      {"wide", pt(0, 0), pt(100, 40), false, true, pt(10, 20), pt(90, 20), false},
      {"square is wide", pt(0, 0), pt(40, 40), false, true, pt(10, 20), pt(30, 20), false},
      {"wide with vertical main breaker", pt(0, 0), pt(100, 40), true, true, pt(20, 30), pt(20, 20), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    oneLinePanel p(c.a, c.b, AcDbObjectId(), AcDbObjectId(), AcDbObjectId(), c.vertical, 10.0, 1.0, true,
                   c.startsAtTop);
    EXPECT_TRUE(near(p.cornerTopLeft(), pt(std::min(c.a.x, c.b.x), std::max(c.a.y, c.b.y))));
    EXPECT_TRUE(near(p.cornerBottomRight(), pt(std::max(c.a.x, c.b.x), std::min(c.a.y, c.b.y))));
    EXPECT_TRUE(near(p.busStart(), c.start));
    EXPECT_TRUE(near(p.busEnd(), c.end));
    EXPECT_EQ(p.verticalMainBreaker(), c.verticalMainBreaker);
    if (c.verticalMainBreaker) {
      EXPECT_TRUE(near(p.horizontalBusStart(), pt(10, 20)));
      EXPECT_TRUE(near(p.horizontalBusEnd(), pt(90, 20)));
    }
    EXPECT_FALSE(p.hasBump());
    EXPECT_EQ(p.bumpSide(), -1);
  }
}

TEST_F(Panels, BlocksSitOnTheBusEnds) {
  ASSERT_EQ(db->setDimscale(4.0), Acad::eOk);
  oneLinePanel p(pt(0, 100), pt(40, 0), lugs, lugs, breaker, false, 10.0, 2.0, true, true);
  const AcDbBlockReference* top = p.block(oneLinePanel::kTop);
  const AcDbBlockReference* bottom = p.block(oneLinePanel::kBottom);
  const AcDbBlockReference* main = p.block(oneLinePanel::kMainBreaker);
  ASSERT_TRUE(top && bottom && main);
  EXPECT_EQ(p.block(oneLinePanel::kMeter), nullptr);
  // First references take DIMSCALE; the top one points up, the bottom one down.
  EXPECT_DOUBLE_EQ(top->scaleFactors().sx, 4.0);
  EXPECT_TRUE(near(top->position(), pt(20, 90)));
  EXPECT_NEAR(top->rotation(), M_PI / 2.0, 1e-9);
  EXPECT_NEAR(bottom->rotation(), 1.5 * M_PI, 1e-9);
  EXPECT_TRUE(near(p.busTopPoint(), pt(20, 88)));     // the top lugs' IN
  EXPECT_TRUE(near(p.busBottomPoint(), pt(20, 12)));  // the bottom lugs' IN
  EXPECT_TRUE(near(p.inPoint(), pt(20, 92)));         // the top lugs' OUT
  EXPECT_TRUE(near(p.outPoint(), pt(20, 8)));
  // The breaker: half the inset plus its IN distance below the bus top, on
  // the bus, turned along it.
  EXPECT_TRUE(near(main->position(), pt(20, 88 - 5 - 4)));
  EXPECT_NEAR(main->rotation(), 1.5 * M_PI, 1e-9);
  EXPECT_FALSE(isFlipped(*main));
  // Setting the block a slot already shows changes nothing.
  EXPECT_FALSE(p.setTopBlock(lugs));
  EXPECT_TRUE(p.setTopBlock(AcDbObjectId()));
  EXPECT_TRUE(near(p.busTopPoint(), pt(20, 90)));
  EXPECT_TRUE(near(p.inPoint(), pt(20, 90)));
  // A reversed bus mirrors the breaker.
  oneLinePanel reversed(pt(0, 100), pt(40, 0), AcDbObjectId(), AcDbObjectId(), breaker, false, 10.0, 2.0, true,
                        false);
  EXPECT_TRUE(isFlipped(*reversed.block(oneLinePanel::kMainBreaker)));
}

TEST_F(Panels, MeterGoesBetweenTheBusTopAndTheBreaker) {
  ASSERT_EQ(db->setDimscale(100.0), Acad::eOk);
  auto p = std::make_unique<oneLinePanel>(pt(0, 100), pt(40, 0), AcDbObjectId(), AcDbObjectId(), breaker, false,
                                          10.0, 2.0, true, true);
  ASSERT_TRUE(p->setMeterBlock(meter));
  AcGePoint3d in;
  blockAnchor(*p->block(oneLinePanel::kMainBreaker), "IN", in);
  const double s = p->busTopPoint().distanceTo(in) * 0.5;
  EXPECT_TRUE(near(p->block(oneLinePanel::kMeter)->position(), pt(20, 90 - s)));
  EXPECT_EQ(p->meterBlockName(), "MTR");
  p->removeMeter();
  EXPECT_EQ(p->meterBlockName(), "");
  // Without a breaker: 1.5 times the meter's own length, capped by DIMSCALE.
  ASSERT_EQ(db->setDimscale(1.0), Acad::eOk);
  oneLinePanel bare(pt(0, 100), pt(40, 0), AcDbObjectId(), AcDbObjectId(), AcDbObjectId(), false, 10.0, 2.0, true,
                    true);
  ASSERT_TRUE(bare.setMeterBlock(meter));
  EXPECT_TRUE(near(bare.block(oneLinePanel::kMeter)->position(), pt(20, 90 - 0.3)));
}

TEST_F(Panels, WithoutBusThePanelIsAPlainRectangle) {
  oneLinePanel p(pt(0, 100), pt(40, 0), lugs, AcDbObjectId(), AcDbObjectId(), false, 10.0, 1.0, false, true);
  EXPECT_TRUE(near(p.inPoint(), pt(20, 100)));
  EXPECT_TRUE(near(p.outPoint(), pt(20, 0)));
  oneLinePanel::BusPoints bus;
  EXPECT_FALSE(p.getBusPoints(bus));
  EXPECT_EQ(p.inAngle(), 1.570796325);
  const Recorder r = drawn(p);
  EXPECT_EQ(r.polylines.size(), 4u);  // the outline only
  p.showBus();
  EXPECT_TRUE(p.getBusPoints(bus));
  EXPECT_TRUE(near(bus.start, pt(20, 90)));
  EXPECT_NEAR(p.inAngle(), -M_PI / 2.0 + 1.570796325, 1e-12);
}

// --- bump -------------------------------------------------------------------------------------------------

TEST_F(Panels, BumpIsNormalisedOntoItsEdge) {
  const struct {
    const char* name;
    AcGePoint3d p, q;
    std::int32_t side;
    bool kept;
    AcGePoint3d p1, p2;  // bumpPoint1, bumpPoint2
  } cases[] = {
      {"bottom", pt(30, -6), pt(10, 0), 1, true, pt(10, 0), pt(30, -6)},
      {"bottom reaching inside is cut at the edge", pt(10, 5), pt(30, -6), 1, true, pt(10, 0), pt(30, -6)},
      {"top", pt(10, 100), pt(30, 108), 0, true, pt(10, 108), pt(30, 100)},
      {"sticking out sideways is cut", pt(-10, 100), pt(50, 104), 0, true, pt(0, 104), pt(40, 100)},
      {"smaller than one square unit", pt(10, 0), pt(10.5, -1.5), 1, false, pt(0, 0), pt(0, 0)},
      {"wholly right of the panel", pt(50, 0), pt(60, -6), 1, false, pt(0, 0), pt(0, 0)},
      {"no side", pt(10, 0), pt(30, -6), 2, false, pt(0, 0), pt(0, 0)},
      {"no width", pt(10, 0), pt(10, -6), 1, false, pt(0, 0), pt(0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    oneLinePanel p(pt(0, 100), pt(40, 0), AcDbObjectId(), AcDbObjectId(), AcDbObjectId(), false, 10.0, 1.0, true,
                   true);
    p.setBump(c.p, c.q, c.side);
    EXPECT_EQ(p.hasBump(), c.kept);
    EXPECT_EQ(p.bumpSide(), c.kept ? c.side : -1);
    EXPECT_TRUE(near(p.bumpPoint(1), c.p1));
    EXPECT_TRUE(near(p.bumpPoint(2), c.p2));
  }
}

TEST_F(Panels, BumpMovedFromTopToBottomRedrawsTheOutline) {
  oneLinePanel p(pt(0, 100), pt(40, 0), AcDbObjectId(), AcDbObjectId(), AcDbObjectId(), false, 10.0, 1.0, false,
                 true);
  p.setBump(pt(10, 100), pt(30, 106), oneLinePanel::kBumpTop);
  Recorder r = drawn(p);
  ASSERT_EQ(r.polylines.size(), 4u);
  EXPECT_EQ(r.polylines[0].points.size(), 6u);  // top edge around the bump
  EXPECT_EQ(r.polylines[2].points.size(), 2u);
  p.setBump(pt(10, 0), pt(30, -6), oneLinePanel::kBumpBottom);
  r = drawn(p);
  EXPECT_EQ(r.polylines[0].points.size(), 2u);
  ASSERT_EQ(r.polylines[2].points.size(), 6u);
  EXPECT_TRUE(near(r.polylines[2].points[2], pt(10, -6)));
  EXPECT_TRUE(near(r.polylines[2].points[4], pt(30, 0)));
}

// --- drawing ------------------------------------------------------------------------------------------------

TEST_F(Panels, BreakerAndMeterInterruptTheBusAndEachPartHasItsLayer) {
  auto p = fullPanel();
  const Recorder r = drawn(*p);
  // Outline, then the bus in three pieces: top to the meter, meter to the
  // breaker, breaker to the bottom.
  ASSERT_EQ(r.polylines.size(), 7u);
  AcGePoint3d meterIn, meterOut, breakerIn, breakerOut;
  blockAnchor(*p->block(oneLinePanel::kMeter), "IN", meterIn);
  blockAnchor(*p->block(oneLinePanel::kMeter), "OUT", meterOut);
  blockAnchor(*p->block(oneLinePanel::kMainBreaker), "IN", breakerIn);
  blockAnchor(*p->block(oneLinePanel::kMainBreaker), "OUT", breakerOut);
  EXPECT_TRUE(near(r.polylines[4].points[0], p->busTopPoint()));
  EXPECT_TRUE(near(r.polylines[4].points[1], meterIn));
  EXPECT_TRUE(near(r.polylines[5].points[0], meterOut));
  EXPECT_TRUE(near(r.polylines[5].points[1], breakerIn));
  EXPECT_TRUE(near(r.polylines[6].points[0], breakerOut));
  EXPECT_TRUE(near(r.polylines[6].points[1], p->busBottomPoint()));
  for (size_t i = 4; i < 7; ++i) EXPECT_EQ(r.polylines[i].layer, busLayer);
  // The blocks in slot order, each on its layer or the panel's own.
  ASSERT_EQ(r.entities.size(), 4u);
  EXPECT_EQ(r.entities[0].layer, p->layerId());
  EXPECT_EQ(r.entities[2].layer, breakerLayer);
  EXPECT_EQ(r.entities[3].layer, breakerLayer);
  // Exploding gives the same pieces as plain entities.
  AcDbVoidPtrArray pieces;
  ASSERT_EQ(p->explode(pieces), Acad::eOk);
  int lines = 0, refs = 0;
  for (int i = 0; i < pieces.length(); ++i) {
    auto* e = static_cast<AcDbEntity*>(pieces[i]);
    lines += AcDbLine::cast(e) != nullptr;
    refs += AcDbBlockReference::cast(e) != nullptr;
    delete e;
  }
  EXPECT_EQ(lines, 4 + 4 + 3);  // top edge, left, bottom edge around the bump (5), right; three bus pieces
  EXPECT_EQ(refs, 4);
}

TEST_F(Panels, ExtentsAndSnapsCoverTheBlocksAndTerminals) {
  auto p = fullPanel();
  AcDbExtents ext;
  ASSERT_EQ(p->getGeomExtents(ext), Acad::eOk);
  EXPECT_TRUE(near(ext.minPoint(), pt(0, -6)));  // the bump hangs below
  EXPECT_TRUE(near(ext.maxPoint(), pt(40, 100)));
  AcGePoint3dArray ends;
  AcDbIntArray ids;
  ASSERT_EQ(p->getOsnapPoints(AcDb::kOsModeEnd, 0, pt(0, 0), pt(0, 0), AcGeMatrix3d::kIdentity, ends, ids),
            Acad::eOk);
  AcGePoint3d in, out;
  blockAnchor(*p->block(oneLinePanel::kMainBreaker), "IN", in);
  blockAnchor(*p->block(oneLinePanel::kMainBreaker), "OUT", out);
  const auto has = [&](const AcGePoint3d& q) {
    for (const AcGePoint3d& e : ends) {
      if (e.distanceTo(q) < 1e-9) return true;
    }
    return false;
  };
  EXPECT_TRUE(has(pt(0, 100)));
  EXPECT_TRUE(has(in));
  EXPECT_TRUE(has(out));
  // A line across the panel meets both long edges and the bus.
  AcDbLine across(pt(-10, 50), pt(50, 50));
  AcGePoint3dArray hits;
  ASSERT_EQ(p->intersectWith(&across, AcDb::kOnBothOperands, hits), Acad::eOk);
  EXPECT_EQ(hits.length(), 3);
}

// --- grips ------------------------------------------------------------------------------------------------------

TEST_F(Panels, CornerAndEdgeGripsKeepARectangle) {
  oneLinePanel p(pt(0, 100), pt(40, 0), AcDbObjectId(), AcDbObjectId(), AcDbObjectId(), false, 10.0, 1.0, true,
                 true);
  p.setBump(pt(10, 100), pt(30, 106), oneLinePanel::kBumpTop);
  AcGePoint3dArray grips;
  AcDbIntArray modes, ids;
  ASSERT_EQ(p.getGripPoints(grips, modes, ids), Acad::eOk);
  // Corners, edge midpoints, bus ends, bump corners and sides.
  ASSERT_EQ(grips.length(), 4 + 4 + 2 + 5);
  EXPECT_TRUE(near(grips[1], pt(0, 100)));
  AcDbIntArray topLeft;
  topLeft.append(1);
  ASSERT_EQ(p.moveGripPointsAt(topLeft, AcGeVector3d(-5, 10, 0)), Acad::eOk);
  EXPECT_TRUE(near(p.cornerTopLeft(), pt(-5, 110)));
  EXPECT_TRUE(near(p.cornerTopRight(), pt(40, 110)));
  EXPECT_TRUE(near(p.cornerBottomLeft(), pt(-5, 0)));
  EXPECT_TRUE(near(p.cornerBottomRight(), pt(40, 0)));
  EXPECT_TRUE(near(p.bumpPoint(1), pt(10, 116)));  // the bump rides on the top edge
  AcDbIntArray rightEdge;
  rightEdge.append(5);
  ASSERT_EQ(p.moveGripPointsAt(rightEdge, AcGeVector3d(7, 3, 0)), Acad::eOk);
  EXPECT_TRUE(near(p.cornerTopRight(), pt(47, 110)));
  EXPECT_TRUE(near(p.cornerBottomRight(), pt(47, 0)));
  // A window holding a whole side moves that side once.
  AcDbIntArray side;
  for (int i : {0, 3, 5}) side.append(i);
  ASSERT_EQ(p.moveGripPointsAt(side, AcGeVector3d(3, 0, 0)), Acad::eOk);
  EXPECT_TRUE(near(p.cornerTopRight(), pt(50, 110)));
  EXPECT_TRUE(near(p.cornerTopLeft(), pt(-5, 110)));
}

TEST_F(Panels, BusGripsCarryTheirBlocks) {
  auto p = fullPanel();
  AcGePoint3dArray grips;
  AcDbIntArray modes, ids;
  ASSERT_EQ(p->getGripPoints(grips, modes, ids), Acad::eOk);
  // Outline 8, bus ends 2, breaker and meter 2 each, bump 5.
  ASSERT_EQ(grips.length(), 8 + 2 + 4 + 5);
  AcDbIntArray start;
  start.append(8);
  const AcGePoint3d before = p->block(oneLinePanel::kMainBreaker)->position();
  ASSERT_EQ(p->moveGripPointsAt(start, AcGeVector3d(4, 0, 0)), Acad::eOk);
  EXPECT_TRUE(near(p->busStart(), pt(24, 90)));
  EXPECT_TRUE(near(p->block(oneLinePanel::kTop)->position(), pt(24, 90)));
  // The breaker is seated on the slanted bus again.
  const AcGePoint3d after = p->block(oneLinePanel::kMainBreaker)->position();
  const AcGeVector3d bus = p->busEnd() - p->busStart();
  EXPECT_NEAR((after - p->busStart()).crossProduct(bus).length(), 0.0, 1e-9);
  EXPECT_FALSE(near(before, after));
  // The breaker's grip slides it along the bus.
  AcDbIntArray breakerGrip;
  breakerGrip.append(10);
  ASSERT_EQ(p->moveGripPointsAt(breakerGrip, AcGeVector3d(0, -10, 0)), Acad::eOk);
  const AcGePoint3d slid = p->block(oneLinePanel::kMainBreaker)->position();
  EXPECT_NEAR((slid - p->busStart()).crossProduct(bus).length(), 0.0, 1e-9);
  EXPECT_LT(slid.y, after.y);
}

// --- records --------------------------------------------------------------------------------------------------------

// A panel record written field by field as VERSION, with the given blocks.
std::string panelRecord(AcDbDatabase* db, Adesk::Int32 version, AcDbObjectId block, AcDbObjectId layer) {
  RecordFiler out(db);
  oneLineDevice device("Panel", 3);
  device.dwgOutFields(&out);
  out.writeInt32(version);
  out.writePoint3d(pt(40, 100));
  out.writePoint3d(pt(0, 100));
  out.writePoint3d(pt(0, 0));
  out.writePoint3d(pt(40, 0));
  out.writeBool(true);
  out.writePoint3d(pt(20, 90));
  out.writePoint3d(pt(20, 10));
  out.writeBool(false);
  out.writeBool(true);
  out.writeHardPointerId(layer);
  AcDbBlockReference ref(pt(20, 90), block);
  const int slots = version >= 3 ? 4 : 3;
  for (int slot = 0; slot < slots; ++slot) {
    out.writeBool(true);
    ref.dwgOutFields(&out);
    out.writeBool(false);
  }
  if (version >= 2) {
    out.writeBool(true);
    out.writePoint3d(pt(5, 50));
    out.writePoint3d(pt(35, 50));
  }
  if (version >= 4) {
    out.writePoint3d(pt(30, 0));
    out.writePoint3d(pt(10, 0));
    out.writePoint3d(pt(10, -6));
    out.writePoint3d(pt(30, -6));
    out.writeInt32(1);
  }
  return out.bytes();
}

TEST_F(Panels, RecordsOfEveryVersionRead) {
  const struct {
    Adesk::Int32 version;
    Acad::ErrorStatus status;
    bool meter, vertical, bump;
  } cases[] = {{1, Acad::eOk, false, false, false},
               {2, Acad::eOk, false, true, false},
               {3, Acad::eOk, true, true, false},
               {4, Acad::eOk, true, true, true},
               {5, Acad::eMakeMeProxy, false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    // Read into a panel that already had every block and a bump: what the
    // record lacks is cleared.
    auto back = fullPanel();
    RecordFiler in(db, panelRecord(db, c.version, breaker, busLayer));
    ASSERT_EQ(back->dwgInFields(&in), c.status) << in.errorText();
    if (c.status != Acad::eOk) continue;
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(back->rowIndex(), 3);
    EXPECT_TRUE(near(back->cornerTopLeft(), pt(0, 100)));
    EXPECT_TRUE(near(back->cornerBottomRight(), pt(40, 0)));
    EXPECT_EQ(back->busLayer(), busLayer);
    EXPECT_TRUE(back->block(oneLinePanel::kMainBreaker) != nullptr);
    EXPECT_TRUE(back->blockLayer(oneLinePanel::kMainBreaker).isNull());
    EXPECT_EQ(back->block(oneLinePanel::kMeter) != nullptr, c.meter);
    EXPECT_EQ(back->verticalMainBreaker(), c.vertical);
    EXPECT_EQ(back->hasBump(), c.bump);
    if (c.bump) {
      EXPECT_TRUE(near(back->bumpPoint(1), pt(10, 0)));
      EXPECT_TRUE(near(back->bumpPoint(2), pt(30, -6)));
    }
  }
}

TEST_F(Panels, ErasedLayersTravelOnlyInUndoRecords) {
  auto p = fullPanel();
  {
    Opened<AcDbLayerTableRecord> layer(busLayer, AcDb::kForWrite);
    ASSERT_EQ(layer->erase(), Acad::eOk);
  }
  for (AcDb::FilerType type : {AcDb::kFileFiler, AcDb::kUndoFiler}) {
    RecordFiler out(db, type);
    ASSERT_EQ(p->dwgOutFields(&out), Acad::eOk);
    oneLinePanel back;
    RecordFiler in(db, out.bytes(), type);
    ASSERT_EQ(back.dwgInFields(&in), Acad::eOk) << in.errorText();
    EXPECT_EQ(back.busLayer(), type == AcDb::kUndoFiler ? busLayer : AcDbObjectId());
    EXPECT_EQ(back.blockLayer(oneLinePanel::kMainBreaker), breakerLayer);
  }
}

// --- editing commands -----------------------------------------------------------------------------------------------

class PanelCommands : public Panels {
 protected:
  void SetUp() override {
    Panels::SetUp();
    id = append(fullPanel().release());
    run("(setq e (entlast))");
    original = now();
  }
  // The panel drawn last (erased ones left out).
  AcDbObjectId lastPanel() const {
    const std::vector<AcDbObjectId> ids = qs::elec::modelSpaceIds(db, oneLinePanel::desc());
    return ids.empty() ? AcDbObjectId() : ids.back();
  }
  Snapshot now() {
    Opened<oneLinePanel> p(id);
    return snapshot(*p.p);
  }
  AcDbObjectId id;
  Snapshot original;
};

TEST_F(PanelCommands, EditsMoveEveryPartTogether) {
  const AcGeVector3d up(0, 0, 1);
  const struct {
    const char* command;
    AcGeMatrix3d expected;
    bool mirror;
  } cases[] = {
      {"(command \"MOVE\" e \"\" '(0 0) '(15 -7))", AcGeMatrix3d::translation(AcGeVector3d(15, -7, 0)), false},
      {"(command \"ROTATE\" e \"\" '(10 10) 30)", AcGeMatrix3d::rotation(M_PI / 6.0, up, pt(10, 10)), false},
      {"(command \"SCALE\" e \"\" '(5 5) 2)", AcGeMatrix3d::scaling(2.0, pt(5, 5)), false},
      {"(command \"MIRROR\" e \"\" '(60 0) '(60 1) \"Y\")", AcGeMatrix3d::mirroring(pt(60, 0), AcGeVector3d::kXAxis),
       true},
      {"(command \"STRETCH\" \"CROSSING -20,-20 80,130\" \"\" '(0 0) '(3 4))",
       AcGeMatrix3d::translation(AcGeVector3d(3, 4, 0)), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    run(c.command);
    // MIRROR erasing the source mirrors the panel itself, which keeps its
    // row.
    const AcDbObjectId source = id;
    const Snapshot expected = transformed(original, c.expected, c.mirror);
    EXPECT_EQ(lastPanel(), source);
    EXPECT_TRUE(same(now(), expected));
    run("(command \"UNDO\" 1)");
    id = source;
    EXPECT_TRUE(same(now(), original)) << "after UNDO";
    EXPECT_EQ(lastPanel(), source);
  }
}

TEST_F(PanelCommands, StretchingOneSideMovesThatSideAndWhatItHolds) {
  // The window holds the bottom edge, the bottom block and the bump.
  run("(command \"STRETCH\" \"CROSSING -20,-20 80,15\" \"\" '(0 0) '(0 -10))");
  Opened<oneLinePanel> p(id);
  EXPECT_TRUE(near(p->cornerTopLeft(), pt(0, 100)));
  EXPECT_TRUE(near(p->cornerBottomRight(), pt(40, -10)));
  EXPECT_TRUE(near(p->busEnd(), pt(20, 0)));
  EXPECT_TRUE(near(p->block(oneLinePanel::kBottom)->position(), pt(20, 0)));
  EXPECT_TRUE(near(p->bumpPoint(1), pt(10, -10)));
  EXPECT_TRUE(near(p->busStart(), pt(20, 90)));
}

TEST_F(PanelCommands, CopyIsAWholePanelWithoutARow) {
  run("(command \"COPY\" e \"\" '(0 0) '(100 0))");
  const AcDbObjectId copyId = lastPanel();
  ASSERT_NE(copyId, id);
  Snapshot expected = transformed(original, AcGeMatrix3d::translation(AcGeVector3d(100, 0, 0)), false);
  expected.index = -5;
  Opened<oneLinePanel> copy(copyId);
  EXPECT_TRUE(same(snapshot(*copy.p), expected));
  EXPECT_TRUE(same(now(), original));
}

TEST_F(PanelCommands, SavedAndReopenedWhole) {
  const auto file = dir / "saved.dxf";
  std::string error;
  ASSERT_EQ(db->saveAs(file.c_str(), &error), Acad::eOk) << error;
  AcDbDatabase back(false);
  ASSERT_EQ(back.readDwgFile(file.c_str(), &error), Acad::eOk) << error;
  AcDbObjectId found;
  for (const AcDbObjectId& each : back.allObjectIds()) {
    AcDbObject* obj = nullptr;
    if (acdbOpenAcDbObject(obj, each, AcDb::kForRead) != Acad::eOk) continue;
    if (oneLinePanel::cast(obj) != nullptr) found = each;
    obj->close();
  }
  ASSERT_FALSE(found.isNull());
  Opened<oneLinePanel> read(found);
  const Snapshot s = snapshot(*read.p);
  ASSERT_EQ(s.points.size(), original.points.size());
  for (size_t i = 0; i < s.points.size(); ++i) EXPECT_TRUE(near(s.points[i], original.points[i])) << i;
  EXPECT_EQ(s.flips, original.flips);
  EXPECT_EQ(s.index, 5);
  EXPECT_EQ(read->meterBlockName(), "MTR");
  Opened<AcDbLayerTableRecord> layer(read->busLayer());
  EXPECT_EQ(layer->getName(), "BUS");
}

TEST_F(PanelCommands, WithoutTheModuleItStaysAProxyByteForByte) {
  std::string record;
  {
    Opened<oneLinePanel> p(id);
    record = qs::db::recordOf(*p.p);
  }
  const auto first = dir / "first.dxf";
  const auto second = dir / "second.dxf";
  std::string error;
  ASSERT_EQ(qs::dxf::writeFile(*db, first.string(), error), Acad::eOk) << error;
  qs::elec::removeClasses();
  {
    AcDbDatabase back(false);
    ASSERT_EQ(qs::dxf::readFile(back, first.string(), error), Acad::eOk) << error;
    AcDbObjectId proxyId;
    for (const AcDbObjectId& each : back.allObjectIds()) {
      AcDbObject* obj = nullptr;
      if (acdbOpenAcDbObject(obj, each, AcDb::kForRead) != Acad::eOk) continue;
      if (AcDbProxyEntity::cast(obj) != nullptr) proxyId = each;
      obj->close();
    }
    ASSERT_FALSE(proxyId.isNull());
    Opened<AcDbProxyEntity> proxy(proxyId);
    EXPECT_STREQ(proxy->originalClassName(), "oneLinePanel");
    EXPECT_EQ(proxy->proxyData().record, record);
    // Its picture: the outline, the bus pieces and the four symbols' lines.
    const auto prims = qs::gi::decodeProxyGraphics(proxy->proxyData().graphics);
    EXPECT_EQ(prims.size(), 4u + 3u + 4u);
    Recorder shown(&back);
    proxy->worldDraw(&shown);
    EXPECT_EQ(shown.polylines.size(), prims.size());
    ASSERT_EQ(qs::dxf::writeFile(back, second.string(), error), Acad::eOk) << error;
  }
  AcDbDatabase again(false);
  ASSERT_EQ(qs::dxf::readFile(again, second.string(), error), Acad::eOk) << error;
  std::string twice;
  for (const AcDbObjectId& each : again.allObjectIds()) {
    AcDbObject* obj = nullptr;
    if (acdbOpenAcDbObject(obj, each, AcDb::kForRead) != Acad::eOk) continue;
    if (const auto* proxy = AcDbProxyEntity::cast(obj)) twice = proxy->proxyData().record;
    obj->close();
  }
  EXPECT_EQ(twice, record);
  qs::elec::registerClasses();

  // Other programs draw it from the proxy graphics.
  const std::filesystem::path checker(QS_DXF_CHECK);
  if (!std::filesystem::exists(checker)) {
    GTEST_SKIP() << "SKIPPED: the independent checker " << checker
                 << " is missing, so ezdxf's drawing of the proxy was not checked; the checks above ran";
  }
  const auto script = dir / "draw.py";
  std::ofstream(script) << "import sys, ezdxf\n"
                           "from ezdxf.proxygraphic import ProxyGraphic\n"
                           "doc = ezdxf.readfile(sys.argv[1])\n"
                           "n = 0\n"
                           "for e in doc.modelspace().query('ACAD_PROXY_ENTITY'):\n"
                           "    n += len(list(ProxyGraphic(e.proxy_graphic, doc).virtual_entities()))\n"
                           "print(n)\n";
  const auto out = dir / "draw.txt";
  const std::string command =
      "/usr/bin/python3 '" + script.string() + "' '" + second.string() + "' > '" + out.string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::stringstream drawnText;
  drawnText << std::ifstream(out).rdbuf();
  EXPECT_EQ(drawnText.str(), "11\n");
  EXPECT_EQ(std::system(("'" + checker.string() + "' '" + second.string() + "' > /dev/null 2>&1").c_str()), 0);
}

}  // namespace
}  // namespace onelinetest
