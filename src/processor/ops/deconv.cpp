#include "processor/ops/deconv.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// How the work is laid out
// ------------------------
// A pass is a blur (row pass, then column pass) followed by the update of
// every pixel and the error sum. The image is cut into chunks of C >= R rows.
// Row task m computes the row pass of chunk m into the full-height buffer h;
// column task c needs the row-pass rows of chunks c-1..c+1 and computes the
// column pass of chunk c and, where the rule allows, the update of its
// pixels at once. The tasks are handed out by one ticket counter in the
// order Row 0, Row 1, Col 0, Row 2, Col 1, ..., so a task only ever waits
// for tasks with earlier tickets and the column outputs appear roughly in
// row order. The calling thread meanwhile adds up the squared residuals of
// the finished chunks in row order — the one sequential single-precision
// sum the stop rule needs — and reports the rows to the progress callback.
//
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

namespace {

constexpr Long kMinChunk = 16;        // rows of a chunk at least
constexpr double kSinBracket = 0x1p-44;
constexpr double kSinPolyLimit = 1.6;  // |t| up to which the polynomial holds
double g_sinBracket = kSinBracket;     // widened only by tests

// --- SIMD types -----------------------------------------------------------
// Vectors of the compiler (GCC and Clang vector extensions): lane-wise IEEE
// arithmetic, exactly what the scalar code does for each pixel; the default
// clone splits the 32-byte vectors into two SSE halves. No function takes
// or returns one by value, so the calling convention never depends on the
// clone.
typedef float VF __attribute__((vector_size(32)));
typedef float V4F __attribute__((vector_size(16)));
typedef double VD __attribute__((vector_size(32)));
constexpr Long kVF = 8;      // floats in a VF
constexpr Long kBlock = 64;  // pixels of one blur block; rows are padded to it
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

// v below 0 becomes 0, above max becomes max (as the scalar rule: a NaN or
// a -0 goes through unchanged).
VT_INLINE void ClipVF(VF& v, float max) {
  const VF zero = VF{};
  VF top;
  SplatVF(top, max);
  v = v < zero ? zero : v;
  v = v > top ? top : v;
}

// Halves to even for 0..255: v + 2^23 - 2^23 in the default rounding mode.
VT_INLINE void RoundVF(VF& v) {
  VF big;
  SplatVF(big, 8388608.0f);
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
VT_INLINE void SplatV4F(V4F& v, float x) { v = V4F{x, x, x, x}; }
VT_INLINE void ClipV4F(V4F& v, float max) {
  const V4F zero = V4F{};
  V4F top;
  SplatV4F(top, max);
  v = v < zero ? zero : v;
  v = v > top ? top : v;
}
VT_INLINE void RoundV4F(V4F& v) {
  V4F big;
  SplatV4F(big, 8388608.0f);
  v = (v + big) - big;
}

// Standard rule on 16 pixels, as four groups of 4 side by side (so the
// polynomial's chains of operations overlap); returns how many pixels
// needed the library's sin. D is 255 or the pass's largest blurred value;
// D == 0 gives weight 0. The weight is the polynomial p, taken as p - eps
// and p + eps: where both give the same new value, the library's sin
// (within eps of p) gives it too.
constexpr Long kGroups = 4;
constexpr Long kStdPixels = kGroups * kV4;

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
      ClipV4F(v, kMaxValue<kRound>);
      if (kRound) RoundV4F(v);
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
    ClipV4F(vl, kMaxValue<kRound>);
    ClipV4F(vh, kMaxValue<kRound>);
    // The polynomial holds where |b| <= D (then |t| <= 1.57 and a little).
    bad[j] = ~((bf[j] <= Df) & (bf[j] >= negDf));
    if (kRound) {
      RoundV4F(vl);
      RoundV4F(vh);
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
  ClipVF(v, kMaxValue<kRound>);
  if (kRound) RoundVF(v);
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

Long RoundUp(Long v, Long m) { return (v + m - 1) / m * m; }

// A large work buffer: not cleared (every element is written before it is
// read), aligned to 2 MiB and, on Linux, backed by huge pages where the
// system allows them, since the column pass reads 2R+1 rows far apart.
template <class T>
class Plane {
 public:
  Plane() = default;
  Plane(const Plane&) = delete;
  Plane& operator=(const Plane&) = delete;
  ~Plane() { std::free(data_); }
  // Keeps the buffer when it is large enough; throws std::bad_alloc.
  void Reserve(size_t n) {
    if (n <= capacity_) return;
    std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
    constexpr size_t kAlign = size_t{2} << 20;
    const size_t bytes = (n * sizeof(T) + kAlign - 1) / kAlign * kAlign;
    void* p = std::aligned_alloc(kAlign, bytes);
    if (!p) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(p, bytes, MADV_HUGEPAGE);  // a hint; failure changes nothing
#endif
    data_ = static_cast<T*>(p);
    capacity_ = n;
  }
  T* data() { return data_; }
  const T* data() const { return data_; }

 private:
  T* data_ = nullptr;
  size_t capacity_ = 0;
};

// --- threads -------------------------------------------------------------------

VT_INLINE void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

struct alignas(64) Flag {
  std::atomic<uint32_t> v{0};
};

// Workers that run one job at a time; the job is a plain function and a
// context, so posting it allocates nothing.
class WorkerPool {
 public:
  explicit WorkerPool(int n) {
    threads_.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) threads_.emplace_back([this, i] { Loop(i); });
  }
  ~WorkerPool() {
    {
      std::lock_guard<std::mutex> lk(m_);
      stop_ = true;
      ++gen_;
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
  }
  int size() const { return static_cast<int>(threads_.size()); }
  void Start(void (*fn)(void*, int), void* ctx) {
    if (threads_.empty()) return;
    {
      std::lock_guard<std::mutex> lk(m_);
      fn_ = fn;
      ctx_ = ctx;
      running_ = size();
      ++gen_;
    }
    cv_.notify_all();
  }
  void Wait() {
    if (threads_.empty()) return;
    std::unique_lock<std::mutex> lk(m_);
    done_.wait(lk, [this] { return running_ == 0; });
  }

 private:
  void Loop(int index) {
    uint64_t seen = 0;
    for (;;) {
      void (*fn)(void*, int);
      void* ctx;
      {
        std::unique_lock<std::mutex> lk(m_);
        cv_.wait(lk, [&] { return gen_ != seen; });
        seen = gen_;
        if (stop_) return;
        fn = fn_;
        ctx = ctx_;
      }
      fn(ctx, index);
      {
        std::lock_guard<std::mutex> lk(m_);
        if (--running_ == 0) done_.notify_all();
      }
    }
  }

  std::vector<std::thread> threads_;
  std::mutex m_;
  std::condition_variable cv_, done_;
  uint64_t gen_ = 0;
  int running_ = 0;
  bool stop_ = false;
  void (*fn_)(void*, int) = nullptr;
  void* ctx_ = nullptr;
};

// Waits for the pool's job on every way out of a scope, so no worker is
// left using buffers that go away (a callback may throw).
struct JobGuard {
  WorkerPool& pool;
  ~JobGuard() { pool.Wait(); }
};

// Stamps only grow, so a flag at or above the stamp wanted is done (a later
// stage may already have stamped it again).
bool Done(const Flag& f, uint32_t want) { return f.v.load(std::memory_order_acquire) >= want; }

void WaitFlag(const Flag& f, uint32_t want) {
  int spins = 0;
  while (!Done(f, want)) {
    if (++spins < 256) {
      CpuRelax();
    } else {
      std::this_thread::yield();
    }
  }
}

// Per-thread work space, sized once per run.
struct Scratch {
  std::vector<float> ext;         // one row with R replicated values each side
  std::vector<float> vrow;        // one row of the column pass
  std::vector<float> of, cf, nf;  // 8 bits: O, current and new values as Singles
  std::vector<float> sqrow;       // squared residuals nobody reads (see Update)
  std::vector<const float*> rows;
  int64_t sinCalls = 0;  // pixels that needed the library's sin
};

enum class Stage { BlurUpdate, BlurStore, BlurOut, Update };

// Everything a pass's tasks need. T is the pixel type (uint8_t or float).
// O, cur and out rows are Wp long (the run's own padded copies), except the
// blur-only job, which reads the caller's rows (only their W pixels).
template <class T>
struct PassJob {
  // geometry
  Long W = 0, H = 0, Wp = 0, R = 0, C = 0, nC = 0, strip = 0;
  const float* gs = nullptr;  // kernel values, each eight times
  float e = 0;
  bool clip = true;
  // data
  const T* cur = nullptr;
  size_t curStride = 0;
  const T* O = nullptr;  // stride Wp
  T* out = nullptr;      // stride Wp
  float* h = nullptr;    // stride Wp
  float* sq = nullptr;   // stride Wp
  float* b = nullptr;    // stride Wp (BlurStore, Update)
  float* bout = nullptr; // stride W (BlurOut)
  const DeconvEngine::BlurSink* sink = nullptr;  // BlurOut: rows handed over instead
  float* chunkMax = nullptr;
  // what this job does
  Stage stage = Stage::BlurUpdate;
  bool standard = true;
  double D = 255.0;
  double bracket = kSinBracket;
  uint32_t stamp = 0;
  Flag* rowFlag = nullptr;
  Flag* colFlag = nullptr;
  std::atomic<Long> ticket{0};
  Long nTickets = 0;
  std::atomic<Long> colsDone{0};  // column (or update) tasks finished
  Scratch* scratch = nullptr;  // one per thread

  static void Trampoline(void* self, int worker) { static_cast<PassJob*>(self)->Work(worker); }

  void Work(int worker) {
    while (HelpOnce(worker)) {
    }
  }

  // Takes and runs one ticket; false when none is left.
  bool HelpOnce(int self) {
    const Long k = ticket.fetch_add(1, std::memory_order_relaxed);
    if (k >= nTickets) return false;
    RunTicket(k, scratch[self]);
    return true;
  }

  void RunTicket(Long k, Scratch& s) {
    if (stage == Stage::Update) {
      UpdateTask(k, s);
      colFlag[k].v.store(stamp, std::memory_order_release);
      colsDone.fetch_add(1, std::memory_order_acq_rel);
      return;
    }
    // Row 0, Row 1, Col 0, Row 2, Col 1, ..., Row nC-1, Col nC-2, Col nC-1.
    if (k == 0) {
      RowTask(0, s);
    } else if (k == 2 * nC - 1) {
      ColTask(nC - 1, s);
    } else if (k % 2 == 1) {
      RowTask((k + 1) / 2, s);
    } else {
      ColTask(k / 2 - 1, s);
    }
  }

  void RowTask(Long m, Scratch& s) {
    const Long y0 = m * C, y1 = std::min(H, y0 + C);
    if (W > 0) {
      float* ext = s.ext.data();
      const Long extLen = static_cast<Long>(s.ext.size());
      for (Long y = y0; y < y1; ++y) {
        const T* src = cur + static_cast<size_t>(y) * curStride;
        const float first = static_cast<float>(src[0]);
        const float last = static_cast<float>(src[W - 1]);
        for (Long i = 0; i < R; ++i) ext[i] = first;
        for (Long x = 0; x < W; ++x) ext[R + x] = static_cast<float>(src[x]);
        for (Long i = R + W; i < extLen; ++i) ext[i] = last;
        RowKernel(ext, h + static_cast<size_t>(y) * Wp, Wp, gs, 2 * R + 1);
      }
    }
    rowFlag[m].v.store(stamp, std::memory_order_release);
  }

  // The update of the pixels [xs, xs + n) of row y from the blurred values
  // bv; the squared residuals go to sqOut.
  void UpdateSegment(Long y, Long xs, Long n, const float* bv, float* sqOut, Scratch& s) {
    const size_t row = static_cast<size_t>(y) * Wp + static_cast<size_t>(xs);
    const Long n16 = RoundUp(n, kStdPixels);
    if constexpr (std::is_same_v<T, uint8_t>) {
      const Long nb = RoundUp(n, kBlock);  // stays inside the padded row
      BytesToFloats(O + row, s.of.data(), nb);
      BytesToFloats(cur + row, s.cf.data(), nb);
      s.sinCalls += UpdateRow8(bv, s.of.data(), s.cf.data(), s.nf.data(), sqOut, n16, standard, D, bracket);
      FloatsToBytes(s.nf.data(), out + row, nb);
    } else {
      s.sinCalls += UpdateRow16(bv, O + row, cur + row, out + row, sqOut, n16, standard, D, bracket);
    }
  }

  // The squared residuals of the pixels [xs, xs + n) of row y.
  void SquaresSegment(Long y, Long xs, Long n, Scratch& s) {
    const size_t row = static_cast<size_t>(y) * Wp + static_cast<size_t>(xs);
    const Long nb = RoundUp(n, kBlock);
    if constexpr (std::is_same_v<T, uint8_t>) {
      BytesToFloats(O + row, s.of.data(), nb);
      ResidualSquares(b + row, s.of.data(), sq + row, nb);
    } else {
      ResidualSquares(b + row, O + row, sq + row, nb);
    }
  }

  void ColTask(Long c, Scratch& s) {
    for (Long n = c - 1; n <= c + 1; ++n)
      if (n >= 0 && n < nC) WaitFlag(rowFlag[n], stamp);
    const Long y0 = c * C, y1 = std::min(H, y0 + C);
    const Long taps = 2 * R + 1;
    float chunkBest = 0.0f;
    for (Long xs = 0; xs < Wp; xs += strip) {
      const Long xe = std::min(Wp, xs + strip);
      const Long n = std::min(xe, W) - xs;  // pixels of the strip
      for (Long y = y0; y < y1; ++y) {
        for (Long i = 0; i < taps; ++i) {
          Long yy = y - R + i;
          yy = yy < 0 ? 0 : (yy > H - 1 ? H - 1 : yy);
          s.rows[static_cast<size_t>(i)] = h + static_cast<size_t>(yy) * Wp;
        }
        const size_t row = static_cast<size_t>(y) * Wp;
        switch (stage) {
          case Stage::BlurUpdate: {
            float* v = s.vrow.data();
            ColKernel(s.rows.data(), taps, gs, e, clip, xs, xe, v);
            if (n > 0) UpdateSegment(y, xs, n, v + xs, sq + row + xs, s);
            break;
          }
          case Stage::BlurStore: {
            ColKernel(s.rows.data(), taps, gs, e, clip, xs, xe, b + row);
            if (n > 0) {
              const float m = MaxAboveZero(b + row + xs, n);
              if (m > chunkBest) chunkBest = m;
              SquaresSegment(y, xs, n, s);
            }
            break;
          }
          case Stage::BlurOut: {
            float* v = s.vrow.data();
            ColKernel(s.rows.data(), taps, gs, e, clip, xs, xe, v);
            if (n > 0 && sink)
              (*sink)(y, xs, n, v + xs);
            else if (n > 0)
              std::memcpy(bout + static_cast<size_t>(y) * W + xs, v + xs, static_cast<size_t>(n) * sizeof(float));
            break;
          }
          case Stage::Update:
            break;
        }
      }
    }
    if (stage == Stage::BlurStore) chunkMax[c] = chunkBest;
    colFlag[c].v.store(stamp, std::memory_order_release);
    colsDone.fetch_add(1, std::memory_order_acq_rel);
  }

  void UpdateTask(Long c, Scratch& s) {
    const Long y0 = c * C, y1 = std::min(H, y0 + C);
    if (W <= 0) return;
    // The squared residuals were taken (and summed) with the blur.
    for (Long y = y0; y < y1; ++y) UpdateSegment(y, 0, W, b + static_cast<size_t>(y) * Wp, s.sqrow.data(), s);
  }
};

std::string CheckRun(Long W, Long H, const DeconvParams& p) {
  if (W < 0 || H < 0) return "The image size is negative.";
  if (!(p.radius >= 0.5f && p.radius <= 20.0f)) return "The radius lies outside 0.5..20 pixels.";
  return {};
}

}  // namespace

namespace deconv_detail {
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

// --- kernel ------------------------------------------------------------------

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

DeconvParams DeconvParams::EightBit(Single radius, DeconvRule mode) {
  DeconvParams p;
  p.mode = mode;
  p.radius = radius;
  return p;
}

DeconvParams DeconvParams::SixteenBit(Single radius, DeconvRule mode) {
  DeconvParams p;
  p.mode = mode;
  p.radius = radius;
  p.clip_blur = false;
  p.max_passes = 100;
  p.stop_threshold = 0.0015f;
  p.weight = DeconvWeight::PassMaximum;
  return p;
}

// --- engine --------------------------------------------------------------------

struct DeconvEngine::Impl {
  explicit Impl(int threads) : nthreads(threads), pool(threads - 1), scratch(static_cast<size_t>(threads)) {}

  int nthreads;
  WorkerPool pool;
  std::vector<Scratch> scratch;
  std::unique_ptr<Flag[]> rowFlag, colFlag;
  size_t flagCount = 0;
  Plane<float> h, sq, b;
  std::vector<float> chunkMax, gsplat;
  Plane<uint8_t> bytesO, bytesA, bytesB;
  Plane<float> floatsO, floatsA, floatsB;
  uint32_t stamp = 0;

  // Runs fn(first, last) over [0, n) on all threads (fn must be safe to run
  // in parallel on disjoint ranges).
  template <class F>
  void ParallelFor(Long n, F&& fn) {
    struct Ctx {
      std::remove_reference_t<F>* fn;
      Long n, step;
      std::atomic<Long> next{0};
      static void Run(void* p, int) {
        auto* c = static_cast<Ctx*>(p);
        for (;;) {
          const Long a = c->next.fetch_add(c->step);
          if (a >= c->n) return;
          (*c->fn)(a, std::min(c->n, a + c->step));
        }
      }
    } ctx;
    ctx.fn = &fn;
    ctx.n = n;
    ctx.step = std::max<Long>(1, n / (4 * nthreads));
    JobGuard guard{pool};
    pool.Start(&Ctx::Run, &ctx);
    Ctx::Run(&ctx, nthreads - 1);
  }

  template <class T>
  void Prepare(PassJob<T>& job, Long W, Long H, const GaussKernel& k, bool clip) {
    job.W = W;
    job.H = H;
    job.Wp = RoundUp(std::max<Long>(W, 1), kBlock);
    job.R = k.R;
    job.C = std::max<Long>(k.R, kMinChunk);
    job.nC = (H + job.C - 1) / job.C;
    // Column strips keep the 2R+1 rows a column pass reads in the cache.
    Long strip = 131072 / (2 * k.R + 1);
    strip = std::max<Long>(kBlock, strip / kBlock * kBlock);
    job.strip = std::min(strip, job.Wp);
    gsplat.resize(k.g.size() * static_cast<size_t>(kVF));
    for (size_t i = 0; i < gsplat.size(); ++i) gsplat[i] = k.g[i / static_cast<size_t>(kVF)];
    job.gs = gsplat.data();
    job.e = k.e;
    job.clip = clip;
    h.Reserve(static_cast<size_t>(H) * static_cast<size_t>(job.Wp));
    if (flagCount < static_cast<size_t>(job.nC)) {
      // Fresh flags read 0, below every stamp handed out.
      rowFlag = std::make_unique<Flag[]>(static_cast<size_t>(job.nC));
      colFlag = std::make_unique<Flag[]>(static_cast<size_t>(job.nC));
      flagCount = static_cast<size_t>(job.nC);
    }
    job.h = h.data();
    job.rowFlag = rowFlag.get();
    job.colFlag = colFlag.get();
    const bool bytes = std::is_same_v<T, uint8_t>;
    for (auto& s : scratch) {
      s.sinCalls = 0;
      s.ext.resize(static_cast<size_t>(job.Wp + 2 * k.R + kBlock));
      s.vrow.resize(static_cast<size_t>(job.Wp));
      s.of.resize(bytes ? static_cast<size_t>(job.Wp) : 0);
      s.cf.resize(bytes ? static_cast<size_t>(job.Wp) : 0);
      s.nf.resize(bytes ? static_cast<size_t>(job.Wp) : 0);
      s.sqrow.resize(static_cast<size_t>(job.Wp));
      s.rows.resize(static_cast<size_t>(2 * k.R + 1));
    }
    job.scratch = scratch.data();
  }

  // Hands a stage of a pass to the workers; returns its stamp.
  template <class T>
  uint32_t StartStage(PassJob<T>& job, Stage stage) {
    job.stage = stage;
    job.stamp = ++stamp;
    job.ticket.store(0, std::memory_order_relaxed);
    job.colsDone.store(0, std::memory_order_relaxed);
    job.nTickets = stage == Stage::Update ? job.nC : 2 * job.nC;
    if (job.nC > 0) pool.Start(&PassJob<T>::Trampoline, &job);
    return job.stamp;
  }

  // Waits until chunk c of the stage with stamp `want` is done; meanwhile
  // this thread takes tickets of the running stage too.
  template <class T>
  void WaitChunk(PassJob<T>& job, Long c, uint32_t want) {
    int spins = 0;
    while (!Done(job.colFlag[c], want)) {
      if (job.stamp == want && job.HelpOnce(nthreads - 1)) continue;
      if (++spins < 256) {
        CpuRelax();
      } else {
        std::this_thread::yield();
      }
    }
  }

  // Runs one stage of a pass: every row of the blur (or of the update)
  // goes through; onChunk(c) is called on this thread for c = 0..nC-1 in
  // order, each once its chunk is done.
  template <class T, class OnChunk>
  void RunStage(PassJob<T>& job, Stage stage, OnChunk&& onChunk) {
    JobGuard guard{pool};
    const uint32_t want = StartStage(job, stage);
    for (Long c = 0; c < job.nC; ++c) {
      WaitChunk(job, c, want);
      onChunk(c);
    }
  }

  template <class T>
  DeconvResult Run(T* data, size_t stride, Long W, Long H, const DeconvParams& p, const DeconvCallbacks& cb,
                   Plane<T>& bufO, Plane<T>& bufA, Plane<T>& bufB);

  template <class T>
  void Blur(const T* data, size_t stride, Long W, Long H, const GaussKernel& k, bool clip, std::vector<Single>& out);

  template <class T>
  bool BlurRows(const T* data, size_t stride, Long W, Long H, const GaussKernel& k, bool clip,
                const DeconvEngine::BlurSink& sink, const std::function<void(Long)>& rowDone);
};

template <class T>
DeconvResult DeconvEngine::Impl::Run(T* data, size_t stride, Long W, Long H, const DeconvParams& p,
                                     const DeconvCallbacks& cb, Plane<T>& bufO, Plane<T>& bufA,
                                     Plane<T>& bufB) {
  DeconvResult res;
  res.problem = CheckRun(W, H, p);
  if (!res.problem.empty()) return res;
  const GaussKernel k = MakeGaussKernel(p.radius);
  const bool standard = p.mode == DeconvRule::Standard;
  const bool staged = standard && p.weight == DeconvWeight::PassMaximum;
  PassJob<T> job;
  try {
    Prepare(job, W, H, k, p.clip_blur);
    const size_t plane = static_cast<size_t>(H) * static_cast<size_t>(job.Wp);
    bufO.Reserve(plane);
    bufA.Reserve(plane);
    bufB.Reserve(plane);
    sq.Reserve(plane);
    chunkMax.resize(static_cast<size_t>(job.nC));
    if (staged) b.Reserve(plane);
  } catch (const std::bad_alloc&) {
    res.problem = "Not enough memory for the deconvolution.";
    return res;
  }
  const Long Wp = job.Wp;
  // The run's own copy of the original, padded; the caller's data are
  // written only at the end.
  ParallelFor(H, [&](Long y0, Long y1) {
    for (Long y = y0; y < y1; ++y) {
      T* dst = bufO.data() + static_cast<size_t>(y) * Wp;
      if (W > 0) std::memcpy(dst, data + static_cast<size_t>(y) * stride, static_cast<size_t>(W) * sizeof(T));
      std::fill(dst + W, dst + Wp, T{});
    }
  });
  job.O = bufO.data();
  job.sq = sq.data();
  job.b = b.data();
  job.chunkMax = chunkMax.data();
  job.standard = standard;
  job.bracket = g_sinBracket;

  // Pass 1 reads the copy of the original; then two buffers take turns.
  const T* cur = bufO.data();
  T* next = bufA.data();
  T* spare = bufB.data();

  const Long rowCount = H == 0 ? 1 : H;
  Single E1 = 0;
  res.end = DeconvEnd::PassLimit;
  for (Integer j = 1; j <= p.max_passes; ++j) {
    if (cb.pass_start) cb.pass_start(j);
    job.cur = cur;
    job.curStride = static_cast<size_t>(Wp);
    job.out = next;
    auto reportRows = [&](Long c) {
      if (!cb.progress && !cb.yield) return;
      const Long y1 = std::min(H, (c + 1) * job.C);
      for (Long y = c * job.C; y < y1; ++y) {
        if (cb.progress) cb.progress(y, rowCount);
        if (cb.yield) cb.yield();
      }
    };
    // The error sum: one single-precision addition after the other, rows
    // in order, while the workers go on with the later rows.
    Single E = 0;
    auto sumRows = [&](Long c) {
      const Long y1 = std::min(H, (c + 1) * job.C);
      for (Long y = c * job.C; y < y1; ++y) E = SumRow(E, sq.data() + static_cast<size_t>(y) * Wp, W);
    };
    if (!staged) {
      job.D = 255.0;
      RunStage(job, Stage::BlurUpdate, [&](Long c) {
        sumRows(c);
        reportRows(c);
      });
    } else {
      // The weight needs the largest blurred value of the whole pass
      // before any update. The residuals do not: they are squared with the
      // blur, and this thread sums them (and reports the rows) while the
      // workers go on to the update as soon as the blur is complete.
      JobGuard guard{pool};
      const uint32_t blurStamp = StartStage(job, Stage::BlurStore);
      uint32_t updateStamp = 0;
      auto startUpdate = [&] {
        pool.Wait();  // every worker is out of the blur stage
        Single bmax = 0;
        for (Long c = 0; c < job.nC; ++c)
          if (chunkMax[static_cast<size_t>(c)] > bmax) bmax = chunkMax[static_cast<size_t>(c)];
        job.D = static_cast<double>(bmax);
        updateStamp = StartStage(job, Stage::Update);
      };
      for (Long c = 0; c < job.nC; ++c) {
        WaitChunk(job, c, blurStamp);
        sumRows(c);
        reportRows(c);
        if (updateStamp == 0 && job.colsDone.load(std::memory_order_acquire) == job.nC) startUpdate();
      }
      if (updateStamp == 0) startUpdate();
      for (Long c = 0; c < job.nC; ++c) WaitChunk(job, c, updateStamp);
    }
    // The update of this pass is the result from now on.
    cur = next;
    std::swap(next, spare);
    res.passes = j;
    if (j == 1) {
      E1 = E;
      if (E1 == 0) E1 = 1;
      res.first_error_sum = E1;
    }
    const Single errj = E / E1 * 100;
    res.err.push_back(errj);
    if (j >= 2) {
      const Single drop = res.err[static_cast<size_t>(j) - 2] - errj;
      if (drop < p.stop_threshold) {
        res.end = DeconvEnd::StopRule;
        break;
      }
    }
    const Single percent = E * 100 / E1;
    res.reported = j;
    if (cb.pass_report) cb.pass_report(j, percent);
    if (cb.yield) cb.yield();
    if (cb.cancelled && cb.cancelled()) {
      res.end = DeconvEnd::Cancelled;
      break;
    }
  }
  for (const Scratch& s : scratch) res.library_sin_calls += s.sinCalls;

  // Back into the caller's data; for a pixel block the row padding becomes 0.
  ParallelFor(H, [&](Long y0, Long y1) {
    for (Long y = y0; y < y1; ++y) {
      T* dst = data + static_cast<size_t>(y) * stride;
      if (W > 0) std::memcpy(dst, cur + static_cast<size_t>(y) * Wp, static_cast<size_t>(W) * sizeof(T));
      std::fill(dst + W, dst + stride, T{});
    }
  });
  return res;
}

template <class T>
void DeconvEngine::Impl::Blur(const T* data, size_t stride, Long W, Long H, const GaussKernel& k, bool clip,
                              std::vector<Single>& out) {
  out.resize(static_cast<size_t>(std::max<Long>(W, 0)) * static_cast<size_t>(std::max<Long>(H, 0)));
  if (W <= 0 || H <= 0 || k.R < 0 || k.g.size() != static_cast<size_t>(2 * k.R + 1)) return;
  PassJob<T> job;
  Prepare(job, W, H, k, clip);
  job.cur = data;
  job.curStride = stride;
  job.bout = out.data();
  RunStage(job, Stage::BlurOut, [](Long) {});
}

template <class T>
bool DeconvEngine::Impl::BlurRows(const T* data, size_t stride, Long W, Long H, const GaussKernel& k, bool clip,
                                  const DeconvEngine::BlurSink& sink, const std::function<void(Long)>& rowDone) {
  if (W < 0 || H < 0 || k.R < 0 || k.g.size() != static_cast<size_t>(2 * k.R + 1)) return false;
  if (W == 0 || H == 0) {
    if (rowDone)
      for (Long y = 0; y < H; ++y) rowDone(y);
    return true;
  }
  PassJob<T> job;
  Prepare(job, W, H, k, clip);
  job.cur = data;
  job.curStride = stride;
  job.sink = &sink;
  RunStage(job, Stage::BlurOut, [&](Long c) {
    if (!rowDone) return;
    const Long y1 = std::min(H, (c + 1) * job.C);
    for (Long y = c * job.C; y < y1; ++y) rowDone(y);
  });
  return true;
}

DeconvEngine::DeconvEngine(int threads) {
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  impl_ = std::make_unique<Impl>(threads);
}

DeconvEngine::~DeconvEngine() = default;

int DeconvEngine::thread_count() const { return impl_->nthreads; }

namespace {
bool BlockFits(const PixelBlock& block) {
  return block.width >= 0 && block.height >= 0 && block.stride >= block.width &&
         block.bytes.size() >= static_cast<size_t>(block.height) * static_cast<size_t>(block.stride);
}
}  // namespace

DeconvResult DeconvEngine::Run(PixelBlock& block, const DeconvParams& params, const DeconvCallbacks& cb) {
  if (!BlockFits(block)) {
    DeconvResult r;
    r.problem = "The pixel block is smaller than its width, height and stride say.";
    return r;
  }
  DeconvResult r = impl_->Run<uint8_t>(block.bytes.data(), static_cast<size_t>(block.stride), block.width,
                                       block.height, params, cb, impl_->bytesO, impl_->bytesA, impl_->bytesB);
  if (r.end != DeconvEnd::Refused) {
    // Bytes after the last row are not pixels either.
    const size_t used = static_cast<size_t>(block.height) * static_cast<size_t>(block.stride);
    std::fill(block.bytes.begin() + static_cast<std::ptrdiff_t>(used), block.bytes.end(), uint8_t{0});
  }
  return r;
}

DeconvResult DeconvEngine::Run(Single* data, Long width, Long height, const DeconvParams& params,
                               const DeconvCallbacks& cb) {
  if (width < 0 || height < 0 || (data == nullptr && width > 0 && height > 0)) {
    DeconvResult r;
    r.problem = "The data are missing or their size is negative.";
    return r;
  }
  return impl_->Run<float>(data, static_cast<size_t>(width), width, height, params, cb, impl_->floatsO,
                           impl_->floatsA, impl_->floatsB);
}

void DeconvEngine::Blur(const PixelBlock& block, const GaussKernel& kernel, bool clip, std::vector<Single>& out) {
  if (!BlockFits(block)) {
    out.clear();
    return;
  }
  impl_->Blur<uint8_t>(block.bytes.data(), static_cast<size_t>(block.stride), block.width, block.height, kernel, clip,
                       out);
}

void DeconvEngine::Blur(const Single* data, Long width, Long height, const GaussKernel& kernel, bool clip,
                        std::vector<Single>& out) {
  if (width < 0 || height < 0 || (data == nullptr && width > 0 && height > 0)) {
    out.clear();
    return;
  }
  impl_->Blur<float>(data, static_cast<size_t>(width), width, height, kernel, clip, out);
}

bool DeconvEngine::Blur(const PixelBlock& block, const GaussKernel& kernel, bool clip, const BlurSink& sink,
                        const std::function<void(Long y)>& rowDone) {
  if (!BlockFits(block) || !sink) return false;
  return impl_->BlurRows<uint8_t>(block.bytes.data(), static_cast<size_t>(block.stride), block.width, block.height,
                                  kernel, clip, sink, rowDone);
}

bool DeconvEngine::Blur(const Single* data, Long width, Long height, const GaussKernel& kernel, bool clip,
                        const BlurSink& sink, const std::function<void(Long y)>& rowDone) {
  if (width < 0 || height < 0 || (data == nullptr && width > 0 && height > 0) || !sink) return false;
  return impl_->BlurRows<float>(data, static_cast<size_t>(width), width, height, kernel, clip, sink, rowDone);
}

DeconvResult Deconvolve(PixelBlock& block, const DeconvParams& params, const DeconvCallbacks& cb) {
  DeconvEngine engine(params.threads);
  return engine.Run(block, params, cb);
}

DeconvResult Deconvolve(Single* data, Long width, Long height, const DeconvParams& params, const DeconvCallbacks& cb) {
  DeconvEngine engine(params.threads);
  return engine.Run(data, width, height, params, cb);
}

// --- texts ---------------------------------------------------------------------

Integer DeconvProgressPercent(Long row, Long rowCount) {
  const Long scaled = row * 100;
  return static_cast<Integer>(RoundHalfEven(static_cast<double>(scaled) / static_cast<double>(rowCount)));
}

std::string DeconvIterationText(Integer pass) { return DecimalText(pass); }

std::string DeconvErrorText(Single percent) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f %%", static_cast<double>(percent));
  return buf;
}

std::string Deconv16ErrorText(Single percent) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(percent));
  std::string s = buf;
  const size_t dot = s.find('.');
  if (dot != std::string::npos) s.insert(dot, " ");
  return s + " %";
}

std::string DeconvRadiusText(Single radius) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, radius);
  return std::string(buf, r.ptr);
}

Integer DeconvUpDownValue(Single radius) {
  const Single tenfold = radius * 10.0f;
  return static_cast<Integer>(RoundHalfEven(tenfold));
}

std::string DeconvUpDownText(Long value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value) / 10.0);
  return std::string(buf, r.ptr);
}

DeconvRadiusCheck CheckDeconvRadius(std::string_view text, Single currentRadius) {
  DeconvRadiusCheck c;
  const std::optional<double> v = ParseNumber(text);
  if (!v) {
    c.outcome = DeconvRadiusCheck::Outcome::NotNumeric;
    c.message = "Non-Numeric Input!";
    c.caption = "INPUT ERROR";
    c.radius = currentRadius;
    c.text = std::string(text);
    return c;
  }
  const double a = std::fabs(*v);
  // Beyond the Single range counts as above 20 ("however large").
  const bool huge = a > static_cast<double>(FLT_MAX);
  const Single r = huge ? 0.0f : static_cast<Single>(a);
  if (!huge && r < 0.5f) {
    c.outcome = DeconvRadiusCheck::Outcome::TooSmall;
    c.message = "The minimum radius is 0.5 pixel.";
    c.caption = "RADIUS ERROR";
    c.radius = 0.5f;
    c.text = "0.5";
    c.up_down = Integer{5};
  } else if (huge || r > 20.0f) {
    c.outcome = DeconvRadiusCheck::Outcome::TooLarge;
    c.message = "The maximum radius is 20 pixels.";
    c.caption = "RADIUS ERROR";
    c.radius = 20.0f;
    c.text = "20";
    c.up_down = Integer{200};
  } else {
    c.outcome = DeconvRadiusCheck::Outcome::Accepted;
    c.radius = r;
    c.text = DeconvRadiusText(r);
  }
  return c;
}

}  // namespace vt
