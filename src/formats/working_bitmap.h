// The working bitmap: an 8-bit bitmap written by copying a 1078-byte header
// template (file header, info header, 256-entry palette), patching its size
// fields as four little-endian bytes, and appending the pixel rows
// (bottom row first, RowStride bytes each).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/outcome.h"
#include "pixels/pixel_block.h"

namespace vt {

constexpr int64_t kWorkingHeaderSize = 1078;
// The grey template of every working bitmap, beside the program.
inline constexpr const char* kGreyTemplateName = "gr_8.bm_";

// The four little-endian bytes of value (0 <= value < 4294967296), worked
// out by the division rule of the header fields.
std::array<uint8_t, 4> LongBytesOf(uint32_t value);

// One 4-byte header field: its 1-based position in the file and its value.
struct HeaderField {
  int position;
  uint32_t value;
};

enum class TemplateStatus { Ok, Missing, Malformed };

// Reads the first headerSize bytes of a header template (1078 for the 8-bit
// templates, 54 for "gr_24.bm_"); Malformed when it is shorter or does not
// start with "BM".
TemplateStatus LoadTemplate(const std::string& templatePath, std::vector<uint8_t>& header,
                            int64_t headerSize = kWorkingHeaderSize);

// The refusal for a template that is missing or damaged, one wording for
// every reader and writer: the template's name, then what follows from it
// (e.g. "Can't open file."). Caption "FILE OPEN ERROR".
Failure TemplateFailure(std::string_view templateName, std::string_view consequence);

// Writes target = template header (its first headerSize bytes only) with the
// fields patched in the order given, then the pixel block from offset
// headerSize. Returns false when the template is missing or malformed or the
// write fails (the status, when asked, tells which).
bool WriteWorkingBitmap(const std::string& target, const std::string& templatePath,
                        const std::vector<HeaderField>& fields, const uint8_t* pixels,
                        size_t pixelCount, TemplateStatus* status = nullptr,
                        int64_t headerSize = kWorkingHeaderSize);

// The usual field set of a working bitmap of W x H with a block of size bytes:
// bfSize (3), biSizeImage (35), biWidth (19), biHeight (23).
std::vector<HeaderField> StandardFields(uint32_t width, uint32_t height, uint32_t blockSize);

// The header values of a (working) bitmap as its first 54 bytes give them
// (a missing byte counting as 0), with the values derived from them.
struct BitmapHeader {
  int64_t fileSize = 0;     // bfSize
  int64_t pixelOffset = 0;  // bfOffBits
  int64_t width = 0;        // biWidth, unsigned
  int64_t height = 0;       // biHeight, unsigned
  int64_t pixelDataSize = 0;  // fileSize - pixelOffset
  int64_t stride = 0;         // RowStrideOf(width)
  bool complete = false;      // all 54 bytes were there
};
BitmapHeader ReadBitmapHeaderOf(const std::string& path);

// A working bitmap's pixel block: size bytes from offset 1078. Missing bytes
// of a short file read as 0; the outcome says whether all of them were there.
struct WorkingPixels {
  std::vector<uint8_t> bytes;
  bool complete = false;
};
// Fails only when there is no memory for size bytes.
Outcome<WorkingPixels> ReadWorkingPixelsOf(const std::string& path, int64_t size);

}  // namespace vt
