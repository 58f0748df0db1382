/*
 * Builds bitmap files from a header template and reads their header and pixels back.
 * WriteWorkingBitmap loads the template into memory, lays each field's LongBytesOf bytes over it
 * and sends header and pixels out in one write. The two readers open nothing in common with it:
 * they take a path, and report a short read through a complete flag instead of a failure.
 */
#include "formats/working_bitmap.h"

#include <cstring>
#include <new>

#include "formats/file_io.h"
#include "pixels/fresh_buffer.h"

namespace vt {

namespace {
// Each byte is widened to unsigned before its shift; as an int, a byte of 128 or more shifted by
// 24 would reach the sign bit.
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
}  // namespace

std::array<uint8_t, 4> LongBytesOf(uint32_t value) {
  std::array<uint8_t, 4> b{};
  uint32_t rest = value;
  // Highest byte first, each remainder feeding the next step: 1078 leaves 4 for b[1] and 54 for
  // b[0].
  b[3] = static_cast<uint8_t>(rest / 16777216u);
  rest %= 16777216u;
  b[2] = static_cast<uint8_t>(rest / 65536u);
  rest %= 65536u;
  b[1] = static_cast<uint8_t>(rest / 256u);
  b[0] = static_cast<uint8_t>(rest % 256u);
  return b;
}

TemplateStatus LoadTemplate(const std::string& templatePath, std::vector<uint8_t>& header,
                            int64_t headerSize) {
  header.assign(static_cast<size_t>(headerSize), 0);
  int64_t got = ReadAt(templatePath, 0, header.data(), headerSize);
  if (got < 0) return TemplateStatus::Missing;
  // The length tests come first, so header[0] and header[1] are not touched when headerSize is
  // below 2.
  if (got < headerSize || headerSize < 2 || header[0] != 'B' || header[1] != 'M')
    return TemplateStatus::Malformed;
  return TemplateStatus::Ok;
}

Failure TemplateFailure(std::string_view templateName, std::string_view consequence) {
  return {"The bitmap template \"" + std::string(templateName) +
              "\" beside the program is missing or damaged. " + std::string(consequence),
          "FILE OPEN ERROR"};
}

bool WriteWorkingBitmap(const std::string& target, const std::string& templatePath,
                        const std::vector<HeaderField>& fields, const uint8_t* pixels,
                        size_t pixelCount, TemplateStatus* status, int64_t headerSize) {
  std::vector<uint8_t> file;
  TemplateStatus st = LoadTemplate(templatePath, file, headerSize);
  if (status) *status = st;
  if (st != TemplateStatus::Ok) return false;
  for (const HeaderField& f : fields) {
    const std::array<uint8_t, 4> bytes = LongBytesOf(f.value);
    size_t at = static_cast<size_t>(f.position - 1);
    // A field that would run past the header is skipped without failing the write: with 54 bytes,
    // position 51 is the last that fits.
    if (at + 4 > file.size()) continue;
    std::memcpy(file.data() + at, bytes.data(), 4);
  }
  // The header and the block go out as they are, without a joined copy.
  return WriteWholeFile(target, {{file.data(), file.size()}, {pixels, pixels ? pixelCount : 0}});
}

std::vector<HeaderField> StandardFields(uint32_t width, uint32_t height, uint32_t blockSize) {
  return {{3, blockSize + 1078u}, {35, blockSize}, {19, width}, {23, height}};
}

BitmapHeader ReadBitmapHeaderOf(const std::string& path) {
  uint8_t h[54] = {};
  int64_t got = ReadAt(path, 0, h, sizeof h);
  BitmapHeader r;
  r.fileSize = Le32(h + 2);
  r.pixelOffset = Le32(h + 10);
  r.width = Le32(h + 18);
  r.height = Le32(h + 22);
  // Signed 64-bit arithmetic: an offset of 1078 with a size of 0 gives -1078 rather than wrapping.
  r.pixelDataSize = r.fileSize - r.pixelOffset;
  r.stride = RowStrideOf(r.width);
  r.complete = got == static_cast<int64_t>(sizeof h);
  return r;
}

Outcome<WorkingPixels> ReadWorkingPixelsOf(const std::string& path, int64_t size) {
  // A negative size would become a huge size_t in the resize below.
  if (size < 0) size = 0;
  WorkingPixels p;
  try {
    ResizeFresh(p.bytes, static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return Failure{"There is not enough memory for the image.", "FILE OPEN ERROR"};
  }
  p.complete = ReadAt(path, kWorkingHeaderSize, p.bytes.data(), size) == size;
  return p;
}

}  // namespace vt
