// "Sharpen": the fixed sharpening kernels of radius 1, 2 and 3.
#pragma once
#include "pixels/numbers.h"
#include "enhance/ops/filter_common.h"
#include "pixels/pixel_block.h"

namespace vt {

// Filter with the kernel of SharpKernelFor(radius) (KernelHalf e, KernelDiv):
// for y = e..H-e-1 and x = e..W-e-1, s = the kernel-weighted sum of the
// (2e + 1)^2 pixels around, and the pixel becomes s / KernelDiv limited to
// 0..255 and rounded half to even (at radius 3, s / 6 may lie on a half,
// which goes to the even byte). The e outer rows and columns and the row
// padding keep the input. Progress after each computed row: k = y - e,
// D = H - 2e. The weighted sums are whole numbers far below 2^24, exact in
// single precision whatever the order, so they are taken as integers. A
// radius outside 1..3 is refused.
FilterResult Filter(const PixelBlock& in, Integer radius, PixelBlock& out, const FilterCallbacks& cb = {});

}  // namespace vt
