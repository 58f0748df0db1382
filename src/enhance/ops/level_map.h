// Grey-level tables: a 256-entry map from one byte value to another, run
// over every byte of a pixel block, and the count of the levels a block
// holds. The scaling and the mask windows build their table once per Apply
// and map the whole block through it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "pixels/pixel_block.h"

namespace vt {

// entry[v] is the level that v becomes.
using LevelTable = std::array<uint8_t, 256>;

// Pixel counts per grey level (exact, whatever the image's size).
using LevelCounts = std::array<uint64_t, 256>;

// The table that leaves every level as it is.
LevelTable IdentityTable();

// dst[i] = table[src[i]] for i = 0..n-1. src and dst may be the same
// buffer (in place); otherwise they must not overlap. Large buffers are
// split over the program's thread pool.
void MapLevels(const uint8_t* src, uint8_t* dst, size_t n, const LevelTable& table);

// A block of the same width, height and stride whose every byte is mapped
// through the table: the row padding and any bytes after the last row too,
// since the block is written back to the working file whole.
PixelBlock MapLevels(const PixelBlock& src, const LevelTable& table);

// The same in place, for the block a window holds.
void MapLevelsInPlace(PixelBlock& block, const LevelTable& table);

// Counts the grey levels of the width x height pixels of a block: the row
// padding is not counted, nor any pixel that would lie beyond the block's
// bytes (a short block). A block whose geometry cannot be walked counts
// nothing.
LevelCounts CountLevels(const PixelBlock& block);

}  // namespace vt
