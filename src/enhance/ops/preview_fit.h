// Fitting an image into the preview box of the enhancement windows
// (320 x 240 pixels): an image at least as wide as the box (a wide one) or
// as tall (a tall one) is stretched into it by its aspect ratio; a smaller
// one is shown 1:1.
#pragma once
#include <cstdint>

#include "pixels/numbers.h"

namespace vt {

constexpr int kPreviewWidth = 320;
constexpr int kPreviewHeight = 240;
// The box's width-to-height ratio, the threshold between wide and tall.
constexpr Single kPreviewRatio = 1.3333f;

struct PreviewFit {
  bool stretch = false;  // the picture is scaled to width x height
  int64_t width = 0;     // with stretch off: the image's own size
  int64_t height = 0;
};

// FitPreview: an aspect ratio of at least 1.3333 (single precision) with a
// width of 320 or more gives 320 x Int(320 / ratio); a smaller ratio with a
// height of 240 or more gives Int(ratio x 240) x 240; the divisions and
// products are taken in double. Anything else is shown 1:1 with stretching
// off. A stretched side is never below 1 pixel (32767 x 1 is shown
// 320 x 1), nor above the box.
PreviewFit FitPreview(int64_t imageWidth, int64_t imageHeight, Single aspectRatio);

// The same with the aspect ratio the bitmap header reader sets: width over
// height in single precision, 1 when the height is not positive.
PreviewFit FitPreview(int64_t imageWidth, int64_t imageHeight);

}  // namespace vt
