#include <array>
#include <limits>

#include "enhance/ops/filter16_common.h"
#include "enhance/ops/filters16.h"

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

void CountRow4(const Single* row, Long W, uint32_t* __restrict__ t) {
  int32_t lv[kSpan];
  for (Long x0 = 0; x0 < W; x0 += kSpan) {
    const Long n = std::min<Long>(kSpan, W - x0);
    Levels(row + x0, n, lv);
    Long i = 0;
    for (; i + kWays <= n; i += kWays)
      for (int k = 0; k < kWays; ++k) ++t[static_cast<size_t>(k) * kLevels + static_cast<size_t>(lv[i + k])];
    for (; i < n; ++i) ++t[static_cast<size_t>(lv[i])];
  }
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

}  // namespace

FilterResult EqMat(SingleArray2D& data, const FilterCallbacks& cb) {
  if (!Consistent(data)) return BadData();
  const Long W = data.width, H = data.height;
  const int slots = SlotCount();
  const bool narrow =
      static_cast<uint64_t>(W) * static_cast<uint64_t>(H) < static_cast<uint64_t>(std::numeric_limits<uint32_t>::max());
  const size_t perSlot = narrow ? static_cast<size_t>(kWays) * kLevels : static_cast<size_t>(kLevels);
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
  // Counting pass: no progress.
  RunRows(
      0, H, ChunkRows(static_cast<int64_t>(W) * 4, 256 * 1024),
      [&](Long y0, Long y1, int slot) {
        const size_t s = static_cast<size_t>(slot);
        if (narrow) {
          uint32_t* t = narrowStore.get() + s * perSlot;
          if (!used[s]) std::fill(t, t + perSlot, 0u);
          used[s] = 1;
          for (Long y = y0; y < y1; ++y) CountRow4(data.Row(y), W, t);
        } else {
          uint64_t* c = wideStore.get() + s * perSlot;
          if (!used[s]) std::fill(c, c + perSlot, uint64_t{0});
          used[s] = 1;
          for (Long y = y0; y < y1; ++y) CountRowWide(data.Row(y), W, c);
        }
      },
      [](Long) { return true; });
  // Every level's count over the slots (whole numbers, in any order),
  // levels split over the threads.
  ParallelFor(kLevels, 2048, [&](int64_t v0, int64_t v1) {
    for (int64_t v = v0; v < v1; ++v) {
      uint64_t n = 0;
      for (int s = 0; s < slots; ++s) {
        if (!used[static_cast<size_t>(s)]) continue;
        if (narrow) {
          const uint32_t* t = narrowStore.get() + static_cast<size_t>(s) * perSlot + static_cast<size_t>(v);
          for (int k = 0; k < kWays; ++k) n += t[static_cast<size_t>(k) * kLevels];
        } else {
          n += wideStore[static_cast<size_t>(s) * perSlot + static_cast<size_t>(v)];
        }
      }
      count[static_cast<size_t>(v)] = n;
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
        for (Long y = y0; y < y1; ++y) MapRow(data.Row(y), W, lut.data());
      },
      RowReporter{cb, 0, H - 1});
  return Done();
}

}  // namespace vt
