// Measurements on simple polygons given as vertex lists. The polygon closes
// by itself from the last vertex back to the first; repeating the first
// vertex at the end does no harm.
#pragma once

#include <span>

#include "ge/point2d.h"
#include "ge/tolerance.h"

namespace qs::ge {

// Positive when the vertices run counterclockwise, negative when clockwise.
double signedArea(std::span<const AcGePoint2d> polygon);

enum class PointLocation { kOutside, kInside, kOnBoundary };

// Even-odd rule, so self-overlapping parts count as holes. A point within
// equalPoint of an edge is on the boundary.
PointLocation locatePoint(const AcGePoint2d& point, std::span<const AcGePoint2d> polygon,
                          const AcGeTol& tol = AcGeContext::gTol);
// Whether point is inside; boundaryIsInside decides for points on an edge.
bool pointInPolygon(const AcGePoint2d& point, std::span<const AcGePoint2d> polygon,
                    bool boundaryIsInside = true, const AcGeTol& tol = AcGeContext::gTol);

}  // namespace qs::ge
