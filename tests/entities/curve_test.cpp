// Curves: transforms, grips and stretching, snaps, extents, intersections,
// explode, parameters and areas of lines, circles, arcs and polylines.
#include <cmath>
#include <functional>
#include <numbers>

#include "entity_test_support.h"

using enttest::near;
using enttest::sameSet;
using enttest::toVector;
using std::numbers::pi;

namespace {

struct NamedCurve {
  const char* name;
  std::function<AcDbCurve*()> make;
};

const std::vector<NamedCurve>& curveTable() {
  static const std::vector<NamedCurve> table = {
      {"line", [] { return new AcDbLine(AcGePoint3d(1, 2, 0), AcGePoint3d(4, 6, 0)); }},
      {"circle", [] { return new AcDbCircle(AcGePoint3d(2, 1, 0), AcGeVector3d::kZAxis, 1.5); }},
      {"arc", [] { return new AcDbArc(AcGePoint3d(1, 1, 0), 2.0, pi / 6, pi); }},
      {"wrapping arc", [] { return new AcDbArc(AcGePoint3d(0, 0, 0), 1.0, 1.5 * pi, 0.25 * pi); }},
      {"polyline with arcs",
       [] { return enttest::makePolyline({{{0, 0}, 0.5}, {{3, 0}, 0.0}, {{3, 2}, -1.0}, {{0, 2}, 0.0}}, true); }},
      {"open polyline", [] { return enttest::makePolyline({{{0, 0}, 0.0}, {{2, 1}, 0.3}, {{4, 0}, 0.0}}); }},
      {"2-D polyline", [] {
         std::unique_ptr<AcDbPolyline> lw(enttest::makePolyline({{{0, 0}, 0.0}, {{2, 2}, -0.4}, {{5, 1}, 0.0}}));
         return static_cast<AcDbCurve*>(AcDb2dPolyline::fromPolyline(*lw));
       }},
  };
  return table;
}

std::vector<AcGePoint3d> samples(const AcDbCurve& c, int n = 24) {
  double s = 0.0, e = 0.0;
  EXPECT_EQ(c.getStartParam(s), Acad::eOk);
  EXPECT_EQ(c.getEndParam(e), Acad::eOk);
  std::vector<AcGePoint3d> out;
  for (int i = 0; i <= n; ++i) {
    AcGePoint3d p;
    EXPECT_EQ(c.getPointAtParam(s + (e - s) * i / n, p), Acad::eOk);
    out.push_back(p);
  }
  return out;
}

// Every point lies on the curve.
::testing::AssertionResult allOn(const AcDbCurve& c, const std::vector<AcGePoint3d>& pts) {
  for (const AcGePoint3d& p : pts) {
    AcGePoint3d q;
    c.getClosestPointTo(p, q);
    if (q.distanceTo(p) > 1e-7) return ::testing::AssertionFailure() << ::testing::PrintToString(p) << " is off by " << q.distanceTo(p);
  }
  return ::testing::AssertionSuccess();
}

struct NamedTransform {
  const char* name;
  AcGeMatrix3d m;
};

std::vector<NamedTransform> transformTable() {
  return {
      {"move", AcGeMatrix3d::translation(AcGeVector3d(3, -2, 0))},
      {"rotate", AcGeMatrix3d::rotation(pi / 3, AcGeVector3d::kZAxis, AcGePoint3d(1, 1, 0))},
      {"scale", AcGeMatrix3d::scaling(2.5, AcGePoint3d(-1, 2, 0))},
      {"mirror", AcGeMatrix3d::mirroring(AcGePoint3d(1, 0, 0), AcGeVector3d(1, 0.5, 0))},
      {"mirror in XY", AcGeMatrix3d::mirroring(AcGePoint3d(0, 0, 1), AcGeVector3d::kZAxis)},
  };
}

}  // namespace

TEST(CurveTransform, ImageOfEveryCurveIsTheTransformedCurve) {
  for (const NamedCurve& nc : curveTable()) {
    for (const NamedTransform& t : transformTable()) {
      SCOPED_TRACE(std::string(nc.name) + " / " + t.name);
      std::unique_ptr<AcDbCurve> original(nc.make());
      std::unique_ptr<AcDbCurve> moved(nc.make());
      ASSERT_EQ(moved->transformBy(t.m), Acad::eOk);
      std::vector<AcGePoint3d> mapped = samples(*original);
      for (AcGePoint3d& p : mapped) p.transformBy(t.m);
      // Both ways round: the image covers the new curve and nothing more.
      EXPECT_TRUE(allOn(*moved, mapped));
      std::unique_ptr<AcDbCurve> back(nc.make());
      back->transformBy(t.m);
      AcGeMatrix3d inverse = t.m.inverse();
      ASSERT_EQ(back->transformBy(inverse), Acad::eOk);
      EXPECT_TRUE(allOn(*original, samples(*back)));
      double a0 = 0.0, a1 = 0.0;
      original->getArea(a0);
      moved->getArea(a1);
      const double s = t.name == std::string("scale") ? 2.5 * 2.5 : 1.0;
      EXPECT_NEAR(a1, a0 * s, 1e-9 * std::max(1.0, a1));
    }
  }
}

TEST(CurveTransform, MirroredArcRunsCounterclockwiseFromTheImageOfItsEnd) {
  AcDbArc arc(AcGePoint3d(2, 0, 0), 1.0, 0.0, pi / 2);
  const AcGeMatrix3d m = AcGeMatrix3d::mirroring(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis);
  AcGePoint3d start, end;
  arc.getStartPoint(start);
  arc.getEndPoint(end);
  ASSERT_EQ(arc.transformBy(m), Acad::eOk);
  AcGePoint3d newStart, newEnd;
  arc.getStartPoint(newStart);
  arc.getEndPoint(newEnd);
  EXPECT_TRUE(near(newStart, end.transformBy(m)));
  EXPECT_TRUE(near(newEnd, start.transformBy(m)));
  EXPECT_NEAR(arc.includedAngle(), pi / 2, 1e-12);
  EXPECT_TRUE(arc.normal().isEqualTo(AcGeVector3d::kZAxis));
}

TEST(CurveTransform, NonUniformScaleRefusesArcsButNotLines) {
  AcGeMatrix3d stretch;
  stretch.entry[0][0] = 2.0;
  AcDbArc arc(AcGePoint3d::kOrigin, 1.0, 0.0, 1.0);
  AcDbCircle circle(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis, 1.0);
  std::unique_ptr<AcDbPolyline> bulged(enttest::makePolyline({{{0, 0}, 1.0}, {{1, 0}, 0.0}}));
  std::unique_ptr<AcDbPolyline> straight(enttest::makePolyline({{{0, 0}, 0.0}, {{1, 1}, 0.0}}));
  AcDbLine line(AcGePoint3d(1, 1, 0), AcGePoint3d(2, 3, 0));
  EXPECT_EQ(arc.transformBy(stretch), Acad::eNotApplicable);
  EXPECT_EQ(circle.transformBy(stretch), Acad::eNotApplicable);
  EXPECT_EQ(bulged->transformBy(stretch), Acad::eNotApplicable);
  EXPECT_EQ(straight->transformBy(stretch), Acad::eOk);
  AcGePoint3d p;
  straight->getPointAt(1, p);
  EXPECT_TRUE(near(p, AcGePoint3d(2, 1, 0)));
  ASSERT_EQ(line.transformBy(stretch), Acad::eOk);
  EXPECT_TRUE(near(line.endPoint(), AcGePoint3d(4, 3, 0)));
}

TEST(CurveGrips, MovingGripsAndStretchPoints) {
  struct Case {
    const char* name;
    std::function<AcDbCurve*()> make;
    bool stretch;
    int index;
    AcGeVector3d offset;
    std::function<void(const AcDbCurve&)> check;
  };
  const AcGeVector3d v(1, 2, 0);
  const std::vector<Case> cases = {
      {"line start grip", [] { return new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(4, 0, 0)); }, false, 0, v,
       [](const AcDbCurve& c) {
         EXPECT_TRUE(near(AcDbLine::cast(&c)->startPoint(), AcGePoint3d(1, 2, 0)));
         EXPECT_TRUE(near(AcDbLine::cast(&c)->endPoint(), AcGePoint3d(4, 0, 0)));
       }},
      {"line midpoint grip moves the line", [] { return new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(4, 0, 0)); },
       false, 1, v,
       [](const AcDbCurve& c) {
         EXPECT_TRUE(near(AcDbLine::cast(&c)->startPoint(), AcGePoint3d(1, 2, 0)));
         EXPECT_TRUE(near(AcDbLine::cast(&c)->endPoint(), AcGePoint3d(5, 2, 0)));
       }},
      {"line end stretch", [] { return new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(4, 0, 0)); }, true, 1, v,
       [](const AcDbCurve& c) { EXPECT_TRUE(near(AcDbLine::cast(&c)->endPoint(), AcGePoint3d(5, 2, 0))); }},
      {"circle quadrant grip sets the radius",
       [] { return new AcDbCircle(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis, 1.0); }, false, 1,
       AcGeVector3d(2, 0, 0), [](const AcDbCurve& c) { EXPECT_NEAR(AcDbCircle::cast(&c)->radius(), 3.0, 1e-12); }},
      {"arc midpoint grip keeps the ends", [] { return new AcDbArc(AcGePoint3d::kOrigin, 1.0, 0.0, pi); }, false, 3,
       AcGeVector3d(0, 1, 0),
       [](const AcDbCurve& c) {
         AcGePoint3d s, e, m;
         c.getStartPoint(s);
         c.getEndPoint(e);
         EXPECT_TRUE(near(s, AcGePoint3d(1, 0, 0)));
         EXPECT_TRUE(near(e, AcGePoint3d(-1, 0, 0)));
         double sp = 0.0, ep = 0.0;
         c.getStartParam(sp);
         c.getEndParam(ep);
         c.getPointAtParam((sp + ep) / 2, m);
         EXPECT_TRUE(near(m, AcGePoint3d(0, 2, 0)));
       }},
      {"polyline segment midpoint grip moves both ends",
       [] { return enttest::makePolyline({{{0, 0}, 0.0}, {{2, 0}, 0.0}, {{2, 2}, 0.0}}); }, false, 4, v,
       [](const AcDbCurve& c) {
         AcGePoint2d p;
         const auto* pl = AcDbPolyline::cast(&c);
         pl->getPointAt(0, p);
         EXPECT_TRUE(p.isEqualTo(AcGePoint2d(0, 0)));
         pl->getPointAt(1, p);
         EXPECT_TRUE(p.isEqualTo(AcGePoint2d(3, 2)));
         pl->getPointAt(2, p);
         EXPECT_TRUE(p.isEqualTo(AcGePoint2d(3, 4)));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<AcDbCurve> e(c.make());
    AcDbIntArray idx{c.index};
    ASSERT_EQ(c.stretch ? e->moveStretchPointsAt(idx, c.offset) : e->moveGripPointsAt(idx, c.offset), Acad::eOk);
    c.check(*e);
  }
}

TEST(CurveSnaps, SnapPointsByMode) {
  struct Case {
    const char* name;
    std::function<AcDbEntity*()> make;
    AcDb::OsnapMode mode;
    AcGePoint3d pick;
    AcGePoint3d last;
    std::vector<AcGePoint3d> expected;
  };
  const double h = std::sqrt(0.5);
  auto line = [] { return new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(4, 2, 0)); };
  auto arc = [] { return new AcDbArc(AcGePoint3d(1, 1, 0), 2.0, pi / 4, pi); };
  auto bulged = [] { return enttest::makePolyline({{{0, 0}, 1.0}, {{2, 0}, 0.0}, {{2, 3}, 0.0}}); };
  const AcGePoint3d o;
  const std::vector<Case> cases = {
      {"line ends", line, AcDb::kOsModeEnd, o, o, {{0, 0, 0}, {4, 2, 0}}},
      {"line mid", line, AcDb::kOsModeMid, o, o, {{2, 1, 0}}},
      {"line perpendicular", line, AcDb::kOsModePerp, o, {0, 5, 0}, {{2, 1, 0}}},
      {"line nearest", line, AcDb::kOsModeNear, {2, 3, 0}, o, {{2.8, 1.4, 0}}},
      {"arc center", arc, AcDb::kOsModeCen, o, o, {{1, 1, 0}}},
      {"arc quadrants on the arc only", arc, AcDb::kOsModeQuad, o, o, {{1, 3, 0}, {-1, 1, 0}}},
      {"arc midpoint", arc, AcDb::kOsModeMid, o, o,
       {AcGePoint3d(1, 1, 0) + AcGeVector3d(std::cos(5 * pi / 8), std::sin(5 * pi / 8), 0) * 2.0}},
      {"arc ends", arc, AcDb::kOsModeEnd, o, o, {{1 + 2 * h, 1 + 2 * h, 0}, {-1, 1, 0}}},
      {"circle quadrants", [] { return new AcDbCircle(AcGePoint3d(1, 0, 0), AcGeVector3d::kZAxis, 2.0); },
       AcDb::kOsModeQuad, o, o, {{3, 0, 0}, {1, 2, 0}, {-1, 0, 0}, {1, -2, 0}}},
      {"circle has no ends", [] { return new AcDbCircle(AcGePoint3d(1, 0, 0), AcGeVector3d::kZAxis, 2.0); },
       AcDb::kOsModeEnd, o, o, {}},
      {"polyline ends", bulged, AcDb::kOsModeEnd, o, o, {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}}},
      {"polyline mids follow the arc", bulged, AcDb::kOsModeMid, o, o, {{1, -1, 0}, {2, 1.5, 0}}},
      {"polyline arc center", bulged, AcDb::kOsModeCen, o, o, {{1, 0, 0}}},
      {"point node", [] { return new AcDbPoint(AcGePoint3d(5, 5, 1)); }, AcDb::kOsModeNode, o, o, {{5, 5, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<AcDbEntity> e(c.make());
    AcGePoint3dArray snaps;
    AcDbIntArray ids;
    ASSERT_EQ(e->getOsnapPoints(c.mode, 0, c.pick, c.last, AcGeMatrix3d::kIdentity, snaps, ids), Acad::eOk);
    EXPECT_TRUE(sameSet(toVector(snaps), c.expected));
  }
}

TEST(CurveExtents, ExactBoxes) {
  struct Case {
    const char* name;
    std::function<AcDbEntity*()> make;
    AcGePoint3d min, max;
  };
  const double h = std::sqrt(0.5);
  const std::vector<Case> cases = {
      {"quarter arc", [] { return new AcDbArc(AcGePoint3d::kOrigin, 1.0, 0.0, pi / 2); }, {0, 0, 0}, {1, 1, 0}},
      {"arc over the top", [] { return new AcDbArc(AcGePoint3d::kOrigin, 1.0, pi / 4, 3 * pi / 4); }, {-h, h, 0},
       {h, 1, 0}},
      {"arc across angle zero", [] { return new AcDbArc(AcGePoint3d(1, 1, 0), 2.0, 1.75 * pi, 0.25 * pi); },
       {1 + 2 * h, 1 - 2 * h, 0}, {3, 1 + 2 * h, 0}},
      {"circle", [] { return new AcDbCircle(AcGePoint3d(1, 2, 3), AcGeVector3d::kZAxis, 2.0); }, {-1, 0, 3}, {3, 4, 3}},
      {"polyline bulging below its chord", [] { return enttest::makePolyline({{{0, 0}, 1.0}, {{2, 0}, 0.0}, {{2, 3}, 0.0}}); },
       {0, -1, 0}, {2, 3, 0}},
      {"line", [] { return new AcDbLine(AcGePoint3d(3, -1, 2), AcGePoint3d(-2, 4, 0)); }, {-2, -1, 0}, {3, 4, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<AcDbEntity> e(c.make());
    AcDbExtents ext;
    ASSERT_EQ(e->getGeomExtents(ext), Acad::eOk);
    EXPECT_TRUE(near(ext.minPoint(), c.min));
    EXPECT_TRUE(near(ext.maxPoint(), c.max));
  }
}

TEST(CurveIntersections, PointsOfCurvePairs) {
  struct Case {
    const char* name;
    std::function<AcDbEntity*()> a;
    std::function<AcDbEntity*()> b;
    AcDb::Intersect type;
    std::vector<AcGePoint3d> expected;
  };
  const double r3 = std::sqrt(3.0);
  auto unitCircle = [] { return new AcDbCircle(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis, 1.0); };
  const std::vector<Case> cases = {
      {"line crosses upper arc once", [] { return new AcDbLine(AcGePoint3d(-2, 0.5, 0), AcGePoint3d(2, 0.5, 0)); },
       [] { return new AcDbArc(AcGePoint3d::kOrigin, 1.0, 0.0, pi / 2); }, AcDb::kOnBothOperands,
       {{r3 / 2, 0.5, 0}}},
      {"line crosses a half circle twice", [] { return new AcDbLine(AcGePoint3d(-2, 0.5, 0), AcGePoint3d(2, 0.5, 0)); },
       [] { return new AcDbArc(AcGePoint3d::kOrigin, 1.0, 0.0, pi); }, AcDb::kOnBothOperands,
       {{r3 / 2, 0.5, 0}, {-r3 / 2, 0.5, 0}}},
      {"short line reaches the circle only extended",
       [] { return new AcDbLine(AcGePoint3d(-0.2, 0, 0), AcGePoint3d(0.2, 0, 0)); }, unitCircle, AcDb::kOnBothOperands,
       {}},
      {"extended line", [] { return new AcDbLine(AcGePoint3d(-0.2, 0, 0), AcGePoint3d(0.2, 0, 0)); }, unitCircle,
       AcDb::kExtendThis, {{1, 0, 0}, {-1, 0, 0}}},
      {"tangent line touches once", [] { return new AcDbLine(AcGePoint3d(-3, 1, 0), AcGePoint3d(3, 1, 0)); }, unitCircle,
       AcDb::kOnBothOperands, {{0, 1, 0}}},
      {"circles touching outside", unitCircle,
       [] { return new AcDbCircle(AcGePoint3d(3, 0, 0), AcGeVector3d::kZAxis, 2.0); }, AcDb::kOnBothOperands,
       {{1, 0, 0}}},
      {"circles touching inside", [] { return new AcDbCircle(AcGePoint3d(1, 0, 0), AcGeVector3d::kZAxis, 2.0); },
       unitCircle, AcDb::kOnBothOperands, {{-1, 0, 0}}},
      {"crossing circles", unitCircle, [] { return new AcDbCircle(AcGePoint3d(1, 0, 0), AcGeVector3d::kZAxis, 1.0); },
       AcDb::kOnBothOperands, {{0.5, r3 / 2, 0}, {0.5, -r3 / 2, 0}}},
      {"bulged polyline and line",
       [] { return enttest::makePolyline({{{-1, 0}, 1.0}, {{1, 0}, 0.0}, {{1, 2}, 0.0}}); },
       [] { return new AcDbLine(AcGePoint3d(0, -3, 0), AcGePoint3d(0, 3, 0)); }, AcDb::kOnBothOperands,
       {{0, -1, 0}}},
      {"line hits the polyline's straight part and its arc",
       [] { return new AcDbLine(AcGePoint3d(-3, -0.5, 0), AcGePoint3d(3, -0.5, 0)); },
       [] { return enttest::makePolyline({{{-1, 0}, 1.0}, {{1, 0}, 0.0}, {{1, -2}, 0.0}}); }, AcDb::kOnBothOperands,
       {{-r3 / 2, -0.5, 0}, {r3 / 2, -0.5, 0}, {1, -0.5, 0}}},
      {"line and arc out of plane", [] { return new AcDbLine(AcGePoint3d(0, 1, -1), AcGePoint3d(0, 1, 1)); },
       [] { return new AcDbArc(AcGePoint3d::kOrigin, 1.0, 0.0, pi); }, AcDb::kOnBothOperands, {{0, 1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<AcDbEntity> a(c.a()), b(c.b());
    AcGePoint3dArray pts;
    ASSERT_EQ(a->intersectWith(b.get(), c.type, pts), Acad::eOk);
    EXPECT_TRUE(sameSet(toVector(pts), c.expected));
  }
}

TEST(CurveExplode, PolylineBecomesLinesAndArcs) {
  std::unique_ptr<AcDbPolyline> pl(enttest::makePolyline({{{0, 0}, 0.0}, {{2, 0}, -1.0}, {{4, 0}, 0.0}}));
  pl->setLayer("walls");
  AcDbVoidPtrArray parts;
  ASSERT_EQ(pl->explode(parts), Acad::eOk);
  ASSERT_EQ(parts.length(), 2);
  auto* line = AcDbLine::cast(static_cast<AcDbEntity*>(parts[0]));
  auto* arc = AcDbArc::cast(static_cast<AcDbEntity*>(parts[1]));
  ASSERT_NE(line, nullptr);
  ASSERT_NE(arc, nullptr);
  EXPECT_TRUE(near(line->endPoint(), AcGePoint3d(2, 0, 0)));
  // A clockwise half circle from (2,0) to (4,0) over the top.
  EXPECT_TRUE(near(arc->center(), AcGePoint3d(3, 0, 0)));
  EXPECT_NEAR(arc->radius(), 1.0, 1e-12);
  AcGePoint3d mid;
  arc->getPointAtParam(arc->startAngle() + arc->includedAngle() / 2, mid);
  EXPECT_TRUE(near(mid, AcGePoint3d(3, 1, 0)));
  EXPECT_EQ(arc->layer(), "walls");
  enttest::freeAll(parts);
}

TEST(CurveParams, PolylineParametersRunOverVertices) {
  std::unique_ptr<AcDbPolyline> pl(enttest::makePolyline({{{0, 0}, 0.0}, {{2, 0}, 1.0}, {{2, 2}, 0.0}}, true));
  double end = 0.0;
  pl->getEndParam(end);
  EXPECT_EQ(end, 3.0);
  AcGePoint3d p;
  ASSERT_EQ(pl->getPointAtParam(1.5, p), Acad::eOk);
  EXPECT_TRUE(near(p, AcGePoint3d(3, 1, 0)));  // midpoint of the half circle right of the chord
  double param = 0.0;
  ASSERT_EQ(pl->getParamAtPoint(AcGePoint3d(1, 1, 0), param), Acad::eOk);
  EXPECT_NEAR(param, 2.5, 1e-12);
  double dist = 0.0;
  ASSERT_EQ(pl->getDistAtParam(2.0, dist), Acad::eOk);
  EXPECT_NEAR(dist, 2.0 + pi, 1e-12);
  ASSERT_EQ(pl->getParamAtDist(2.0 + pi / 2, param), Acad::eOk);
  EXPECT_NEAR(param, 1.5, 1e-12);
  AcGeVector3d d;
  ASSERT_EQ(pl->getFirstDeriv(1.5, d), Acad::eOk);
  EXPECT_TRUE(d.normal().isEqualTo(AcGeVector3d(0, 1, 0)));
  EXPECT_EQ(pl->getPointAtParam(3.5, p), Acad::eInvalidInput);

  AcDbLine line(AcGePoint3d(1, 1, 0), AcGePoint3d(4, 5, 0));
  line.getEndParam(end);
  EXPECT_NEAR(end, 5.0, 1e-12);
  line.getPointAtParam(2.5, p);
  EXPECT_TRUE(near(p, AcGePoint3d(2.5, 3, 0)));

  AcDbArc arc(AcGePoint3d::kOrigin, 2.0, 1.5 * pi, 0.5 * pi);
  double s = 0.0;
  arc.getStartParam(s);
  arc.getEndParam(end);
  EXPECT_NEAR(end - s, pi, 1e-12);
  arc.getPointAtParam(s + pi / 2, p);
  EXPECT_TRUE(near(p, AcGePoint3d(2, 0, 0)));
}

TEST(CurveArea, BulgesAddOrRemoveTheirSegments) {
  struct Case {
    double bulge;
    double area;
  };
  for (const Case& c : {Case{0.0, 4.0}, Case{1.0, 4.0 + pi / 2}, Case{-1.0, 4.0 - pi / 2}}) {
    SCOPED_TRACE(c.bulge);
    std::unique_ptr<AcDbPolyline> square(
        enttest::makePolyline({{{0, 0}, c.bulge}, {{2, 0}, 0.0}, {{2, 2}, 0.0}, {{0, 2}, 0.0}}, true));
    double area = 0.0;
    ASSERT_EQ(square->getArea(area), Acad::eOk);
    EXPECT_NEAR(area, c.area, 1e-12);
    // The same outline run clockwise has the same area.
    std::unique_ptr<AcDbPolyline> reversed(
        enttest::makePolyline({{{0, 2}, 0.0}, {{2, 2}, 0.0}, {{2, 0}, -c.bulge}, {{0, 0}, 0.0}}, true));
    reversed->getArea(area);
    EXPECT_NEAR(area, c.area, 1e-12);
  }
}

TEST(CurveList, ListingAddsTheGeometry) {
  enttest::printed().clear();
  AcDbArc arc(AcGePoint3d(1, 2, 0), 3.0, 0.0, pi / 2);
  arc.list();
  const std::string& out = enttest::printed();
  EXPECT_NE(out.find("radius"), std::string::npos);
  EXPECT_NE(out.find("3.0000"), std::string::npos);
  EXPECT_NE(out.find("90.0000"), std::string::npos);
}
