// Conduit and cable-tray runs: their drawing, filing, editing, snapping and
// the LISP functions that create and feed them, inside a host session.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "core/class_registry.h"
#include "core/drawing_utils.h"
#include "core/lisp_framework.h"
#include "db/db_database.h"
#include "db/dxf_items.h"
#include "db/entities.h"
#include "db/record_filer.h"
#include "gi/proxy_graphics.h"
#include "host_fixture.h"
#include "raceways/raceway_entities.h"
#include "raceways/raceway_lisp.h"

namespace {

using namespace qs::elec;
namespace lisp = qs::lisp;

// --- a world draw that records lines and circles ---------------------------------------

struct Circle {
  AcGePoint3d center;
  double radius;
};

class Recorder : public AcGiWorldDraw, AcGiWorldGeometry, AcGiSubEntityTraits {
 public:
  Recorder(AcDbDatabase* db, AcGiRegenType regen = kAcGiStandardDisplay) : db_(db), regen_(regen) {}
  std::vector<std::vector<AcGePoint3d>> lines;
  std::vector<Circle> circles;

  AcGiWorldGeometry& geometry() const override { return const_cast<Recorder&>(*this); }
  AcGiSubEntityTraits& subEntityTraits() const override { return const_cast<Recorder&>(*this); }
  AcGiRegenType regenType() const override { return regen_; }
  AcDbDatabase* database() const override { return db_; }

  bool polyline(Adesk::UInt32 count, const AcGePoint3d* points, const AcGeVector3d*, Adesk::LongPtr) override {
    lines.emplace_back(points, points + count);
    return false;
  }
  bool polygon(Adesk::UInt32, const AcGePoint3d*) override { return false; }
  bool circle(const AcGePoint3d& center, double radius, const AcGeVector3d&) override {
    circles.push_back({center, radius});
    return false;
  }
  bool circularArc(const AcGePoint3d&, double, const AcGeVector3d&, const AcGeVector3d&, double,
                   AcGiArcType) override {
    return false;
  }
  bool text(const AcGePoint3d&, const AcGeVector3d&, const AcGeVector3d&, double, double, double,
            const char*) override {
    return false;
  }
  bool draw(const AcDbEntity*) override { return false; }
  bool pushModelTransform(const AcGeMatrix3d&) override { return false; }
  bool popModelTransform() override { return false; }
  AcGeMatrix3d modelTransform() const override { return AcGeMatrix3d::kIdentity; }

  void setColor(Adesk::UInt16) override {}
  void setTrueColor(const AcCmColor&) override {}
  void setLayer(const AcDbObjectId&) override {}
  void setLineType(const AcDbObjectId&) override {}
  void setSelectionMarker(Adesk::LongPtr) override {}
  void setFillType(AcGiFillType) override {}
  void setLineWeight(AcDb::LineWeight) override {}
  void setLineTypeScale(double) override {}
  Adesk::UInt16 color() const override { return 256; }
  AcCmColor trueColor() const override { return {}; }
  AcDbObjectId layerId() const override { return {}; }
  AcDbObjectId lineTypeId() const override { return {}; }
  AcGiFillType fillType() const override { return kAcGiFillNever; }
  AcDb::LineWeight lineWeight() const override { return AcDb::kLnWtByLayer; }
  double lineTypeScale() const override { return 1.0; }
  Adesk::LongPtr selectionMarker() const override { return 0; }

 private:
  AcDbDatabase* db_;
  AcGiRegenType regen_;
};

constexpr double kTol = 1e-6;

AcGePoint3d pt(double x, double y, double z) { return {x, y, z}; }

::testing::AssertionResult near(const AcGePoint3d& a, const AcGePoint3d& b, double tol = kTol) {
  if (a.distanceTo(b) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << "," << a.y << "," << a.z << ") vs (" << b.x << "," << b.y
                                       << "," << b.z << ")";
}

template <class Run = ElecConduit>
std::unique_ptr<Run> makeRun(const AcGePoint3d& p1, const AcGePoint3d& p2, std::vector<double> hangers = {}) {
  auto run = std::make_unique<Run>();
  run->setStartPoint(p1);
  run->setEndPoint(p2);
  for (double d : hangers) run->appendHangerDistance(d);
  return run;
}

class RacewayTest : public HostSession {
 protected:
  void SetUp() override {
    HostSession::SetUp();
    doc = open("a.dxf");
    registerClasses();
    db = acdbHostApplicationServices()->workingDatabase();
  }
  void TearDown() override {
    HostSession::TearDown();
    removeClasses();
  }

  Recorder drawn(const AcDbEntity& e) {
    Recorder r(db);
    e.worldDraw(&r);
    return r;
  }

  // Calls a module function through its guard with the arguments the LISP
  // expression (a list) evaluates to; the printed result.
  std::string call(int (*impl)(), const std::string& arguments) {
    const lisp::Value args = doc->lispNamespace().evalString("(list " + arguments + ")", "test");
    const lisp::Value result =
        host().runAsCall(lisp::vectorFromList(args), [impl] { return guardN(impl); });
    last = result;
    return lisp::toPrin1(result);
  }
  // The entity of the last result, bound to a LISP variable for later calls.
  AcDbObjectId keep(const char* variable) {
    doc->lispNamespace().set(variable, last);
    const auto& words = lisp::as<lisp::Ename>(last).words;
    ads_name name = {words[0], words[1]};
    AcDbObjectId id;
    EXPECT_EQ(acdbGetObjectId(id, name), Acad::eOk);
    return id;
  }

  AcApDocument* doc = nullptr;
  AcDbDatabase* db = nullptr;
  lisp::Value last;
};

template <class Run>
struct Opened {
  Opened(AcDbObjectId id, AcDb::OpenMode mode = AcDb::kForRead) { EXPECT_EQ(acdbOpenObject(p, id, mode), Acad::eOk); }
  ~Opened() {
    if (p != nullptr) p->close();
  }
  Run* operator->() const { return p; }
  Run* p = nullptr;
};

// --- drawing ----------------------------------------------------------------------------------

TEST_F(RacewayTest, PlanLengthAtMostOneTenthDrawsARiserSymbol) {
  const struct {
    double dx;
    bool vertical;
  } cases[] = {{0.1, true}, {0.1000001, false}, {0.0, true}, {5.0, false}};
  for (const auto& c : cases) {
    auto run = makeRun(pt(0, 0, 0), pt(c.dx, 0, 10));
    const Recorder r = drawn(*run);
    EXPECT_EQ(!r.circles.empty(), c.vertical) << c.dx;
    // In plan: the run and two arrow barbs.
    if (!c.vertical) {
      EXPECT_EQ(r.lines.size(), 3u) << c.dx;
    }
  }
}

TEST_F(RacewayTest, ArrowFollowsDimscaleAndTheRunSlope) {
  ASSERT_EQ(db->setDimscale(48.0), Acad::eOk);
  const struct {
    double planLength;
    double arrow;
  } cases[] = {{100.0, 6.0}, {4.0, 2.0}};
  for (const auto& c : cases) {
    // Falling by 20 over the run: the barbs rise behind the end.
    auto run = makeRun(pt(0, 0, 30), pt(c.planLength, 0, 10));
    const Recorder r = drawn(*run);
    ASSERT_EQ(r.lines.size(), 3u);
    const double dz = 20.0 * c.arrow / c.planLength;
    for (size_t i = 1; i < 3; ++i) {
      const AcGePoint3d& from = r.lines[i][0];
      EXPECT_TRUE(near(r.lines[i][1], pt(c.planLength, 0, 10)));
      EXPECT_NEAR(from.convert2d().distanceTo(AcGePoint2d(c.planLength, 0)), c.arrow, 1e-6) << c.planLength;
      EXPECT_NEAR(from.z, 10.0 + dz, 1e-9);
      EXPECT_LT(from.x, c.planLength);  // the head points from start to end
    }
    EXPECT_NEAR(r.lines[1][0].y, -r.lines[2][0].y, 1e-6);
  }
}

TEST_F(RacewayTest, RisingRunShowsRingsDroppingOrLevelRunShowsCross) {
  const struct {
    double endZ;
    std::vector<double> radii;
    size_t lines;
  } cases[] = {{20.0, {3.0, 3.0, 1.0, 0.7, 0.4, 0.1}, 1}, {0.0, {3.0, 3.0}, 3}, {10.0, {3.0, 3.0}, 3}};
  for (const auto& c : cases) {
    auto run = makeRun(pt(5, 5, 10), pt(5, 5, c.endZ));
    const Recorder r = drawn(*run);
    ASSERT_EQ(r.circles.size(), c.radii.size()) << c.endZ;
    for (size_t i = 0; i < c.radii.size(); ++i) {
      EXPECT_NEAR(r.circles[i].radius, c.radii[i], 1e-9);
      EXPECT_TRUE(near(r.circles[i].center, i == 1 ? pt(5, 5, c.endZ) : pt(5, 5, 10)));
    }
    ASSERT_EQ(r.lines.size(), c.lines);
    if (c.lines == 3) {
      EXPECT_TRUE(near(r.lines[1][0], pt(5 + 3 / std::sqrt(2.0), 5 + 3 / std::sqrt(2.0), 10), 1e-6));
      EXPECT_TRUE(near(r.lines[1][1], pt(5 - 3 / std::sqrt(2.0), 5 - 3 / std::sqrt(2.0), 10), 1e-6));
      EXPECT_TRUE(near(r.lines[2][0], pt(5 - 3 / std::sqrt(2.0), 5 + 3 / std::sqrt(2.0), 10), 1e-6));
    }
  }
}

TEST_F(RacewayTest, HangersAtOrPastTheEndAreNeitherDrawnNorSnapped) {
  ASSERT_EQ(db->setDimscale(8.0), Acad::eOk);  // arrow and tick size 1.0
  // Along Y, rising from 0 to 40 over 20 in plan.
  auto run = makeRun(pt(0, 0, 0), pt(0, 20, 40), {5.0, -12.0, 20.0, 25.0, -20.0});
  const Recorder r = drawn(*run);
  ASSERT_EQ(r.lines.size(), 3u + 1u + 2u);
  // Single tick across the run at 5.
  EXPECT_TRUE(near(r.lines[3][0], pt(-0.25, 5, 10)));
  EXPECT_TRUE(near(r.lines[3][1], pt(0.25, 5, 10)));
  // Double tick: two slanted lines crossing at 12.
  for (size_t i : {4u, 5u}) {
    const AcGePoint3d mid = r.lines[i][0] + (r.lines[i][1] - r.lines[i][0]) * 0.5;
    EXPECT_TRUE(near(mid, pt(0, 12, 24)));
  }
  EXPECT_TRUE(near(r.lines[4][0], pt(-0.25, 12.025, 24)));
  EXPECT_TRUE(near(r.lines[5][0], pt(-0.25, 11.975, 24)));

  AcGePoint3dArray snaps;
  AcDbIntArray ids;
  ASSERT_EQ(run->getOsnapPoints(AcDb::kOsModeEnd, 0, {}, {}, AcGeMatrix3d::kIdentity, snaps, ids), Acad::eOk);
  ASSERT_EQ(snaps.length(), 4);
  EXPECT_TRUE(near(snaps[0], pt(0, 0, 0)));
  EXPECT_TRUE(near(snaps[1], pt(0, 20, 40)));
  EXPECT_TRUE(near(snaps[2], pt(0, 5, 10)));
  EXPECT_TRUE(near(snaps[3], pt(0, 12, 24)));
}

TEST_F(RacewayTest, ConduitAndCableTrayDrawIdentically) {
  auto conduit = makeRun<ElecConduit>(pt(0, 0, 0), pt(30, 10, 5), {4.0, -8.0});
  auto tray = makeRun<ElecCableTray>(pt(0, 0, 0), pt(30, 10, 5), {4.0, -8.0});
  const Recorder a = drawn(*conduit);
  const Recorder b = drawn(*tray);
  ASSERT_EQ(a.lines.size(), b.lines.size());
  for (size_t i = 0; i < a.lines.size(); ++i) EXPECT_EQ(a.lines[i], b.lines[i]);
}

TEST_F(RacewayTest, ProxyGraphicsAreTheBareCenterline) {
  auto run = makeRun(pt(1, 2, 3), pt(11, 2, 8), {2.0, -4.0});
  const auto prims = qs::gi::decodeProxyGraphics(qs::gi::proxyGraphics(*run));
  ASSERT_EQ(prims.size(), 1u);
  EXPECT_EQ(prims[0].kind, qs::gi::ProxyPrimitive::Kind::Polyline);
  EXPECT_EQ(prims[0].points, (std::vector<AcGePoint3d>{pt(1, 2, 3), pt(11, 2, 8)}));
}

// --- filing -------------------------------------------------------------------------------------

TEST_F(RacewayTest, DwgRoundTripKeepsTheFirstHundredHangers) {
  std::vector<double> hangers;
  for (int i = 0; i < 150; ++i) hangers.push_back(i % 2 == 0 ? i * 0.5 : -i * 0.5);
  auto run = makeRun<ElecCableTray>(pt(1, 2, 3), pt(4, 5, 6), hangers);
  run->setRowIndex(77);
  qs::db::RecordFiler out(db);
  ASSERT_EQ(run->dwgOutFields(&out), Acad::eOk);

  ElecCableTray back;
  back.appendHangerDistance(999.0);  // reading replaces what was there
  qs::db::RecordFiler in(db, out.bytes());
  ASSERT_EQ(back.dwgInFields(&in), Acad::eOk);
  EXPECT_TRUE(in.atEnd());
  EXPECT_EQ(back.startPoint(), pt(1, 2, 3));
  EXPECT_EQ(back.endPoint(), pt(4, 5, 6));
  EXPECT_EQ(back.cableTrayId(), 77);
  EXPECT_EQ(back.hangerDistances(), std::vector<double>(hangers.begin(), hangers.begin() + 100));
  EXPECT_EQ(run->hangerDistances().size(), 150u);
}

TEST_F(RacewayTest, DwgVersionDecidesHowMuchIsRead) {
  const struct {
    Adesk::Int32 version;
    Acad::ErrorStatus status;
    AcGePoint3d start;
  } cases[] = {{2, Acad::eMakeMeProxy, pt(0, 0, 0)}, {0, Acad::eOk, pt(0, 0, 0)}, {1, Acad::eOk, pt(7, 8, 9)}};
  for (const auto& c : cases) {
    ElecConduit base;
    qs::db::RecordFiler out(db);
    ASSERT_EQ(static_cast<AcDbCurve&>(base).AcDbCurve::dwgOutFields(&out), Acad::eOk);
    out.writeInt32(c.version);
    out.writePoint3d(pt(7, 8, 9));
    out.writePoint3d(pt(1, 1, 1));
    out.writeInt32(3);
    out.writeInt32(1);
    out.writeDouble(2.5);
    ElecConduit back;
    qs::db::RecordFiler in(db, out.bytes());
    EXPECT_EQ(back.dwgInFields(&in), c.status) << c.version;
    EXPECT_EQ(back.startPoint(), c.start) << c.version;
  }
  // A record cut short ends with the failing read's status.
  ElecConduit run;
  qs::db::RecordFiler out(db);
  ASSERT_EQ(run.AcDbCurve::dwgOutFields(&out), Acad::eOk);
  out.writeInt32(1);
  out.writePoint3d(pt(7, 8, 9));
  qs::db::RecordFiler in(db, out.bytes());
  EXPECT_NE(run.dwgInFields(&in), Acad::eOk);
}

TEST_F(RacewayTest, DxfRoundTripKeepsGeometryAndLosesHangers) {
  auto run = makeRun(pt(1, 2, 3), pt(4, 5, 6), {1.0, -2.0});
  run->setConduitId(42);
  qs::db::DxfItemFiler out(db);
  ASSERT_EQ(run->dxfOutFields(&out), Acad::eOk);
  ElecConduit back;
  back.appendHangerDistance(5.0);
  qs::db::DxfItemFiler in(db, out.items());
  ASSERT_EQ(back.dxfInFields(&in), Acad::eOk);
  EXPECT_EQ(back.startPoint(), pt(1, 2, 3));
  EXPECT_EQ(back.endPoint(), pt(4, 5, 6));
  EXPECT_EQ(back.conduitId(), 42);
  // Nothing about hangers is in the items, so what the object had stays.
  EXPECT_EQ(back.hangerDistances(), std::vector<double>{5.0});
  ElecConduit fresh;
  qs::db::DxfItemFiler again(db, out.items());
  ASSERT_EQ(fresh.dxfInFields(&again), Acad::eOk);
  EXPECT_TRUE(fresh.hangerDistances().empty());

  // A cable tray's items lack the conduit's subclass marker.
  ElecCableTray tray;
  qs::db::DxfItemFiler wrong(db, out.items());
  EXPECT_EQ(tray.dxfInFields(&wrong), Acad::eBadDxfSequence);
}

// --- listing --------------------------------------------------------------------------------------

TEST_F(RacewayTest, ListingsOfConduitAndTrayDifferOnlyInTheIdLine) {
  auto conduit = makeRun<ElecConduit>(pt(0, 0, 10.5), pt(10, 0, -3.126), {1.0});
  auto tray = makeRun<ElecCableTray>(pt(0, 0, 10.5), pt(10, 0, -3.126), {1.0});
  conduit->setConduitId(12);
  tray->setCableTrayId(12);
  const auto listing = [&](const AcDbEntity& e) {
    takeOutput();
    e.list();
    std::vector<std::string> lines;
    std::istringstream in(takeOutput());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  };
  const std::vector<std::string> a = listing(*conduit);
  const std::vector<std::string> b = listing(*tray);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GE(a.size(), 3u);
  // The class line of the common listing names each class.
  EXPECT_NE(a[0].find("QSELECCONDUIT"), std::string::npos);
  EXPECT_NE(b[0].find("QSELECCABLETRAY"), std::string::npos);
  for (size_t i = 1; i < a.size() - 3; ++i) EXPECT_EQ(a[i], b[i]);
  const size_t n = a.size();
  EXPECT_EQ(a[n - 3], "                   Conduit ID = 12");
  EXPECT_EQ(b[n - 3], "                   Cable Tray ID = 12");
  EXPECT_EQ(a[n - 2], "                   Starting elevation = 10.5");
  EXPECT_EQ(a[n - 1], "                   Ending elevation = -3.13");
  EXPECT_EQ(a[n - 2], b[n - 2]);
  EXPECT_EQ(a[n - 1], b[n - 1]);
}

TEST(FormatDecimalTrimmed, DropsTrailingZerosAndPoint) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } cases[] = {{12.5, 2, "12.5"}, {3.0, 2, "3"}, {0.004, 2, "0"}, {-1.257, 2, "-1.26"}, {100.0, 0, "100"},
               {2.10, 3, "2.1"}};
  for (const auto& c : cases) EXPECT_EQ(formatDecimalTrimmed(c.value, c.decimals), c.text) << c.value;
}

// --- editing --------------------------------------------------------------------------------------

TEST_F(RacewayTest, TransformsKeepBothElevations) {
  const AcGeMatrix3d cases[] = {
      AcGeMatrix3d::translation(AcGeVector3d(5, -3, 0)),
      AcGeMatrix3d::translation(AcGeVector3d(0, 0, 10)),
      AcGeMatrix3d::rotation(0.7, AcGeVector3d::kZAxis, pt(2, 2, 0)),
      AcGeMatrix3d::scaling(3.0, pt(1, 1, 1)),
      AcGeMatrix3d::rotation(0.5, AcGeVector3d::kXAxis, pt(0, 0, 0)),
  };
  for (const AcGeMatrix3d& m : cases) {
    auto run = makeRun(pt(0, 0, 10), pt(20, 5, 30));
    ASSERT_EQ(run->transformBy(m), Acad::eOk);
    AcGePoint3d s = pt(0, 0, 10);
    AcGePoint3d e = pt(20, 5, 30);
    s.transformBy(m);
    e.transformBy(m);
    EXPECT_TRUE(near(run->startPoint(), pt(s.x, s.y, 10)));
    EXPECT_TRUE(near(run->endPoint(), pt(e.x, e.y, 30)));
  }
}

TEST_F(RacewayTest, MoveAndCopyCommandsKeepElevations) {
  ASSERT_EQ(call(insertConduit, "7 '(0.0 0.0 10.0) '(20.0 0.0 30.0)").substr(0, 8), "<Entity ");
  const AcDbObjectId id = keep("run");
  EXPECT_EQ(eval(doc, "(command \"_.MOVE\" run \"\" '(0.0 0.0 0.0) '(5.0 5.0 0.0))"), "nil");
  EXPECT_EQ(eval(doc, "(command \"_.COPY\" run \"\" '(0.0 0.0 0.0) '(0.0 0.0 10.0))"), "nil");
  {
    Opened<ElecConduit> moved(id);
    EXPECT_TRUE(near(moved->startPoint(), pt(5, 5, 10)));
    EXPECT_TRUE(near(moved->endPoint(), pt(25, 5, 30)));
  }
  const lisp::Value copy = doc->lispNamespace().evalString("(entlast)", "test");
  const auto& words = lisp::as<lisp::Ename>(copy).words;
  ads_name name = {words[0], words[1]};
  AcDbObjectId copyId;
  ASSERT_EQ(acdbGetObjectId(copyId, name), Acad::eOk);
  ASSERT_NE(copyId, id);
  Opened<ElecConduit> copied(copyId);
  ASSERT_NE(copied.p, nullptr);
  EXPECT_TRUE(near(copied->startPoint(), pt(5, 5, 10)));
  EXPECT_TRUE(near(copied->endPoint(), pt(25, 5, 30)));
  EXPECT_EQ(copied->conduitId(), 7);
}

TEST_F(RacewayTest, GripsOfARunInPlanMoveTheirEndsInPlan) {
  auto run = makeRun(pt(0, 0, 10), pt(10, 4, 20));
  AcGePoint3dArray grips;
  AcDbIntArray modes;
  AcDbIntArray ids;
  ASSERT_EQ(run->getGripPoints(grips, modes, ids), Acad::eOk);
  ASSERT_EQ(grips.length(), 3);
  EXPECT_TRUE(near(grips[0], pt(5, 2, 0)));
  EXPECT_TRUE(near(grips[1], pt(0, 0, 0)));
  EXPECT_TRUE(near(grips[2], pt(10, 4, 0)));

  const struct {
    int index;
    AcGePoint3d start;
    AcGePoint3d end;
  } cases[] = {{0, pt(1, 2, 10), pt(11, 6, 20)}, {1, pt(1, 2, 10), pt(10, 4, 20)}, {2, pt(0, 0, 10), pt(11, 6, 20)}};
  for (const auto& c : cases) {
    auto r = makeRun(pt(0, 0, 10), pt(10, 4, 20));
    AcDbIntArray indices;
    indices.append(c.index);
    ASSERT_EQ(r->moveGripPointsAt(indices, AcGeVector3d(1, 2, 3)), Acad::eOk);
    EXPECT_TRUE(near(r->startPoint(), c.start)) << c.index;
    EXPECT_TRUE(near(r->endPoint(), c.end)) << c.index;
  }

  AcGePoint3dArray stretch;
  ASSERT_EQ(run->getStretchPoints(stretch), Acad::eOk);
  ASSERT_EQ(stretch.length(), 2);
  AcDbIntArray second;
  second.append(1);
  ASSERT_EQ(run->moveStretchPointsAt(second, AcGeVector3d(0, 1, 5)), Acad::eOk);
  EXPECT_TRUE(near(run->startPoint(), pt(0, 0, 10)));
  EXPECT_TRUE(near(run->endPoint(), pt(10, 5, 20)));
}

TEST_F(RacewayTest, VerticalRunHasOneGripAndOneStretchPointForBothEnds) {
  auto run = makeRun(pt(3, 4, 0), pt(3, 4, 12));
  AcGePoint3dArray grips;
  AcDbIntArray modes;
  AcDbIntArray ids;
  ASSERT_EQ(run->getGripPoints(grips, modes, ids), Acad::eOk);
  ASSERT_EQ(grips.length(), 1);
  EXPECT_TRUE(near(grips[0], pt(3, 4, 0)));
  AcGePoint3dArray stretch;
  ASSERT_EQ(run->getStretchPoints(stretch), Acad::eOk);
  ASSERT_EQ(stretch.length(), 1);
  EXPECT_TRUE(near(stretch[0], pt(3, 4, 0)));
  AcDbIntArray first;
  first.append(0);
  ASSERT_EQ(run->moveStretchPointsAt(first, AcGeVector3d(2, -1, 7)), Acad::eOk);
  EXPECT_TRUE(near(run->startPoint(), pt(5, 3, 0)));
  EXPECT_TRUE(near(run->endPoint(), pt(5, 3, 12)));

  AcDbExtents ext;
  ASSERT_EQ(run->getGeomExtents(ext), Acad::eOk);
  EXPECT_TRUE(near(ext.minPoint(), pt(5, 3, 0)));
  EXPECT_TRUE(near(ext.maxPoint(), pt(5, 3, 0)));
}

TEST_F(RacewayTest, SnapModes) {
  auto plan = makeRun(pt(0, 0, 0), pt(10, 0, 10), {4.0});
  auto riser = makeRun(pt(2, 2, 0), pt(2, 2, 9), {4.0});
  const AcGePoint3d pick = pt(3, 5, 100);
  const AcGePoint3d last = pt(12, -5, -50);
  const struct {
    const RacewayCenterline* run;
    AcDb::OsnapMode mode;
    Acad::ErrorStatus status;
    std::vector<AcGePoint3d> points;
  } cases[] = {
      {plan.get(), AcDb::kOsModeMid, Acad::eOk, {pt(5, 0, 5)}},
      {plan.get(), AcDb::kOsModeCen, Acad::eOk, {}},
      {plan.get(), AcDb::kOsModePerp, Acad::eOk, {pt(10, 0, 10)}},  // not extended
      {plan.get(), AcDb::kOsModeNear, Acad::eOk, {pt(3, 0, 3)}},
      {plan.get(), AcDb::kOsModeQuad, Acad::eInvalidInput, {}},
      {plan.get(), AcDb::kOsModeIntersec, Acad::eInvalidInput, {}},
      {riser.get(), AcDb::kOsModeEnd, Acad::eOk, {pt(2, 2, 0)}},
      {riser.get(), AcDb::kOsModeCen, Acad::eOk, {pt(2, 2, 0)}},
      {riser.get(), AcDb::kOsModePerp, Acad::eOk, {pt(2, 2, 0)}},
      {riser.get(), AcDb::kOsModeNear, Acad::eOk, {pt(2, 2, 0)}},
  };
  for (const auto& c : cases) {
    AcGePoint3dArray snaps;
    AcDbIntArray ids;
    EXPECT_EQ(c.run->getOsnapPoints(c.mode, 0, pick, last, AcGeMatrix3d::kIdentity, snaps, ids), c.status)
        << c.mode;
    ASSERT_EQ(static_cast<size_t>(snaps.length()), c.points.size()) << c.mode;
    for (size_t i = 0; i < c.points.size(); ++i) EXPECT_TRUE(near(snaps[static_cast<int>(i)], c.points[i])) << c.mode;
  }
}

TEST_F(RacewayTest, CurveInterfaceRunsAlongTheThreeDimensionalSegment) {
  auto run = makeRun(pt(0, 0, 0), pt(3, 0, 4));
  double param = 0.0;
  ASSERT_EQ(run->getEndParam(param), Acad::eOk);
  EXPECT_DOUBLE_EQ(param, 5.0);
  AcGePoint3d p;
  ASSERT_EQ(run->getPointAtParam(2.5, p), Acad::eOk);
  EXPECT_TRUE(near(p, pt(1.5, 0, 2)));
  ASSERT_EQ(run->getPointAtDist(10.0, p), Acad::eOk);
  EXPECT_TRUE(near(p, pt(6, 0, 8)));
  ASSERT_EQ(run->getParamAtPoint(pt(3, 7, 4), param), Acad::eOk);
  EXPECT_NEAR(param, 5.0, 1e-12);
  double dist = 0.0;
  ASSERT_EQ(run->getDistAtPoint(pt(0, 0, 2), dist), Acad::eOk);
  EXPECT_DOUBLE_EQ(dist, 2.0);

  // Extending moves an end in plan and keeps its elevation.
  ASSERT_EQ(run->extend(10.0), Acad::eOk);
  EXPECT_TRUE(near(run->endPoint(), pt(6, 0, 4)));
  ASSERT_EQ(run->extend(-5.0), Acad::eOk);
  // Along the new direction (6, 0, 4); only X and Y move.
  EXPECT_TRUE(near(run->startPoint(), pt(-5.0 * 6.0 / std::sqrt(52.0), 0, 0)));
  ASSERT_EQ(run->extend(true, pt(-9, 1, 50)), Acad::eOk);
  EXPECT_TRUE(near(run->startPoint(), pt(-9, 1, 0)));

  AcDbVoidPtrArray pieces;
  EXPECT_EQ(run->explode(pieces), Acad::eNotApplicable);
  EXPECT_EQ(pieces.length(), 0);
  EXPECT_EQ(run->audit(nullptr), Acad::eOk);
}

TEST_F(RacewayTest, IntersectionsExtendTheRightOperand) {
  auto run = makeRun(pt(0, 0, 0), pt(10, 0, 0));
  AcDbLine crossing(pt(5, 2, 0), pt(5, 8, 0));
  AcDbLine beyond(pt(15, -5, 0), pt(15, 5, 0));
  const struct {
    const AcDbLine* other;
    AcDb::Intersect type;
    int count;
  } cases[] = {
      {&crossing, AcDb::kOnBothOperands, 0}, {&crossing, AcDb::kExtendArg, 1}, {&crossing, AcDb::kExtendThis, 0},
      {&beyond, AcDb::kExtendArg, 0},        {&beyond, AcDb::kExtendThis, 1},  {&beyond, AcDb::kExtendBoth, 1},
  };
  for (const auto& c : cases) {
    AcGePoint3dArray points;
    EXPECT_EQ(run->intersectWith(c.other, c.type, points), Acad::eOk);
    EXPECT_EQ(points.length(), c.count) << c.type;
  }
}

// --- LISP functions ---------------------------------------------------------------------------------

TEST_F(RacewayTest, InsertCreatesTheRunInModelSpace) {
  ASSERT_EQ(call(insertCableTray, "5 '(1.0 2.0 3.0) '(4.0 5.0 6.0)").substr(0, 8), "<Entity ");
  const AcDbObjectId id = keep("tray");
  Opened<ElecCableTray> tray(id);
  ASSERT_NE(tray.p, nullptr);
  EXPECT_EQ(tray->cableTrayId(), 5);
  EXPECT_EQ(tray->startPoint(), pt(1, 2, 3));
  EXPECT_EQ(tray->endPoint(), pt(4, 5, 6));
  EXPECT_EQ(tray->ownerId(), db->modelSpaceId());

  takeOutput();
  EXPECT_EQ(call(insertConduit, "5 '(1.0 2.0 3.0)"), "nil");
  EXPECT_EQ(takeOutput(), "\nWrong type of arguments passed.\n");
  EXPECT_EQ(call(insertConduit, "\"5\" '(1.0 2.0 3.0) '(4.0 5.0 6.0)"), "nil");
  EXPECT_EQ(takeOutput(), "\nWrong type of arguments passed.\n");
}

TEST_F(RacewayTest, InsertWithoutABlockTableAlertsAndAddsNothing) {
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  takeOutput();
  const std::string result = call(insertConduit, "5 '(1.0 2.0 3.0) '(4.0 5.0 6.0)");
  acdbHostApplicationServices()->setWorkingDatabase(db);
  EXPECT_EQ(result, "nil");
  EXPECT_EQ(takeOutput(), "\nFailed to get block table!\n");
  EXPECT_EQ(eval(doc, "(entlast)"), "nil");
}

TEST_F(RacewayTest, SetInfoAppliesEveryKeyAndSkipsTheRest) {
  call(insertConduit, "1 '(0.0 0.0 10.0) '(10.0 0.0 10.0)");
  const AcDbObjectId id = keep("run");
  EXPECT_EQ(call(setConduitInfo, "run '(\"dZ1\" 9) '(\"HANGERDIST\" 1 -2.5 \"x\" 3.0)"), "T");
  {
    Opened<ElecConduit> run(id);
    EXPECT_EQ(run->startPoint(), pt(0, 0, 9.0));
    EXPECT_EQ(run->endPoint(), pt(10, 0, 10));
    EXPECT_EQ(run->hangerDistances(), (std::vector<double>{1.0, -2.5, 3.0}));
  }
  EXPECT_EQ(call(conduitGetHangerList, "run"), "(1.0 -2.5 3.0)");

  // Items between the lists, unknown keys, a wrong value and the other
  // class's key change nothing; later lists still apply.
  EXPECT_EQ(call(setConduitInfo,
                 "run 12 '(\"Unknown\" 4) '(\"ixConduit3d\" \"x\") '(\"ixCableTray\" 8) \"loose\" '(\"ixConduit3d\" 31)"
                 " '(\"P2\" (20.0 5.0 7.0)) '(\"dZ2\" 2.5) '(\"P1\" \"bad\")"),
            "T");
  {
    Opened<ElecConduit> run(id);
    EXPECT_EQ(run->conduitId(), 31);
    EXPECT_EQ(run->startPoint(), pt(0, 0, 9.0));
    EXPECT_EQ(run->endPoint(), pt(20, 5, 2.5));
    EXPECT_EQ(run->hangerDistances().size(), 3u);
  }
  EXPECT_EQ(call(setConduitInfo, "run '(\"HANGERDIST\")"), "T");
  EXPECT_EQ(call(conduitGetHangerList, "run"), "nil");

  takeOutput();
  EXPECT_EQ(call(setConduitInfo, "\"run\" '(\"dZ1\" 1.0)"), "nil");
  EXPECT_EQ(takeOutput(), "\nWrong type of arguments passed.\n");
}

TEST_F(RacewayTest, EachSetInfoRefusesTheOtherClass) {
  call(insertConduit, "1 '(0.0 0.0 10.0) '(10.0 0.0 10.0)");
  const AcDbObjectId conduitId = keep("conduit");
  call(insertCableTray, "2 '(0.0 0.0 20.0) '(10.0 0.0 20.0)");
  const AcDbObjectId trayId = keep("tray");
  EXPECT_EQ(call(setCableTrayInfo, "conduit '(\"dZ1\" 1.0) '(\"HANGERDIST\" 3.0)"), "nil");
  EXPECT_EQ(call(setConduitInfo, "tray '(\"dZ1\" 1.0) '(\"HANGERDIST\" 3.0)"), "nil");
  EXPECT_EQ(call(cableTrayGetHangerList, "conduit"), "nil");
  {
    Opened<ElecConduit> conduit(conduitId);
    EXPECT_EQ(conduit->startPoint(), pt(0, 0, 10));
    EXPECT_TRUE(conduit->hangerDistances().empty());
    Opened<ElecCableTray> tray(trayId);
    EXPECT_EQ(tray->startPoint(), pt(0, 0, 20));
    EXPECT_TRUE(tray->hangerDistances().empty());
  }
  EXPECT_EQ(call(setCableTrayInfo, "tray '(\"ixCableTray\" 9) '(\"HANGERDIST\" -6)"), "T");
  EXPECT_EQ(call(cableTrayGetHangerList, "tray"), "(-6.0)");
  Opened<ElecCableTray> tray(trayId);
  EXPECT_EQ(tray->cableTrayId(), 9);
}

}  // namespace
