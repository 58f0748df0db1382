#include <array>

#include "enhance/ops/filter16_common.h"
#include "enhance/ops/filters16.h"

namespace vt {

namespace {

using namespace filter_detail;

constexpr int kLevels = 32768;

VT_FILTER_INLINE int32_t Level(float v) {
  const float b = std::nearbyint(v);
  return b > 0.0f ? (b < 32767.0f ? static_cast<int32_t>(b) : 32767) : 0;  // NaN: 0
}

// The row loops are cloned so that the AVX2 clone rounds with one
// instruction (and gathers the map's values) instead of calling the library
// for every value; both clones compute the same levels.
VT_FILTER_CLONES void CountRow(const Single* row, Long W, uint64_t* __restrict__ c) {
  for (Long x = 0; x < W; ++x) ++c[Level(row[x])];
}

VT_FILTER_CLONES void MapRow(Single* row, Long W, const Single* __restrict__ lut) {
  for (Long x = 0; x < W; ++x) row[x] = lut[static_cast<size_t>(Level(row[x]))];
}

}  // namespace

FilterResult EqMat(SingleArray2D& data, const FilterCallbacks& cb) {
  if (!Consistent(data)) return BadData();
  const Long W = data.width, H = data.height;
  std::vector<uint64_t> slotCounts;
  std::vector<Single> lut;
  try {
    slotCounts.assign(static_cast<size_t>(SlotCount()) * kLevels, 0);
    lut.resize(kLevels);
  } catch (const std::bad_alloc&) {
    return NoMemory();
  }
  // Counting pass: no progress.
  RunRows(
      0, H, ChunkRows(static_cast<int64_t>(W) * 4, 256 * 1024),
      [&](Long y0, Long y1, int slot) {
        uint64_t* c = slotCounts.data() + static_cast<size_t>(slot) * kLevels;
        for (Long y = y0; y < y1; ++y) CountRow(data.Row(y), W, c);
      },
      [](Long) { return true; });
  const Single N = static_cast<Single>(W) * static_cast<Single>(H);
  Single running = 0;
  for (int v = 0; v < kLevels; ++v) {
    uint64_t n = 0;
    for (int s = 0; s < SlotCount(); ++s) n += slotCounts[static_cast<size_t>(s) * kLevels + static_cast<size_t>(v)];
    running = running + static_cast<Single>(n);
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
