#include "photometrics/reflection_calc.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <system_error>
#include <thread>

namespace qs::elec::photometry {

namespace {

// Below this many patch-point pairs one thread does the whole job: starting
// a second costs more than it saves.
constexpr double kPairsPerThread = 2.0e6;

// The points in inches, one array per coordinate so that the loop over them
// runs several points per instruction.
struct PointsInInches {
  std::vector<double> x, y, z, sum;
};

struct PatchInInches {
  double x, y, z;
  double front, back;
  double nx, ny;
};

// The light of one patch at points [first, last). I(side) cos^3(theta) / h^2
// with cos(theta) = |dz| / D and h = dz / 12 (feet) is 144 I |dz| / D^3:
// no trigonometry is needed. A point level with the patch gets nothing (dz
// is 0), and one on the patch itself neither (0 / 0 is no number and fails
// the comparison).
void gatherOne(const PatchInInches& p, PointsInInches& pts, std::size_t first, std::size_t last) {
  const double* x = pts.x.data();
  const double* y = pts.y.data();
  const double* z = pts.z.data();
  double* sum = pts.sum.data();
  const double front = p.front > kSmallestReflection ? 144.0 * p.front : 0.0;
  const double back = p.back > kSmallestReflection ? 144.0 * p.back : 0.0;
  for (std::size_t i = first; i < last; ++i) {
    const double ex = p.x - x[i];
    const double ey = p.y - y[i];
    const double dz = p.z - z[i];
    const double k = p.nx * ey - p.ny * ex > 0.0 ? front : back;
    const double d2 = ex * ex + ey * ey + dz * dz;
    const double e = k * std::fabs(dz) / (d2 * std::sqrt(d2));
    sum[i] += e > kSmallestReflection ? e : 0.0;
  }
}

// The same with the sight line from the patch to each lit point tested.
void gatherOneSeen(const PatchInInches& p, PointsInInches& pts, std::size_t first, std::size_t last,
                   const SightLines& sight) {
  const double front = p.front > kSmallestReflection ? 144.0 * p.front : 0.0;
  const double back = p.back > kSmallestReflection ? 144.0 * p.back : 0.0;
  for (std::size_t i = first; i < last; ++i) {
    const double ex = p.x - pts.x[i];
    const double ey = p.y - pts.y[i];
    const double dz = p.z - pts.z[i];
    const double k = p.nx * ey - p.ny * ex > 0.0 ? front : back;
    const double d2 = ex * ex + ey * ey + dz * dz;
    const double e = k * std::fabs(dz) / (d2 * std::sqrt(d2));
    if (e > kSmallestReflection && !sight.blocked({pts.x[i], pts.y[i], pts.z[i]})) pts.sum[i] += e;
  }
}

void gatherRange(const std::vector<PatchInInches>& patches, PointsInInches& pts, std::size_t first, std::size_t last,
                 const std::vector<Obstruction>* obstructions, double scale, const PatchProgress* progress) {
  Extent3 extent;
  if (obstructions != nullptr) {
    for (std::size_t i = first; i < last; ++i) extent.add({pts.x[i], pts.y[i], pts.z[i]});
  }
  for (std::size_t j = 0; j < patches.size(); ++j) {
    if (progress != nullptr && *progress) (*progress)(j);
    const PatchInInches& p = patches[j];
    std::unique_ptr<SightLines> sight;
    if (obstructions != nullptr) {
      // The obstruction test of the direct calculation, ceilings included.
      sight = std::make_unique<SightLines>(*obstructions, scale, true, Point3{p.x, p.y, p.z}, extent);
      if (sight->empty()) sight.reset();
    }
    if (sight) {
      gatherOneSeen(p, pts, first, last, *sight);
    } else {
      gatherOne(p, pts, first, last);
    }
  }
}

}  // namespace

void gatherReflections(const std::vector<Patch>& patches, std::vector<CalcPoint>& points, const UnitFlags& units,
                       const std::vector<Obstruction>* obstructions, const PatchProgress& progress,
                       unsigned threads) {
  const double scale = inchesPerUnit(units);
  if (obstructions != nullptr && obstructions->empty()) obstructions = nullptr;
  PointsInInches pts;
  const std::size_t n = points.size();
  pts.x.resize(n);
  pts.y.resize(n);
  pts.z.resize(n);
  pts.sum.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    pts.x[i] = points[i].x * scale;
    pts.y[i] = points[i].y * scale;
    pts.z[i] = points[i].z;
    pts.sum[i] = points[i].value;
  }
  std::vector<PatchInInches> inInches;
  inInches.reserve(patches.size());
  for (const Patch& p : patches) inInches.push_back({p.x * scale, p.y * scale, p.z, p.front, p.back, p.nx, p.ny});

  if (threads == 0) {
    threads = static_cast<double>(n) * static_cast<double>(patches.size()) >= 2.0 * kPairsPerThread && n >= 2
                  ? std::thread::hardware_concurrency()
                  : 1;
  }
  threads = std::max(1u, std::min<unsigned>(threads, 2));
  bool done = false;
  if (threads > 1 && n >= 2) {
    // Each thread takes half of the points through every patch, so that no
    // point is written by both.
    const std::size_t middle = n / 2;
    try {
      std::thread second([&] { gatherRange(inInches, pts, middle, n, obstructions, scale, nullptr); });
      gatherRange(inInches, pts, 0, middle, obstructions, scale, &progress);
      second.join();
      done = true;
    } catch (const std::system_error&) {
      // No second thread to be had: this one does it all.
    }
  }
  if (!done) gatherRange(inInches, pts, 0, n, obstructions, scale, &progress);
  for (std::size_t i = 0; i < n; ++i) points[i].value = pts.sum[i];
}

}  // namespace qs::elec::photometry
