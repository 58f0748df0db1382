// Auto-centring of a star mark: one pass that moves a mark to the centroid
// of the bright pixels in a small square around it.
#pragma once
#include "multi/ops/op_result.h"
#include "pixels/numbers.h"
#include "pixels/pixel_block.h"

namespace vt {

// A pixel position: column from the left, row counted from the bottom (the
// row order of a pixel block), both 0-based.
struct MarkPoint {
  Long x = 0;
  Long y = 0;
  bool operator==(const MarkPoint&) const = default;
};

// Center(radius, threshold) of the aligner on the shown slot's block.
//
// The square around start has the half-size g, the least of 11 and the
// radius cut to the room on each side of start, so it never leaves the
// image. Only levels strictly above threshold count, each at its full value.
// Columns: s(i) is the sum of the counted levels of column i in the square;
// T = sum of s(i) and S = sum of i * s(i), each term a single-precision
// product, both added in single precision from the left column to the right
// one. The new column is S / T (single precision) rounded half to even, or
// start.x when T is 0. Rows likewise over the same square (centred on start,
// not on the new column), from the bottom row up.
//
// Bytes the block lacks (a block shorter than height x stride) read as 0 and
// so never count. Refused, before any pixel is read, when the block's sizes
// are not walkable or start lies outside the image.
OpResult<MarkPoint> Center(const PixelBlock& block, MarkPoint start, Integer radius,
                           Integer threshold);

}  // namespace vt
