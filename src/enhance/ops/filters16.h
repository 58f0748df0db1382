// The seven filters again on full-depth data, for a 16-bit FITS save of the
// filter window: the normalised values (0..32767, single precision, rows in
// FITS order) are filtered in place, neither clipped nor rounded unless a
// form says so, and then packed by the save.
//
// Every form gives the bits of a plain single-threaded evaluation of its
// rules: sums per pixel in the order given, every product and addition in
// single precision; threads take different rows and SIMD neighbouring
// pixels. The progress of each form is (k, D) after each row of the pass
// named, then a yield; none of them asks to be cancelled.
#pragma once
#include "enhance/ops/filter_common.h"
#include "pixels/numbers.h"
#include "pixels/single_array.h"
#include "processor/ops/deconv.h"

namespace vt {

// The one entry point of the save's re-application step: given the
// normalised data, FilterMode, FilterRadius and DataMax (the largest
// normalised value), runs the filter of the mode on `data` (a mode outside
// 0..6 runs none and changes nothing). The median, sharpen, unsharp mask
// and grain reduction read a copy of the normalised data taken here. On a
// refusal (no memory for the copy or the work buffers, a radius outside
// 1..3, data whose size does not match its values) `data` is left as it
// was, so the save can report the failure and write nothing.
//
// The window calls it inside the operation of its 16-bit save, between
// Normalize16 and the packing (TryRunSixteenBitSave of core/fits_save.h),
// while its input is kept away; `engine` is the window's engine for the
// blurs (none makes one for the call).
FilterResult ReapplyFilter16(SingleArray2D& data, Integer mode, Integer radius, Single dataMax,
                             const FilterCallbacks& cb = {}, DeconvEngine* engine = nullptr);

// The forms one by one (ReapplyFilter16 calls them):

// Mode 0. b = value rounded half to even (limited to 0..32767), counted in
// whole numbers; c(v) = (count(0) + ... + count(v)) / (W x H) with the
// running sum in single precision; each value becomes 32767 x c(b),
// unrounded. Progress in the mapping pass: k = y, D = H - 1.
FilterResult EqMat(SingleArray2D& data, const FilterCallbacks& cb = {});

// Mode 1. For y, x = r..size-1-r: the (n/2)-th smallest of the window of
// `copy` (n = (2r+1)^2) rounded half to even to a whole number, as the
// selection sort's integer exchange delivers it. Borders keep `data`.
// Values that normalised data never holds give the sort's own pick too (a
// window with a NaN is not ordered, so the first of the smallest by "less
// than" at each step), through the integer as ThroughLong has it.
// Progress: k = y from r, D = H - 1.
FilterResult Median16(const SingleArray2D& copy, Integer radius, SingleArray2D& data, const FilterCallbacks& cb = {});

// Modes 2 and 3: the eight-bit blur on Singles (box with h = r, or the
// Gaussian of MakeGaussKernel(r)), edge pixels continuing outwards, divided
// by the square of the weights' sum; not clipped, not rounded. Progress in
// the second pass: k = y, D = H.
FilterResult Average16(SingleArray2D& data, Integer radius, const FilterCallbacks& cb = {},
                       DeconvEngine* engine = nullptr);
FilterResult GB16(SingleArray2D& data, Integer radius, const FilterCallbacks& cb = {}, DeconvEngine* engine = nullptr);

// Mode 4. The sharpen kernel of the radius over `copy` (dy outer, dx
// inner), divided by its divisor, set to dataMax if above, then to 0 if
// below 0, for y, x = e..size-1-e. Progress: k = y from e, D = H - 1 - e.
FilterResult Sharpen16(const SingleArray2D& copy, Integer radius, Single dataMax, SingleArray2D& data,
                       const FilterCallbacks& cb = {});

// Mode 5. GB16 of the data (whose values `copy` holds), then for every
// pixel, border included, 3 x copy - 2 x blur limited to 0..32767. Progress
// is GB16's.
FilterResult UnsharpMask16(const SingleArray2D& copy, Integer radius, SingleArray2D& data,
                           const FilterCallbacks& cb = {}, DeconvEngine* engine = nullptr);

// Mode 6. For every row and x = 2..W-3: the five coefficients over `copy`
// (k = -2..2), divided by 35, limited to 0..32767. Progress: k = y, D = H - 1.
FilterResult ReduceGrain16(const SingleArray2D& copy, SingleArray2D& data, const FilterCallbacks& cb = {});

}  // namespace vt
