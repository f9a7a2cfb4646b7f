#include "photometrics/obstructions.h"

#include <algorithm>
#include <utility>

namespace qs::elec::photometry {

namespace {

// Sectors of the directions around the light.
constexpr int kSectors = 128;

// A direction's position on the way round, from 0 (along +x) through 1
// (+y), 2 and 3 back to 4: it grows with the angle, which is all the
// sectors need, and costs one division.
double turnOf(double dx, double dy) {
  const double ax = dx < 0.0 ? -dx : dx;
  const double ay = dy < 0.0 ? -dy : dy;
  const double sum = ax + ay;
  if (sum == 0.0) return 0.0;
  if (dy >= 0.0) return dx >= 0.0 ? ay / sum : 1.0 + ax / sum;
  return dx <= 0.0 ? 2.0 + ay / sum : 3.0 + ax / sum;
}

int sectorOf(double turn) {
  const int s = static_cast<int>(turn * (kSectors / 4.0));
  return s < 0 ? 0 : s >= kSectors ? kSectors - 1 : s;
}

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

}  // namespace

void Extent3::add(const Point3& p) {
  low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
  high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
}

bool insideOutline(const std::vector<std::array<double, 2>>& outline, double x, double y) {
  bool inside = false;
  const std::size_t n = outline.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = outline[i][0], yi = outline[i][1];
    const double xj = outline[j][0], yj = outline[j][1];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

SightLines::SightLines(const std::vector<Obstruction>& obstructions, double inchesPerUnit, bool useCeilings,
                       const Point3& light, const Extent3& points)
    : light_(light) {
  Extent3 reach = points;
  reach.add(light);
  std::vector<std::pair<int, int>> spans;  // first and last sector, by shape
  for (const Obstruction& o : obstructions) {
    if (o.ceiling && !useCeilings) continue;
    const bool wall = o.kind == ObstructionKind::Line && !o.ceiling;
    if (o.outline.size() < (wall ? 2u : 3u)) continue;
    Shape s{o.kind, o.ceiling, o.closed, {}, std::min(o.bottom, o.top), std::max(o.bottom, o.top)};
    s.outline.reserve(o.outline.size());
    for (const auto& v : o.outline) {
      const double x = v[0] * inchesPerUnit;
      const double y = v[1] * inchesPerUnit;
      s.outline.push_back({x, y});
      s.minX = std::min(s.minX, x);
      s.minY = std::min(s.minY, y);
      s.maxX = std::max(s.maxX, x);
      s.maxY = std::max(s.maxY, y);
    }
    // Nothing between the light and the points can involve a shape outside
    // the box that holds them all.
    if (s.maxX < reach.low.x || s.minX > reach.high.x || s.maxY < reach.low.y || s.minY > reach.high.y ||
        s.top < reach.low.z || s.bottom > reach.high.z) {
      continue;
    }
    const double gx = std::max({s.minX - light.x, 0.0, light.x - s.maxX});
    const double gy = std::max({s.minY - light.y, 0.0, light.y - s.maxY});
    s.nearest2 = gx * gx + gy * gy;
    if (s.nearest2 == 0.0) {
      spans.emplace_back(0, kSectors - 1);
    } else {
      // Seen from outside, the box covers less than half the way round: the
      // arc between its corners that leaves out the widest gap.
      double turns[4] = {turnOf(s.minX - light.x, s.minY - light.y), turnOf(s.maxX - light.x, s.minY - light.y),
                         turnOf(s.maxX - light.x, s.maxY - light.y), turnOf(s.minX - light.x, s.maxY - light.y)};
      std::sort(turns, turns + 4);
      int widest = 3;
      double widestGap = turns[0] + 4.0 - turns[3];
      for (int i = 0; i < 3; ++i) {
        if (turns[i + 1] - turns[i] > widestGap) {
          widestGap = turns[i + 1] - turns[i];
          widest = i;
        }
      }
      const double from = turns[(widest + 1) % 4];
      const double to = turns[widest];
      // One sector of margin on each side for rounding at the boundaries.
      spans.emplace_back(sectorOf(from) - 1, sectorOf(to) + 1 + (to < from ? kSectors : 0));
    }
    shapes_.push_back(std::move(s));
  }

  std::vector<std::vector<std::int32_t>> bySector(kSectors);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const int first = spans[i].first;
    const int last = std::min(spans[i].second, first + kSectors - 1);
    for (int s = first; s <= last; ++s) bySector[(s + kSectors) % kSectors].push_back(static_cast<std::int32_t>(i));
  }
  sectorStart_.reserve(kSectors + 1);
  for (const auto& list : bySector) {
    sectorStart_.push_back(static_cast<std::int32_t>(sectorShapes_.size()));
    sectorShapes_.insert(sectorShapes_.end(), list.begin(), list.end());
  }
  sectorStart_.push_back(static_cast<std::int32_t>(sectorShapes_.size()));
}

bool SightLines::blocked(const Point3& p) const {
  if (shapes_.empty()) return false;
  const double dx = p.x - light_.x;
  const double dy = p.y - light_.y;
  const double reach2 = dx * dx + dy * dy;
  const double lowZ = std::min(p.z, light_.z);
  const double highZ = std::max(p.z, light_.z);
  const int sector = sectorOf(turnOf(dx, dy));
  for (std::int32_t k = sectorStart_[sector]; k < sectorStart_[sector + 1]; ++k) {
    const Shape& s = shapes_[static_cast<std::size_t>(sectorShapes_[static_cast<std::size_t>(k)])];
    if (reach2 < s.nearest2 || highZ < s.bottom || lowZ > s.top) continue;
    if (std::max(p.x, light_.x) < s.minX || std::min(p.x, light_.x) > s.maxX || std::max(p.y, light_.y) < s.minY ||
        std::min(p.y, light_.y) > s.maxY) {
      continue;
    }
    if (stops(s, p)) return true;
  }
  return false;
}

bool SightLines::stops(const Shape& s, const Point3& p) const {
  if (s.ceiling) return crossesPlanes(s, p);
  if (s.kind == ObstructionKind::Line) return crossesWall(s, p);
  return entersSolid(s, p);
}

bool SightLines::crossesWall(const Shape& s, const Point3& p) const {
  const double dx = p.x - light_.x, dy = p.y - light_.y, dz = p.z - light_.z;
  const std::size_t n = s.outline.size();
  const std::size_t edges = s.closed ? n : n - 1;
  for (std::size_t i = 0; i < edges; ++i) {
    const auto& a = s.outline[i];
    const auto& b = s.outline[(i + 1) % n];
    const double fx = b[0] - a[0], fy = b[1] - a[1];
    const double denominator = cross(dx, dy, fx, fy);
    if (denominator == 0.0) continue;
    const double gx = a[0] - light_.x, gy = a[1] - light_.y;
    const double t = cross(gx, gy, fx, fy) / denominator;
    const double u = cross(gx, gy, dx, dy) / denominator;
    if (!(t > 0.0 && t < 1.0 && u >= 0.0 && u <= 1.0)) continue;
    const double z = light_.z + t * dz;
    if (z >= s.bottom && z <= s.top) return true;
  }
  return false;
}

bool SightLines::entersSolid(const Shape& s, const Point3& p) const {
  const double dx = p.x - light_.x, dy = p.y - light_.y, dz = p.z - light_.z;
  // The part of the line between the two elevations.
  double t0 = 0.0, t1 = 1.0;
  if (dz == 0.0) {
    if (!(light_.z > s.bottom && light_.z < s.top)) return false;
  } else {
    const double ta = (s.bottom - light_.z) / dz;
    const double tb = (s.top - light_.z) / dz;
    t0 = std::max(t0, std::min(ta, tb));
    t1 = std::min(t1, std::max(ta, tb));
    if (!(t0 < t1)) return false;
  }
  // It enters the volume when it crosses a side within that part ...
  const std::size_t n = s.outline.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto& a = s.outline[i];
    const auto& b = s.outline[(i + 1) % n];
    const double fx = b[0] - a[0], fy = b[1] - a[1];
    const double denominator = cross(dx, dy, fx, fy);
    if (denominator == 0.0) continue;
    const double gx = a[0] - light_.x, gy = a[1] - light_.y;
    const double t = cross(gx, gy, fx, fy) / denominator;
    const double u = cross(gx, gy, dx, dy) / denominator;
    if (t > t0 && t < t1 && u >= 0.0 && u <= 1.0) return true;
  }
  // ... or, crossing no side, when that part lies inside the outline.
  const double tm = 0.5 * (t0 + t1);
  return insideOutline(s.outline, light_.x + tm * dx, light_.y + tm * dy);
}

bool SightLines::crossesPlanes(const Shape& s, const Point3& p) const {
  const double dx = p.x - light_.x, dy = p.y - light_.y, dz = p.z - light_.z;
  if (dz == 0.0) return false;
  for (const double z : {s.bottom, s.top}) {
    const double t = (z - light_.z) / dz;
    if (t > 0.0 && t < 1.0 && insideOutline(s.outline, light_.x + t * dx, light_.y + t * dy)) return true;
    if (s.top == s.bottom) break;
  }
  return false;
}

}  // namespace qs::elec::photometry
