// Full-depth values onto grey levels, a row at a time: the display mapping of
// an opened file and of a luminance scaling.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pixels/numbers.h"

namespace vt {

// One grey level: (value - mn) x scale, clipped to 0..255 and rounded half to
// even. A value that is not finite, or a product that is NaN, is black.
inline uint8_t GreyLevel(Single value, Single mn, Single scale) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  if ((bits & 0x7f800000u) == 0x7f800000u) return 0;
  Single g = (value - mn) * scale;
  if (g > 255.0f) g = 255.0f;
  if (!(g >= 0.0f)) g = 0.0f;
  return static_cast<uint8_t>(std::nearbyint(g));
}

// out[i] = GreyLevel(v[i], mn, scale) for i < n; the same bytes, sixteen at a
// time where the processor allows.
void MapGreyRow(const Single* v, size_t n, Single mn, Single scale, uint8_t* out);

}  // namespace vt
