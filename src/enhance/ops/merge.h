// The second step of "Unsharp Mask": three times the image less twice its
// box average.
#pragma once
#include "pixels/numbers.h"
#include "enhance/ops/filter_common.h"
#include "pixels/pixel_block.h"

namespace vt {

// Merge, run right after Average8 of the same radius: `lum` is the image
// before filtering, `block` holds its box average (Average8's result) and
// receives, for y = e..H-e-1 and x = e..W-e-1 (e = kernelHalf, the radius),
// 3 x lum - 2 x average limited to 0..255; the e outer rows and columns keep
// the box average. The values are whole numbers, so the arithmetic is exact
// in integers. No progress and no yield. Refused (block untouched) when the
// two blocks differ in geometry or the block cannot be walked.
FilterResult Merge(const PixelBlock& lum, Long kernelHalf, PixelBlock& block);

// "Unsharp Mask" as the window runs it: Average8 of `in` into `out`, then
// Merge. Progress is Average8's.
FilterResult UnsharpMask8(const PixelBlock& in, Integer radius, PixelBlock& out, const FilterCallbacks& cb = {});

}  // namespace vt
