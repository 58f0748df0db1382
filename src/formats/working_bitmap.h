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

// --- reading a bitmap the program wrote ------------------------------------

// The sizes the header of a bitmap the program wrote claims (a working
// bitmap, the 24-bit composite, a histogram picture), each checked against
// the file's real length before the caller allocates anything: an
// uncompressed 8- or 24-bit bitmap of 1 to 32767 pixels a side whose pixel
// offset, rows and pixel block (bfSize - bfOffBits) all lie within the file.
// A damaged file gives the reason as a clause ("the file is shorter than its
// pixel rows"), every size then 0.
struct CheckedBitmap {
  std::string problem;      // empty when the file is sound
  int64_t fileLength = 0;   // the file's real length
  int64_t fileSize = 0;     // bfSize
  int64_t pixelOffset = 0;  // bfOffBits
  int64_t width = 0;
  int64_t height = 0;       // made positive for a top-down file
  bool topDown = false;     // rows stored top row first
  int bitCount = 0;         // 8 or 24
  int64_t rowBytes = 0;     // bytes of one stored row, a multiple of 4
  uint32_t infoSize = 0;    // biSize
  uint32_t coloursUsed = 0; // biClrUsed
  bool ok() const { return problem.empty(); }
};
// Who reads the file: a working bitmap's readers take the height as stored
// (so a top-down file is refused); a picture takes either row order.
enum class BitmapUse { Working, Picture };
CheckedBitmap CheckBitmapSizes(const std::string& path, BitmapUse use = BitmapUse::Working);

// The header values of a (working) bitmap as its first 54 bytes give them
// (a missing byte counting as 0; the height as stored), with the values
// derived from them, and the reason its sizes cannot be taken (problem,
// from CheckBitmapSizes): a caller allocates from these values only when
// ok().
struct BitmapHeader {
  std::string problem;
  int64_t fileSize = 0;     // bfSize
  int64_t pixelOffset = 0;  // bfOffBits
  int64_t width = 0;        // biWidth
  int64_t height = 0;       // biHeight
  int64_t pixelDataSize = 0;  // fileSize - pixelOffset
  int64_t stride = 0;         // RowStrideOf(width)
  int bitCount = 0;
  bool ok() const { return problem.empty(); }
};
BitmapHeader ReadBitmapHeaderOf(const std::string& path);

// A working bitmap's pixel block: size bytes from offset 1078, read only
// when the file's header is sound and the block lies within the file, and
// allocated only then. damage is the reason a damaged file is refused;
// noMemory says there was no memory for the block (bytes empty either way).
struct WorkingPixels {
  std::vector<uint8_t> bytes;
  bool complete = false;  // every byte was read
  std::string damage;
  bool noMemory = false;
  bool ok() const { return damage.empty() && !noMemory && complete; }
};
WorkingPixels ReadWorkingPixelsOf(const std::string& path, int64_t size);

}  // namespace vt
