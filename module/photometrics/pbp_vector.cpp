// The point-by-point calculation four points at a time with 256-bit vector
// instructions. Every step is the one-point path's own formula, in the same
// order of operations (no fused multiply-adds), so the two agree to the
// last few bits; only finding an angle's interval differs: on an evenly
// spaced axis it is one multiplication instead of a search.
//
// The functions carry their own target attribute, so the rest of the build
// stays for any x86-64 processor; the choice is made once per call setup.
#include "photometrics/pbp_calc.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QS_VECTOR_KERNEL 1
#endif

namespace qs::elec::photometry {

#ifdef QS_VECTOR_KERNEL

namespace {

#define QS_AVX2 __attribute__((target("avx2")))

constexpr double kDegrees = 180.0 / kPi;
constexpr double kTrueHalfPi = 1.57079632679489661923;
constexpr double kTruePi = 3.14159265358979323846;

QS_AVX2 inline __m256d splat(double v) { return _mm256_set1_pd(v); }
QS_AVX2 inline __m256d absOf(__m256d x) { return _mm256_andnot_pd(splat(-0.0), x); }
QS_AVX2 inline __m256d pick(__m256d mask, __m256d ifTrue, __m256d ifFalse) {
  return _mm256_blendv_pd(ifFalse, ifTrue, mask);
}
QS_AVX2 inline __m256d lt(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
QS_AVX2 inline __m256d gt(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
QS_AVX2 inline __m256d ge(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
QS_AVX2 inline __m256d le(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
QS_AVX2 inline __m256d eq(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
// The masked form with a defined start value: the plain one leaves its
// unused source undefined, which the compiler reports as uninitialised.
QS_AVX2 inline __m256d gather(const double* base, __m128i index) {
  return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), base, index, _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), 8);
}

// atanRatio of the one-point path: y, x >= 0.
QS_AVX2 inline __m256d atanRatio(__m256d y, __m256d x) {
  const __m256d u = _mm256_div_pd(_mm256_min_pd(x, y), _mm256_max_pd(x, y));
  const __m256d known = pick(eq(u, u), u, _mm256_setzero_pd());
  const __m128i k = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(known, splat(64.0)), splat(0.5)));
  const __m256d c = _mm256_mul_pd(_mm256_cvtepi32_pd(k), splat(1.0 / 64.0));
  const __m256d r = _mm256_div_pd(_mm256_sub_pd(u, c), _mm256_add_pd(splat(1.0), _mm256_mul_pd(u, c)));
  const __m256d r2 = _mm256_mul_pd(r, r);
  __m256d series = _mm256_sub_pd(splat(1.0 / 5.0), _mm256_mul_pd(r2, splat(1.0 / 7.0)));
  series = _mm256_sub_pd(splat(1.0 / 3.0), _mm256_mul_pd(r2, series));
  series = _mm256_sub_pd(splat(1.0), _mm256_mul_pd(r2, series));
  const __m256d a = _mm256_add_pd(gather(detail::atanSteps(), k), _mm256_mul_pd(r, series));
  const __m256d steep = gt(y, x);
  return _mm256_add_pd(pick(steep, splat(kTrueHalfPi), _mm256_setzero_pd()),
                       _mm256_mul_pd(pick(steep, splat(-1.0), splat(1.0)), a));
}

// atanOf of the one-point path: the signed arc tangent of y / x.
QS_AVX2 inline __m256d atanOf(__m256d y, __m256d x) {
  const __m256d zero = _mm256_setzero_pd();
  const __m256d opposite = _mm256_xor_pd(lt(y, zero), lt(x, zero));
  return _mm256_mul_pd(pick(opposite, splat(-1.0), splat(1.0)), atanRatio(absOf(y), absOf(x)));
}

// The interval of an evenly spaced axis (or a single angle) that each angle
// falls in: lower entry and fraction, and whether the angle is on the axis
// at all (not below the first angle, not a number).
struct Interval {
  __m128i lower;
  __m128i upper;
  __m256d t;
  __m256d found;
};

QS_AVX2 inline Interval intervalOf(const AngleAxis& axis, __m256d angle) {
  const auto n = static_cast<int>(axis.size());
  const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  if (n == 1) return {_mm_setzero_si128(), _mm_setzero_si128(), _mm256_setzero_pd(), all};
  // An evenly spaced axis: entry k is at first + k step, so neither the
  // interval nor its ends need a look-up.
  const __m256d first = splat(axis.angles()[0]);
  const __m256d step = splat(axis.evenStep());
  const __m256d inverseStep = splat(axis.evenInverseStep());
  // Past the second-to-last angle the last interval is extended, as the
  // one-point search does.
  const __m256d lastLower = splat(static_cast<double>(n - 2));
  const __m256d zero = _mm256_setzero_pd();
  __m256d k = _mm256_floor_pd(_mm256_mul_pd(_mm256_sub_pd(angle, first), inverseStep));
  k = _mm256_min_pd(_mm256_max_pd(k, zero), lastLower);
  // Rounding at an interval's edge can land one off; one look each way mends it.
  const __m256d at = _mm256_add_pd(first, _mm256_mul_pd(k, step));
  k = _mm256_sub_pd(k, _mm256_and_pd(_mm256_and_pd(gt(at, angle), gt(k, zero)), splat(1.0)));
  const __m256d next = _mm256_add_pd(first, _mm256_mul_pd(_mm256_add_pd(k, splat(1.0)), step));
  k = _mm256_add_pd(k, _mm256_and_pd(_mm256_and_pd(lt(next, angle), lt(k, lastLower)), splat(1.0)));
  const __m256d t = _mm256_mul_pd(_mm256_sub_pd(angle, _mm256_add_pd(first, _mm256_mul_pd(k, step))), inverseStep);
  const __m128i lower = _mm256_cvttpd_epi32(k);
  return {lower, _mm_add_epi32(lower, _mm_set1_epi32(1)), t, ge(angle, first)};
}

// The folding rule of each lane.
struct Fold {
  __m256d hScale, hOffset, vScale;
  QS_AVX2 void past(__m256d mask, const FoldRule& rule) {
    hScale = pick(mask, splat(rule.hScale), hScale);
    hOffset = pick(mask, splat(rule.hOffset), hOffset);
    vScale = pick(mask, splat(rule.vScale), vScale);
  }
};

}  // namespace

bool PointByPoint::vectorUsable() const {
  static const bool hasAvx2 = __builtin_cpu_supports("avx2");
  const auto even = [](const AngleAxis& axis) { return axis.size() == 1 || axis.evenInverseStep() > 0.0; };
  // Row offsets are 32-bit in the gathers.
  const bool small = table_.horizontalAxis().size() * table_.columns() < (1u << 30);
  return hasAvx2 && small && even(table_.verticalAxis()) && even(table_.horizontalAxis());
}

QS_AVX2 void PointByPoint::directFour(const CalcPoint* points, double* out) const {
  // Four points of x, y, z, value each, turned into one vector per field.
  const auto* raw = reinterpret_cast<const double*>(points);
  const __m256d p0 = _mm256_loadu_pd(raw), p1 = _mm256_loadu_pd(raw + 4);
  const __m256d p2 = _mm256_loadu_pd(raw + 8), p3 = _mm256_loadu_pd(raw + 12);
  const __m256d lo01 = _mm256_unpacklo_pd(p0, p1), hi01 = _mm256_unpackhi_pd(p0, p1);
  const __m256d lo23 = _mm256_unpacklo_pd(p2, p3), hi23 = _mm256_unpackhi_pd(p2, p3);
  const __m256d px = _mm256_permute2f128_pd(lo01, lo23, 0x20);
  const __m256d py = _mm256_permute2f128_pd(hi01, hi23, 0x20);
  const __m256d pz = _mm256_permute2f128_pd(lo01, lo23, 0x31);
  const __m256d pv = _mm256_permute2f128_pd(hi01, hi23, 0x31);
  const __m256d zero = _mm256_setzero_pd();

  const __m256d vx = _mm256_sub_pd(_mm256_mul_pd(px, splat(scale_)), splat(lx_));
  const __m256d vy = _mm256_sub_pd(_mm256_mul_pd(py, splat(scale_)), splat(ly_));
  const __m256d vz = _mm256_sub_pd(pz, splat(lz_));
  __m256d r[3];
  for (int i = 0; i < 3; ++i) {
    r[i] = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(splat(m_[i][0]), vx), _mm256_mul_pd(splat(m_[i][1]), vy)),
                         _mm256_mul_pd(splat(m_[i][2]), vz));
  }
  const __m256d rx = r[0], ry = r[1], rz = r[2];

  __m256d vertical, horizontal;
  if (typeB_) {
    vertical = _mm256_mul_pd(atanOf(rx, _mm256_xor_pd(rz, splat(-0.0))), splat(kDegrees));
    const __m256d across = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(rx, rx), _mm256_mul_pd(rz, rz)));
    horizontal = _mm256_mul_pd(atanOf(ry, across), splat(kDegrees));
    horizontal = _mm256_add_pd(horizontal, pick(lt(horizontal, zero), splat(360.0), zero));
  } else {
    const __m256d downward = _mm256_xor_pd(rz, splat(-0.0));
    const __m256d up = lt(downward, zero);
    const __m256d side = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(rx, rx), _mm256_mul_pd(ry, ry)));
    vertical = _mm256_add_pd(pick(up, splat(kTruePi), zero),
                             _mm256_mul_pd(pick(up, splat(-1.0), splat(1.0)), atanRatio(side, absOf(downward))));
    vertical = _mm256_mul_pd(vertical, splat(kDegrees));
    const __m256d onAxis = pick(gt(ry, zero), splat(90.0), pick(lt(ry, zero), splat(-90.0), zero));
    horizontal = pick(eq(rx, zero), onAxis, _mm256_mul_pd(atanOf(ry, rx), splat(kDegrees)));
    horizontal = _mm256_add_pd(horizontal, pick(lt(rx, zero), splat(180.0), pick(lt(ry, zero), splat(360.0), zero)));
  }
  const __m256d distance2 =
      _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(vx, vx), _mm256_mul_pd(vy, vy)), _mm256_mul_pd(vz, vz));
  __m256d reach = _mm256_div_pd(_mm256_mul_pd(splat(factor_), absOf(vz)),
                                _mm256_mul_pd(distance2, _mm256_sqrt_pd(distance2)));
  reach = _mm256_andnot_pd(_mm256_or_pd(eq(vz, zero), eq(pv, splat(kExcludedPoint))), reach);

  // Folding by the symmetry class: the part of the circle picks the rule.
  // The parts nest (past 180 is also past 90), so each later one overrides.
  const int cls = table_.symmetryClass();
  const FoldRule* rules = kFoldRules[cls];
  Fold fold{splat(rules[0].hScale), splat(rules[0].hOffset), splat(rules[0].vScale)};
  if (cls == 4) {
    fold.past(ge(horizontal, splat(90.0)), rules[1]);
    fold.past(gt(horizontal, splat(270.0)), rules[2]);
  } else {
    fold.past(gt(horizontal, splat(90.0)), rules[1]);
    fold.past(gt(horizontal, splat(180.0)), rules[2]);
    fold.past(gt(horizontal, splat(270.0)), rules[3]);
    fold.past(gt(horizontal, splat(360.0)), rules[4]);
  }
  horizontal = _mm256_add_pd(_mm256_mul_pd(fold.hScale, horizontal), fold.hOffset);
  vertical = _mm256_mul_pd(fold.vScale, vertical);
  const __m256d measured =
      _mm256_and_pd(ge(vertical, splat(table_.firstVertical())), le(vertical, splat(table_.lastVertical())));

  const Interval v = intervalOf(table_.verticalAxis(), vertical);
  const Interval h = intervalOf(table_.horizontalAxis(), horizontal);
  const __m128i columns = _mm_set1_epi32(static_cast<int>(table_.columns()));
  const __m128i lowerRow = _mm_mullo_epi32(h.lower, columns);
  // A single-angle axis answers lower = upper = 0.
  const __m128i upperRow = _mm_mullo_epi32(h.upper, columns);
  const __m128i vUpper = v.upper;
  const double* values = table_.values();
  const __m256d lowerAtLower = gather(values, _mm_add_epi32(lowerRow, v.lower));
  const __m256d upperAtLower = gather(values, _mm_add_epi32(upperRow, v.lower));
  const __m256d lowerAtUpper = gather(values, _mm_add_epi32(lowerRow, vUpper));
  const __m256d upperAtUpper = gather(values, _mm_add_epi32(upperRow, vUpper));
  const __m256d atLower = _mm256_add_pd(lowerAtLower, _mm256_mul_pd(_mm256_sub_pd(upperAtLower, lowerAtLower), h.t));
  const __m256d atUpper = _mm256_add_pd(lowerAtUpper, _mm256_mul_pd(_mm256_sub_pd(upperAtUpper, lowerAtUpper), h.t));
  __m256d candela = _mm256_add_pd(atLower, _mm256_mul_pd(_mm256_sub_pd(atUpper, atLower), v.t));
  candela = _mm256_and_pd(_mm256_and_pd(measured, _mm256_and_pd(v.found, h.found)), candela);
  _mm256_storeu_pd(out, _mm256_mul_pd(reach, candela));
}

#else

bool PointByPoint::vectorUsable() const { return false; }
void PointByPoint::directFour(const CalcPoint*, double*) const {}

#endif

}  // namespace qs::elec::photometry
