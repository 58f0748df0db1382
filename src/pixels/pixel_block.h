// A block of 8-bit pixels as the operations see it: rows bottom row first,
// stride bytes each (width rounded up to a multiple of 4 in a working
// bitmap), pixel (x, y) at y * stride + x.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vt {

struct PixelBlock {
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  std::vector<uint8_t> bytes;  // at least height * stride

  uint8_t& at(int32_t x, int32_t y) { return bytes[static_cast<size_t>(y) * stride + x]; }
  uint8_t at(int32_t x, int32_t y) const { return bytes[static_cast<size_t>(y) * stride + x]; }
};

// Bytes per row of an 8-bit block or bitmap: the width rounded up to a
// multiple of 4. Taken in 64 bits, so no side the readers accept overflows.
constexpr int64_t RowStrideOf(int64_t width) { return (width + 3) / 4 * 4; }

}  // namespace vt
