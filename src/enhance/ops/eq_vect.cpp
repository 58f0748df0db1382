#include "enhance/ops/eq_vect.h"

#include <array>

#include "enhance/ops/filter_rows.h"

namespace vt {

namespace {

using namespace filter_detail;

// Adds the W values of n rows to eight interleaved tables of counts, so
// that runs of equal bytes (a sky's few levels) do not wait on one
// another's increments.
constexpr int kTables = 8;
void CountRows(const uint8_t* px, Long W, Long S, Long y0, Long y1, std::array<uint32_t, 256 * kTables>& t) {
  for (Long y = y0; y < y1; ++y) {
    const uint8_t* p = px + static_cast<size_t>(y) * static_cast<size_t>(S);
    Long x = 0;
    for (; x + kTables <= W; x += kTables)
      for (int k = 0; k < kTables; ++k) ++t[256 * static_cast<size_t>(k) + p[x + k]];
    for (; x < W; ++x) ++t[p[x]];
  }
}

VT_FILTER_CLONES void MapBytes(const uint8_t* in, uint8_t* out, size_t n, const uint8_t* lut) {
  for (size_t i = 0; i < n; ++i) out[i] = lut[in[i]];
}

}  // namespace

FilterResult EqVect(const PixelBlock& in, PixelBlock& out, const FilterCallbacks& cb) {
  FilterResult res;
  Input input;
  if (!Prepare(in, out, input, res)) return res;
  Output output;
  std::vector<std::array<uint64_t, 256>> slotCounts;
  try {
    slotCounts.assign(static_cast<size_t>(SlotCount()), std::array<uint64_t, 256>{});
  } catch (const std::bad_alloc&) {
    return NoMemory();
  }
  if (!output.Open(input, out)) return NoMemory();

  const Long W = input.W, H = input.H, S = input.S;
  // Counting pass, with the bar moving once a row.
  const Long chunk = ChunkRows(W, 256 * 1024);
  RunRows(
      0, H, chunk,
      [&](Long y0, Long y1, int slot) {
        // Counts of at most one chunk fit 32 bits per table.
        std::array<uint32_t, 256 * kTables> t{};
        CountRows(input.px, W, S, y0, y1, t);
        auto& c = slotCounts[static_cast<size_t>(slot)];
        for (int k = 0; k < kTables; ++k)
          for (int v = 0; v < 256; ++v) c[static_cast<size_t>(v)] += t[256 * static_cast<size_t>(k) + static_cast<size_t>(v)];
      },
      RowReporter{cb, 0, H - 1});

  std::array<uint64_t, 256> count{};
  for (const auto& c : slotCounts)
    for (int v = 0; v < 256; ++v) count[static_cast<size_t>(v)] += c[static_cast<size_t>(v)];

  Single N = static_cast<Single>(W) * static_cast<Single>(H);
  if (N == 0) N = 1;
  std::array<uint8_t, 256> lut{};
  Single running = 0;
  for (int v = 0; v < 256; ++v) {
    running = running + static_cast<Single>(count[static_cast<size_t>(v)]);
    const Single c = running / N;
    lut[static_cast<size_t>(v)] = ClipToByte(255.0f * c);
  }

  // Mapping pass over every byte of the block; no progress. Pieces small
  // enough that a thread held up by the system leaves little for the rest
  // to wait on, taken in turn by the pool's threads.
  const size_t n = input.size;
  const size_t piece = size_t{1} << 18;
  const int64_t pieces = static_cast<int64_t>((n + piece - 1) / piece);
  auto map = [&](int64_t i) {
    const size_t a = static_cast<size_t>(i) * piece;
    MapBytes(input.px + a, output.data() + a, std::min(n, a + piece) - a, lut.data());
  };
  if (pieces <= 1) {
    if (n > 0) map(0);
  } else {
    RunTasks(pieces, map);
  }
  output.Close(input, out);
  res.outcome = FilterOutcome::Done;
  return res;
}

}  // namespace vt
