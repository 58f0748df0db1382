// The canvas of Align and Resize in Mosaic mode: the union of the marked
// images with all marks on one canvas point.
#pragma once
#include <span>

#include "multi/ops/op_result.h"
#include "multi/ops/slot_mark.h"

namespace vt {

struct MosaicExtents {
  Integer left = 0;   // MosaicLeft: the canvas column of every mark
  Integer below = 0;  // MosaicBelow: the canvas row (from the bottom) of every mark
  Integer right = 0;  // MosaicRight: the largest room right of a mark
  Integer above = 0;  // MosaicAbove: the largest room above a mark
  Long width = 0;     // MosaicWidth = left + right + 1
  Long height = 0;    // MosaicHeight = above + below + 1
  Long stride = 0;    // MosaicStride: width rounded up to a multiple of 4
};

// The largest side a bitmap of this program may have.
constexpr Long kMosaicSideLimit = 32767;

// The extents from the marks of the marked slots, in ascending slot order:
// each side starts at 0 and takes the largest of itself and the room on that
// side of every mark. Refused when no mark is given, a mark lies outside its
// image, or the canvas would be wider or taller than 32767 pixels (then the
// reason names the size, so the window can show it).
OpResult<MosaicExtents> MosaicExtentsOf(std::span<const SlotMark> marks);

}  // namespace vt
