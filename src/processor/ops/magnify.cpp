/*
 * Enlarges an 8-bit block by a whole factor. ReSizeImageInto settles the size, then either blacks
 * the result or hands row accessors to a shared kernel, which fills rows and padding in parallel;
 * ReSizeImage wraps it with a new block. Neither applies the pixel limit of EnlargementFits, a
 * separate check.
 */
#include "processor/ops/magnify.h"

#include <cstring>
#include <vector>

#include "pixels/block_access.h"
#include "pixels/fresh_buffer.h"
#include "pixels/parallel.h"
#include "processor/ops/magnify_kernel.h"

namespace vt {

bool EnlargementFits(double width, double height, double factor) {
  return (factor * width) * (factor * height) <= kMaxEnlargedPixels;
}

PixelBlock ReSizeImage(const PixelBlock& src, int m, int mode) {
  PixelBlock out;
  ReSizeImageInto(src, m, mode, out);
  return out;
}

void ReSizeImageInto(const PixelBlock& src, int m, int mode, PixelBlock& out) {
  if (m < 1) m = 1;
  const int64_t W = src.width;
  const int64_t H = src.height;
  const int64_t S = src.stride;
  // Multiplied in 64 bits, so the kMaxSide test sees the true product before it is narrowed to
  // int32_t.
  const int64_t Wd = W * m;
  const int64_t Hd = H * m;
  if (!Walkable(src) || Wd > kMaxSide || Hd > kMaxSide) {  // no such bitmap
    out.width = out.height = out.stride = 0;
    out.bytes.clear();
    return;
  }
  out.width = static_cast<int32_t>(Wd);
  out.height = static_cast<int32_t>(Hd);
  out.stride = RowStrideOf(out.width);
  const int64_t Sd = out.stride;
  const size_t size = static_cast<size_t>(Sd * Hd);
  // A vector that already has the size keeps its bytes; all of them are
  // overwritten below.
  if (out.bytes.size() != size) ResizeFresh(out.bytes, size);
  uint8_t* o = out.bytes.data();
  if (W == 0 || H == 0 || (mode != kMagReplicate && mode != kMagInterpolate)) {
    // Black, cleared in parallel: the storage may hold an older picture.
    ParallelFor(Hd, RowsFor(Sd), [o, Sd](int64_t y0, int64_t y1) {
      std::memset(o + y0 * Sd, 0, static_cast<size_t>((y1 - y0) * Sd));
    });
    return;
  }
  std::vector<uint8_t> scratch;
  const uint8_t* p = FullRows(src, scratch);
  auto srcRow = [p, S](int64_t k) { return p + k * S; };
  auto outRow = [o, Sd](int64_t y) { return o + y * Sd; };
  // Padding is 0 to 3 bytes: W = 10 and m = 3 give Wd = 30, Sd = 32, pad = 2.
  const int64_t pad = Sd - Wd;
  // M.value is 0 for m above 6; the kernels then use the run-time m passed beside it.
  ops_detail::DispatchFactor(m, [&](auto M) {
    if (mode == kMagReplicate) {
      ops_detail::Replicate<M.value, uint8_t>(W, H, m, srcRow, outRow, pad);
    } else {
      ops_detail::Interpolate<M.value, uint8_t>(W, H, m, srcRow, outRow, ops_detail::StoreByte, pad);
    }
  });
}

}  // namespace vt
