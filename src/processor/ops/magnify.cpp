#include "processor/ops/magnify.h"

#include <vector>

#include "pixels/block_access.h"
#include "pixels/fresh_buffer.h"
#include "processor/ops/magnify_kernel.h"

namespace vt {

bool EnlargementFits(double width, double height, double factor) {
  return (factor * width) * (factor * height) <= kMaxEnlargedPixels;
}

PixelBlock ReSizeImage(const PixelBlock& src, int m, int mode) {
  if (m < 1) m = 1;
  PixelBlock out;
  if (!Walkable(src)) return out;
  const int64_t W = src.width;
  const int64_t H = src.height;
  const int64_t S = src.stride;
  const int64_t Wd = W * m;
  const int64_t Hd = H * m;
  if (Wd > kMaxSide || Hd > kMaxSide) return out;  // no such bitmap
  out.width = static_cast<int32_t>(Wd);
  out.height = static_cast<int32_t>(Hd);
  out.stride = RowStrideOf(out.width);
  const int64_t Sd = out.stride;
  ResizeFresh(out.bytes, static_cast<size_t>(Sd * Hd));  // zero: padding, and any other mode
  if (W == 0 || H == 0 || (mode != kMagReplicate && mode != kMagInterpolate)) return out;
  std::vector<uint8_t> scratch;
  const uint8_t* p = FullRows(src, scratch);
  uint8_t* o = out.bytes.data();
  auto srcRow = [p, S](int64_t k) { return p + k * S; };
  auto outRow = [o, Sd](int64_t y) { return o + y * Sd; };
  ops_detail::DispatchFactor(m, [&](auto M) {
    if (mode == kMagReplicate) {
      ops_detail::Replicate<M.value, uint8_t>(W, H, m, srcRow, outRow);
    } else {
      ops_detail::Interpolate<M.value, uint8_t>(W, H, m, srcRow, outRow, ops_detail::StoreByte);
    }
  });
  return out;
}

}  // namespace vt
