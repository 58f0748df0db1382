// Full-depth image data: a two-dimensional single-precision array.
#pragma once
#include <cstddef>
#include <vector>

#include "pixels/numbers.h"

namespace vt {

// A two-dimensional single-precision array indexed (x, y), stored row by row
// (y is the FITS row: row 0 first in the file).
struct SingleArray2D {
  Long width = 0;
  Long height = 0;
  std::vector<Single> values;

  void Resize(Long w, Long h) {
    width = w;
    height = h;
    values.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0.0f);
  }
  void Clear() { width = height = 0; values.clear(); values.shrink_to_fit(); }
  bool Empty() const { return values.empty(); }
  Single& operator()(Long x, Long y) { return values[static_cast<size_t>(y) * width + x]; }
  Single operator()(Long x, Long y) const { return values[static_cast<size_t>(y) * width + x]; }
  Single* Row(Long y) { return values.data() + static_cast<size_t>(y) * width; }
  const Single* Row(Long y) const { return values.data() + static_cast<size_t>(y) * width; }
};

}  // namespace vt
