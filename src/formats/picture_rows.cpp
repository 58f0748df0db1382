/*
 * Turns a bitmap file into a layout, and then into rows in a buffer the caller owns.
 * ReadPictureLayout takes its sizes from CheckBitmapSizes and adds a palette check of its own. The
 * caller sizes its buffer from the layout before ReadPictureRows fills it. Only the path and the
 * layout link the two steps, so the second counts the rows it gets.
 */
#include "formats/picture_rows.h"

#include "formats/file_io.h"
#include "formats/working_bitmap.h"

namespace vt {

namespace {
constexpr int64_t kFileHeaderBytes = 14;
constexpr int64_t kPaletteLimit = 256;
}  // namespace

Failure PictureFailure(const std::string& path, const std::string& reason) {
  return {"The picture of " + path + " cannot be shown: " + reason +
              ". The open images are left as they were.",
          "FILE OPEN ERROR"};
}

Outcome<PictureLayout> ReadPictureLayout(const std::string& path) {
  const CheckedBitmap c = CheckBitmapSizes(path, BitmapUse::Picture);
  if (!c.ok()) return PictureFailure(path, c.problem);
  PictureLayout l;
  l.width = c.width;
  l.height = c.height;
  l.bitCount = c.bitCount;
  l.topDown = c.topDown;
  l.pixelOffset = c.pixelOffset;
  l.rowBytes = c.rowBytes;

  if (l.bitCount == 8) {
    // The palette lies between the info header and the pixels; biClrUsed 0
    // means all 256 entries.
    const int64_t used = c.coloursUsed;
    const int64_t entries = used == 0 ? kPaletteLimit : used;
    const int64_t at = kFileHeaderBytes + int64_t{c.infoSize};
    // The entry limit also keeps the read below inside table. With infoSize 40 and 256 entries the
    // palette ends at 14 + 40 + 1024 = 1078, so a pixel offset of 1078 just passes.
    if (entries > kPaletteLimit || at + 4 * entries > l.pixelOffset)
      return PictureFailure(path, "its palette is damaged");
    uint8_t table[4 * kPaletteLimit];
    if (ReadAt(path, at, table, 4 * entries) != 4 * entries)
      return PictureFailure(path, "its palette cannot be read");
    l.palette.resize(static_cast<size_t>(entries));
    for (int64_t i = 0; i < entries; ++i) {
      const uint8_t* e = table + 4 * i;  // blue, green, red, unused
      // Stored bytes 10 20 30 00 (hex) become 0xff302010; the fourth byte is ignored and the
      // colour is made opaque.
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
  // The negative step turns a bottom-up file over while it is read: with 3 rows and a stride of 8,
  // the stored rows land at offsets 16, 8 and 0.
  const int64_t step = l.topDown ? dstStride : -dstStride;
  return ReadRowsAt(path, l.pixelOffset, l.rowBytes, l.height, first, step) == l.height;
}

}  // namespace vt
