#include "enhance/ops/average8.h"

#include "enhance/ops/filter_rows.h"

namespace vt {

namespace {

using namespace filter_detail;

// Column sums of the 2r + 1 rows around y (rows clamped to the image) for
// x = 0..W-1, with r copies of the first and last column's sum on each side.
// Each sum is taken whole in a register (the rows are a constant count), so
// the sums are not stored and reloaded once a row; whole numbers, so the
// order of the additions does not matter.
template <int R>
VT_FILTER_INLINE void ColumnSumsFor(const uint8_t* px, Long W, Long H, Long S, Long y, uint16_t* __restrict__ ext) {
  const uint8_t* rows[2 * R + 1];
  for (int m = 0; m < 2 * R + 1; ++m)
    rows[m] = px + static_cast<size_t>(std::clamp<Long>(y + m - R, 0, H - 1)) * static_cast<size_t>(S);
  uint16_t* v = ext + R;
  for (Long x = 0; x < W; ++x) {
    uint16_t s = 0;
    for (int m = 0; m < 2 * R + 1; ++m) s = static_cast<uint16_t>(s + rows[m][x]);
    v[x] = s;
  }
  for (int i = 0; i < R; ++i) {
    ext[i] = v[0];
    v[W + i] = v[W - 1];
  }
}

VT_FILTER_CLONES void ColumnSums(const uint8_t* px, Long W, Long H, Long S, Long y, int r, uint16_t* __restrict__ ext) {
  if (r == 1)
    ColumnSumsFor<1>(px, W, H, S, y, ext);
  else if (r == 2)
    ColumnSumsFor<2>(px, W, H, S, y, ext);
  else
    ColumnSumsFor<3>(px, W, H, S, y, ext);
}

// out[x] = (sum of ext[x .. x + 2R]) / D as a byte.
template <int R>
VT_FILTER_INLINE void BoxRowFor(const uint16_t* ext, Long W, Single D, uint8_t* __restrict__ out) {
  for (Long x = 0; x < W; ++x) {
    uint16_t s = 0;
    for (int m = 0; m < 2 * R + 1; ++m) s = static_cast<uint16_t>(s + ext[x + m]);
    out[x] = LaneByte(static_cast<Single>(s) / D);
  }
}

VT_FILTER_CLONES void BoxRow(int r, const uint16_t* ext, Long W, Single D, uint8_t* __restrict__ out) {
  if (r == 1)
    BoxRowFor<1>(ext, W, D, out);
  else if (r == 2)
    BoxRowFor<2>(ext, W, D, out);
  else
    BoxRowFor<3>(ext, W, D, out);
}

}  // namespace

FilterResult Average8(const PixelBlock& in, Integer radius, PixelBlock& out, const FilterCallbacks& cb) {
  FilterResult res;
  if (radius < 1 || radius > 3) {
    res.problem = "The average's radius lies outside 1..3.";
    return res;
  }
  Input input;
  if (!Prepare(in, out, input, res)) return res;
  const int r = radius;
  const Long W = input.W, H = input.H, S = input.S;
  Output output;
  std::vector<uint16_t> scratch;
  const size_t perSlot = static_cast<size_t>(W) + 2 * static_cast<size_t>(r);
  try {
    scratch.resize(static_cast<size_t>(SlotCount()) * perSlot);
  } catch (const std::bad_alloc&) {
    return NoMemory();
  }
  if (!output.Open(input, out)) return NoMemory();
  uint8_t* o = output.data();
  CopyTail(input, o);
  // The divisor: the sum of 2r + 1 unit weights, squared, in single precision.
  Single sum = 0;
  for (int m = -r; m <= r; ++m) sum = sum + 1.0f;
  const Single D = sum * sum;
  RunRows(
      0, H, ChunkRows(static_cast<int64_t>(W) * (2 * r + 2)),
      [&](Long y0, Long y1, int slot) {
        uint16_t* ext = scratch.data() + static_cast<size_t>(slot) * perSlot;
        for (Long y = y0; y < y1; ++y) {
          const size_t row = static_cast<size_t>(y) * static_cast<size_t>(S);
          if (W > 0) {
            ColumnSums(input.px, W, H, S, y, r, ext);
            BoxRow(r, ext, W, D, o + row);
          }
          std::memcpy(o + row + W, input.px + row + W, static_cast<size_t>(S - W));
        }
      },
      RowReporter{cb, 0, H});
  output.Close(input, out);
  res.outcome = FilterOutcome::Done;
  return res;
}

}  // namespace vt
