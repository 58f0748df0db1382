// The filter window's magnifier as numbers: the box's scale, the scroll
// bars' ranges and steps, and the zoom, for an image of a given size. The
// window only places the controls and paints what these give.
//
// The magnifier shows the region of SW / factor x SH / factor image pixels
// from a source position (x from the left edge, y from the top edge),
// enlarged `factor` times, where SW x SH is the box's scale (the image's
// size, at most 228 x 171).
#pragma once
#include "pixels/numbers.h"

namespace vt {

inline constexpr Long kMagBoxWidth = 228;
inline constexpr Long kMagBoxHeight = 171;
inline constexpr Single kMagMinFactor = 2;
inline constexpr Single kMagMaxFactor = 6;

struct MagBar {
  Long max = 0;
  Long large = 1;
  Long small = 1;
};

struct MagGeometry {
  Single destW = 0, destH = 0;  // MagDestW, MagDestH: the image's size
  Single srcW = 0, srcH = 0;    // MagSrcW, MagSrcH: destination over the factor
  Single factor = kMagMinFactor;  // Magnification
  Long sw = 0, sh = 0;          // the box's scale width and height
  MagBar h, v;                  // HScroll, VScroll
};

// The set-up for an image of width x height pixels (both at least 1):
// factor 2, the box's scale, each bar's maximum destination + 1 - scale /
// factor rounded half to even and its large step Int(maximum / 10) + 1; a
// bar whose half view (scale / factor / 2) is below that large step gets
// the large step Int(view / 2) + 1, the small step Int(view / 20) + 1 and
// the maximum Int(destination - view).
MagGeometry MagSetUp(Long width, Long height);

// A zoom by Ctrl and a mouse button: +1 (left) or -1 (right), the factor
// kept within 2..6; the sources and the bars' maxima follow (the steps stay
// as they were). The view keeps its relative place: the paint position on
// each axis is newMax x (value / oldMax), the quotient in double rounded to
// single, the product in single. A bar whose old maximum is 0 (an image one
// pixel wide or high) paints that axis from 0.
struct MagZoom {
  MagGeometry geometry;
  Single x = 0, y = 0;  // where the paint starts
};
MagZoom ZoomMagnifier(const MagGeometry& g, int step, Long hValue, Long vValue);

// The region a paint from (x, y) shows, in whole image pixels clipped to the
// image: columns x0..x1 - 1 and rows y0..y1 - 1 (empty when x1 <= x0 or
// y1 <= y0), drawn at (left, top) in the box's units, factor times enlarged.
struct MagRegion {
  Long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double left = 0, top = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};
MagRegion MagPaintRegion(const MagGeometry& g, Single x, Single y);

}  // namespace vt
