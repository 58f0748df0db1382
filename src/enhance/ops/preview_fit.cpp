/*
 * Chooses the size at which an image is shown in a preview box, letting the aspect ratio decide
 * which side is set to the box and deriving the other from it.
 */
#include "enhance/ops/preview_fit.h"

#include <cmath>

namespace vt {

namespace {

// Int of a side in pixels, kept within 1..limit (a NaN gives 1).
int64_t StretchedSide(double side, int limit) {
  const double whole = std::floor(side);
  if (!(whole >= 1.0)) return 1;
  if (whole > limit) return limit;
  return static_cast<int64_t>(whole);
}

}  // namespace

PreviewFit FitPreview(int64_t imageWidth, int64_t imageHeight, Single aspectRatio,
                      PreviewBox box) {
  PreviewFit fit;
  fit.width = imageWidth;
  fit.height = imageHeight;
  const double ratio = static_cast<double>(aspectRatio);
  if (aspectRatio >= kPreviewRatio) {
    if (imageWidth >= box.width) {
      fit.stretch = true;
      fit.width = box.width;
      // The side is cut, not rounded: 640 x 480 has a ratio of 4/3, which in single precision lies
      // slightly above the true value, so 320 / ratio falls just under 240 and the height becomes
      // 239.
      fit.height = StretchedSide(box.width / ratio, box.height);
    }
  } else if (imageHeight >= box.height) {
    fit.stretch = true;
    fit.height = box.height;
    fit.width = StretchedSide(ratio * box.height, box.width);
  }
  return fit;
}

PreviewFit FitPreview(int64_t imageWidth, int64_t imageHeight) {
  const Single ratio = imageHeight > 0
                           ? static_cast<Single>(imageWidth) / static_cast<Single>(imageHeight)
                           : 1.0f;
  return FitPreview(imageWidth, imageHeight, ratio);
}

}  // namespace vt
