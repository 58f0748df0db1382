#include "formats/bitmap_input.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "formats/file_io.h"
#include "formats/working_bitmap.h"
#include "pixels/fresh_buffer.h"
#include "pixels/parallel.h"

namespace vt {

namespace {

constexpr const char* kOpenError = "FILE OPEN ERROR";
constexpr const char* kTemplateConsequence = "Can't open file.";
constexpr const char* kUnreadable = "The bitmap file could not be read. Can't open file.";
constexpr const char* kNoMemory = "There is not enough memory to open this image. Can't open file.";
constexpr const char* kUnrecognized = "Unrecognized bitmap format. Cant open file.";

// Assembled byte by byte, so neither the machine's byte order nor the alignment of p matters. The
// casts come before the shifts because a top byte of 128 or more would not fit a signed int.
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Bytes per input pixel of a bit count the program reads, 0 for any other.
int BytesPerPixel(uint16_t bitCount) {
  switch (bitCount) {
    case 8: return 1;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
  }
}

// The first 54 bytes of a file; bytes beyond its end (or of a file that
// cannot be opened) count as 0.
BitmapFields ReadFields(const std::string& path) {
  uint8_t h[kBitmapHeaderBytes] = {};
  int64_t got = ReadAt(path, 0, h, kBitmapHeaderBytes);
  // A failed read must become a count of 0 here, since a negative number cast to size_t would turn
  // into a huge length.
  return ParseBitmapFields(h, got > 0 ? static_cast<size_t>(got) : 0);
}

Failure OpenRefusal(std::string text) { return {std::move(text), kOpenError}; }

// One stored colour row (its first three bytes a pixel) as grey levels.
void GreyRowFromColour(const uint8_t* in, int64_t width, int bytesPerPixel, uint8_t* out) {
  for (int64_t x = 0; x < width; ++x, in += bytesPerPixel) out[x] = GreyOfColour(in[0], in[1], in[2]);
}

// The grey block of a colour bitmap's rows, read from the file a slab of
// rows at a time straight into the block, so that the colour rows (three or
// four times the block) are never held whole. Parts of the rows go to the
// pool's threads, each with a slab buffer of its own made beforehand. Each
// row is converted as GreyBlockFromColourRows converts it. nullopt when a
// read fails.
std::optional<std::vector<uint8_t>> GreyBlockFromColourFile(const std::string& path, int64_t offset, int64_t width,
                                                            int64_t height, int bytesPerPixel, bool topDown) {
  const int64_t stride = RowStrideOf(width);
  const int64_t inRow = InputRowLength(width, bytesPerPixel);
  std::vector<uint8_t> out;
  ResizeFresh(out, static_cast<size_t>(height * stride));
  OpenedFile file(path);
  if (!file.ok()) return std::nullopt;
  constexpr int64_t kSlabBytes = int64_t{4} << 20;
  const int64_t slabRows = std::clamp<int64_t>(kSlabBytes / inRow, 1, height);
  const int64_t parts = std::clamp<int64_t>(height / slabRows, 1, std::min(WorkerCount(), 8));
  std::vector<std::vector<uint8_t>> slabs(static_cast<size_t>(parts),
                                          std::vector<uint8_t>(static_cast<size_t>(slabRows * inRow)));
  std::atomic<bool> failed{false};
  RunTasks(parts, [&](int64_t part) {
    uint8_t* slab = slabs[static_cast<size_t>(part)].data();
    const int64_t end = height * (part + 1) / parts;
    for (int64_t r0 = height * part / parts; r0 < end && !failed.load(); r0 += slabRows) {
      const int64_t n = std::min(slabRows, end - r0);
      if (file.ReadAt(offset + r0 * inRow, slab, n * inRow) != n * inRow) {
        failed.store(true);
        return;
      }
      for (int64_t i = 0; i < n; ++i) {
        const int64_t r = r0 + i;
        GreyRowFromColour(slab + i * inRow, width, bytesPerPixel, out.data() + (topDown ? height - 1 - r : r) * stride);
      }
    }
  });
  if (failed.load()) return std::nullopt;
  return out;
}

// The shared steps of both conversions once the fields are known: every
// check is made on the header and the file's length before anything is
// allocated, and the template before the pixels are read.
void ConvertBody(const std::string& path, const std::string& templatePath, const std::string& target,
                 BitmapRead& r) {
  const BitmapFields& f = r.fields;
  int64_t fileLength = FileLength(path);
  if (fileLength < 0) {
    r.failure = OpenRefusal(kUnreadable);
    return;
  }
  if (auto problem = PixelBlockProblem(f, fileLength)) {
    r.failure = OpenRefusal(*problem);
    return;
  }
  std::vector<uint8_t> templ;
  if (LoadTemplate(templatePath, templ) != TemplateStatus::Ok) {
    r.failure = TemplateFailure(kGreyTemplateName, kTemplateConsequence);
    return;
  }

  const int64_t width = f.width;
  const int64_t height = f.Height();
  const int p = BytesPerPixel(f.bitCount);
  const int64_t blockSize = int64_t{f.fileSize} - int64_t{f.pixelOffset};

  std::vector<HeaderField> fields;
  if (p == 1) {
    // The stored block is the working bitmap's block: read whole, once.
    std::vector<uint8_t> source;
    ResizeFresh(source, static_cast<size_t>(blockSize));
    if (ReadAt(path, f.pixelOffset, source.data(), blockSize) != blockSize) {
      r.failure = OpenRefusal(kUnreadable);
      return;
    }
    if (f.TopDown()) ReverseRows(source.data(), RowStrideOf(width), height);
    r.pixels = std::move(source);
    fields = {{3, static_cast<uint32_t>(blockSize + kWorkingHeaderSize)},
              {35, static_cast<uint32_t>(blockSize)},
              {19, static_cast<uint32_t>(width)},
              {23, static_cast<uint32_t>(height)}};
  } else {
    std::optional<std::vector<uint8_t>> grey = GreyBlockFromColourFile(path, f.pixelOffset, width, height, p, f.TopDown());
    if (!grey) {
      r.failure = OpenRefusal(kUnreadable);
      return;
    }
    r.pixels = std::move(*grey);
    uint32_t size = static_cast<uint32_t>(r.pixels->size());
    fields = {{3, size + static_cast<uint32_t>(kWorkingHeaderSize)},
              {19, static_cast<uint32_t>(width)},
              {23, static_cast<uint32_t>(height)},
              {29, 8},
              {35, size}};
  }

  TemplateStatus status = TemplateStatus::Ok;
  if (!WriteWorkingBitmap(target, templatePath, fields, r.pixels->data(), r.pixels->size(), &status)) {
    if (status != TemplateStatus::Ok) {
      r.failure = TemplateFailure(kGreyTemplateName, kTemplateConsequence);
    } else {
      // A half-written working bitmap must not be taken for the slot's image.
      DeleteFile(target);
      r.failure = Failure{"The working image of the new slot could not be written.", "DATA SAVE ERROR"};
    }
    return;
  }
  r.written = true;
}

// The conversion with its buffers: a bitmap too large for the memory at hand
// is refused like any other, and the partial buffers are given back.
void Convert(const std::string& path, const std::string& templatePath, const std::string& target,
             BitmapRead& r) {
  try {
    ConvertBody(path, templatePath, target, r);
  } catch (const std::bad_alloc&) {
    r.pixels.reset();
    r.written = false;
    r.failure = OpenRefusal(kNoMemory);
    r.failure->outOfMemory = true;
  }
}

}  // namespace

BitmapFields ParseBitmapFields(const uint8_t* bytes, size_t count) {
  uint8_t h[kBitmapHeaderBytes] = {};
  // Bytes not copied stay 0, so the fixed offsets below remain inside h for short or null input.
  if (bytes && count) std::memcpy(h, bytes, std::min<size_t>(count, sizeof h));
  BitmapFields f;
  f.signature0 = h[0];
  f.signature1 = h[1];
  f.fileSize = Le32(h + 2);
  f.pixelOffset = Le32(h + 10);
  f.infoSize = Le32(h + 14);
  f.width = Le32(h + 18);
  f.heightRaw = Le32(h + 22);
  f.bitCount = static_cast<uint16_t>(h[28] | (h[29] << 8));
  f.compression = Le32(h + 30);
  return f;
}

std::optional<std::string> SideProblem(const BitmapFields& f) {
  // Fields are unsigned, so a width stored as a negative number appears as more than 2^31 and is
  // refused here.
  if (int64_t{f.width} > kBitmapSideLimit) return "Image width exceeds bitmap limit.";
  if (f.Height() > kBitmapSideLimit) return "Image height exceeds bitmap limit.";
  if (f.width == 0 || f.Height() == 0) return "Image width or height is zero. Can't open file.";
  return std::nullopt;
}

std::optional<std::string> PixelBlockProblem(const BitmapFields& f, int64_t fileLength) {
  if (auto side = SideProblem(f)) return side;
  const int p = BytesPerPixel(f.bitCount);
  // This has to precede the row arithmetic: with 0 bytes per pixel the row length would be 0 and
  // the size tests would have nothing to compare.
  if (p == 0) return "Unrecognized bitmap format. Cant open file.";
  // Both sides are at most 32767 here, so every product below is exact.
  const int64_t rows = f.Height() * InputRowLength(f.width, p);
  // Signed 64-bit arithmetic lets an offset beyond bfSize come out negative and fail the next
  // test, as rows is at least 4; in 32 unsigned bits it would wrap to a large size.
  const int64_t blockSize = int64_t{f.fileSize} - int64_t{f.pixelOffset};
  if (blockSize < rows)
    return "The bitmap header gives a pixel block too small for its image rows. "
           "Can't open file.";
  if (fileLength < int64_t{f.fileSize} || fileLength - f.pixelOffset < rows)
    return "The bitmap file is shorter than its header says. Can't open file.";
  // An 8-bit input's whole block goes into the working bitmap, whose size
  // field must hold it and the 1078 header bytes.
  if (p == 1 && blockSize + kWorkingHeaderSize > int64_t{UINT32_MAX})
    return "The bitmap is too large. Can't open file.";
  return std::nullopt;
}

void ReverseRows(uint8_t* block, int64_t stride, int64_t height) {
  if (!block || stride <= 0) return;
  // The two indexes meet in the middle: with height 5, rows 0 and 4 then 1 and 3 are swapped, and
  // row 2 stays. A height of 0 or 1 swaps nothing.
  for (int64_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(block + top * stride, block + (top + 1) * stride, block + bottom * stride);
  }
}

std::vector<uint8_t> GreyBlockFromColourRows(const uint8_t* source, size_t sourceSize,
                                             int64_t width, int64_t height, int bytesPerPixel,
                                             bool topDown) {
  const int64_t stride = RowStrideOf(width);
  const int64_t inRow = InputRowLength(width, bytesPerPixel);
  std::vector<uint8_t> out(static_cast<size_t>(height * stride), 0);
  if (bytesPerPixel < 3 || inRow <= 0) return out;
  // Rows that the source does not hold in full stay 0 (callers check first).
  const int64_t rowsToDo = std::min(height, static_cast<int64_t>(sourceSize) / inRow);
  for (int64_t r = 0; r < rowsToDo; ++r) {
    const int64_t outRow = topDown ? height - 1 - r : r;
    GreyRowFromColour(source + r * inRow, width, bytesPerPixel, out.data() + outRow * stride);
  }
  return out;
}

BitmapCheck CheckBitmapFile(const std::string& path) {
  BitmapCheck c;
  c.fields = ReadFields(path);
  // A file that cannot be opened reads as zeros: it fails here and at the info-header test but
  // passes the compression test, giving two failures. This test alone leaves refusesOpen false.
  if (c.fields.signature0 != 'B' || c.fields.signature1 != 'M')
    c.failures.push_back({"The file selected is not a proper Windows image bitmap.", "FILE TYPE ERROR"});
  if (c.fields.infoSize != 40) {
    c.failures.push_back(OpenRefusal("Unsupported bitmap format. Can't open file."));
    c.refusesOpen = true;
  }
  if (c.fields.compression != 0) {
    c.failures.push_back(OpenRefusal("Compressed bitmap formats are not supported. Can't open file."));
    c.refusesOpen = true;
  }
  return c;
}

BitmapRead ReadBitmapFile(const std::string& path, const std::string& templatePath,
                          const std::string& target) {
  BitmapRead r;
  r.fields = ReadFields(path);
  // Tested before typed is set, so an image refused for its sides does not count as 8-bit, while
  // an unknown bit count still does.
  if (auto side = SideProblem(r.fields)) {
    r.failure = OpenRefusal(*side);
    return r;
  }
  r.typed = true;
  if (BytesPerPixel(r.fields.bitCount) == 0)
    r.failure = OpenRefusal(kUnrecognized);
  else
    Convert(path, templatePath, target, r);
  return r;
}

// Unlike ReadBitmapFile it leaves typed false, and the sides are tested later, within
// PixelBlockProblem.
BitmapRead ConvertGrayBitmapFile(const std::string& path, const std::string& templatePath,
                                 const std::string& target) {
  BitmapRead r;
  r.fields = ReadFields(path);
  if (r.fields.bitCount != 8)
    r.failure = OpenRefusal(kUnrecognized);
  else
    Convert(path, templatePath, target, r);
  return r;
}

BitmapRead ConvertColorBitmapFile(const std::string& path, const std::string& templatePath,
                                  const std::string& target) {
  BitmapRead r;
  r.fields = ReadFields(path);
  if (r.fields.bitCount != 24 && r.fields.bitCount != 32)
    r.failure = OpenRefusal(kUnrecognized);
  else
    Convert(path, templatePath, target, r);
  return r;
}

}  // namespace vt
