#include "photometrics/pbp_calc.h"

#include <algorithm>
#include <array>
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
      scale_(inchesPerUnit(units)),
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
  vector_ = vectorUsable();
}

void PointByPoint::direction(const CalcPoint& p, double& vertical, double& horizontal, double& reach) const {
  const double vx = p.x * scale_ - lx_;
  const double vy = p.y * scale_ - ly_;
  const double vz = p.z - lz_;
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
  // at the luminaire's height or at an excluded point.
  const double distance2 = vx * vx + vy * vy + vz * vz;
  reach = vz == 0.0 || p.value == kExcludedPoint ? 0.0 : factor_ * std::fabs(vz) / (distance2 * std::sqrt(distance2));
}

void PointByPoint::runRange(CalcPoint* first, CalcPoint* last, const SightLines* sight) const {
  // In batches, one step at a time: the steps of neighbouring points then
  // overlap in the processor instead of waiting on each other.
  constexpr std::ptrdiff_t kBatch = 256;
  double vertical[kBatch];
  double horizontal[kBatch];
  double value[kBatch];
  while (first != last) {
    const std::ptrdiff_t n = std::min(kBatch, last - first);
    std::ptrdiff_t done = 0;
    if (vector_) {
      for (; done + 4 <= n; done += 4) directFour(first + done, value + done);
    }
    for (std::ptrdiff_t i = done; i < n; ++i) direction(first[i], vertical[i], horizontal[i], value[i]);
    for (std::ptrdiff_t i = done; i < n; ++i) value[i] *= table_.candela(vertical[i], horizontal[i]);
    for (std::ptrdiff_t i = 0; i < n; ++i) {
      const CalcPoint& p = first[i];
      const bool lit =
          value[i] > kSmallestIlluminance && (sight == nullptr || !sight->blocked({p.x * scale_, p.y * scale_, p.z}));
      first[i].value = lit ? value[i] : 0.0;
    }
    first += n;
  }
}

void PointByPoint::run(std::vector<CalcPoint>& points, const std::vector<Obstruction>* obstructions, bool useCeilings,
                       unsigned threads) const {
  std::unique_ptr<SightLines> sight;
  if (obstructions != nullptr && !obstructions->empty()) {
    Extent3 extent;
    for (const CalcPoint& p : points) extent.add({p.x * scale_, p.y * scale_, p.z});
    sight = std::make_unique<SightLines>(*obstructions, scale_, useCeilings, light(), extent);
    if (sight->empty()) sight.reset();
  }
  if (threads == 0) threads = points.size() >= 2 * kPointsPerThread ? std::thread::hardware_concurrency() : 1;
  threads = std::max(1u, std::min<unsigned>(threads, 2));
  CalcPoint* begin = points.data();
  CalcPoint* end = begin + points.size();
  if (threads > 1) {
    CalcPoint* middle = begin + points.size() / 2;
    try {
      std::thread second([&] { runRange(middle, end, sight.get()); });
      runRange(begin, middle, sight.get());
      second.join();
      return;
    } catch (const std::system_error&) {
      // No second thread to be had: this one does it all.
    }
  }
  runRange(begin, end, sight.get());
}

void computeIlluminance(const PhotometricData& data, const Luminaire& luminaire, const UnitFlags& units,
                        std::vector<CalcPoint>& points, const std::vector<Obstruction>* obstructions, bool useCeilings,
                        unsigned threads) {
  PointByPoint(data, luminaire, units).run(points, obstructions, useCeilings, threads);
}

}  // namespace qs::elec::photometry
