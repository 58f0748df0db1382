// A look at a working bitmap before the window commits to it: whether its
// header and its whole pixel block can be read, and the size it claims.
// Touches no shared state, so a refused step leaves the header values of
// the image on show as they are.
#pragma once
#include <cstdint>
#include <string>

#include "core/workfiles.h"
#include "core/image_files.h"
#include "formats/bitmap_input.h"
#include "formats/working_bitmap.h"

namespace vt::examine_detail {

struct WorkingBitmapPeek {
  bool readable = false;  // header and the whole pixel block are there
  double width = 0;
  double height = 0;
};

inline WorkingBitmapPeek PeekWorkingBitmap(const std::string& path) {
  uint8_t h[kBitmapHeaderBytes] = {};
  WorkingBitmapPeek peek;
  if (ReadAt(path, 0, h, sizeof h) != static_cast<int64_t>(sizeof h)) return peek;
  const BitmapFields f = ParseBitmapFields(h, sizeof h);
  // The pixel block lies at offset 1078 and is bfSize - bfOffBits long, as
  // the window reads it.
  const int64_t dataSize = static_cast<int64_t>(f.fileSize) - static_cast<int64_t>(f.pixelOffset);
  peek.width = f.width;
  peek.height = f.heightRaw;
  peek.readable = dataSize >= 0 && FileLength(path) >= kWorkingHeaderSize + dataSize;
  return peek;
}

}  // namespace vt::examine_detail
