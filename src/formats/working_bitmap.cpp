#include "formats/working_bitmap.h"

#include <cstring>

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
