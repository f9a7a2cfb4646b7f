#include "photometrics/pbp_calc.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <numbers>
#include <system_error>
#include <thread>

namespace qs::elec::photometry {

namespace {

// Radians to the product's degrees.
constexpr double kDegrees = 180.0 / kPi;
// The arc tangents below work in true radians, like the library's.
constexpr double kTrueHalfPi = std::numbers::pi / 2.0;
constexpr double kTruePi = std::numbers::pi;

// Below this many points one thread does the whole call: starting a second
// costs more than it saves.
constexpr std::size_t kPointsPerThread = 20000;

const double* const kAtanSteps = detail::atanSteps();

// The arc tangent of y / x for y, x >= 0 without a library call. Past 45
// degrees it is pi/2 less that of x / y, so one division gives u <= 1; from
// the nearest of 65 known values, atan u = atan c + atan r with
// r = (u - c) / (1 + u c) below 1/128, where four terms of the series reach
// full double precision. The choices are table look-ups rather than
// branches: at scattered points a branch is guessed wrong half the time.
// 0 / 0 gives a value that is not a number.
inline double atanRatio(double y, double x) {
  const double u = std::min(y, x) / std::max(y, x);
  const int k = static_cast<int>((u == u ? u : 0.0) * 64.0 + 0.5);
  const double c = k * (1.0 / 64.0);
  const double r = (u - c) / (1.0 + u * c);
  const double r2 = r * r;
  const double a =
      kAtanSteps[k] + r * (1.0 - r2 * (1.0 / 3.0 - r2 * (1.0 / 5.0 - r2 * (1.0 / 7.0))));
  static constexpr double kBase[2] = {0.0, kTrueHalfPi};
  static constexpr double kSign[2] = {1.0, -1.0};
  return kBase[y > x] + kSign[y > x] * a;
}

// The arc tangent of y / x, signed.
inline double atanOf(double y, double x) {
  static constexpr double kSign[2] = {1.0, -1.0};
  return kSign[(y < 0.0) != (x < 0.0)] * atanRatio(std::fabs(y), std::fabs(x));
}

void multiply(const double a[3][3], const double b[3][3], double out[3][3]) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  }
}

}  // namespace

const double* detail::atanSteps() {
  static const std::array<double, 65> steps = [] {
    std::array<double, 65> table{};
    for (int k = 0; k <= 64; ++k) table[static_cast<std::size_t>(k)] = std::atan(k / 64.0);
    return table;
  }();
  return steps.data();
}

namespace kernel {

#if defined(__x86_64__) && defined(__GNUC__)
void blockAvx2(const Light& l, const double* x, const double* y, const double* z, double* total, std::size_t n);
void blockAvx512(const Light& l, const double* x, const double* y, const double* z, double* total, std::size_t n);
#endif

namespace {
std::atomic<int> isaLimit{static_cast<int>(Isa::Avx512)};
}  // namespace

Isa bestIsa() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const Isa best = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512vl")) {
      return Isa::Avx512;
    }
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return Isa::Avx2;
    return Isa::Portable;
  }();
  return best;
#else
  return Isa::Portable;
#endif
}

Isa activeIsa() { return static_cast<Isa>(std::min(static_cast<int>(bestIsa()), isaLimit.load())); }

void limitIsa(Isa limit) { isaLimit = static_cast<int>(limit); }

const char* isaName(Isa isa) {
  switch (isa) {
    case Isa::Avx512:
      return "avx512";
    case Isa::Avx2:
      return "avx2";
    default:
      return "portable";
  }
}

BlockFunction blockFunction(Isa isa) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (isa == Isa::Avx512 && bestIsa() == Isa::Avx512) return blockAvx512;
  if (isa == Isa::Avx2 && bestIsa() >= Isa::Avx2) return blockAvx2;
#endif
  (void)isa;
  return nullptr;
}

}  // namespace kernel

UnitFlags unitFlagsFor(const std::string& value) {
  UnitFlags units;
  if (value == "FOOT") units.foot = true;
  if (value == "INCH") units.inch = true;
  if (value == "MILLIMETER") units.millimeter = true;
  if (value == "CENTIMETER") units.centimeter = true;
  if (value == "METER") units.meter = true;
  return units;
}

double inchesPerUnit(const UnitFlags& units) {
  if (units.foot) return 12.0;
  if (units.inch) return 1.0;
  if (units.millimeter) return 1.0 / 25.4;
  if (units.centimeter) return 1.0 / 2.54;
  if (units.meter) return 1.0 / 0.0254;
  return 1.0;
}

PointByPoint::PointByPoint(const PhotometricData& data, const Luminaire& luminaire, const UnitFlags& units)
    : table_(data),
      typeB_(photometricTypeOf(data.photometricType) == PhotometricType::B),
      scale_(photometry::inchesPerUnit(units)),
      lx_(luminaire.x * scale_),
      ly_(luminaire.y * scale_),
      lz_(luminaire.z) {
  const double c = std::cos(luminaire.rotation);
  const double s = std::sin(luminaire.rotation);
  // Into the luminaire's rotated frame: a = d cos(alpha - rho), b = d sin(alpha - rho).
  const double unrotate[3][3] = {{c, s, 0.0}, {-s, c, 0.0}, {0.0, 0.0, 1.0}};
  const double t1 = luminaire.tilt1 * kPi / 180.0;
  if (typeB_) {
    // A type B luminaire is tilted by turning the point the other way about
    // the horizontal axis through the luminaire, across its aiming direction.
    const double kx = std::cos(luminaire.rotation - kHalfPi);
    const double ky = std::sin(luminaire.rotation - kHalfPi);
    const double ct = std::cos(-t1);
    const double st = std::sin(-t1);
    const double turn[3][3] = {{ct + kx * kx * (1.0 - ct), kx * ky * (1.0 - ct), ky * st},
                               {kx * ky * (1.0 - ct), ct + ky * ky * (1.0 - ct), -kx * st},
                               {-ky * st, kx * st, ct}};
    multiply(unrotate, turn, m_);
  } else {
    // The first tilt turns the luminaire about its own y axis, the second
    // about its x axis: the point directly below maps to (-sin t1, 0, -cos t1)
    // with the first alone and to (0, -sin t2, -cos t2) with the second alone.
    const double t2 = luminaire.tilt2 * kPi / 180.0;
    const double c1 = std::cos(t1), s1 = std::sin(t1);
    const double c2 = std::cos(t2), s2 = std::sin(t2);
    const double aboutY[3][3] = {{c1, 0.0, s1}, {0.0, 1.0, 0.0}, {-s1, 0.0, c1}};
    const double aboutX[3][3] = {{1.0, 0.0, 0.0}, {0.0, c2, s2}, {0.0, -s2, c2}};
    double tilt[3][3];
    multiply(aboutY, aboutX, tilt);
    multiply(tilt, unrotate, m_);
  }
  double scaling = luminaire.scaling[0].a * luminaire.scaling[0].b;
  for (int i = 1; i < 3; ++i) {
    if (luminaire.scaling[i].b != 0.0) scaling += luminaire.scaling[i].a * luminaire.scaling[i].b;
  }
  factor_ = 144.0 * data.multiplier * scaling;

  // The vector paths read the table by even steps; other tables take the
  // one-point path. Row offsets are 32-bit in the gathers.
  const auto even = [](const AngleAxis& axis, kernel::EvenAxis& out) {
    out.count = static_cast<int>(axis.size());
    if (axis.size() == 1) return true;
    if (!(axis.evenInverseStep() > 0.0)) return false;
    out.first = axis.angles()[0];
    out.step = axis.evenStep();
    out.inverseStep = axis.evenInverseStep();
    out.lastLower = static_cast<double>(axis.size() - 2);
    return true;
  };
  kernel::Light& k = kernel_;
  vector_ = even(table_.verticalAxis(), k.vertical) && even(table_.horizontalAxis(), k.horizontal) &&
            table_.horizontalAxis().size() * table_.columns() < (1u << 30);
  k.lx = lx_;
  k.ly = ly_;
  k.lz = lz_;
  bool identity = true;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      k.m[i][j] = m_[i][j];
      identity = identity && m_[i][j] == (i == j ? 1.0 : 0.0);
    }
  }
  // No turn or tilt: multiplying by the identity changes no bits, so it is skipped.
  k.identity = identity;
  k.typeB = typeB_;
  k.factor = factor_;
  k.columns = static_cast<int>(table_.columns());
  k.firstVertical = table_.firstVertical();
  k.lastVertical = table_.lastVertical();
  k.foldClass = table_.symmetryClass();
  k.folds = false;
  for (const FoldRule& rule : kFoldRules[k.foldClass]) {
    k.folds = k.folds || rule.hScale != 1.0 || rule.hOffset != 0.0 || rule.vScale != 1.0;
  }
}

void PointByPoint::direction(double x, double y, double z, double& vertical, double& horizontal,
                             double& reach) const {
  const double vx = x - lx_;
  const double vy = y - ly_;
  const double vz = z - lz_;
  const double rx = m_[0][0] * vx + m_[0][1] * vy + m_[0][2] * vz;
  const double ry = m_[1][0] * vx + m_[1][1] * vy + m_[1][2] * vz;
  const double rz = m_[2][0] * vx + m_[2][1] * vy + m_[2][2] * vz;
  if (typeB_) {
    vertical = atanOf(rx, -rz) * kDegrees;
    horizontal = atanOf(ry, std::sqrt(rx * rx + rz * rz)) * kDegrees;
    static constexpr double kTurn[2] = {0.0, 360.0};
    horizontal += kTurn[horizontal < 0.0];
  } else {
    // Measured from straight down: acos(down / length) as an arc tangent.
    const double down = -rz;
    static constexpr double kBase[2] = {0.0, kTruePi};
    static constexpr double kSign[2] = {1.0, -1.0};
    vertical =
        (kBase[down < 0.0] + kSign[down < 0.0] * atanRatio(std::sqrt(rx * rx + ry * ry), std::fabs(down))) * kDegrees;
    if (rx == 0.0) {
      horizontal = ry > 0.0 ? 90.0 : ry < 0.0 ? -90.0 : 0.0;
    } else {
      horizontal = atanOf(ry, rx) * kDegrees;
    }
    // Into 0..360 by quadrant: x < 0 adds 180, else y < 0 adds 360.
    static constexpr double kQuadrant[4] = {0.0, 360.0, 180.0, 180.0};
    horizontal += kQuadrant[2 * (rx < 0.0) + (ry < 0.0)];
  }
  // cos^3(theta) / h'^2 with cos(theta) = |h| / D and h' = h / 12; nothing
  // at the luminaire's height.
  const double distance2 = vx * vx + vy * vy + vz * vz;
  reach = vz == 0.0 ? 0.0 : factor_ * std::fabs(vz) / (distance2 * std::sqrt(distance2));
}

void PointByPoint::addTo(const double* x, const double* y, const double* z, double* total, std::size_t n,
                         kernel::BlockFunction vector) const {
  if (vector != nullptr && vector_) {
    kernel::Light l = kernel_;
    l.values = table_.values();
    vector(l, x, y, z, total, n);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    double vertical = 0.0, horizontal = 0.0, reach = 0.0;
    direction(x[i], y[i], z[i], vertical, horizontal, reach);
    const double value = reach * table_.candela(vertical, horizontal);
    total[i] += value > kSmallestIlluminance ? value : 0.0;
  }
}

namespace {

// Points per block: x, y, z, the totals and one luminaire's values stay
// in the first-level cache while every luminaire passes over them.
constexpr std::size_t kBlock = 512;

void illuminateRange(const PointByPoint* lights, std::size_t count,
                     const std::vector<std::unique_ptr<SightLines>>& sights, CalcPoint* first, CalcPoint* last) {
  const kernel::BlockFunction vector = kernel::blockFunction(kernel::activeIsa());
  const double scale = lights[0].inchesPerUnit();
  struct alignas(64) Block {
    double x[kBlock], y[kBlock], z[kBlock], total[kBlock], one[kBlock];
  };
  auto block = std::make_unique<Block>();
  while (first != last) {
    const auto n = static_cast<std::size_t>(std::min<std::ptrdiff_t>(kBlock, last - first));
    // The last block is padded to whole vectors; the padding is not written back.
    const std::size_t padded = (n + kernel::kLanes - 1) / kernel::kLanes * kernel::kLanes;
    for (std::size_t i = 0; i < n; ++i) {
      block->x[i] = first[i].x * scale;
      block->y[i] = first[i].y * scale;
      block->z[i] = first[i].z;
    }
    for (std::size_t i = n; i < padded; ++i) {
      block->x[i] = block->x[n - 1];
      block->y[i] = block->y[n - 1];
      block->z[i] = block->z[n - 1];
    }
    std::fill(block->total, block->total + padded, 0.0);
    for (std::size_t l = 0; l < count; ++l) {
      const SightLines* sight = sights[l].get();
      if (sight == nullptr) {
        lights[l].addTo(block->x, block->y, block->z, block->total, padded, vector);
        continue;
      }
      std::fill(block->one, block->one + padded, 0.0);
      lights[l].addTo(block->x, block->y, block->z, block->one, padded, vector);
      for (std::size_t i = 0; i < n; ++i) {
        if (block->one[i] != 0.0 && !sight->blocked({block->x[i], block->y[i], block->z[i]})) {
          block->total[i] += block->one[i];
        }
      }
    }
    for (std::size_t i = 0; i < n; ++i) first[i].value = first[i].value == kExcludedPoint ? 0.0 : block->total[i];
    first += n;
  }
}

}  // namespace

void illuminate(const PointByPoint* lights, std::size_t count, std::vector<CalcPoint>& points,
                const std::vector<Obstruction>* obstructions, bool useCeilings, unsigned threads) {
  if (points.empty()) return;
  const double scale = lights[0].inchesPerUnit();
  std::vector<std::unique_ptr<SightLines>> sights(count);
  if (obstructions != nullptr && !obstructions->empty()) {
    Extent3 extent;
    for (const CalcPoint& p : points) extent.add({p.x * scale, p.y * scale, p.z});
    for (std::size_t l = 0; l < count; ++l) {
      sights[l] = std::make_unique<SightLines>(*obstructions, scale, useCeilings, lights[l].light(), extent);
      if (sights[l]->empty()) sights[l].reset();
    }
  }
  if (threads == 0) threads = points.size() * count >= 2 * kPointsPerThread ? std::thread::hardware_concurrency() : 1;
  threads = std::max(1u, std::min<unsigned>(threads, 2));
  CalcPoint* begin = points.data();
  CalcPoint* end = begin + points.size();
  if (threads > 1 && points.size() >= 2 * kBlock) {
    // Halves on a block boundary, so each point falls in the same block
    // position as with one thread (not that the results depend on it).
    CalcPoint* middle = begin + (points.size() / 2 + kBlock - 1) / kBlock * kBlock;
    try {
      std::thread second([&] { illuminateRange(lights, count, sights, middle, end); });
      illuminateRange(lights, count, sights, begin, middle);
      second.join();
      return;
    } catch (const std::system_error&) {
      // No second thread to be had: this one does it all.
    }
  }
  illuminateRange(lights, count, sights, begin, end);
}

void PointByPoint::run(std::vector<CalcPoint>& points, const std::vector<Obstruction>* obstructions, bool useCeilings,
                       unsigned threads) const {
  illuminate(this, 1, points, obstructions, useCeilings, threads);
}

void PointByPointSet::run(std::vector<CalcPoint>& points, const std::vector<Obstruction>* obstructions,
                          bool useCeilings, unsigned threads) const {
  if (lights_.empty()) {
    for (CalcPoint& p : points) p.value = 0.0;
    return;
  }
  illuminate(lights_.data(), lights_.size(), points, obstructions, useCeilings, threads);
}

void computeIlluminance(const PhotometricData& data, const Luminaire& luminaire, const UnitFlags& units,
                        std::vector<CalcPoint>& points, const std::vector<Obstruction>* obstructions, bool useCeilings,
                        unsigned threads) {
  PointByPoint(data, luminaire, units).run(points, obstructions, useCeilings, threads);
}

}  // namespace qs::elec::photometry
