// Plain geometry shared by the drawing layer: points, polylines, boxes and an
// extents accumulator. Deliberately independent of the host's geometry
// library so that the renderer can be built and tested on its own.
#pragma once

#include <algorithm>
#include <limits>
#include <vector>

namespace qs::gi {

struct Pt {
  double x = 0.0;
  double y = 0.0;
};

using Polyline = std::vector<Pt>;

// An axis-aligned box; xmin > xmax marks an empty box.
struct Box {
  double xmin = 0.0;
  double ymin = 0.0;
  double xmax = 0.0;
  double ymax = 0.0;

  double width() const { return xmax - xmin; }
  double height() const { return ymax - ymin; }
};

// Collects the bounding box of drawn geometry so that a caller can fit a view
// to it before the canvas exists.
class Extents {
 public:
  bool empty() const { return box_.xmin > box_.xmax; }
  const Box& box() const { return box_; }

  void add(Pt p) {
    box_.xmin = std::min(box_.xmin, p.x);
    box_.ymin = std::min(box_.ymin, p.y);
    box_.xmax = std::max(box_.xmax, p.x);
    box_.ymax = std::max(box_.ymax, p.y);
  }
  void add(const Polyline& line) {
    for (const Pt& p : line) add(p);
  }
  void add(const std::vector<Polyline>& lines) {
    for (const Polyline& l : lines) add(l);
  }
  void add(const Box& b) {
    add(Pt{b.xmin, b.ymin});
    add(Pt{b.xmax, b.ymax});
  }
  // A circle contributes its full square even when only an arc of it is
  // drawn: slightly generous, but a view fitted to it never clips.
  void addCircle(Pt c, double r) { add(Box{c.x - r, c.y - r, c.x + r, c.y + r}); }

 private:
  static constexpr double kInf = std::numeric_limits<double>::infinity();
  Box box_{kInf, kInf, -kInf, -kInf};
};

}  // namespace qs::gi
