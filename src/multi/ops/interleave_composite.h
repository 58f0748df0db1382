// The pixel rows of the RGB composite from its three scaled planes.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "multi/ops/op_result.h"
#include "pixels/numbers.h"

namespace vt {

// Builds the composite's H rows of Stride24(W) bytes from three planes laid
// out like the sources' 8-bit rows (rowStride bytes each, bottom row first):
// row y, pixel k takes blue, green and red from byte y x rowStride + k of the
// blue, green and red planes, in that order; the bytes after 3 x W in each
// row are 0. Row y of the composite is row y of the sources, so the picture
// stays the right way up. Refused when a side is negative, rowStride is
// below the width, a plane is too short for the rows it must give, or there
// is no memory for the result.
OpResult<std::vector<uint8_t>> InterleaveComposite(std::span<const uint8_t> red,
                                                   std::span<const uint8_t> green,
                                                   std::span<const uint8_t> blue, Long width,
                                                   Long height, Long rowStride);

}  // namespace vt
