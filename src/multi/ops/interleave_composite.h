// The pixel rows of the RGB composite from its three scaled planes.
#pragma once
#include <array>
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

namespace vt {

// The three scalings and the interleaving in one pass over the sources:
// the same bytes as ScalePlane of each source by its factor followed by
// InterleaveComposite of the three planes, without the planes in between.
// The sources are the 8-bit blocks of the red, green and blue images
// (rowStride bytes a row, bottom row first). Refused as those two are.
OpResult<std::vector<uint8_t>> ComposeColourRows(std::span<const uint8_t> red, Single redFactor,
                                                 std::span<const uint8_t> green, Single greenFactor,
                                                 std::span<const uint8_t> blue, Single blueFactor,
                                                 Long width, Long height, Long rowStride);

// For a caller that reads the sources a band of rows at a time and builds
// the composite's rows as they come:

// The refusal ComposeColourRows gives for these factors and sizes with
// planes of planeBytes bytes each, or none (memory aside).
OpProblem CheckColourRows(Single redFactor, Single greenFactor, Single blueFactor, Long width, Long height,
                          Long rowStride, size_t planeBytes);

// The rows of ComposeColourRows from rows of the sources (factors already
// checked finite).
class ColourRowComposer {
 public:
  ColourRowComposer(Single redFactor, Single greenFactor, Single blueFactor);
  // `rows` composite rows at out, Stride24(width) bytes apart, from as many
  // rows of each source at red, green and blue, rowStride bytes apart (the
  // last of them needs only its first width bytes).
  void Compose(const uint8_t* red, const uint8_t* green, const uint8_t* blue, Long width, Long rows,
               Long rowStride, uint8_t* out) const;

 private:
  std::array<uint8_t, 256> red_, green_, blue_;
};

}  // namespace vt
