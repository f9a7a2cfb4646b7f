#include "oneline/riser_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/lisp_framework.h"

namespace qs::elec::riser {

namespace {

constexpr double kSame = 1e-9;

bool overlaps(const Box& a, const Box& b, double gap) {
  return a.left < b.right + gap && b.left < a.right + gap && a.bottom < b.top + gap && b.bottom < a.top + gap;
}

// Parents that are real indexes and close no loop: following a chain that
// comes back to itself cuts the link where the loop was found.
std::vector<int> soundParents(const std::vector<Equipment>& equipment) {
  const int n = static_cast<int>(equipment.size());
  std::vector<int> parent(equipment.size(), -1);
  for (int i = 0; i < n; ++i) {
    const int p = equipment[i].parent;
    parent[i] = p >= 0 && p < n && p != i ? p : -1;
  }
  enum : std::uint8_t { kNew, kWalking, kDone };
  std::vector<std::uint8_t> state(equipment.size(), kNew);
  std::vector<int> chain;
  for (int i = 0; i < n; ++i) {
    chain.clear();
    int at = i;
    while (at >= 0 && state[at] == kNew) {
      state[at] = kWalking;
      chain.push_back(at);
      const int up = parent[at];
      if (up >= 0 && state[up] == kWalking) parent[at] = -1;  // the loop closes here
      at = parent[at];
    }
    for (int c : chain) state[c] = kDone;
  }
  return parent;
}

}  // namespace

Layout layOut(const std::vector<Equipment>& equipment, const Spacing& spacing, Point origin) {
  const size_t n = equipment.size();
  Layout out;
  out.parents = soundParents(equipment);
  out.boxes.resize(n);
  out.feeders.resize(n);
  if (n == 0) return out;

  std::vector<std::vector<int>> children(n);
  std::vector<int> order;  // sources first, then level by level
  order.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (out.parents[i] < 0) {
      order.push_back(static_cast<int>(i));
    } else {
      children[static_cast<size_t>(out.parents[i])].push_back(static_cast<int>(i));
    }
  }
  std::vector<int> depth(n, 0);
  for (size_t k = 0; k < order.size(); ++k) {
    for (int c : children[static_cast<size_t>(order[k])]) {
      depth[static_cast<size_t>(c)] = depth[static_cast<size_t>(order[k])] + 1;
      order.push_back(c);
    }
  }

  // Each row as tall as its tallest box; the gap below a row grows with the
  // turn levels its feeders need.
  const int rows = depth[static_cast<size_t>(order.back())] + 1;
  std::vector<double> rowHeight(static_cast<size_t>(rows), 0.0);
  std::vector<int> levels(static_cast<size_t>(rows), 0);
  for (size_t i = 0; i < n; ++i) {
    const size_t d = static_cast<size_t>(depth[i]);
    rowHeight[d] = std::max(rowHeight[d], equipment[i].height);
    // At most half of the children turn on each side.
    levels[d] = std::max(levels[d], static_cast<int>((children[i].size() + 1) / 2));
  }
  std::vector<double> rowTop(static_cast<size_t>(rows), origin.y);
  for (size_t d = 1; d < rowTop.size(); ++d) {
    const double gap = std::max(spacing.row, (levels[d - 1] + 1) * spacing.row * 0.25);
    rowTop[d] = rowTop[d - 1] - rowHeight[d - 1] - gap;
  }

  // The width of each subtree's band, from the leaves up.
  std::vector<double> band(n, 0.0);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const size_t i = static_cast<size_t>(*it);
    double below = 0.0;
    for (int c : children[i]) below += band[static_cast<size_t>(c)];
    if (!children[i].empty()) below += spacing.column * static_cast<double>(children[i].size() - 1);
    band[i] = std::max(equipment[i].width, below);
  }

  // Bands from the top down: each box centred in its band, its children's
  // bands side by side and centred under it.
  std::vector<double> bandLeft(n, 0.0);
  double x = origin.x;
  for (int i : order) {
    if (out.parents[static_cast<size_t>(i)] >= 0) continue;
    bandLeft[static_cast<size_t>(i)] = x;
    x += band[static_cast<size_t>(i)] + spacing.column;
  }
  std::vector<Box> ideal(n);
  for (int i : order) {
    const size_t k = static_cast<size_t>(i);
    const double centre = bandLeft[k] + band[k] * 0.5;
    const double top = rowTop[static_cast<size_t>(depth[k])];
    ideal[k] = {centre - equipment[k].width * 0.5, top, centre + equipment[k].width * 0.5,
                top - equipment[k].height};
    double below = -spacing.column;
    for (int c : children[k]) below += band[static_cast<size_t>(c)] + spacing.column;
    double left = centre - below * 0.5;
    for (int c : children[k]) {
      bandLeft[static_cast<size_t>(c)] = left;
      left += band[static_cast<size_t>(c)] + spacing.column;
    }
  }

  // Equipment already drawn stays; new equipment keeps its ideal offset from
  // its parent's actual box and moves right past whatever it would overlap.
  std::vector<char> settled(n, 0);
  for (size_t i = 0; i < n; ++i) {
    if (equipment[i].placed) {
      out.boxes[i] = *equipment[i].placed;
      settled[i] = 1;
    }
  }
  std::vector<size_t> fixedOnes;
  for (size_t i = 0; i < n; ++i) {
    if (settled[i]) fixedOnes.push_back(i);
  }
  for (int i : order) {
    const size_t k = static_cast<size_t>(i);
    if (settled[k]) continue;
    Box b = ideal[k];
    const int p = out.parents[k];
    if (p >= 0) {
      const size_t pk = static_cast<size_t>(p);
      const double dx = out.boxes[pk].centreX() - ideal[pk].centreX();
      const double dy = out.boxes[pk].top - ideal[pk].top;
      b = {b.left + dx, b.top + dy, b.right + dx, b.bottom + dy};
    }
    if (!fixedOnes.empty()) {
      for (bool moved = true; moved;) {
        moved = false;
        for (size_t f : fixedOnes) {
          if (!overlaps(b, out.boxes[f], spacing.column * 0.5 - kSame)) continue;
          const double shift = out.boxes[f].right + spacing.column - b.left;
          b.left += shift;
          b.right += shift;
          moved = true;
        }
      }
      fixedOnes.push_back(k);
    }
    out.boxes[k] = b;
    settled[k] = 1;
  }

  // Feeders: taps along the parent's bottom edge in the order of its
  // children; those going left turn higher the farther left they start,
  // those going right the farther right.
  for (size_t p = 0; p < n; ++p) {
    const std::vector<int>& kids = children[p];
    if (kids.empty()) continue;
    const Box& from = out.boxes[p];
    const double k = static_cast<double>(kids.size());
    std::vector<double> taps(kids.size());
    for (size_t j = 0; j < kids.size(); ++j) taps[j] = from.left + from.width() * (static_cast<double>(j) + 1.0) / (k + 1.0);
    if (kids.size() == 1) taps[0] = std::clamp(out.boxes[static_cast<size_t>(kids[0])].centreX(), from.left, from.right);
    std::vector<int> rank(kids.size(), 0);
    int leftward = 0;
    for (size_t j = 0; j < kids.size(); ++j) {
      if (out.boxes[static_cast<size_t>(kids[j])].centreX() < taps[j] - kSame) rank[j] = leftward++;
    }
    int rightward = 0;
    for (size_t j = kids.size(); j-- > 0;) {
      if (out.boxes[static_cast<size_t>(kids[j])].centreX() > taps[j] + kSame) rank[j] = rightward++;
    }
    const int count = std::max(leftward, rightward);
    for (size_t j = 0; j < kids.size(); ++j) {
      const Box& to = out.boxes[static_cast<size_t>(kids[j])];
      const Point start{taps[j], from.bottom};
      const Point end{to.centreX(), to.top};
      std::vector<Point>& route = out.feeders[static_cast<size_t>(kids[j])];
      if (std::abs(start.x - end.x) <= kSame) {
        route = {start, end};
        continue;
      }
      const double turn = from.bottom - (from.bottom - to.top) * (rank[j] + 1) / (count + 1);
      route = {start, {start.x, turn}, {end.x, turn}, end};
    }
  }
  return out;
}

int layoutRiserLisp() {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  Spacing spacing;
  AcGePoint3d origin;
  if (!readReal(c, spacing.column) || !readReal(c, spacing.row) || !readPoint(c, origin) || !enterList(c)) {
    return kStatusWrongType;
  }
  std::vector<Equipment> equipment;
  while (c != nullptr && c->restype != RTLE) {
    Equipment e;
    if (!enterList(c) || !readInt(c, e.parent) || !readReal(c, e.width) || !readReal(c, e.height)) {
      return kStatusWrongType;
    }
    if (c != nullptr && c->restype != RTLE) {
      AcGePoint3d upperLeft, lowerRight;
      if (!readPoint(c, upperLeft) || !readPoint(c, lowerRight)) return kStatusWrongType;
      e.placed = Box{std::min(upperLeft.x, lowerRight.x), std::max(upperLeft.y, lowerRight.y),
                     std::max(upperLeft.x, lowerRight.x), std::min(upperLeft.y, lowerRight.y)};
    }
    if (!leaveList(c)) return kStatusWrongType;
    if (e.width < 0.0 || e.height < 0.0) return kStatusBadData;
    equipment.push_back(e);
  }
  if (!leaveList(c)) return kStatusWrongType;
  const Layout layout = layOut(equipment, spacing, {origin.x, origin.y});
  // Nested lists, built as one chain of buffers.
  resbuf head{};
  resbuf* tail = &head;
  const auto put = [&](short type) {
    tail->rbnext = acutNewRb(type);
    tail = tail->rbnext;
    return tail;
  };
  const auto putPoint = [&](double x, double y) {
    resbuf* rb = put(RT3DPOINT);
    rb->resval.rpoint[0] = x;
    rb->resval.rpoint[1] = y;
    rb->resval.rpoint[2] = 0.0;
  };
  put(RTLB);
  for (size_t i = 0; i < equipment.size(); ++i) {
    const Box& b = layout.boxes[i];
    put(RTLB);
    putPoint(b.left, b.top);
    putPoint(b.right, b.bottom);
    if (layout.feeders[i].empty()) {
      put(RTNIL);
    } else {
      put(RTLB);
      for (const Point& p : layout.feeders[i]) putPoint(p.x, p.y);
      put(RTLE);
    }
    put(RTLE);
  }
  put(RTLE);
  acedRetList(head.rbnext);
  acutRelRb(head.rbnext);
  return kStatusOk;
}

}  // namespace qs::elec::riser
