// The common area of the marked images for Align and Resize in Crop mode.
#pragma once
#include <span>

#include "multi/ops/op_result.h"
#include "multi/ops/slot_mark.h"

namespace vt {

// The largest rectangle around the mark that lies inside every marked image
// when their marks are laid on one another.
struct CropExtents {
  Integer left = 0;   // CropLeft: columns kept left of the mark
  Integer below = 0;  // CropBelow: rows kept below the mark
  Integer right = 0;  // CropRight: columns kept right of the mark
  Integer above = 0;  // CropAbove: rows kept above the mark
  Long width = 0;     // CropWidth = left + right + 1
  Long height = 0;    // CropHeight = below + above + 1
};

// The side at which the crop stops however large every image is.
constexpr Integer kCropSideCap = 10000;

// The extents from the marks of the marked slots, in ascending slot order:
// each side starts at 10000 and takes the least of itself and the room on
// that side of every mark (x, y, lastColumn - x, lastRow - y). Refused when
// no mark is given or a mark lies outside its image.
OpResult<CropExtents> CropExtentsOf(std::span<const SlotMark> marks);

}  // namespace vt
