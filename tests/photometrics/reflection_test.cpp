// The reflection gather: each patch's light at every calculation point by
// the point-source law, the side of the patch a point is on, the small
// values left out, obstructions, progress and the split between threads.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "photometrics/reflection_calc.h"

namespace {

using namespace qs::elec::photometry;

// I cos^3(theta) / h^2 written out as the law states it: theta from the
// horizontal distance and the distance, h in feet.
double law(double intensity, const Patch& p, const CalcPoint& q, double scale = 1.0) {
  const double dx = (p.x - q.x) * scale, dy = (p.y - q.y) * scale, dz = p.z - q.z;
  const double d = std::sqrt(dx * dx + dy * dy);
  const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  const double h = dz / 12.0;
  if (h == 0.0) return 0.0;
  const double c = std::cos(std::asin(d / distance));
  return intensity * c * c * c / (h * h);
}

std::vector<CalcPoint> gather(const std::vector<Patch>& patches, std::vector<CalcPoint> points,
                              const char* unit = "INCH", const std::vector<Obstruction>* obstructions = nullptr,
                              unsigned threads = 1) {
  gatherReflections(patches, points, unitFlagsFor(unit), obstructions, {}, threads);
  return points;
}

TEST(ReflectionGather, ThePointSourceLawOnTheSideThePointIsOn) {
  // A wall patch at x = 0, 8 ft up, direction (0, 1): points with x > 0
  // see its front (n.x (py - Py) - n.y (px - Px) = Px > 0).
  const Patch wall{0.0, 0.0, 96.0, 50.0, 5.0, 0.0, 1.0};
  const std::vector<CalcPoint> points = {
      {120.0, 0.0, 30.0}, {60.0, -40.0, 30.0}, {-60.0, 20.0, 30.0}, {0.0, 50.0, 30.0}, {0.0, 0.0, 30.0}};
  const double expected[] = {law(50.0, wall, points[0]), law(50.0, wall, points[1]), law(5.0, wall, points[2]),
                             law(5.0, wall, points[3]), 5.0 / (5.5 * 5.5)};
  const std::vector<CalcPoint> result = gather({wall}, points);
  for (std::size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(result[i].value, expected[i], 1e-12 * expected[i]);
  }
  // Directly below: cos theta = 1, E = I / h^2; on the line of the patch
  // (x = 0) a point is on neither side and takes the back.
  EXPECT_NEAR(result[4].value, 5.0 / (5.5 * 5.5), 1e-12);
}

TEST(ReflectionGather, BackIntensityZeroLightsOnlyTheFront) {
  const Patch wall{0.0, 0.0, 96.0, 40.0, 0.0, 0.0, 1.0};
  const std::vector<CalcPoint> result = gather({wall}, {{60.0, 10.0, 30.0}, {-60.0, 10.0, 30.0}});
  EXPECT_GT(result[0].value, 0.0);
  EXPECT_EQ(result[1].value, 0.0);
}

TEST(ReflectionGather, SmallIntensitiesAndContributionsAreLeftOut) {
  // An intensity of 0.0001 is not above the cut: nothing, however close.
  EXPECT_EQ(gather({{0, 0, 96, 0.0001, 0.0001, 1, 0}}, {{0, 0, 95}})[0].value, 0.0);
  // A contribution of 0.0001 fc or less is dropped, one just above kept.
  // Straight below at h = 1 ft, E = I.
  EXPECT_NEAR(gather({{0, 0, 96, 0.0001000001, 0.0001000001, 1, 0}}, {{0, 0, 84}})[0].value, 0.0001000001, 1e-18);
  const Patch far{0, 0, 96, 0.01, 0.01, 1, 0};
  EXPECT_EQ(gather({far}, {{0, 0, 96.0 - 12.0 * 11.0}})[0].value, 0.0);  // 0.01 / 121 < 0.0001
  EXPECT_NEAR(gather({far}, {{0, 0, 96.0 - 12.0 * 9.0}})[0].value, 0.01 / 81.0, 1e-15);
  // Level with the patch, or on it: 0, and the others still count.
  const std::vector<CalcPoint> level = gather({{0, 0, 96, 50, 50, 1, 0}, {10, 0, 96, 50, 50, 1, 0}},
                                              {{30, 0, 96}, {10, 0, 96}});
  EXPECT_EQ(level[0].value, 0.0);
  EXPECT_EQ(level[1].value, 0.0);
}

TEST(ReflectionGather, DrawingUnitsAreTurnedIntoInches) {
  // In millimetres a patch 3048 units away is 120 inches away; z stays in
  // inches.
  const Patch p{0.0, 0.0, 120.0, 100.0, 100.0, 1.0, 0.0};
  const std::vector<CalcPoint> result = gather({p}, {{3048.0, 0.0, 0.0}}, "MILLIMETER");
  EXPECT_NEAR(result[0].value, law(100.0, p, {120.0, 0.0, 0.0}), 1e-12);
  EXPECT_NEAR(result[0].value, 100.0 * std::pow(std::sqrt(0.5), 3) / 100.0, 1e-12);
}

TEST(ReflectionGather, PatchesAddUpAndThreadsChangeNothing) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> where(-300.0, 300.0);
  std::uniform_real_distribution<double> strength(0.0, 80.0);
  std::vector<Patch> patches;
  for (int i = 0; i < 120; ++i) {
    patches.push_back({where(random), where(random), 100.0 + where(random) / 10.0, strength(random),
                       strength(random) * (i % 3 == 0 ? 0.0 : 1.0), std::cos(i * 0.3), std::sin(i * 0.3)});
  }
  std::vector<CalcPoint> points;
  for (int i = 0; i < 999; ++i) points.push_back({where(random), where(random), 30.0});
  const std::vector<CalcPoint> one = gather(patches, points, "INCH", nullptr, 1);
  const std::vector<CalcPoint> two = gather(patches, points, "INCH", nullptr, 2);
  for (std::size_t i = 0; i < points.size(); ++i) {
    double expected = 0.0;
    for (const Patch& p : patches) {
      const double side = p.nx * (p.y - points[i].y) - p.ny * (p.x - points[i].x);
      const double intensity = side > 0.0 ? p.front : p.back;
      if (intensity <= 0.0001) continue;
      const double e = law(intensity, p, points[i]);
      if (e > 0.0001) expected += e;
    }
    ASSERT_NEAR(one[i].value, expected, 1e-9 * expected) << i;
    ASSERT_EQ(one[i].value, two[i].value) << i;
  }
}

TEST(ReflectionGather, ObstructionsAndCeilingsStopTheLight) {
  const Patch p{0.0, 0.0, 96.0, 50.0, 50.0, 1.0, 0.0};
  // A box between the patch and the first point; a ceiling slab over the
  // second point (ceilings always take part here).
  Obstruction box;
  box.kind = ObstructionKind::Box;
  box.outline = {{50, -10}, {70, -10}, {70, 10}, {50, 10}};
  box.bottom = 0.0;
  box.top = 80.0;
  Obstruction ceiling;
  ceiling.kind = ObstructionKind::Solid;
  ceiling.ceiling = true;
  ceiling.outline = {{-130, 80}, {-70, 80}, {-70, 160}, {-130, 160}};
  ceiling.bottom = 40.0;
  ceiling.top = 42.0;
  const std::vector<Obstruction> obstructions = {box, ceiling};
  const std::vector<CalcPoint> points = {{120, 0, 30}, {-100, 120, 30}, {0, -120, 30}};
  const std::vector<CalcPoint> result = gather({p}, points, "INCH", &obstructions);
  EXPECT_EQ(result[0].value, 0.0);
  EXPECT_EQ(result[1].value, 0.0);
  EXPECT_NEAR(result[2].value, law(50.0, p, points[2]), 1e-12);
  // Both threads see the obstructions too.
  EXPECT_EQ(gather({p}, points, "INCH", &obstructions, 2)[0].value, 0.0);
}

TEST(ReflectionGather, ProgressBeforeEachPatchFromTheCallingThread) {
  std::vector<Patch> patches(5, Patch{0, 0, 96, 1, 1, 1, 0});
  std::vector<CalcPoint> points(50000, CalcPoint{10, 10, 30});
  for (unsigned threads : {1u, 2u}) {
    std::vector<std::size_t> told;
    gatherReflections(patches, points, unitFlagsFor("INCH"), nullptr,
                      [&](std::size_t done) { told.push_back(done); }, threads);
    EXPECT_EQ(told, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  }
}

}  // namespace
