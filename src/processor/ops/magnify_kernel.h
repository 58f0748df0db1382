// The enlargement kernels shared by the 8-bit block and the full-depth data.
// Rows are handed in the order the caller stores them: the 8-bit block
// bottom row first, the full-depth data top row first. In both, source row
// k owns the enlarged rows m k .. m k + m - 1 and the rows after the last
// source row repeat it, so the same arithmetic serves both.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "pixels/parallel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The inner loops below are written to vectorise; let GCC do so at -O2 too.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("tree-vectorize", "vect-cost-model=dynamic")
#endif

namespace vt::ops_detail {

// A single-precision value clipped to 0..255 and rounded half to even, as
// ClipToByte does: adding and taking away 2^23 rounds a value in 0..255 to
// the nearest whole number, halves to even, in the default rounding mode,
// and unlike std::nearbyint it vectorises.
// (Function objects rather than functions, so the loops inline them.)
struct StoreByteFn {
  uint8_t operator()(float v) const {
    v = v > 255.0f ? 255.0f : v;
    v = v < 0.0f ? 0.0f : v;
    const float r = (v + 8388608.0f) - 8388608.0f;
    return static_cast<uint8_t>(static_cast<int32_t>(r));
  }
};
inline constexpr StoreByteFn StoreByte{};

// A full-depth value kept as it is, but never below 0.
struct StoreNonNegativeFn {
  float operator()(float v) const { return v < 0.0f ? 0.0f : v; }
};
inline constexpr StoreNonNegativeFn StoreNonNegative{};

// Horizontal pass over one source row of W values: h[m x] = value(x) and,
// between neighbouring source columns X and X + m, h[X + b] = value(X) +
// d x b / m with d = value(X + m) - value(X), all in single precision.
// Writes h[0 .. m (W - 1)]; work holds 2 W floats of scratch. The values
// are computed four source columns at a time for each b and then put in
// place, which gives the same numbers as the column-by-column rule.
template <int M, class SrcT>
inline void HorizontalPass(const SrcT* src, int64_t W, int mRun, float* h, float* work) {
  const int m = M ? M : mRun;
  const float fm = static_cast<float>(m);
  float* v = work;
  float* d = work + W;
  for (int64_t x = 0; x < W; ++x) v[x] = static_cast<float>(src[x]);
  for (int64_t x = 0; x + 1 < W; ++x) d[x] = v[x + 1] - v[x];
  for (int64_t x = 0; x < W; ++x) h[x * m] = v[x];
  for (int b = 1; b < m; ++b) {
    const float fb = static_cast<float>(b);
    int64_t x = 0;
#if defined(__SSE2__)
    const __m128 vb = _mm_set1_ps(fb);
    const __m128 vm = _mm_set1_ps(fm);
    const __m128 inv = _mm_set1_ps(1.0f / fm);
    const bool exactInverse = (m == 2 || m == 4);  // see StretchValues
    for (; x + 4 < W; x += 4) {
      const __m128 a = _mm_loadu_ps(v + x);
      const __m128 t = _mm_mul_ps(_mm_loadu_ps(d + x), vb);
      const __m128 r = _mm_add_ps(a, exactInverse ? _mm_mul_ps(t, inv) : _mm_div_ps(t, vm));
      if (m == 2) {
        // b = 1 of factor 2: interleave with the source values.
        _mm_storeu_ps(h + 2 * x, _mm_unpacklo_ps(a, r));
        _mm_storeu_ps(h + 2 * x + 4, _mm_unpackhi_ps(a, r));
      } else {
        alignas(16) float lane[4];
        _mm_store_ps(lane, r);
        h[x * m + b] = lane[0];
        h[(x + 1) * m + b] = lane[1];
        h[(x + 2) * m + b] = lane[2];
        h[(x + 3) * m + b] = lane[3];
      }
    }
#endif
    for (; x + 1 < W; ++x) h[x * m + b] = v[x] + (d[x] * fb) / fm;
  }
}

#if defined(__SSE2__)
// Four values of the stretch, h0 + d x b / m, in the order of operations of
// the scalar rule (h0 itself when plain, for the source rows). Division by
// 1, 2 or 4 is done as a multiplication by 1, 1/2 or 1/4, which gives the
// same correctly rounded quotient.
inline __m128 StretchValues(const float* h0, const float* h1, __m128 fb, __m128 fm, __m128 inv,
                            bool exactInverse, bool plain) {
  const __m128 a = _mm_loadu_ps(h0);
  if (plain) return a;
  const __m128 t = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(h1), a), fb);
  return _mm_add_ps(a, exactInverse ? _mm_mul_ps(t, inv) : _mm_div_ps(t, fm));
}
// ByteStore on four values: max(0, min(255, v)) with the operands placed so
// that they pick exactly what the scalar comparisons pick, then the 2^23
// rounding, then the whole numbers.
inline __m128i ByteStore4(__m128 v) {
  const __m128 big = _mm_set1_ps(8388608.0f);
  v = _mm_max_ps(_mm_setzero_ps(), _mm_min_ps(_mm_set1_ps(255.0f), v));
  return _mm_cvttps_epi32(_mm_sub_ps(_mm_add_ps(v, big), big));
}
#endif

// One enlarged row b (0..m-1) of the stretch between two horizontally
// interpolated source rows h0 (first) and h1 (next): columns 0..n-1 are
// h0 + d x b / m with d = h1 - h0 (h0 itself for b = 0), each passed
// through store; the columns n..Wd-1 repeat column n - 1.
template <class OutT, class Store>
inline void VerticalRow(const float* h0, const float* h1, int b, int m, int64_t n, int64_t Wd,
                        OutT* out, Store store) {
  const float fb = static_cast<float>(b);
  const float fm = static_cast<float>(m);
  const bool plain = (b == 0);
  int64_t c = 0;
#if defined(__SSE2__)
  const __m128 vb = _mm_set1_ps(fb);
  const __m128 vm = _mm_set1_ps(fm);
  const __m128 inv = _mm_set1_ps(1.0f / fm);
  const bool exactInverse = (m == 1 || m == 2 || m == 4);
  if constexpr (std::is_same_v<OutT, uint8_t>) {
    for (; c + 16 <= n; c += 16) {
      const __m128i q0 = ByteStore4(StretchValues(h0 + c, h1 + c, vb, vm, inv, exactInverse, plain));
      const __m128i q1 = ByteStore4(StretchValues(h0 + c + 4, h1 + c + 4, vb, vm, inv, exactInverse, plain));
      const __m128i q2 = ByteStore4(StretchValues(h0 + c + 8, h1 + c + 8, vb, vm, inv, exactInverse, plain));
      const __m128i q3 = ByteStore4(StretchValues(h0 + c + 12, h1 + c + 12, vb, vm, inv, exactInverse, plain));
      const __m128i w = _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, q3));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c), w);
    }
  } else if constexpr (std::is_same_v<OutT, float> && std::is_same_v<Store, StoreNonNegativeFn>) {
    for (; c + 4 <= n; c += 4) {
      const __m128 v = StretchValues(h0 + c, h1 + c, vb, vm, inv, exactInverse, plain);
      _mm_storeu_ps(out + c, _mm_max_ps(_mm_setzero_ps(), v));  // 0 > v ? 0 : v
    }
  }
#endif
  if (plain) {
    for (; c < n; ++c) out[c] = store(h0[c]);
  } else {
    for (; c < n; ++c) {
      const float d = h1[c] - h0[c];
      out[c] = store(h0[c] + (d * fb) / fm);
    }
  }
  const OutT last = out[n - 1];
  for (c = n; c < Wd; ++c) out[c] = last;
}

// Interpolating enlargement of W x H source values (W, H >= 1) by m.
// srcRow(k) gives source row k in storage order; outRow(Y) the enlarged row
// Y, m W values. Source row k owns the enlarged rows m k .. m k + m - 1; the
// rows after the last source row repeat it. The pad values after each
// enlarged row are set to zero in the same pass, so a reused result needs
// no separate clearing on one thread.
template <int M, class OutT, class SrcRow, class OutRow, class Store>
void Interpolate(int64_t W, int64_t H, int mRun, SrcRow srcRow, OutRow outRow, Store store,
                 int64_t pad = 0) {
  const int m = M ? M : mRun;
  const int64_t Wd = W * m;
  const int64_t n = Wd - m + 1;  // columns up to the last source column
  ParallelFor(H, RowsFor(Wd * m * static_cast<int64_t>(sizeof(OutT)), int64_t{1} << 17),
              [&](int64_t k0, int64_t k1) {
    std::vector<float> buf(static_cast<size_t>(2 * n + 2 * W));
    float* h0 = buf.data();
    float* h1 = h0 + n;
    float* work = h1 + n;
    HorizontalPass<M>(srcRow(k0), W, m, h0, work);
    for (int64_t k = k0; k < k1; ++k) {
      if (k + 1 < H) {
        HorizontalPass<M>(srcRow(k + 1), W, m, h1, work);
        for (int b = 0; b < m; ++b) {
          OutT* row = outRow(k * m + b);
          VerticalRow(h0, h1, b, m, n, Wd, row, store);
          std::fill(row + Wd, row + Wd + pad, OutT{});
        }
        std::swap(h0, h1);
      } else {
        OutT* top = outRow(k * m);
        VerticalRow(h0, h0, 0, m, n, Wd, top, store);
        std::fill(top + Wd, top + Wd + pad, OutT{});
        for (int b = 1; b < m; ++b)
          std::memcpy(outRow(k * m + b), top, static_cast<size_t>(Wd + pad) * sizeof(OutT));
      }
    }
  });
}

// Repeating enlargement: enlarged row m k + c, column m x + b = source row k,
// column x. Row order does not matter here, as each source row fills whole
// m x m squares. The pad values after each enlarged row are zeroed here too
// (see Interpolate).
template <int M, class T, class SrcRow, class OutRow>
void Replicate(int64_t W, int64_t H, int mRun, SrcRow srcRow, OutRow outRow, int64_t pad = 0) {
  const int m = M ? M : mRun;
  const int64_t Wd = W * m;
  ParallelFor(H, RowsFor(Wd * m * static_cast<int64_t>(sizeof(T)), int64_t{1} << 17),
              [&](int64_t k0, int64_t k1) {
    for (int64_t k = k0; k < k1; ++k) {
      const T* s = srcRow(k);
      T* first = outRow(k * m);
      for (int64_t x = 0; x < W; ++x)
        for (int b = 0; b < m; ++b) first[x * m + b] = s[x];
      std::fill(first + Wd, first + Wd + pad, T{});
      for (int c = 1; c < m; ++c)
        std::memcpy(outRow(k * m + c), first, static_cast<size_t>(Wd + pad) * sizeof(T));
    }
  });
}

// Calls f(std::integral_constant<int, M>) with M = m for the common factors
// 1..6 (so the inner loops know their length) and M = 0 otherwise.
template <class F>
void DispatchFactor(int m, F&& f) {
  switch (m) {
    case 1: f(std::integral_constant<int, 1>{}); break;
    case 2: f(std::integral_constant<int, 2>{}); break;
    case 3: f(std::integral_constant<int, 3>{}); break;
    case 4: f(std::integral_constant<int, 4>{}); break;
    case 5: f(std::integral_constant<int, 5>{}); break;
    case 6: f(std::integral_constant<int, 6>{}); break;
    default: f(std::integral_constant<int, 0>{}); break;
  }
}

}  // namespace vt::ops_detail

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif
