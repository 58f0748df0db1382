// Helpers shared by the block operations: a geometry check and access to a
// block's H x stride rows even when the block is shorter than that.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pixels/pixel_block.h"

namespace vt {

// Largest width or height an operation takes: its stride, the side rounded
// up to a multiple of 4, must still fit 32 bits.
constexpr int64_t kMaxSide = INT32_MAX - 3;

// True when width, height and stride describe rows that can be walked:
// non-negative sizes within kMaxSide and a stride of at least the width.
// Anything else is treated as an image without pixels.
inline bool Walkable(const PixelBlock& b) {
  return b.width >= 0 && b.height >= 0 && b.stride >= b.width && b.width <= kMaxSide &&
         b.height <= kMaxSide;
}

inline int64_t RowBytes(const PixelBlock& b) {
  return static_cast<int64_t>(b.height) * b.stride;
}

// Pointer to at least height x stride bytes of the block: the block itself,
// or a zero-extended copy in scratch when the block is shorter (a bitmap
// whose pixel data ends early). Missing bytes read as 0.
inline const uint8_t* FullRows(const PixelBlock& b, std::vector<uint8_t>& scratch) {
  size_t need = static_cast<size_t>(RowBytes(b));
  if (b.bytes.size() >= need) return b.bytes.data();
  scratch.assign(need, 0);
  if (!b.bytes.empty()) std::memcpy(scratch.data(), b.bytes.data(), b.bytes.size());
  return scratch.data();
}

}  // namespace vt
