/*
 * Copies one rectangle around a mark out of an image, as packed pixel rows or as single-precision
 * values. Both functions turn the mark and extents into a start column and row, refuse a rectangle
 * that leaves the source, allocate the result, then copy row by row in parallel. They differ in
 * row order: the block counts rows from the bottom, the full-depth data from the top.
 */
#include "multi/ops/crop.h"

#include <cstring>
#include <new>

#include "pixels/block_access.h"
#include "pixels/fresh_buffer.h"
#include "pixels/parallel.h"

namespace vt {

OpResult<PixelBlock> CropBlock(const PixelBlock& source, const SlotMark& mark,
                               const CropExtents& e) {
  if (!Walkable(source)) return OpRefusal{"the pixel block's sizes do not describe an image"};
  // Widened to 64 bits before subtracting, so extreme marks or extents cannot overflow ahead of
  // the range check.
  const int64_t x0 = int64_t{mark.x} - e.left;
  const int64_t y0 = int64_t{mark.y} - e.below;
  if (e.width <= 0 || e.height <= 0 || x0 < 0 || y0 < 0 || x0 + e.width > source.width ||
      y0 + e.height > source.height)
    return OpRefusal{"the crop rectangle does not lie inside the image"};

  PixelBlock out;
  out.width = e.width;
  out.height = e.height;
  out.stride = RowStrideOf(e.width);
  // Outlives the try block because src may point into it during the copy.
  std::vector<uint8_t> scratch;
  const uint8_t* src = nullptr;
  try {
    ResizeFresh(out.bytes, static_cast<size_t>(out.stride) * static_cast<size_t>(out.height));
    src = FullRows(source, scratch);
  } catch (const std::bad_alloc&) {
    return OpRefusal{"there is not enough memory for the cropped image", true};
  }

  const size_t rowBytes = static_cast<size_t>(e.width);
  // Each i writes only its own output row, so the ranges need no locking.
  ParallelFor(e.height, RowsFor(out.stride), [&](int64_t begin, int64_t end) {
    for (int64_t i = begin; i < end; ++i)
      std::memcpy(out.bytes.data() + static_cast<size_t>(i) * out.stride,
                  src + static_cast<size_t>(y0 + i) * source.stride + x0, rowBytes);
  });
  return out;
}

OpResult<SingleArray2D> CropFullDepth(const SingleArray2D& data, const SlotMark& mark,
                                      const CropExtents& e) {
  // Negative sides are rejected first, since cast to size_t they would become huge.
  if (data.width < 0 || data.height < 0 ||
      data.values.size() < static_cast<size_t>(data.width) * static_cast<size_t>(data.height))
    return OpRefusal{"the full-depth data holds fewer values than its sizes"};
  const int64_t x0 = int64_t{mark.x} - e.left;
  // With lastRow 99, mark.y 30 and above 20, y0 is 49: the crop's top row, 50 from the bottom, is
  // 49 from the top.
  const int64_t y0 = int64_t{mark.lastRow} - mark.y - e.above;  // H - 1 - y - CropAbove
  if (e.width <= 0 || e.height <= 0 || x0 < 0 || y0 < 0 || x0 + e.width > data.width ||
      y0 + e.height > data.height)
    return OpRefusal{"the crop rectangle does not lie inside the full-depth data"};

  SingleArray2D out;
  try {
    // Every row is copied into it: fresh, not zero-filled first.
    out.ResizeForOverwrite(e.width, e.height);
  } catch (const std::bad_alloc&) {
    return OpRefusal{"there is not enough memory for the cropped data", true};
  }
  const size_t rowBytes = static_cast<size_t>(e.width) * sizeof(Single);
  ParallelFor(e.height, RowsFor(static_cast<int64_t>(rowBytes)), [&](int64_t begin, int64_t end) {
    for (int64_t i = begin; i < end; ++i)
      std::memcpy(out.Row(static_cast<Long>(i)), data.Row(static_cast<Long>(y0 + i)) + x0, rowBytes);
  });
  return out;
}

}  // namespace vt
