/*
 * Turns the marks into four maxima, the room on each side of the shared point, and derives the
 * canvas size from them, refusing an oversized one before its stride is computed.
 */
#include "multi/ops/mosaic_extents.h"

#include <algorithm>
#include <string>

#include "pixels/pixel_block.h"

namespace vt {

OpResult<MosaicExtents> MosaicExtentsOf(std::span<const SlotMark> marks) {
  if (marks.empty()) return OpRefusal{"no marked image to paste"};
  for (const SlotMark& m : marks)
    if (!MarkOnImage(m)) return OpRefusal{"a mark lies outside its image"};
  MosaicExtents e;
  for (const SlotMark& m : marks) {
    e.left = std::max<Integer>(e.left, m.x);
    e.below = std::max<Integer>(e.below, m.y);
    e.right = std::max<Integer>(e.right, static_cast<Integer>(m.lastColumn - m.x));
    e.above = std::max<Integer>(e.above, static_cast<Integer>(m.lastRow - m.y));
  }
  // The + 1 is the mark's own column. Mark column 3 of 0..9 and column 5 of 0..7 give left 5 and
  // right 6, so width 12.
  e.width = Long{e.left} + e.right + 1;
  e.height = Long{e.above} + e.below + 1;
  if (e.width > kMosaicSideLimit || e.height > kMosaicSideLimit)
    return OpRefusal{"The mosaic would be " + std::to_string(e.width) + " x " +
                     std::to_string(e.height) +
                     " pixels; an image can be at most 32767 pixels wide and high."};
  e.stride = RowStrideOf(e.width);
  return e;
}

}  // namespace vt
