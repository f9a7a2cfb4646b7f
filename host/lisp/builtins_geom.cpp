// polar, distance, angle and inters. A point is a list of two or three numbers;
// a 2-D point is one in the current plane (z = 0).
#include <array>
#include <cmath>

#include "lisp/builtins_common.h"

namespace qs::lisp::detail {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Point {
  std::array<double, 3> v{};
  bool is3d = false;
};

Point pointArg(const Call& c, std::size_t i) {
  const Value& arg = c.args.at(i);
  Point p;
  std::size_t n = 0;
  Value q = arg;
  for (; is(q, Kind::Cons) && n < 3; q = as<Cons>(q).cdr, ++n) {
    const Value& item = as<Cons>(q).car;
    if (!isNumber(item)) break;
    p.v[n] = toDouble(item);
  }
  if (q || n < 2) throw LispError("bad argument type: 2D/3D point: " + toPrin1(arg));
  p.is3d = n == 3;
  return p;
}

Value makePoint(const std::array<double, 3>& v, bool is3d) {
  return is3d ? list({makeReal(v[0]), makeReal(v[1]), makeReal(v[2])}) : list({makeReal(v[0]), makeReal(v[1])});
}

using Vec = std::array<double, 3>;
Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

void installGeometry(Runtime& rt) {
  rt.defineBuiltin("polar", [](Call& c) {
    checkArity(c, 3, 3);
    Point p = pointArg(c, 0);
    double a = argNum(c, 1), d = argNum(c, 2);
    return makePoint({p.v[0] + d * std::cos(a), p.v[1] + d * std::sin(a), p.v[2]}, p.is3d);
  });
  rt.defineBuiltin("distance", [](Call& c) {
    checkArity(c, 2, 2);
    Point a = pointArg(c, 0), b = pointArg(c, 1);
    // With a 2-D point among them, the distance is measured in the plane.
    double dz = a.is3d && b.is3d ? b.v[2] - a.v[2] : 0;
    return makeReal(std::sqrt(std::pow(b.v[0] - a.v[0], 2) + std::pow(b.v[1] - a.v[1], 2) + dz * dz));
  });
  rt.defineBuiltin("angle", [](Call& c) {
    checkArity(c, 2, 2);
    Point a = pointArg(c, 0), b = pointArg(c, 1);
    double r = std::atan2(b.v[1] - a.v[1], b.v[0] - a.v[0]);
    return makeReal(r < 0 ? r + 2 * kPi : r);
  });
  rt.defineBuiltin("inters", [](Call& c) -> Value {
    checkArity(c, 4, 5);
    Point p[4] = {pointArg(c, 0), pointArg(c, 1), pointArg(c, 2), pointArg(c, 3)};
    bool onSegments = !hasArg(c, 4) || c.args[4];
    bool in3d = p[0].is3d && p[1].is3d && p[2].is3d && p[3].is3d;
    if (!in3d)
      for (auto& q : p) q.v[2] = 0;
    Vec d1 = sub(p[1].v, p[0].v), d2 = sub(p[3].v, p[2].v), r = sub(p[2].v, p[0].v);
    Vec n = cross(d1, d2);
    double nn = dot(n, n);
    if (nn <= 1e-24 * dot(d1, d1) * dot(d2, d2) || nn == 0) return nullptr;  // parallel or degenerate
    double t = dot(cross(r, d2), n) / nn;
    double s = dot(cross(r, d1), n) / nn;
    Vec a = {p[0].v[0] + t * d1[0], p[0].v[1] + t * d1[1], p[0].v[2] + t * d1[2]};
    Vec b = {p[2].v[0] + s * d2[0], p[2].v[1] + s * d2[1], p[2].v[2] + s * d2[2]};
    double scale = std::sqrt(std::fmax(dot(d1, d1), dot(d2, d2)));
    Vec gap = sub(a, b);
    if (std::sqrt(dot(gap, gap)) > 1e-10 * std::fmax(scale, 1.0)) return nullptr;  // skew lines
    const double eps = 1e-10;
    if (onSegments && (t < -eps || t > 1 + eps || s < -eps || s > 1 + eps)) return nullptr;
    return makePoint(a, in3d);
  });
}

}  // namespace qs::lisp::detail
