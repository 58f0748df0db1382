// The layout of a scrolling view for a picture shown 1:1: whether each
// scroll bar is needed, its maximum, its large change and its place beside
// the viewport, and which of picture and viewport get a single border.
// Plain numbers in screen pixels; the image processor, the aligner and the
// composite differ only in the parameters.
#pragma once

namespace vt {

struct ViewLayoutParams {
  int viewportLeft = 0;
  int viewportTop = 0;
  int viewportWidth = 611;
  int viewportHeight = 406;
  int barGap = 4;  // pixels between the viewport and a scroll bar
  int borderWidthLimit = 609;
  int borderHeightLimit = 404;
  // Half the viewport for the large change: rounded down, or rounded half
  // to even.
  enum class PageStep { Floor, HalfEven } pageStep = PageStep::Floor;
  // The viewport's border from the picture's size before its own border
  // changes (false: after it).
  bool viewportBorderFromSizeBefore = true;
};

struct ScrollBarLayout {
  bool shown = false;
  int maximum = 0;
  int largeChange = 0;
  // Along the bar: left and width (horizontal) or top and height (vertical);
  // across it: the top (horizontal) or the left (vertical).
  int start = 0;
  int length = 0;
  int across = 0;
};

struct ViewLayout {
  ScrollBarLayout horizontal;
  ScrollBarLayout vertical;
  bool pictureBorder = false;
  bool viewportBorder = false;
  // The picture box's size once its border is set.
  int pictureWidth = 0;
  int pictureHeight = 0;
};

// The layout for a picture of width x height pixels whose box still carries
// the border of the picture shown before (priorBorder: one pixel a side),
// as a box that sizes itself to its picture measures it.
ViewLayout LayOutView(int width, int height, bool priorBorder, const ViewLayoutParams& params);

}  // namespace vt
