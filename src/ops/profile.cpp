/*
 * Cuts a horizontal and a vertical strip of grey levels through one pixel, shortened at the
 * image's edges.
 */
#include "ops/profile.h"

namespace vt {

uint8_t PixelAtGuarded(const uint8_t* pixels, size_t size, int64_t x, int64_t y, int32_t stride) {
  if (size == 0) return 0;
  int64_t i = x + y * static_cast<int64_t>(stride);
  if (i < 0 || i >= static_cast<int64_t>(size)) return pixels[0];
  return pixels[i];
}

ProfileSpans ComputeProfile(const uint8_t* pixels, size_t size, int32_t width, int32_t height,
                            int32_t stride, int32_t X, int32_t Y) {
  ProfileSpans p;
  p.xs = X < 49 ? 0 : X - 49;
  p.xe = (width - 1 - X < 50) ? width - 1 : X + 50;
  // One more than the xe - xs + 1 pixels, for the final 0: X = 10 in a width of 200 gives xs = 0,
  // xe = 60 and 62 entries.
  p.row.assign(static_cast<size_t>(p.xe - p.xs + 2), 0);
  for (int32_t i = 0; i <= p.xe - p.xs; ++i)
    p.row[i] = PixelAtGuarded(pixels, size, p.xs + i, Y, stride);
  p.ys = Y < 50 ? 0 : Y - 50;
  p.ye = (height - 1 - Y < 49) ? height - 1 : Y + 49;
  p.column.assign(static_cast<size_t>(p.ye - p.ys + 2), 0);
  for (int32_t i = 0; i <= p.ye - p.ys; ++i)
    p.column[i] = PixelAtGuarded(pixels, size, X, p.ye - i, stride);
  return p;
}

}  // namespace vt
