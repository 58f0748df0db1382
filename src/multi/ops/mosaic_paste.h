// The mosaic's canvases and the paste of one marked slot into them.
#pragma once
#include "multi/ops/mosaic_extents.h"
#include "multi/ops/op_result.h"
#include "multi/ops/slot_mark.h"
#include "pixels/pixel_block.h"
#include "pixels/single_array.h"

namespace vt {

// The black canvas of e: e.width x e.height, stride e.stride, all 0.
// Refused when there is no memory for it.
OpResult<PixelBlock> NewMosaicCanvas(const MosaicExtents& e);

// The full-depth canvas of e (FITS row order), all 0. Refused when there is
// no memory for it.
OpResult<SingleArray2D> NewMosaicFullDepth(const MosaicExtents& e);

// Pastes a slot's pixel block (W x H, rows bottom first) over the canvas
// with the slot's mark on the canvas point (e.left, e.below): source row i,
// column j goes to canvas row e.below - mark.y + i, column e.left - mark.x + j.
// The source's row padding is not copied; a later paste covers an earlier
// one. Bytes the source lacks read as 0. Refused, with the canvas untouched,
// when the canvas is not the one of e, the mark is not on the source, or the
// source would reach outside the canvas.
OpProblem PasteBlock(PixelBlock& canvas, const PixelBlock& source, const SlotMark& mark,
                     const MosaicExtents& e);

// Pastes a slot's full-depth data (FITS rows, top row first) over the
// full-depth canvas: element (j, i) goes to (e.left - mark.x + j,
// e.above - (H - 1 - mark.y) + i), so the mark lands on canvas FITS row
// e.above, which is storage row e.below of the byte canvas. The data must be
// of the marked image's size (mark.lastColumn + 1 by mark.lastRow + 1);
// refused otherwise, or when the canvas is not the one of e or the data would
// reach outside it.
OpProblem PasteFullDepth(SingleArray2D& canvas, const SingleArray2D& source,
                         const SlotMark& mark, const MosaicExtents& e);

}  // namespace vt
