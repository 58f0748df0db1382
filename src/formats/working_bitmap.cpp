#include "formats/working_bitmap.h"

#include <cstring>
#include <new>

#include "core/ModVT.h"
#include "core/workfiles.h"

namespace vt {

void SplitLong(uint32_t value) {
  uint32_t rest = value;
  ModVT::LongBytes[3] = static_cast<uint8_t>(rest / 16777216u);
  rest %= 16777216u;
  ModVT::LongBytes[2] = static_cast<uint8_t>(rest / 65536u);
  rest %= 65536u;
  ModVT::LongBytes[1] = static_cast<uint8_t>(rest / 256u);
  ModVT::LongBytes[0] = static_cast<uint8_t>(rest % 256u);
}

TemplateStatus LoadTemplate(const std::string& templatePath, std::vector<uint8_t>& header) {
  header.assign(kWorkingHeaderSize, 0);
  int64_t got = ReadAt(templatePath, 0, header.data(), kWorkingHeaderSize);
  if (got < 0) return TemplateStatus::Missing;
  if (got < kWorkingHeaderSize || header[0] != 'B' || header[1] != 'M')
    return TemplateStatus::Malformed;
  return TemplateStatus::Ok;
}

bool WriteWorkingBitmap(const std::string& target, const std::string& templatePath,
                        const std::vector<HeaderField>& fields, const uint8_t* pixels,
                        size_t pixelCount, TemplateStatus* status) {
  std::vector<uint8_t> file;
  TemplateStatus st = LoadTemplate(templatePath, file);
  if (status) *status = st;
  if (st != TemplateStatus::Ok) return false;
  for (const HeaderField& f : fields) {
    SplitLong(f.value);
    size_t at = static_cast<size_t>(f.position - 1);
    if (at + 4 > file.size()) continue;
    std::memcpy(file.data() + at, ModVT::LongBytes.data(), 4);
  }
  file.resize(kWorkingHeaderSize + pixelCount);
  if (pixelCount) std::memcpy(file.data() + kWorkingHeaderSize, pixels, pixelCount);
  return WriteWholeFile(target, file.data(), file.size());
}

std::vector<HeaderField> StandardFields(uint32_t width, uint32_t height, uint32_t blockSize) {
  return {{3, blockSize + 1078u}, {35, blockSize}, {19, width}, {23, height}};
}

}  // namespace vt

namespace vt {

namespace {
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
}  // namespace

bool ReadBitmapHeader(const std::string& path) {
  uint8_t h[54] = {};
  int64_t got = ReadAt(path, 0, h, sizeof h);
  ModVT::BmpFileSize = Le32(h + 2);
  ModVT::PixelDataOffset = Le32(h + 10);
  ModVT::ImageWidth = static_cast<Single>(Le32(h + 18));
  ModVT::ImageHeight = static_cast<Single>(Le32(h + 22));
  ModVT::PixelDataSize = ModVT::BmpFileSize - ModVT::PixelDataOffset;
  ModVT::AspectRatio = ModVT::ImageHeight > 0 ? ModVT::ImageWidth / ModVT::ImageHeight : 1.0f;
  ModVT::RowStride = static_cast<Long>(RowStrideOf(static_cast<int64_t>(ModVT::ImageWidth)));
  return got == static_cast<int64_t>(sizeof h);
}

bool ReadWorkingPixels(const std::string& path) {
  int64_t size = ModVT::PixelDataSize > 0 ? ModVT::PixelDataSize : 0;
  try {
    ModVT::PixelBytes.assign(static_cast<size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    // No memory for the block the header asks for: an empty block, which
    // every reader of PixelBytes takes as no pixels.
    std::vector<uint8_t>().swap(ModVT::PixelBytes);
    return false;
  }
  int64_t got = ReadAt(path, kWorkingHeaderSize, ModVT::PixelBytes.data(), size);
  return got == size;
}

}  // namespace vt
