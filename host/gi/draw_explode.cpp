// Explode of world drawing: each primitive becomes the plain entity that
// keeps it exact (a circle stays a circle), carrying the traits it was drawn
// with.
#include <cmath>
#include <numbers>

#include "db/entity_circle.h"
#include "db/entity_line.h"
#include "db/entity_polyline.h"
#include "db/entity_text.h"
#include "gi/draw_context.h"
#include "gi/draw_queries.h"

namespace qs::gi {

namespace {

// The angle of a direction in the plane of normal, measured from the x axis
// the arbitrary-axis rule gives that plane (as planar entities keep angles).
double planeAngle(const AcGeVector3d& v, const AcGeVector3d& normal) {
  AcGeVector3d x;
  AcGeVector3d y;
  qs::ge::arbitraryAxes(normal, x, y);
  double a = std::atan2(v.dotProduct(y), v.dotProduct(x));
  if (a < 0.0) a += 2.0 * std::numbers::pi;
  return a;
}

// The normal of the plane the points lie in; false when they do not lie in
// one plane.
bool planeOf(std::span<const AcGePoint3d> points, AcGeVector3d& normal) {
  // Newell's sum: the normal of the (closed) polygon through the points,
  // robust to collinear runs.
  AcGeVector3d n;
  double size = 0.0;
  for (size_t i = 0; i < points.size(); ++i) {
    const AcGePoint3d& a = points[i];
    const AcGePoint3d& b = points[(i + 1) % points.size()];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
    size = std::max(size, a.distanceTo(points[0]));
  }
  const double tol = std::max(1e-12, size * 1e-9);
  if (n.length() <= tol * tol) {
    // Collinear: any plane through the line; the xy plane when it is one.
    const AcGeVector3d d = points.back() - points.front();
    n = AcGeVector3d::kZAxis;
    if (std::abs(d.z) > tol) {
      const AcGeVector3d helper = std::abs(d.z) < 0.9 * d.length() ? AcGeVector3d::kZAxis : AcGeVector3d::kXAxis;
      n = d.crossProduct(helper).crossProduct(d);
    }
  }
  n = n / n.length();
  if (n.z < 0.0 || (n.z == 0.0 && (n.y < 0.0 || (n.y == 0.0 && n.x < 0.0)))) n = -n;
  for (const AcGePoint3d& p : points) {
    if (std::abs((p - points[0]).dotProduct(n)) > tol) return false;
  }
  normal = n;
  return true;
}

class ExplodeDraw : public DrawContext {
 public:
  ExplodeDraw(AcDbDatabase* db, AcDbVoidPtrArray& out) : DrawContext(db, kAcGiForExplode), out_(out) {
    // Curves distorted by a transform come out as polylines: a few dozen
    // vertices per circle are plenty for plain geometry.
    setRelativeDeviation(1e-3);
  }

 protected:
  bool emitPolyline(std::span<const AcGePoint3d> points, bool closed) override {
    if (points.empty()) return false;
    if (points.size() == 1) {
      add(new AcDbPoint(points[0]));
      return false;
    }
    if (points.size() == 2 && !closed) {
      add(new AcDbLine(points[0], points[1]));
      return false;
    }
    AcGeVector3d normal;
    if (!planeOf(points, normal)) {
      // Out of every plane: no plain polyline holds it, lines do.
      for (size_t i = 0; i + 1 < points.size(); ++i) add(new AcDbLine(points[i], points[i + 1]));
      if (closed) add(new AcDbLine(points.back(), points.front()));
      return false;
    }
    AcGeVector3d x;
    AcGeVector3d y;
    qs::ge::arbitraryAxes(normal, x, y);
    auto* pl = new AcDbPolyline(static_cast<unsigned int>(points.size()));
    pl->setNormal(normal);
    pl->setElevation(points[0].asVector().dotProduct(normal));
    for (const AcGePoint3d& p : points) {
      pl->addVertexAt(pl->numVerts(), AcGePoint2d(p.asVector().dotProduct(x), p.asVector().dotProduct(y)));
    }
    pl->setClosed(closed);
    add(pl);
    return false;
  }

  bool emitPolygon(std::span<const AcGePoint3d> points, bool) override { return emitPolyline(points, true); }

  bool emitArc(const ArcPrim& arc) override {
    if (arc.full) {
      add(new AcDbCircle(arc.center, arc.normal, arc.radius));
      return false;
    }
    const double start = planeAngle(arc.startVector, arc.normal);
    add(new AcDbArc(arc.center, arc.normal, arc.radius, start, start + arc.sweep));
    return false;
  }

  bool emitText(const TextPrim& text) override {
    if (!text.similar) return DrawContext::emitText(text);
    auto* t = new AcDbText();
    t->setNormal(text.normal);
    t->setPosition(text.position);
    t->setHeight(text.height);
    t->setWidthFactor(text.widthFactor);
    t->setOblique(text.oblique);
    t->setRotation(planeAngle(text.direction, text.normal));
    t->setTextString(text.text.c_str());
    add(t);
    return false;
  }

 private:
  void add(AcDbEntity* e) {
    const DrawTraits& t = traits();
    if (!t.layerId.isNull()) e->setLayer(t.layerId);
    e->setColor(t.color);
    if (!t.linetypeId.isNull()) e->setLinetype(t.linetypeId);
    e->setLineWeight(t.lineWeight);
    e->setLinetypeScale(t.linetypeScale);
    out_.append(e);
  }

  AcDbVoidPtrArray& out_;
};

}  // namespace

Acad::ErrorStatus explodeDrawing(const AcDbEntity& entity, AcDbVoidPtrArray& out) {
  ExplodeDraw draw(entity.database(), out);
  draw.draw(&entity);
  return Acad::eOk;
}

}  // namespace qs::gi
