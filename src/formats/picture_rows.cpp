#include "formats/picture_rows.h"

#include "formats/bitmap_input.h"
#include "formats/file_io.h"

namespace vt {

namespace {
constexpr int64_t kInfoHeaderBytes = 40;
constexpr int64_t kFileHeaderBytes = 14;
constexpr int64_t kPaletteLimit = 256;

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
}  // namespace

Failure PictureFailure(const std::string& path, const std::string& reason) {
  return {"The picture of " + path + " cannot be shown: " + reason +
              ". The open images are left as they were.",
          "FILE OPEN ERROR"};
}

Outcome<PictureLayout> ReadPictureLayout(const std::string& path) {
  const int64_t length = FileLength(path);
  if (length < 0) return PictureFailure(path, "the file cannot be read");
  uint8_t h[kBitmapHeaderBytes] = {};
  if (length < kBitmapHeaderBytes || ReadAt(path, 0, h, kBitmapHeaderBytes) != kBitmapHeaderBytes)
    return PictureFailure(path, "the file is shorter than a bitmap header");
  const BitmapFields f = ParseBitmapFields(h, sizeof h);
  if (f.signature0 != 'B' || f.signature1 != 'M' || f.infoSize < kInfoHeaderBytes)
    return PictureFailure(path, "its bitmap header is damaged");
  if (f.compression != 0 || (f.bitCount != 8 && f.bitCount != 24))
    return PictureFailure(path, "it is not an uncompressed 8-bit or 24-bit bitmap");
  if (f.width == 0 || f.Height() == 0 || int64_t{f.width} > kBitmapSideLimit ||
      f.Height() > kBitmapSideLimit)
    return PictureFailure(path, "its header gives " + std::to_string(f.width) + " x " +
                                    std::to_string(f.Height()) +
                                    " pixels, outside 1 to 32767 a side");

  PictureLayout l;
  l.width = f.width;
  l.height = f.Height();
  l.bitCount = f.bitCount;
  l.topDown = f.TopDown();
  l.pixelOffset = f.pixelOffset;
  l.rowBytes = InputRowLength(l.width, l.bitCount / 8);
  // Both sides are at most 32767, so the product is exact.
  if (l.pixelOffset < kBitmapHeaderBytes) return PictureFailure(path, "its bitmap header is damaged");
  if (length - l.pixelOffset < l.rowBytes * l.height)
    return PictureFailure(path, "the file is shorter than its pixel rows");

  if (l.bitCount == 8) {
    // The palette lies between the info header and the pixels; biClrUsed 0
    // means all 256 entries.
    const int64_t used = Le32(h + 46);
    const int64_t entries = used == 0 ? kPaletteLimit : used;
    const int64_t at = kFileHeaderBytes + f.infoSize;
    if (entries > kPaletteLimit || at + 4 * entries > l.pixelOffset)
      return PictureFailure(path, "its palette is damaged");
    uint8_t table[4 * kPaletteLimit];
    if (ReadAt(path, at, table, 4 * entries) != 4 * entries)
      return PictureFailure(path, "its palette cannot be read");
    l.palette.resize(static_cast<size_t>(entries));
    for (int64_t i = 0; i < entries; ++i) {
      const uint8_t* e = table + 4 * i;  // blue, green, red, unused
      l.palette[static_cast<size_t>(i)] =
          0xff000000u | (uint32_t{e[2]} << 16) | (uint32_t{e[1]} << 8) | e[0];
    }
  }
  return l;
}

bool ReadPictureRows(const std::string& path, const PictureLayout& l, uint8_t* dst,
                     int64_t dstStride) {
  if (!dst || dstStride < l.rowBytes || l.height <= 0) return false;
  // A bottom-up file's first row is the picture's last.
  uint8_t* first = l.topDown ? dst : dst + (l.height - 1) * dstStride;
  const int64_t step = l.topDown ? dstStride : -dstStride;
  return ReadRowsAt(path, l.pixelOffset, l.rowBytes, l.height, first, step) == l.height;
}

}  // namespace vt
