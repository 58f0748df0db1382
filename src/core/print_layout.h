// Placement of an image picture on the printer page: reduced to fit and
// centred along the other axis when the picture is larger than the page,
// else printed at its screen size and centred.
//
// Page and picture are brought into the picture's own units; the result is
// a coordinate frame for the printer (its "user scale": the page's top-left
// and bottom-right corners in those units) and, for a reduced print, the
// divisor and offset at which the caller paints the picture.
#pragma once
#include <optional>

#include "pixels/numbers.h"

namespace vt {

// The printable page, in twips (1/1440 inch).
struct PrintPage {
  Single widthTwips = 0;
  Single heightTwips = 0;
};

// The picture in its own coordinate units: its scale origin and extent, and
// how many twips one unit is on each axis (15 for screen pixels).
struct PrintPicture {
  Single scaleLeft = 0;
  Single scaleTop = 0;
  Single scaleWidth = 0;
  Single scaleHeight = 0;
  Single twipsPerUnitX = 15;
  Single twipsPerUnitY = 15;
};

// The printer's coordinate frame: (x1, y1) is the page's top-left corner,
// (x2, y2) its bottom-right corner, in picture units.
struct PrinterScale {
  Single x1 = 0;
  Single y1 = 0;
  Single x2 = 0;
  Single y2 = 0;
};

struct PrintLayout {
  bool scaled = false;      // larger than the page: painted reduced
  Single reduction = 0;     // divisor of the picture's width and height
  Single offsetX = 0;       // left edge of the reduced picture
  Single offsetY = 0;       // top edge of the reduced picture
  PrinterScale scale;       // the printer's frame
};

// The layout, or nullopt when it cannot be made: a picture or page without
// a positive, finite width and height (an empty page, a broken printer), or
// units that are not positive. Nothing is divided by zero.
std::optional<PrintLayout> LayOutPrint(const PrintPage& page, const PrintPicture& picture);

// The same in terms of the shared state: sets PrintScaled and, for a reduced
// print, PrintReduction, PrintOffsetX and PrintOffsetY (which keep their
// earlier values otherwise), and returns the printer's frame. On nullopt no
// shared value changes.
std::optional<PrinterScale> FitToPrinter(const PrintPage& page, const PrintPicture& picture);

}  // namespace vt
