// Input of the user's own Windows bitmaps: the format check, the reader with
// its limits and messages, and the conversions into a slot's working bitmap.
//
// Nothing here knows the shared state or shows a message: the check and the
// reader return the header as read and the refusals as values, and the
// caller stores them and shows the refusals.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/outcome.h"

namespace vt {

// Bytes of the file header plus the info header.
constexpr int64_t kBitmapHeaderBytes = 54;
// Largest width and height the program accepts.
constexpr int64_t kBitmapSideLimit = 32767;

// The header fields the reader looks at, all read as unsigned little-endian
// numbers; a byte beyond the end of the data counts as 0.
struct BitmapFields {
  uint8_t signature0 = 0;   // must be 'B'
  uint8_t signature1 = 0;   // must be 'M'
  uint32_t fileSize = 0;    // bfSize
  uint32_t pixelOffset = 0; // bfOffBits
  uint32_t infoSize = 0;    // biSize
  uint32_t width = 0;       // biWidth
  uint32_t heightRaw = 0;   // biHeight as stored (above 2^31-1: top-down)
  uint16_t bitCount = 0;    // biBitCount
  uint32_t compression = 0; // biCompression

  bool TopDown() const { return heightRaw > 2147483647u; }
  // The height made positive: 4294967296 less the raw value for a top-down file.
  int64_t Height() const {
    return TopDown() ? int64_t{4294967296} - int64_t{heightRaw} : int64_t{heightRaw};
  }
};

BitmapFields ParseBitmapFields(const uint8_t* bytes, size_t count);

// Grey level of a colour pixel: the mean of its first three bytes, rounded
// half to even. Exact in integers: a sum leaves 0, 1 or 2 thirds, so one
// third rounds down and two thirds up (a half never occurs).
inline uint8_t GreyOfColour(uint8_t b0, uint8_t b1, uint8_t b2) {
  unsigned sum = unsigned{b0} + b1 + b2;
  return static_cast<uint8_t>(sum / 3 + (sum % 3 == 2 ? 1 : 0));
}

// Bytes of one stored input row: width x bytes per pixel, rounded up to 4.
inline int64_t InputRowLength(int64_t width, int64_t bytesPerPixel) {
  return (width * bytesPerPixel + 3) / 4 * 4;
}

// Why the sides cannot be taken: the width above the limit, then the height
// above it, then an empty image (width or height 0); nullopt when both lie
// in 1..32767.
std::optional<std::string> SideProblem(const BitmapFields& f);

// Why a header that passed the format check and the side limits still cannot
// be read: the side problems above, an unknown bit count, a pixel block
// (bfSize - bfOffBits) too small for the rows it must hold, or a file shorter
// than bfSize says. The text of the refusal, or nullopt when every row is
// there. fileLength is the file's real length in bytes.
std::optional<std::string> PixelBlockProblem(const BitmapFields& f, int64_t fileLength);

// Puts the first `height` rows of a block (stride bytes each) in reverse
// order, in place: a top-down 8-bit input becomes bottom row first. Bytes
// after those rows stay where they are. block must hold height x stride bytes.
void ReverseRows(uint8_t* block, int64_t stride, int64_t height);

// The grey working block (H rows of RowRowStrideOf(W) bytes, bottom row first,
// zero padding) of a 24- or 32-bit input. bytesPerPixel is 3 or 4; source
// must hold at least H x InputRowLength(W, bytesPerPixel) bytes.
std::vector<uint8_t> GreyBlockFromColourRows(const uint8_t* source, size_t sourceSize,
                                             int64_t width, int64_t height, int bytesPerPixel,
                                             bool topDown);

// --- reading a user's bitmap -----------------------------------------------------

// The format check: the header as read and every failed test's refusal, in
// order ("BM", then the 40-byte info header, then no compression), so one
// file can draw up to three. refusesOpen is true when the info-header or the
// compression test failed: those end the open as a refusal of the file.
struct BitmapCheck {
  BitmapFields fields;
  std::vector<Failure> failures;
  bool refusesOpen = false;
  bool ok() const { return failures.empty(); }
};
BitmapCheck CheckBitmapFile(const std::string& path);

// What reading a bitmap into a working bitmap gave. fields is the header as
// read (the caller's header values whatever happened); typed is true when
// the read got as far as choosing a conversion by bit count, after which
// the image counts as 8-bit whatever the conversion did. pixels holds the
// working block once it was built (bottom row first, the rows of an 8-bit
// input as the file has them, a colour input's grey rows RowStrideOf(width)
// apart), and written says the working bitmap holds it.
struct BitmapRead {
  BitmapFields fields;
  bool typed = false;
  std::optional<std::vector<uint8_t>> pixels;
  bool written = false;
  std::optional<Failure> failure;
};

// The reader: header, limits, then the conversion by bit count into the
// working bitmap target, made from the grey template templatePath.
BitmapRead ReadBitmapFile(const std::string& path, const std::string& templatePath,
                          const std::string& target);
// The two conversions alone, each taking only the bit counts it is made for
// (8; 24 and 32), so a call on another file is a refusal.
BitmapRead ConvertGrayBitmapFile(const std::string& path, const std::string& templatePath,
                                 const std::string& target);
BitmapRead ConvertColorBitmapFile(const std::string& path, const std::string& templatePath,
                                  const std::string& target);

}  // namespace vt
