// The vector point-by-point step four points at a time with 256-bit
// vector instructions.
#include <cstddef>

#include "photometrics/pbp_calc.h"
#include "photometrics/pbp_kernel.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

// Only the functions below get the wider instructions (the headers above
// stay portable); clang takes the target as an attribute on each.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

namespace qs::elec::photometry {
namespace {

struct V {
  using D = __m256d;
  using M = __m256d;
  using I = __m128i;
  static constexpr std::size_t N = 4;

  static D set(double v) { return _mm256_set1_pd(v); }
  static D zero() { return _mm256_setzero_pd(); }
  static D load(const double* p) { return _mm256_load_pd(p); }
  static void store(double* p, D v) { _mm256_store_pd(p, v); }
  static D add(D a, D b) { return _mm256_add_pd(a, b); }
  static D sub(D a, D b) { return _mm256_sub_pd(a, b); }
  static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
  static D div(D a, D b) { return _mm256_div_pd(a, b); }
  static D fmadd(D a, D b, D c) { return _mm256_fmadd_pd(a, b, c); }
  static D fnmadd(D a, D b, D c) { return _mm256_fnmadd_pd(a, b, c); }
  static D sqrt(D a) { return _mm256_sqrt_pd(a); }
  static D abs(D a) { return _mm256_andnot_pd(set(-0.0), a); }
  static D neg(D a) { return _mm256_xor_pd(a, set(-0.0)); }
  static D min(D a, D b) { return _mm256_min_pd(a, b); }
  static D max(D a, D b) { return _mm256_max_pd(a, b); }
  static D floor(D a) { return _mm256_floor_pd(a); }
  static D round(D a) { return _mm256_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
  // A single-precision estimate (12 bits); only the starting sector
  // depends on it, and the arc tangent mends lanes it misleads.
  static D reciprocal(D a) { return _mm256_cvtps_pd(_mm_rcp_ps(_mm256_cvtpd_ps(a))); }
  // No double-precision estimate here: the square root and a division.
  static D inverseSqrt(D a) { return _mm256_div_pd(set(1.0), _mm256_sqrt_pd(a)); }
  static M lt(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static M le(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
  static M gt(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  static M ge(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
  static M eq(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
  static M mand(M a, M b) { return _mm256_and_pd(a, b); }
  static M mxor(M a, M b) { return _mm256_xor_pd(a, b); }
  static M allLanes() { return _mm256_castsi256_pd(_mm256_set1_epi64x(-1)); }
  static bool any(M m) { return _mm256_movemask_pd(m) != 0; }
  static D blend(M m, D ifTrue, D ifFalse) { return _mm256_blendv_pd(ifFalse, ifTrue, m); }
  static D keep(M m, D v) { return _mm256_and_pd(m, v); }
  static D keepNot(M m, D v) { return _mm256_andnot_pd(m, v); }
  static D eighths(D k) { return gather(kernel::kEighthSteps, toIndex(k)); }
  // Gathered by it, so within 0..8 (not a number becomes 0: max keeps its
  // second operand then).
  static D sectorOf(D approximate) {
    return min(max(round(mul(approximate, set(8.0))), zero()), set(8.0));
  }
  static I izero() { return _mm_setzero_si128(); }
  static I ione() { return _mm_set1_epi32(1); }
  static I iset(int v) { return _mm_set1_epi32(v); }
  static I iadd(I a, I b) { return _mm_add_epi32(a, b); }
  static I imul(I a, I b) { return _mm_mullo_epi32(a, b); }
  static I toIndex(D a) { return _mm256_cvttpd_epi32(a); }
  // The masked form with a defined start value: the plain one leaves its
  // unused source undefined, which the compiler reports as uninitialised.
  static D gather(const double* base, I index) {
    return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), base, index, allLanes(), 8);
  }
};

#include "photometrics/pbp_kernel_body.h"

}  // namespace

namespace kernel {
void blockAvx2(const Light& l, const double* x, const double* y, const double* z, double* total, std::size_t n) {
  lightBlockAny(l, x, y, z, total, n);
}
}  // namespace kernel

}  // namespace qs::elec::photometry

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
