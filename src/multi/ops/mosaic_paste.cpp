/*
 * Makes the mosaic's two canvases, a byte block with its bottom row first and a full-depth array
 * with its top row first, and copies marked images into them. The canvas comes first and the
 * pastes follow, all with the same MosaicExtents, since each paste compares the canvas with it. A
 * paste turns the mark into a start column and row, checks that the whole source fits from there,
 * and only then copies rows in parallel, so a refusal comes before the first write.
 */
#include "multi/ops/mosaic_paste.h"

#include <cstring>
#include <new>

#include "pixels/block_access.h"
#include "pixels/fresh_buffer.h"
#include "pixels/parallel.h"

namespace vt {

OpResult<PixelBlock> NewMosaicCanvas(const MosaicExtents& e) {
  if (e.width <= 0 || e.height <= 0 || e.stride < e.width)
    return OpRefusal{"the mosaic's extents describe no image"};
  PixelBlock canvas;
  canvas.width = e.width;
  canvas.height = e.height;
  canvas.stride = e.stride;
  try {
    ResizeFresh(canvas.bytes, static_cast<size_t>(e.stride) * static_cast<size_t>(e.height));
  } catch (const std::bad_alloc&) {
    // true sets noMemory, which tells a caller that the extents were fine.
    return OpRefusal{"there is not enough memory for the mosaic", true};
  }
  return canvas;
}

OpResult<SingleArray2D> NewMosaicFullDepth(const MosaicExtents& e) {
  if (e.width <= 0 || e.height <= 0) return OpRefusal{"the mosaic's extents describe no image"};
  SingleArray2D canvas;
  try {
    canvas.width = e.width;
    canvas.height = e.height;
    ResizeFresh(canvas.values, static_cast<size_t>(e.width) * static_cast<size_t>(e.height));
  } catch (const std::bad_alloc&) {
    return OpRefusal{"there is not enough memory for the mosaic's full-depth data", true};
  }
  return canvas;
}

OpProblem PasteBlock(PixelBlock& canvas, const PixelBlock& source, const SlotMark& mark,
                     const MosaicExtents& e) {
  if (canvas.width != e.width || canvas.height != e.height || canvas.stride != e.stride ||
      canvas.bytes.size() < static_cast<size_t>(RowBytes(canvas)))
    return OpRefusal{"the canvas is not the mosaic's canvas"};
  if (!Walkable(source)) return OpRefusal{"the pixel block's sizes do not describe an image"};
  if (mark.x < 0 || mark.y < 0 || mark.x >= source.width || mark.y >= source.height)
    return OpRefusal{"the mark lies outside the image"};
  // With e.left = 120 and mark.x = 50 the image starts at column 70, and its column 50 lands on
  // 120.
  const int64_t col0 = int64_t{e.left} - mark.x;
  const int64_t row0 = int64_t{e.below} - mark.y;
  if (col0 < 0 || row0 < 0 || col0 + source.width > canvas.width ||
      row0 + source.height > canvas.height)
    return OpRefusal{"the image reaches outside the mosaic"};

  // Declared outside the try because src may point into it until the copy is done.
  std::vector<uint8_t> scratch;
  const uint8_t* src = nullptr;
  try {
    src = FullRows(source, scratch);
  } catch (const std::bad_alloc&) {
    return OpRefusal{"there is not enough memory to read the image", true};
  }
  // width, not stride: copying the padding too would overwrite canvas pixels to the right of the
  // image.
  const size_t rowBytes = static_cast<size_t>(source.width);
  ParallelFor(source.height, RowsFor(source.stride), [&](int64_t begin, int64_t end) {
    for (int64_t i = begin; i < end; ++i)
      std::memcpy(canvas.bytes.data() + static_cast<size_t>(row0 + i) * canvas.stride + col0,
                  src + static_cast<size_t>(i) * source.stride, rowBytes);
  });
  return std::nullopt;
}

OpProblem PasteFullDepth(SingleArray2D& canvas, const SingleArray2D& source,
                         const SlotMark& mark, const MosaicExtents& e) {
  if (canvas.width != e.width || canvas.height != e.height ||
      canvas.values.size() < static_cast<size_t>(e.width) * static_cast<size_t>(e.height))
    return OpRefusal{"the canvas is not the mosaic's full-depth canvas"};
  if (!MarkOnImage(mark) || source.width != Long{mark.lastColumn} + 1 ||
      source.height != Long{mark.lastRow} + 1 ||
      source.values.size() < static_cast<size_t>(source.width) * static_cast<size_t>(source.height))
    return OpRefusal{"the full-depth data is not of the marked image's size"};
  const int64_t col0 = int64_t{e.left} - mark.x;
  // Rows count from the top here, so the mark's row is turned over first: e.above = 80, height 100
  // and mark.y = 30 put the mark in source row 69, row0 is 11, and 11 + 69 = 80.
  const int64_t row0 = int64_t{e.above} - (int64_t{source.height} - 1 - mark.y);
  if (col0 < 0 || row0 < 0 || col0 + source.width > canvas.width ||
      row0 + source.height > canvas.height)
    return OpRefusal{"the image reaches outside the mosaic"};

  const size_t rowBytes = static_cast<size_t>(source.width) * sizeof(Single);
  ParallelFor(source.height, RowsFor(static_cast<int64_t>(rowBytes)), [&](int64_t begin, int64_t end) {
    for (int64_t i = begin; i < end; ++i)
      std::memcpy(canvas.Row(static_cast<Long>(row0 + i)) + col0, source.Row(static_cast<Long>(i)),
                  rowBytes);
  });
  return std::nullopt;
}

}  // namespace vt
