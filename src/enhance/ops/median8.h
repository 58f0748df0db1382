// "Median": the median of the (2r + 1) x (2r + 1) square around each pixel.
#pragma once
#include "pixels/numbers.h"
#include "enhance/ops/filter_common.h"
#include "pixels/pixel_block.h"

namespace vt {

// The selection sort of the median window, ascending, with its exchange
// through a 32-bit integer: for i = 0..n-2 the first smallest of a[i..n-1]
// is found (strictly less), rounded half to even and put at a[i], a[i]'s
// value taking its place. Returns a[n / 2] afterwards: the (n/2)-th smallest
// of the values (0-based) rounded half to even. count is n = (2r + 1)^2.
// Values must lie within the 32-bit integer range.
Single SortMedian(Single* a, int count);

// Median8 of radius r (1..3): for y = r..H-r-1 and x = r..W-r-1 the
// (n/2)-th smallest of the window (the 5th of 9, the 13th of 25, the 25th of
// 49, counted from 1); the r outer rows and columns and the row padding keep
// the input. Rows W or H at most 2r are not computed. Progress after each
// computed row: k = y - r, D = H - 2r - 1; then the cancel query, and the
// yield unless it answered true. A cancel ends the run at a row boundary
// (Cancelled; rows after the request may be done too, as workers go on with
// the rows they hold). A radius outside 1..3 is refused.
FilterResult Median8(const PixelBlock& in, Integer radius, PixelBlock& out, const FilterCallbacks& cb = {});

}  // namespace vt
