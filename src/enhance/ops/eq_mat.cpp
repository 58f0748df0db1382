#include <array>
#include <limits>

#include "enhance/ops/filter16_common.h"
#include "enhance/ops/filters16.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VT_EQMAT_AVX2 1
#endif

namespace vt {

namespace {

using namespace filter_detail;

constexpr int kLevels = 32768;
constexpr Long kSpan = 256;  // values whose levels are worked out together

// The levels of n <= kSpan values: rounded half to even and limited to
// 0..32767, a NaN giving 0. Written without branches so that the AVX2 clone
// rounds, limits and converts eight values at once; both clones give the
// same levels.
VT_FILTER_CLONES void Levels(const Single* v, Long n, int32_t* __restrict__ out) {
  for (Long x = 0; x < n; ++x) {
    float b = std::nearbyint(v[x]);
    b = b > 0.0f ? b : 0.0f;  // NaN: 0
    b = b < 32767.0f ? b : 32767.0f;
    out[x] = static_cast<int32_t>(b);
  }
}

// Counts of the levels of a slot: four interleaved tables, so that runs of
// the same level (a sky's background) do not wait on one another's
// increments. 32 bits are enough while the image has fewer than 2^32
// values; larger images count in one table of 64 bits.
constexpr int kWays = 4;
// Tables of a slot lie this many counts apart: not a multiple of 4096
// bytes, so that the counts of nearby levels in different tables do not
// share their low address bits (the processor would take a store to one for
// a store to the other and hold the load back).
constexpr size_t kStride = kLevels + 272;

void CountRow4(const Single* row, Long W, uint32_t* __restrict__ t) {
  int32_t lv[kSpan];
  for (Long x0 = 0; x0 < W; x0 += kSpan) {
    const Long n = std::min<Long>(kSpan, W - x0);
    Levels(row + x0, n, lv);
    Long i = 0;
    for (; i + kWays <= n; i += kWays)
      for (int k = 0; k < kWays; ++k) ++t[static_cast<size_t>(k) * kStride + static_cast<size_t>(lv[i + k])];
    for (; i < n; ++i) ++t[static_cast<size_t>(lv[i])];
  }
}

// The counts of the four tables added into the first (their sum is below
// 2^32, as is every table's).
VT_FILTER_CLONES void FoldWays(uint32_t* __restrict__ t) {
  constexpr size_t L = kLevels, S = kStride;
  for (size_t v = 0; v < L; ++v) t[v] = t[v] + t[S + v] + t[2 * S + v] + t[3 * S + v];
}

void CountRowWide(const Single* row, Long W, uint64_t* __restrict__ c) {
  int32_t lv[kSpan];
  for (Long x0 = 0; x0 < W; x0 += kSpan) {
    const Long n = std::min<Long>(kSpan, W - x0);
    Levels(row + x0, n, lv);
    for (Long i = 0; i < n; ++i) ++c[static_cast<size_t>(lv[i])];
  }
}

void MapRow(Single* row, Long W, const Single* __restrict__ lut) {
  int32_t lv[kSpan];
  for (Long x0 = 0; x0 < W; x0 += kSpan) {
    const Long n = std::min<Long>(kSpan, W - x0);
    Levels(row + x0, n, lv);
    Single* r = row + x0;
    for (Long i = 0; i < n; ++i) r[i] = lut[static_cast<size_t>(lv[i])];
  }
}

#if defined(VT_EQMAT_AVX2)
// The levels of eight values in three instructions, the same as Levels
// gives: the minimum with 32767 comes first and keeps a NaN (minps returns
// its second operand then), the conversion rounds half to even as the
// rounding in Levels does and turns a NaN or a value below the integer
// range into the smallest integer, and the maximum with 0 then gives 0 for
// it, as for every negative level.
__attribute__((target("avx2"))) inline __m256i LevelsOf8(const Single* v) {
  const __m256i b = _mm256_cvtps_epi32(_mm256_min_ps(_mm256_set1_ps(32767.0f), _mm256_loadu_ps(v)));
  return _mm256_max_epi32(b, _mm256_setzero_si256());
}

__attribute__((target("avx2"))) void CountRow4Avx2(const Single* row, Long W, uint32_t* __restrict__ t) {
  alignas(32) int32_t lv[kSpan];
  for (Long x0 = 0; x0 < W; x0 += kSpan) {
    const Long n = std::min<Long>(kSpan, W - x0);
    Long i = 0;
    for (; i + 8 <= n; i += 8) {
      // The row's values a page ahead asked for while these are counted.
      if (i % 16 == 0 && x0 + i + 1024 < W) _mm_prefetch(reinterpret_cast<const char*>(row + x0 + i + 1024), _MM_HINT_T0);
      _mm256_store_si256(reinterpret_cast<__m256i*>(lv + i), LevelsOf8(row + x0 + i));
    }
    Levels(row + x0 + i, n - i, lv + i);
    i = 0;
    for (; i + kWays <= n; i += kWays)
      for (int k = 0; k < kWays; ++k) ++t[static_cast<size_t>(k) * kStride + static_cast<size_t>(lv[i + k])];
    for (; i < n; ++i) ++t[static_cast<size_t>(lv[i])];
  }
}

// Eight values looked up at once with a gather.
__attribute__((target("avx2"))) void MapRowAvx2(Single* row, Long W, const Single* __restrict__ lut) {
  Long x = 0;
  for (; x + 8 <= W; x += 8) _mm256_storeu_ps(row + x, _mm256_i32gather_ps(lut, LevelsOf8(row + x), 4));
  MapRow(row + x, W - x, lut);
}
#endif

bool HaveAvx2() {
#if defined(VT_EQMAT_AVX2)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

void CountRow(const Single* row, Long W, uint32_t* __restrict__ t, bool avx2) {
#if defined(VT_EQMAT_AVX2)
  if (avx2) {
    CountRow4Avx2(row, W, t);
    return;
  }
#endif
  (void)avx2;
  CountRow4(row, W, t);
}

void MapRowOn(Single* row, Long W, const Single* __restrict__ lut, bool avx2) {
#if defined(VT_EQMAT_AVX2)
  if (avx2) {
    MapRowAvx2(row, W, lut);
    return;
  }
#endif
  (void)avx2;
  MapRow(row, W, lut);
}

}  // namespace

FilterResult EqMat(SingleArray2D& data, const FilterCallbacks& cb) {
  if (!Consistent(data)) return BadData();
  const Long W = data.width, H = data.height;
  const int slots = SlotCount();
  const bool avx2 = HaveAvx2();
  const bool narrow =
      static_cast<uint64_t>(W) * static_cast<uint64_t>(H) < static_cast<uint64_t>(std::numeric_limits<uint32_t>::max());
  const size_t perSlot = narrow ? static_cast<size_t>(kWays) * kStride : static_cast<size_t>(kLevels);
  // Each slot clears its own tables on its first rows, on its own thread.
  std::unique_ptr<uint32_t[]> narrowStore;
  std::unique_ptr<uint64_t[]> wideStore;
  std::vector<uint8_t> used;
  std::vector<uint64_t> count;
  std::vector<Single> lut;
  try {
    if (narrow)
      narrowStore.reset(new uint32_t[static_cast<size_t>(slots) * perSlot]);
    else
      wideStore.reset(new uint64_t[static_cast<size_t>(slots) * perSlot]);
    used.assign(static_cast<size_t>(slots), 0);
    count.resize(kLevels);
    lut.resize(kLevels);
  } catch (const std::bad_alloc&) {
    return NoMemory();
  }
  // Counting pass: no progress. The chunks are taken from the bottom of
  // the block up, and each chunk's rows from its last to its first, so that
  // the rows counted last are the first the mapping pass reads: as much of
  // the block as the caches hold is read from them, not from memory, a
  // second time.
  RunRows(
      0, H, ChunkRows(static_cast<int64_t>(W) * 4, 256 * 1024),
      [&](Long c0, Long c1, int slot) {
        const size_t s = static_cast<size_t>(slot);
        const Long y0 = H - c1, y1 = H - c0;
        if (narrow) {
          uint32_t* t = narrowStore.get() + s * perSlot;
          if (!used[s]) std::fill(t, t + perSlot, 0u);
          used[s] = 1;
          for (Long y = y1 - 1; y >= y0; --y) CountRow(data.Row(y), W, t, avx2);
        } else {
          uint64_t* c = wideStore.get() + s * perSlot;
          if (!used[s]) std::fill(c, c + perSlot, uint64_t{0});
          used[s] = 1;
          for (Long y = y1 - 1; y >= y0; --y) CountRowWide(data.Row(y), W, c);
        }
      },
      [](Long) { return true; },
      [&](int slot) {
        // A slot's interleaved tables folded into its first, on its own
        // thread while they are in its cache.
        if (narrow && used[static_cast<size_t>(slot)])
          FoldWays(narrowStore.get() + static_cast<size_t>(slot) * perSlot);
      });
  // Every level's count over the slots (whole numbers, in any order),
  // levels split over the threads.
  ParallelFor(kLevels, 2048, [&](int64_t v0, int64_t v1) {
    for (int64_t v = v0; v < v1; ++v) count[static_cast<size_t>(v)] = 0;
    for (int s = 0; s < slots; ++s) {
      if (!used[static_cast<size_t>(s)]) continue;
      uint64_t* n = count.data();
      if (narrow) {
        const uint32_t* t = narrowStore.get() + static_cast<size_t>(s) * perSlot;
        for (int64_t v = v0; v < v1; ++v) n[v] += t[v];
      } else {
        const uint64_t* t = wideStore.get() + static_cast<size_t>(s) * perSlot;
        for (int64_t v = v0; v < v1; ++v) n[v] += t[v];
      }
    }
  });
  const Single N = static_cast<Single>(W) * static_cast<Single>(H);
  Single running = 0;
  for (int v = 0; v < kLevels; ++v) {
    running = running + static_cast<Single>(count[static_cast<size_t>(v)]);
    lut[static_cast<size_t>(v)] = 32767.0f * (running / N);
  }
  // Mapping pass, with the bar moving once a row.
  RunRows(
      0, H, ChunkRows(static_cast<int64_t>(W) * 4, 256 * 1024),
      [&](Long y0, Long y1, int) {
        for (Long y = y0; y < y1; ++y) MapRowOn(data.Row(y), W, lut.data(), avx2);
      },
      RowReporter{cb, 0, H - 1});
  return Done();
}

}  // namespace vt
