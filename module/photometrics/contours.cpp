#include "photometrics/contours.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

namespace qs::elec::photometry {

namespace {

bool hasData(const GridPoint& p) { return p.value >= 0.0; }

// Whether the level crosses the edge between p and q, and where. The point
// is computed from the edge's two ends in one fixed order (the lower grid
// index first), so the two cells sharing an edge get the very same point and
// their segments join exactly.
bool crossing(const GridPoint& p, const GridPoint& q, double level, Vertex& out) {
  if (!hasData(p) || !hasData(q) || p.value == q.value) return false;
  const double lo = p.value < q.value ? p.value : q.value;
  const double hi = p.value < q.value ? q.value : p.value;
  if (!(lo < level && level <= hi)) return false;
  const double t = (level - p.value) / (q.value - p.value);
  out.x = p.x + (q.x - p.x) * t;
  out.y = p.y + (q.y - p.y) * t;
  return true;
}

struct Key {
  std::uint64_t x;
  std::uint64_t y;
  bool operator<(const Key& o) const { return x != o.x ? x < o.x : y < o.y; }
};

Key keyOf(const Vertex& v) {
  Key k{};
  // +0.0 and -0.0 are the same place.
  const double x = v.x == 0.0 ? 0.0 : v.x;
  const double y = v.y == 0.0 ? 0.0 : v.y;
  std::memcpy(&k.x, &x, sizeof x);
  std::memcpy(&k.y, &y, sizeof y);
  return k;
}

}  // namespace

std::vector<std::pair<Vertex, Vertex>> contourSegments(const Grid& grid, double level) {
  std::vector<std::pair<Vertex, Vertex>> segments;
  if (grid.rows < 2 || grid.columns < 2 || grid.points.size() < grid.rows * grid.columns) return segments;
  for (std::size_t r = 0; r + 1 < grid.rows; ++r) {
    for (std::size_t c = 0; c + 1 < grid.columns; ++c) {
      // Corners counter-clockwise from (r, c); edges e0..e3 run a-b, b-c2,
      // d-c2, a-d, so that edge k lies between corners k and k + 1.
      const GridPoint& a = grid.at(r, c);
      const GridPoint& b = grid.at(r, c + 1);
      const GridPoint& c2 = grid.at(r + 1, c + 1);
      const GridPoint& d = grid.at(r + 1, c);
      Vertex v[4];
      const bool crossed[4] = {crossing(a, b, level, v[0]), crossing(b, c2, level, v[1]), crossing(d, c2, level, v[2]),
                               crossing(a, d, level, v[3])};
      int count = 0;
      int which[4];
      for (int k = 0; k < 4; ++k) {
        if (crossed[k]) which[count++] = k;
      }
      auto add = [&](int i, int j) {
        if (!(v[i] == v[j])) segments.emplace_back(v[i], v[j]);
      };
      if (count == 2) {
        add(which[0], which[1]);
      } else if (count == 4) {
        // A saddle: a and c2 on one side of the level, b and d on the other.
        const double centre = (a.value + b.value + c2.value + d.value) / 4.0;
        const bool aAbove = a.value >= level;
        const bool centreAbove = centre >= level;
        if (aAbove == centreAbove) {
          // a, the centre and c2 are one region: the lines cut off b and d.
          add(0, 1);  // around b
          add(2, 3);  // around d
        } else {
          // b, the centre and d are one region: the lines cut off a and c2.
          add(3, 0);  // around a
          add(1, 2);  // around c2
        }
      }
      // One or three crossings only happen beside points without data; such
      // a cell has no line that could be drawn soundly.
    }
  }
  return segments;
}

std::vector<ContourLine> joinSegments(const std::vector<std::pair<Vertex, Vertex>>& segments) {
  // Every end point, with the segments that end there.
  std::map<Key, std::vector<std::size_t>> ends;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    ends[keyOf(segments[i].first)].push_back(i);
    ends[keyOf(segments[i].second)].push_back(i);
  }
  std::vector<bool> used(segments.size(), false);
  std::vector<ContourLine> lines;

  // The other end of segment i, seen from vertex at.
  auto otherEnd = [&](std::size_t i, const Vertex& at) {
    return segments[i].first == at ? segments[i].second : segments[i].first;
  };
  auto nextUnused = [&](const Vertex& at) -> std::ptrdiff_t {
    for (std::size_t i : ends[keyOf(at)]) {
      if (!used[i]) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
  };
  auto walk = [&](std::size_t first, const Vertex& start) {
    ContourLine line;
    line.vertices.push_back(start);
    Vertex at = start;
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(first); i >= 0; i = nextUnused(at)) {
      used[static_cast<std::size_t>(i)] = true;
      at = otherEnd(static_cast<std::size_t>(i), at);
      if (at == start) {
        line.closed = true;
        break;
      }
      line.vertices.push_back(at);
    }
    lines.push_back(std::move(line));
  };

  // Open chains first, from the points where an odd number of segments end,
  // so that no open line is cut in two; then whatever is left are loops.
  for (const auto& [key, list] : ends) {
    if (list.size() % 2 == 0) continue;
    for (std::size_t i : list) {
      if (used[i]) continue;
      const Key first = keyOf(segments[i].first);
      const bool startsHere = !(first < key) && !(key < first);
      const Vertex start = startsHere ? segments[i].first : segments[i].second;
      walk(i, start);
    }
  }
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (!used[i]) walk(i, segments[i].first);
  }
  return lines;
}

std::vector<ContourLine> contourLines(const Grid& grid, double level) {
  return joinSegments(contourSegments(grid, level));
}

}  // namespace qs::elec::photometry
