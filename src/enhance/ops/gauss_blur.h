// "Gaussian Blur": the deconvolution's Gaussian kernel at radius 1, 2 or 3,
// its blur rounded to bytes.
#pragma once
#include "pixels/numbers.h"
#include "enhance/ops/filter_common.h"
#include "pixels/pixel_block.h"

namespace vt {

// GaussBlur of radius r (1..3): the separable blur with the weights of
// MakeGaussKernel(r) (sigma 0.8493218 r, half-width 3, 6, 8: 7, 13, 17
// taps), edge pixels continuing outwards, row pass then column pass divided
// by the square of the weights' sum, clipped to 0..255; every one of the
// W x H pixels becomes that value rounded half to even; the row padding
// keeps the input. Progress after each row of the column pass: k = y, D = H.
// The rows stream through a ring of rows on each thread (gauss_band.h).
// A radius outside 1..3 is refused.
FilterResult GaussBlur(const PixelBlock& in, Integer radius, PixelBlock& out, const FilterCallbacks& cb = {});

}  // namespace vt
