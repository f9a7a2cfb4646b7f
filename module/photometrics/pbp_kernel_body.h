// The vector point-by-point step, written once over a set of vector
// operations V and compiled once per instruction set (pbp_avx2.cpp,
// pbp_avx512.cpp), each file under its own target so that the rest of the
// build runs on any x86-64 processor. Include it inside an unnamed
// namespace after the target is set, with V defined.
//
// Per point: the offset to the luminaire (turned into the table's frame
// unless there is no turn or tilt), two arc tangents, the table cell by one
// multiplication per axis and four gathered values, and the reach
// factor |dz| / D^3 from a reciprocal square root. No table search, no
// library call; one true division per arc tangent.
//
// Requires: V::D (vector of V::N doubles), V::M (lane mask), V::I (lane
// int32 indices) and the operations used below.

constexpr double kKernelDegrees = 180.0 / kPi;  // radians to the product's degrees
constexpr double kKernelHalfPi = 1.57079632679489661923;
constexpr double kKernelPi = 3.14159265358979323846;

// atan(y / x) for y, x >= 0 (radians). From the nearest k / 8 to the ratio
// (found from an approximate reciprocal), atan u = atan(k / 8) + atan r
// with r = (y - c x) / (x + c y), c = k / 8, so |r| < 0.0626 and six terms
// of the series leave an error below 2e-17. Past 45 degrees it is pi/2 less
// that of x / y. 0 / 0 gives a value that is not a number.
inline typename V::D atanPositive(typename V::D y, typename V::D x) {
  using D = typename V::D;
  const D lower = V::min(y, x), upper = V::max(y, x);
  const D approximate = V::mul(lower, V::reciprocal(upper));
  // The sector k: 0..8 for any ratio (approximate <= 1 + 2^-11).
  D k = V::sectorOf(approximate);
  D c = V::mul(k, V::set(0.125));
  D r = V::div(V::fnmadd(c, upper, lower), V::fmadd(c, lower, upper));
  // An approximate reciprocal far off (values near the ends of the double
  // range) picks a distant k; the exact ratio mends those lanes.
  const typename V::M far = V::gt(V::abs(r), V::set(0.0627));
  if (V::any(far)) {
    const D exact = V::div(lower, upper);
    k = V::blend(far, V::sectorOf(exact), k);
    c = V::mul(k, V::set(0.125));
    r = V::div(V::fnmadd(c, upper, lower), V::fmadd(c, lower, upper));
  }
  const D r2 = V::mul(r, r);
  D series = V::fmadd(r2, V::set(-1.0 / 11.0), V::set(1.0 / 9.0));
  series = V::fmadd(r2, series, V::set(-1.0 / 7.0));
  series = V::fmadd(r2, series, V::set(1.0 / 5.0));
  series = V::fmadd(r2, series, V::set(-1.0 / 3.0));
  const D a = V::add(V::eighths(k), V::fmadd(V::mul(r, r2), series, r));
  return V::blend(V::gt(y, x), V::sub(V::set(kKernelHalfPi), a), a);
}

// atan(y / x) signed, for any signs.
inline typename V::D atanSigned(typename V::D y, typename V::D x) {
  const typename V::D a = atanPositive(V::abs(y), V::abs(x));
  return V::blend(V::mxor(V::lt(y, V::zero()), V::lt(x, V::zero())), V::neg(a), a);
}

struct KernelInterval {
  typename V::I lower;
  typename V::I upper;
  typename V::D t;
  typename V::M found;
};

// The interval of an evenly spaced axis each angle falls in: the entry and
// the fraction past it; past the second-to-last angle the last interval
// extends; below the first angle (or not a number) nothing is found. Where
// rounding puts an angle on an entry into the interval below, t is 1 less
// a rounding error instead of 0 above: the same value, since bilinear
// interpolation is continuous across the entry.
inline KernelInterval intervalOf(const kernel::EvenAxis& axis, typename V::D angle) {
  using D = typename V::D;
  if (axis.count == 1) return {V::izero(), V::izero(), V::zero(), V::allLanes()};
  const D first = V::set(axis.first), step = V::set(axis.step);
  const D zero = V::zero(), lastLower = V::set(axis.lastLower);
  // Not a number becomes entry 0 (max keeps its second operand).
  D k = V::floor(V::mul(V::sub(angle, first), V::set(axis.inverseStep)));
  k = V::min(V::max(k, zero), lastLower);
  const D t = V::mul(V::sub(angle, V::fmadd(k, step, first)), V::set(axis.inverseStep));
  const typename V::I lower = V::toIndex(k);
  return {lower, V::iadd(lower, V::ione()), t, V::ge(angle, first)};
}

template <bool Identity, bool TypeB>
void lightBlock(const kernel::Light& l, const double* xs, const double* ys, const double* zs, double* total,
                std::size_t n) {
  using D = typename V::D;
  using M = typename V::M;
  const D lx = V::set(l.lx), ly = V::set(l.ly), lz = V::set(l.lz), zero = V::zero();
  const D degrees = V::set(kKernelDegrees);
  const typename V::I columns = V::iset(l.columns);
  const FoldRule* rules = kFoldRules[l.foldClass];
  for (std::size_t i = 0; i < n; i += V::N) {
    const D vx = V::sub(V::load(xs + i), lx);
    const D vy = V::sub(V::load(ys + i), ly);
    const D vz = V::sub(V::load(zs + i), lz);
    D rx = vx, ry = vy, rz = vz;
    if constexpr (!Identity) {
      D r[3];
      for (int j = 0; j < 3; ++j) {
        r[j] = V::fmadd(V::set(l.m[j][2]), vz, V::fmadd(V::set(l.m[j][1]), vy, V::mul(V::set(l.m[j][0]), vx)));
      }
      rx = r[0], ry = r[1], rz = r[2];
    }
    D vertical, horizontal;
    if constexpr (TypeB) {
      vertical = V::mul(atanSigned(rx, V::neg(rz)), degrees);
      const D across = V::sqrt(V::fmadd(rx, rx, V::mul(rz, rz)));
      horizontal = V::mul(atanSigned(ry, across), degrees);
      horizontal = V::add(horizontal, V::keep(V::lt(horizontal, zero), V::set(360.0)));
    } else {
      // From straight down: acos(down / length) as an arc tangent.
      const D down = V::neg(rz);
      const D side = V::sqrt(V::fmadd(rx, rx, V::mul(ry, ry)));
      const D fromDown = atanPositive(side, V::abs(down));
      vertical = V::mul(V::blend(V::lt(down, zero), V::sub(V::set(kKernelPi), fromDown), fromDown), degrees);
      const M xZero = V::eq(rx, zero);
      const D onAxis = V::blend(V::gt(ry, zero), V::set(90.0), V::keep(V::lt(ry, zero), V::set(-90.0)));
      horizontal = V::blend(xZero, onAxis, V::mul(atanSigned(ry, rx), degrees));
      // Into 0..360 by quadrant: x < 0 adds 180, else y < 0 adds 360.
      horizontal = V::add(horizontal, V::blend(V::lt(rx, zero), V::set(180.0), V::keep(V::lt(ry, zero), V::set(360.0))));
    }
    // factor |dz| / D^3 (cos^3 over the height squared, in feet); nothing
    // at the luminaire's height.
    const D distance2 = V::fmadd(vx, vx, V::fmadd(vy, vy, V::mul(vz, vz)));
    const D inverse = V::inverseSqrt(distance2);
    D reach = V::mul(V::mul(V::set(l.factor), V::abs(vz)), V::mul(inverse, V::mul(inverse, inverse)));
    reach = V::keepNot(V::eq(vz, zero), reach);

    if (l.folds) {
      // The part of the circle picks the rule; the parts nest (past 180 is
      // also past 90), so each later one overrides.
      D hScale = V::set(rules[0].hScale), hOffset = V::set(rules[0].hOffset), vScale = V::set(rules[0].vScale);
      const auto past = [&](M mask, const FoldRule& rule) {
        hScale = V::blend(mask, V::set(rule.hScale), hScale);
        hOffset = V::blend(mask, V::set(rule.hOffset), hOffset);
        vScale = V::blend(mask, V::set(rule.vScale), vScale);
      };
      if (l.foldClass == 4) {
        past(V::ge(horizontal, V::set(90.0)), rules[1]);
        past(V::gt(horizontal, V::set(270.0)), rules[2]);
      } else {
        past(V::gt(horizontal, V::set(90.0)), rules[1]);
        past(V::gt(horizontal, V::set(180.0)), rules[2]);
        past(V::gt(horizontal, V::set(270.0)), rules[3]);
        past(V::gt(horizontal, V::set(360.0)), rules[4]);
      }
      horizontal = V::fmadd(hScale, horizontal, hOffset);
      vertical = V::mul(vScale, vertical);
    }
    const M measured = V::mand(V::ge(vertical, V::set(l.firstVertical)), V::le(vertical, V::set(l.lastVertical)));
    const KernelInterval v = intervalOf(l.vertical, vertical);
    const KernelInterval h = intervalOf(l.horizontal, horizontal);
    const typename V::I lowerRow = V::imul(h.lower, columns);
    const typename V::I upperRow = V::imul(h.upper, columns);
    const D lowerAtLower = V::gather(l.values, V::iadd(lowerRow, v.lower));
    const D upperAtLower = V::gather(l.values, V::iadd(upperRow, v.lower));
    const D lowerAtUpper = V::gather(l.values, V::iadd(lowerRow, v.upper));
    const D upperAtUpper = V::gather(l.values, V::iadd(upperRow, v.upper));
    const D atLower = V::fmadd(V::sub(upperAtLower, lowerAtLower), h.t, lowerAtLower);
    const D atUpper = V::fmadd(V::sub(upperAtUpper, lowerAtUpper), h.t, lowerAtUpper);
    const D candela = V::keep(V::mand(measured, V::mand(v.found, h.found)), V::fmadd(V::sub(atUpper, atLower), v.t, atLower));
    const D value = V::mul(reach, candela);
    V::store(total + i, V::add(V::load(total + i), V::keep(V::gt(value, V::set(kSmallestIlluminance)), value)));
  }
}

inline void lightBlockAny(const kernel::Light& l, const double* xs, const double* ys, const double* zs, double* total,
                          std::size_t n) {
  if (l.typeB) {
    if (l.identity) {
      lightBlock<true, true>(l, xs, ys, zs, total, n);
    } else {
      lightBlock<false, true>(l, xs, ys, zs, total, n);
    }
  } else if (l.identity) {
    lightBlock<true, false>(l, xs, ys, zs, total, n);
  } else {
    lightBlock<false, false>(l, xs, ys, zs, total, n);
  }
}
