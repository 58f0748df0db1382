#include "processor/ops/deconv_kernels.h"

#include <cmath>
#include <cstring>

#include "processor/ops/deconv.h"

// Each pixel's sums are taken in exactly the order and precision of the
// plain rules; SIMD only ever puts neighbouring pixels side by side.
//
// The Standard weight sin(b x 1.57 / D) is worked out with a polynomial in
// SIMD and a bracket around it: the polynomial is within kSinBracket of the
// library's sin for every argument it is used on, and the new value is a
// monotone function of the weight, so when both ends of the bracket give
// the same new value, the library's sin would give it too. Only where the
// two ends differ (rare) is the library's sin called.

// An AVX2 clone and a default clone of each SIMD routine, chosen once at
// load time; both compute exactly the same values. Left out under the
// thread sanitizer, whose runtime is not ready when the chooser runs.
#if defined(__SANITIZE_THREAD__)
#define VT_NO_CLONES 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VT_NO_CLONES 1
#endif
#endif
#if defined(__x86_64__) && defined(__has_attribute) && !defined(VT_NO_CLONES)
#if __has_attribute(target_clones)
#define VT_SIMD_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef VT_SIMD_CLONES
#define VT_SIMD_CLONES
#endif

#if defined(__GNUC__)
#define VT_INLINE inline __attribute__((always_inline))
#define VT_RESTRICT __restrict__
#else
#define VT_INLINE inline
#define VT_RESTRICT
#endif

namespace vt {

namespace deconv_detail {

namespace {
constexpr double kSinPolyLimit = 1.6;  // |t| up to which the polynomial holds
double g_sinBracket = kSinBracket;     // widened only by tests
}  // namespace

double CurrentSinBracket() { return g_sinBracket; }

// --- SIMD types -----------------------------------------------------------
// Vectors of the compiler (GCC and Clang vector extensions): lane-wise IEEE
// arithmetic, exactly what the scalar code does for each pixel; the default
// clone splits the 32-byte vectors into two SSE halves. No function takes
// or returns one by value, so the calling convention never depends on the
// clone.
typedef float VF __attribute__((vector_size(32)));
typedef float V4F __attribute__((vector_size(16)));
typedef double VD __attribute__((vector_size(32)));
constexpr Long kAcc = kBlock / kVF;

VT_INLINE void LoadVF(VF& v, const float* p) { std::memcpy(&v, p, sizeof v); }
VT_INLINE void StoreVF(float* p, const VF& v) { std::memcpy(p, &v, sizeof v); }
VT_INLINE void SplatVF(VF& v, float x) { v = VF{x, x, x, x, x, x, x, x}; }
VT_INLINE void SplatVD(VD& v, double x) { v = VD{x, x, x, x}; }

// --- the blur's two kernels -------------------------------------------------
// A block of kBlock pixels keeps its kAcc sums in registers over all taps.

// gs holds every kernel value g(i) eight times over (gs[8i..8i+7]), so the
// kernels load a ready vector instead of building one per tap.

// h(x) = sum over i of ext(x + i) x g(i), i in order, for x in [0, n), n a
// multiple of kBlock. ext holds the row with R replicated values before it.
VT_SIMD_CLONES void RowKernel(const float* VT_RESTRICT ext, float* VT_RESTRICT out, Long n,
                              const float* VT_RESTRICT gs, Long taps) {
  for (Long xb = 0; xb < n; xb += kBlock) {
    VF acc[kAcc] = {};
    for (Long i = 0; i < taps; ++i) {
      VF gi;
      LoadVF(gi, gs + i * kVF);
      const float* e = ext + xb + i;
#pragma GCC unroll 8
      for (Long j = 0; j < kAcc; ++j) {
        VF v;
        LoadVF(v, e + j * kVF);
        acc[j] = acc[j] + v * gi;
      }
    }
#pragma GCC unroll 8
    for (Long j = 0; j < kAcc; ++j) StoreVF(out + xb + j * kVF, acc[j]);
  }
}

// v(x) = (sum over i of rows[i][x] x g(i)) / e, clipped to 0..255 if asked,
// for x in [x0, x1), a multiple of kBlock long.
VT_SIMD_CLONES void ColKernel(const float* const* rows, Long taps, const float* VT_RESTRICT gs, float e, bool clip,
                              Long x0, Long x1, float* VT_RESTRICT out) {
  VF ev, top;
  SplatVF(ev, e);
  SplatVF(top, 255.0f);
  const VF zero = VF{};
  for (Long xb = x0; xb < x1; xb += kBlock) {
    VF acc[kAcc] = {};
    for (Long i = 0; i < taps; ++i) {
      VF gi;
      LoadVF(gi, gs + i * kVF);
      const float* r = rows[i] + xb;
#pragma GCC unroll 8
      for (Long j = 0; j < kAcc; ++j) {
        VF v;
        LoadVF(v, r + j * kVF);
        acc[j] = acc[j] + v * gi;
      }
    }
#pragma GCC unroll 8
    for (Long j = 0; j < kAcc; ++j) {
      VF v = acc[j] / ev;
      if (clip) {
        v = v < zero ? zero : v;
        v = v > top ? top : v;
      }
      StoreVF(out + xb + j * kVF, v);
    }
  }
}

// Largest value above 0 of v[0..n), 0 when none is: the same value whatever
// the order, as only strict comparisons are made.
VT_SIMD_CLONES float MaxAboveZero(const float* VT_RESTRICT v, Long n) {
  float m[kBlock] = {};
  Long x = 0;
  for (; x + kBlock <= n; x += kBlock)
    for (Long k = 0; k < kBlock; ++k) m[k] = v[x + k] > m[k] ? v[x + k] : m[k];
  float best = 0.0f;
  for (; x < n; ++x)
    if (v[x] > best) best = v[x];
  for (Long k = 0; k < kBlock; ++k)
    if (m[k] > best) best = m[k];
  return best;
}

// Row conversions for the 8-bit block, n a multiple of kBlock (plain loops
// the compiler vectorises).
VT_SIMD_CLONES void BytesToFloats(const uint8_t* VT_RESTRICT p, float* VT_RESTRICT f, Long n) {
  for (Long x = 0; x < n; x += kBlock)
    for (Long k = 0; k < kBlock; ++k) f[x + k] = static_cast<float>(p[x + k]);
}
VT_SIMD_CLONES void FloatsToBytes(const float* VT_RESTRICT f, uint8_t* VT_RESTRICT p, Long n) {
  for (Long x = 0; x < n; x += kBlock)
    for (Long k = 0; k < kBlock; ++k) p[x + k] = static_cast<uint8_t>(static_cast<int32_t>(f[x + k]));
}

// --- the update --------------------------------------------------------------
// Per pixel: r = O - b; E += r x r; Standard: v = r x w + value with
// w = sin(b x 1.57 / D) in double; Deep-Sky: r below 0 becomes 0 and
// v = value + r; v clipped to 0..max; for 8-bit data (kRound) rounded half
// to even. Values are Singles here (8-bit values are whole numbers, held
// exactly); Deep-Sky takes 8 pixels at a time, Standard 16 (four groups of
// four, each four doubles wide).

// Taylor series of sin up to t^21: for |t| <= 1.6 the remainder is below
// 2e-18 and the evaluation in double adds a few units in the last place,
// far inside kSinBracket (5.7e-14) even together with the library's error.
constexpr double Factorial(int n) {
  double f = 1;
  for (int i = 2; i <= n; ++i) f *= i;
  return f;
}
// kSinC[m] is the coefficient of t^(2m+3): -1/3!, 1/5!, ..., 1/21!.
constexpr double kSinC[10] = {-1 / Factorial(3),  1 / Factorial(5),  -1 / Factorial(7), 1 / Factorial(9),
                              -1 / Factorial(11), 1 / Factorial(13), -1 / Factorial(15), 1 / Factorial(17),
                              -1 / Factorial(19), 1 / Factorial(21)};

VT_INLINE void SinPolyVD(const VD& t, VD& p) {
  const VD z = t * t;
  VD q = {kSinC[9], kSinC[9], kSinC[9], kSinC[9]};
#pragma GCC unroll 9
  for (int m = 8; m >= 0; --m) {
    const VD c = {kSinC[m], kSinC[m], kSinC[m], kSinC[m]};
    q = q * z + c;
  }
  p = t + (t * z) * q;
}

template <bool kRound>
constexpr float kMaxValue = kRound ? 255.0f : 32767.0f;

VT_INLINE void SplatV4F(V4F& v, float x) { v = V4F{x, x, x, x}; }
VT_INLINE void Splat(VF& v, float x) { SplatVF(v, x); }
VT_INLINE void Splat(V4F& v, float x) { SplatV4F(v, x); }

// v below 0 becomes 0, above max becomes max (as the scalar rule: a NaN or
// a -0 goes through unchanged), in every lane of a VF or a V4F.
template <class V>
VT_INLINE void ClipLanes(V& v, float max) {
  const V zero = V{};
  V top;
  Splat(top, max);
  v = v < zero ? zero : v;
  v = v > top ? top : v;
}

// Halves to even for 0..255: v + 2^23 - 2^23 in the default rounding mode.
template <class V>
VT_INLINE void RoundLanes(V& v) {
  V big;
  Splat(big, 8388608.0f);
  v = (v + big) - big;
}

// The new value of one pixel from its weight, as the plain rules have it.
template <bool kRound>
VT_INLINE float FinishOne(float r, double w, float value) {
  float v = static_cast<float>(r * w + value);
  if (v < 0.0f) v = 0.0f;
  if (v > kMaxValue<kRound>) v = kMaxValue<kRound>;
  return kRound ? std::nearbyint(v) : v;
}

typedef int32_t V4I __attribute__((vector_size(16)));
constexpr Long kV4 = 4;

VT_INLINE void LoadV4F(V4F& v, const float* p) { std::memcpy(&v, p, sizeof v); }
VT_INLINE void StoreV4F(float* p, const V4F& v) { std::memcpy(p, &v, sizeof v); }

// Standard rule on 16 pixels, as four groups of 4 side by side (so the
// polynomial's chains of operations overlap); returns how many pixels
// needed the library's sin. D is 255 or the pass's largest blurred value;
// D == 0 gives weight 0. The weight is the polynomial p, taken as p - eps
// and p + eps: where both give the same new value, the library's sin
// (within eps of p) gives it too.
constexpr Long kGroups = 4;
static_assert(kStdPixels == kGroups * kV4);

// Values every group of a row uses, made once per row.
struct StdConst {
  double D;
  VD Dv, eps;
  V4F Df, negDf;
};

template <bool kRound>
VT_INLINE int32_t StandardGroup(const float* b, const float* O, const float* cur, float* out, float* sq,
                                const StdConst& k) {
  const double D = k.D;
  V4F bf[kGroups], rf[kGroups];
  VD rd[kGroups], cd[kGroups];
#pragma GCC unroll 4
  for (Long j = 0; j < kGroups; ++j) {
    V4F of, cf;
    LoadV4F(bf[j], b + j * kV4);
    LoadV4F(of, O + j * kV4);
    LoadV4F(cf, cur + j * kV4);
    rf[j] = of - bf[j];
    StoreV4F(sq + j * kV4, rf[j] * rf[j]);
    rd[j] = __builtin_convertvector(rf[j], VD);
    cd[j] = __builtin_convertvector(cf, VD);
  }
  const VD zero = VD{};
  if (D == 0.0) {
#pragma GCC unroll 4
    for (Long j = 0; j < kGroups; ++j) {
      V4F v = __builtin_convertvector(rd[j] * zero + cd[j], V4F);
      ClipLanes(v, kMaxValue<kRound>);
      if (kRound) RoundLanes(v);
      StoreV4F(out + j * kV4, v);
    }
    return 0;
  }
  const VD& Dv = k.Dv;
  const VD& eps = k.eps;
  VD t[kGroups], z[kGroups], q[kGroups];
#pragma GCC unroll 4
  for (Long j = 0; j < kGroups; ++j) {
    t[j] = (__builtin_convertvector(bf[j], VD) * 1.57) / Dv;
    z[j] = t[j] * t[j];
    q[j] = VD{kSinC[9], kSinC[9], kSinC[9], kSinC[9]};
  }
#pragma GCC unroll 9
  for (int m = 8; m >= 0; --m) {
    const VD c = {kSinC[m], kSinC[m], kSinC[m], kSinC[m]};
#pragma GCC unroll 4
    for (Long j = 0; j < kGroups; ++j) q[j] = q[j] * z[j] + c;
  }
  const V4F& Df = k.Df;
  const V4F& negDf = k.negDf;
  V4I bad[kGroups];
#pragma GCC unroll 4
  for (Long j = 0; j < kGroups; ++j) {
    // The same evaluation as SinPolyVD.
    const VD p = t[j] + (t[j] * z[j]) * q[j];
    // sin(+-0) is exactly +-0: no bracket there (black areas are common).
    const VD wl = t[j] == zero ? t[j] : p - eps;
    const VD wh = t[j] == zero ? t[j] : p + eps;
    const V4F fl = __builtin_convertvector(rd[j] * wl + cd[j], V4F);
    const V4F fh = __builtin_convertvector(rd[j] * wh + cd[j], V4F);
    V4F vl = fl, vh = fh;
    ClipLanes(vl, kMaxValue<kRound>);
    ClipLanes(vh, kMaxValue<kRound>);
    // The polynomial holds where |b| <= D (then |t| <= 1.57 and a little).
    bad[j] = ~((bf[j] <= Df) & (bf[j] >= negDf));
    if (kRound) {
      RoundLanes(vl);
      RoundLanes(vh);
      bad[j] |= vl != vh;
    } else {
      V4I ul, uh;
      std::memcpy(&ul, &vl, sizeof ul);
      std::memcpy(&uh, &vh, sizeof uh);
      const V4F fz = V4F{};
      // A zero is trusted only when both ends were clipped up from strict
      // negatives (then every weight between gives +0, never -0).
      bad[j] |= (ul != uh) | ((vl == fz) & ~((fl < fz) & (fh < fz)));
    }
    StoreV4F(out + j * kV4, vl);
  }
  const V4I any = (bad[0] | bad[1]) | (bad[2] | bad[3]);
  uint64_t w[2];
  std::memcpy(w, &any, sizeof w);
  if ((w[0] | w[1]) == 0) return 0;
  int32_t lanes[kStdPixels], calls = 0;
  float bs[kStdPixels], rs[kStdPixels];
  std::memcpy(lanes, bad, sizeof lanes);
  std::memcpy(bs, bf, sizeof bs);
  std::memcpy(rs, rf, sizeof rs);
  for (Long k = 0; k < kStdPixels; ++k)
    if (lanes[k]) {
      const double tk = (static_cast<double>(bs[k]) * 1.57) / D;
      out[k] = FinishOne<kRound>(rs[k], std::sin(tk), cur[k]);
      ++calls;
    }
  return calls;
}

template <bool kRound>
VT_INLINE void DeepSkyGroup(const float* b, const float* O, const float* cur, float* out, float* sq) {
  VF bf, of, cf;
  LoadVF(bf, b);
  LoadVF(of, O);
  LoadVF(cf, cur);
  const VF zero = VF{};
  VF rf = of - bf;
  rf = rf < zero ? zero : rf;
  StoreVF(sq, rf * rf);
  VF v = cf + rf;
  ClipLanes(v, kMaxValue<kRound>);
  if (kRound) RoundLanes(v);
  StoreVF(out, v);
}

// The update of n pixels of a row, n a multiple of 16 (the rows are padded).
// Returns how many pixels needed the library's sin.
template <bool kRound>
VT_INLINE int64_t UpdateRowT(const float* b, const float* O, const float* cur, float* out, float* sq, Long n,
                             bool standard, double D, double bracket) {
  int64_t calls = 0;
  if (standard) {
    StdConst k;
    k.D = D;
    SplatVD(k.Dv, D);
    SplatVD(k.eps, bracket);
    SplatV4F(k.Df, static_cast<float>(D));
    SplatV4F(k.negDf, -static_cast<float>(D));
    for (Long x = 0; x < n; x += kStdPixels)
      calls += StandardGroup<kRound>(b + x, O + x, cur + x, out + x, sq + x, k);
  } else {
    for (Long x = 0; x < n; x += kVF) DeepSkyGroup<kRound>(b + x, O + x, cur + x, out + x, sq + x);
  }
  return calls;
}

// 8-bit values: limited to 0..255 and rounded.
VT_SIMD_CLONES int64_t UpdateRow8(const float* b, const float* O, const float* cur, float* out, float* sq, Long n,
                                  bool standard, double D, double bracket) {
  return UpdateRowT<true>(b, O, cur, out, sq, n, standard, D, bracket);
}
// Full-depth values: limited to 0..32767, not rounded.
VT_SIMD_CLONES int64_t UpdateRow16(const float* b, const float* O, const float* cur, float* out, float* sq, Long n,
                                   bool standard, double D, double bracket) {
  return UpdateRowT<false>(b, O, cur, out, sq, n, standard, D, bracket);
}

// sq = (O - b)^2 for n values, n a multiple of 8: the Standard rule's
// squared residuals, which do not depend on the weight.
VT_SIMD_CLONES void ResidualSquares(const float* VT_RESTRICT b, const float* VT_RESTRICT O, float* VT_RESTRICT sq,
                                    Long n) {
  for (Long x = 0; x < n; x += kVF) {
    VF bf, of;
    LoadVF(bf, b + x);
    LoadVF(of, O + x);
    const VF r = of - bf;
    StoreVF(sq + x, r * r);
  }
}

// E + s[0] + s[1] + ... + s[n-1], one addition after the other in single
// precision. The values were just written by other cores; fetching them
// ahead keeps the chain of additions from waiting on each cache line.
Single SumRow(Single E, const float* s, Long n) {
  constexpr Long kAhead = 1536;  // floats
  Long x = 0;
  for (; x + 16 <= n; x += 16) {
    __builtin_prefetch(s + x + kAhead);
    for (Long k = 0; k < 16; ++k) E = E + s[x + k];
  }
  for (; x < n; ++x) E = E + s[x];
  return E;
}


double SinPolynomial(double t) {
  VD tv, pv;
  SplatVD(tv, t);
  SinPolyVD(tv, pv);
  double p[4];
  std::memcpy(p, &pv, sizeof p);
  return p[0];
}
double SinBracket() { return kSinBracket; }
double SetSinBracketForTests(double bracket) {
  const double old = g_sinBracket;
  g_sinBracket = bracket;
  return old;
}
double SinPolynomialLimit() { return kSinPolyLimit; }

}  // namespace deconv_detail

// --- the Gaussian kernel -------------------------------------------------------

GaussKernel MakeGaussKernel(Single radius) {
  GaussKernel k;
  k.sigma = static_cast<Single>(radius * 0.8493218);
  k.R = static_cast<Long>(std::floor(3.0 * k.sigma)) + 1;
  const Single K = static_cast<Single>(1.0 / (k.sigma * 2.506628));
  const Single P = static_cast<Single>(1.0 / (2.0 * k.sigma * k.sigma));
  k.g.resize(static_cast<size_t>(2 * k.R + 1));
  for (Long i = -k.R; i <= k.R; ++i)
    k.g[static_cast<size_t>(i + k.R)] = static_cast<Single>(K * std::exp(-static_cast<double>(P) * i * i));
  Single T = 0;
  for (Single v : k.g) T = T + v;
  k.e = T * T;
  return k;
}

}  // namespace vt
