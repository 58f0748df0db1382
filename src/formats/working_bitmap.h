// The working bitmap: an 8-bit bitmap written by copying a 1078-byte header
// template (file header, info header, 256-entry palette), patching its size
// fields as four little-endian bytes, and appending the pixel rows
// (bottom row first, RowStride bytes each).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pixels/pixel_block.h"

namespace vt {

constexpr int64_t kWorkingHeaderSize = 1078;

// Fills ModVT::LongBytes with the four little-endian bytes of value
// (0 <= value < 4294967296).
void SplitLong(uint32_t value);

// One 4-byte header field: its 1-based position in the file and its value.
struct HeaderField {
  int position;
  uint32_t value;
};

enum class TemplateStatus { Ok, Missing, Malformed };

// Reads the first 1078 bytes of a header template; Malformed when it is
// shorter or does not start with "BM".
TemplateStatus LoadTemplate(const std::string& templatePath, std::vector<uint8_t>& header);

// Writes target = template header (its first 1078 bytes only) with the fields
// patched in the order given, then the pixel block from offset 1078.
// Returns false when the template is missing or malformed or the write fails
// (the status, when asked, tells which).
bool WriteWorkingBitmap(const std::string& target, const std::string& templatePath,
                        const std::vector<HeaderField>& fields, const uint8_t* pixels,
                        size_t pixelCount, TemplateStatus* status = nullptr);

// The usual field set of a working bitmap of W x H with a block of size bytes:
// bfSize (3), biSizeImage (35), biWidth (19), biHeight (23).
std::vector<HeaderField> StandardFields(uint32_t width, uint32_t height, uint32_t blockSize);

}  // namespace vt

namespace vt {
// Reads the header fields of a (working) bitmap and sets BmpFileSize,
// PixelDataOffset, ImageWidth, ImageHeight, PixelDataSize, AspectRatio and
// RowStride. Returns false when the file cannot be read (the fields then
// hold what was read, a missing byte counting as 0).
bool ReadBitmapHeader(const std::string& path);
// Reads a working bitmap's pixel block (PixelDataSize bytes from offset
// 1078) into PixelBytes after ReadBitmapHeader; false when it is short (the
// missing bytes are 0) or there is no memory for it (PixelBytes is then empty).
bool ReadWorkingPixels(const std::string& path);
}  // namespace vt
