// "Average": the (2r + 1) x (2r + 1) box average with edge replication.
#pragma once
#include "pixels/numbers.h"
#include "enhance/ops/filter_common.h"
#include "pixels/pixel_block.h"

namespace vt {

// Average8 of radius r (1..3): every one of the W x H pixels becomes the sum
// of the (2r + 1)^2 pixels around it, the image's edge pixels taken as
// continuing outwards, divided by (2r + 1)^2, rounded half to even. The row
// padding keeps the input. Progress after each row of the column pass:
// k = y, D = H. The sums are of whole numbers below 2^24, which single
// precision holds exactly whatever the order, so they are taken as integers;
// no quotient lies on a half. A radius outside 1..3 is refused.
FilterResult Average8(const PixelBlock& in, Integer radius, PixelBlock& out, const FilterCallbacks& cb = {});

}  // namespace vt
