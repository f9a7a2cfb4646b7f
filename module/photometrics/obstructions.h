// Drawn objects that keep light off calculation points, and the test of the
// straight line from one light to a point against them.
//
// Each obstruction is a 2-D outline standing between a bottom and a top
// elevation (inches):
// - a line obstruction is a wall along each edge of its outline;
// - a solid or box obstruction is the prism over its outline (its outline
//   closes on itself); a line that enters its volume is stopped, whether
//   through the top, the bottom or a side;
// - an obstruction that stands for a ceiling stops only light that crosses
//   its bottom or top plane inside its outline: a room's ceiling keeps out
//   the light of the floor above but its sides are no walls. Ceilings take
//   part only when the caller asks for them.
// Touching is not crossing: a light or point lying on a face is not stopped
// by that face.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace qs::elec::photometry {

enum class ObstructionKind { Line, Solid, Box };

struct Obstruction {
  ObstructionKind kind = ObstructionKind::Solid;
  bool ceiling = false;
  bool closed = false;                         // a line obstruction's last vertex joins its first
  std::vector<std::array<double, 2>> outline;  // drawing units
  double bottom = 0.0;                         // inches
  double top = 0.0;                            // inches
};

struct Point3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// An axis-aligned box, empty until the first point is added.
struct Extent3 {
  Point3 low{1e300, 1e300, 1e300};
  Point3 high{-1e300, -1e300, -1e300};
  void add(const Point3& p);
};

// The obstructions that can stand between one light and the points of an
// extent, in inches, sorted by the direction they lie in as seen from the
// light so that each point meets only the few in its own direction.
class SightLines {
 public:
  SightLines(const std::vector<Obstruction>& obstructions, double inchesPerUnit, bool useCeilings, const Point3& light,
             const Extent3& points);

  bool empty() const { return shapes_.empty(); }
  // Whether the straight line from the light to the point (inches) is
  // stopped.
  bool blocked(const Point3& point) const;

 private:
  struct Shape {
    ObstructionKind kind;
    bool ceiling;
    bool closed;
    std::vector<std::array<double, 2>> outline;
    double bottom;
    double top;
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    // Horizontal distance from the light to the outline's box, squared:
    // nearer points cannot be reached through this shape.
    double nearest2 = 0.0;
  };

  bool stops(const Shape& shape, const Point3& point) const;
  bool crossesWall(const Shape& shape, const Point3& point) const;
  bool entersSolid(const Shape& shape, const Point3& point) const;
  bool crossesPlanes(const Shape& shape, const Point3& point) const;

  Point3 light_;
  std::vector<Shape> shapes_;
  // Shapes by direction: the shapes of sector s are
  // sectorShapes_[sectorStart_[s] .. sectorStart_[s + 1]).
  std::vector<std::int32_t> sectorStart_;
  std::vector<std::int32_t> sectorShapes_;
};

// Whether a point lies inside a closed outline (even-odd rule).
bool insideOutline(const std::vector<std::array<double, 2>>& outline, double x, double y);

}  // namespace qs::elec::photometry
