// One colour plane of the RGB composite: a grey block times its factor.
#pragma once
#include <cstdint>
#include <span>

#include "multi/ops/op_result.h"
#include "pixels/numbers.h"

namespace vt {

// plane(i) = factor x source(i) in single precision, 255 where that exceeds
// 255 (and 0 below 0), rounded half to even to a byte, for all N bytes,
// row padding included. out may be source itself. Refused, with out
// untouched, when the sizes differ or the factor is not a finite number.
OpProblem ScalePlane(std::span<const uint8_t> source, Single factor, std::span<uint8_t> out);

}  // namespace vt
