// A look at a working bitmap before the window commits to it: whether its
// header and its whole pixel block can be read, and the size it claims.
// Touches no shared state, so a refused step leaves the header values of
// the image on show as they are.
#pragma once
#include <cstdint>
#include <string>

#include "formats/working_bitmap.h"

namespace vt::examine_detail {

struct WorkingBitmapPeek {
  bool readable = false;  // header and the whole pixel block are there
  double width = 0;
  double height = 0;
};

// Through the one checked reader of working bitmaps: every size in the
// header is checked against the file's length.
inline WorkingBitmapPeek PeekWorkingBitmap(const std::string& path) {
  const BitmapHeader h = ReadBitmapHeaderOf(path);
  return {h.ok(), static_cast<double>(h.width), static_cast<double>(h.height)};
}

}  // namespace vt::examine_detail
