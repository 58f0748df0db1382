// "Equalization": histogram equalisation of the whole 8-bit block.
#pragma once
#include "enhance/ops/filter_common.h"
#include "pixels/pixel_block.h"

namespace vt {

// Counts the W x H pixels of `in` (whole-number counts, so a level present
// more than 2^24 times is counted exactly), builds the cumulative fractions
// c(v) = (count(0) + ... + count(v)) / (W x H) with the running sum in single
// precision, and maps every byte of the block, row padding and any bytes
// after the last row included, to 255 x c(byte) rounded half to even.
// Progress after each row of the counting pass: k = y, D = H - 1.
// `out` receives the result (same geometry and size as `in`); on a refusal
// it is left as it was. `out` may be `in` itself.
FilterResult EqVect(const PixelBlock& in, PixelBlock& out, const FilterCallbacks& cb = {});

}  // namespace vt
