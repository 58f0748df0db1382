/*
 * Works out the scroll ranges, zoom and visible region of a magnified image view. MagSetUp yields
 * the starting geometry, ZoomMagnifier derives a new geometry and paint position from it, and
 * MagPaintRegion turns a geometry and position into whole pixels to draw. Nothing is kept between
 * calls, so the caller must carry the geometry forward.
 */
#include "enhance/ops/magnifier_geometry.h"

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

Long Whole(double v) { return static_cast<Long>(std::floor(v)); }

// One bar of the set-up: dest the image's side, scale the box's.
MagBar SetUpBar(Single dest, Long scale, Single factor) {
  MagBar b;
  const Single view = static_cast<Single>(scale) / factor;
  b.max = static_cast<Long>(RoundHalfEven(dest + 1.0f - view));
  b.large = Whole(static_cast<double>(b.max) / 10.0) + 1;
  // For a side of 1000 and scale 228 at factor 2 the view is 114: max 887 gives large 89, but half
  // a view is 57, so large becomes 58, small 6 and max 886.
  if (view / 2.0f < static_cast<Single>(b.large)) {
    b.large = Whole(static_cast<double>(view / 2.0f)) + 1;
    b.small = Whole(static_cast<double>(view / 20.0f)) + 1;
    b.max = Whole(static_cast<double>(dest - view));
  } else {
    b.small = 1;
  }
  return b;
}

Single KeepPlace(Long newMax, Long value, Long oldMax) {
  // A side of one pixel gets max 0 from SetUpBar, and the quotient below would divide by it.
  if (oldMax == 0) return 0;
  const Single q = static_cast<Single>(static_cast<double>(value) / static_cast<double>(oldMax));
  return static_cast<Single>(newMax) * q;
}

}  // namespace

MagGeometry MagSetUp(Long width, Long height) {
  MagGeometry g;
  g.destW = static_cast<Single>(width);
  g.destH = static_cast<Single>(height);
  g.factor = kMagMinFactor;
  g.srcW = g.destW / g.factor;
  g.srcH = g.destH / g.factor;
  g.sw = std::min(width, kMagBoxWidth);
  g.sh = std::min(height, kMagBoxHeight);
  g.h = SetUpBar(g.destW, g.sw, g.factor);
  g.v = SetUpBar(g.destH, g.sh, g.factor);
  return g;
}

MagZoom ZoomMagnifier(const MagGeometry& g, int step, Long hValue, Long vValue) {
  MagZoom z;
  z.geometry = g;
  MagGeometry& n = z.geometry;
  if (step > 0) n.factor = std::min(g.factor + 1.0f, kMagMaxFactor);
  if (step < 0) n.factor = std::max(g.factor - 1.0f, kMagMinFactor);
  n.srcW = n.destW / n.factor;
  n.srcH = n.destH / n.factor;
  n.h.max = static_cast<Long>(RoundHalfEven(n.destW + 1.0f - static_cast<Single>(n.sw) / n.factor));
  n.v.max = static_cast<Long>(RoundHalfEven(n.destH + 1.0f - static_cast<Single>(n.sh) / n.factor));
  // The old maxima must come from g, because n already holds the new ones.
  z.x = KeepPlace(n.h.max, hValue, g.h.max);
  z.y = KeepPlace(n.v.max, vValue, g.v.max);
  return z;
}

MagRegion MagPaintRegion(const MagGeometry& g, Single x, Single y) {
  MagRegion r;
  const double f = static_cast<double>(g.factor);
  const double viewW = static_cast<double>(g.sw) / f, viewH = static_cast<double>(g.sh) / f;
  const double W = static_cast<double>(g.destW), H = static_cast<double>(g.destH);
  const double x0 = std::max(0.0, std::floor(static_cast<double>(x)));
  const double y0 = std::max(0.0, std::floor(static_cast<double>(y)));
  const double x1 = std::min(W, std::ceil(static_cast<double>(x) + viewW));
  const double y1 = std::min(H, std::ceil(static_cast<double>(y) + viewH));
  r.x0 = static_cast<Long>(x0);
  r.y0 = static_cast<Long>(y0);
  // A start beyond the image gives an empty region, not a negative width.
  r.x1 = static_cast<Long>(std::max(x0, x1));
  r.y1 = static_cast<Long>(std::max(y0, y1));
  // With x 10.5 at factor 2, column 10 is drawn from -1, so the half pixel already scrolled past
  // falls outside.
  r.left = (x0 - static_cast<double>(x)) * f;
  r.top = (y0 - static_cast<double>(y)) * f;
  return r;
}

}  // namespace vt
