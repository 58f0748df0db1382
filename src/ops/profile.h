// The row and column profile through a marked pixel.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vt {

struct ProfileSpans {
  std::vector<int32_t> row;     // pixels (xs..xe, Y), left to right, then a final 0
  std::vector<int32_t> column;  // pixels (X, ye..ys), top to bottom, then a final 0
  int32_t xs = 0, xe = 0, ys = 0, ye = 0;
};

// At most 49 pixels left of the mark and 50 right of it, 50 below and 49
// above. pixels is a bottom-up block of height rows, stride bytes each; y
// counts from the bottom row. X and Y must lie inside the image.
ProfileSpans ComputeProfile(const uint8_t* pixels, size_t size, int32_t width, int32_t height,
                            int32_t stride, int32_t X, int32_t Y);

// Grey level of pixel (x, y) with the read guard: an index beyond the block
// reads byte 0 of the block (0 for an empty block).
uint8_t PixelAtGuarded(const uint8_t* pixels, size_t size, int64_t x, int64_t y, int32_t stride);

}  // namespace vt
