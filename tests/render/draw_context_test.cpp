// The world-draw listener: traits resolution, nesting, transforms and the
// curve and text primitives it hands on.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "db/entities.h"
#include "gi/stroke_font.h"
#include "probe.h"

namespace qs::gi::test {
namespace {

constexpr double kPi = std::numbers::pi;

void drawSegment(AcGiWorldDraw* wd) {
  const AcGePoint3d pts[2] = {{0, 0, 0}, {1, 0, 0}};
  wd->geometry().polyline(2, pts);
}

class DrawContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    red_ = addLayer(db_, {.name = "RED", .color = 1, .lineWeight = AcDb::kLnWt050});
    green_ = addLayer(db_, {.name = "GREEN", .color = 3});
  }

  AcDbObjectId layerByName(const char* name) {
    if (std::string(name) == "0") return db_.layerZero();
    return std::string(name) == "RED" ? red_ : green_;
  }

  // An entity not in the database with these properties.
  template <class T>
  std::unique_ptr<T> make(int color, const char* layer) {
    auto e = std::make_unique<T>();
    e->setColorIndex(static_cast<Adesk::UInt16>(color));
    e->setLayer(layerByName(layer));
    return e;
  }

  AcDbDatabase db_;
  AcDbObjectId red_;
  AcDbObjectId green_;
};

// Colour of a segment drawn by a probe, alone or inside one or two nests
// (as an entity inside a block reference, possibly inside another block).
struct ColorCase {
  const char* what;
  int outer;  // -1: the probe is drawn on its own
  const char* outerLayer;
  int middle;  // -1: no middle nest
  int probe;
  const char* probeLayer;
  int expected;
};

TEST_F(DrawContextTest, ResolvesByLayerAndByBlockColours) {
  const ColorCase cases[] = {
      {"by layer", -1, "", -1, 256, "RED", 1},
      {"own colour", -1, "", -1, 3, "RED", 3},
      {"by block at top level draws 7", -1, "", -1, 0, "RED", 7},
      {"by block takes the reference's colour", 5, "GREEN", -1, 0, "RED", 5},
      {"by block of a by-layer reference: the reference's layer", 256, "GREEN", -1, 0, "RED", 3},
      {"layer 0 inside takes the reference's layer", 5, "GREEN", -1, 256, "0", 3},
      {"own layer inside stays", 5, "GREEN", -1, 256, "RED", 1},
      {"by block through two levels", 6, "GREEN", 0, 0, "RED", 6},
      {"by block through a by-layer middle on layer 0", 6, "RED", 256, 0, "0", 1},
  };
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto probe = make<ProbeEntity>(c.probe, c.probeLayer);
    probe->script = drawSegment;
    auto middle = make<NestEntity>(c.middle, "0");
    middle->children = {probe.get()};
    auto outer = make<NestEntity>(c.outer, c.outerLayer);
    outer->children = {c.middle >= 0 ? static_cast<AcDbEntity*>(middle.get()) : probe.get()};

    RecordingDraw draw(&db_);
    draw.draw(c.outer >= 0 ? static_cast<AcDbEntity*>(outer.get()) : probe.get());
    ASSERT_EQ(draw.prims.size(), 1u);
    EXPECT_EQ(draw.prims[0].style.colorIndex, c.expected);
    EXPECT_EQ(draw.prims[0].style.style.color.value, indexColor(c.expected));
  }
}

TEST_F(DrawContextTest, TrueColoursPassThroughByBlock) {
  AcCmColor teal;
  teal.setRGB(10, 120, 130);
  auto probe = make<ProbeEntity>(0, "RED");
  probe->script = drawSegment;
  auto nest = make<NestEntity>(256, "GREEN");
  nest->setColor(teal);
  nest->children = {probe.get()};
  RecordingDraw draw(&db_);
  draw.draw(nest.get());
  ASSERT_EQ(draw.prims.size(), 1u);
  EXPECT_EQ(draw.prims[0].style.colorIndex, -1);
  EXPECT_EQ(draw.prims[0].style.style.color.value, (Rgb{10, 120, 130}));
  EXPECT_EQ(draw.prims[0].traits.color, teal);
}

TEST_F(DrawContextTest, SubEntityTraitsLastUntilTheEntityEnds) {
  auto first = make<ProbeEntity>(256, "RED");
  first->script = [](AcGiWorldDraw* wd) {
    drawSegment(wd);
    wd->subEntityTraits().setColor(4);
    wd->subEntityTraits().setLayer(AcDbObjectId());
    drawSegment(wd);
    // Left unbalanced on purpose: the listener must restore the transform.
    wd->geometry().pushModelTransform(AcGeMatrix3d::translation({100, 0, 0}));
  };
  auto second = make<ProbeEntity>(256, "RED");
  second->script = drawSegment;
  RecordingDraw draw(&db_);
  draw.draw(first.get());
  draw.draw(second.get());
  ASSERT_EQ(draw.prims.size(), 3u);
  EXPECT_EQ(draw.prims[0].style.colorIndex, 1);
  EXPECT_EQ(draw.prims[1].style.colorIndex, 4);
  EXPECT_EQ(draw.prims[2].style.colorIndex, 1);
  EXPECT_TRUE(draw.prims[2].points[0].isEqualTo({0, 0, 0}));
}

TEST_F(DrawContextTest, SkipsHiddenLayersWhenAsked) {
  const AcDbObjectId frozen = addLayer(db_, {.name = "FROZEN", .color = 2, .frozen = true});
  const AcDbObjectId off = addLayer(db_, {.name = "OFF", .color = 2, .off = true});
  auto onFrozen = make<ProbeEntity>(256, "RED");
  onFrozen->setLayer(frozen);
  onFrozen->script = drawSegment;
  auto onOff = make<ProbeEntity>(256, "RED");
  onOff->setLayer(off);
  onOff->script = drawSegment;
  // An entity on layer 0 inside a reference on a frozen layer goes with it.
  auto inner = make<ProbeEntity>(256, "0");
  inner->script = drawSegment;
  auto nest = make<NestEntity>(256, "RED");
  nest->setLayer(frozen);
  nest->children = {inner.get()};
  auto visible = make<ProbeEntity>(256, "RED");
  visible->script = drawSegment;

  for (bool skip : {false, true}) {
    RecordingDraw draw(&db_);
    draw.setSkipHiddenLayers(skip);
    for (const AcDbEntity* e : std::initializer_list<const AcDbEntity*>{onFrozen.get(), onOff.get(), nest.get(), visible.get()}) {
      draw.draw(e);
    }
    EXPECT_EQ(draw.prims.size(), skip ? 1u : 4u) << "skip " << skip;
  }
}

struct DashCase {
  std::vector<double> record;
  std::vector<double> expected;
};

TEST_F(DrawContextTest, LinetypeRecordsBecomeDashGapPatterns) {
  const DashCase cases[] = {
      {{2.0, -1.0}, {2.0, 1.0}},
      {{-1.0, 2.0, -0.5}, {2.0, 1.5}},  // starts with a gap; gaps join across the repeat
      {{0.0, -1.0}, {0.0, 1.0}},        // dots
      {{1.0, 1.0, -1.0}, {2.0, 1.0}},
      {{3.0}, {}},  // no gap: continuous
  };
  int n = 0;
  for (const DashCase& c : cases) {
    const std::string name = "LT" + std::to_string(n++);
    const AcDbObjectId lt = addLinetype(db_, name.c_str(), c.record);
    auto probe = make<ProbeEntity>(1, "RED");
    probe->setLinetype(lt);
    probe->script = drawSegment;
    RecordingDraw draw(&db_);
    draw.draw(probe.get());
    ASSERT_EQ(draw.prims.size(), 1u);
    EXPECT_EQ(draw.prims[0].style.style.dashes, c.expected) << name;
  }
}

TEST_F(DrawContextTest, DashesScaleWithEntityDatabaseAndTransform) {
  const AcDbObjectId dashed = addLinetype(db_, "DASHED", {2.0, -1.0});
  const AcDbObjectId layer = addLayer(db_, {.name = "D", .color = 1, .lineWeight = AcDb::kLnWt035, .linetype = dashed});
  ASSERT_EQ(db_.setLtscale(3.0), Acad::eOk);
  auto probe = make<ProbeEntity>(256, "0");
  probe->setLayer(layer);
  probe->setLinetypeScale(2.0);
  probe->setLineWeight(AcDb::kLnWtByBlock);
  probe->script = drawSegment;
  auto nest = make<NestEntity>(256, "RED");
  nest->xform = AcGeMatrix3d::scaling(2.0);
  nest->setLineWeight(AcDb::kLnWt070);
  nest->children = {probe.get()};
  RecordingDraw draw(&db_);
  draw.draw(nest.get());
  ASSERT_EQ(draw.prims.size(), 1u);
  const std::vector<double> expected = {2.0 * 2 * 3 * 2, 1.0 * 2 * 3 * 2};
  ASSERT_EQ(draw.prims[0].style.style.dashes.size(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(draw.prims[0].style.style.dashes[i], expected[i], 1e-9);
  EXPECT_EQ(draw.prims[0].style.style.lineweight, 70);

  // ByLayer weight of a plain entity: the layer's.
  auto plain = make<ProbeEntity>(256, "RED");
  plain->script = drawSegment;
  RecordingDraw again(&db_);
  again.draw(plain.get());
  EXPECT_EQ(again.prims.at(0).style.style.lineweight, 50);
}

AcGePoint3d arcPoint(const ArcPrim& a, double t) {
  const AcGeVector3d v = a.normal.crossProduct(a.startVector);
  return a.center + (a.startVector * std::cos(t) + v * std::sin(t)) * a.radius;
}

TEST_F(DrawContextTest, CirclesAndArcsFollowTheModelTransform) {
  const AcGePoint3d c{1, 1, 0};
  const AcGePoint3d start{3, 1, 0};  // the arc's start and end before the transform
  const AcGePoint3d end{1, 3, 0};
  auto probe = make<ProbeEntity>(1, "RED");
  probe->script = [&](AcGiWorldDraw* wd) {
    wd->geometry().circularArc(c, 2.0, AcGeVector3d::kZAxis, AcGeVector3d::kXAxis, kPi / 2);
  };
  struct Case {
    const char* what;
    AcGeMatrix3d outer;
    AcGeMatrix3d inner;
  };
  const Case cases[] = {
      {"move and scale", AcGeMatrix3d::translation({10, 0, 0}), AcGeMatrix3d::scaling(2.0)},
      {"rotate", AcGeMatrix3d::rotation(0.7, AcGeVector3d::kZAxis, {5, 5, 0}), AcGeMatrix3d::kIdentity},
      {"mirror", AcGeMatrix3d::mirroring(AcGePoint3d{0, 0, 0}, AcGeVector3d::kXAxis), AcGeMatrix3d::translation({0, 4, 0})},
      {"tilt", AcGeMatrix3d::rotation(1.0, AcGeVector3d::kXAxis), AcGeMatrix3d::kIdentity},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto inner = make<NestEntity>(256, "0");
    inner->xform = k.inner;
    inner->children = {probe.get()};
    auto outer = make<NestEntity>(256, "0");
    outer->xform = k.outer;
    outer->children = {inner.get()};
    RecordingDraw draw(&db_);
    draw.draw(outer.get());
    ASSERT_EQ(draw.prims.size(), 1u);
    ASSERT_EQ(draw.prims[0].kind, Recorded::Kind::Arc);
    const ArcPrim& a = draw.prims[0].arc;
    const AcGeMatrix3d m = k.outer * k.inner;
    EXPECT_TRUE(a.center.isEqualTo(m * c, AcGeTol(1e-9, 1e-9)));
    EXPECT_TRUE(arcPoint(a, 0.0).isEqualTo(m * start, AcGeTol(1e-9, 1e-9)));
    EXPECT_TRUE(arcPoint(a, a.sweep).isEqualTo(m * end, AcGeTol(1e-9, 1e-9)));
    EXPECT_TRUE(arcPoint(a, a.sweep / 2).isEqualTo(m * (c + AcGeVector3d(1, 1, 0).normal() * 2.0), AcGeTol(1e-9, 1e-9)));
    EXPECT_FALSE(a.full);
  }
}

TEST_F(DrawContextTest, DistortedCirclesBecomePolylinesWithinTheDeviation) {
  auto probe = make<ProbeEntity>(1, "RED");
  probe->script = [](AcGiWorldDraw* wd) { wd->geometry().circle({0, 0, 0}, 1.0, AcGeVector3d::kZAxis); };
  auto nest = make<NestEntity>(256, "0");
  nest->xform(0, 0) = 3.0;  // stretched along x: an ellipse with axes 3 and 1
  nest->children = {probe.get()};
  RecordingDraw draw(&db_);
  draw.setDeviation(0.01);
  draw.draw(nest.get());
  ASSERT_EQ(draw.prims.size(), 1u);
  const Recorded& r = draw.prims[0];
  ASSERT_EQ(r.kind, Recorded::Kind::Polyline);
  EXPECT_TRUE(r.closed);
  ASSERT_GT(r.points.size(), 8u);
  for (size_t i = 0; i < r.points.size(); ++i) {
    const AcGePoint3d& p = r.points[i];
    EXPECT_NEAR(p.x * p.x / 9.0 + p.y * p.y, 1.0, 1e-9);
    // Midway between two vertices the chord stays within the deviation of
    // the ellipse (measured along the ray from the centre).
    const AcGePoint3d& q = r.points[(i + 1) % r.points.size()];
    const AcGePoint3d mid = p + (q - p) * 0.5;
    const double onEllipse = 1.0 / std::sqrt(mid.x * mid.x / 9.0 + mid.y * mid.y);
    EXPECT_LT((onEllipse - 1.0) * mid.asVector().length(), 0.0101);
  }
}

TEST_F(DrawContextTest, SelfContainingNestsStop) {
  auto probe = make<ProbeEntity>(1, "RED");
  probe->script = drawSegment;
  // A nest that lists itself draws its other contents once.
  auto loop = make<NestEntity>(256, "0");
  loop->children = {probe.get(), loop.get()};
  RecordingDraw draw(&db_);
  draw.draw(loop.get());
  EXPECT_EQ(draw.prims.size(), 1u);

  // The same nest twice side by side is no loop: drawn twice.
  auto pair = make<NestEntity>(256, "0");
  auto leaf = make<NestEntity>(256, "0");
  leaf->children = {probe.get()};
  pair->children = {leaf.get(), leaf.get()};
  RecordingDraw twice(&db_);
  twice.draw(pair.get());
  EXPECT_EQ(twice.prims.size(), 2u);

  // A very deep chain is cut off rather than exhausting the stack.
  std::vector<std::unique_ptr<NestEntity>> chain;
  for (int i = 0; i < 500; ++i) chain.push_back(make<NestEntity>(256, "0"));
  for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->children = {probe.get(), chain[i + 1].get()};
  RecordingDraw deep(&db_);
  deep.draw(chain[0].get());
  EXPECT_GT(deep.prims.size(), 10u);
  EXPECT_LT(deep.prims.size(), 500u);
}

TEST_F(DrawContextTest, TextIsLaidOutInItsPlaneAndScaled) {
  auto probe = make<ProbeEntity>(1, "RED");
  probe->script = [](AcGiWorldDraw* wd) {
    wd->geometry().text({1, 2, 0}, AcGeVector3d::kZAxis, {0, 1, 0}, 2.0, 1.0, 0.0, "HI");
  };
  auto nest = make<NestEntity>(256, "0");
  nest->xform = AcGeMatrix3d::scaling(3.0);
  nest->children = {probe.get()};
  RecordingDraw draw(&db_);
  draw.draw(nest.get());
  ASSERT_EQ(draw.prims.size(), 1u);
  const TextPrim& t = draw.prims[0].text;
  EXPECT_TRUE(t.similar);
  EXPECT_NEAR(t.height, 6.0, 1e-12);
  EXPECT_TRUE(t.position.isEqualTo({3, 6, 0}));
  EXPECT_TRUE(t.direction.isEqualTo({0, 1, 0}));
  // The box runs up the y axis for the advance width, its height to the left.
  const double width = measureLine("HI", 6.0);
  EXPECT_TRUE(t.box[3].isEqualTo({3, 6, 0}, AcGeTol(1e-9, 1e-9)));
  EXPECT_TRUE(t.box[2].isEqualTo({3, 6 + width, 0}, AcGeTol(1e-9, 1e-9)));
  EXPECT_TRUE(t.box[0].isEqualTo({-3, 6, 0}, AcGeTol(1e-9, 1e-9)));
  ASSERT_FALSE(t.strokes.empty());
  for (const auto& stroke : t.strokes) {
    for (const AcGePoint3d& p : stroke) {
      EXPECT_GE(p.y, 6.0 - 1e-9);
      EXPECT_LE(p.y, 6.0 + width + 1e-9);
    }
  }
}

// A polyline segment with a width is a filled outline: a tapering
// straight segment a trapezoid, a wide arc a band between two arcs; a
// segment without width stays a line.
TEST_F(DrawContextTest, WideSegmentsOfPolylinesAreFilled) {
  AcDbPolyline pl;
  pl.addVertexAt(0, AcGePoint2d(0, 0), 0.0, 2.0, 0.0);
  pl.addVertexAt(1, AcGePoint2d(10, 0), 1.0, 1.0, 1.0);  // a half circle, radius 5
  pl.addVertexAt(2, AcGePoint2d(20, 0));
  pl.addVertexAt(3, AcGePoint2d(30, 0));
  RecordingDraw draw(&db_);
  draw.draw(&pl);
  ASSERT_EQ(draw.prims.size(), 3u);
  const Recorded& taper = draw.prims[0];
  ASSERT_EQ(taper.kind, Recorded::Kind::Polygon);
  EXPECT_TRUE(taper.filled);
  ASSERT_EQ(taper.points.size(), 4u);
  EXPECT_TRUE(taper.points[0].isEqualTo({0, 1, 0}));
  EXPECT_TRUE(taper.points[1].isEqualTo({10, 0, 0}));
  EXPECT_TRUE(taper.points[3].isEqualTo({0, -1, 0}));
  const Recorded& band = draw.prims[1];
  ASSERT_EQ(band.kind, Recorded::Kind::Polygon);
  EXPECT_TRUE(band.filled);
  for (const AcGePoint3d& p : band.points) {
    const double r = (p - AcGePoint3d(15, 0, 0)).length();
    EXPECT_TRUE(std::abs(r - 5.5) < 1e-9 || std::abs(r - 4.5) < 1e-9) << r;
  }
  EXPECT_EQ(draw.prims[2].kind, Recorded::Kind::Polyline);
}

}  // namespace
}  // namespace qs::gi::test
