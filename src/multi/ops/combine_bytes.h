// The image combiner's 8-bit combination of two pixel blocks.
#pragma once
#include <cstdint>
#include <span>

#include "multi/ops/combine_method.h"
#include "multi/ops/op_result.h"
#include "pixels/numbers.h"

namespace vt {

// Combines the N bytes of image #1's block (a) and image #2's block (b),
// row padding included, byte i with byte i, into the N bytes of out (which
// may be a itself). Every value is single precision; m1 * a and m2 * b are
// single-precision products before they are used:
//   Add       m1 * a + m2 * b
//   Subtract  m1 * a - m2 * b
//   Average   a * w1 + b * w2, w1 = m1 / (m1 + m2), w2 = m2 / (m1 + m2)
//   Darker    the smaller of m1 * a and m2 * b
//   Lighter   the larger of m1 * a and m2 * b
//   FlatField m1 * a / (b * k) where b > 0, m1 * a where b = 0, with
//             k = FlatFieldConstant8(b, m2)
// w1, w2 and k are computed once. The value is clipped to 0..255 and rounded
// half to even. Refused, with out untouched, when the three sizes differ or
// a multiplier is not a finite number above 0.
OpProblem CombineBytes(std::span<const uint8_t> a, std::span<const uint8_t> b,
                       std::span<uint8_t> out, CombineMethod method, Single m1, Single m2);

}  // namespace vt
