#include "gi/draw_queries.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gi/draw_collectors.h"
#include "gi/proxy_graphics.h"

namespace qs::gi {

// --- collectors ------------------------------------------------------------------------

bool ExtentsDraw::emitPolyline(std::span<const AcGePoint3d> points, bool) {
  for (const AcGePoint3d& p : points) extents_.addPoint(p);
  return false;
}

bool ExtentsDraw::emitArc(const ArcPrim& arc) {
  const AcGeVector3d u = arc.startVector;
  const AcGeVector3d v = arc.normal.crossProduct(u);
  auto at = [&](double t) { return arc.center + (u * std::cos(t) + v * std::sin(t)) * arc.radius; };
  extents_.addPoint(at(0.0));
  extents_.addPoint(at(arc.sweep));
  // Along each axis the arc is furthest out where its tangent is
  // perpendicular to the axis: at atan2(v_i, u_i) and half a turn on.
  for (unsigned i = 0; i < 3; ++i) {
    if (std::abs(u[i]) < 1e-15 && std::abs(v[i]) < 1e-15) continue;
    const double t0 = std::atan2(v[i], u[i]);
    for (double t : {t0, t0 + std::numbers::pi}) {
      double a = std::fmod(t, 2.0 * std::numbers::pi);
      if (a < 0.0) a += 2.0 * std::numbers::pi;
      if (a <= arc.sweep) extents_.addPoint(at(a));
    }
  }
  return false;
}

bool ExtentsDraw::emitText(const TextPrim& text) {
  for (const AcGePoint3d& p : text.box) extents_.addPoint(p);
  return false;
}

bool PathsDraw::emitPolyline(std::span<const AcGePoint3d> points, bool closed) {
  paths_.push_back(DrawnPath{{points.begin(), points.end()}, closed});
  return false;
}

bool PathsDraw::emitInfinite(const AcGePoint3d& base, const AcGeVector3d& direction, bool ray) {
  paths_.push_back(DrawnPath{{base, base + direction}, false, ray ? 1 : 2});
  return false;
}

// --- queries -----------------------------------------------------------------------------

bool drawnExtents(const AcDbEntity& entity, AcDbExtents& extents) {
  ExtentsDraw draw(entity.database());
  draw.draw(&entity);
  if (draw.extents().isEmpty()) return false;
  extents = draw.extents();
  return true;
}

std::vector<DrawnPath> drawnPaths(const AcDbEntity& entity) {
  PathsDraw draw(entity.database());
  draw.draw(&entity);
  return std::move(draw.paths());
}

namespace {

struct Segment {
  AcGePoint3d a;
  AcGePoint3d b;
  AcGePoint3d lo;
  AcGePoint3d hi;
};

std::vector<Segment> segmentsOf(const std::vector<DrawnPath>& paths) {
  std::vector<Segment> out;
  auto add = [&](const AcGePoint3d& a, const AcGePoint3d& b) {
    out.push_back({a, b, {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
                   {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}});
  };
  for (const DrawnPath& path : paths) {
    // Meeting points with rays and construction lines are not looked for.
    if (path.unbounded != 0) continue;
    const auto& pts = path.points;
    if (pts.size() == 1) add(pts[0], pts[0]);
    for (size_t i = 1; i < pts.size(); ++i) add(pts[i - 1], pts[i]);
    if (path.closed && pts.size() > 2) add(pts.back(), pts.front());
  }
  return out;
}

bool boxesTouch(const Segment& s, const Segment& t, double tol) {
  return s.lo.x <= t.hi.x + tol && t.lo.x <= s.hi.x + tol && s.lo.y <= t.hi.y + tol && t.lo.y <= s.hi.y + tol &&
         s.lo.z <= t.hi.z + tol && t.lo.z <= s.hi.z + tol;
}

double distanceToSegment(const AcGePoint3d& p, const Segment& s) {
  const AcGeVector3d d = s.b - s.a;
  const double len2 = d.lengthSqrd();
  const double t = len2 > 0.0 ? std::clamp((p - s.a).dotProduct(d) / len2, 0.0, 1.0) : 0.0;
  return p.distanceTo(s.a + d * t);
}

// Where two segments meet (within tol): their crossing, or for parallel
// segments the ends of one that lie on the other.
void meet(const Segment& s, const Segment& t, double tol, std::vector<AcGePoint3d>& out) {
  const AcGeVector3d d1 = s.b - s.a;
  const AcGeVector3d d2 = t.b - t.a;
  const AcGeVector3d r = s.a - t.a;
  const double a = d1.lengthSqrd();
  const double e = d2.lengthSqrd();
  const double b = d1.dotProduct(d2);
  const double c = d1.dotProduct(r);
  const double f = d2.dotProduct(r);
  const double denom = a * e - b * b;
  if (a <= 0.0 || e <= 0.0 || denom <= 1e-12 * a * e) {
    for (const AcGePoint3d& p : {s.a, s.b}) {
      if (distanceToSegment(p, t) <= tol) out.push_back(p);
    }
    for (const AcGePoint3d& p : {t.a, t.b}) {
      if (distanceToSegment(p, s) <= tol) out.push_back(p);
    }
    return;
  }
  const double u = (b * f - c * e) / denom;
  const double v = (a * f - b * c) / denom;
  const double du = tol / std::sqrt(a);
  const double dv = tol / std::sqrt(e);
  if (u < -du || u > 1.0 + du || v < -dv || v > 1.0 + dv) return;
  const AcGePoint3d p = s.a + d1 * std::clamp(u, 0.0, 1.0);
  const AcGePoint3d q = t.a + d2 * std::clamp(v, 0.0, 1.0);
  if (p.distanceTo(q) <= tol) out.push_back(p + (q - p) * 0.5);
}

Acad::ErrorStatus intersectDrawn(const AcDbEntity& one, const AcDbEntity& other, AcDb::Intersect,
                                 AcGePoint3dArray& points) {
  const std::vector<Segment> a = segmentsOf(drawnPaths(one));
  const std::vector<Segment> b = segmentsOf(drawnPaths(other));
  double size = 0.0;
  for (const auto* set : {&a, &b}) {
    for (const Segment& s : *set) {
      size = std::max({size, std::abs(s.lo.x), std::abs(s.lo.y), std::abs(s.lo.z), std::abs(s.hi.x),
                       std::abs(s.hi.y), std::abs(s.hi.z)});
    }
  }
  const double tol = std::max(AcGeContext::gTol.equalPoint(), size * 1e-9);
  std::vector<AcGePoint3d> found;
  for (const Segment& s : a) {
    for (const Segment& t : b) {
      if (boxesTouch(s, t, tol)) meet(s, t, tol, found);
    }
  }
  // Crossings at a shared vertex are found once per segment around it.
  const double same = std::max(tol * 10.0, AcGeContext::gTol.equalPoint());
  for (const AcGePoint3d& p : found) {
    const bool known = std::any_of(points.begin(), points.end(), [&](const AcGePoint3d& q) { return p.distanceTo(q) <= same; });
    if (!known) points.append(p);
  }
  return Acad::eOk;
}

bool drawKeptProxyGraphics(const std::string& graphics, AcGiWorldDraw* wd) { return drawProxyGraphics(graphics, wd); }

// The entity defaults of the database fall back on world drawing; install
// the answers when the host library loads.
struct InstallDrawFallbacks {
  InstallDrawFallbacks() {
    qs::db::DrawFallbacks& f = qs::db::drawFallbacks();
    f.extents = &drawnExtents;
    f.intersect = &intersectDrawn;
    f.explode = &explodeDrawing;
    f.proxyGraphics = &drawKeptProxyGraphics;
  }
};
const InstallDrawFallbacks installDrawFallbacks;

}  // namespace

}  // namespace qs::gi
