#include <atomic>
#include <memory>
#include <utility>

#include "enhance/ops/filter16_common.h"
#include "enhance/ops/filters16.h"
#include "enhance/ops/median16_kernels.h"
#include "enhance/ops/select_network.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define VT_MEDIAN16_X86 1
#include <immintrin.h>
#endif

namespace vt {

namespace {

using namespace filter_detail;

// The median of the window of x (rows[0 .. 2r]), as the selection sort
// takes it: each step picks the first of the smallest remaining values by
// "less than" and moves it to the front, so the middle step's pick is the
// value rounded through the integer. Used where the values are not ordered
// (a NaN in the window), so that even then the pick is the sort's own.
Single LiteralMedianOf(const Single* const* rows, int r, Long x) {
  Single a[49];
  int n = 0;
  for (int dy = 0; dy <= 2 * r; ++dy)
    for (int dx = -r; dx <= r; ++dx) a[n++] = rows[dy][x + dx];
  const int half = (n - 1) / 2;
  for (int i = 0; i <= half; ++i) {
    int m = i;
    for (int j = i + 1; j < n; ++j)
      if (a[j] < a[m]) m = j;
    std::swap(a[i], a[m]);
  }
  return ThroughLong(a[half]);
}

// The same with the rows c + dy * W, dy = -r..r.
Single LiteralMedian(const Single* c, Long W, int r, Long x) {
  const Single* rows[7];
  for (int dy = -r; dy <= r; ++dy) rows[dy + r] = c + static_cast<ptrdiff_t>(dy) * W;
  return LiteralMedianOf(rows, r, x);
}

namespace plain {
struct Ops {
  using V = Single;
  static constexpr int N = 1;
  static V Load(const Single* p) { return *p; }
  static void Store(Single* p, V v) { *p = v; }
  static V Min(V a, V b) { return b < a ? b : a; }
  static V Max(V a, V b) { return b < a ? a : b; }
  static V Add(V a, V b) { return a + b; }
  static V Zero() { return 0.0f; }
  static bool AnyNaN(V v) { return v != v; }
  static V Round(V v) { return ThroughLong(v); }
  static constexpr bool kChecks = true;  // the values are checked for NaNs
  static void Result(Single* p, V v) { Store(p, Round(v)); }
};
#include "enhance/ops/median16_body.inc"
}  // namespace plain

#if defined(VT_MEDIAN16_X86)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
struct Ops {
  using V = __m256;
  static constexpr int N = 8;
  static V Load(const Single* p) { return _mm256_loadu_ps(p); }
  static void Store(Single* p, V v) { _mm256_storeu_ps(p, v); }
  static V Min(V a, V b) { return _mm256_min_ps(a, b); }
  static V Max(V a, V b) { return _mm256_max_ps(a, b); }
  static V Add(V a, V b) { return _mm256_add_ps(a, b); }
  static V Zero() { return _mm256_setzero_ps(); }
  static bool AnyNaN(V v) { return _mm256_movemask_ps(_mm256_cmp_ps(v, v, _CMP_UNORD_Q)) != 0; }
  // Rounded half to even through the integer: the conversion gives the
  // integer's most negative value for anything at or below -2^31, and the
  // largest Single below 2^31 is a whole number, so limiting to it first
  // gives ThroughLong of every ordered value.
  static V Round(V v) {
    return _mm256_cvtepi32_ps(_mm256_cvtps_epi32(_mm256_min_ps(v, _mm256_set1_ps(2147483520.0f))));
  }
  static constexpr bool kChecks = true;
  static void Result(Single* p, V v) { Store(p, Round(v)); }
};
#include "enhance/ops/median16_body.inc"

// The 3 x 3 on whole numbers. The median's result is its middle value
// rounded through the integer, and rounding keeps the order of any ordered
// values, so the middle of the rounded values is that same number. Where
// every rounded value of the rows fits 16 bits (as normalised data always
// does), the rows are rounded once and the medians taken on 16 lanes of
// 16-bit integers, twice the lanes of Singles.

// Row x = 0 .. W - 1 (W >= 16) rounded through the integer into 16 bits;
// false when a value does not fit (or is no number: the conversion gives
// the integer's most negative value for NaNs and infinities).
bool RowToInt16(const Single* src, Long W, int16_t* dst) {
  __m256i mn = _mm256_set1_epi32(0), mx = _mm256_set1_epi32(0);
  auto step = [&](Long x) {
    const __m256i a = _mm256_cvtps_epi32(_mm256_loadu_ps(src + x));
    const __m256i b = _mm256_cvtps_epi32(_mm256_loadu_ps(src + x + 8));
    mn = _mm256_min_epi32(mn, _mm256_min_epi32(a, b));
    mx = _mm256_max_epi32(mx, _mm256_max_epi32(a, b));
    const __m256i p = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), p);
  };
  Long x = 0;
  for (; x + 16 <= W; x += 16) step(x);
  if (x < W) step(W - 16);
  const __m256i low = _mm256_cmpgt_epi32(_mm256_set1_epi32(-32768), mn);
  const __m256i high = _mm256_cmpgt_epi32(mx, _mm256_set1_epi32(32767));
  return _mm256_testz_si256(_mm256_or_si256(low, high), _mm256_or_si256(low, high)) != 0;
}

struct Ops16 {
  using V = __m256i;
  static constexpr int N = 16;
  static V Load(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(int16_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static V Min(V a, V b) { return _mm256_min_epi16(a, b); }
  static V Max(V a, V b) { return _mm256_max_epi16(a, b); }
  static V Mid(V a, V b, V c) { return Max(Min(a, b), Min(Max(a, b), c)); }
  static V Zero() { return _mm256_setzero_si256(); }
  static constexpr bool kChecks = false;  // whole numbers that fit: ordered
  // Sixteen results as Singles.
  static void StoreSingles(Single* p, V v) {
    _mm256_storeu_ps(p, _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm256_castsi256_si128(v))));
    _mm256_storeu_ps(p + 8, _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm256_extracti128_si256(v, 1))));
  }
  static void Result(Single* p, V v) { StoreSingles(p, v); }
};

template <class F>
VT_FILTER_INLINE void Span16(Long len, F&& f) {
  Long i = 0;
#pragma GCC unroll 2
  for (; i + Ops16::N <= len; i += Ops16::N) f(i);
  if (i < len) f(len - Ops16::N);
}

// Rows y and y + 1 into out0 and out1 (x = 1 .. W - 2, W - 2 >= 16) from
// the rounded rows y - 1 .. y + 2: as Median3Rows2, on 16-bit lanes.
void Median3Pair16(const int16_t* u, const int16_t* b, const int16_t* b2, const int16_t* d, Long W, Single* out0,
                   Single* out1) {
  using V = Ops16::V;
  constexpr Long kT = 1024;
  alignas(64) int16_t lo0[kT + 2], md0[kT + 2], hi0[kT + 2], lo1[kT + 2], md1[kT + 2], hi1[kT + 2];
  for (Long x0 = 1; x0 < W - 1; x0 += kT) {
    Long s = x0, n = std::min<Long>(kT, W - 1 - x0);
    if (n < 16) {
      s = W - 1 - 16;
      n = 16;
    }
    Span16(n + 2, [&](Long i) {
      const Long x = s - 1 + i;
      const V a = Ops16::Load(u + x), c = Ops16::Load(b + x), c2 = Ops16::Load(b2 + x), e = Ops16::Load(d + x);
      const V p = Ops16::Min(c, c2), q = Ops16::Max(c, c2);
      Ops16::Store(lo0 + i, Ops16::Min(a, p));
      Ops16::Store(md0 + i, Ops16::Max(p, Ops16::Min(a, q)));
      Ops16::Store(hi0 + i, Ops16::Max(a, q));
      Ops16::Store(lo1 + i, Ops16::Min(e, p));
      Ops16::Store(md1 + i, Ops16::Max(p, Ops16::Min(e, q)));
      Ops16::Store(hi1 + i, Ops16::Max(e, q));
    });
    auto finish = [&](const int16_t* lo, const int16_t* md, const int16_t* hi, Single* out) {
      Span16(n, [&](Long i) {
        const V l = Ops16::Max(Ops16::Max(Ops16::Load(lo + i), Ops16::Load(lo + i + 1)), Ops16::Load(lo + i + 2));
        const V h = Ops16::Min(Ops16::Min(Ops16::Load(hi + i), Ops16::Load(hi + i + 1)), Ops16::Load(hi + i + 2));
        const V m = Ops16::Mid(Ops16::Load(md + i), Ops16::Load(md + i + 1), Ops16::Load(md + i + 2));
        Ops16::StoreSingles(out + s + i, Ops16::Mid(l, m, h));
      });
    };
    finish(lo0, md0, hi0, out0);
    finish(lo1, md1, hi1, out1);
  }
}

// Row y (x = 2 .. W - 3, W - 4 >= 16) from the rounded rows y - 2 .. y + 2.
void Median5Row16(const int16_t* const* rows, Long W, Single* out) {
  Median5Core<Ops16, int16_t>(rows, W, out, [](Long) {}, [](Long, Long) {});
}
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
#endif
namespace avx512 {
struct Ops {
  using V = __m512;
  static constexpr int N = 16;
  static V Load(const Single* p) { return _mm512_loadu_ps(p); }
  static void Store(Single* p, V v) { _mm512_storeu_ps(p, v); }
  // The masked forms with every lane set: the plain ones pass an undefined
  // source that this compiler's uninitialised-value check trips over.
  static V Min(V a, V b) { return _mm512_mask_min_ps(a, 0xffff, a, b); }
  static V Max(V a, V b) { return _mm512_mask_max_ps(a, 0xffff, a, b); }
  static V Add(V a, V b) { return _mm512_add_ps(a, b); }
  static V Zero() { return _mm512_setzero_ps(); }
  static bool AnyNaN(V v) { return _mm512_cmp_ps_mask(v, v, _CMP_UNORD_Q) != 0; }
  static V Round(V v) {
    const __m512i n = _mm512_mask_cvtps_epi32(_mm512_setzero_si512(), 0xffff, Min(v, _mm512_set1_ps(2147483520.0f)));
    return _mm512_mask_cvtepi32_ps(_mm512_setzero_ps(), 0xffff, n);
  }
  static constexpr bool kChecks = true;
  static void Result(Single* p, V v) { Store(p, Round(v)); }
};
#include "enhance/ops/median16_body.inc"
}  // namespace avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif  // VT_MEDIAN16_X86

// The row kernels of one width (r = 1 and 2).
struct Kernels {
  int lanes;
  void (*row3)(const Single*, Long, Single*);
  void (*rows3)(const Single*, Long, Single*, Single*);  // two rows
  void (*row5)(const Single*, Long, Single*);
  // The 3 x 3 in place, two rows and one (see Median3DirectT).
  void (*direct2)(const Single*, Single*, Single*, const Single*, Long, Single*, Single*);
  void (*direct1)(const Single*, Single*, const Single*, Long, Single*);
  // The 3 x 3 on 16-bit whole numbers, where the width has them (else null).
  bool (*toInt16)(const Single*, Long, int16_t*);
  void (*pair16)(const int16_t*, const int16_t*, const int16_t*, const int16_t*, Long, Single*, Single*);
  // The 5 x 5 in place (see Median5Direct), and on 16-bit whole numbers.
  void (*direct5)(const Single*, const Single*, Single*, const Single*, const Single*, Long, Single*);
  void (*row5x16)(const int16_t* const*, Long, Single*);
};

constexpr Kernels kPlain{1,
                         plain::Median3Row,
                         plain::Median3Rows2,
                         plain::Median5Row,
                         plain::Median3Direct2,
                         plain::Median3Direct1,
                         nullptr,
                         nullptr,
                         plain::Median5Direct,
                         nullptr};
#if defined(VT_MEDIAN16_X86)
constexpr Kernels kAvx2{8,
                        avx2::Median3Row,
                        avx2::Median3Rows2,
                        avx2::Median5Row,
                        avx2::Median3Direct2,
                        avx2::Median3Direct1,
                        avx2::RowToInt16,
                        avx2::Median3Pair16,
                        avx2::Median5Direct,
                        avx2::Median5Row16};
constexpr Kernels kAvx512{16,
                          avx512::Median3Row,
                          avx512::Median3Rows2,
                          avx512::Median5Row,
                          avx512::Median3Direct2,
                          avx512::Median3Direct1,
                          nullptr,
                          nullptr,
                          avx512::Median5Direct,
                          nullptr};
#endif

bool Runs(int lanes) {
#if defined(VT_MEDIAN16_X86)
  if (lanes == 16) return __builtin_cpu_supports("avx512f");
  if (lanes == 8) return __builtin_cpu_supports("avx2");
#endif
  return lanes == 1;
}

const Kernels& ForLanes(int lanes) {
#if defined(VT_MEDIAN16_X86)
  if (lanes == 16) return kAvx512;
  if (lanes == 8) return kAvx2;
#endif
  return kPlain;
}

int ChosenLanes() {
  static const int lanes = Runs(16) ? 16 : (Runs(8) ? 8 : 1);
  return lanes;
}

std::atomic<int> forcedLanes{0};

const Kernels& Current() {
  const int f = forcedLanes.load(std::memory_order_relaxed);
  return ForLanes(f != 0 ? f : ChosenLanes());
}

// The vector kernels where a row holds a vector's worth of windows, the
// plain ones on narrower rows.
const Kernels& KernelsFor(const Kernels& k, Long W, int r) { return W - 2 * r >= k.lanes ? k : kPlain; }

// The 7 x 7 median: the network for 49 values, run on 64 windows side by
// side (wires in memory, each in a row of 64 lanes).
constexpr int kLanes16 = 64;

VT_FILTER_CLONES void MedianRowNet(const Single* c, Long W, int r, const SelectNetwork& net, Single* out) {
  const int side = 2 * r + 1, count = side * side;
  alignas(64) Single wires[49 * kLanes16] = {};
  Single sum[kLanes16];
  for (Long x0 = r; x0 < W - r; x0 += kLanes16) {
    const int lanes = static_cast<int>(std::min<Long>(kLanes16, W - r - x0));
    int i = 0;
    for (int dy = -r; dy <= r; ++dy) {
      const Single* src = c + static_cast<ptrdiff_t>(dy) * W + (x0 - r);
      for (int dx = 0; dx < side; ++dx, ++i)
        std::memcpy(wires + static_cast<size_t>(i) * kLanes16, src + dx, static_cast<size_t>(lanes) * sizeof(Single));
    }
    for (int j = 0; j < kLanes16; ++j) sum[j] = 0.0f;
    for (i = 0; i < count; ++i)
      for (int j = 0; j < kLanes16; ++j) sum[j] += wires[static_cast<size_t>(i) * kLanes16 + static_cast<size_t>(j)];
    RunNetwork<Single, kLanes16>(net, wires);
    const Single* m = wires + static_cast<size_t>(net.out) * kLanes16;
    for (int j = 0; j < lanes; ++j) out[x0 + j] = sum[j] == sum[j] ? ThroughLong(m[j]) : LiteralMedian(c, W, r, x0 + j);
  }
}

}  // namespace

namespace filter_detail {

bool ForceMedian16Lanes(int lanes) {
  if (lanes != 0 && (!(lanes == 1 || lanes == 8 || lanes == 16) || !Runs(lanes))) return false;
  forcedLanes.store(lanes, std::memory_order_relaxed);
  return true;
}

int Median16Lanes() { return Current().lanes; }

}  // namespace filter_detail

namespace {

// Rows of the result from the input's rows, W values apart.
struct MedianRows {
  int r;
  const Kernels& k;
  const SelectNetwork* net;
  // n rows, the first centred on c; out(i) is where row i goes.
  template <class Out>
  void operator()(const Single* c, Long W, Long n, Out&& out) const {
    if (W - 2 * r <= 0) return;
    if (r == 3) {
      for (Long i = 0; i < n; ++i) MedianRowNet(c + i * W, W, r, *net, out(i));
      return;
    }
    const Kernels& use = KernelsFor(k, W, r);
    Long i = 0;
    if (r == 1)
      for (; i + 1 < n; i += 2) use.rows3(c + i * W, W, out(i), out(i + 1));
    for (; i < n; ++i) (r == 1 ? use.row3 : use.row5)(c + i * W, W, out(i));
  }
};

MedianRows RowsFor(int r) {
  const int count = (2 * r + 1) * (2 * r + 1);
  return MedianRows{r, Current(), r > 2 ? &SelectNetworkFor(count, count / 2) : nullptr};
}

}  // namespace

FilterResult Median16(const SingleArray2D& copy, Integer radius, SingleArray2D& data, const FilterCallbacks& cb) {
  if (radius < 1 || radius > 3) return BadRadius();
  if (!Consistent(copy) || !Consistent(data) || copy.width != data.width || copy.height != data.height)
    return BadData();
  const int r = radius, count = (2 * r + 1) * (2 * r + 1);
  const Long W = data.width, H = data.height;
  const MedianRows rows = RowsFor(r);
  // The rows are walked (and reported) whatever the width.
  RunRows(
      r, H - r, std::max<Long>(1, ChunkRows(static_cast<int64_t>(W) * count * 4, 2 << 20)),
      [&](Long y0, Long y1, int) { rows(copy.Row(y0), W, y1 - y0, [&](Long i) { return data.Row(y0 + i); }); },
      RowReporter{cb, 0, H - 1});
  return Done();
}

namespace {

// What the in-place 3 x 3 and 5 x 5 keep from call to call, per calling
// thread (so calls from different threads never share it): the rows at the
// band edges, per slot three rows of kept values and the rounded rows. Allocated without
// being filled: each part is first written by the thread that uses it.
struct Kept3 {
  std::unique_ptr<Single[]> halos, slots;
  std::unique_ptr<int16_t[]> whole;
  size_t halosSize = 0, slotsSize = 0, wholeSize = 0;
  bool busy = false;
  template <class T>
  static void Grow(std::unique_ptr<T[]>& p, size_t& size, size_t need) {
    if (size >= need) return;
    p.reset();
    size = 0;
    p = std::make_unique_for_overwrite<T[]>(need);
    size = need;
  }
  bool Reserve(size_t halosNeed, size_t slotsNeed, size_t wholeNeed) {
    try {
      Grow(halos, halosSize, halosNeed);
      Grow(slots, slotsSize, slotsNeed);
      Grow(whole, wholeSize, wholeNeed);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
};

// This thread's kept buffers, or buffers of its own for a call made while
// they are in use (from the progress or yield callback of another median
// on the same thread, whose workers may still be using them).
class KeptFor {
 public:
  KeptFor() {
    static thread_local Kept3 kept;
    k_ = kept.busy ? &own_ : &kept;
    k_->busy = true;
  }
  ~KeptFor() { k_->busy = false; }
  KeptFor(const KeptFor&) = delete;
  KeptFor& operator=(const KeptFor&) = delete;
  Kept3& operator*() { return *k_; }

 private:
  Kept3 own_;
  Kept3* k_;
};

// The 3 x 3 in place without a window of copied rows: the rows are split
// into bands, each walked two rows at a time by one thread that reads them
// straight from the data and keeps only the row above the pair it works on
// (see Median3DirectT). The rows just outside a band belong to its
// neighbours, which may already have written them, so those alone are
// saved before any band starts. Rows are reported as RunRows does, a band
// at a time. W >= 3 and H >= 3.
FilterResult Median3InPlace(SingleArray2D& data, const Kernels& k, const FilterCallbacks& cb) {
  const Long W = data.width, H = data.height;
  const Long first = 1, last = H - 1, rows = last - first;
  const int slots = SlotCount();
  const Long band = std::clamp<Long>((rows + 4 * slots - 1) / (4 * slots), 16, 128);
  const Long bands = (rows + band - 1) / band;
  const size_t w = static_cast<size_t>(W);
  KeptFor keptFor;
  Kept3& kept = *keptFor;
  // The kept rows a little more than W apart, so that they and the rows of
  // the data do not fall on the same cache sets when W is a power of two.
  const size_t keepStride = w + 48, wholeStride = w + 96;
  const Kernels& use = KernelsFor(k, W, 1);
  const bool whole = use.pair16 != nullptr && W - 2 >= 16;
  if (!kept.Reserve(static_cast<size_t>(bands) * 2 * w, static_cast<size_t>(slots) * 3 * keepStride,
                    whole ? static_cast<size_t>(slots) * 4 * wholeStride : 0))
    return NoMemory();
  Single* halos = kept.halos.get();
  Single* scratch = kept.slots.get();
  int16_t* wholeScratch = kept.whole.get();  // (kept itself is this thread's)
  const size_t rowBytes = w * sizeof(Single);
  SaveBandEdges(data, 1, first, last, band, halos);
  RunRows(
      first, last, band,
      [&](Long y0, Long y1, int slot) {
        const size_t b = static_cast<size_t>((y0 - first) / band);
        const Single* up = halos + 2 * b * w;  // row y0 - 1 as it was
        const Single* below = up + w;          // row y1 as it was
        Single* keep0 = scratch + static_cast<size_t>(slot) * 3 * keepStride;
        Single* keeps[2] = {keep0 + keepStride, keep0 + 2 * keepStride};
        int next = 0;
        // The rows around a pair rounded into 16 bits: buffers of the rows
        // above, at, below and two below the pair's first row (they move on
        // by two rows each pair), and whether each fits.
        int16_t* rounded[4] = {};
        bool fits[4] = {};
        int role[4] = {0, 1, 2, 3};
        bool ahead = false;  // the rows above and at are rounded already
        if (whole)
          for (int i = 0; i < 4; ++i)
            rounded[i] = wholeScratch + (static_cast<size_t>(slot) * 4 + static_cast<size_t>(i)) * wholeStride;
        for (Long y = y0; y < y1;) {
          if (y + 1 < y1) {
            Single* a0 = data.Row(y);
            Single* a1 = data.Row(y + 1);
            const Single* dn = y + 2 < y1 ? data.Row(y + 2) : below;
            bool done = false;
            if (whole) {
              if (!ahead) {
                fits[role[0]] = use.toInt16(up, W, rounded[role[0]]);
                fits[role[1]] = use.toInt16(a0, W, rounded[role[1]]);
              }
              fits[role[2]] = use.toInt16(a1, W, rounded[role[2]]);
              fits[role[3]] = use.toInt16(dn, W, rounded[role[3]]);
              if (fits[0] && fits[1] && fits[2] && fits[3]) {
                // Row y + 1 as it was, for a later pair that cannot be
                // taken on whole numbers.
                std::memcpy(keeps[next], a1, rowBytes);
                use.pair16(rounded[role[0]], rounded[role[1]], rounded[role[2]], rounded[role[3]], W, a0, a1);
                done = true;
              }
              const int r0 = role[0], r1 = role[1];
              role[0] = role[2];
              role[1] = role[3];
              role[2] = r0;
              role[3] = r1;
              ahead = true;
            }
            if (!done) use.direct2(up, a0, a1, dn, W, keep0, keeps[next]);
            up = keeps[next];
            next ^= 1;
            y += 2;
          } else {
            use.direct1(up, data.Row(y), below, W, keep0);
            ++y;
          }
        }
      },
      RowReporter{cb, 0, H - 1});
  return Done();
}

// The 5 x 5 in place, as the 3 x 3 but a row at a time: a band keeps the
// two rows above the row it works on as they were, in a ring of three kept
// rows, and the rounded rows from two above to two below it. W >= 5 and
// H >= 5.
FilterResult Median5InPlace(SingleArray2D& data, const Kernels& k, const FilterCallbacks& cb) {
  const Long W = data.width, H = data.height;
  const Long first = 2, last = H - 2, rows = last - first;
  const int slots = SlotCount();
  const Long band = std::clamp<Long>((rows + 4 * slots - 1) / (4 * slots), 16, 128);
  const Long bands = (rows + band - 1) / band;
  const size_t w = static_cast<size_t>(W);
  KeptFor keptFor;
  Kept3& kept = *keptFor;
  const size_t keepStride = w + 48, wholeStride = w + 96;
  const Kernels& use = KernelsFor(k, W, 2);
  const bool whole = use.row5x16 != nullptr && W - 4 >= 16;
  if (!kept.Reserve(static_cast<size_t>(bands) * 4 * w, static_cast<size_t>(slots) * 3 * keepStride,
                    whole ? static_cast<size_t>(slots) * 5 * wholeStride : 0))
    return NoMemory();
  Single* halos = kept.halos.get();
  Single* scratch = kept.slots.get();
  int16_t* wholeScratch = kept.whole.get();
  const size_t rowBytes = w * sizeof(Single);
  // Rows y0 - 2, y0 - 1, y1 and y1 + 1 of every band, as they were.
  SaveBandEdges(data, 2, first, last, band, halos);
  RunRows(
      first, last, band,
      [&](Long y0, Long y1, int slot) {
        const Single* h = halos + static_cast<size_t>((y0 - first) / band) * 4 * w;
        const Single* up2 = h;
        const Single* up1 = h + w;
        Single* ring = scratch + static_cast<size_t>(slot) * 3 * keepStride;
        int next = 0;
        int16_t* rounded[5] = {};
        bool fits[5] = {};
        int role[5] = {0, 1, 2, 3, 4};  // buffers of the rows y - 2 .. y + 2
        bool ahead = false;             // rows y - 2 .. y + 1 are rounded already
        if (whole)
          for (int i = 0; i < 5; ++i)
            rounded[i] = wholeScratch + (static_cast<size_t>(slot) * 5 + static_cast<size_t>(i)) * wholeStride;
        for (Long y = y0; y < y1; ++y) {
          Single* a = data.Row(y);
          const Single* dn1 = y + 1 < y1 ? data.Row(y + 1) : h + 2 * w;
          const Single* dn2 = y + 2 < y1 ? data.Row(y + 2) : h + (y + 2 == y1 ? 2 : 3) * w;
          Single* keep = ring + static_cast<size_t>(next) * keepStride;
          bool done = false;
          if (whole) {
            if (!ahead) {
              fits[role[0]] = use.toInt16(up2, W, rounded[role[0]]);
              fits[role[1]] = use.toInt16(up1, W, rounded[role[1]]);
              fits[role[2]] = use.toInt16(a, W, rounded[role[2]]);
              fits[role[3]] = use.toInt16(dn1, W, rounded[role[3]]);
            }
            fits[role[4]] = use.toInt16(dn2, W, rounded[role[4]]);
            if (fits[0] && fits[1] && fits[2] && fits[3] && fits[4]) {
              std::memcpy(keep, a, rowBytes);  // for rows that cannot be taken on whole numbers
              const int16_t* r16[5] = {rounded[role[0]], rounded[role[1]], rounded[role[2]], rounded[role[3]],
                                       rounded[role[4]]};
              use.row5x16(r16, W, a);
              done = true;
            }
            const int r0 = role[0];
            for (int i = 0; i < 4; ++i) role[i] = role[i + 1];
            role[4] = r0;
            ahead = true;
          }
          if (!done) use.direct5(up2, up1, a, dn1, dn2, W, keep);
          up2 = up1;
          up1 = keep;
          next = (next + 1) % 3;
        }
      },
      RowReporter{cb, 0, H - 1});
  return Done();
}

}  // namespace

namespace filter_detail {

FilterResult Median16InPlace(SingleArray2D& data, Integer radius, const FilterCallbacks& cb) {
  if (radius < 1 || radius > 3) return BadRadius();
  if (!Consistent(data)) return BadData();
  const int r = radius;
  const Long W = data.width, H = data.height;
  if (r == 1 && W >= 3 && H >= 3) return Median3InPlace(data, Current(), cb);
  if (r == 2 && W >= 5 && H >= 5) return Median5InPlace(data, Current(), cb);
  const MedianRows rows = RowsFor(r);
  // The window holds rows y - r .. y + r of the input around `win`.
  if (!RunInPlace16(
          data, r, r, H - r,
          [&](const Single* win, Long, Single* out, int) { rows(win, W, 1, [out](Long) { return out; }); },
          RowReporter{cb, 0, H - 1}))
    return NoMemory();
  return Done();
}

}  // namespace filter_detail

}  // namespace vt
