/*
 * Builds the display list and answers paint, extents and pick queries from it. ListDraw, a
 * gi::DrawContext, receives each polyline, polygon and infinite line the world-drawing path emits
 * and appends it as a Stroke plus its vertices in the shared points_ array, tagged with the owning
 * entity, plot colour, pixel width and highlight. build refills the list from model space and add
 * appends one entity without clearing. paint maps strokes to device space using only scale and
 * translation, skipping those outside the view and clipping rays and construction lines to it. The
 * free helpers measure point-to-segment and point-to-line distances and clip lines to a box.
 */
#include "display_list.h"

#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "db/db_database.h"
#include "gi/draw_context.h"
#include "gi/render.h"

namespace qs::gui {

class ListDraw : public gi::DrawContext {
 public:
  // Hidden layers are skipped, and deviation bounds the chord error when curves are divided.
  ListDraw(AcDbDatabase* db, DisplayList& list, double deviation) : DrawContext(db, kAcGiStandardDisplay), list_(list) {
    setSkipHiddenLayers(true);
    setDeviation(deviation);
  }
  void setOwner(AcDbObjectId id, bool highlighted) {
    owner_ = id;
    highlighted_ = highlighted;
  }

 protected:
  bool emitPolyline(std::span<const AcGePoint3d> points, bool closed) override {
    add(points, closed, false);
    return false;
  }
  bool emitPolygon(std::span<const AcGePoint3d> points, bool filled) override {
    add(points, true, filled);
    return false;
  }
  bool emitInfinite(const AcGePoint3d& base, const AcGeVector3d& direction, bool ray) override {
    // An infinite line is stored as two points, base and base + direction, which clipLine and
    // lineDistance later extend; their bounds are never used.
    const AcGePoint3d ends[2] = {base, base + direction};
    add(ends, false, false);
    // The stroke just added by add gets the flag: 1 for a ray, 2 for a construction line.
    list_.strokes_.back().unbounded = ray ? 1 : 2;
    return false;
  }

 private:
  // Empty emissions add no stroke, so every stroke has count of at least one.
  void add(std::span<const AcGePoint3d> points, bool closed, bool filled) {
    if (points.empty()) return;
    const gi::ResolvedStyle& r = resolved();
    DisplayList::Stroke s;
    // Dark on white, as pictures and plots are: light colours come down to
    // a readable brightness.
    const gi::Rgb c = gi::plotColor(r.style.color.value, gi::PlotColors::Color);
    s.color = qRgb(c.r, c.g, c.b);
    s.widthPx = static_cast<float>(gi::lineweightPixels(r.style.lineweight));
    s.dashed = highlighted_;
    s.filled = filled;
    s.closed = closed;
    // first indexes points_ before this stroke's points are appended, so a stroke owns
    // points_[first, first + count).
    s.first = static_cast<std::uint32_t>(list_.points_.size());
    s.count = static_cast<std::uint32_t>(points.size());
    s.owner = owner_;
    // The bounds start inverted at infinity and shrink to the points' min and max; as points is
    // non-empty they end finite.
    double x0 = std::numeric_limits<double>::infinity();
    double y0 = x0;
    double x1 = -x0;
    double y1 = -x0;
    for (const AcGePoint3d& p : points) {
      list_.points_.emplace_back(p.x, p.y);
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
    // Built from min and max corners, so top() holds the smaller y, matching the y-up rectangles
    // paint and entitiesNear compare against.
    s.bounds = QRectF(QPointF(x0, y0), QPointF(x1, y1));
    list_.strokes_.push_back(s);
  }

  DisplayList& list_;
  AcDbObjectId owner_;
  bool highlighted_ = false;
};

void DisplayList::clear() {
  strokes_.clear();
  points_.clear();
}

// If model space cannot be opened the list stays empty; ids are copied so model space is closed
// before any entity is drawn, and entities that fail to open are skipped.
void DisplayList::build(AcDbDatabase& db, double deviation) {
  clear();
  AcDbBlockTableRecord* space = nullptr;
  if (acdbOpenObject(space, db.modelSpaceId(), AcDb::kForRead) != Acad::eOk) return;
  const std::vector<AcDbObjectId> ids = space->entityIds();
  space->close();
  ListDraw draw(&db, *this, deviation);
  for (const AcDbObjectId& id : ids) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    // A highlighted entity draws all its strokes dashed.
    draw.setOwner(id, entity->isHighlighted());
    draw.draw(entity);
    entity->close();
  }
}

// Appends without clearing and marks nothing highlighted; db is passed through to the draw context
// as given.
void DisplayList::add(const AcDbEntity& entity, AcDbDatabase* db, double deviation) {
  ListDraw draw(db, *this, deviation);
  draw.setOwner(entity.objectId(), false);
  draw.draw(&entity);
}

// Only m11, m22, dx and dy of the transform are used, so it must be a scale with translation and
// no rotation or shear, as DrawingView::worldToDevice builds.
void DisplayList::paint(QPainter& painter, const QTransform& worldToDevice, const QRectF& visibleWorld,
                        const QColor* override) const {
  QPen pen;
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  QRgb penColor = 0;
  float penWidth = -1.0f;
  bool penDashed = false;
  // The pen is rebuilt only when colour, width or dash differ from the previous stroke; first
  // forces it for the first drawn stroke.
  bool first = true;
  QPolygonF device;
  const double m11 = worldToDevice.m11();
  const double m22 = worldToDevice.m22();
  const double dx = worldToDevice.dx();
  const double dy = worldToDevice.dy();
  // Strokes smaller than a pixel are drawn as one: far out, a drawing of
  // many small entities costs what its pixels cost.
  const double pixel = 1.0 / std::max(std::abs(m11), 1e-300);
  // World rectangles here keep y up: top() is the smaller y.
  const double vx0 = visibleWorld.left();
  const double vx1 = visibleWorld.right();
  const double vy0 = visibleWorld.top();
  const double vy1 = visibleWorld.bottom();
  std::pair<QPointF, QPointF> clipped;
  for (const Stroke& s : strokes_) {
    // Rays and construction lines are clipped to the view instead of bounds-tested, and skipped
    // when they miss it.
    if (s.unbounded != 0) {
      const QPointF* ends = points_.data() + s.first;
      const auto inView = clipLine(ends[0], ends[1], s.unbounded == 1, QRectF(QPointF(vx0, vy0), QPointF(vx1, vy1)));
      if (!inView) continue;
      clipped = *inView;
    } else if (s.bounds.right() < vx0 || s.bounds.left() > vx1 || s.bounds.bottom() < vy0 || s.bounds.top() > vy1) {
      continue;
    }
    // An override colour replaces every stroke's own colour.
    const QRgb color = override != nullptr ? override->rgb() : s.color;
    if (first || color != penColor || s.widthPx != penWidth || s.dashed != penDashed) {
      penColor = color;
      penWidth = s.widthPx;
      penDashed = s.dashed;
      first = false;
      pen.setColor(QColor::fromRgb(color));
      pen.setWidthF(s.widthPx);
      if (s.dashed) {
        // Qt measures dashes in pen widths, so dividing keeps 8 px on and 4 px off: width 2 gives
        // {4, 2}; widths under 1 count as 1.
        pen.setDashPattern({8.0 / std::max(1.0f, s.widthPx), 4.0 / std::max(1.0f, s.widthPx)});
      } else {
        pen.setStyle(Qt::SolidLine);
      }
      painter.setPen(pen);
      // The brush only fills polygons marked filled; closed outlines clear it below.
      painter.setBrush(QColor::fromRgb(color));
    }
    if (s.unbounded != 0) {
      painter.drawLine(QPointF(clipped.first.x() * m11 + dx, clipped.first.y() * m22 + dy),
                       QPointF(clipped.second.x() * m11 + dx, clipped.second.y() * m22 + dy));
      continue;
    }
    const QPointF* p = points_.data() + s.first;
    // With scale 0.01 px per unit a pixel is 100 world units, so a 50 by 30 stroke is drawn as one
    // point at its first vertex.
    if (s.bounds.width() < pixel && s.bounds.height() < pixel) {
      painter.drawPoint(QPointF(p->x() * m11 + dx, p->y() * m22 + dy));
      continue;
    }
    // One polygon buffer is reused for every stroke rather than a new one each time.
    device.resize(static_cast<qsizetype>(s.count));
    for (std::uint32_t i = 0; i < s.count; ++i) device[i] = QPointF(p[i].x() * m11 + dx, p[i].y() * m22 + dy);
    if (s.filled) {
      painter.drawPolygon(device);
    } else if (s.closed) {
      // Without clearing the brush, the brush set with the pen would fill this outline; it is
      // restored for later filled strokes.
      painter.setBrush(Qt::NoBrush);
      painter.drawPolygon(device);
      painter.setBrush(QColor::fromRgb(color));
    } else {
      painter.drawPolyline(device);
    }
  }
}

// The union of every bounded stroke's bounds; rays and construction lines are left out, and an
// empty list, or one holding only those, gives nullopt.
std::optional<QRectF> DisplayList::extents() const {
  std::optional<QRectF> extents;
  for (const Stroke& s : strokes_) {
    if (s.unbounded != 0) continue;
    if (!extents) {
      extents = s.bounds;
      continue;
    }
    QRectF& box = *extents;
    box.setLeft(std::min(box.left(), s.bounds.left()));
    box.setTop(std::min(box.top(), s.bounds.top()));
    box.setRight(std::max(box.right(), s.bounds.right()));
    box.setBottom(std::max(box.bottom(), s.bounds.bottom()));
  }
  return extents;
}

namespace {

// Distance from p to the points a + t (b - a), t within [from, to].
double distanceAlong(const QPointF& p, const QPointF& a, const QPointF& b, double from, double to) {
  // t is p's projection on ab, clamped to [from, to]; with a == b, t is 0 and the result is the
  // distance to a. For a = (0,0), b = (2,0), p = (3,1): t = 1.5; a segment clamps to 1, giving
  // about 1.414, and a line keeps 1.5, giving 1.
  const QPointF ab = b - a;
  const double len2 = ab.x() * ab.x() + ab.y() * ab.y();
  double t = len2 > 0.0 ? ((p.x() - a.x()) * ab.x() + (p.y() - a.y()) * ab.y()) / len2 : 0.0;
  t = std::clamp(t, from, to);
  const QPointF q = a + t * ab;
  return std::hypot(p.x() - q.x(), p.y() - q.y());
}

}  // namespace

double segmentDistance(const QPointF& p, const QPointF& a, const QPointF& b) { return distanceAlong(p, a, b, 0.0, 1.0); }

double lineDistance(const QPointF& p, const QPointF& a, const QPointF& b, bool ray) {
  const double unbounded = std::numeric_limits<double>::infinity();
  // A ray allows t from 0 on, a construction line any t.
  return distanceAlong(p, a, b, ray ? 0.0 : -unbounded, unbounded);
}

// Clipped by the parameter range each side of the box allows.
std::optional<std::pair<QPointF, QPointF>> clipLine(const QPointF& a, const QPointF& b, bool ray, const QRectF& box) {
  // Each axis narrows the parameter range [t0, t1] to where the line is between that axis's sides;
  // a ray starts at t0 = 0. For a = (0,0), b = (1,1) and the box x 2 to 4, y 3 to 5: x allows [2,
  // 4], y allows [3, 5], leaving [3, 4], the points (3,3) and (4,4).
  const QPointF d = b - a;
  double t0 = ray ? 0.0 : -std::numeric_limits<double>::infinity();
  double t1 = std::numeric_limits<double>::infinity();
  // The box is normalised, so either y convention for top() and bottom() works.
  const double x0 = std::min(box.left(), box.right()), x1 = std::max(box.left(), box.right());
  const double y0 = std::min(box.top(), box.bottom()), y1 = std::max(box.top(), box.bottom());
  const auto limit = [&](double from, double step, double lo, double hi) {
    // A line parallel to this axis's sides lies inside only if its coordinate is between them, and
    // the range stays as it is.
    if (step == 0.0) return from >= lo && from <= hi;
    double ta = (lo - from) / step, tb = (hi - from) / step;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    return t0 <= t1;
  };
  // A zero direction has no line, so it is never in view.
  if (d.x() == 0.0 && d.y() == 0.0) return std::nullopt;
  if (!limit(a.x(), d.x(), x0, x1) || !limit(a.y(), d.y(), y0, y1)) return std::nullopt;
  return std::make_pair(a + t0 * d, a + t1 * d);
}

// Keeps each owner's smallest distance over all its strokes; strokes with a null owner cannot be
// picked.
std::vector<AcDbObjectId> DisplayList::entitiesNear(const QPointF& world, double radius) const {
  std::map<AcDbObjectId, double> best;
  const QRectF probe(world.x() - radius, world.y() - radius, 2 * radius, 2 * radius);
  for (const Stroke& s : strokes_) {
    if (s.owner.isNull()) continue;
    if (s.unbounded != 0) {
      const QPointF* ends = points_.data() + s.first;
      const double d = lineDistance(world, ends[0], ends[1], s.unbounded == 1);
      if (d > radius) continue;
      auto [it, added] = best.emplace(s.owner, d);
      if (!added) it->second = std::min(it->second, d);
      continue;
    }
    // A stroke whose bounds miss the square around the point cannot be within radius and is
    // skipped before measuring.
    if (s.bounds.right() < probe.left() || s.bounds.left() > probe.right() || s.bounds.bottom() < probe.top() ||
        s.bounds.top() > probe.bottom()) {
      continue;
    }
    const QPointF* p = points_.data() + s.first;
    double d = std::numeric_limits<double>::infinity();
    if (s.count == 1) d = std::hypot(p->x() - world.x(), p->y() - world.y());
    for (std::uint32_t i = 0; i + 1 < s.count; ++i) d = std::min(d, segmentDistance(world, p[i], p[i + 1]));
    // The closing edge is added only past two points; with two it would repeat the one segment.
    if (s.closed && s.count > 2) d = std::min(d, segmentDistance(world, p[s.count - 1], p[0]));
    if (d > radius) continue;
    auto [it, added] = best.emplace(s.owner, d);
    if (!added) it->second = std::min(it->second, d);
  }
  std::vector<std::pair<double, AcDbObjectId>> sorted;
  for (const auto& [id, d] : best) sorted.emplace_back(d, id);
  // The map lists ids in key order, so the stable sort leaves equally near entities in that order.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<AcDbObjectId> out;
  for (const auto& [d, id] : sorted) out.push_back(id);
  return out;
}

}  // namespace qs::gui
