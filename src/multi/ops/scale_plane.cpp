#include "multi/ops/scale_plane.h"

#include <array>
#include <cmath>

#include "pixels/parallel.h"

namespace vt {

OpProblem ScalePlane(std::span<const uint8_t> source, Single factor, std::span<uint8_t> out) {
  if (source.size() != out.size()) return OpRefusal{"the plane and its source differ in size"};
  if (!std::isfinite(factor)) return OpRefusal{"the factor is not a number"};
  // A byte's result depends on the byte alone: the 256 results are computed
  // once by the rule and looked up.
  std::array<uint8_t, 256> table;
  for (int v = 0; v < 256; ++v) {
    const Single scaled = factor * static_cast<Single>(v);
    table[static_cast<size_t>(v)] = ClipToByte(scaled);
  }
  const uint8_t* src = source.data();
  uint8_t* dst = out.data();
  ParallelFor(static_cast<int64_t>(source.size()), int64_t{1} << 18, [&](int64_t begin, int64_t end) {
    for (int64_t i = begin; i < end; ++i) dst[i] = table[src[i]];
  });
  return std::nullopt;
}

}  // namespace vt
