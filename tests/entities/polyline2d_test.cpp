// Old-style 2-D polylines: owned vertices, spline fitting and straightening.
#include <numbers>

#include "entity_test_support.h"

using enttest::near;

namespace {

AcDb2dPolyline* polylineThrough(const std::vector<AcGePoint2d>& pts, bool closed, double elevation = 0.0) {
  auto* pl = new AcDb2dPolyline;
  pl->setElevation(elevation);
  for (const AcGePoint2d& p : pts) pl->appendVertex(new AcDb2dVertex(AcGePoint3d(p, 0.0)));
  if (closed) pl->makeClosed();
  return pl;
}

int countOf(const AcDb2dPolyline& pl, AcDb::Vertex2dType type) {
  int n = 0;
  for (int i = 0; i < pl.numVerts(); ++i) n += pl.vertexAt(i)->vertexType() == type ? 1 : 0;
  return n;
}

}  // namespace

TEST(Polyline2d, OpenSplineFitRunsThroughItsEndsLikeABezierSpan) {
  // Four control points make one cubic span: the fitted curve is their
  // Bezier curve, so its points can be checked independently.
  const std::vector<AcGePoint2d> ctl = {{0, 0}, {1, 3}, {4, 3}, {5, 0}};
  std::unique_ptr<AcDb2dPolyline> pl(polylineThrough(ctl, false, 2.0));
  ASSERT_EQ(pl->splineFit(AcDb::k2dCubicSplinePoly, 8), Acad::eOk);
  EXPECT_EQ(pl->polyType(), AcDb::k2dCubicSplinePoly);
  EXPECT_EQ(countOf(*pl, AcDb::k2dSplineCtlVertex), 4);
  ASSERT_EQ(countOf(*pl, AcDb::k2dSplineFitVertex), 9);
  std::vector<AcGePoint3d> fit;
  for (int i = 0; i < pl->numVerts(); ++i)
    if (pl->vertexAt(i)->vertexType() == AcDb::k2dSplineFitVertex) fit.push_back(pl->vertexPosition(*pl->vertexAt(i)));
  for (size_t k = 0; k < fit.size(); ++k) {
    const double t = static_cast<double>(k) / 8.0, u = 1.0 - t;
    const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    const AcGePoint3d bezier(b0 * ctl[0].x + b1 * ctl[1].x + b2 * ctl[2].x + b3 * ctl[3].x,
                             b0 * ctl[0].y + b1 * ctl[1].y + b2 * ctl[2].y + b3 * ctl[3].y, 2.0);
    EXPECT_TRUE(near(fit[k], bezier)) << "fit point " << k;
  }
  // The curve is what is drawn, grips stay on the control vertices.
  AcGePoint3d start, end;
  pl->getStartPoint(start);
  pl->getEndPoint(end);
  EXPECT_TRUE(near(start, AcGePoint3d(0, 0, 2)));
  EXPECT_TRUE(near(end, AcGePoint3d(5, 0, 2)));
  AcGePoint3dArray grips;
  AcDbIntArray modes, ids;
  pl->getGripPoints(grips, modes, ids);
  EXPECT_EQ(grips.length(), 4);
  enttest::Recorder rec;
  pl->worldDraw(&rec);
  ASSERT_EQ(rec.drawn.size(), 1u);
  EXPECT_EQ(rec.drawn[0].points.size(), 9u);
}

TEST(Polyline2d, LongerAndClosedFitsAndStraighten) {
  const std::vector<AcGePoint2d> ctl = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {-2, 2}};
  std::unique_ptr<AcDb2dPolyline> open(polylineThrough(ctl, false));
  ASSERT_EQ(open->splineFit(), Acad::eOk);
  EXPECT_EQ(countOf(*open, AcDb::k2dSplineFitVertex), 2 * 8 + 1);
  std::unique_ptr<AcDb2dPolyline> closed(polylineThrough(ctl, true));
  ASSERT_EQ(closed->splineFit(), Acad::eOk);
  EXPECT_EQ(countOf(*closed, AcDb::k2dSplineFitVertex), 5 * 8);
  // A periodic spline stays strictly inside the hull of its control points
  // and misses them.
  AcDbExtents ext;
  ASSERT_EQ(closed->getGeomExtents(ext), Acad::eOk);
  EXPECT_GT(ext.minPoint().x, -2.0);
  EXPECT_LT(ext.maxPoint().x, 4.0);
  EXPECT_TRUE(closed->isClosed());
  ASSERT_EQ(closed->straighten(), Acad::eOk);
  EXPECT_EQ(closed->numVerts(), 5);
  EXPECT_EQ(countOf(*closed, AcDb::k2dVertex), 5);
  EXPECT_EQ(closed->polyType(), AcDb::k2dSimplePoly);
  double area = 0.0;
  closed->getArea(area);
  EXPECT_NEAR(area, 16.0 + 4.0, 1e-12);
}

TEST(Polyline2d, FromLightweightPolylineKeepsShapeAndExplodes) {
  std::unique_ptr<AcDbPolyline> lw(enttest::makePolyline({{{0, 0}, 0.0}, {{2, 0}, 1.0}, {{2, 2}, 0.0}}));
  lw->setElevation(1.5);
  lw->setLayer("contours");
  std::unique_ptr<AcDb2dPolyline> pl(AcDb2dPolyline::fromPolyline(*lw));
  ASSERT_EQ(pl->numVerts(), 3);
  EXPECT_DOUBLE_EQ(pl->vertexAt(1)->bulge(), 1.0);
  EXPECT_EQ(pl->layer(), "contours");
  std::unique_ptr<AcDbObjectIterator> it(pl->vertexIterator());
  int n = 0;
  for (it->start(); !it->done(); it->step()) {
    ASSERT_NE(AcDb2dVertex::cast(it->entity()), nullptr);
    EXPECT_TRUE(it->objectId().isNull());
    ++n;
  }
  EXPECT_EQ(n, 3);
  AcDbVoidPtrArray parts;
  ASSERT_EQ(pl->explode(parts), Acad::eOk);
  ASSERT_EQ(parts.length(), 2);
  auto* arc = AcDbArc::cast(static_cast<AcDbEntity*>(parts[1]));
  ASSERT_NE(arc, nullptr);
  EXPECT_TRUE(near(arc->center(), AcGePoint3d(2, 1, 1.5)));
  enttest::freeAll(parts);
}
