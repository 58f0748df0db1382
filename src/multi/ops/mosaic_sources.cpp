#include "multi/ops/mosaic_sources.h"

#include <algorithm>

namespace vt {

namespace {
constexpr size_t kSlotCount = 10;
}  // namespace

bool SixteenBitCheck(std::span<const bool> marked, std::span<const Integer> pixelTypes) {
  const size_t n = std::min({kSlotCount, marked.size(), pixelTypes.size()});
  for (size_t s = 0; s < n; ++s) {
    if (!marked[s]) continue;
    const Integer t = pixelTypes[s];
    // Code 1 is 8-bit and codes of magnitude above 2 are 32-bit; a code of
    // 0 or below has no 16-bit data behind it that a paste could copy. So
    // only code 2 remains.
    if (t != 2) return false;
  }
  return true;
}

MosaicSources MosaicSourceInfo(std::span<const bool> marked, std::span<const Integer> pixelTypes,
                               std::span<const std::string> names) {
  const size_t n = std::min({kSlotCount, marked.size(), pixelTypes.size(), names.size()});
  Integer type = 5;
  std::string list;
  for (size_t s = 0; s < n; ++s) {
    if (marked[s]) {
      type = std::min(type, pixelTypes[s]);
      list += names[s];
      list += ", ";
    }
    if (type <= 0) type = 1;
  }
  MosaicSources out;
  out.pixelType = type;
  out.originalFilesText = list.size() < 3 ? list : list.substr(0, list.size() - 2);
  return out;
}

}  // namespace vt
