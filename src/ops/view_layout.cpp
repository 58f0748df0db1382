/*
 * Works out the scroll bars of a picture in a viewport and which of the two carries a border. The
 * box with the earlier border decides the bars and the picture's border; the new picture size
 * follows from that.
 */
#include "ops/view_layout.h"

#include <cmath>

namespace vt {

namespace {
// nearbyint in the default rounding mode takes halves to even: 5 gives 2 and 7 gives 4, where
// Floor gives 2 and 3.
int LargeChange(int viewport, ViewLayoutParams::PageStep rule) {
  if (rule == ViewLayoutParams::PageStep::Floor) return viewport / 2;
  return static_cast<int>(std::nearbyint(viewport / 2.0));
}
}  // namespace

ViewLayout LayOutView(int width, int height, bool priorBorder, const ViewLayoutParams& p) {
  ViewLayout out;
  // The box is measured before its border follows the new picture, so a
  // border kept from the picture before counts in the comparisons.
  const int frame = priorBorder ? 2 : 0;
  const int boxW = width + frame;
  const int boxH = height + frame;
  if (boxW > p.viewportWidth) {
    out.horizontal = {true, boxW - p.viewportWidth, LargeChange(p.viewportWidth, p.pageStep),
                      p.viewportLeft, p.viewportWidth, p.viewportTop + p.viewportHeight + p.barGap};
  }
  if (boxH > p.viewportHeight) {
    out.vertical = {true, boxH - p.viewportHeight, LargeChange(p.viewportHeight, p.pageStep),
                    p.viewportTop, p.viewportHeight, p.viewportLeft + p.viewportWidth + p.barGap};
  }
  out.pictureBorder = boxW < p.borderWidthLimit && boxH < p.borderHeightLimit;
  out.pictureWidth = width + (out.pictureBorder ? 2 : 0);
  out.pictureHeight = height + (out.pictureBorder ? 2 : 0);
  const int vw = p.viewportBorderFromSizeBefore ? boxW : out.pictureWidth;
  const int vh = p.viewportBorderFromSizeBefore ? boxH : out.pictureHeight;
  // Not the opposite of pictureBorder: a box at or over one limit but under the other gets neither
  // border.
  out.viewportBorder = vw >= p.borderWidthLimit && vh >= p.borderHeightLimit;
  return out;
}

}  // namespace vt
