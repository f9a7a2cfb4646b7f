// Iso-value lines over a rectangular grid of calculation points: plain C++,
// no drawing. The module's LISP functions draw what this traces.
//
// Crossings: an edge between grid points A and B (values a and b, neither
// below 0, which marks a point without data) is crossed by level L when
// min(a, b) < L <= max(a, b); the crossing lies on AB by linear
// interpolation. A point whose value equals L is therefore "above" L, and a
// level equal to a grid value crosses exactly at that point.
//
// Pairing: marching squares. A cell with two crossings gives one segment; a
// cell with four (a saddle: diagonal corners on the same side of L) gives two
// segments, chosen by the cell's centre value (the mean of its corners), so
// the two lines never cross and neighbouring cells agree.
//
// Joining: segments of a level that share an end point are joined into
// polylines; a chain that comes back to its start is closed.
#pragma once

#include <cstddef>
#include <vector>

namespace qs::elec::photometry {

struct GridPoint {
  double x = 0.0;
  double y = 0.0;
  double value = 0.0;  // below 0: no data
};

// rows × columns points, row-major: point (r, c) is points[r * columns + c].
struct Grid {
  std::size_t rows = 0;
  std::size_t columns = 0;
  std::vector<GridPoint> points;
  const GridPoint& at(std::size_t r, std::size_t c) const { return points[r * columns + c]; }
};

struct Vertex {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const Vertex& o) const { return x == o.x && y == o.y; }
};

struct ContourLine {
  std::vector<Vertex> vertices;
  bool closed = false;  // the last vertex joins the first; it is not repeated
};

// The segments of one level, cell by cell, before joining.
std::vector<std::pair<Vertex, Vertex>> contourSegments(const Grid& grid, double level);

// The joined polylines of one level.
std::vector<ContourLine> contourLines(const Grid& grid, double level);

// Joins segments that share end points (exactly equal) into polylines.
std::vector<ContourLine> joinSegments(const std::vector<std::pair<Vertex, Vertex>>& segments);

}  // namespace qs::elec::photometry
