// The point-by-point calculation against analytic answers: sources whose
// candela follows a formula, sampled into tables built here, must give the
// illuminance the inverse-square cosine-cubed law predicts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "photometrics/pbp_calc.h"

namespace {

using namespace qs::elec::photometry;

constexpr double kTruePi = std::numbers::pi;

double radians(double degrees) { return degrees * kTruePi / 180.0; }

std::vector<double> steps(double first, double last, double step) {
  std::vector<double> out;
  const int n = static_cast<int>(std::lround((last - first) / step));
  for (int i = 0; i <= n; ++i) out.push_back(first + i * step);
  return out;
}

// A table sampled from candela(v, h) in degrees.
PhotometricData sampled(int type, std::vector<double> vertical, std::vector<double> horizontal,
                        const std::function<double(double, double)>& candela) {
  PhotometricData d;
  d.photometricType = type;
  d.vertical = std::move(vertical);
  d.horizontal = std::move(horizontal);
  for (double h : d.horizontal) {
    for (double v : d.vertical) d.candela.push_back(candela(v, h));
  }
  return d;
}

Luminaire at(double x, double y, double z, double rotation = 0.0, double tilt1 = 0.0, double tilt2 = 0.0) {
  Luminaire l;
  l.x = x;
  l.y = y;
  l.z = z;
  l.rotation = rotation;
  l.tilt1 = tilt1;
  l.tilt2 = tilt2;
  return l;
}

UnitFlags inches() { return unitFlagsFor("INCH"); }

double illuminanceAt(const PhotometricData& d, const Luminaire& l, double x, double y, double z,
                     const UnitFlags& units = unitFlagsFor("INCH")) {
  std::vector<CalcPoint> points = {{x, y, z, 0.0}};
  computeIlluminance(d, l, units, points);
  return points[0].value;
}

// cos(theta)^n / h'^2 for a point seen from the luminaire, h' in feet.
double law(const Luminaire& l, double x, double y, double z, int power) {
  const double d = std::hypot(x - l.x, y - l.y);
  const double h = l.z - z;
  const double cosTheta = std::fabs(h) / std::hypot(d, h);
  return std::pow(cosTheta, power) / ((h / 12.0) * (h / 12.0));
}

// Restores the instruction sets calculations may use.
struct IsaLimit {
  ~IsaLimit() { kernel::limitIsa(kernel::Isa::Avx512); }
};

::testing::AssertionResult relativelyNear(double actual, double expected, double tolerance) {
  if (std::fabs(actual - expected) <= tolerance * std::fabs(expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " vs " << expected << " (relative "
                                       << (actual - expected) / expected << ")";
}

TEST(PointByPoint, IsotropicSourceFollowsCosineCubedOverHeightSquared) {
  const PhotometricData iso = sampled(1, steps(0, 180, 5), {0.0}, [](double, double) { return 1000.0; });
  const Luminaire l = at(30.0, -20.0, 108.0, 0.7);
  std::mt19937 random(3);
  std::uniform_real_distribution<double> across(-600.0, 600.0);
  std::uniform_real_distribution<double> height(-100.0, 300.0);
  for (int i = 0; i < 500; ++i) {
    const double x = across(random), y = across(random), z = height(random);
    const double expected = 1000.0 * law(l, x, y, z, 3);
    if (!(expected > kSmallestIlluminance)) continue;
    ASSERT_TRUE(relativelyNear(illuminanceAt(iso, l, x, y, z), expected, 1e-12)) << x << "," << y << "," << z;
  }
}

TEST(PointByPoint, LambertianSourceFollowsCosineToTheFourth) {
  // Sampled every quarter degree, linear interpolation of cos V is good to
  // a few parts in a million.
  const PhotometricData lambert =
      sampled(1, steps(0, 90, 0.25), {0.0}, [](double v, double) { return 1000.0 * std::cos(radians(v)); });
  const Luminaire l = at(0.0, 0.0, 120.0, 1.1);
  for (const double x : {0.0, 12.0, 50.0, 120.0, 300.0}) {
    for (const double y : {0.0, -40.0, 90.0}) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      EXPECT_TRUE(relativelyNear(illuminanceAt(lambert, l, x, y, 30.0), 1000.0 * law(l, x, y, 30.0, 4), 1e-5));
    }
  }
}

// Candela by horizontal angle without any symmetry.
double asymmetric(double v, double h) {
  return 1000.0 * std::cos(radians(v)) * (1.0 + 0.5 * std::cos(radians(h)) + 0.25 * std::sin(radians(h)));
}

TEST(PointByPoint, RotationTurnsAnAsymmetricPattern) {
  const PhotometricData full = sampled(1, steps(0, 90, 5), steps(0, 360, 15), asymmetric);
  const Luminaire still = at(10.0, 20.0, 100.0);
  const Luminaire turned = at(10.0, 20.0, 100.0, kTruePi / 2.0);
  // What the unturned luminaire puts at (dx, dy) from it, the turned one
  // puts at (-dy, dx).
  for (const auto& [dx, dy] : std::vector<std::pair<double, double>>{{40, 0}, {0, 40}, {-25, 60}, {70, -35}}) {
    SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
    const double before = illuminanceAt(full, still, 10.0 + dx, 20.0 + dy, 0.0);
    // Equal but for the product's pi: its degrees are 1.1e-9 larger than
    // true ones, so a right angle found by an arc tangent is 90.0000001.
    EXPECT_TRUE(relativelyNear(illuminanceAt(full, turned, 10.0 - dy, 20.0 + dx, 0.0), before, 1e-8));
    EXPECT_FALSE(relativelyNear(illuminanceAt(full, turned, 10.0 + dx, 20.0 + dy, 0.0), before, 1e-3));
  }
  // Along +x the unturned luminaire shines with H = 0, along +y with H = 90.
  const double h = 100.0, d = 40.0;
  const double v = std::atan(d / h) * 180.0 / kPi;
  const double scale = std::pow(h / std::hypot(d, h), 3) / ((h / 12) * (h / 12));
  EXPECT_TRUE(relativelyNear(illuminanceAt(full, still, 50.0, 20.0, 0.0), asymmetric(v, 0) * scale, 2e-3));
  EXPECT_TRUE(relativelyNear(illuminanceAt(full, still, 10.0, 60.0, 0.0), asymmetric(v, 90) * scale, 2e-3));
}

TEST(PointByPoint, TiltMovesTheBeamWhereGeometrySays) {
  // A narrow beam straight down, tilted 30 degrees: its axis meets the floor
  // h tan 30 away, across the axis the tilt turns about.
  const PhotometricData beam = sampled(1, steps(0, 90, 0.5), {0.0},
                                       [](double v, double) { return 20000.0 * std::pow(std::cos(radians(v)), 40); });
  const double h = 120.0;
  const double reach = h * std::tan(30.0 * kPi / 180.0);
  const double onAxis = 20000.0 * law(at(0, 0, h), reach, 0, 0, 3);
  const struct {
    const char* name;
    Luminaire luminaire;
    double x, y;
  } cases[] = {
      {"first tilt", at(0, 0, h, 0.0, 30.0), reach, 0.0},
      {"first tilt, turned 90 degrees", at(0, 0, h, kTruePi / 2.0, 30.0), 0.0, reach},
      {"second tilt", at(0, 0, h, 0.0, 0.0, 30.0), 0.0, reach},
      {"second tilt, turned 90 degrees", at(0, 0, h, kTruePi / 2.0, 0.0, 30.0), -reach, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(relativelyNear(illuminanceAt(beam, c.luminaire, c.x, c.y, 0.0), onAxis, 1e-6));
    // Straight below is 30 degrees off the beam now.
    EXPECT_LT(illuminanceAt(beam, c.luminaire, 0.0, 0.0, 0.0), 0.01 * onAxis);
    // Along the line through the aim point, the light peaks there (the
    // beam is narrow enough for the cosine factor to move it only a little).
    double best = 0.0, bestAt = 0.0;
    for (double s = -60.0; s <= 60.0; s += 0.5) {
      const double e =
          illuminanceAt(beam, c.luminaire, c.x + s * (c.x != 0.0 ? 1.0 : 0.0), c.y + s * (c.y != 0.0 ? 1.0 : 0.0), 0.0);
      if (e > best) {
        best = e;
        bestAt = s;
      }
    }
    EXPECT_LT(std::fabs(bestAt), 10.0);
  }
}

TEST(PointByPoint, TiltsTurnTheBeamRigidly) {
  // A Lambertian source, I = 1000 cos(angle from its axis). Turned by rho,
  // tilted by t1 about its y axis and then by t2 about its x axis, its axis
  // points along Rz(rho) (sin t1, cos t1 sin t2, -cos t1 cos t2): every
  // point gets the candela of its true angle from that axis.
  const PhotometricData lambert =
      sampled(1, steps(0, 90, 0.25), {0.0}, [](double v, double) { return 1000.0 * std::cos(radians(v)); });
  const struct {
    double rotation, t1, t2;
  } cases[] = {{0, 30, 0}, {0, 0, 30}, {0.4, 30, 45}, {-1.2, -20, 60}, {2.0, 45, 45}, {0.0, 80, -10}};
  for (const auto& c : cases) {
    const double t1 = c.t1 * kPi / 180.0, t2 = c.t2 * kPi / 180.0;
    const double ax = std::sin(t1), ay = std::cos(t1) * std::sin(t2), az = -std::cos(t1) * std::cos(t2);
    const double axis[3] = {ax * std::cos(c.rotation) - ay * std::sin(c.rotation),
                            ax * std::sin(c.rotation) + ay * std::cos(c.rotation), az};
    const Luminaire l = at(0, 0, 100.0, c.rotation, c.t1, c.t2);
    for (const auto& [x, y] :
         std::vector<std::pair<double, double>>{{0, 0}, {100, 0}, {0, 100}, {-70, 30}, {40, -90}}) {
      const double cosAngle = (x * axis[0] + y * axis[1] - 100.0 * axis[2]) / std::sqrt(x * x + y * y + 100.0 * 100.0);
      const double expected = 1000.0 * cosAngle * law(l, x, y, 0.0, 3);
      const double actual = illuminanceAt(lambert, l, x, y, 0.0);
      if (expected > 0.01) {
        EXPECT_TRUE(relativelyNear(actual, expected, 1e-5)) << c.t1 << "/" << c.t2 << " at " << x << "," << y;
      } else {
        EXPECT_LT(actual, 0.01) << c.t1 << "/" << c.t2 << " at " << x << "," << y;
      }
    }
  }
}

TEST(PointByPoint, TypeBAnglesAndTilt) {
  // A type B floodlight, I = 10000 cos^8 V cos^2 H, V measured in the plane
  // of the luminaire's x axis, H across it.
  const auto flood = [](double v, double h) {
    return 10000.0 * std::pow(std::cos(radians(v)), 8) * std::pow(std::cos(radians(h)), 2);
  };
  const PhotometricData b = sampled(2, steps(-90, 90, 0.5), steps(0, 90, 0.5), flood);
  const double h = 120.0;
  const Luminaire l = at(0, 0, h);
  // Along x: H = 0, V = atan(x / h).
  for (const double x : {30.0, -60.0}) {
    const double v = std::atan(x / h) * 180.0 / kTruePi;
    EXPECT_TRUE(relativelyNear(illuminanceAt(b, l, x, 0, 0), flood(v, 0) * law(l, x, 0, 0, 3), 3e-4)) << x;
  }
  // Along y: V = 0, H = asin(y / D), folded to its mirror for negative y.
  for (const double y : {50.0, -50.0}) {
    const double hAngle = std::asin(std::fabs(y) / std::hypot(y, h)) * 180.0 / kTruePi;
    EXPECT_TRUE(relativelyNear(illuminanceAt(b, l, 0, y, 0), flood(0, hAngle) * law(l, 0, y, 0, 3), 3e-4)) << y;
  }
  // Tilted 30 degrees, the beam axis meets the floor h tan 30 along x
  // (along y when turned by 90 degrees); the second tilt has no part in
  // type B.
  const double reach = h * std::tan(30.0 * kPi / 180.0);
  const double onAxis = 10000.0 * law(l, reach, 0, 0, 3);
  EXPECT_TRUE(relativelyNear(illuminanceAt(b, at(0, 0, h, 0.0, 30.0), reach, 0, 0), onAxis, 1e-6));
  EXPECT_TRUE(relativelyNear(illuminanceAt(b, at(0, 0, h, kTruePi / 2.0, 30.0), 0, reach, 0), onAxis, 1e-6));
  EXPECT_EQ(illuminanceAt(b, at(0, 0, h, 0.0, 0.0, 30.0), 25, 35, 0), illuminanceAt(b, l, 25, 35, 0));
}

TEST(PointByPoint, EdgeCases) {
  // The same candela straight down whatever the horizontal angle.
  const PhotometricData single = sampled(1, {0, 45, 90}, {0.0}, [](double v, double) { return 900.0 - 5 * v; });
  const Luminaire l = at(0, 0, 96.0);
  const double e = illuminanceAt(single, l, 40, 0, 0);
  for (const double angle : {30.0, 90.0, 135.0, 200.0, 300.0}) {
    EXPECT_TRUE(relativelyNear(
        illuminanceAt(single, l, 40 * std::cos(radians(angle)), 40 * std::sin(radians(angle)), 0), e, 1e-12))
        << angle;
  }
  // Directly below: I(0) / h'^2.
  EXPECT_DOUBLE_EQ(illuminanceAt(single, l, 0, 0, 0), 900.0 / 64.0);
  // At the luminaire's height: nothing, however far away.
  EXPECT_EQ(illuminanceAt(single, l, 100, 0, 96.0), 0.0);
  EXPECT_EQ(illuminanceAt(single, l, 0, 0, 96.0), 0.0);
  // Beyond the vertical range (an upward direction of a downlight): 0.
  EXPECT_EQ(illuminanceAt(single, l, 0, 0, 200.0), 0.0);
}

TEST(PointByPoint, UnitsTurnDrawingUnitsIntoInches) {
  // Ten feet away horizontally in each unit; z is inches in every unit.
  const PhotometricData iso = sampled(1, {0, 90}, {0.0}, [](double, double) { return 1000.0; });
  const double expected = illuminanceAt(iso, at(0, 0, 96.0), 120.0, 0.0, 0.0);
  const struct {
    const char* unit;
    double distance;
  } cases[] = {
      {"INCH", 120.0},
      {"FOOT", 10.0},
      {"MILLIMETER", 3048.0},  // 3048 mm: 120 inches
      {"CENTIMETER", 304.8},
      {"METER", 3.048},
      {"", 120.0},      // no unit option: unchanged
      {"YARD", 120.0},  // nor any other value
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    EXPECT_TRUE(
        relativelyNear(illuminanceAt(iso, at(0, 0, 96.0), c.distance, 0, 0, unitFlagsFor(c.unit)), expected, 1e-12));
    // The luminaire's x and y are converted too.
    EXPECT_TRUE(relativelyNear(illuminanceAt(iso, at(c.distance, 0, 96.0), 2 * c.distance, 0, 0, unitFlagsFor(c.unit)),
                               expected, 1e-12));
  }
  // The first flag set wins.
  UnitFlags both;
  both.foot = true;
  both.meter = true;
  EXPECT_DOUBLE_EQ(inchesPerUnit(both), 12.0);
}

TEST(PointByPoint, SmallResultsAreZero) {
  // Straight down from 10 feet: E = I / 100.
  const auto straightDown = [](double candela) {
    const PhotometricData d = sampled(1, {0, 90}, {0.0}, [candela](double, double) { return candela; });
    return illuminanceAt(d, at(0, 0, 120.0), 0, 0, 0);
  };
  EXPECT_EQ(straightDown(0.005), 0.0);  // 0.00005 fc
  EXPECT_DOUBLE_EQ(straightDown(0.015), 0.00015);
  EXPECT_EQ(straightDown(-50.0), 0.0);
}

TEST(PointByPoint, ScalingPairsAndMultiplier) {
  PhotometricData d = sampled(1, {0, 90}, {0.0}, [](double, double) { return 100.0; });
  d.multiplier = 0.5;
  const struct {
    ScalingPair pairs[3];
    double factor;
  } cases[] = {
      {{{1, 1}, {0, 0}, {0, 0}}, 1.0},
      {{{2, 3}, {0, 0}, {0, 0}}, 6.0},
      {{{2, 3}, {4, 0}, {5, 0}}, 6.0},  // a second member of 0 leaves its term out
      {{{2, 3}, {4, 0.5}, {0, 0}}, 8.0},
      {{{2, 3}, {4, 0.5}, {1, 2}}, 10.0},
      {{{0, 3}, {0, 0}, {1, 2}}, 2.0},
  };
  for (const auto& c : cases) {
    Luminaire l = at(0, 0, 120.0);
    for (int i = 0; i < 3; ++i) l.scaling[i] = c.pairs[i];
    EXPECT_DOUBLE_EQ(illuminanceAt(d, l, 0, 0, 0), 100.0 * 0.5 * c.factor / 100.0) << c.factor;
  }
}

TEST(PointByPoint, ExcludedPointsGetZeroAndTheRestAreComputed) {
  const PhotometricData iso = sampled(1, {0, 90}, {0.0}, [](double, double) { return 1000.0; });
  std::vector<CalcPoint> points = {{0, 0, 0, 0.0}, {0, 0, 0, kExcludedPoint}, {0, 0, 0, 7.0}};
  computeIlluminance(iso, at(0, 0, 120.0), inches(), points);
  EXPECT_DOUBLE_EQ(points[0].value, 10.0);
  EXPECT_EQ(points[1].value, 0.0);
  EXPECT_DOUBLE_EQ(points[2].value, 10.0);
}

TEST(PointByPoint, TwoThreadsGiveTheSameResultsAsOne) {
  const PhotometricData full = sampled(1, steps(0, 90, 5), steps(0, 360, 15), asymmetric);
  std::vector<CalcPoint> one;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> across(-500.0, 500.0);
  for (int i = 0; i < 60000; ++i) one.push_back({across(random), across(random), 30.0, 0.0});
  std::vector<Obstruction> walls = {{ObstructionKind::Line, false, false, {{-100, -100}, {100, -100}}, 0, 200},
                                    {ObstructionKind::Solid, false, true, {{200, 0}, {260, 0}, {260, 60}}, 0, 90}};
  std::vector<CalcPoint> two = one;
  const PointByPoint calc(full, at(5, 5, 110, 0.3, 10), inches());
  calc.run(one, &walls, false, 1);
  calc.run(two, &walls, false, 2);
  int lit = 0, dark = 0;
  for (std::size_t i = 0; i < one.size(); ++i) {
    ASSERT_EQ(one[i].value, two[i].value) << i;
    (one[i].value > 0 ? lit : dark)++;
  }
  EXPECT_GT(lit, 1000);
  EXPECT_GT(dark, 1000);
}

// The vector paths (each the processor has) against the one-point path, for
// every symmetry class and photometric type, on and between the table's
// angles, straight below, on the axes, at the luminaire's height and for
// excluded points; an uneven table takes the one-point path everywhere.
TEST(PointByPoint, BatchesAgreeWithOnePointAtATime) {
  const auto pattern = [](double v, double h) { return 500.0 + 400.0 * std::cos(radians(v)) + 3.0 * h + v; };
  const struct {
    const char* name;
    int type;
    std::vector<double> vertical, horizontal;
  } tables[] = {
      {"C, one plane", 1, steps(0, 180, 5), {0.0}},
      {"C, quadrant", 1, steps(0, 90, 2.5), steps(0, 90, 22.5)},
      {"C, half", 1, steps(0, 180, 10), steps(0, 180, 15)},
      {"C, full", 1, steps(0, 180, 5), steps(0, 360, 15)},
      {"C, 90 to 270", 1, steps(0, 90, 5), steps(90, 270, 10)},
      {"B, quadrant", 2, steps(-90, 90, 5), steps(0, 90, 5)},
      {"B, half", 2, steps(-90, 90, 10), steps(-90, 90, 10)},
      {"B, upper quadrant", 2, steps(0, 90, 5), steps(0, 90, 15)},
      {"B, other", 2, steps(-90, 90, 5), steps(0, 180, 20)},
      {"A, quadrant", 3, steps(-90, 90, 5), steps(0, 90, 5)},
      {"C, uneven", 1, {0, 5, 15, 30, 60, 90}, {0, 45, 90}},
  };
  std::vector<CalcPoint> points;
  std::mt19937 random(5);
  std::uniform_real_distribution<double> across(-400.0, 400.0);
  for (int i = 0; i < 400; ++i) points.push_back({across(random), across(random), 30.0, 0.0});
  for (double d : {0.0, 40.0, 80.0, -80.0}) {
    points.push_back({20.0 + d, 10.0, 30.0, 0.0});
    points.push_back({20.0, 10.0 + d, 30.0, 0.0});
  }
  points.push_back({20.0, 10.0, 110.0, 0.0});           // at the luminaire's height
  points.push_back({60.0, 10.0, 30.0, kExcludedPoint});  // excluded
  points.push_back({25.0, 12.0, 200.0, 0.0});           // above it
  while (points.size() % 4 != 0) points.push_back({across(random), across(random), 0.0, 0.0});
  const IsaLimit restore;
  std::vector<kernel::Isa> vectorPaths;
  for (kernel::Isa isa : {kernel::Isa::Avx2, kernel::Isa::Avx512}) {
    if (kernel::bestIsa() >= isa) vectorPaths.push_back(isa);
  }
  if (vectorPaths.empty()) GTEST_SKIP() << "this processor has no vector path";
  for (const auto& t : tables) {
    SCOPED_TRACE(t.name);
    const PhotometricData d = sampled(t.type, t.vertical, t.horizontal, pattern);
    for (const Luminaire& l : {at(20, 10, 110), at(20, 10, 110, 0.7, 20, -15)}) {
      kernel::limitIsa(kernel::Isa::Portable);
      std::vector<CalcPoint> one = points;
      computeIlluminance(d, l, inches(), one, nullptr, false, 1);
      for (kernel::Isa isa : vectorPaths) {
        SCOPED_TRACE(kernel::isaName(isa));
        kernel::limitIsa(isa);
        std::vector<CalcPoint> batch = points;
        computeIlluminance(d, l, inches(), batch, nullptr, false, 1);
        int lit = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
          if (one[i].value == 0.0) {
            EXPECT_EQ(batch[i].value, 0.0) << i;
          } else {
            ++lit;
            EXPECT_TRUE(relativelyNear(batch[i].value, one[i].value, 1e-12)) << i;
          }
        }
        EXPECT_GT(lit, 100);
      }
    }
  }
}

TEST(PointByPoint, VectorArcTangentsStartFromExactEighths) {
  for (int k = 0; k <= 8; ++k) EXPECT_NEAR(kernel::kEighthSteps[k], std::atan(k / 8.0), 1e-16) << k;
}

// A set of luminaires in one pass gives each point exactly the sum, in
// order, of the luminaires' own calls: tables on the vector and on the
// one-point path, turned and tilted, obstructions, an excluded point,
// drawing units in feet, blocks and a ragged end, one thread or two.
TEST(PointByPointSet, EqualsTheSumOfOneCallPerLuminaire) {
  const IsaLimit restore;
  const PhotometricData full = sampled(1, steps(0, 90, 5), steps(0, 360, 15), asymmetric);
  const PhotometricData uneven = sampled(1, {0, 5, 15, 30, 60, 90}, {0, 45, 90}, asymmetric);
  const PhotometricData flood = sampled(2, steps(-90, 90, 10), steps(0, 90, 15), asymmetric);
  const UnitFlags feet = unitFlagsFor("FOOT");
  const std::vector<std::pair<const PhotometricData*, Luminaire>> lights = {
      {&full, at(2, 3, 110)},      {&uneven, at(-4, 1, 100, 0.4)}, {&flood, at(6, -5, 120, 1.1, 25)},
      {&full, at(0, 9, 96, 2.0, 10, -20)}, {&full, at(-7, -7, 110)},
  };
  std::vector<CalcPoint> points;
  std::mt19937 random(3);
  std::uniform_real_distribution<double> across(-12.0, 12.0);
  for (int i = 0; i < 1301; ++i) points.push_back({across(random), across(random), 30.0, 0.0});
  points[17].value = kExcludedPoint;
  const std::vector<Obstruction> wall = {{ObstructionKind::Line, false, false, {{-60, -20}, {60, -20}}, 0, 200}};
  for (kernel::Isa isa : {kernel::Isa::Portable, kernel::Isa::Avx2, kernel::Isa::Avx512}) {
    if (kernel::bestIsa() < isa) continue;
    kernel::limitIsa(isa);
    for (const std::vector<Obstruction>* obstructions : {static_cast<const std::vector<Obstruction>*>(nullptr), &wall}) {
      for (unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(std::string(kernel::isaName(isa)) + (obstructions ? " obstructed" : "") + " threads " +
                     std::to_string(threads));
        std::vector<double> sum(points.size(), 0.0);
        PointByPointSet set(feet);
        for (const auto& [data, l] : lights) {
          std::vector<CalcPoint> one = points;
          computeIlluminance(*data, l, feet, one, obstructions, false, 1);
          for (std::size_t i = 0; i < one.size(); ++i) sum[i] += one[i].value;
          set.add(*data, l);
        }
        std::vector<CalcPoint> together = points;
        set.run(together, obstructions, false, threads);
        int lit = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
          ASSERT_EQ(together[i].value, sum[i]) << i;
          lit += sum[i] > 0;
        }
        EXPECT_EQ(together[17].value, 0.0);
        EXPECT_GT(lit, 1000);
      }
    }
  }
  std::vector<CalcPoint> none = points;
  none[0].value = 5.0;
  PointByPointSet(feet).run(none);
  EXPECT_EQ(none[0].value, 0.0);
}

}  // namespace
