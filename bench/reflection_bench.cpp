// The reflection gather: 2 000 reflecting patches over 10 000 calculation
// points (20 million patch-point pairs).
//
// ReflectionVersusStraightforward/threads: each iteration runs the module's
// gather and, on the same patches and points, a straightforward loop over
// the same law written here (per pair: the side test, the horizontal
// distance and the distance, theta = asin(d / D), I cos^3(theta) / h^2 with
// h in feet, the two cuts). Counters: pairs per second of both, their ratio,
// and the largest relative difference between their results (with the
// number of points that differ by more than 1e-9).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "photometrics/reflection_calc.h"

namespace {

using namespace qs::elec::photometry;
using Clock = std::chrono::steady_clock;

constexpr int kPatches = 2000;
constexpr int kPoints = 10000;

// The walls and ceiling of a 60 x 40 ft room, 9 ft high, as patches; the
// points on a grid at desk height.
std::vector<Patch> patches() {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> strength(0.0, 40.0);
  std::vector<Patch> out;
  for (int i = 0; i < kPatches; ++i) {
    const double t = (i + 0.5) / kPatches;
    if (i % 2 == 0) {
      // Along the walls, the room's side in front.
      const double s = t * 2400.0;
      const double z = 30.0 + 78.0 * ((i / 2) % 7 + 0.5) / 7.0;
      if (s < 720.0) out.push_back({s, 0.0, z, strength(random), 0.0, -1.0, 0.0});
      else if (s < 1200.0) out.push_back({720.0, s - 720.0, z, strength(random), 0.0, 0.0, -1.0});
      else if (s < 1920.0) out.push_back({1920.0 - s, 480.0, z, strength(random), 0.0, 1.0, 0.0});
      else out.push_back({0.0, 2400.0 - s, z, strength(random), 0.0, 0.0, 1.0});
    } else {
      const double v = strength(random);
      out.push_back({720.0 * t, 480.0 * std::fmod(t * 37.0, 1.0), 108.0, v, v, 1.0, 0.0});
    }
  }
  return out;
}

std::vector<CalcPoint> points() {
  std::vector<CalcPoint> out;
  for (int j = 0; j < 80; ++j) {
    for (int i = 0; i < 125; ++i) out.push_back({720.0 * (i + 0.5) / 125, 480.0 * (j + 0.5) / 80, 30.0, 0.0});
  }
  return out;
}

// The law as it is written, pair by pair.
void straightforward(const std::vector<Patch>& patches, std::vector<double>& sums,
                     const std::vector<CalcPoint>& points) {
  std::fill(sums.begin(), sums.end(), 0.0);
  for (const Patch& p : patches) {
    for (std::size_t i = 0; i < points.size(); ++i) {
      const CalcPoint& q = points[i];
      const double intensity = p.nx * (p.y - q.y) - p.ny * (p.x - q.x) > 0.0 ? p.front : p.back;
      if (!(intensity > 0.0001)) continue;
      const double d = std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y));
      const double distance = std::sqrt(d * d + (p.z - q.z) * (p.z - q.z));
      const double theta = std::asin(d / distance);
      const double h = (p.z - q.z) / 12.0;
      const double e = h == 0.0 ? 0.0 : intensity * std::pow(std::cos(theta), 3) / (h * h);
      if (e > 0.0001) sums[i] += e;
    }
  }
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void ReflectionVersusStraightforward(benchmark::State& state) {
  const std::vector<Patch> ps = patches();
  const std::vector<CalcPoint> input = points();
  const unsigned threads = static_cast<unsigned>(state.range(0));
  const UnitFlags units = unitFlagsFor("INCH");
  std::vector<CalcPoint> fast = input;
  std::vector<double> slow(input.size());
  Clock::duration fastTime{}, slowTime{};
  for (auto _ : state) {
    fast = input;
    const auto t0 = Clock::now();
    gatherReflections(ps, fast, units, nullptr, {}, threads);
    const auto t1 = Clock::now();
    straightforward(ps, slow, input);
    const auto t2 = Clock::now();
    fastTime += t1 - t0;
    slowTime += t2 - t1;
    benchmark::DoNotOptimize(fast.data());
    benchmark::DoNotOptimize(slow.data());
  }
  double worst = 0;
  std::int64_t differing = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const double diff = std::fabs(fast[i].value - slow[i]);
    const double relative = slow[i] != 0 ? diff / std::fabs(slow[i]) : (diff == 0 ? 0 : 1);
    worst = std::max(worst, relative);
    differing += relative > 1e-9;
  }
  const double pairs = static_cast<double>(state.iterations()) * kPatches * kPoints;
  state.counters["fast_pairs_per_s"] = pairs / seconds(fastTime);
  state.counters["straightforward_pairs_per_s"] = pairs / seconds(slowTime);
  state.counters["ratio"] = seconds(slowTime) / seconds(fastTime);
  state.counters["max_rel_diff"] = worst;
  state.counters["points_over_1e-9"] = static_cast<double>(differing);
}
BENCHMARK(ReflectionVersusStraightforward)->ArgNames({"threads"})->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
