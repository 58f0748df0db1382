// A look at a working bitmap before the window commits to it: whether its
// header and its whole pixel block can be read, and the size it claims.
// Touches no shared state, so a refused step leaves the header values of
// the image on show as they are.
#pragma once
#include <cstdint>
#include <string>

#include "core/workfiles.h"
#include "formats/working_bitmap.h"

namespace vt::examine_detail {

struct WorkingBitmapPeek {
  bool readable = false;  // header and the whole pixel block are there
  double width = 0;
  double height = 0;
};

inline WorkingBitmapPeek PeekWorkingBitmap(const std::string& path) {
  uint8_t h[54] = {};
  WorkingBitmapPeek peek;
  if (ReadAt(path, 0, h, sizeof h) != static_cast<int64_t>(sizeof h)) return peek;
  auto le32 = [&h](int at) {
    return uint32_t(h[at]) | (uint32_t(h[at + 1]) << 8) | (uint32_t(h[at + 2]) << 16) |
           (uint32_t(h[at + 3]) << 24);
  };
  const int64_t dataSize = static_cast<int64_t>(le32(2)) - static_cast<int64_t>(le32(10));
  const int64_t length = FileLength(path);
  peek.width = le32(18);
  peek.height = le32(22);
  peek.readable = dataSize >= 0 && length >= kWorkingHeaderSize + dataSize;
  return peek;
}

}  // namespace vt::examine_detail
