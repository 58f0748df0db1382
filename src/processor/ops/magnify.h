// Enlargement of a pixel block by a whole factor, by repeating pixels or by
// linear interpolation between them (the "Mag" setting: 0 repeats,
// 1 interpolates, any other value leaves the enlargement black).
#pragma once
#include <cstdint>

#include "pixels/pixel_block.h"

namespace vt {

constexpr int kMagReplicate = 0;
constexpr int kMagInterpolate = 1;

// Largest enlargement, in pixels (row padding not counted). Exactly this
// many pixels are allowed.
constexpr double kMaxEnlargedPixels = 10000000.0;

// True when an enlargement of a width x height image by factor fits the limit.
bool EnlargementFits(double width, double height, double factor);

// The enlargement of src by factor m (m below 1 counts as 1): m W wide, m H
// high, stride m W rounded up to a multiple of 4, zero row padding.
// Repeating: each pixel becomes an m x m square. Interpolating: source pixel
// (x, y) lands on (m x, m y), the pixels between are interpolated along the
// rows and then up the columns in single precision, each stored byte rounded
// half to even and clipped; the m - 1 columns right of the last source
// column repeat it, and so do the m - 1 rows above the last source row (the
// top rows of the picture, as rows are stored bottom first).
PixelBlock ReSizeImage(const PixelBlock& src, int m, int mode);

// The same enlargement written into out, whose byte storage is reused: it is
// resized only when its size differs from the enlargement's, and every byte,
// the row padding included, is then written by the parallel pass, so a
// caller that keeps its block pays no clearing on one thread. Gives exactly
// the bytes of ReSizeImage whatever out held. src and out must be different
// blocks.
void ReSizeImageInto(const PixelBlock& src, int m, int mode, PixelBlock& out);

}  // namespace vt
