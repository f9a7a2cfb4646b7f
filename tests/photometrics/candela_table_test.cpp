// Candela tables: the symmetry class a table's angle ranges imply, how
// directions fold into the measured range, the bracket search and the
// interpolation between measured angles.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "photometrics/candela_table.h"

namespace {

using namespace qs::elec::photometry;

PhotometricData tableOf(int type, std::vector<double> vertical, std::vector<double> horizontal) {
  PhotometricData d;
  d.photometricType = type;
  d.vertical = std::move(vertical);
  d.horizontal = std::move(horizontal);
  d.candela.assign(d.vertical.size() * d.horizontal.size(), 1.0);
  return d;
}

TEST(SymmetryClass, FollowsTypeAndAngleRanges) {
  const struct {
    int type;
    std::vector<double> vertical;
    std::vector<double> horizontal;
    int expected;
  } cases[] = {
      {1, {0, 90}, {0}, 0},
      {1, {0, 90}, {0, 45, 90}, 1},
      {1, {0, 180}, {0, 90, 180}, 2},
      {1, {0, 180}, {0, 180, 360}, 3},
      {1, {0, 180}, {0, 270}, 3},
      {1, {0, 90}, {90, 180, 270}, 4},
      {1, {0, 90}, {-90, 90}, 4},
      {2, {-90, 90}, {0, 90}, 5},
      {2, {-90, 90}, {-90, 0, 90}, 6},
      {2, {0, 90}, {0, 90}, 7},
      {2, {0, 90}, {0, 180}, 8},
      {2, {-90, 90}, {0}, 8},
      {3, {-90, 90}, {0, 90}, 5},   // type A
      {0, {0, 90}, {0, 90}, 7},     // any other code is type A too
      {3, {0, 90}, {0, 90, 180}, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " case " + std::to_string(c.expected));
    EXPECT_EQ(symmetryClass(tableOf(c.type, c.vertical, c.horizontal)), c.expected);
  }
}

TEST(FoldAngles, EachClassFoldsEachQuarterWithBoundsInclusive) {
  const struct {
    int cls;
    double h, v;
    double foldedH, foldedV;
  } cases[] = {
      {0, 123, 10, 0, 10},     {0, 0, 10, 0, 10},
      {1, 30, 10, 30, 10},     {1, 90, 10, 90, 10},     {1, 120, 10, 60, 10},   {1, 180, 10, 0, 10},
      {1, 200, 10, 20, 10},    {1, 270, 10, 90, 10},    {1, 300, 10, 60, 10},   {1, 360, 10, 0, 10},
      {2, 30, 10, 30, 10},     {2, 120, 10, 120, 10},   {2, 180, 10, 180, 10},  {2, 200, 10, 160, 10},
      {2, 270, 10, 90, 10},    {2, 300, 10, 60, 10},
      {3, 300, 10, 300, 10},   {3, 30, 10, 30, 10},
      {4, 30, 10, 150, 10},    {4, 90, 10, 90, 10},     {4, 200, 10, 200, 10},  {4, 270, 10, 270, 10},
      {4, 300, 10, 240, 10},
      {5, 30, 20, 30, 20},     {5, 120, 20, 60, -20},   {5, 180, 20, 0, -20},   {5, 200, 20, 20, -20},
      {5, 300, 20, 60, 20},
      {6, 30, 20, 30, 20},     {6, 120, 20, -60, -20},  {6, 200, 20, 20, -20},  {6, 270, 20, 90, -20},
      {6, 300, 20, -60, 20},
      {7, 30, 20, 30, 20},     {7, 120, 20, 60, 20},    {7, 200, 20, 20, 20},   {7, 300, 20, 60, 20},
      {8, 30, 20, 30, 20},     {8, 120, 20, 60, 20},    {8, 200, 20, -20, 20},  {8, 270, 20, -90, 20},
      {8, 300, 20, -60, 20},
      // Past 360 nothing folds.
      {1, 400, 10, 400, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("class " + std::to_string(c.cls) + " H " + std::to_string(c.h));
    double h = c.h, v = c.v;
    foldAngles(c.cls, h, v);
    EXPECT_DOUBLE_EQ(h, c.foldedH);
    EXPECT_DOUBLE_EQ(v, c.foldedV);
  }
}

TEST(AngleAxis, BracketsLikeAWalkFromTheFirstAngle) {
  const std::vector<double> angles = {0, 10, 20, 20, 45, 90};
  const struct {
    double angle;
    bool found;
    int lower;
    double t;
  } cases[] = {
      {-1, false, 0, 0},   // below the first: nothing
      {0, true, 0, 0},     // exact first
      {5, true, 0, 0.5},
      {10, true, 1, 0},    // exact match: that entry alone
      {15, true, 1, 0.5},
      {20, true, 2, 0},    // the first of two equal angles
      {30, true, 3, 0.4},
      {90, true, 4, 1},    // the last: the last interval at its end
      {135, true, 4, 2},   // past the last: the last interval extended
  };
  const AngleAxis axis(angles);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    const Bracket b = axis.find(c.angle);
    EXPECT_EQ(b.found, c.found);
    if (!c.found) continue;
    EXPECT_EQ(b.lower, c.lower);
    EXPECT_EQ(b.upper, c.lower + 1);
    EXPECT_DOUBLE_EQ(b.t, c.t);
  }
  EXPECT_FALSE(axis.find(std::nan("")).found);

  // One angle: always that entry, whatever the angle.
  const AngleAxis single({0.0});
  for (double a : {-10.0, 0.0, 200.0}) {
    const Bracket b = single.find(a);
    EXPECT_TRUE(b.found);
    EXPECT_EQ(b.lower, 0);
    EXPECT_EQ(b.upper, 0);
  }

  // Angles out of order are walked entry by entry: the walk stops at the
  // first entry above the angle.
  const AngleAxis unordered({0, 30, 10, 40});
  const Bracket b = unordered.find(20);
  EXPECT_TRUE(b.found);
  EXPECT_EQ(b.lower, 0);
  EXPECT_DOUBLE_EQ(b.t, 20.0 / 30.0);
}

// The bucketed search against the plain walk on uneven angles (those of a
// type B floodlight file) and many random angles.
TEST(AngleAxis, BucketsAgreeWithTheWalkOnUnevenAngles) {
  const std::vector<double> angles = {-90, -85, -75, -65, -55, -47.5, -42.5, -37.5, -33, -29, -25.5, -22.5, -19.5,
                                      -17, -15, -13, -11, -9, -7, -5, -3, -1, 0, 1, 3, 5, 7, 9, 11, 13, 15, 17,
                                      19.5, 22.5, 25.5, 29, 33, 37.5, 42.5, 47.5, 55, 65, 75, 85, 90};
  const AngleAxis axis(angles);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> anywhere(-100.0, 100.0);
  std::vector<double> probes(angles);
  for (int i = 0; i < 5000; ++i) probes.push_back(anywhere(random));
  for (double x : probes) {
    int lower = -1;
    bool exact = false;
    for (std::size_t k = 0; k + 1 < angles.size(); ++k) {
      if (x > angles[k]) {
        lower = static_cast<int>(k);
      } else {
        exact = x == angles[k];
        if (exact) lower = static_cast<int>(k);
        break;
      }
    }
    const Bracket b = axis.find(x);
    ASSERT_EQ(b.found, lower >= 0) << x;
    if (lower < 0) continue;
    ASSERT_EQ(b.lower, lower) << x;
    ASSERT_DOUBLE_EQ(b.t, exact ? 0.0 : (x - angles[lower]) / (angles[lower + 1] - angles[lower])) << x;
  }
}

TEST(CandelaTable, InterpolatesAlongHorizontalThenVertical) {
  PhotometricData d;
  d.photometricType = 1;
  d.vertical = {0, 10, 20};
  d.horizontal = {0, 90, 180, 270, 360};
  // Row by horizontal angle: value = 100 * h-index + vertical angle.
  for (double h : {0, 1, 2, 3, 4}) {
    for (double v : d.vertical) d.candela.push_back(100 * h + v);
  }
  const CandelaTable t(d);
  ASSERT_EQ(t.symmetryClass(), 3);
  EXPECT_DOUBLE_EQ(t.candela(0, 0), 0.0);
  EXPECT_DOUBLE_EQ(t.candela(10, 90), 110.0);
  EXPECT_DOUBLE_EQ(t.candela(5, 45), 55.0);
  EXPECT_DOUBLE_EQ(t.candela(15, 315), 365.0);
  EXPECT_DOUBLE_EQ(t.candela(20, 360), 420.0);
  // Outside the vertical range: 0, also right past its ends.
  EXPECT_EQ(t.candela(20.0001, 0), 0.0);
  EXPECT_EQ(t.candela(-0.0001, 0), 0.0);
}

TEST(CandelaTable, FoldsBeforeLookingUp) {
  // Quadrant symmetric: 90 < H <= 180 reads 180 - H.
  PhotometricData d;
  d.photometricType = 1;
  d.vertical = {0, 90};
  d.horizontal = {0, 90};
  d.candela = {10, 20, 30, 40};
  const CandelaTable t(d);
  ASSERT_EQ(t.symmetryClass(), 1);
  EXPECT_DOUBLE_EQ(t.candela(0, 150), t.candela(0, 30));
  EXPECT_DOUBLE_EQ(t.candela(45, 210), t.candela(45, 30));
  EXPECT_DOUBLE_EQ(t.candela(90, 315), t.candela(90, 45));
  EXPECT_DOUBLE_EQ(t.candela(90, 45), 30.0);
}

}  // namespace
