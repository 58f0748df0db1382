#include "multi/ops/interleave_composite.h"

#include <cstring>
#include <new>

#include "multi/ops/composite_header.h"
#include "pixels/fresh_buffer.h"
#include "pixels/parallel.h"

namespace vt {

OpResult<std::vector<uint8_t>> InterleaveComposite(std::span<const uint8_t> red,
                                                   std::span<const uint8_t> green,
                                                   std::span<const uint8_t> blue, Long width,
                                                   Long height, Long rowStride) {
  if (width < 0 || height < 0 || rowStride < width)
    return OpRefusal{"the planes' sizes do not describe an image"};
  const size_t need =
      height == 0 ? 0 : static_cast<size_t>(height - 1) * static_cast<size_t>(rowStride) + width;
  if (red.size() < need || green.size() < need || blue.size() < need)
    return OpRefusal{"a colour plane is shorter than the image's rows"};
  const int64_t stride24 = Stride24(width);
  std::vector<uint8_t> out;
  try {
    ResizeFresh(out, static_cast<size_t>(stride24) * static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    return OpRefusal{"there is not enough memory for the composite"};
  }
  const uint8_t* r = red.data();
  const uint8_t* g = green.data();
  const uint8_t* b = blue.data();
  uint8_t* o = out.data();
  ParallelFor(height, RowsFor(stride24), [&](int64_t begin, int64_t end) {
    for (int64_t y = begin; y < end; ++y) {
      const size_t s = static_cast<size_t>(y) * static_cast<size_t>(rowStride);
      uint8_t* row = o + static_cast<size_t>(y) * static_cast<size_t>(stride24);
      for (Long k = 0; k < width; ++k) {
        row[3 * k] = b[s + k];
        row[3 * k + 1] = g[s + k];
        row[3 * k + 2] = r[s + k];
      }
    }
  });
  return out;
}

}  // namespace vt
