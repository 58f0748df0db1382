/*
 * Smooths an 8-bit image along its rows, each worker copying an input row to the output and then
 * letting GrainRow overwrite the inner columns. GrainRow reads from the input alone, so smoothed
 * pixels do not feed into their neighbours.
 */
#include "enhance/ops/sav_gol.h"

#include "enhance/ops/filter_rows.h"

namespace vt {

namespace {

using namespace filter_detail;

// out[x] for x = 2..W-3 of one row p.
VT_FILTER_CLONES void GrainRow(const uint8_t* p, Long W, uint8_t* __restrict__ out) {
  const Single div = kSGKernelDiv;
  for (Long x = 2; x < W - 2; ++x) {
    // The weights add up to 35, so a flat row of 100 gives 3500 / 35 = 100. Sums run from -1530 to
    // 10455, about -43.7 to 298.7 after the division, hence the limiting.
    const int32_t s = kSGCoef[0] * p[x - 2] + kSGCoef[1] * p[x - 1] + kSGCoef[2] * p[x] + kSGCoef[3] * p[x + 1] +
                      kSGCoef[4] * p[x + 2];
    out[x] = LaneByte(static_cast<Single>(s) / div);
  }
}

}  // namespace

FilterResult Sav_Gol(const PixelBlock& in, PixelBlock& out, const FilterCallbacks& cb) {
  FilterResult res;
  Input input;
  if (!Prepare(in, out, input, res)) return res;
  const Long W = input.W, H = input.H, S = input.S;
  Output output;
  if (!output.Open(input, out)) return NoMemory();
  uint8_t* o = output.data();
  CopyTail(input, o);
  RunRows(
      0, H, ChunkRows(S),
      [&](Long y0, Long y1, int) {
        for (Long y = y0; y < y1; ++y) {
          const size_t row = static_cast<size_t>(y) * static_cast<size_t>(S);
          std::memcpy(o + row, input.px + row, static_cast<size_t>(S));
          if (W >= 5) GrainRow(input.px + row, W, o + row);
        }
      },
      RowReporter{cb, 0, H - 1});
  output.Close(input, out);
  res.outcome = FilterOutcome::Done;
  return res;
}

}  // namespace vt
