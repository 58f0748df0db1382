// The pixel rows of a bitmap the program wrote itself, read for its
// pictures: the working bitmaps (8-bit, with the palette of their template),
// the 24-bit composite and the histogram pictures. Every size is checked
// against the header and the file's length before anything is allocated, so
// a damaged working file is refused, never read past its end.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/outcome.h"

namespace vt {

struct PictureLayout {
  int64_t width = 0;
  int64_t height = 0;
  int bitCount = 0;          // 8 or 24
  bool topDown = false;      // rows stored top row first
  int64_t pixelOffset = 0;   // bfOffBits
  int64_t rowBytes = 0;      // bytes of one stored row, a multiple of 4
  // 8-bit only: the colours of the pixel values, 0xffRRGGBB; values beyond
  // the palette's last entry show black.
  std::vector<uint32_t> palette;
};

// The refusal of a picture that cannot be made, naming the file; reason is
// a clause ("the file is shorter than its pixel rows"). The open images are
// not touched by a refusal, and the message says so.
Failure PictureFailure(const std::string& path, const std::string& reason);

// The layout of an uncompressed 8- or 24-bit bitmap of 1 to 32767 pixels a
// side whose rows are all in the file; otherwise the refusal.
Outcome<PictureLayout> ReadPictureLayout(const std::string& path);

// Reads the rows into dst top row first, dstStride bytes apart
// (dstStride >= layout.rowBytes; bytes after a row's rowBytes are left as
// they are). False when the file no longer holds them all.
bool ReadPictureRows(const std::string& path, const PictureLayout& layout, uint8_t* dst,
                     int64_t dstStride);

}  // namespace vt
