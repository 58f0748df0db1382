// The image combiner's sixteen-bit combination of two full-depth images.
#pragma once
#include "multi/ops/combine_method.h"
#include "multi/ops/op_result.h"
#include "pixels/numbers.h"
#include "pixels/single_array.h"

namespace vt {

// Combines image #1's and image #2's normalised full-depth data (W x H
// single-precision values each, FITS row order) value by value into a new
// W x H array. Every value is single precision, the products m1 * a, m2 * b
// and k * b included:
//   Add       m1 * a + m2 * b
//   Subtract  m1 * a - m2 * b
//   Average   (m1 * a + m2 * b) / (m1 + m2): the numerator in single
//             precision, the sum m1 + m2 and the quotient in double
//             precision, the quotient then rounded to single precision
//   Darker    the smaller of m1 * a and m2 * b
//   Lighter   the larger of m1 * a and m2 * b
//   FlatField m1 * a / (k * b) where k * b > 0, m1 * a elsewhere, with
//             k = FlatFieldConstant16(b, m2)
// Each value below 0 becomes 0 and each above 32767 becomes 32767; nothing
// is rounded (the packing of the FITS data block rounds). Refused when the
// two arrays differ in size or hold fewer values than their sizes, when a
// multiplier is not a finite number above 0, or when there is no memory for
// the result.
OpResult<SingleArray2D> Combine16(const SingleArray2D& a, const SingleArray2D& b,
                                  CombineMethod method, Single m1, Single m2);

// The same combination into out, which is sized to W x H first; storage out
// already has of that size is reused, so a window that keeps its result array
// pays for no new allocation. Refused as above, with out untouched; out must
// not be a or b.
OpProblem Combine16Into(const SingleArray2D& a, const SingleArray2D& b, CombineMethod method,
                        Single m1, Single m2, SingleArray2D& out);

}  // namespace vt
