// Point-by-point illuminance: one luminaire over 100 000 calculation points.
//
// PointByPoint/<type>/<threads>: each iteration runs the module's
// calculation and, on the same points, a straightforward double-precision
// implementation of the same formulas written here (per point the
// trigonometric calls as the formulas state them, a linear walk for each
// bracket, nothing prepared in advance). Counters: evaluations per second
// of both, their ratio, and the largest relative difference between their
// results (with the number of points that differ by more than 1e-9).
// Types: 1 = type C table without symmetry, turned and tilted; 2 = type B
// floodlight, turned and tilted.
//
// Obstructed: the module's calculation without and with 50 obstructions,
// of which a few stand among the points and most elsewhere on the floor;
// the counter obstructed_cost is the second time over the first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "photometrics/pbp_calc.h"

namespace {

using namespace qs::elec::photometry;
using Clock = std::chrono::steady_clock;

constexpr int kPoints = 100000;

// --- the straightforward implementation ---------------------------------------------------------

constexpr double kProductPi = 3.14159265;
constexpr double kProductHalfPi = 1.570796325;

int referenceClass(const PhotometricData& d) {
  const double h0 = d.horizontal.front(), h1 = d.horizontal.back();
  const double v0 = d.vertical.front(), v1 = d.vertical.back();
  if (d.photometricType == 1) {
    if (h0 != 0) return 4;
    if (h1 == 0) return 0;
    if (h1 == 90) return 1;
    if (h1 == 180) return 2;
    return 3;
  }
  if (v0 == -90 && v1 == 90 && h0 == 0 && h1 == 90) return 5;
  if (v0 == -90 && v1 == 90 && h0 == -90 && h1 == 90) return 6;
  if (v0 == 0 && v1 == 90 && h0 == 0 && h1 == 90) return 7;
  return 8;
}

void referenceFold(int cls, double& h, double& v) {
  if (cls == 0) {
    h = 0;
  } else if (cls == 1 || cls == 7) {
    if (h <= 90) {
    } else if (h <= 180) {
      h = 180 - h;
    } else if (h <= 270) {
      h = h - 180;
    } else if (h <= 360) {
      h = 360 - h;
    }
  } else if (cls == 2) {
    if (h > 180 && h <= 360) h = 360 - h;
  } else if (cls == 4) {
    if (h < 90) {
      h = 180 - h;
    } else if (h > 270) {
      h = 540 - h;
    }
  } else if (cls == 5) {
    if (h <= 90) {
    } else if (h <= 180) {
      h = 180 - h;
      v = -v;
    } else if (h <= 270) {
      h = h - 180;
      v = -v;
    } else if (h <= 360) {
      h = 360 - h;
    }
  } else if (cls == 6) {
    if (h <= 90) {
    } else if (h <= 270) {
      h = h - 180;
      v = -v;
    } else if (h <= 360) {
      h = h - 360;
    }
  } else if (cls == 8) {
    if (h <= 90) {
    } else if (h <= 270) {
      h = 180 - h;
    } else if (h <= 360) {
      h = h - 360;
    }
  }
}

// The walk: (k, k+1) while the angle is above entry k, (k, k) on a match.
bool referenceBracket(const std::vector<double>& a, double x, int& lo, int& hi) {
  if (a.size() == 1) {
    lo = hi = 0;
    return true;
  }
  bool found = false;
  for (int k = 0; k + 1 < static_cast<int>(a.size()); ++k) {
    if (x > a[k]) {
      lo = k;
      hi = k + 1;
      found = true;
    } else if (x == a[k]) {
      lo = hi = k;
      return true;
    } else {
      break;
    }
  }
  return found;
}

double referenceCandela(const PhotometricData& d, double v, double h) {
  referenceFold(referenceClass(d), h, v);
  if (v < d.vertical.front() || v > d.vertical.back()) return 0;
  int vl = 0, vh = 0, hl = 0, hh = 0;
  if (!referenceBracket(d.vertical, v, vl, vh) || !referenceBracket(d.horizontal, h, hl, hh)) return 0;
  const std::size_t n = d.vertical.size();
  auto at = [&](int hi, int vi) { return d.candela[static_cast<std::size_t>(hi) * n + static_cast<std::size_t>(vi)]; };
  auto alongH = [&](int vi) {
    if (d.horizontal[hl] == d.horizontal[hh]) return at(hl, vi);
    return at(hl, vi) + (at(hh, vi) - at(hl, vi)) * (h - d.horizontal[hl]) / (d.horizontal[hh] - d.horizontal[hl]);
  };
  const double first = alongH(vl), second = alongH(vh);
  if (d.vertical[vl] == d.vertical[vh]) return first;
  return first + (second - first) * (v - d.vertical[vl]) / (d.vertical[vh] - d.vertical[vl]);
}

double referenceIlluminance(const PhotometricData& d, const Luminaire& l, const UnitFlags& u, double px, double py,
                            double pz) {
  // Drawing units to inches.
  double lx = l.x, ly = l.y;
  if (u.foot) {
    lx *= 12, ly *= 12, px *= 12, py *= 12;
  } else if (u.inch) {
  } else if (u.millimeter) {
    lx /= 25.4, ly /= 25.4, px /= 25.4, py /= 25.4;
  } else if (u.centimeter) {
    lx /= 2.54, ly /= 2.54, px /= 2.54, py /= 2.54;
  } else if (u.meter) {
    lx /= 0.0254, ly /= 0.0254, px /= 0.0254, py /= 0.0254;
  }
  const double lz = l.z;
  const double pzPassed = pz;
  const double horizontal0 = std::sqrt((px - lx) * (px - lx) + (py - ly) * (py - ly));
  const double distance0 = std::sqrt(horizontal0 * horizontal0 + (lz - pz) * (lz - pz));
  double t1 = l.tilt1;
  const double t2 = l.tilt2;
  const double rho = l.rotation;
  const bool typeB = d.photometricType == 2;
  if (typeB && t1 != 0) {
    // Turn P about the horizontal axis through L by -t1.
    const double kx = std::cos(rho - kProductHalfPi), ky = std::sin(rho - kProductHalfPi);
    const double angle = -t1 * kProductPi / 180;
    const double vx = px - lx, vy = py - ly, vz = pz - lz;
    const double dot = kx * vx + ky * vy;
    const double cx = ky * vz, cy = -kx * vz, cz = kx * vy - ky * vx;
    px = lx + vx * std::cos(angle) + cx * std::sin(angle) + kx * dot * (1 - std::cos(angle));
    py = ly + vy * std::cos(angle) + cy * std::sin(angle) + ky * dot * (1 - std::cos(angle));
    pz = lz + vz * std::cos(angle) + cz * std::sin(angle);
    t1 = 0;
  }
  const double h = lz - pz;
  const double lz0 = h;  // L at height h, P at 0
  const double d0 = std::sqrt((px - lx) * (px - lx) + (py - ly) * (py - ly));
  const double alpha = std::atan2(py - ly, px - lx);
  const double a = d0 * std::cos(alpha - rho);
  const double b = d0 * std::sin(alpha - rho);
  double v = 0, hAngle = 0;
  if (!typeB) {
    const double r1 = t1 * kProductPi / 180, r2 = t2 * kProductPi / 180;
    // u, w and the aim point Q of the tilted frame.
    const double ux = std::cos(r1), uy = 0, uz = -std::sin(r1);
    const double wx = -std::sin(r1) * std::sin(r2), wy = std::cos(r2), wz = -std::cos(r1) * std::sin(r2);
    double qx = lx, qy = ly, qz = lz0;
    if (t1 != 0 || t2 != 0) {
      qx -= h * std::sin(r1) * std::cos(r2);
      qy -= h * std::sin(r2);
      qz -= h * std::cos(r1) * std::cos(r2);
    } else {
      qz = 0;
    }
    const double rx = qx + b * wx + a * ux, ry = qy + b * wy + a * uy, rz = qz + b * wz + a * uz;
    const double dx = rx - lx, dy = ry - ly;
    if (dx == 0) {
      hAngle = dy > 0 ? 90 : dy < 0 ? -90 : 0;
    } else {
      hAngle = std::atan(dy / dx) * 180 / kProductPi;
    }
    if (dx < 0) {
      hAngle += 180;
    } else if (dy < 0) {
      hAngle += 360;
    }
    const double length = std::sqrt(dx * dx + dy * dy + (lz0 - rz) * (lz0 - rz));
    if (length == 0) return 0;
    v = std::acos((lz0 - rz) / length) * 180 / kProductPi;
  } else {
    v = std::atan(a / h) * 180 / kProductPi;
    hAngle = std::asin(b / std::sqrt(d0 * d0 + h * h)) * 180 / kProductPi;
    if (hAngle < 0) hAngle += 360;
  }
  const double candela = referenceCandela(d, v, hAngle);
  const double theta = std::asin(horizontal0 / distance0);
  const double hFeet = (l.z - pzPassed) / 12;
  if (hFeet == 0) return 0;
  const double e0 = candela * std::pow(std::cos(theta), 3) / (hFeet * hFeet);
  double e = e0 * d.multiplier * l.scaling[0].a * l.scaling[0].b;
  if (l.scaling[1].b != 0) e += e0 * d.multiplier * l.scaling[1].a * l.scaling[1].b;
  if (l.scaling[2].b != 0) e += e0 * d.multiplier * l.scaling[2].a * l.scaling[2].b;
  return e > 0.0001 ? e : 0;
}

// --- scenarios ----------------------------------------------------------------------------------

double degrees(double d) { return d * 3.141592653589793 / 180.0; }

PhotometricData typeCTable() {
  PhotometricData d;
  d.photometricType = 1;
  for (int i = 0; i <= 36; ++i) d.vertical.push_back(i * 2.5);
  for (int j = 0; j <= 24; ++j) d.horizontal.push_back(j * 15.0);
  for (double h : d.horizontal) {
    for (double v : d.vertical) {
      d.candela.push_back(1000 * std::cos(degrees(v)) * (1 + 0.5 * std::cos(degrees(h)) + 0.25 * std::sin(degrees(h))));
    }
  }
  return d;
}

PhotometricData typeBTable() {
  PhotometricData d;
  d.photometricType = 2;
  for (int i = 0; i <= 36; ++i) d.vertical.push_back(-90 + i * 5.0);
  for (int j = 0; j <= 18; ++j) d.horizontal.push_back(j * 5.0);
  for (double h : d.horizontal) {
    for (double v : d.vertical)
      d.candela.push_back(10000 * std::pow(std::cos(degrees(v)), 8) * std::pow(std::cos(degrees(h)), 2));
  }
  return d;
}

Luminaire luminaire() {
  Luminaire l;
  l.x = 37.0;
  l.y = -12.0;
  l.z = 108.0;
  l.rotation = 0.35;
  l.tilt1 = 15.0;
  l.scaling[0] = {0.9, 1.0};
  l.scaling[1] = {0.5, 0.8};
  return l;
}

// A 100 ft square of points around the luminaire at desk height (inches).
std::vector<CalcPoint> points() {
  std::mt19937 random(17);
  std::uniform_real_distribution<double> across(-600.0, 600.0);
  std::vector<CalcPoint> out(kPoints);
  for (CalcPoint& p : out) p = {across(random), across(random), 30.0, 0.0};
  return out;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void PointByPointVersusStraightforward(benchmark::State& state) {
  const PhotometricData data = state.range(0) == 1 ? typeCTable() : typeBTable();
  const Luminaire l = luminaire();
  const UnitFlags units = unitFlagsFor("INCH");
  const unsigned threads = static_cast<unsigned>(state.range(1));
  const std::vector<CalcPoint> input = points();
  std::vector<CalcPoint> fast = input;
  std::vector<double> slow(input.size());
  Clock::duration fastTime{}, slowTime{};
  double worst = 0;
  std::int64_t differing = 0, lit = 0;
  const PointByPoint calc(data, l, units);
  for (auto _ : state) {
    fast = input;
    const auto t0 = Clock::now();
    calc.run(fast, nullptr, false, threads);
    const auto t1 = Clock::now();
    for (std::size_t i = 0; i < input.size(); ++i) {
      slow[i] = referenceIlluminance(data, l, units, input[i].x, input[i].y, input[i].z);
    }
    const auto t2 = Clock::now();
    fastTime += t1 - t0;
    slowTime += t2 - t1;
    benchmark::DoNotOptimize(fast.data());
    benchmark::DoNotOptimize(slow.data());
  }
  for (std::size_t i = 0; i < input.size(); ++i) {
    const double diff = std::fabs(fast[i].value - slow[i]);
    const double relative = slow[i] != 0 ? diff / std::fabs(slow[i]) : (diff == 0 ? 0 : 1);
    worst = std::max(worst, relative);
    differing += relative > 1e-9;
    lit += slow[i] > 0;
  }
  const double evaluations = static_cast<double>(state.iterations()) * kPoints;
  state.counters["fast_eval_per_s"] = evaluations / seconds(fastTime);
  state.counters["straightforward_eval_per_s"] = evaluations / seconds(slowTime);
  state.counters["ratio"] = seconds(slowTime) / seconds(fastTime);
  state.counters["max_rel_diff"] = worst;
  state.counters["points_over_1e-9"] = static_cast<double>(differing);
  state.counters["lit_points"] = static_cast<double>(lit);
}
BENCHMARK(PointByPointVersusStraightforward)
    ->ArgNames({"type", "threads"})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond);

// 50 obstructions on a 500 ft floor: five columns among the points, the
// rest partitions and equipment elsewhere.
std::vector<Obstruction> floorObstructions() {
  std::vector<Obstruction> out;
  const double columns[5][2] = {{-300, -300}, {300, -300}, {-300, 300}, {300, 300}, {150, 0}};
  for (const auto& c : columns) {
    out.push_back({ObstructionKind::Solid,
                   false,
                   true,
                   {{c[0], c[1]}, {c[0] + 12, c[1]}, {c[0] + 12, c[1] + 12}, {c[0], c[1] + 12}},
                   0,
                   120});
  }
  std::mt19937 random(23);
  std::uniform_real_distribution<double> far(1000.0, 3000.0);
  std::uniform_real_distribution<double> side(0.0, 1.0);
  for (int i = 0; i < 45; ++i) {
    double x = far(random), y = far(random) - 2000.0;
    if (side(random) < 0.5) x = -x;
    if (i % 3 == 0) {
      out.push_back({ObstructionKind::Line, false, false, {{x, y}, {x + 240, y}, {x + 240, y + 120}}, 0, 96});
    } else {
      out.push_back({ObstructionKind::Box, false, true, {{x, y}, {x + 60, y}, {x + 60, y + 30}, {x, y + 30}}, 0, 72});
    }
  }
  return out;
}

void Obstructed(benchmark::State& state) {
  const PhotometricData data = typeCTable();
  const UnitFlags units = unitFlagsFor("INCH");
  const std::vector<CalcPoint> input = points();
  const std::vector<Obstruction> obstructions = floorObstructions();
  const PointByPoint calc(data, luminaire(), units);
  std::vector<CalcPoint> open = input, shaded = input;
  Clock::duration openTime{}, shadedTime{};
  for (auto _ : state) {
    open = input;
    shaded = input;
    const auto t0 = Clock::now();
    calc.run(open, nullptr, false, 1);
    const auto t1 = Clock::now();
    calc.run(shaded, &obstructions, false, 1);
    const auto t2 = Clock::now();
    openTime += t1 - t0;
    shadedTime += t2 - t1;
    benchmark::DoNotOptimize(open.data());
    benchmark::DoNotOptimize(shaded.data());
  }
  std::int64_t darkened = 0;
  for (std::size_t i = 0; i < input.size(); ++i) darkened += open[i].value > 0 && shaded[i].value == 0;
  const double evaluations = static_cast<double>(state.iterations()) * kPoints;
  state.counters["open_eval_per_s"] = evaluations / seconds(openTime);
  state.counters["obstructed_eval_per_s"] = evaluations / seconds(shadedTime);
  state.counters["obstructed_cost"] = seconds(shadedTime) / seconds(openTime);
  state.counters["points_in_shadow"] = static_cast<double>(darkened);
}
BENCHMARK(Obstructed)->Unit(benchmark::kMillisecond);

// --- against the plain loop a user would write ----------------------------------------------------
//
// PointByPointVersusPlainLoop/workload/isa/threads: the module's
// calculation against the obvious C loop (one thread) over the same
// luminaires and points: per point the direction by acos and atan2, the
// table cell found by dividing by the even angle step, bilinear
// interpolation, the inverse-square cosine law. Workload 0: 100 luminaires
// over 10 000 points, a type C table of 37 x 25 angles, no turn or tilt,
// all luminaires in one call (PointByPointSet); workload 1: one luminaire
// turned and tilted over 100 000 scattered points. isa: 2 the 512-bit
// vector path, 1 the 256-bit one, 0 the portable one-point path (each where
// the processor has it). Counters: evaluations per second of both and
// their ratio; per_call_eval_per_s is workload 0 with one call per
// luminaire and the caller summing; plain_max_rel_diff is how far the module
// and the plain loop differ (the module computes angles with its own value
// of pi, so a few parts in 1e9).

PhotometricData evenTypeCTable() {
  PhotometricData d;
  d.photometricType = 1;
  for (int i = 0; i <= 36; ++i) d.vertical.push_back(i * 5.0);
  for (int j = 0; j <= 24; ++j) d.horizontal.push_back(j * 15.0);
  for (double h : d.horizontal) {
    for (double v : d.vertical) {
      d.candela.push_back(v > 90 ? 50.0 : 1000 * std::cos(degrees(v)) * (1 + 0.3 * std::cos(degrees(h))) + 50.0);
    }
  }
  return d;
}

struct PlainLight {
  double x, y, z;   // inches
  double m[3][3];   // world offset to the luminaire's frame
};

// The plain loop: adds each luminaire's foot-candles to total. Without a
// turn or tilt the offset is the direction as it is.
template <bool Turned>
void plainLoop(const PhotometricData& d, const std::vector<PlainLight>& lights, const std::vector<CalcPoint>& pts,
               std::vector<double>& total) {
  const int nv = static_cast<int>(d.vertical.size()), nh = static_cast<int>(d.horizontal.size());
  const double vStep = d.vertical[1] - d.vertical[0], hStep = d.horizontal[1] - d.horizontal[0];
  const double* cd = d.candela.data();
  for (const PlainLight& l : lights) {
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const double vx = pts[i].x - l.x, vy = pts[i].y - l.y, vz = pts[i].z - l.z;
      const double rx = Turned ? l.m[0][0] * vx + l.m[0][1] * vy + l.m[0][2] * vz : vx;
      const double ry = Turned ? l.m[1][0] * vx + l.m[1][1] * vy + l.m[1][2] * vz : vy;
      const double rz = Turned ? l.m[2][0] * vx + l.m[2][1] * vy + l.m[2][2] * vz : vz;
      const double dist2 = vx * vx + vy * vy + vz * vz;
      const double dist = std::sqrt(dist2);
      const double v = std::acos(-rz / dist) * (180.0 / M_PI);
      double h = std::atan2(ry, rx) * (180.0 / M_PI);
      if (h < 0) h += 360.0;
      int iv = static_cast<int>(v / vStep), ih = static_cast<int>(h / hStep);
      if (iv > nv - 2) iv = nv - 2;
      if (ih > nh - 2) ih = nh - 2;
      const double tv = (v - iv * vStep) / vStep, th = (h - ih * hStep) / hStep;
      const double* lo = cd + ih * nv;
      const double* hi = lo + nv;
      const double c0 = lo[iv] + (hi[iv] - lo[iv]) * th;
      const double c1 = lo[iv + 1] + (hi[iv + 1] - lo[iv + 1]) * th;
      const double candela = c0 + (c1 - c0) * tv;
      const double e = 144.0 * candela * std::fabs(vz) / (dist2 * dist);
      if (e > 0.0001) total[i] += e;
    }
  }
}

void PointByPointVersusPlainLoop(benchmark::State& state) {
  const bool turned = state.range(0) == 1;
  const auto isa = static_cast<kernel::Isa>(state.range(1));
  const auto threads = static_cast<unsigned>(state.range(2));
  if (kernel::bestIsa() < isa) {
    state.SkipWithError("the processor lacks this instruction set");
    return;
  }
  kernel::limitIsa(isa);
  const PhotometricData data = evenTypeCTable();
  const UnitFlags units = unitFlagsFor("INCH");
  std::vector<Luminaire> lums;
  std::vector<CalcPoint> input;
  std::mt19937 random(23);
  std::uniform_real_distribution<double> across(-600.0, 600.0);
  if (!turned) {
    for (int k = 0; k < 100; ++k) {
      Luminaire l;
      l.x = -540.0 + 120.0 * (k % 10);
      l.y = -540.0 + 120.0 * (k / 10);
      l.z = 108.0;
      lums.push_back(l);
    }
    for (int i = 0; i < 100; ++i) {
      for (int j = 0; j < 100; ++j) input.push_back({-594.0 + 12.0 * i, -594.0 + 12.0 * j, 30.0, 0.0});
    }
  } else {
    Luminaire l;
    l.x = 37.0;
    l.y = -12.0;
    l.z = 108.0;
    l.rotation = 0.35;
    l.tilt1 = 15.0;
    l.tilt2 = 10.0;
    lums.push_back(l);
    for (int i = 0; i < kPoints; ++i) input.push_back({across(random), across(random), 30.0, 0.0});
  }
  // The plain loop's frames, built the same way as the module's.
  std::vector<PlainLight> lights;
  for (const Luminaire& l : lums) {
    const double c = std::cos(l.rotation), s = std::sin(l.rotation);
    const double t1 = l.tilt1 * M_PI / 180.0, t2 = l.tilt2 * M_PI / 180.0;
    const double c1 = std::cos(t1), s1 = std::sin(t1), c2 = std::cos(t2), s2 = std::sin(t2);
    const double unrotate[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
    // aboutY(t1) x aboutX(t2) x unrotate, written out.
    const double ay[3][3] = {{c1, 0, s1}, {0, 1, 0}, {-s1, 0, c1}};
    const double ax[3][3] = {{1, 0, 0}, {0, c2, s2}, {0, -s2, c2}};
    double t[3][3], m[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) t[i][j] = ay[i][0] * ax[0][j] + ay[i][1] * ax[1][j] + ay[i][2] * ax[2][j];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] = t[i][0] * unrotate[0][j] + t[i][1] * unrotate[1][j] + t[i][2] * unrotate[2][j];
    PlainLight p{l.x, l.y, l.z, {}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) p.m[i][j] = m[i][j];
    lights.push_back(p);
  }
  std::vector<PointByPoint> calcs;
  PointByPointSet room(units);
  for (const Luminaire& l : lums) {
    calcs.emplace_back(data, l, units);
    room.add(data, l);
  }
  std::vector<double> ours(input.size()), plain(input.size()), perCall(input.size());
  std::vector<CalcPoint> work;
  Clock::duration oursTime{}, plainTime{}, perCallTime{};
  for (auto _ : state) {
    std::fill(ours.begin(), ours.end(), 0.0);
    std::fill(plain.begin(), plain.end(), 0.0);
    std::fill(perCall.begin(), perCall.end(), 0.0);
    // The module fills the points' values in place; the plain loop writes
    // its own array. Neither setting up counts.
    work = input;
    const auto t0 = Clock::now();
    room.run(work, nullptr, false, threads);
    const auto t1 = Clock::now();
    for (std::size_t i = 0; i < work.size(); ++i) ours[i] = work[i].value;
    const auto t1b = Clock::now();
    if (turned)
      plainLoop<true>(data, lights, input, plain);
    else
      plainLoop<false>(data, lights, input, plain);
    const auto t2 = Clock::now();
    // One call per luminaire, the caller summing (each call's copy of the
    // points counts here: it is part of calling that way).
    if (!turned) {
      for (const PointByPoint& calc : calcs) {
        work = input;
        calc.run(work, nullptr, false, threads);
        for (std::size_t i = 0; i < work.size(); ++i) perCall[i] += work[i].value;
      }
    }
    const auto t3 = Clock::now();
    oursTime += t1 - t0;
    plainTime += t2 - t1b;
    perCallTime += t3 - t2;
    benchmark::DoNotOptimize(ours.data());
    benchmark::DoNotOptimize(plain.data());
    benchmark::DoNotOptimize(perCall.data());
  }
  kernel::limitIsa(kernel::Isa::Avx512);
  double worst = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (plain[i] > 0) worst = std::max(worst, std::fabs(ours[i] - plain[i]) / plain[i]);
  }
  const double evaluations = static_cast<double>(state.iterations()) * static_cast<double>(input.size() * lums.size());
  state.counters["module_eval_per_s"] = evaluations / seconds(oursTime);
  state.counters["plain_eval_per_s"] = evaluations / seconds(plainTime);
  state.counters["ratio"] = seconds(plainTime) / seconds(oursTime);
  if (!turned) {
    state.counters["per_call_eval_per_s"] = evaluations / seconds(perCallTime);
    // One call per luminaire and the caller's sum must give the room's values exactly.
    double apart = 0;
    for (std::size_t i = 0; i < input.size(); ++i) apart = std::max(apart, std::fabs(perCall[i] - ours[i]));
    state.counters["per_call_max_abs_diff"] = apart;
  }
  state.counters["plain_max_rel_diff"] = worst;
}
BENCHMARK(PointByPointVersusPlainLoop)
    ->ArgNames({"workload", "isa", "threads"})
    ->Args({0, 2, 1})
    ->Args({1, 2, 1})
    ->Args({0, 1, 1})
    ->Args({1, 1, 1})
    ->Args({0, 0, 1})
    ->Args({1, 0, 1})
    ->Args({0, 2, 2})
    ->Args({1, 2, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
