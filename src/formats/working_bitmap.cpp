/*
 * Writes bitmaps from a patched header template and reads them back once their sizes have been
 * checked. On the way out, LoadTemplate supplies the header, the fields are laid over it in
 * memory, and header and pixels go to the file in one call. On the way in, CheckBitmapSizes is the
 * gate: ReadBitmapHeaderOf reports its verdict beside the raw values, and ReadWorkingPixelsOf
 * allocates nothing until it has passed. No state is kept between calls, so each one reads the
 * file afresh.
 */
#include "formats/working_bitmap.h"

#include <cstring>
#include <new>

#include "formats/bitmap_input.h"
#include "formats/file_io.h"
#include "pixels/fresh_buffer.h"

namespace vt {

namespace {
// Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more never reaches a
// sign bit.
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
}  // namespace

// Takes the highest byte off first and carries the remainder down: 1078 leaves 1078 until the 256
// step, which gives 4 with 54 over, so the bytes are 54, 4, 0, 0.
std::array<uint8_t, 4> LongBytesOf(uint32_t value) {
  std::array<uint8_t, 4> b{};
  uint32_t rest = value;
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
  // The size tests stand before the signature tests because header[0] and header[1] exist only
  // when headerSize is at least 2.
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
    // Position 3 is offset 2. A field whose four bytes would run past the loaded header is skipped
    // without failing the write, and where two fields overlap the later one wins.
    size_t at = static_cast<size_t>(f.position - 1);
    if (at + 4 > file.size()) continue;
    std::memcpy(file.data() + at, bytes.data(), 4);
  }
  // The header and the block go out as they are, without a joined copy.
  return WriteWholeFile(target, {{file.data(), file.size()}, {pixels, pixels ? pixelCount : 0}});
}

// blockSize must already include the row padding: 101 x 50 pixels have 104-byte rows, so the block
// is 5200 bytes and the file size field 6278.
std::vector<HeaderField> StandardFields(uint32_t width, uint32_t height, uint32_t blockSize) {
  return {{3, blockSize + 1078u}, {35, blockSize}, {19, width}, {23, height}};
}

CheckedBitmap CheckBitmapSizes(const std::string& path, BitmapUse use) {
  CheckedBitmap c;
  // Clears everything gathered so far before setting the reason, since the later checks refuse
  // after the sizes have been filled in.
  auto refuse = [&c](std::string reason) {
    c = CheckedBitmap{};
    c.problem = std::move(reason);
    return c;
  };
  const int64_t length = FileLength(path);
  if (length < 0) return refuse("the file cannot be read");
  uint8_t h[kBitmapHeaderBytes] = {};
  if (length < kBitmapHeaderBytes || ReadAt(path, 0, h, kBitmapHeaderBytes) != kBitmapHeaderBytes)
    return refuse("the file is shorter than a bitmap header");
  const BitmapFields f = ParseBitmapFields(h, sizeof h);
  if (f.signature0 != 'B' || f.signature1 != 'M' || f.infoSize < 40)
    return refuse("its bitmap header is damaged");
  if (f.compression != 0 || (f.bitCount != 8 && f.bitCount != 24))
    return refuse("it is not an uncompressed 8-bit or 24-bit bitmap");
  // A working bitmap's height is read as stored: a top-down file's is
  // above any limit.
  const int64_t height = use == BitmapUse::Working ? int64_t{f.heightRaw} : f.Height();
  if (f.width == 0 || height == 0 || int64_t{f.width} > kBitmapSideLimit || height > kBitmapSideLimit)
    return refuse("its header gives " + std::to_string(f.width) + " x " + std::to_string(height) +
                  " pixels, outside 1 to 32767 a side");
  c.fileLength = length;
  c.fileSize = f.fileSize;
  c.pixelOffset = f.pixelOffset;
  c.width = f.width;
  c.height = height;
  c.topDown = use == BitmapUse::Picture && f.TopDown();
  c.bitCount = f.bitCount;
  c.rowBytes = InputRowLength(c.width, c.bitCount / 8);
  c.infoSize = f.infoSize;
  c.coloursUsed = Le32(h + 46);
  // Both sides are at most 32767, so every product below is exact.
  const int64_t rows = c.rowBytes * c.height;
  if (c.pixelOffset < kBitmapHeaderBytes) return refuse("its bitmap header is damaged");
  // This must come before the subtraction below, which then cannot go negative.
  if (c.pixelOffset > length) return refuse("its pixel offset lies beyond the end of the file");
  if (length - c.pixelOffset < rows) return refuse("the file is shorter than its pixel rows");
  if (c.fileSize > length)
    return refuse("its header gives a file size of " + std::to_string(c.fileSize) +
                  " bytes, more than the file's " + std::to_string(length));
  // A file size below the pixel offset gives a negative difference here and is refused too, as
  // rows is at least 4. Bytes after the claimed file size are accepted.
  if (c.fileSize - c.pixelOffset < rows) return refuse("its header gives a pixel block too small for its rows");
  return c;
}

BitmapHeader ReadBitmapHeaderOf(const std::string& path) {
  uint8_t h[kBitmapHeaderBytes] = {};
  const int64_t got = ReadAt(path, 0, h, kBitmapHeaderBytes);
  // Only the bytes really read are handed on, and a failed read counts as none. The values are
  // filled in even for a damaged file, where pixelDataSize may be negative, so problem has to be
  // looked at first.
  const BitmapFields f = ParseBitmapFields(h, got > 0 ? static_cast<size_t>(got) : 0);
  BitmapHeader r;
  r.fileSize = f.fileSize;
  r.pixelOffset = f.pixelOffset;
  r.width = f.width;
  r.height = f.heightRaw;
  r.pixelDataSize = r.fileSize - r.pixelOffset;
  r.stride = RowStrideOf(r.width);
  r.bitCount = f.bitCount;
  r.problem = CheckBitmapSizes(path, BitmapUse::Working).problem;
  return r;
}

WorkingPixels ReadWorkingPixelsOf(const std::string& path, int64_t size) {
  WorkingPixels p;
  const CheckedBitmap c = CheckBitmapSizes(path, BitmapUse::Working);
  if (!c.ok()) {
    p.damage = c.problem;
    return p;
  }
  // The header check covered the rows the header claims; size is the caller's own figure, so it is
  // measured against the file separately, from the fixed offset 1078.
  if (size < 0 || kWorkingHeaderSize + size > c.fileLength) {
    p.damage = "the file is shorter than its pixel block";
    return p;
  }
  try {
    ResizeFresh(p.bytes, static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    // Swapping with an empty vector also gives back any capacity, which clear() would keep.
    std::vector<uint8_t>().swap(p.bytes);
    p.noMemory = true;
    return p;
  }
  // A short read sets neither damage nor noMemory and leaves bytes at its full length; only
  // complete, and so ok(), shows it.
  p.complete = ReadAt(path, kWorkingHeaderSize, p.bytes.data(), size) == size;
  return p;
}

}  // namespace vt
