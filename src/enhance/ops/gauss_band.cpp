#include "enhance/ops/gauss_band.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

// Vectors of the compiler (GCC and Clang vector extensions): lane-wise IEEE
// arithmetic, exactly what a scalar loop does for each pixel. The kernel
// bodies are templates forced inline into plain functions built for each
// instruction set; no function takes or returns a vector by value, so the
// calling convention never depends on the clone.
#if defined(__x86_64__) && defined(__GNUC__)
#define VT_GAUSS_X86 1
#define VT_GAUSS_AVX2 __attribute__((target("avx2")))
#define VT_GAUSS_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq")))
#endif
#if defined(__GNUC__)
#define VT_GAUSS_INLINE inline __attribute__((always_inline))
#else
#define VT_GAUSS_INLINE inline
#endif

namespace vt::gauss_detail {

namespace {

constexpr int kAcc = 8;        // vectors of one block: the sums a block keeps in registers
constexpr Long kLanesMax = 16;  // floats of one weight in the weight table

template <int L>
struct Vec;
template <>
struct Vec<4> {
  typedef float F __attribute__((vector_size(16)));
};
template <>
struct Vec<8> {
  typedef float F __attribute__((vector_size(32)));
};
template <>
struct Vec<16> {
  typedef float F __attribute__((vector_size(64)));
};

template <class V>
VT_GAUSS_INLINE void Load(V& v, const void* p) {
  std::memcpy(&v, p, sizeof v);
}
template <class V>
VT_GAUSS_INLINE void Store(void* p, const V& v) {
  std::memcpy(p, &v, sizeof v);
}
// Every sum below starts with its first product: the reference adds it to
// 0, which gives the product itself, as the products of these non-negative
// values and weights are never -0.
//
// A block keeps its kAcc sums in registers over all taps; each tap's weight
// is read once a block as a ready vector (gs holds weight i in the kLanesMax
// floats from gs + i x kLanesMax) and serves the block's kAcc vectors. The
// empty asm makes the weights' address new in every block, so the compiler
// does not hold all 2h + 1 weights in registers across blocks and push the
// sums out to memory instead.
template <class P>
VT_GAUSS_INLINE const P* Fresh(const P* p) {
#if defined(__GNUC__)
  asm("" : "+r"(p));
#endif
  return p;
}

// out(x) = sum over i of ext(x + i) x g(i), i = 0..taps - 1 in order, for x
// in [0, n), n a multiple of the block. T > 0 fixes the taps at compile time.
//
// ext comes twice, a at a 64-byte boundary and b (the same values) 32 bytes
// past one: a 32-byte load that would straddle two cache lines in one lies
// within a line in the other, and a straddling load costs the processor
// twice. For 8 lanes, vector j of tap i reads b where (8j + i) mod 16 lies in
// 9..15 (at 8 either copy serves); the other widths read a only (a 64-byte
// load off a line's start straddles in either).
template <int L, int T>
VT_GAUSS_INLINE void RowPassBody(const float* __restrict__ a, const float* __restrict__ b, float* __restrict__ out,
                                 Long n, const float* gs, Long taps) {
  typedef typename Vec<L>::F F;
  if (T > 0) taps = T;
  for (Long xb = 0; xb < n; xb += kAcc * L) {
    const float* gb = Fresh(gs);
    F acc[kAcc], w;
    Load(w, gb);
#pragma GCC unroll 8
    for (int j = 0; j < kAcc; ++j) {
      F v;
      Load(v, a + xb + j * L);
      acc[j] = v * w;
    }
#pragma GCC unroll 1
    for (Long i = 1; i < taps; ++i) {
      Load(w, gb + i * kLanesMax);
      const float* even = a + xb + i;  // vectors j = 0, 2, ...
      const float* odd = a + xb + i;   // vectors j = 1, 3, ...
      if (L == 8) {
        const Long m = i & 15;
        if (m > 8) even = b + xb + i;
        if (m < 8) odd = b + xb + i;
      }
#pragma GCC unroll 8
      for (int j = 0; j < kAcc; ++j) {
        F v;
        Load(v, (j & 1 ? odd : even) + j * L);
        acc[j] = acc[j] + v * w;
      }
    }
#pragma GCC unroll 8
    for (int j = 0; j < kAcc; ++j) Store(out + xb + j * L, acc[j]);
  }
}

// The bytes of a block: each sum divided by e, limited to 0..255 and rounded
// half to even. The sums of non-negative values with non-negative weights
// are never below 0 (nor -0), so the lower limit would change nothing and is
// left out. With kWhole, 2^23 is added, which rounds a value in 0..255 so
// (in the default rounding mode) and leaves the whole number in the low byte
// of its bits; without, the limited quotients go out as they are, for a
// conversion that rounds the same way (StreamBytes). k holds e, 255 and
// 2^23, each as a ready vector of kLanesMax floats.
template <bool kWhole, class F>
VT_GAUSS_INLINE void ToBits1(const F& acc, const F& ev, const F& top, const F& big, int32_t* __restrict__ bits) {
  F v = acc / ev;
  v = top < v ? top : v;
  if (kWhole) v = v + big;
  Store(bits, v);
}
template <int L, int N, bool kWhole>
VT_GAUSS_INLINE void ToBits(typename Vec<L>::F (&acc)[N], const float* k, int32_t* __restrict__ bits) {
  typedef typename Vec<L>::F F;
  F ev, top, big;
  Load(ev, k);
  Load(top, k + kLanesMax);
  Load(big, k + 2 * kLanesMax);
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j) ToBits1<kWhole>(acc[j], ev, top, big, bits + j * L);
}

// The low bytes of n values as ToBits<..., true> left them (a plain loop the
// vectoriser packs).
VT_GAUSS_INLINE void LowBytes(const int32_t* __restrict__ bits, Long n, uint8_t* __restrict__ out) {
  for (Long x = 0; x < n; ++x) out[x] = static_cast<uint8_t>(bits[x]);
}

#if defined(VT_GAUSS_X86)
// 32 quotients as ToBits<..., false> left them to 32 bytes, with AVX2: the
// conversion to whole numbers rounds half to even (the default rounding
// mode), as the rule does. Packing works within 128-bit halves; the
// permutation puts the four groups of each half back in order.
VT_GAUSS_AVX2 VT_GAUSS_INLINE __m256i Bytes32(const float* q) {
  const __m256i a = _mm256_cvtps_epi32(_mm256_loadu_ps(q));
  const __m256i b = _mm256_cvtps_epi32(_mm256_loadu_ps(q + 8));
  const __m256i c = _mm256_cvtps_epi32(_mm256_loadu_ps(q + 16));
  const __m256i d = _mm256_cvtps_epi32(_mm256_loadu_ps(q + 24));
  const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(a, b), _mm256_packus_epi32(c, d));
  return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// The same for 16 quotients.
VT_GAUSS_AVX2 VT_GAUSS_INLINE __m128i Bytes16(const float* q) {
  const __m128i a = _mm_cvtps_epi32(_mm_loadu_ps(q));
  const __m128i b = _mm_cvtps_epi32(_mm_loadu_ps(q + 4));
  const __m128i c = _mm_cvtps_epi32(_mm_loadu_ps(q + 8));
  const __m128i d = _mm_cvtps_epi32(_mm_loadu_ps(q + 12));
  return _mm_packus_epi16(_mm_packus_epi32(a, b), _mm_packus_epi32(c, d));
}

// The bytes of quotients [x0, x1) the ordinary way: pieces of 32 or 16, the
// last one ending at x1 (it may go over bytes already stored, with the same
// values), single bytes only for less than 16.
VT_GAUSS_AVX2 VT_GAUSS_INLINE void StoreBytes(const float* q, Long x0, Long x1, uint8_t* __restrict__ out) {
  const Long r = x1 - x0;
  if (r >= 32) {
    for (Long x = x0; x + 32 <= x1; x += 32)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), Bytes32(q + x));
    if (r % 32 != 0) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x1 - 32), Bytes32(q + x1 - 32));
  } else if (r >= 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x0), Bytes16(q + x0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x1 - 16), Bytes16(q + x1 - 16));
  } else {
    for (Long x = x0; x < x1; ++x) out[x] = static_cast<uint8_t>(_mm_cvtss_si32(_mm_set_ss(q[x])));
  }
}

// The bytes of n quotients. The whole 64-byte lines of the result are
// written past the caches (they are not read again here, and need not be
// fetched first); the lines at either end, which the neighbouring strips
// share, the ordinary way, so that no line gets both kinds of stores.
// Band::Run fences the streamed ones.
VT_GAUSS_AVX2 VT_GAUSS_INLINE void StreamBytes(const int32_t* __restrict__ bits, Long n, uint8_t* __restrict__ out) {
  const float* q = reinterpret_cast<const float*>(bits);
  const Long head = std::min<Long>(n, static_cast<Long>((64 - (reinterpret_cast<uintptr_t>(out) & 63)) & 63));
  const Long body = head + (n - head) / 64 * 64;
  StoreBytes(q, 0, head, out);
  for (Long x = head; x < body; x += 64) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(out + x), Bytes32(q + x));
    _mm256_stream_si256(reinterpret_cast<__m256i*>(out + x + 32), Bytes32(q + x + 32));
  }
  StoreBytes(q, body, n, out);
}
#endif

// bits(x) = (sum over i of rows[i][x] x g(i), i = 0..taps - 1 in order) / e
// as above, for x in [0, n), n a multiple of the block.
template <int L, int T, bool kWhole>
VT_GAUSS_INLINE void ColPassBody(const float* const* rows, Long n, const float* gs, Long taps,
                                 int32_t* __restrict__ bits) {
  typedef typename Vec<L>::F F;
  if (T > 0) taps = T;
  for (Long xb = 0; xb < n; xb += kAcc * L) {
    const float* gb = Fresh(gs);
    F acc[kAcc], w;
    Load(w, gb);
    const float* r0 = rows[0] + xb;
#pragma GCC unroll 8
    for (int j = 0; j < kAcc; ++j) {
      F v;
      Load(v, r0 + j * L);
      acc[j] = v * w;
    }
#pragma GCC unroll 1
    for (Long i = 1; i < taps; ++i) {
      Load(w, gb + i * kLanesMax);
      const float* r = rows[i] + xb;
#pragma GCC unroll 8
      for (int j = 0; j < kAcc; ++j) {
        F v;
        Load(v, r + j * L);
        acc[j] = acc[j] + v * w;
      }
    }
    ToBits<L, kAcc, kWhole>(acc, gb + taps * kLanesMax, bits + xb);
  }
}

// Two result rows at once: bits0 from rows[0 .. taps - 1] and bits1 from
// rows[1 .. taps], each row read once for both (the same sums in the same
// order as two calls of the above), for x in [0, n), n a multiple of the
// block.
template <int L, bool kWhole>
VT_GAUSS_INLINE void ColPass2Body(const float* const* rows, Long n, const float* gs, Long taps,
                                  int32_t* __restrict__ bits0, int32_t* __restrict__ bits1) {
  typedef typename Vec<L>::F F;
  constexpr int N = kAcc / 2;
  for (Long xb = 0; xb < n; xb += N * L) {
    const float* gb = Fresh(gs);
    F a0[N], a1[N], w, prev;
    Load(w, gb);
    const float* r = rows[0] + xb;
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j) {
      F v;
      Load(v, r + j * L);
      a0[j] = v * w;
    }
    // Row i is tap i of the first result row and tap i - 1 of the second.
    prev = w;
    r = rows[1] + xb;
    if (taps > 1) {
      Load(w, gb + kLanesMax);
#pragma GCC unroll 8
      for (int j = 0; j < N; ++j) {
        F v;
        Load(v, r + j * L);
        a1[j] = v * prev;
        a0[j] = a0[j] + v * w;
      }
    } else {
#pragma GCC unroll 8
      for (int j = 0; j < N; ++j) {
        F v;
        Load(v, r + j * L);
        a1[j] = v * prev;
      }
    }
#pragma GCC unroll 1
    for (Long i = 2; i < taps; ++i) {
      prev = w;
      Load(w, gb + i * kLanesMax);
      r = rows[i] + xb;
#pragma GCC unroll 8
      for (int j = 0; j < N; ++j) {
        F v;
        Load(v, r + j * L);
        a0[j] = a0[j] + v * w;
        a1[j] = a1[j] + v * prev;
      }
    }
    if (taps > 1) {
      r = rows[taps] + xb;
#pragma GCC unroll 8
      for (int j = 0; j < N; ++j) {
        F v;
        Load(v, r + j * L);
        a1[j] = a1[j] + v * w;
      }
    }
    ToBits<L, N, kWhole>(a0, gb + taps * kLanesMax, bits0 + xb);
    ToBits<L, N, kWhole>(a1, gb + taps * kLanesMax, bits1 + xb);
  }
}

// The ring of seven taps has 2h + 2 = 8 rows, and its strips are as wide as
// the budget allows: the bits rows are that many values apart.
constexpr Long kPushBits = kRingBudget / (static_cast<Long>(sizeof(float)) * 8) / kStripUnit * kStripUnit;

struct PushArgs {
  const float* feed[7] = {};
  float* carry = nullptr;
  int32_t* bits = nullptr;
  Long n = 0;
  const float* gs = nullptr;
};

// Seven taps with even weights (g(i) = g(6 - i), as the Gaussian's are) in
// push form: each new row-pass row v is multiplied by the four weights once,
// and each product goes to the two sums that take it (v x g(0) finishes one
// result row and starts another, and so on), in place of seven products for
// seven sums. Every sum still takes its products in the order of its rows,
// the same products, so the bits are those of the plain column pass.
//
// One call takes the seven row-pass rows `feed` of result rows y + 3 to
// y + 9; `carry` holds the six sums of result rows y to y + 5 (their first
// six, five, ... one products) and gets those of rows y + 7 to y + 12; the
// seven results y to y + 6 go to bits rows 0 to 6 (kPushBits values apart)
// as ToBits leaves them. The carried sums lie by blocks of columns, the six
// rows of a block together (6 L floats from column x on at carry + 6 x), so
// that one pointer reaches them all.
template <int L, bool kWhole>
VT_GAUSS_INLINE void PushBody(const PushArgs& a) {
  typedef typename Vec<L>::F F;
  const float* gs = a.gs;
  F w3, w2, w1, w0;  // the weights of offsets 3, 2, 1 and 0
  Load(w3, gs);
  Load(w2, gs + kLanesMax);
  Load(w1, gs + 2 * kLanesMax);
  Load(w0, gs + 3 * kLanesMax);
  const float* tail = gs + 7 * kLanesMax;
  F ev, top, big;
  Load(ev, tail);
  Load(top, tail + kLanesMax);
  Load(big, tail + 2 * kLanesMax);
  // Plain pointers, so that nothing is read again from the arguments.
  const float* const feed[7] = {a.feed[0], a.feed[1], a.feed[2], a.feed[3], a.feed[4], a.feed[5], a.feed[6]};
  int32_t* __restrict__ bits = a.bits;
  float* __restrict__ carry = a.carry;
  const ptrdiff_t n = a.n;
  for (ptrdiff_t x = 0; x < n; x += L) {
    F s[13];  // s[j]: the sum of result row y + j
#pragma GCC unroll 6
    for (int j = 0; j < 6; ++j) Load(s[j], carry + 6 * x + j * L);
#pragma GCC unroll 7
    for (int u = 0; u < 7; ++u) {
      F v, p;
      Load(v, feed[u] + x);
      p = v * w3;
      s[u] = s[u] + p;  // its seventh product: row y + u is done
      s[u + 6] = p;     // the first of row y + u + 6
      p = v * w2;
      s[u + 1] = s[u + 1] + p;
      s[u + 5] = s[u + 5] + p;
      p = v * w1;
      s[u + 2] = s[u + 2] + p;
      s[u + 4] = s[u + 4] + p;
      s[u + 3] = s[u + 3] + v * w0;
      ToBits1<kWhole>(s[u], ev, top, big, bits + u * kPushBits + x);
    }
#pragma GCC unroll 6
    for (int j = 0; j < 6; ++j) Store(carry + 6 * x + j * L, s[7 + j]);
  }
}

// The six sums of result rows y to y + 5 before the push form takes over:
// row y + j has the products of the row-pass rows feed[j .. 5] (rows y - 3 + j
// to y + 2), in order.
template <int L>
VT_GAUSS_INLINE void PrimeBody(const PushArgs& a) {
  typedef typename Vec<L>::F F;
  const float* gs = a.gs;
  for (Long x = 0; x < a.n; x += L) {
#pragma GCC unroll 6
    for (int j = 0; j < 6; ++j) {
      F acc, v, w;
      Load(v, a.feed[j] + x);
      Load(w, gs);
      acc = v * w;
#pragma GCC unroll 6
      for (int k = 1; k < 6 - j; ++k) {
        Load(v, a.feed[j + k] + x);
        Load(w, gs + k * kLanesMax);
        acc = acc + v * w;
      }
      Store(a.carry + 6 * x + j * L, acc);
    }
  }
}

// The half-widths of the Gaussian's three radii get kernels with the number
// of taps fixed at compile time; any other half-width counts them at run
// time.
template <int L>
VT_GAUSS_INLINE void RowPassL(const float* a, const float* b, float* out, Long n, const float* gs, Long h) {
  switch (h) {
    case 3: RowPassBody<L, 7>(a, b, out, n, gs, 7); return;
    case 6: RowPassBody<L, 13>(a, b, out, n, gs, 13); return;
    case 8: RowPassBody<L, 17>(a, b, out, n, gs, 17); return;
    default: RowPassBody<L, 0>(a, b, out, n, gs, 2 * h + 1); return;
  }
}
// The column pass of n values (a multiple of the block) into `bits`.
template <int L, bool kWhole>
VT_GAUSS_INLINE void ColPassL(const float* const* rows, Long n, const float* gs, Long h, int32_t* bits) {
  switch (h) {
    case 3: ColPassBody<L, 7, kWhole>(rows, n, gs, 7, bits); break;
    case 6: ColPassBody<L, 13, kWhole>(rows, n, gs, 13, bits); break;
    case 8: ColPassBody<L, 17, kWhole>(rows, n, gs, 17, bits); break;
    default: ColPassBody<L, 0, kWhole>(rows, n, gs, 2 * h + 1, bits); break;
  }
}

// Bytes to Singles, n of them, into f and g (a plain loop the vectoriser
// widens).
VT_GAUSS_INLINE void ToFloatsL(const uint8_t* __restrict__ p, float* __restrict__ f, float* __restrict__ g, Long n) {
  for (Long x = 0; x < n; ++x) {
    const float v = static_cast<float>(p[x]);
    f[x] = v;
    g[x] = v;
  }
}

struct Kernels {
  int lanes;
  const char* name;
  void (*rowPass)(const float* a, const float* b, float* out, Long n, const float* gs, Long h);
  void (*colPass)(const float* const* rows, Long n, const float* gs, Long h, int32_t* bits, uint8_t* out,
                  Long w);
  void (*colPass2)(const float* const* rows, Long n, const float* gs, Long h, int32_t* bits0, int32_t* bits1,
                   uint8_t* out0, uint8_t* out1, Long w);
  void (*toFloats)(const uint8_t* p, float* f, float* g, Long n);
  // The push form: seven result rows, then their bytes (w of them a row,
  // `out` rows S bytes apart).
  void (*push7)(const PushArgs& a, uint8_t* out, Long S, Long w);
  void (*prime)(const PushArgs& a);
};

void RowPass4(const float* a, const float* b, float* out, Long n, const float* gs, Long h) {
  RowPassL<4>(a, b, out, n, gs, h);
}
void ColPass4(const float* const* rows, Long n, const float* gs, Long h, int32_t* bits, uint8_t* out, Long w) {
  ColPassL<4, true>(rows, n, gs, h, bits);
  LowBytes(bits, w, out);
}
void ColPass24(const float* const* rows, Long n, const float* gs, Long h, int32_t* bits0, int32_t* bits1,
               uint8_t* out0, uint8_t* out1, Long w) {
  ColPass2Body<4, true>(rows, n, gs, 2 * h + 1, bits0, bits1);
  LowBytes(bits0, w, out0);
  LowBytes(bits1, w, out1);
}
void ToFloats4(const uint8_t* p, float* f, float* g, Long n) { ToFloatsL(p, f, g, n); }
void Push4(const PushArgs& a, uint8_t* out, Long S, Long w) {
  PushBody<4, true>(a);
  for (int u = 0; u < 7; ++u) LowBytes(a.bits + u * kPushBits, w, out + u * S);
}
void Prime4(const PushArgs& a) { PrimeBody<4>(a); }
const Kernels kPlain{4, "plain", RowPass4, ColPass4, ColPass24, ToFloats4, Push4, Prime4};

#if defined(VT_GAUSS_X86)
VT_GAUSS_AVX2 void RowPass8(const float* a, const float* b, float* out, Long n, const float* gs, Long h) {
  RowPassL<8>(a, b, out, n, gs, h);
}
VT_GAUSS_AVX2 void ColPass8(const float* const* rows, Long n, const float* gs, Long h, int32_t* bits,
                            uint8_t* out, Long w) {
  ColPassL<8, false>(rows, n, gs, h, bits);
  StreamBytes(bits, w, out);
}
VT_GAUSS_AVX2 void ColPass28(const float* const* rows, Long n, const float* gs, Long h, int32_t* bits0,
                             int32_t* bits1, uint8_t* out0, uint8_t* out1, Long w) {
  ColPass2Body<8, false>(rows, n, gs, 2 * h + 1, bits0, bits1);
  StreamBytes(bits0, w, out0);
  StreamBytes(bits1, w, out1);
}
// Bytes to Singles with AVX2: eight bytes widened to eight lanes at a time.
VT_GAUSS_AVX2 void ToFloats8(const uint8_t* p, float* f, float* g, Long n) {
  Long x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + x));
    const __m256 v = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(b));
    _mm256_storeu_ps(f + x, v);
    _mm256_storeu_ps(g + x, v);
  }
  ToFloatsL(p + x, f + x, g + x, n - x);
}
VT_GAUSS_AVX2 void Push8(const PushArgs& a, uint8_t* out, Long S, Long w) {
  PushBody<8, false>(a);
  for (int u = 0; u < 7; ++u) StreamBytes(a.bits + u * kPushBits, w, out + u * S);
}
VT_GAUSS_AVX2 void Prime8(const PushArgs& a) { PrimeBody<8>(a); }
const Kernels kAvx2{8, "avx2", RowPass8, ColPass8, ColPass28, ToFloats8, Push8, Prime8};

VT_GAUSS_AVX2 void RowPass16On8(const float* a, const float* b, float* out, Long n, const float* gs, Long h) {
  RowPassL<16>(a, b, out, n, gs, h);
}
VT_GAUSS_AVX2 void ColPass16On8(const float* const* rows, Long n, const float* gs, Long h, int32_t* bits,
                                uint8_t* out, Long w) {
  ColPassL<16, false>(rows, n, gs, h, bits);
  StreamBytes(bits, w, out);
}
VT_GAUSS_AVX2 void ColPass216On8(const float* const* rows, Long n, const float* gs, Long h, int32_t* bits0,
                                 int32_t* bits1, uint8_t* out0, uint8_t* out1, Long w) {
  ColPass2Body<16, false>(rows, n, gs, 2 * h + 1, bits0, bits1);
  StreamBytes(bits0, w, out0);
  StreamBytes(bits1, w, out1);
}
VT_GAUSS_AVX2 void Push16On8(const PushArgs& a, uint8_t* out, Long S, Long w) {
  PushBody<16, false>(a);
  for (int u = 0; u < 7; ++u) StreamBytes(a.bits + u * kPushBits, w, out + u * S);
}
VT_GAUSS_AVX2 void Prime16On8(const PushArgs& a) { PrimeBody<16>(a); }
const Kernels kAvx2x16{16, "avx2x16", RowPass16On8, ColPass16On8, ColPass216On8, ToFloats8, Push16On8, Prime16On8};

VT_GAUSS_AVX512 void RowPass16(const float* a, const float* b, float* out, Long n, const float* gs, Long h) {
  RowPassL<16>(a, b, out, n, gs, h);
}
VT_GAUSS_AVX512 void ColPass16(const float* const* rows, Long n, const float* gs, Long h, int32_t* bits,
                               uint8_t* out, Long w) {
  ColPassL<16, false>(rows, n, gs, h, bits);
  StreamBytes(bits, w, out);
}
VT_GAUSS_AVX512 void ColPass216(const float* const* rows, Long n, const float* gs, Long h, int32_t* bits0,
                                int32_t* bits1, uint8_t* out0, uint8_t* out1, Long w) {
  ColPass2Body<16, false>(rows, n, gs, 2 * h + 1, bits0, bits1);
  StreamBytes(bits0, w, out0);
  StreamBytes(bits1, w, out1);
}
VT_GAUSS_AVX512 void Push16(const PushArgs& a, uint8_t* out, Long S, Long w) {
  PushBody<16, false>(a);
  for (int u = 0; u < 7; ++u) StreamBytes(a.bits + u * kPushBits, w, out + u * S);
}
VT_GAUSS_AVX512 void Prime16(const PushArgs& a) { PrimeBody<16>(a); }
// The widening does not depend on the lanes of the passes.
const Kernels kAvx512{16, "avx512", RowPass16, ColPass16, ColPass216, ToFloats8, Push16, Prime16};

bool CpuHasAvx2() { return __builtin_cpu_supports("avx2"); }
bool CpuHasAvx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
}
#endif

// The processor's own choice, made once.
const Kernels& Natural() {
  static const Kernels* chosen = [] {
#if defined(VT_GAUSS_X86)
    if (CpuHasAvx512()) return &kAvx512;
    if (CpuHasAvx2()) return &kAvx2;
#endif
    return &kPlain;
  }();
  return *chosen;
}

std::atomic<const Kernels*> g_forced{nullptr};

const Kernels& Current() {
  const Kernels* k = g_forced.load(std::memory_order_relaxed);
  return k ? *k : Natural();
}

inline Long RoundUp(Long v, Long m) { return (v + m - 1) / m * m; }

constexpr Long kAhead = 4;  // rows fetched ahead

}  // namespace

int ActiveLanes() { return Current().lanes; }
const char* ActiveKernels() { return Current().name; }

bool HasLanes(int lanes) {
  if (lanes == 4) return true;
#if defined(VT_GAUSS_X86)
  if (lanes == 8) return CpuHasAvx2();
  if (lanes == 16) return CpuHasAvx512();
#endif
  return false;
}

bool ForceLanes(int lanes) {
  const Kernels* k = nullptr;
  switch (lanes) {
    case 0: break;
    case 4: k = &kPlain; break;
#if defined(VT_GAUSS_X86)
    case 8:
      if (!CpuHasAvx2()) return false;
      k = &kAvx2;
      break;
    case 16:
      if (CpuHasAvx512()) {
        k = &kAvx512;
      } else if (CpuHasAvx2()) {
        k = &kAvx2x16;
      } else {
        return false;
      }
      break;
#endif
    default: return false;
  }
  g_forced.store(k, std::memory_order_relaxed);
  return true;
}

// --- the band ------------------------------------------------------------------

Band::Band(const Frame& frame, const Taps& taps) : f_(frame), t_(taps) {
  const Kernels& k = Current();
  kernels_ = &k;
  block_ = kAcc * k.lanes;
  ringRows_ = 2 * t_.h + 2;
  // The widest strip whose ring stays within the budget, a whole number of
  // the widest blocks; the ring rows a little further apart than that, so
  // that rows a power of two apart do not share cache sets.
  strip_ = std::max<Long>(kStripUnit, kRingBudget / (static_cast<Long>(sizeof(float)) * ringRows_) / kStripUnit *
                                          kStripUnit);
  strip_ = std::min(strip_, RoundUp(std::max<Long>(f_.W, 1), kStripUnit));
  stride_ = strip_ + 16;
  strips_ = (std::max<Long>(f_.W, 0) + strip_ - 1) / strip_;
  const size_t ringFloats = static_cast<size_t>(strips_) * static_cast<size_t>(ringRows_) * static_cast<size_t>(stride_);
  // Two widened rows, each twice: at a 64-byte boundary and 32 bytes past one.
  const size_t extFloats = static_cast<size_t>(RoundUp(strip_ + 2 * t_.h, 16)) + 16;
  // The weights, then what the bytes need (see ToBits).
  const float tail[] = {t_.e, 255.0f, 8388608.0f};
  constexpr Long kTail = sizeof tail / sizeof tail[0];
  const Long nTaps = 2 * t_.h + 1;
  const size_t gsFloats = static_cast<size_t>((nTaps + kTail) * kLanesMax);
  const size_t rowFloats = static_cast<size_t>(RoundUp(ringRows_ * static_cast<Long>(sizeof(float*)), 64)) / sizeof(float);
  // Everything a thread writes lies in its own block (the row pointers too),
  // so that no cache line is shared with another thread's band.
  constexpr size_t kAlign = 64;
  // The push form needs seven taps with even weights (compared bit for bit).
  push_ = t_.h == 3 && strip_ <= kPushBits;
  for (Long i = 0; push_ && i < nTaps; ++i)
    push_ = std::memcmp(&t_.g[i], &t_.g[nTaps - 1 - i], sizeof(float)) == 0;
  // Each strip keeps its own carried sums, so that a band going on down the
  // rows goes on with them.
  const size_t carryFloats = push_ ? 6 * static_cast<size_t>(strip_) * static_cast<size_t>(strips_) : 0;
  const size_t bitsInts = push_ ? 7 * static_cast<size_t>(kPushBits) : 2 * static_cast<size_t>(strip_);
  const size_t bytes = (gsFloats + rowFloats + ringFloats + 4 * extFloats + carryFloats) * sizeof(float) +
                       bitsInts * sizeof(int32_t);
  memory_.reset(std::aligned_alloc(kAlign, (bytes + kAlign - 1) / kAlign * kAlign));
  if (!memory_) throw std::bad_alloc();
  gs_ = static_cast<float*>(memory_.get());
  for (Long i = 0; i < nTaps + kTail; ++i) {
    const float v = i < nTaps ? t_.g[i] : tail[i - nTaps];
    for (Long j = 0; j < kLanesMax; ++j) gs_[i * kLanesMax + j] = v;
  }
  rows_ = reinterpret_cast<const float**>(gs_ + gsFloats);
  ring_ = gs_ + gsFloats + rowFloats;
  float* e = ring_ + ringFloats;
  for (int i = 0; i < 2; ++i) {
    ext_[i] = e;
    extB_[i] = e + extFloats + 8;
    e += 2 * extFloats;
  }
  carry_ = e;
  bits_ = reinterpret_cast<int32_t*>(e + carryFloats);
}

// One strip of source row y as Singles in widened buffer `which` (both of
// its copies): the strip's pixels with h more on either side, those beyond
// the image taking its edge pixels.
void Band::Widen(Long strip, Long y, int which) {
  const Kernels& k = *static_cast<const Kernels*>(kernels_);
  float* ea = ext_[which];
  float* eb = extB_[which];
  const Long h = t_.h, xs = strip * strip_;
  const Long len = RoundUp(std::min(strip_, f_.W - xs), block_) + 2 * h;
  const uint8_t* src = f_.px + static_cast<size_t>(y) * static_cast<size_t>(f_.S);
  // ext[i] holds column xs - h + i; [a, b) of them lie inside the image.
  const Long a = std::min(len, std::max<Long>(0, h - xs));
  const Long b = std::max(a, std::min(len, f_.W - xs + h));
  const float first = static_cast<float>(src[0]), last = static_cast<float>(src[f_.W - 1]);
  for (Long i = 0; i < a; ++i) ea[i] = eb[i] = first;
  k.toFloats(src + xs - h + a, ea + a, eb + a, b - a);
  for (Long i = b; i < len; ++i) ea[i] = eb[i] = last;
  // The strips go down the rows, a page apart: the same strip of a few rows
  // further down is fetched ahead, as the hardware does not cross pages.
  if (y + kAhead < f_.H)
    for (Long i = a; i < b; i += 64) __builtin_prefetch(src + kAhead * f_.S + xs - h + i);
}

// The row pass of one strip from widened buffer `which` into ring row `slot`.
void Band::RowPass(Long strip, Long slot, int which) {
  const Kernels& k = *static_cast<const Kernels*>(kernels_);
  const Long n = RoundUp(std::min(strip_, f_.W - strip * strip_), block_);
  float* ring = ring_ + (static_cast<size_t>(strip) * static_cast<size_t>(ringRows_) + static_cast<size_t>(slot)) *
                            static_cast<size_t>(stride_);
  k.rowPass(ext_[which], extB_[which], ring, n, gs_, t_.h);
}

// The column pass of result row y over one strip (and of row y + 1 too
// when `two`), from the ring rows of the rows y - h on (those beyond the
// image taking its edge rows), the first of them in ring row `slot`; only
// the strip's pixels inside the image are written.
void Band::ColPass(Long strip, Long y, Long slot, bool two) {
  const Kernels& k = *static_cast<const Kernels*>(kernels_);
  const Long h = t_.h, xs = strip * strip_;
  const Long w = std::min(strip_, f_.W - xs);
  const Long n = RoundUp(w, block_);
  const float* ring = ring_ + static_cast<size_t>(strip) * static_cast<size_t>(ringRows_) * static_cast<size_t>(stride_);
  const Long count = 2 * h + (two ? 2 : 1);
  Long yy = std::max<Long>(y - h, 0);
  for (Long i = 0; i < count; ++i) {
    const Long want = std::clamp<Long>(y - h + i, 0, f_.H - 1);
    if (want != yy) {
      yy = want;
      slot = slot + 1 == ringRows_ ? 0 : slot + 1;
    }
    rows_[i] = ring + static_cast<size_t>(slot) * static_cast<size_t>(stride_);
  }
  uint8_t* dst = f_.out + static_cast<size_t>(y) * static_cast<size_t>(f_.S) + static_cast<size_t>(xs);
  if (two) {
    k.colPass2(rows_, n, gs_, h, bits_, bits_ + strip_, dst, dst + f_.S, w);
  } else {
    k.colPass(rows_, n, gs_, h, bits_, dst, w);
  }
}

// The ring row of row-pass row r of a strip (r limited to the image).
const float* Band::RingRow(Long strip, Long r) const {
  r = std::clamp<Long>(r, 0, f_.H - 1);
  return ring_ + (static_cast<size_t>(strip) * static_cast<size_t>(ringRows_) + static_cast<size_t>(r % ringRows_)) *
                     static_cast<size_t>(stride_);
}

// The push form over one strip: the sums of result rows y to y + 5 from
// row-pass rows y - 3 to y + 2 (Prime), then seven result rows from the next
// seven (Push7).
void Band::Prime(Long strip, Long y) {
  const Kernels& k = *static_cast<const Kernels*>(kernels_);
  PushArgs a;
  for (int i = 0; i < 6; ++i) a.feed[i] = RingRow(strip, y - 3 + i);
  a.carry = carry_ + 6 * static_cast<size_t>(strip) * static_cast<size_t>(strip_);
  a.n = RoundUp(std::min(strip_, f_.W - strip * strip_), block_);
  a.gs = gs_;
  k.prime(a);
}

void Band::Push7(Long strip, Long y) {
  const Kernels& k = *static_cast<const Kernels*>(kernels_);
  const Long xs = strip * strip_;
  const Long w = std::min(strip_, f_.W - xs);
  PushArgs a;
  for (int i = 0; i < 7; ++i) a.feed[i] = RingRow(strip, y + 3 + i);
  a.carry = carry_ + 6 * static_cast<size_t>(strip) * static_cast<size_t>(strip_);
  a.bits = bits_;
  a.n = RoundUp(w, block_);
  a.gs = gs_;
  k.push7(a, f_.out + static_cast<size_t>(y) * static_cast<size_t>(f_.S) + static_cast<size_t>(xs), f_.S, w);
}

void Band::Run(Long y0, Long y1) {
  y0 = std::max<Long>(y0, 0);
  y1 = std::min(y1, f_.H);
  if (y1 <= y0 || f_.W <= 0) return;
  const Long h = t_.h;
  // The first row-pass row to compute: the first one needed, or the first
  // one the ring lacks when it already holds every needed row before that.
  Long start = std::max<Long>(0, y0 - h);
  bool carried = false;  // the strips' carried sums are those of result rows y0 on
  if (next_ >= 0 && std::max(from_, next_ - ringRows_) <= start && start <= next_) {
    start = next_;
    carried = carryY_ == y0;
  } else {
    from_ = start;
  }
  carryY_ = -1;
  Long end = start;
  // Row-pass row r lives in ring row r mod (2h + 2); the slots are counted
  // along rather than divided out. The result rows go in pairs, which read
  // each ring row once for both.
  // A source row is widened one row ahead of its row pass, into the other
  // of two buffers: the row pass then reads values stored well before,
  // rather than straddling stores still on their way.
  const Long startSlot = start % ringRows_, firstSlot = std::max<Long>(y0 - h, 0) % ringRows_;
  const Long last = std::min(f_.H - 1, y1 - 1 + h);  // the last row-pass row needed
  auto step = [this](Long& slot) { slot = slot + 1 == ringRows_ ? 0 : slot + 1; };
  for (Long s = 0; s < strips_; ++s) {
    Long c = start, cs = startSlot, fs = firstSlot;
    int cur = 0;
    if (c <= last) Widen(s, c, 0);
    // The row-pass rows up to `need`.
    auto rows = [&](Long need) {
      for (; c <= need; ++c) {
        if (c + 1 <= last) Widen(s, c + 1, cur ^ 1);
        RowPass(s, cs, cur);
        cur ^= 1;
        step(cs);
      }
    };
    Long y = y0;
    if (push_ && y1 - y0 >= 7) {
      // Seven result rows at a time take seven new row-pass rows, which
      // is all the ring of eight needs to hold; the sums carry over.
      if (!carried) {
        rows(std::min(f_.H - 1, y + 2));
        Prime(s, y);
      }
      for (; y + 7 <= y1; y += 7) {
        rows(std::min(f_.H - 1, y + 9));
        Push7(s, y);
      }
      fs = std::max<Long>(y - h, 0) % ringRows_;
      if (y == y1) carryY_ = y1;
    }
    while (y < y1) {
      const bool two = y + 1 < y1;
      rows(std::min(f_.H - 1, y + (two ? 1 : 0) + h));
      ColPass(s, y, fs, two);
      // The first row of the next window moves on once it is inside the image.
      for (Long r = 0; r < (two ? 2 : 1); ++r, ++y)
        if (y - h >= 0) step(fs);
    }
    end = c;
  }
  next_ = end;
#if defined(VT_GAUSS_X86)
  _mm_sfence();  // the streamed result bytes are in memory before the rows are reported
#endif
}

}  // namespace vt::gauss_detail
