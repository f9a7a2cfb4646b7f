// Drawing entities the host keeps as read, without a class of their own:
// ellipses, splines, hatches, dimensions, solids, faces, rays and xlines,
// 3-D polylines and meshes (as wireframes), multilines, multileaders,
// tables, and the frames of images, wipeouts and embedded objects from other
// programs' drawings. They stay in the drawing exactly as read; this only
// turns their DXF items into world drawing, so that they show in pictures,
// plots and extents.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "db/db_database.h"
#include "db/db_symbol_tables.h"
#include "db/dxf_items.h"
#include "db/entity_util.h"
#include "gi/kept_draw.h"
#include "gi/stroke_font.h"
#include "gi/world_draw.h"

namespace qs::gi {

namespace {

using qs::db::DxfItem;
using Items = std::vector<DxfItem>;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr size_t kMaxPoints = 20000;

double real(const std::string& s) {
  const double v = std::strtod(s.c_str(), nullptr);
  return std::isfinite(v) ? v : 0.0;
}

// The first value of a code, or a default.
double first(const Items& items, int code, double dflt = 0.0) {
  for (const DxfItem& it : items) {
    if (it.code == code) return real(it.value);
  }
  return dflt;
}

std::string firstText(const Items& items, int code) {
  for (const DxfItem& it : items) {
    if (it.code == code) return it.value;
  }
  return "";
}

AcGePoint3d point(const Items& items, int code, AcGePoint3d dflt = AcGePoint3d::kOrigin) {
  AcGePoint3d p = dflt;
  bool seen = false;
  for (const DxfItem& it : items) {
    if (it.code == code && !seen) {
      p.x = real(it.value);
      seen = true;
    } else if (seen && it.code == code + 10) {
      p.y = real(it.value);
    } else if (seen && it.code == code + 20) {
      p.z = real(it.value);
    } else if (seen && it.code != code + 10 && it.code != code + 20) {
      break;
    }
  }
  return p;
}

// Every point of a code, in order (x on code, y on code+10, z on code+20).
std::vector<AcGePoint3d> points(const Items& items, int code) {
  std::vector<AcGePoint3d> out;
  for (const DxfItem& it : items) {
    if (it.code == code) {
      out.emplace_back(real(it.value), 0.0, 0.0);
    } else if (!out.empty() && it.code == code + 10) {
      out.back().y = real(it.value);
    } else if (!out.empty() && it.code == code + 20) {
      out.back().z = real(it.value);
    }
  }
  return out;
}

std::vector<double> all(const Items& items, int code) {
  std::vector<double> out;
  for (const DxfItem& it : items) {
    if (it.code == code) out.push_back(real(it.value));
  }
  return out;
}

AcGeVector3d normalOf(const Items& items) {
  const AcGePoint3d n = point(items, 210, AcGePoint3d(0.0, 0.0, 1.0));
  AcGeVector3d v(n.x, n.y, n.z);
  return v.length() > 1e-12 ? v.normal() : AcGeVector3d::kZAxis;
}

// Chords for a curve of this radius and sweep within the drawing's deviation.
int segments(const AcGiWorldDraw* wd, double radius, double sweep) {
  const double dev = wd->deviation();
  int n = static_cast<int>(std::ceil(std::abs(sweep) / kTwoPi * 72.0));
  if (dev > 0.0 && radius > dev) {
    const double step = 2.0 * std::acos(1.0 - dev / radius);
    if (step > 0.0) n = static_cast<int>(std::ceil(std::abs(sweep) / step));
  }
  return std::clamp(n, 4, 4096);
}

// --- curves ----------------------------------------------------------------------

struct Ellipse {
  AcGePoint3d center;
  AcGeVector3d major;
  AcGeVector3d minor;
};

void ellipseArc(const AcGiWorldDraw* wd, const Ellipse& e, double t0, double t1, std::vector<AcGePoint3d>& out) {
  const int n = segments(wd, e.major.length(), t1 - t0);
  for (int i = 0; i <= n; ++i) {
    const double t = t0 + (t1 - t0) * i / n;
    out.push_back(e.center + e.major * std::cos(t) + e.minor * std::sin(t));
  }
}

// A NURBS curve by de Boor's algorithm; weights may be empty.
std::vector<AcGePoint3d> nurbs(const AcGiWorldDraw* wd, int degree, std::vector<double> knots,
                               const std::vector<AcGePoint3d>& ctrl, std::vector<double> weights) {
  const int n = static_cast<int>(ctrl.size());
  if (n < 2) return ctrl;
  degree = std::clamp(degree, 1, n - 1);
  if (static_cast<int>(knots.size()) != n + degree + 1) {
    // Missing or damaged knots: a clamped uniform vector.
    knots.clear();
    for (int i = 0; i < n + degree + 1; ++i) {
      knots.push_back(std::clamp(i - degree, 0, n - degree));
    }
  }
  if (static_cast<int>(weights.size()) != n) weights.assign(static_cast<size_t>(n), 1.0);
  const double a = knots[static_cast<size_t>(degree)];
  const double b = knots[static_cast<size_t>(n)];
  if (!(b > a)) return ctrl;
  double length = 0.0;
  for (int i = 1; i < n; ++i) length += ctrl[static_cast<size_t>(i)].distanceTo(ctrl[static_cast<size_t>(i - 1)]);
  const int samples = std::clamp(segments(wd, std::max(length, 1e-9) / 4.0, kTwoPi) * (n - degree), 8,
                                 static_cast<int>(kMaxPoints));
  std::vector<AcGePoint3d> out;
  out.reserve(static_cast<size_t>(samples) + 1);
  std::vector<double> hx(static_cast<size_t>(degree) + 1), hy(hx.size()), hz(hx.size()), hw(hx.size());
  for (int s = 0; s <= samples; ++s) {
    const double t = s == samples ? b : a + (b - a) * s / samples;
    int k = degree;
    while (k < n - 1 && knots[static_cast<size_t>(k + 1)] <= t) ++k;
    for (int j = 0; j <= degree; ++j) {
      const size_t i = static_cast<size_t>(k - degree + j);
      const double w = weights[i];
      hx[static_cast<size_t>(j)] = ctrl[i].x * w;
      hy[static_cast<size_t>(j)] = ctrl[i].y * w;
      hz[static_cast<size_t>(j)] = ctrl[i].z * w;
      hw[static_cast<size_t>(j)] = w;
    }
    for (int r = 1; r <= degree; ++r) {
      for (int j = degree; j >= r; --j) {
        const size_t i = static_cast<size_t>(k - degree + j);
        const double lo = knots[i];
        const double hi = knots[i + static_cast<size_t>(degree - r) + 1];
        const double alpha = hi > lo ? (t - lo) / (hi - lo) : 0.0;
        const size_t J = static_cast<size_t>(j);
        hx[J] = (1.0 - alpha) * hx[J - 1] + alpha * hx[J];
        hy[J] = (1.0 - alpha) * hy[J - 1] + alpha * hy[J];
        hz[J] = (1.0 - alpha) * hz[J - 1] + alpha * hz[J];
        hw[J] = (1.0 - alpha) * hw[J - 1] + alpha * hw[J];
      }
    }
    const size_t D = static_cast<size_t>(degree);
    const double w = hw[D] != 0.0 ? hw[D] : 1.0;
    out.emplace_back(hx[D] / w, hy[D] / w, hz[D] / w);
  }
  return out;
}

bool drawPolyline(AcGiWorldDraw* wd, const std::vector<AcGePoint3d>& pts) {
  if (pts.empty()) return false;
  return wd->geometry().polyline(static_cast<Adesk::UInt32>(pts.size()), pts.data());
}

bool drawFilled(AcGiWorldDraw* wd, const std::vector<AcGePoint3d>& pts) {
  if (pts.size() < 3) return false;
  AcGiSubEntityTraits& traits = wd->subEntityTraits();
  const AcGiFillType before = traits.fillType();
  traits.setFillType(kAcGiFillAlways);
  const bool stop = wd->geometry().polygon(static_cast<Adesk::UInt32>(pts.size()), pts.data());
  traits.setFillType(before);
  return stop;
}

// --- entities ----------------------------------------------------------------------

bool drawEllipse(const Items& items, AcGiWorldDraw* wd) {
  const AcGeVector3d n = normalOf(items);
  const AcGePoint3d c = point(items, 10);
  const AcGePoint3d m = point(items, 11, AcGePoint3d(1.0, 0.0, 0.0));
  Ellipse e{c, AcGeVector3d(m.x, m.y, m.z), {}};
  if (e.major.length() <= 0.0) return false;
  e.minor = n.crossProduct(e.major) * first(items, 40, 1.0);
  double t0 = first(items, 41, 0.0);
  double t1 = first(items, 42, kTwoPi);
  while (t1 <= t0) t1 += kTwoPi;
  if (t1 - t0 > kTwoPi + 1e-9) t1 = t0 + kTwoPi;
  std::vector<AcGePoint3d> pts;
  ellipseArc(wd, e, t0, t1, pts);
  return drawPolyline(wd, pts);
}

bool drawSpline(const Items& items, AcGiWorldDraw* wd) {
  const std::vector<AcGePoint3d> ctrl = points(items, 10);
  if (ctrl.size() >= 2) {
    return drawPolyline(wd, nurbs(wd, static_cast<int>(first(items, 71, 3.0)), all(items, 40), ctrl, all(items, 41)));
  }
  // Fit points only: drawn through them.
  return drawPolyline(wd, points(items, 11));
}

// Corners 1, 2, 4, 3 in that order around the outline, in the entity's plane.
std::vector<AcGePoint3d> quad(const Items& items, bool ocs) {
  const AcGeVector3d n = normalOf(items);
  std::vector<AcGePoint3d> q = {point(items, 10), point(items, 11), point(items, 13), point(items, 12)};
  if (!ocs) std::swap(q[2], q[3]);
  if (ocs) {
    for (AcGePoint3d& p : q) p = qs::db::ent::toWcs(p, n);
  }
  // A triangle repeats its third corner.
  if (q[2].isEqualTo(q[3]) || (ocs && q[3].isEqualTo(q[0]))) q.pop_back();
  return q;
}

bool drawBlockNamed(const AcDbEntity& entity, const std::string& name, AcGiWorldDraw* wd) {
  AcDbDatabase* db = entity.database();
  if (db == nullptr || name.empty()) return false;
  AcDbBlockTable* table = nullptr;
  if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return false;
  AcDbSymbolTableRecord* rec = nullptr;
  const Acad::ErrorStatus es = table->getAt(name.c_str(), rec, AcDb::kForRead);
  table->close();
  if (es != Acad::eOk || rec == nullptr) return false;
  std::vector<AcDbObjectId> ids;
  if (auto* block = AcDbBlockTableRecord::cast(rec)) ids = block->entityIds();
  rec->close();
  for (const AcDbObjectId& id : ids) {
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
    const bool stop = wd->geometry().draw(e);
    e->close();
    if (stop) return true;
  }
  return false;
}

// --- hatch -------------------------------------------------------------------------

struct PatternLine {
  double angle = 0.0;  // degrees
  double bx = 0.0, by = 0.0;
  double ox = 0.0, oy = 0.0;
  std::vector<double> dashes;
};

struct Hatch {
  std::vector<std::vector<AcGePoint2d>> rings;  // in the hatch's plane (OCS)
  bool solid = false;
  std::vector<PatternLine> lines;
};

// Reads the items in order; boundary edges are flattened as they come.
Hatch readHatch(const Items& items, const AcGiWorldDraw* wd) {
  Hatch h;
  size_t i = 0;
  const size_t n = items.size();
  auto at = [&](int code) { return i < n && items[i].code == code; };
  auto take = [&](int code, double dflt = 0.0) {
    // The next item of this code, skipping nothing else: a damaged hatch
    // simply ends the reading.
    if (at(code)) return real(items[i++].value);
    return dflt;
  };
  auto seek = [&](int code) {
    while (i < n && items[i].code != code) ++i;
    return i < n;
  };
  auto xy = [&](int code) {
    const double x = take(code);
    const double y = take(code + 10);
    return AcGePoint2d(x, y);
  };
  if (seek(70)) h.solid = (static_cast<int>(take(70)) & 1) != 0;
  if (!seek(91)) return h;
  const int paths = static_cast<int>(take(91));
  for (int p = 0; p < paths && i < n; ++p) {
    if (!seek(92)) break;
    const int type = static_cast<int>(take(92));
    std::vector<AcGePoint2d> ring;
    if ((type & 2) != 0) {
      const bool bulges = take(72) != 0.0;
      take(73);
      const int count = static_cast<int>(take(93));
      std::vector<std::pair<AcGePoint2d, double>> verts;
      for (int v = 0; v < count && i < n; ++v) {
        const AcGePoint2d pt = xy(10);
        const double bulge = bulges && at(42) ? take(42) : 0.0;
        verts.emplace_back(pt, bulge);
      }
      for (size_t v = 0; v < verts.size(); ++v) {
        const auto& [a, bulge] = verts[v];
        const AcGePoint2d b = verts[(v + 1) % verts.size()].first;
        ring.push_back(a);
        if (bulge != 0.0 && !a.isEqualTo(b)) {
          // A bulge is tan(sweep / 4); the arc's centre lies off the chord.
          const double sweep = 4.0 * std::atan(bulge);
          const double chord = a.distanceTo(b);
          const double radius = chord / (2.0 * std::sin(std::abs(sweep) / 2.0));
          const AcGeVector2d d = (b - a) / chord;
          const AcGeVector2d left(-d.y, d.x);
          const double off = radius * std::cos(sweep / 2.0) * (sweep > 0 ? 1.0 : -1.0);
          const AcGePoint2d mid(0.5 * (a.x + b.x), 0.5 * (a.y + b.y));
          const AcGePoint2d c = mid + left * off;
          const double start = std::atan2(a.y - c.y, a.x - c.x);
          const int segs = segments(wd, radius, sweep);
          for (int s = 1; s < segs; ++s) {
            const double t = start + sweep * s / segs;
            ring.emplace_back(c.x + radius * std::cos(t), c.y + radius * std::sin(t));
          }
        }
      }
    } else {
      const int edges = static_cast<int>(take(93));
      for (int e = 0; e < edges && i < n; ++e) {
        const int kind = static_cast<int>(take(72));
        std::vector<AcGePoint2d> part;
        if (kind == 1) {
          part.push_back(xy(10));
          part.push_back(xy(11));
        } else if (kind == 2 || kind == 3) {
          const AcGePoint2d c = xy(10);
          AcGeVector2d major(1.0, 0.0);
          double ratio = 1.0;
          double radius = 1.0;
          if (kind == 2) {
            radius = take(40);
          } else {
            const AcGePoint2d m = xy(11);
            major = AcGeVector2d(m.x, m.y);
            ratio = take(40, 1.0);
            radius = major.length();
            major = radius > 0.0 ? major / radius : AcGeVector2d(1.0, 0.0);
          }
          double a0 = take(50) * std::numbers::pi / 180.0;
          double a1 = take(51) * std::numbers::pi / 180.0;
          const bool ccw = take(73, 1.0) != 0.0;
          // A clockwise edge stores its angles mirrored.
          if (!ccw) {
            a0 = -a0;
            a1 = -a1;
          }
          double sweep = ccw ? a1 - a0 : a0 - a1;
          while (sweep <= 0.0) sweep += kTwoPi;
          if (sweep > kTwoPi) sweep = kTwoPi;
          const AcGeVector2d minor(-major.y, major.x);
          const int segs = segments(wd, radius, sweep);
          for (int s = 0; s <= segs; ++s) {
            const double t = ccw ? a0 + sweep * s / segs : a0 - sweep * s / segs;
            const double ex = radius * std::cos(t);
            const double ey = radius * ratio * std::sin(t);
            part.push_back(c + major * ex + minor * ey);
          }
        } else if (kind == 4) {
          const int degree = static_cast<int>(take(94, 3.0));
          const bool rational = take(73) != 0.0;
          take(74);
          const int nk = static_cast<int>(take(95));
          const int nc = static_cast<int>(take(96));
          std::vector<double> knots;
          for (int k = 0; k < nk && at(40); ++k) knots.push_back(take(40));
          std::vector<AcGePoint3d> ctrl;
          std::vector<double> weights;
          for (int k = 0; k < nc && at(10); ++k) {
            const AcGePoint2d p2 = xy(10);
            ctrl.emplace_back(p2.x, p2.y, 0.0);
            if (rational && at(42)) weights.push_back(take(42));
          }
          for (const AcGePoint3d& q : nurbs(wd, degree, knots, ctrl, weights)) part.emplace_back(q.x, q.y);
          if (at(97)) {
            const int fits = static_cast<int>(take(97));
            for (int k = 0; k < fits && at(11); ++k) xy(11);
          }
          if (at(12)) xy(12);
          if (at(13)) xy(13);
        } else {
          break;
        }
        // Edges meet end to start; the shared point is kept once.
        size_t from = !ring.empty() && !part.empty() && ring.back().isEqualTo(part.front()) ? 1 : 0;
        ring.insert(ring.end(), part.begin() + static_cast<long>(std::min(from, part.size())), part.end());
      }
    }
    if (at(97)) {
      const int sources = static_cast<int>(take(97));
      for (int s = 0; s < sources && at(330); ++s) ++i;
    }
    if (ring.size() >= 3) h.rings.push_back(std::move(ring));
  }
  if (h.solid || !seek(78)) return h;
  const int count = static_cast<int>(take(78));
  for (int l = 0; l < count && i < n; ++l) {
    PatternLine line;
    line.angle = take(53);
    line.bx = take(43);
    line.by = take(44);
    line.ox = take(45);
    line.oy = take(46);
    const int dashes = static_cast<int>(take(79));
    for (int d = 0; d < dashes && at(49); ++d) line.dashes.push_back(take(49));
    h.lines.push_back(std::move(line));
  }
  return h;
}

// The parts of the line p + t d inside the rings (even-odd), as t intervals.
std::vector<std::pair<double, double>> inside(const std::vector<std::vector<AcGePoint2d>>& rings, AcGePoint2d p,
                                              AcGeVector2d d) {
  std::vector<double> ts;
  const AcGeVector2d nrm(-d.y, d.x);
  for (const auto& ring : rings) {
    for (size_t k = 0; k < ring.size(); ++k) {
      const AcGePoint2d a = ring[k];
      const AcGePoint2d b = ring[(k + 1) % ring.size()];
      const double sa = (a - p).dotProduct(nrm);
      const double sb = (b - p).dotProduct(nrm);
      // Half-open so a vertex on the line counts once.
      if ((sa > 0.0) == (sb > 0.0)) continue;
      const double u = sa / (sa - sb);
      const AcGePoint2d x = a + (b - a) * u;
      ts.push_back((x - p).dotProduct(d));
    }
  }
  std::sort(ts.begin(), ts.end());
  std::vector<std::pair<double, double>> out;
  for (size_t k = 0; k + 1 < ts.size(); k += 2) out.emplace_back(ts[k], ts[k + 1]);
  return out;
}

bool drawHatch(const Items& items, AcGiWorldDraw* wd) {
  const Hatch h = readHatch(items, wd);
  if (h.rings.empty()) return false;
  const AcGeVector3d normal = normalOf(items);
  const double elevation = point(items, 10).z;
  auto toWorld = [&](const AcGePoint2d& p) { return qs::db::ent::toWcs(AcGePoint3d(p.x, p.y, elevation), normal); };
  if (h.solid || h.lines.empty()) {
    // The rings joined into one outline through a seam walked both ways:
    // filled even-odd, the holes stay open and the seam leaves no trace.
    std::vector<AcGePoint3d> outline;
    const AcGePoint3d start = toWorld(h.rings.front().front());
    for (const auto& ring : h.rings) {
      for (const AcGePoint2d& p : ring) outline.push_back(toWorld(p));
      outline.push_back(toWorld(ring.front()));
      outline.push_back(start);
    }
    return drawFilled(wd, outline);
  }
  double xmin = 1e300, ymin = 1e300, xmax = -1e300, ymax = -1e300;
  for (const auto& ring : h.rings) {
    for (const AcGePoint2d& p : ring) {
      xmin = std::min(xmin, p.x), ymin = std::min(ymin, p.y);
      xmax = std::max(xmax, p.x), ymax = std::max(ymax, p.y);
    }
  }
  const AcGePoint2d corners[4] = {{xmin, ymin}, {xmax, ymin}, {xmax, ymax}, {xmin, ymax}};
  size_t budget = 200000;  // dashes per hatch: a finer pattern is a grey smear anyway
  for (const PatternLine& line : h.lines) {
    const double ang = line.angle * std::numbers::pi / 180.0;
    const AcGeVector2d d(std::cos(ang), std::sin(ang));
    const AcGeVector2d off(line.ox, line.oy);
    const AcGeVector2d nrm(-d.y, d.x);
    const double spacing = off.dotProduct(nrm);
    if (!(std::abs(spacing) > 1e-9)) continue;
    const AcGePoint2d base(line.bx, line.by);
    double kmin = 1e300, kmax = -1e300;
    for (const AcGePoint2d& c : corners) {
      const double k = (c - base).dotProduct(nrm) / spacing;
      kmin = std::min(kmin, k), kmax = std::max(kmax, k);
    }
    const long k0 = static_cast<long>(std::floor(kmin));
    const long k1 = static_cast<long>(std::ceil(kmax));
    if (static_cast<size_t>(k1 - k0) > budget) continue;
    double period = 0.0;
    for (double dash : line.dashes) period += std::abs(dash);
    for (long k = k0; k <= k1; ++k) {
      const AcGePoint2d origin = base + off * static_cast<double>(k);
      for (const auto& [t0, t1] : inside(h.rings, origin, d)) {
        if (line.dashes.empty() || !(period > 0.0)) {
          const std::vector<AcGePoint3d> seg = {toWorld(origin + d * t0), toWorld(origin + d * t1)};
          if (drawPolyline(wd, seg)) return true;
          if (--budget == 0) return false;
          continue;
        }
        // Dashes run from the line's origin: find the first period that
        // reaches into the interval.
        double t = std::floor(t0 / period) * period;
        while (t < t1) {
          for (double dash : line.dashes) {
            const double len = std::abs(dash);
            const double a = std::max(t, t0);
            const double b = std::min(t + len, t1);
            if (dash >= 0.0 && a <= b && (dash > 0.0 ? a < b : true)) {
              const std::vector<AcGePoint3d> seg = {toWorld(origin + d * a), toWorld(origin + d * b)};
              if (drawPolyline(wd, seg)) return true;
              if (--budget == 0) return false;
            }
            t += len;
            if (t >= t1) break;
          }
        }
      }
    }
  }
  return false;
}

// --- lines without end, 3-D polylines, meshes, multilines ----------------------------

bool drawInfinite(const Items& items, bool ray, AcGiWorldDraw* wd) {
  const AcGePoint3d base = point(items, 10);
  const AcGePoint3d d = point(items, 11, AcGePoint3d(1.0, 0.0, 0.0));
  const AcGePoint3d through(base.x + d.x, base.y + d.y, base.z + d.z);
  return ray ? wd->geometry().ray(base, through) : wd->geometry().xline(base, through);
}

// The items of an entity kept with its sequence: its own items, then one
// part per "0 VERTEX" (or other marker) as read.
struct Sequence {
  Items head;
  std::vector<Items> vertices;
};

Sequence splitSequence(const Items& items) {
  Sequence out;
  Items* into = &out.head;
  for (const DxfItem& it : items) {
    if (it.code == 0) {
      if (it.value == "VERTEX") {
        out.vertices.emplace_back();
        into = &out.vertices.back();
      } else {
        into = nullptr;  // SEQEND and anything after it
      }
      continue;
    }
    if (into != nullptr) into->push_back(it);
  }
  return out;
}

bool drawPolyline3d(const Items& items, AcGiWorldDraw* wd) {
  const Sequence seq = splitSequence(items);
  const int flags = static_cast<int>(first(seq.head, 70));
  if ((flags & 64) != 0) {
    // Polyface: position vertices, then faces naming them (1-based; a
    // negative index hides the edge that starts there).
    std::vector<AcGePoint3d> pts;
    std::vector<std::array<int, 4>> faces;
    for (const Items& v : seq.vertices) {
      const int vf = static_cast<int>(first(v, 70));
      if ((vf & 64) != 0) {
        pts.push_back(point(v, 10));
      } else if ((vf & 128) != 0) {
        faces.push_back({static_cast<int>(first(v, 71)), static_cast<int>(first(v, 72)),
                         static_cast<int>(first(v, 73)), static_cast<int>(first(v, 74))});
      }
    }
    const int n = static_cast<int>(pts.size());
    for (const auto& face : faces) {
      std::vector<int> idx;
      for (int k : face) {
        if (k != 0) idx.push_back(k);
      }
      for (size_t e = 0; e < idx.size(); ++e) {
        const int a = idx[e];
        const int b = std::abs(idx[(e + 1) % idx.size()]);
        if (a <= 0 || a > n || b > n || b == 0) continue;
        const std::vector<AcGePoint3d> edge = {pts[static_cast<size_t>(a - 1)], pts[static_cast<size_t>(b - 1)]};
        if (drawPolyline(wd, edge)) return true;
      }
    }
    return false;
  }
  std::vector<AcGePoint3d> pts;
  for (const Items& v : seq.vertices) {
    // Control points of a fitted curve are the frame, not the curve.
    if ((static_cast<int>(first(v, 70)) & 16) != 0) continue;
    pts.push_back(point(v, 10));
  }
  if ((flags & 16) != 0) {
    // Polygon mesh: m rows of n vertices, closed either way by flags 1 and 32.
    const int m = static_cast<int>(first(seq.head, 71));
    const int nn = static_cast<int>(first(seq.head, 72));
    if (m <= 0 || nn <= 0 || static_cast<size_t>(m) * static_cast<size_t>(nn) > pts.size()) return false;
    auto at = [&](int i, int j) { return pts[static_cast<size_t>(i) * static_cast<size_t>(nn) + static_cast<size_t>(j)]; };
    for (int i = 0; i < m; ++i) {
      std::vector<AcGePoint3d> row;
      for (int j = 0; j < nn; ++j) row.push_back(at(i, j));
      if ((flags & 32) != 0) row.push_back(at(i, 0));
      if (drawPolyline(wd, row)) return true;
    }
    for (int j = 0; j < nn; ++j) {
      std::vector<AcGePoint3d> col;
      for (int i = 0; i < m; ++i) col.push_back(at(i, j));
      if ((flags & 1) != 0) col.push_back(at(0, j));
      if (drawPolyline(wd, col)) return true;
    }
    return false;
  }
  if ((flags & 1) != 0 && pts.size() > 2) pts.push_back(pts.front());
  return drawPolyline(wd, pts);
}

// Each element of a multiline runs through its offsets from the vertices,
// along their miter directions.
bool drawMline(const Items& items, AcGiWorldDraw* wd) {
  const int elements = static_cast<int>(first(items, 73));
  const bool closed = (static_cast<int>(first(items, 71)) & 2) != 0;
  if (elements <= 0 || elements > 16) return false;
  std::vector<std::vector<AcGePoint3d>> lines(static_cast<size_t>(elements));
  size_t i = 0;
  const size_t n = items.size();
  while (i < n) {
    if (items[i].code != 11) {
      ++i;
      continue;
    }
    const AcGePoint3d v = point(Items(items.begin() + static_cast<long>(i), items.end()), 11);
    AcGeVector3d miter(0.0, 1.0, 0.0);
    size_t k = i + 1;
    while (k < n && items[k].code != 13 && items[k].code != 11) ++k;
    if (k < n && items[k].code == 13) {
      const AcGePoint3d m = point(Items(items.begin() + static_cast<long>(k), items.end()), 13);
      miter = AcGeVector3d(m.x, m.y, m.z);
    }
    // Per element: 74 count, its 41 values (the first is the offset along
    // the miter), 75 count, its 42 values.
    int e = 0;
    while (k < n && items[k].code != 11 && e < elements) {
      if (items[k].code == 74) {
        const int params = std::atoi(items[k].value.c_str());
        const double offset = params > 0 && k + 1 < n && items[k + 1].code == 41 ? real(items[k + 1].value) : 0.0;
        lines[static_cast<size_t>(e)].push_back(v + miter * offset);
        ++e;
      }
      ++k;
    }
    i = k;
  }
  for (auto& line : lines) {
    if (closed && line.size() > 2) line.push_back(line.front());
    if (drawPolyline(wd, line)) return true;
  }
  return false;
}

// A raster's or a wipeout's outline: its clip boundary if it has one
// (in pixel units from the image's corner), else the whole frame.
bool drawImageFrame(const Items& items, AcGiWorldDraw* wd) {
  const AcGePoint3d o = point(items, 10);
  const AcGePoint3d u3 = point(items, 11, AcGePoint3d(1.0, 0.0, 0.0));
  const AcGePoint3d v3 = point(items, 12, AcGePoint3d(0.0, 1.0, 0.0));
  const AcGeVector3d u(u3.x, u3.y, u3.z), v(v3.x, v3.y, v3.z);
  const AcGePoint3d size = point(items, 13, AcGePoint3d(1.0, 1.0, 0.0));
  std::vector<AcGePoint3d> clip = points(items, 14);
  auto at = [&](double x, double y) { return o + u * (x + 0.5) + v * (y + 0.5); };
  std::vector<AcGePoint3d> outline;
  if (clip.size() == 2) {
    // A rectangle by two corners.
    outline = {at(clip[0].x, clip[0].y), at(clip[1].x, clip[0].y), at(clip[1].x, clip[1].y), at(clip[0].x, clip[1].y)};
  } else if (clip.size() > 2) {
    for (const AcGePoint3d& c : clip) outline.push_back(at(c.x, c.y));
  } else {
    // The clip corners sit on pixel centres' edges: -0.5 .. size - 0.5.
    outline = {at(-0.5, -0.5), at(size.x - 0.5, -0.5), at(size.x - 0.5, size.y - 0.5), at(-0.5, size.y - 0.5)};
  }
  if (outline.size() < 2) return false;
  outline.push_back(outline.front());
  return drawPolyline(wd, outline);
}

bool drawOleFrame(const Items& items, AcGiWorldDraw* wd) {
  const AcGePoint3d a = point(items, 10);
  const AcGePoint3d b = point(items, 11);
  const std::vector<AcGePoint3d> box = {a, AcGePoint3d(b.x, a.y, a.z), b, AcGePoint3d(a.x, b.y, b.z), a};
  return drawPolyline(wd, box);
}

// A multileader: its leader lines to the landing and the text's lines
// (plain, set from the text's top-left corner).
bool drawMultileader(const Items& items, AcGiWorldDraw* wd) {
  std::string contents;
  AcGePoint3d textAt;
  bool hasTextAt = false;
  double height = 0.18;
  AcGeVector3d textDir = AcGeVector3d::kXAxis;
  bool inLeader = false, inLine = false;
  AcGePoint3d landingEnd;
  AcGeVector3d dogleg;
  double doglegLength = 0.0;
  bool haveLanding = false;
  std::vector<AcGePoint3d> line;
  auto xyz = [&](size_t i) { return point(Items(items.begin() + static_cast<long>(i), items.end()), items[i].code); };
  for (size_t i = 0; i < items.size(); ++i) {
    const DxfItem& it = items[i];
    if (it.code == 302 && it.value == "LEADER{") {
      inLeader = true;
    } else if (it.code == 304 && it.value == "LEADER_LINE{") {
      inLine = true;
      line.clear();
    } else if (it.code == 305 && inLine) {
      inLine = false;
      if (haveLanding) line.push_back(landingEnd);
      if (drawPolyline(wd, line)) return true;
    } else if (it.code == 303 && inLeader) {
      inLeader = false;
      if (haveLanding && doglegLength > 0.0) {
        const std::vector<AcGePoint3d> land = {landingEnd, landingEnd + dogleg * doglegLength};
        if (drawPolyline(wd, land)) return true;
      }
      haveLanding = false;
    } else if (inLine && it.code == 10) {
      line.push_back(xyz(i));
    } else if (inLeader && !inLine && it.code == 10) {
      landingEnd = xyz(i);
      haveLanding = true;
    } else if (inLeader && !inLine && it.code == 11) {
      const AcGePoint3d d = xyz(i);
      dogleg = AcGeVector3d(d.x, d.y, d.z);
    } else if (inLeader && !inLine && it.code == 40) {
      doglegLength = real(it.value);
    } else if (!inLeader && it.code == 304 && contents.empty()) {
      contents = it.value;
    } else if (!inLeader && it.code == 12 && !hasTextAt) {
      textAt = xyz(i);
      hasTextAt = true;
    } else if (!inLeader && it.code == 41 && real(it.value) > 0.0) {
      height = real(it.value);
    } else if (!inLeader && it.code == 13) {
      const AcGePoint3d d = xyz(i);
      if (std::hypot(d.x, d.y) > 1e-12) textDir = AcGeVector3d(d.x, d.y, 0.0).normal();
    }
  }
  if (contents.empty() || !hasTextAt) return false;
  const AcGeVector3d down = -AcGeVector3d::kZAxis.crossProduct(textDir);
  int row = 0;
  std::string para;
  auto emit = [&](const std::string& text) {
    const AcGePoint3d at = textAt + down * (height + row * 5.0 / 3.0 * height);
    ++row;
    return wd->geometry().text(at, AcGeVector3d::kZAxis, textDir, height, 1.0, 0.0, text.c_str());
  };
  // Formatting is dropped here; each paragraph is a line.
  for (const std::string& p : parseMText(contents)) {
    if (emit(p)) return true;
  }
  return false;
}

}  // namespace

bool keptKindDrawn(const std::string& type) {
  static const std::set<std::string> drawn = {
      "ELLIPSE", "SPLINE", "HELIX", "HATCH", "DIMENSION", "ARC_DIMENSION", "LARGE_RADIAL_DIMENSION", "SOLID",
      "TRACE", "3DFACE", "POINT", "RAY", "XLINE", "POLYLINE", "MLINE", "IMAGE", "WIPEOUT", "OLE2FRAME",
      "MULTILEADER", "MLEADER", "ACAD_TABLE"};
  return drawn.count(type) != 0;
}

namespace {

bool drawKeptItems(const AcDbEntity& entity, const Items& items, const std::string& type, AcGiWorldDraw* wd) {
  if (type == "RAY" || type == "XLINE") return drawInfinite(items, type == "RAY", wd);
  if (type == "POLYLINE") return drawPolyline3d(items, wd);
  if (type == "MLINE") return drawMline(items, wd);
  if (type == "IMAGE" || type == "WIPEOUT") return drawImageFrame(items, wd);
  if (type == "OLE2FRAME") return drawOleFrame(items, wd);
  if (type == "MULTILEADER" || type == "MLEADER") return drawMultileader(items, wd);
  if (type == "ACAD_TABLE") return drawBlockNamed(entity, firstText(items, 2), wd);
  if (type == "HELIX") return drawSpline(items, wd);
  if (type == "ELLIPSE") return drawEllipse(items, wd);
  if (type == "SPLINE") return drawSpline(items, wd);
  if (type == "HATCH") return drawHatch(items, wd);
  if (type == "DIMENSION" || type == "ARC_DIMENSION" || type == "LARGE_RADIAL_DIMENSION") {
    return drawBlockNamed(entity, firstText(items, 2), wd);
  }
  if (type == "SOLID" || type == "TRACE") return drawFilled(wd, quad(items, true));
  if (type == "3DFACE") {
    std::vector<AcGePoint3d> q = quad(items, false);
    q.push_back(q.front());
    return drawPolyline(wd, q);
  }
  if (type == "POINT") {
    const std::vector<AcGePoint3d> p = {point(items, 10)};
    return drawPolyline(wd, p);
  }
  return false;
}

struct InstallKeptItems {
  InstallKeptItems() { qs::db::drawFallbacks().keptItems = &drawKeptItems; }
};
const InstallKeptItems installKeptItems;

}  // namespace

}  // namespace qs::gi
