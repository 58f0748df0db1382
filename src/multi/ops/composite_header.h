// The RGB composite's 24-bit bitmap: its row length and the header fields
// written over the 54-byte template "gr_24.bm_".
#pragma once
#include <cstdint>
#include <vector>

#include "multi/ops/op_result.h"
#include "pixels/numbers.h"

namespace vt {

// Stride24: the byte length of a composite row, 3 x width rounded up to a
// multiple of 4.
inline int64_t Stride24(int64_t width) { return (3 * width + 3) / 4 * 4; }

// The header of a composite bitmap: 14 bytes of file header and 40 of
// information header, no palette, pixels from offset 54.
constexpr int64_t kCompositeHeaderSize = 54;

// One four-byte little-endian field of the composite header: its 0-based
// byte offset and its value.
struct CompositeField {
  int offset;
  uint32_t value;
  bool operator==(const CompositeField&) const = default;
};

// The fields a Combine writes over the template, in the order they are
// written: file size (2) Stride24 x H + 54, pixel offset (10) 54, width (18)
// W, height (22) H, bit count (28) 24 as the four bytes 24, 0, 0, 0 (which
// also clear the low half of the compression field), image size (34)
// Stride24 x H, colours used (46) 0, important colours (50) 0. Refused when
// a side is not positive or exceeds 32767, the bitmap limit.
OpResult<std::vector<CompositeField>> CompositeHeaderFields(Long width, Long height);

}  // namespace vt
