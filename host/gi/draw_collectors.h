// Listeners that collect what entities draw: the box around it and its
// paths. Shared by the entity fallbacks and the renderer.
#pragma once

#include <vector>

#include "gi/draw_context.h"
#include "gi/draw_queries.h"

namespace qs::gi {

// The 3-D box around everything drawn: arcs by their exact extremes, text by
// its stroke-font box.
class ExtentsDraw : public DrawContext {
 public:
  using DrawContext::DrawContext;
  const AcDbExtents& extents() const { return extents_; }

 protected:
  bool emitPolyline(std::span<const AcGePoint3d> points, bool closed) override;
  bool emitArc(const ArcPrim& arc) override;
  bool emitText(const TextPrim& text) override;

 private:
  AcDbExtents extents_;
};

// Everything drawn as polylines (text by its strokes).
class PathsDraw : public DrawContext {
 public:
  using DrawContext::DrawContext;
  std::vector<DrawnPath>& paths() { return paths_; }

 protected:
  bool emitPolyline(std::span<const AcGePoint3d> points, bool closed) override;
  bool emitInfinite(const AcGePoint3d& base, const AcGeVector3d& direction, bool ray) override;

 private:
  std::vector<DrawnPath> paths_;
};

}  // namespace qs::gi
