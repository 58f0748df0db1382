#include "enhance/ops/scaling16_vector.h"

#include <atomic>
#include <cmath>

#if defined(__x86_64__) && defined(__GNUC__)
#define VT_SCALE16_VECTOR 1
#include <immintrin.h>
#endif

namespace vt::scale16 {

namespace {

#if VT_SCALE16_VECTOR
bool ProcessorHasVectorForm() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
#else
bool ProcessorHasVectorForm() { return false; }
#endif

std::atomic<bool>& Enabled() {
  static std::atomic<bool> on{ProcessorHasVectorForm()};
  return on;
}

}  // namespace

bool VectorFormOn() { return Enabled().load(std::memory_order_relaxed); }

void SetVectorForm(bool on) { Enabled().store(on && ProcessorHasVectorForm(), std::memory_order_relaxed); }

#if VT_SCALE16_VECTOR

namespace {

#define VT_VECTOR_FN __attribute__((target("avx2,fma")))
#define VT_VECTOR_INLINE __attribute__((target("avx2,fma"), always_inline)) inline

// ln 2 in two parts: the first has 33 significant bits, so its product with
// a whole number below 2^20 is exact.
constexpr double kLn2High = 0x1.62e42feep-1;
constexpr double kLn2Low = 0x1.a39ef35793c76p-33;
constexpr double kInvLn2 = 0x1.71547652b82fep0;
// Adding it to a double below 2^51 in magnitude rounds to a whole number
// held in the low bits.
constexpr double kRoundShifter = 0x1.8p52;
// The bits of sqrt(1/2) in single precision: the logarithm splits t into
// 2^k z with z in [sqrt(1/2), sqrt(2)).
constexpr int kSqrtHalfSingleBits = 0x3f3504f3;
// The half-width of the bracket, relative to the value.
constexpr double kBracket = 0x1p-35;
// Runs of eight computed without looking for whole values after a run that
// held a fraction.
constexpr int kRunsWithoutLooking = 8;
// The values the bracket is worked out for: t within these (the logarithm
// from 1) and a gain within these, so that f(t) x G and its margin stay far
// from the ends of the double range (0 exactly for log 1).
constexpr float kSmallestT = 0x1p-40f;
constexpr float kLargestT = 0x1p20f;
constexpr double kSmallestGain = 0x1p-200;
constexpr double kLargestGain = 0x1p200;

// The split of positive normal singles t = 2^k z with z in [sqrt(1/2),
// sqrt(2)), on the single-precision bits, eight at a time.
struct Split {
  __m256 z;
  __m256i k;
};

VT_VECTOR_INLINE Split SplitOf(__m256 t) {
  const __m256i bits = _mm256_castps_si256(t);
  const __m256i k = _mm256_srai_epi32(_mm256_sub_epi32(bits, _mm256_set1_epi32(kSqrtHalfSingleBits)), 23);
  return {_mm256_castsi256_ps(_mm256_sub_epi32(bits, _mm256_slli_epi32(k, 23))), k};
}

// Natural logarithm of 2^k z from a split (four lanes), to within 2^-44 of
// its value: log = k ln 2 + 2 atanh(s), s = (z - 1) / (z + 1),
// |s| <= 0.1716, with the series of atanh to s^15.
VT_VECTOR_INLINE __m256d Log(__m128 zSingle, __m128i kWhole) {
  const __m256d z = _mm256_cvtps_pd(zSingle);
  const __m256d k = _mm256_cvtepi32_pd(kWhole);
  // z - 1 and z + 1 are exact for z of 24 significant bits.
  const __m256d f = _mm256_sub_pd(z, _mm256_set1_pd(1.0));
  const __m256d s = _mm256_div_pd(f, _mm256_add_pd(f, _mm256_set1_pd(2.0)));
  const __m256d w = _mm256_mul_pd(s, s);
  __m256d r = _mm256_set1_pd(1.0 / 15);
  r = _mm256_fmadd_pd(r, w, _mm256_set1_pd(1.0 / 13));
  r = _mm256_fmadd_pd(r, w, _mm256_set1_pd(1.0 / 11));
  r = _mm256_fmadd_pd(r, w, _mm256_set1_pd(1.0 / 9));
  r = _mm256_fmadd_pd(r, w, _mm256_set1_pd(1.0 / 7));
  r = _mm256_fmadd_pd(r, w, _mm256_set1_pd(1.0 / 5));
  r = _mm256_fmadd_pd(r, w, _mm256_set1_pd(1.0 / 3));
  r = _mm256_mul_pd(r, w);
  const __m256d s2 = _mm256_add_pd(s, s);
  const __m256d logZ = _mm256_fmadd_pd(s2, r, s2);
  return _mm256_fmadd_pd(k, _mm256_set1_pd(kLn2High), _mm256_fmadd_pd(k, _mm256_set1_pd(kLn2Low), logZ));
}

// e^u for |u| < 700, to within 2^-46 of its value: u = n ln 2 + r,
// |r| <= 0.35, e^r by its series to r^11 (the rest is below 2^-47).
VT_VECTOR_INLINE __m256d Exp(__m256d u) {
  const __m256d shifter = _mm256_set1_pd(kRoundShifter);
  const __m256d shiftedN = _mm256_fmadd_pd(u, _mm256_set1_pd(kInvLn2), shifter);
  const __m256d n = _mm256_sub_pd(shiftedN, shifter);
  __m256d r = _mm256_fnmadd_pd(n, _mm256_set1_pd(kLn2High), u);
  r = _mm256_fnmadd_pd(n, _mm256_set1_pd(kLn2Low), r);
  __m256d p = _mm256_set1_pd(1.0 / 39916800.0);  // 1/11!
  p = _mm256_fmadd_pd(p, r, _mm256_set1_pd(1.0 / 3628800.0));
  p = _mm256_fmadd_pd(p, r, _mm256_set1_pd(1.0 / 362880.0));
  p = _mm256_fmadd_pd(p, r, _mm256_set1_pd(1.0 / 40320.0));
  p = _mm256_fmadd_pd(p, r, _mm256_set1_pd(1.0 / 5040.0));
  p = _mm256_fmadd_pd(p, r, _mm256_set1_pd(1.0 / 720.0));
  p = _mm256_fmadd_pd(p, r, _mm256_set1_pd(1.0 / 120.0));
  p = _mm256_fmadd_pd(p, r, _mm256_set1_pd(1.0 / 24.0));
  p = _mm256_fmadd_pd(p, r, _mm256_set1_pd(1.0 / 6.0));
  p = _mm256_fmadd_pd(p, r, _mm256_set1_pd(0.5));
  p = _mm256_fmadd_pd(p, r, _mm256_set1_pd(1.0));
  p = _mm256_fmadd_pd(p, r, _mm256_set1_pd(1.0));
  // 2^n from n in the low bits of shiftedN.
  const __m256i nBits = _mm256_sub_epi64(_mm256_castpd_si256(shiftedN), _mm256_castpd_si256(shifter));
  const __m256i scale = _mm256_slli_epi64(_mm256_add_epi64(nBits, _mm256_set1_epi64x(1023)), 52);
  return _mm256_mul_pd(p, _mm256_castsi256_pd(scale));
}

// The cut at T and the one rounding to single, as the plain form takes
// them; the clip to 0..32767 follows on the single values. None of these
// steps ever decreases.
VT_VECTOR_INLINE __m128 CutAndRound(__m256d y, __m256d top) {
  return _mm256_cvtpd_ps(_mm256_blendv_pd(y, top, _mm256_cmp_pd(y, top, _CMP_GT_OQ)));
}

// 0 for negatives and not-a-number, 32767 above.
VT_VECTOR_INLINE __m256 Clip(__m256 r) {
  r = _mm256_and_ps(r, _mm256_cmp_ps(r, _mm256_setzero_ps(), _CMP_GE_OQ));
  const __m256 most = _mm256_set1_ps(32767.0f);
  return _mm256_blendv_ps(r, most, _mm256_cmp_ps(r, most, _CMP_GT_OQ));
}

struct Lanes {
  __m256d gain;
  __m256d top;
  __m256d exponent;
};

// Four results (before the clip) from four values of t and their split,
// and in *settled a bit for each lane whose result is certain.
template <int kType>
VT_VECTOR_INLINE __m128 FourResults(__m128 t, __m128 z, __m128i k, const Lanes& c, int* settled) {
  if constexpr (kType == 4 || kType == 5) {
    const __m256d d = _mm256_cvtps_pd(t);
    __m256d f = _mm256_mul_pd(d, d);
    if constexpr (kType == 5) f = _mm256_mul_pd(f, d);
    *settled = 0xf;
    return CutAndRound(_mm256_mul_pd(f, c.gain), c.top);
  } else {
    __m256d f;
    if constexpr (kType == 1) {
      f = Log(z, k);
    } else if constexpr (kType == 3) {
      f = _mm256_sqrt_pd(_mm256_cvtps_pd(t));
    } else {
      f = Exp(_mm256_mul_pd(c.exponent, Log(z, k)));
    }
    // y and both ends of its bracket are positive (or y = 0 exactly, for
    // log 1), so the cut is a plain minimum here.
    const __m256d y = _mm256_mul_pd(f, c.gain);
    const __m256d margin = _mm256_mul_pd(y, _mm256_set1_pd(kBracket));
    const __m128 low = _mm256_cvtpd_ps(_mm256_min_pd(_mm256_sub_pd(y, margin), c.top));
    const __m128 high = _mm256_cvtpd_ps(_mm256_min_pd(_mm256_add_pd(y, margin), c.top));
    *settled = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(low), _mm_castps_si128(high))));
    return low;
  }
}

template <int kType>
VT_VECTOR_FN void ShapedRange(const Single* src, Single* dst, int64_t n, const Scale16Plan& p, const Single* table,
                              PlainValue plain) {
  constexpr bool kBracketed = kType != 4 && kType != 5;
  const Lanes c{_mm256_set1_pd(p.gain), _mm256_set1_pd(p.top),
                _mm256_set1_pd(kType == 2 ? 0.33 : static_cast<double>(p.exponent))};
  const __m256 low16 = _mm256_set1_ps(p.low16);
  const __m256 zero = _mm256_setzero_ps();
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 wholeTop = _mm256_set1_ps(32767.0f);
  const __m256 smallestT = _mm256_set1_ps(kType == 1 ? 1.0f : kSmallestT);
  const __m256 largestT = _mm256_set1_ps(kLargestT);
  // The result of f(t) = 0: t below 1 for the logarithm, t = +0 for the
  // powers (0^e = +0 for e > 0).
  const __m128 zeroResult4 = CutAndRound(_mm256_setzero_pd(), c.top);
  const __m256 zeroResult = Clip(_mm256_set_m128(zeroResult4, zeroResult4));
  int untilWholeCheck = 1;
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256 v = _mm256_loadu_ps(src + i);
    if (table != nullptr && --untilWholeCheck <= 0) {
      // Whole values 0..32767 whose bits are those of the table's index
      // (-0 is not one of them). After a run with a fraction the next few
      // runs are computed without looking (the same bits either way), so
      // fractional data pay little for the look.
      const __m256i k = _mm256_cvttps_epi32(v);
      const __m256 same = _mm256_castsi256_ps(_mm256_cmpeq_epi32(
          _mm256_castps_si256(_mm256_cvtepi32_ps(k)), _mm256_castps_si256(v)));
      const __m256 inRange =
          _mm256_and_ps(_mm256_cmp_ps(v, zero, _CMP_GE_OQ), _mm256_cmp_ps(v, wholeTop, _CMP_LE_OQ));
      if (_mm256_movemask_ps(_mm256_and_ps(same, inRange)) == 0xff) {
        _mm256_storeu_ps(dst + i, _mm256_i32gather_ps(table, k, 4));
        untilWholeCheck = 1;
        continue;
      }
      untilWholeCheck = kRunsWithoutLooking;
    }
    __m256 t = _mm256_sub_ps(v, low16);
    t = _mm256_blendv_ps(t, zero, _mm256_cmp_ps(t, zero, _CMP_LT_OQ));
    __m256 zeroMask = zero;
    int inside = 0xff;
    if constexpr (kBracketed) {
      zeroMask = kType == 1 ? _mm256_cmp_ps(t, one, _CMP_NGE_UQ)
                            : _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_castps_si256(t), _mm256_setzero_si256()));
      const __m256 insideMask =
          _mm256_and_ps(_mm256_cmp_ps(t, smallestT, _CMP_GE_OQ), _mm256_cmp_ps(t, largestT, _CMP_LE_OQ));
      inside = _mm256_movemask_ps(insideMask);
      // Lanes outside work on 1 instead, so no lane meets tiny or huge
      // intermediate values (slow on some processors); their results are
      // replaced below.
      t = _mm256_blendv_ps(one, t, insideMask);
    }
    Split split{t, _mm256_setzero_si256()};
    if constexpr (kType == 1 || kType == 2 || kType == 6) split = SplitOf(t);
    int settledLow = 0;
    int settledHigh = 0;
    const __m128 resultLow = FourResults<kType>(_mm256_castps256_ps128(t), _mm256_castps256_ps128(split.z),
                                                _mm256_castsi256_si128(split.k), c, &settledLow);
    const __m128 resultHigh = FourResults<kType>(_mm256_extractf128_ps(t, 1), _mm256_extractf128_ps(split.z, 1),
                                                 _mm256_extracti128_si256(split.k, 1), c, &settledHigh);
    __m256 result = _mm256_set_m128(resultHigh, resultLow);
    result = Clip(result);
    int settled = settledLow | (settledHigh << 4);
    if constexpr (kBracketed) {
      result = _mm256_blendv_ps(result, zeroResult, zeroMask);
      settled = (settled & inside) | _mm256_movemask_ps(zeroMask);
    }
    if (settled == 0xff) {
      _mm256_storeu_ps(dst + i, result);
      continue;
    }
    alignas(32) Single values[8];
    _mm256_store_ps(values, v);
    _mm256_storeu_ps(dst + i, result);
    for (int j = 0; j < 8; ++j) {
      if (!((settled >> j) & 1)) dst[i + j] = plain(values[j], p);
    }
  }
  for (; i < n; ++i) dst[i] = plain(src[i], p);
}

}  // namespace

void VectorShapedRange(const Single* src, Single* dst, int64_t n, const Scale16Plan& p, const Single* table,
                       PlainValue plain) {
  const bool usual = p.gain >= kSmallestGain && p.gain <= kLargestGain && std::isfinite(p.top) &&
                     std::isfinite(p.low16);
  if (!usual && p.type != 4 && p.type != 5) {
    for (int64_t i = 0; i < n; ++i) dst[i] = plain(src[i], p);
    return;
  }
  switch (p.type) {
    case 1: ShapedRange<1>(src, dst, n, p, table, plain); break;
    case 2: ShapedRange<2>(src, dst, n, p, table, plain); break;
    case 3: ShapedRange<3>(src, dst, n, p, table, plain); break;
    case 4: ShapedRange<4>(src, dst, n, p, table, plain); break;
    case 5: ShapedRange<5>(src, dst, n, p, table, plain); break;
    default: ShapedRange<6>(src, dst, n, p, table, plain); break;
  }
}

#else

void VectorShapedRange(const Single* src, Single* dst, int64_t n, const Scale16Plan& p, const Single*,
                       PlainValue plain) {
  for (int64_t i = 0; i < n; ++i) dst[i] = plain(src[i], p);
}

#endif

}  // namespace vt::scale16
