// Answers computed from world drawing, through the entity hooks they are
// installed behind: extents, intersections and explode.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "db/entity_circle.h"
#include "db/entity_line.h"
#include "db/entity_polyline.h"
#include "db/entity_text.h"
#include "gi/draw_queries.h"
#include "gi/stroke_font.h"
#include "probe.h"

namespace qs::gi::test {
namespace {

constexpr double kPi = std::numbers::pi;
const AcGeTol kTight(1e-9, 1e-9);

std::unique_ptr<ProbeEntity> probe(std::function<void(AcGiWorldDraw*)> script) {
  return std::make_unique<ProbeEntity>(std::move(script));
}

void line(AcGiWorldDraw* wd, AcGePoint3d a, AcGePoint3d b) {
  const AcGePoint3d pts[2] = {a, b};
  wd->geometry().polyline(2, pts);
}

TEST(DrawnExtents, CoverArcsExactlyTextByItsBoxAndTransformedContents) {
  // An arc from 45 to 135 degrees peaks at its middle, above both ends.
  auto arc = probe([](AcGiWorldDraw* wd) {
    wd->geometry().circularArc({5, 5, 0}, 2.0, AcGeVector3d::kZAxis, {1, 1, 0}, kPi / 2);
  });
  AcDbExtents ext;
  ASSERT_EQ(arc->getGeomExtents(ext), Acad::eOk);
  EXPECT_TRUE(ext.minPoint().isEqualTo({5 - std::sqrt(2.0), 5 + std::sqrt(2.0), 0}, kTight));
  EXPECT_TRUE(ext.maxPoint().isEqualTo({5 + std::sqrt(2.0), 7, 0}, kTight));

  auto text = probe([](AcGiWorldDraw* wd) {
    wd->geometry().text({0, 0, 0}, AcGeVector3d::kZAxis, AcGeVector3d::kXAxis, 2.0, 1.0, 0.0, "Ag");
  });
  ASSERT_TRUE(drawnExtents(*text, ext));
  EXPECT_TRUE(ext.minPoint().isEqualTo({0, 0, 0}, kTight));
  EXPECT_TRUE(ext.maxPoint().isEqualTo({measureLine("Ag", 2.0), 2, 0}, kTight));

  // Inside a nest: the arc and a line, moved and scaled with it.
  auto segment = probe([](AcGiWorldDraw* wd) { line(wd, {0, 0, 0}, {10, 0, 0}); });
  NestEntity nest;
  nest.xform = AcGeMatrix3d::translation({100, 50, 0}) * AcGeMatrix3d::scaling(2.0);
  nest.children = {arc.get(), segment.get()};
  ASSERT_EQ(nest.getGeomExtents(ext), Acad::eOk);
  EXPECT_TRUE(ext.minPoint().isEqualTo({100, 50, 0}, kTight));
  EXPECT_TRUE(ext.maxPoint().isEqualTo({120, 64, 0}, kTight));

  // Nothing drawn: no extents.
  auto nothing = probe([](AcGiWorldDraw*) {});
  EXPECT_FALSE(drawnExtents(*nothing, ext));
  EXPECT_NE(nothing->getGeomExtents(ext), Acad::eOk);
}

TEST(DrawnPaths, DivideCirclesFinelyAndKeepPolylines) {
  auto e = probe([](AcGiWorldDraw* wd) {
    wd->geometry().circle({1, 2, 3}, 4.0, {0, 1, 0});
    const AcGePoint3d pts[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    wd->geometry().polygon(3, pts);
  });
  const std::vector<DrawnPath> paths = drawnPaths(*e);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_TRUE(paths[0].closed);
  ASSERT_GT(paths[0].points.size(), 100u);
  for (size_t i = 0; i < paths[0].points.size(); ++i) {
    const AcGePoint3d& p = paths[0].points[i];
    EXPECT_NEAR(p.distanceTo({1, 2, 3}), 4.0, 1e-9);
    EXPECT_NEAR(p.y, 2.0, 1e-9);  // in the plane of the normal
    const AcGePoint3d& q = paths[0].points[(i + 1) % paths[0].points.size()];
    EXPECT_LT(p.distanceTo(q), 0.05);
  }
  EXPECT_TRUE(paths[1].closed);
  EXPECT_EQ(paths[1].points.size(), 3u);
}

TEST(DrawnIntersections, CrossingPathsOfTwoEntities) {
  auto diagonal = probe([](AcGiWorldDraw* wd) { line(wd, {-10, -10, 0}, {10, 10, 0}); });
  auto circle = probe([](AcGiWorldDraw* wd) { wd->geometry().circle({0, 0, 0}, 5.0, AcGeVector3d::kZAxis); });
  auto zigzag = probe([](AcGiWorldDraw* wd) {
    const AcGePoint3d pts[5] = {{-10, 0, 0}, {-1, -1, 0}, {0, 2, 0}, {2, -2, 0}, {4, 4, 0}};
    wd->geometry().polyline(5, pts);
  });
  auto far = probe([](AcGiWorldDraw* wd) { line(wd, {100, 0, 0}, {200, 0, 0}); });

  AcGePoint3dArray points;
  ASSERT_EQ(diagonal->intersectWith(circle.get(), AcDb::kOnBothOperands, points), Acad::eOk);
  ASSERT_EQ(points.length(), 2);
  for (const AcGePoint3d& p : points) {
    EXPECT_NEAR(std::abs(p.x), 5.0 / std::sqrt(2.0), 1e-5);
    EXPECT_NEAR(p.x, p.y, 1e-9);
  }

  // The zigzag crosses the diagonal three times, once exactly at a vertex
  // shared by two of its segments (reported once).
  points.removeAll();
  ASSERT_EQ(zigzag->intersectWith(diagonal.get(), AcDb::kOnBothOperands, points), Acad::eOk);
  std::vector<double> xs;
  for (const AcGePoint3d& p : points) xs.push_back(p.x);
  std::sort(xs.begin(), xs.end());
  ASSERT_EQ(xs.size(), 3u);
  EXPECT_NEAR(xs[0], -1.0, 1e-9);
  EXPECT_NEAR(xs[1], 2.0 / 3.0, 1e-9);
  EXPECT_NEAR(xs[2], 4.0, 1e-9);

  points.removeAll();
  ASSERT_EQ(far->intersectWith(circle.get(), AcDb::kOnBothOperands, points), Acad::eOk);
  EXPECT_EQ(points.length(), 0);
}

// Explode of what an entity draws: one plain entity per primitive, of the
// kind that keeps it exact, with the traits it was drawn with.
TEST(ExplodeDrawing, GivesPlainEntitiesOfTheRightKinds) {
  AcDbDatabase db;
  const AcDbObjectId red = addLayer(db, {.name = "RED", .color = 1});
  auto e = std::make_unique<ProbeEntity>([](AcGiWorldDraw* wd) {
    line(wd, {0, 0, 0}, {1, 0, 0});
    const AcGePoint3d open[3] = {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}};
    wd->geometry().polyline(3, open);
    wd->subEntityTraits().setColor(4);
    const AcGePoint3d square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    wd->geometry().polygon(4, square);
    wd->geometry().circle({5, 5, 0}, 2.0, AcGeVector3d::kZAxis);
    wd->geometry().circularArc({5, 5, 0}, 3.0, AcGeVector3d::kZAxis, {0, 1, 0}, kPi / 2);
    wd->geometry().text({7, 7, 0}, AcGeVector3d::kZAxis, {0, 1, 0}, 1.5, 0.8, 0.1, "TAG");
  });
  e->setLayer(red);
  e->setColorIndex(256);
  const AcDbObjectId id = addToModelSpace(db, e.release());
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(ent, id, AcDb::kForRead), Acad::eOk);
  AcDbVoidPtrArray parts;
  const Acad::ErrorStatus es = ent->explode(parts);
  ent->close();
  ASSERT_EQ(es, Acad::eOk);
  ASSERT_EQ(parts.length(), 6);
  std::vector<std::unique_ptr<AcDbEntity>> owned;
  for (void* p : parts) owned.emplace_back(static_cast<AcDbEntity*>(p));

  for (const auto& part : owned) EXPECT_EQ(part->layerId(), red);
  EXPECT_EQ(owned[0]->colorIndex(), 256);
  EXPECT_EQ(owned[2]->colorIndex(), 4);

  auto* l = AcDbLine::cast(owned[0].get());
  ASSERT_NE(l, nullptr);
  EXPECT_TRUE(l->endPoint().isEqualTo({1, 0, 0}));

  auto* open = AcDbPolyline::cast(owned[1].get());
  ASSERT_NE(open, nullptr);
  EXPECT_FALSE(open->isClosed());
  EXPECT_EQ(open->numVerts(), 3u);
  EXPECT_NEAR(open->elevation(), 2.0, 1e-12);

  auto* closed = AcDbPolyline::cast(owned[2].get());
  ASSERT_NE(closed, nullptr);
  EXPECT_TRUE(closed->isClosed());
  EXPECT_EQ(closed->numVerts(), 4u);

  ASSERT_EQ(owned[3]->isA(), AcDbCircle::desc());
  EXPECT_NEAR(AcDbCircle::cast(owned[3].get())->radius(), 2.0, 1e-12);

  auto* arc = AcDbArc::cast(owned[4].get());
  ASSERT_NE(arc, nullptr);
  EXPECT_NEAR(arc->radius(), 3.0, 1e-12);
  EXPECT_NEAR(arc->startAngle(), kPi / 2, 1e-12);
  EXPECT_NEAR(arc->endAngle(), kPi, 1e-12);

  auto* text = AcDbText::cast(owned[5].get());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text->textString()), "TAG");
  EXPECT_TRUE(text->position().isEqualTo({7, 7, 0}));
  EXPECT_NEAR(text->height(), 1.5, 1e-12);
  EXPECT_NEAR(text->rotation(), kPi / 2, 1e-12);
  EXPECT_NEAR(text->widthFactor(), 0.8, 1e-12);
  EXPECT_NEAR(text->oblique(), 0.1, 1e-12);
}

}  // namespace
}  // namespace qs::gi::test
