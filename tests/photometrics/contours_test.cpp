// Contour tracing over grids of known fields.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "photometrics/contours.h"

namespace {

using qs::elec::photometry::ContourLine;
using qs::elec::photometry::Grid;
using qs::elec::photometry::GridPoint;
using qs::elec::photometry::Vertex;
using qs::elec::photometry::contourLines;
using qs::elec::photometry::contourSegments;

// n × n points over [0, size]², valued by field.
Grid sampled(std::size_t n, double size, const std::function<double(double, double)>& field) {
  Grid g;
  g.rows = n;
  g.columns = n;
  for (std::size_t r = 0; r < n; ++r) {
    for (std::size_t c = 0; c < n; ++c) {
      const double x = size * static_cast<double>(c) / static_cast<double>(n - 1);
      const double y = size * static_cast<double>(r) / static_cast<double>(n - 1);
      g.points.push_back({x, y, field(x, y)});
    }
  }
  return g;
}

Grid square(double a, double b, double c, double d) {  // corners (0,0) (1,0) (1,1) (0,1)
  Grid g;
  g.rows = 2;
  g.columns = 2;
  g.points = {{0, 0, a}, {1, 0, b}, {0, 1, d}, {1, 1, c}};
  return g;
}

// Each closed level of a cone or a Gaussian hill is one closed line whose
// every vertex lies on the true circle, within the error of interpolating
// linearly along a grid edge (a small fraction of the spacing).
TEST(Contours, ClosedLevelsOfAHillAreSingleClosedLinesOnTheTrueCurve) {
  const double size = 49.0;  // spacing 1
  const double cx = 24.3, cy = 25.1;
  struct Case {
    const char* name;
    std::function<double(double, double)> field;
    std::function<double(double)> radiusOf;  // level -> radius of its circle
    double tolerance;
  };
  const Case cases[] = {
      {"cone", [&](double x, double y) { return 100.0 - 4.0 * std::hypot(x - cx, y - cy); },
       [](double level) { return (100.0 - level) / 4.0; }, 0.1},
      {"gaussian", [&](double x, double y) { return 100.0 * std::exp(-(std::pow(x - cx, 2) + std::pow(y - cy, 2)) / 200.0); },
       [](double level) { return std::sqrt(-200.0 * std::log(level / 100.0)); }, 0.1},
  };
  for (const Case& k : cases) {
    const Grid g = sampled(50, size, k.field);
    for (double level : {20.0, 50.0, 75.0, 90.0}) {
      SCOPED_TRACE(std::string(k.name) + " level " + std::to_string(level));
      const std::vector<ContourLine> lines = contourLines(g, level);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_TRUE(lines[0].closed);
      EXPECT_GT(lines[0].vertices.size(), 8u);
      const double r = k.radiusOf(level);
      for (const Vertex& v : lines[0].vertices) {
        EXPECT_NEAR(std::hypot(v.x - cx, v.y - cy), r, k.tolerance);
      }
    }
  }
}

// Levels the field never reaches give nothing; a level cut off by the grid's
// edge gives one open line.
TEST(Contours, LevelsOutsideTheFieldAndOpenLines) {
  const Grid g = sampled(20, 19.0, [](double x, double) { return x; });  // 0 .. 19 across
  EXPECT_TRUE(contourLines(g, 25.0).empty());
  EXPECT_TRUE(contourLines(g, -1.0).empty());
  const std::vector<ContourLine> lines = contourLines(g, 7.5);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FALSE(lines[0].closed);
  EXPECT_EQ(lines[0].vertices.size(), 20u);
  for (const Vertex& v : lines[0].vertices) EXPECT_DOUBLE_EQ(v.x, 7.5);
}

// A level equal to a grid value crosses exactly at that point, and the line
// through it is still one piece.
TEST(Contours, ALevelEqualToAGridValuePassesThroughThePoint) {
  const Grid g = sampled(5, 4.0, [](double x, double) { return x; });  // values 0..4 on columns
  const std::vector<ContourLine> lines = contourLines(g, 2.0);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].vertices.size(), 5u);
  for (const Vertex& v : lines[0].vertices) EXPECT_EQ(v.x, 2.0);
}

// A saddle cell (diagonal corners on the same side) gives two segments that
// do not cross; which corners they cut off follows the cell's centre value.
TEST(Contours, ASaddleGivesTwoSeparateSegments) {
  struct Case {
    double a, b, c, d;
    bool cutsOffA;  // the segments enclose corners a and c (else b and d)
  };
  const Case cases[] = {
      {10, 0, 10, 0, false},  // centre 5 >= level 4: a and c are joined
      {10, 0, 10, 0, true},   // centre 5 < level 6: b and d are joined
  };
  const double levels[] = {4.0, 6.0};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const Case& k = cases[i];
    const auto segments = contourSegments(square(k.a, k.b, k.c, k.d), levels[i]);
    ASSERT_EQ(segments.size(), 2u);
    for (const auto& [p, q] : segments) {
      // Each segment joins two adjacent edges around one corner.
      const bool nearA = (p.y == 0 && q.x == 0) || (q.y == 0 && p.x == 0);
      const bool nearC = (p.y == 1 && q.x == 1) || (q.y == 1 && p.x == 1);
      const bool nearB = (p.y == 0 && q.x == 1) || (q.y == 0 && p.x == 1);
      const bool nearD = (p.y == 1 && q.x == 0) || (q.y == 1 && p.x == 0);
      EXPECT_TRUE(k.cutsOffA ? (nearA || nearC) : (nearB || nearD));
    }
  }
}

// Points without data (below 0) stop lines: no crossing on their edges.
TEST(Contours, NoCrossingBesidePointsWithoutData) {
  Grid g = sampled(3, 2.0, [](double x, double) { return x; });
  const std::size_t before = contourSegments(g, 1.5).size();
  g.points[1 * 3 + 1].value = -1.0;  // the middle point
  EXPECT_LT(contourSegments(g, 1.5).size(), before);
  for (const auto& [p, q] : contourSegments(g, 1.5)) {
    EXPECT_FALSE(p.y == 1.0 && p.x < 2.0 && p.x > 0.0 && q.y == 1.0);
  }
}

}  // namespace
