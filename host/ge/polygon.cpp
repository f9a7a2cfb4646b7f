#include "ge/polygon.h"

#include "ge/line.h"

namespace qs::ge {

double signedArea(std::span<const AcGePoint2d> polygon) {
  // Shoelace over coordinates taken relative to the first vertex, which keeps
  // precision for small polygons far from the origin.
  if (polygon.size() < 3) return 0.0;
  const AcGePoint2d& base = polygon[0];
  double twice = 0.0;
  for (std::size_t i = 1; i + 1 < polygon.size(); ++i) {
    twice += (polygon[i] - base).crossProduct(polygon[i + 1] - base);
  }
  return twice / 2.0;
}

PointLocation locatePoint(const AcGePoint2d& point, std::span<const AcGePoint2d> polygon,
                          const AcGeTol& tol) {
  const std::size_t n = polygon.size();
  if (n == 0) return PointLocation::kOutside;
  bool inside = false;
  for (std::size_t i = 0; i < n; ++i) {
    const AcGePoint2d& a = polygon[i];
    const AcGePoint2d& b = polygon[(i + 1) % n];
    if (distancePointSegment(point, a, b) <= tol.equalPoint()) return PointLocation::kOnBoundary;
    // Half-open rule on y so a ray through a vertex counts it exactly once.
    if ((a.y > point.y) != (b.y > point.y)) {
      const double x = a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (point.x < x) inside = !inside;
    }
  }
  return inside ? PointLocation::kInside : PointLocation::kOutside;
}

bool pointInPolygon(const AcGePoint2d& point, std::span<const AcGePoint2d> polygon,
                    bool boundaryIsInside, const AcGeTol& tol) {
  const PointLocation where = locatePoint(point, polygon, tol);
  return where == PointLocation::kInside ||
         (where == PointLocation::kOnBoundary && boundaryIsInside);
}

}  // namespace qs::ge
