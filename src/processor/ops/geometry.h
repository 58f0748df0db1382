// Rotations and flips of a pixel block (rows stored bottom row first). Each
// builds a new zero-filled block, so the row padding of every result is 0.
#pragma once
#include "pixels/pixel_block.h"

namespace vt {

// Quarter turn counter-clockwise on the screen: the result is H wide and W
// high with the stride of its new width and exactly H' x S' bytes; the
// source pixel (x, y) becomes (H - 1 - y, x).
PixelBlock Rotate90(const PixelBlock& src);

// Half turn: pixel (x, y) goes to (W - 1 - x, H - 1 - y). Rows are indexed by
// H x stride, so bytes after the last row (a block longer than its rows) do
// not shift the picture; they become 0. Same size as the source block.
PixelBlock Rotate180(const PixelBlock& src);

// "Flip Vertical": mirrored about the vertical axis, left and right change
// places: (x, y) -> (W - 1 - x, y). Same size as the source block.
PixelBlock FlipVert(const PixelBlock& src);

// "Flip Horizontal": mirrored about the horizontal axis, top and bottom
// change places: (x, y) -> (x, H - 1 - y). Same size as the source block.
PixelBlock FlipHor(const PixelBlock& src);

}  // namespace vt
