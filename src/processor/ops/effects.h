// The pixel effects of the image processor: luminance raster, edge
// detection and negative. Each maps a block onto a new block of the same
// width, height, stride and byte count; they change grey values only.
#pragma once
#include <cstdint>

#include "pixels/pixel_block.h"

namespace vt {

constexpr int kDefaultRasterCycles = 5;

// The raster needs cycles x 255 to fit a 16-bit signed product and the
// product to be non-negative; a stored setting outside 0..128 takes the
// default of 5 cycles instead of overflowing.
int EffectiveRasterCycles(int cycles);

// Luminance raster: every byte of the block, row padding and any bytes after
// the last row included, becomes (cycles x value) mod 255, so the grey levels
// fold onto `cycles` rising ramps of 0..254. Cycles outside 0..128 count as 5.
PixelBlock Raster(const PixelBlock& src, int cycles);

// Edge detection: 100 plus the right-minus-left and upper-minus-lower
// differences (weights 1, 5, 1 across the three rows or columns, rows stored
// bottom first), clipped to 0..255. The outer rows and columns, the row
// padding and any bytes after the last row become 100.
PixelBlock Edge(const PixelBlock& src);

// Negative: every byte of the block becomes 255 - value (zero padding
// becomes 255).
PixelBlock Negative(const PixelBlock& src);

}  // namespace vt
