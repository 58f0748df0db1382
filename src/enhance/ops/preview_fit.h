// Fitting an image into a preview box (320 x 240 pixels in the enhancement
// windows, 300 x 225 in the combiner): an image at least as wide as the box
// (a wide one) or as tall (a tall one) is stretched into it by its aspect
// ratio; a smaller one is shown 1:1.
#pragma once
#include <cstdint>

#include "pixels/numbers.h"

namespace vt {

constexpr int kPreviewWidth = 320;
constexpr int kPreviewHeight = 240;
// The box's width-to-height ratio, the threshold between wide and tall.
constexpr Single kPreviewRatio = 1.3333f;

// A preview box in pixels.
struct PreviewBox {
  int width = kPreviewWidth;
  int height = kPreviewHeight;
};
// The combiner's source and result previews.
inline constexpr PreviewBox kCombinerPreviewBox{300, 225};

struct PreviewFit {
  bool stretch = false;  // the picture is scaled to width x height
  int64_t width = 0;     // with stretch off: the image's own size
  int64_t height = 0;
};

// FitPreview into a box of BW x BH: an aspect ratio of at least 1.3333
// (single precision, whatever the box) with a width of BW or more gives
// BW x Int(BW / ratio); a smaller ratio with a height of BH or more gives
// Int(ratio x BH) x BH; the divisions and products are taken in double.
// Anything else is shown 1:1 with stretching off. A stretched side is never
// below 1 pixel (32767 x 1 is shown 320 x 1), nor above the box.
PreviewFit FitPreview(int64_t imageWidth, int64_t imageHeight, Single aspectRatio,
                      PreviewBox box);
// The enhancement windows' box.
inline PreviewFit FitPreview(int64_t imageWidth, int64_t imageHeight, Single aspectRatio) {
  return FitPreview(imageWidth, imageHeight, aspectRatio, PreviewBox{});
}

// The same with the aspect ratio the bitmap header reader sets: width over
// height in single precision, 1 when the height is not positive.
PreviewFit FitPreview(int64_t imageWidth, int64_t imageHeight);

}  // namespace vt
