/*
 * Checks every mark before using it, then narrows four extents from the cap to the tightest room
 * found on each side.
 */
#include "multi/ops/crop_extents.h"

#include <algorithm>

namespace vt {

OpResult<CropExtents> CropExtentsOf(std::span<const SlotMark> marks) {
  if (marks.empty()) return OpRefusal{"no marked image to crop"};
  for (const SlotMark& m : marks)
    if (!MarkOnImage(m)) return OpRefusal{"a mark lies outside its image"};
  CropExtents e;
  e.left = e.below = e.right = e.above = kCropSideCap;
  for (const SlotMark& m : marks) {
    e.left = std::min<Integer>(e.left, m.x);
    e.below = std::min<Integer>(e.below, m.y);
    e.right = std::min<Integer>(e.right, static_cast<Integer>(m.lastColumn - m.x));
    e.above = std::min<Integer>(e.above, static_cast<Integer>(m.lastRow - m.y));
  }
  // The 1 is the mark's own column or row: left 40 and right 25 give a width of 66.
  e.width = Long{e.left} + e.right + 1;
  e.height = Long{e.below} + e.above + 1;
  return e;
}

}  // namespace vt
