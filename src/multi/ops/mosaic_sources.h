// What the mosaic's slot is made of: whether its full-depth data can be
// kept, and the pixel type and source names its save records.
#pragma once
#include <span>
#include <string>

#include "pixels/numbers.h"

namespace vt {

// SixteenBitCheck: true when every marked slot holds 16-bit integer data
// (pixel type code 2), so the mosaic can carry full-depth data (Keep16).
// A marked slot of code 1 (8-bit), of a code whose magnitude exceeds 2
// (32-bit integer or float), or of a code of 0 or below (no full-depth
// data to paste) makes it false. marked[n] and pixelTypes[n] describe slot
// n; slots beyond either span or beyond slot 9 do not count.
bool SixteenBitCheck(std::span<const bool> marked, std::span<const Integer> pixelTypes);

struct MosaicSources {
  Integer pixelType = 0;          // for PixelType and the mosaic's SlotPixelType
  std::string originalFilesText;  // OriginalFilesText
};

// MosaicSourceInfo on plain arrays: the type starts at 5 and takes the
// least pixel type code of the marked slots 0..9, a code of 0 or below
// becoming 1 after each slot (so 2 when all hold 16-bit integer data, 4 when
// all hold 32-bit integer data, 1 when any holds 8-bit or 32-bit float data);
// the names of the marked slots are joined by ", " in slot order.
MosaicSources MosaicSourceInfo(std::span<const bool> marked, std::span<const Integer> pixelTypes,
                               std::span<const std::string> names);

}  // namespace vt
