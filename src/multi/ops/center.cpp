#include "multi/ops/center.h"

#include <algorithm>

#include "pixels/block_access.h"

namespace vt {

namespace {
// The square never exceeds 23 x 23 pixels, whatever radius is asked for.
constexpr Long kLargestHalfSize = 11;
}  // namespace

OpResult<MarkPoint> Center(const PixelBlock& block, MarkPoint start, Integer radius,
                           Integer threshold) {
  if (!Walkable(block)) return OpRefusal{"the pixel block's sizes do not describe an image"};
  const Long x = start.x, y = start.y, w = block.width, h = block.height;
  if (x < 0 || y < 0 || x >= w || y >= h)
    return OpRefusal{"the mark lies outside the image"};

  Long right = radius, left = radius, up = radius, down = radius;
  if (x + radius > w - 1) right = w - 1 - x;
  if (x - radius < 0) left = x;
  if (y + radius > h - 1) up = h - 1 - y;
  if (y - radius < 0) down = y;
  const Long g = std::min({kLargestHalfSize, right, left, up, down});

  // Counted level of one pixel; a byte beyond a short block reads as 0.
  const size_t have = block.bytes.size();
  auto level = [&](Long col, Long row) -> Single {
    const size_t at = static_cast<size_t>(row) * static_cast<size_t>(block.stride) +
                      static_cast<size_t>(col);
    const int v = at < have ? block.bytes[at] : 0;
    return v > threshold ? static_cast<Single>(v) : 0.0f;
  };

  MarkPoint result = start;

  Single total = 0.0f, moment = 0.0f;
  for (Long i = x - g; i <= x + g; ++i) {
    Single s = 0.0f;
    for (Long j = y - g; j <= y + g; ++j) s += level(i, j);
    total += s;
    const Single term = static_cast<Single>(i) * s;
    moment += term;
  }
  if (total > 0.0f) {
    const Single q = moment / total;
    result.x = static_cast<Long>(RoundHalfEven(q));
  }

  total = 0.0f;
  moment = 0.0f;
  for (Long j = y - g; j <= y + g; ++j) {
    Single r = 0.0f;
    for (Long i = x - g; i <= x + g; ++i) r += level(i, j);
    total += r;
    const Single term = static_cast<Single>(j) * r;
    moment += term;
  }
  if (total > 0.0f) {
    const Single q = moment / total;
    result.y = static_cast<Long>(RoundHalfEven(q));
  }

  // A centroid of non-negative weights lies inside the square; the clamp
  // only guards against the last bit of a single-precision quotient.
  result.x = std::clamp(result.x, x - std::max<Long>(g, 0), x + std::max<Long>(g, 0));
  result.y = std::clamp(result.y, y - std::max<Long>(g, 0), y + std::max<Long>(g, 0));
  return result;
}

}  // namespace vt
