// Lays out a distribution tree as a riser (one-line) diagram the way
// engineers draw one: the sources at the top, each level of the tree on a
// row of its own, children side by side and centred under the equipment
// that feeds them, and orthogonal feeders that cross neither each other nor
// a box.
//
// Every subtree owns a band of the drawing's width that no other subtree
// enters, so feeders and boxes of different subtrees cannot meet. Inside a
// band the feeders of one parent leave from taps spread along its bottom
// edge, left to right in the order of its children, and turn on levels
// chosen so that no two of them cross (the feeders going left turn higher
// the farther left they start, those going right the farther right).
//
// Equipment that is already on the drawing keeps its box; new equipment is
// placed where the ideal layout puts it relative to its parent's actual box,
// moved right until it overlaps nothing.
#pragma once

#include <optional>
#include <vector>

namespace qs::elec::riser {

struct Point {
  double x = 0.0;
  double y = 0.0;
};

struct Box {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  double width() const { return right - left; }
  double height() const { return top - bottom; }
  double centreX() const { return (left + right) * 0.5; }
};

struct Equipment {
  // Index of the equipment that feeds it; -1 (or anything that is not
  // another equipment's index) for a source.
  int parent = -1;
  double width = 0.0;
  double height = 0.0;
  // Where it already is on the drawing; kept as it is.
  std::optional<Box> placed;
};

struct Spacing {
  double column = 0.0;  // between boxes side by side
  double row = 0.0;     // between the bottom of a row and the top of the next
};

struct Layout {
  std::vector<Box> boxes;                   // one per equipment
  std::vector<std::vector<Point>> feeders;  // into each equipment from its parent; empty for a source
  std::vector<int> parents;                 // the parents used: a link that closes a loop is cut
};

// The first row's top edge is at origin.y, the leftmost band starts at
// origin.x.
Layout layOut(const std::vector<Equipment>& equipment, const Spacing& spacing, Point origin = {});

// (qs_elec-oneLineDiagram-layoutRiser columnGap rowGap origin
//   ((parent width height [upperLeft lowerRight]) ...))
// -> one (upperLeft lowerRight feederPoints) per equipment, in order.
int layoutRiserLisp();

}  // namespace qs::elec::riser
