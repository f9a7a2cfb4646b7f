// The vector point-by-point step eight points at a time with 512-bit
// vector instructions.
#include <cstddef>

#include "photometrics/pbp_calc.h"
#include "photometrics/pbp_kernel.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

// Only the functions below get the wider instructions (the headers above
// stay portable); clang takes the target as an attribute on each.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512dq,avx512vl,avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl,avx2,fma")
#endif
// GCC 12's 512-bit intrinsics pass an undefined vector as the unused source
// of their unmasked forms, which the compiler then reports as uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace qs::elec::photometry {
namespace {

struct V {
  using D = __m512d;
  using M = __mmask8;
  using I = __m256i;
  static constexpr std::size_t N = 8;

  static D set(double v) { return _mm512_set1_pd(v); }
  static D zero() { return _mm512_setzero_pd(); }
  static D load(const double* p) { return _mm512_load_pd(p); }
  static void store(double* p, D v) { _mm512_store_pd(p, v); }
  static D add(D a, D b) { return _mm512_add_pd(a, b); }
  static D sub(D a, D b) { return _mm512_sub_pd(a, b); }
  static D mul(D a, D b) { return _mm512_mul_pd(a, b); }
  static D div(D a, D b) { return _mm512_div_pd(a, b); }
  static D fmadd(D a, D b, D c) { return _mm512_fmadd_pd(a, b, c); }
  static D fnmadd(D a, D b, D c) { return _mm512_fnmadd_pd(a, b, c); }
  static D sqrt(D a) { return _mm512_sqrt_pd(a); }
  static D abs(D a) { return _mm512_abs_pd(a); }
  static D neg(D a) { return _mm512_xor_pd(a, set(-0.0)); }
  static D min(D a, D b) { return _mm512_min_pd(a, b); }
  static D max(D a, D b) { return _mm512_max_pd(a, b); }
  static D floor(D a) { return _mm512_roundscale_pd(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
  static D round(D a) { return _mm512_roundscale_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
  static D reciprocal(D a) { return _mm512_rcp14_pd(a); }
  // 1 / sqrt(a) from the 14-bit estimate and two Newton steps (each
  // doubles the correct bits): within a few units of the last place.
  static D inverseSqrt(D a) {
    D y = _mm512_rsqrt14_pd(a);
    const D half = mul(a, set(0.5));
    for (int i = 0; i < 2; ++i) y = mul(y, fnmadd(half, mul(y, y), set(1.5)));
    return y;
  }
  static M lt(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
  static M le(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ); }
  static M gt(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
  static M ge(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
  static M eq(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
  static M mand(M a, M b) { return static_cast<M>(a & b); }
  static M mxor(M a, M b) { return static_cast<M>(a ^ b); }
  static M allLanes() { return 0xff; }
  static bool any(M m) { return m != 0; }
  static D blend(M m, D ifTrue, D ifFalse) { return _mm512_mask_blend_pd(m, ifFalse, ifTrue); }
  static D keep(M m, D v) { return _mm512_maskz_mov_pd(m, v); }
  static D keepNot(M m, D v) { return _mm512_maskz_mov_pd(static_cast<M>(~m), v); }
  // atan(k / 8) for whole k in 0..8: two registers of eight entries. The
  // permutation reads only the index's low four bits, so any k is safe.
  static D eighths(D k) {
    const __m512i index = _mm512_cvtepi32_epi64(_mm512_cvttpd_epi32(k));
    return _mm512_permutex2var_pd(_mm512_loadu_pd(kernel::kEighthSteps), index, set(kernel::kEighthSteps[8]));
  }
  static D sectorOf(D approximate) { return round(mul(approximate, set(8.0))); }
  static I izero() { return _mm256_setzero_si256(); }
  static I ione() { return _mm256_set1_epi32(1); }
  static I iset(int v) { return _mm256_set1_epi32(v); }
  static I iadd(I a, I b) { return _mm256_add_epi32(a, b); }
  static I imul(I a, I b) { return _mm256_mullo_epi32(a, b); }
  static I toIndex(D a) { return _mm512_cvttpd_epi32(a); }
  static D gather(const double* base, I index) { return _mm512_i32gather_pd(index, base, 8); }
};

#include "photometrics/pbp_kernel_body.h"

}  // namespace

namespace kernel {
void blockAvx512(const Light& l, const double* x, const double* y, const double* z, double* total, std::size_t n) {
  lightBlockAny(l, x, y, z, total, n);
}
}  // namespace kernel

}  // namespace qs::elec::photometry

#pragma GCC diagnostic pop
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
