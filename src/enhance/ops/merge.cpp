#include "enhance/ops/merge.h"

#include "enhance/ops/average8.h"
#include "enhance/ops/filter_rows.h"

namespace vt {

namespace {

using namespace filter_detail;

VT_FILTER_CLONES void MergeRow(const uint8_t* lum, uint8_t* box, Long n) {
  for (Long x = 0; x < n; ++x) {
    const int v = 3 * lum[x] - 2 * box[x];
    box[x] = static_cast<uint8_t>(std::clamp(v, 0, 255));
  }
}

}  // namespace

FilterResult Merge(const PixelBlock& lum, Long kernelHalf, PixelBlock& block) {
  FilterResult res;
  if (!Walkable(lum) || lum.width != block.width || lum.height != block.height ||
      lum.stride != block.stride) {
    res.problem = "The image and its average differ in size.";
    return res;
  }
  Input input;
  if (!Prepare(lum, block, input, res)) return res;
  const Long W = input.W, H = input.H, S = input.S, e = std::max<Long>(kernelHalf, 0);
  if (W <= 2 * e || H <= 2 * e) {
    res.outcome = FilterOutcome::Done;
    return res;
  }
  const size_t full = static_cast<size_t>(H) * static_cast<size_t>(S);
  const size_t have = block.bytes.size();
  ParallelFor(H - 2 * e, RowsFor(S, 256 * 1024), [&](int64_t b, int64_t z) {
    for (int64_t k = b; k < z; ++k) {
      const size_t row = static_cast<size_t>(k + e) * static_cast<size_t>(S) + static_cast<size_t>(e);
      // Only bytes that exist in the block are written.
      if (row >= have) continue;
      const Long n = static_cast<Long>(std::min<size_t>(static_cast<size_t>(W - 2 * e), have - row));
      MergeRow(input.px + row, block.bytes.data() + row, n);
    }
  });
  (void)full;
  res.outcome = FilterOutcome::Done;
  return res;
}

FilterResult UnsharpMask8(const PixelBlock& in, Integer radius, PixelBlock& out, const FilterCallbacks& cb) {
  // Merge must read the image before filtering, whole: a copy when the
  // result goes over it or the block is short, made before anything is
  // written so that a failure leaves the result as it was.
  PixelBlock own;
  const PixelBlock* lum = &in;
  if (Walkable(in)) {
    const size_t full = static_cast<size_t>(RowBytes(in));
    if (&in == &out || in.bytes.size() < full) {
      try {
        own = in;
        if (own.bytes.size() < full) own.bytes.resize(full, 0);
      } catch (const std::bad_alloc&) {
        return filter_detail::NoMemory();
      }
      lum = &own;
    }
  }
  FilterResult res = Average8(in, radius, out, cb);
  if (!res.ok()) return res;
  return Merge(*lum, radius, out);
}

}  // namespace vt
