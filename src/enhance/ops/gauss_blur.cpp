#include "enhance/ops/gauss_blur.h"

#include "enhance/ops/filter_rows.h"
#include "enhance/ops/gauss_band.h"
#include "processor/ops/deconv.h"

namespace vt {

namespace {

using namespace filter_detail;
using gauss_detail::Band;

// Rows per chunk: a chunk starts with 2h + 1 rows of the row pass that its
// band has not made yet (unless the same band made the chunk before it), so
// the chunks are long; about four for every thread keep the threads evenly
// busy on a machine that others use too.
Long GaussChunkRows(Long H, Long h, int threads) {
  // One band goes down the whole image; a multiple of seven rows, so that
  // the sums of the push form (radius 1) carry from one chunk to the next.
  if (threads <= 1) return 70;
  const Long share = (H + 4 * threads - 1) / (4 * static_cast<Long>(threads));
  return std::max<Long>(share, 8 * h);
}

}  // namespace

FilterResult GaussBlur(const PixelBlock& in, Integer radius, PixelBlock& out, const FilterCallbacks& cb) {
  FilterResult res;
  if (radius < 1 || radius > 3) {
    res.problem = "The blur's radius lies outside 1..3.";
    return res;
  }
  Input input;
  if (!Prepare(in, out, input, res)) return res;
  const Long W = input.W, H = input.H, S = input.S;
  const GaussKernel kernel = MakeGaussKernel(static_cast<Single>(radius));
  Output output;
  std::vector<Band> bands;
  gauss_detail::Frame frame;
  const gauss_detail::Taps taps{kernel.R, kernel.g.data(), kernel.e};
  if (!output.Open(input, out)) return NoMemory();
  frame.px = input.px;
  frame.out = output.data();
  frame.W = W;
  frame.H = H;
  frame.S = S;
  const int slots = SlotCount();
  try {
    if (W > 0) {
      bands.reserve(static_cast<size_t>(slots));
      for (int i = 0; i < slots; ++i) bands.emplace_back(frame, taps);
    }
  } catch (const std::bad_alloc&) {
    return NoMemory();
  }
  uint8_t* o = output.data();
  CopyTail(input, o);
  RunRows(
      0, H, GaussChunkRows(H, kernel.R, slots),
      [&](Long y0, Long y1, int slot) {
        if (W > 0) bands[static_cast<size_t>(slot)].Run(y0, y1);
        // The row padding keeps the input.
        for (Long y = y0; y < y1; ++y) {
          const size_t row = static_cast<size_t>(y) * static_cast<size_t>(S);
          std::memcpy(o + row + W, input.px + row + W, static_cast<size_t>(S - W));
        }
      },
      RowReporter{cb, 0, H});
  output.Close(input, out);
  res.outcome = FilterOutcome::Done;
  return res;
}

}  // namespace vt
