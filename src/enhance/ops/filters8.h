// The one entry point of the filter window's Apply: the filter of the
// window's list entry, on the 8-bit block of the image on show.
//
//   FilterMode  entry            runs
//   0           "Equalization"   EqVect (no radius)
//   1           "Median"         Median8 (cancellable)
//   2           "Average"        Average8
//   3           "Gaussian Blur"  GaussBlur
//   4           "Sharpen"        Filter
//   5           "Unsharp Mask"   Average8, then Merge
//   6           "Reduce Grain"   Sav_Gol (no radius)
//
// The window passes its block (PixelBytes with ImageWidth, ImageHeight,
// RowStride) as `in`, FilterRadius as `radius`, and callbacks that set its
// progress bar to FilterProgressValue(k, D), yield to the event loop and
// read its cancel flag. On Done (or Cancelled, which Apply discards) `out`
// holds the result to write into "temp.bmp"; on Refused it is untouched and
// the window keeps its image.
#pragma once
#include "pixels/numbers.h"
#include "enhance/ops/filter_common.h"
#include "pixels/pixel_block.h"

namespace vt {

// A mode outside 0..6 runs no filter: `out` becomes a copy of `in`.
FilterResult RunFilter8(Integer mode, Integer radius, const PixelBlock& in, PixelBlock& out,
                        const FilterCallbacks& cb = {});

}  // namespace vt
