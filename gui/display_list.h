// What the drawing view shows, kept as plain primitives in world
// coordinates: every visible entity of model space drawn once through world
// drawing (the same path pictures and plots take), divided into polylines,
// with its colour, width and highlight. Panning and zooming only transform
// the list; it is built again after the drawing changes.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QTransform>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "db/db_entity.h"

namespace qs::gui {

class DisplayList {
 public:
  struct Stroke {
    QRgb color = 0;
    float widthPx = 1.0f;
    bool dashed = false;  // the entity is highlighted
    bool filled = false;
    bool closed = false;
    // A ray (1: from the first point through the second, on) or a
    // construction line (2: through both, both ways): drawn as far as the
    // view reaches, never part of the extents.
    std::uint8_t unbounded = 0;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    QRectF bounds;       // world
    AcDbObjectId owner;  // the top-level entity that drew it
  };

  void clear();
  // Draws every entity of model space on a layer that is neither off nor
  // frozen; curves are divided so that their chords stay within deviation
  // (world units).
  void build(AcDbDatabase& db, double deviation);
  // Adds one entity (not necessarily in a database: a jig's) drawn the same way.
  void add(const AcDbEntity& entity, AcDbDatabase* db, double deviation);

  // Draws the list through the transform; strokes whose bounds miss the
  // visible world rectangle are skipped.
  void paint(QPainter& painter, const QTransform& worldToDevice, const QRectF& visibleWorld,
             const QColor* override = nullptr) const;

  std::optional<QRectF> extents() const;
  size_t strokeCount() const { return strokes_.size(); }
  size_t pointCount() const { return points_.size(); }
  const std::vector<Stroke>& strokes() const { return strokes_; }
  const QPointF* points(const Stroke& s) const { return points_.data() + s.first; }
  // The entities with a stroke passing within radius of a world point,
  // nearest first.
  std::vector<AcDbObjectId> entitiesNear(const QPointF& world, double radius) const;

 private:
  friend class ListDraw;
  std::vector<Stroke> strokes_;
  std::vector<QPointF> points_;
};

// Distance from p to the segment ab.
double segmentDistance(const QPointF& p, const QPointF& a, const QPointF& b);
// Distance from p to the ray from a through b (ray) or the line through both.
double lineDistance(const QPointF& p, const QPointF& a, const QPointF& b, bool ray);
// The part of the ray or line (as above) inside the rectangle, if any.
std::optional<std::pair<QPointF, QPointF>> clipLine(const QPointF& a, const QPointF& b, bool ray, const QRectF& box);

}  // namespace qs::gui
