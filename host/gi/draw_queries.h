// Answers about an entity computed from its world drawing: what the default
// entity hooks (extents, intersections, explode) fall back on, and what the
// drawing file writer uses for proxy graphics.
#pragma once

#include <string>
#include <vector>

#include "db/db_entity.h"

namespace qs::gi {

// The extents of everything the entity draws (text by its stroke-font box).
bool drawnExtents(const AcDbEntity& entity, AcDbExtents& extents);

// Everything the entity draws as polylines in world coordinates, with circles
// and arcs divided finely enough for intersections and hit tests.
struct DrawnPath {
  std::vector<AcGePoint3d> points;
  bool closed = false;
  // 1: a ray from the first point through the second, on; 2: a line through
  // both, both ways. The two points only give its place and direction.
  int unbounded = 0;
};
std::vector<DrawnPath> drawnPaths(const AcDbEntity& entity);

// New plain entities (lines, polylines, circles, arcs, texts), not in a
// database, that look like what the entity draws; the caller owns them.
Acad::ErrorStatus explodeDrawing(const AcDbEntity& entity, AcDbVoidPtrArray& out);

// The entity's world drawing in the binary proxy-graphics format that drawing
// files carry in group 310 of a proxy entity, so other programs can draw it.
std::string proxyGraphics(const AcDbEntity& entity);

}  // namespace qs::gi
