// "Reduce Grain": five-point smoothing along each row.
#pragma once
#include "pixels/numbers.h"
#include "enhance/ops/filter_common.h"
#include "pixels/pixel_block.h"

namespace vt {

// Sav_Gol: for every row and x = 2..W-3, s = the sum over k = -2..2 of the
// pixel at x + k times kSGCoef (-3, 12, 17, 12, -3), and the pixel becomes
// s / 35 limited to 0..255, rounded half to even (35 is odd, so no quotient
// lies on a half). Columns 0, 1, W-2, W-1 and the padding keep the input;
// no sum crosses a row. Progress after every row: k = y, D = H - 1 (the bar
// stays at 0 on a one-row image), even where the row is too narrow to
// compute.
FilterResult Sav_Gol(const PixelBlock& in, PixelBlock& out, const FilterCallbacks& cb = {});

}  // namespace vt
