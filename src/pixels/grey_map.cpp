/*
 * Turns a row of floats into grey bytes, sixteen at a time with SSE2 and the rest through
 * GreyLevel, so both paths must round and clip identically.
 */
#include "pixels/grey_map.h"

#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vt {

namespace {

template <bool kHalved>
void MapRow(const Single* v, size_t n, Single mn, Single scale, uint8_t* out) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 big = _mm_set1_ps(std::numeric_limits<Single>::max());
  const __m128 half = _mm_set1_ps(0.5f);
  // The factors StretchedValue derives for each value, computed once; regrouping the arithmetic
  // could change a rounding.
  const __m128 vmn = _mm_set1_ps(kHalved ? mn * 0.5f : mn);
  const __m128 vsc = _mm_set1_ps(kHalved ? scale * 2.0f : scale);
  const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps(255.0f);
  auto grey4 = [&](const Single* p) {
    __m128 x = _mm_loadu_ps(p);
    // False for infinities and NaN alike, so the mask below zeroes their product.
    __m128 fin = _mm_cmple_ps(_mm_and_ps(x, absMask), big);
    __m128 h = kHalved ? _mm_mul_ps(x, half) : x;
    __m128 g = _mm_and_ps(fin, _mm_mul_ps(_mm_sub_ps(h, vmn), vsc));
    g = _mm_max_ps(g, zero);  // NaN gives the second operand: 0
    g = _mm_min_ps(g, top);
    return _mm_cvtps_epi32(g);  // rounds half to even in the default mode
  };
  for (; i + 16 <= n; i += 16) {
    // Levels already lie in 0..255, so neither saturating pack alters them: with mn 0 and scale
    // 0.5, 5 gives 2.5, stored as 2.
    __m128i a = _mm_packs_epi32(grey4(v + i), grey4(v + i + 4));
    __m128i b = _mm_packs_epi32(grey4(v + i + 8), grey4(v + i + 12));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
  }
#endif
  // Takes the last n % 16 values, or the whole row without SSE2.
  for (; i < n; ++i) out[i] = GreyLevel(v[i], mn, scale, kHalved);
}

}  // namespace

void MapGreyRow(const Single* v, size_t n, Single mn, Single scale, uint8_t* out, bool halved) {
  if (halved)
    MapRow<true>(v, n, mn, scale, out);
  else
    MapRow<false>(v, n, mn, scale, out);
}

}  // namespace vt
