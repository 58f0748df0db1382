#include "formats/bitmap_input.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/ModVT.h"
#include "core/workfiles.h"
#include "formats/working_bitmap.h"
#include "platform/platform.h"

namespace vt {

namespace {

constexpr const char* kOpenError = "FILE OPEN ERROR";
constexpr const char* kTemplateName = "gr_8.bm_";
constexpr const char* kTemplateProblem =
    "The bitmap template \"gr_8.bm_\" beside the program is missing or damaged. Can't open file.";
constexpr const char* kUnreadable = "The bitmap file could not be read. Can't open file.";
constexpr const char* kNoMemory = "There is not enough memory to open this image. Can't open file.";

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
  return ParseBitmapFields(h, got > 0 ? static_cast<size_t>(got) : 0);
}

void Show(const std::string& text, const char* caption) {
  platform::SetPointer(platform::Pointer::Default);
  platform::Message(text, caption);
}

// A refused file: the message, OpenFailed, and no file title.
void Refuse(const std::string& text, const char* caption = kOpenError) {
  Show(text, caption);
  ModVT::OpenFailed = true;
  ModVT::CurrentFileTitle.clear();
}

// The shared steps of both conversions once the fields are known: every
// check is made on the header and the file's length before anything is
// allocated, and the template before the pixels are read.
void ConvertBody(const std::string& path, const BitmapFields& f) {
  int64_t fileLength = FileLength(path);
  if (fileLength < 0) {
    Refuse(kUnreadable);
    return;
  }
  if (auto problem = PixelBlockProblem(f, fileLength)) {
    Refuse(*problem);
    return;
  }
  std::vector<uint8_t> templ;
  if (LoadTemplate(DataFilePath(kTemplateName), templ) != TemplateStatus::Ok) {
    Refuse(kTemplateProblem);
    return;
  }

  const int64_t width = f.width;
  const int64_t height = f.Height();
  const int p = BytesPerPixel(f.bitCount);
  const int64_t blockSize = int64_t{f.fileSize} - int64_t{f.pixelOffset};

  std::vector<uint8_t>& source = (p == 1) ? ModVT::PixelBytes : ModVT::SourcePixelBytes;
  source.assign(static_cast<size_t>(blockSize), 0);
  if (ReadAt(path, f.pixelOffset, source.data(), blockSize) != blockSize) {
    source.clear();
    Refuse(kUnreadable);
    return;
  }

  std::vector<HeaderField> fields;
  if (p == 1) {
    if (f.TopDown()) ReverseRows(ModVT::PixelBytes.data(), RowStrideOf(width), height);
    ModVT::PixelDataSize = blockSize;
    fields = {{3, static_cast<uint32_t>(blockSize + kWorkingHeaderSize)},
              {35, static_cast<uint32_t>(blockSize)},
              {19, static_cast<uint32_t>(width)},
              {23, static_cast<uint32_t>(height)}};
  } else {
    ModVT::PixelBytes = GreyBlockFromColourRows(ModVT::SourcePixelBytes.data(),
                                                ModVT::SourcePixelBytes.size(), width, height,
                                                p, f.TopDown());
    // The raw colour rows are only needed during the conversion.
    ModVT::SourcePixelBytes.clear();
    ModVT::SourcePixelBytes.shrink_to_fit();
    ModVT::PixelDataSize = static_cast<int64_t>(ModVT::PixelBytes.size());
    uint32_t size = static_cast<uint32_t>(ModVT::PixelDataSize);
    fields = {{3, size + static_cast<uint32_t>(kWorkingHeaderSize)},
              {19, static_cast<uint32_t>(width)},
              {23, static_cast<uint32_t>(height)},
              {29, 8},
              {35, size}};
  }

  const std::string target = SlotFilePath(ModVT::OpenImageCount);
  TemplateStatus status = TemplateStatus::Ok;
  if (!WriteWorkingBitmap(target, DataFilePath(kTemplateName), fields, ModVT::PixelBytes.data(),
                          ModVT::PixelBytes.size(), &status)) {
    if (status != TemplateStatus::Ok) {
      Refuse(kTemplateProblem);
    } else {
      // A half-written working bitmap must not be taken for the slot's image.
      DeleteFile(target);
      Refuse("The working image of the new slot could not be written.", "DATA SAVE ERROR");
    }
    return;
  }
  ModVT::PixelDataOffset = kWorkingHeaderSize;
  ModVT::BmpFileSize = ModVT::PixelDataSize + kWorkingHeaderSize;
  ModVT::RowStride = static_cast<Long>(RowStrideOf(width));
}

// The conversion with its buffers: a bitmap too large for the memory at hand
// is refused like any other, and the partial buffers are given back.
void Convert(const std::string& path, const BitmapFields& f) {
  try {
    ConvertBody(path, f);
  } catch (const std::bad_alloc&) {
    std::vector<uint8_t>().swap(ModVT::SourcePixelBytes);
    std::vector<uint8_t>().swap(ModVT::PixelBytes);
    Refuse(kNoMemory);
  }
}

}  // namespace

BitmapFields ParseBitmapFields(const uint8_t* bytes, size_t count) {
  uint8_t h[kBitmapHeaderBytes] = {};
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
  if (int64_t{f.width} > kBitmapSideLimit) return "Image width exceeds bitmap limit.";
  if (f.Height() > kBitmapSideLimit) return "Image height exceeds bitmap limit.";
  if (f.width == 0 || f.Height() == 0) return "Image width or height is zero. Can't open file.";
  return std::nullopt;
}

std::optional<std::string> PixelBlockProblem(const BitmapFields& f, int64_t fileLength) {
  if (auto side = SideProblem(f)) return side;
  const int p = BytesPerPixel(f.bitCount);
  if (p == 0) return "Unrecognized bitmap format. Cant open file.";
  // Both sides are at most 32767 here, so every product below is exact.
  const int64_t rows = f.Height() * InputRowLength(f.width, p);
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
    const uint8_t* in = source + r * inRow;
    const int64_t outRow = topDown ? height - 1 - r : r;
    uint8_t* dst = out.data() + outRow * stride;
    for (int64_t x = 0; x < width; ++x, in += bytesPerPixel) dst[x] = GreyOfColour(in[0], in[1], in[2]);
  }
  return out;
}

bool CheckBitmapFormat(const std::string& path) {
  const BitmapFields f = ReadFields(path);
  ModVT::BmpInfoHeaderSize = static_cast<Single>(f.infoSize);
  bool ok = true;
  if (f.signature0 != 'B' || f.signature1 != 'M') {
    Show("The file selected is not a proper Windows image bitmap.", "FILE TYPE ERROR");
    ok = false;
  }
  if (f.infoSize != 40) {
    Refuse("Unsupported bitmap format. Can't open file.");
    ok = false;
  }
  if (f.compression != 0) {
    Refuse("Compressed bitmap formats are not supported. Can't open file.");
    ok = false;
  }
  return ok;
}

void OpenBitmap(const std::string& path) {
  const BitmapFields f = ReadFields(path);
  ModVT::BmpFileSize = f.fileSize;
  ModVT::PixelDataOffset = f.pixelOffset;
  ModVT::ImageWidth = static_cast<Single>(f.width);
  ModVT::ImageHeight = static_cast<Single>(f.Height());
  ModVT::BitsPerPixel = static_cast<Single>(f.bitCount);

  if (auto side = SideProblem(f)) {
    Refuse(*side);
    return;
  }
  if (BytesPerPixel(f.bitCount) == 0) {
    Refuse("Unrecognized bitmap format. Cant open file.");
  } else {
    Convert(path, f);
  }
  ModVT::PixelType = 1;
  if (ModVT::OpenImageCount >= 0 && ModVT::OpenImageCount < kSlotCount)
    ModVT::SlotPixelType[static_cast<size_t>(ModVT::OpenImageCount)] = 1;
}

// Each conversion takes only the bit counts it is made for, so a call on
// another file is a refusal rather than the other conversion.
void ConvertGrayBitmap(const std::string& path) {
  const BitmapFields f = ReadFields(path);
  if (f.bitCount != 8) {
    Refuse("Unrecognized bitmap format. Cant open file.");
    return;
  }
  Convert(path, f);
}

void ConvertColorBitmap(const std::string& path) {
  const BitmapFields f = ReadFields(path);
  if (f.bitCount != 24 && f.bitCount != 32) {
    Refuse("Unrecognized bitmap format. Cant open file.");
    return;
  }
  Convert(path, f);
}

}  // namespace vt
