// The crop of one marked slot to the common area: its pixel block and its
// full-depth data.
#pragma once
#include "multi/ops/crop_extents.h"
#include "multi/ops/op_result.h"
#include "multi/ops/slot_mark.h"
#include "pixels/pixel_block.h"
#include "pixels/single_array.h"

namespace vt {

// The crop of a slot's pixel block (rows bottom first) around its mark:
// a block of e.width x e.height with the stride of that width and exactly
// stride x height bytes, whose row i, column j is the source pixel
// (mark.x - e.left + j, mark.y - e.below + i). The row padding is 0.
// Bytes the source lacks (a block shorter than height x stride) read as 0.
// Refused when the rectangle does not lie inside the source image, when
// the block's sizes are not walkable, or when there is no memory for the
// result.
OpResult<PixelBlock> CropBlock(const PixelBlock& source, const SlotMark& mark,
                               const CropExtents& e);

// The same crop of the slot's full-depth data (rows in FITS order, top row
// first), CropData(n): element (j, i) is data(mark.x - e.left + j,
// H - 1 - mark.y - e.above + i) with H = mark.lastRow + 1, so row 0 is the
// crop's top row. Refused when that rectangle does not lie inside the data,
// when the data holds fewer values than width x height, or when there is
// no memory for the result.
OpResult<SingleArray2D> CropFullDepth(const SingleArray2D& data, const SlotMark& mark,
                                      const CropExtents& e);

}  // namespace vt
