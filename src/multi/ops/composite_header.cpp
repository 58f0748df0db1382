/*
 * Turns a composite's width and height into the offset and value pairs that patch its bitmap
 * header, refusing sizes outside the limit before computing anything from them.
 */
#include "multi/ops/composite_header.h"

namespace vt {

OpResult<std::vector<CompositeField>> CompositeHeaderFields(Long width, Long height) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
    return OpRefusal{"a composite must be 1 to 32767 pixels wide and high"};
  // At most 98304 x 32767 + 54 bytes: within 32 bits.
  const uint32_t image = static_cast<uint32_t>(Stride24(width) * height);
  // For 5 x 2 pixels a row takes 16 bytes, so image is 32 and the file size 86.
  return std::vector<CompositeField>{
      {2, image + static_cast<uint32_t>(kCompositeHeaderSize)},
      {10, static_cast<uint32_t>(kCompositeHeaderSize)},
      {18, static_cast<uint32_t>(width)},
      {22, static_cast<uint32_t>(height)},
      {28, 24u},
      {34, image},
      {46, 0u},
      {50, 0u}};
}

}  // namespace vt
