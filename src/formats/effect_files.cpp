#include "formats/effect_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/ModVT.h"
#include "core/workfiles.h"

namespace vt {

namespace {

constexpr const char* kTemplates[3] = {"btgw_fc.bm_", "royw_fc.bm_", "brw_fc.bm_"};

// The rows of a block: its geometry and its bytes, which may be the shared
// pixel block itself (no copy).
struct Rows {
  int32_t width, height, stride;
  const std::vector<uint8_t>& bytes;
};

Rows RowsOfBlock(const PixelBlock& b) { return {b.width, b.height, b.stride, b.bytes}; }

Rows RowsOfState() {
  return {static_cast<int32_t>(ModVT::ImageWidth), static_cast<int32_t>(ModVT::ImageHeight),
          ModVT::RowStride, ModVT::PixelBytes};
}

// The first height x stride bytes, zero-extended when the block is shorter.
// False when the size does not fit a 32-bit header field.
bool FirstRows(const Rows& r, std::vector<uint8_t>& scratch, const uint8_t*& data, uint32_t& n) {
  if (r.width < 0 || r.height < 0 || r.stride < 0) return false;
  uint64_t size = static_cast<uint64_t>(r.height) * static_cast<uint64_t>(r.stride);
  if (size + static_cast<uint64_t>(kWorkingHeaderSize) > UINT32_MAX) return false;
  n = static_cast<uint32_t>(size);
  if (r.bytes.size() >= size) {
    data = r.bytes.data();
  } else {
    scratch.assign(size, 0);
    if (!r.bytes.empty()) std::memcpy(scratch.data(), r.bytes.data(), r.bytes.size());
    data = scratch.data();
  }
  return true;
}

bool WritePseudo(const std::string& target, const Rows& r, int scheme, TemplateStatus* status) {
  std::vector<uint8_t> scratch;
  const uint8_t* data = nullptr;
  uint32_t n = 0;
  if (!FirstRows(r, scratch, data, n)) return false;
  const std::vector<HeaderField> fields = {{3, n + 1078u},
                                           {35, n},
                                           {19, static_cast<uint32_t>(r.width)},
                                           {23, static_cast<uint32_t>(r.height)}};
  return WriteWorkingBitmap(target, DataFilePath(PseudoColorTemplateName(scheme)), fields, data, n,
                            status);
}

bool WriteNew(const std::string& target, const Rows& r, TemplateStatus* status) {
  DeleteFile(target);
  std::vector<uint8_t> scratch;
  const uint8_t* data = nullptr;
  uint32_t n = 0;
  if (!FirstRows(r, scratch, data, n)) return false;
  const std::vector<HeaderField> fields = {{3, n + 1078u},
                                           {19, static_cast<uint32_t>(r.width)},
                                           {23, static_cast<uint32_t>(r.height)},
                                           {29, 8u},
                                           {35, n}};
  return WriteWorkingBitmap(target, DataFilePath("gr_8.bm_"), fields, data, n, status);
}

}  // namespace

int EffectivePseudoColorScheme(int scheme) {
  return (scheme >= 0 && scheme <= 2) ? scheme : kDefaultPseudoColorScheme;
}

const char* PseudoColorTemplateName(int scheme) {
  return kTemplates[EffectivePseudoColorScheme(scheme)];
}

bool WritePseudoColorFile(const std::string& target, const PixelBlock& block, int scheme,
                          TemplateStatus* status) {
  return WritePseudo(target, RowsOfBlock(block), scheme, status);
}

bool WriteNewWorkingBitmap(const std::string& target, const PixelBlock& block,
                           TemplateStatus* status) {
  return WriteNew(target, RowsOfBlock(block), status);
}

bool WriteEffectPixels(const std::string& path, const std::vector<uint8_t>& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    ssize_t w = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                         static_cast<off_t>(kWorkingHeaderSize + static_cast<int64_t>(done)));
    if (w < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<size_t>(w);
  }
  if (::close(fd) != 0) ok = false;
  return ok;
}

PixelBlock BlockFromState() {
  PixelBlock b;
  b.width = static_cast<int32_t>(ModVT::ImageWidth);
  b.height = static_cast<int32_t>(ModVT::ImageHeight);
  b.stride = ModVT::RowStride;
  b.bytes = ModVT::PixelBytes;
  return b;
}

void SetStateFromBlock(PixelBlock block) {
  ModVT::ImageWidth = static_cast<Single>(block.width);
  ModVT::ImageHeight = static_cast<Single>(block.height);
  ModVT::RowStride = block.stride;
  ModVT::PixelDataSize = static_cast<int64_t>(block.bytes.size());
  ModVT::PixelDataOffset = kWorkingHeaderSize;
  ModVT::BmpFileSize = ModVT::PixelDataSize + kWorkingHeaderSize;
  ModVT::AspectRatio = block.height > 0 ? ModVT::ImageWidth / ModVT::ImageHeight : 1.0f;
  ModVT::PixelBytes = std::move(block.bytes);
}

bool WritePseudoColorEffect(TemplateStatus* status) {
  return WritePseudo(WorkFilePath("dummy.bmp"), RowsOfState(), ModVT::PseudoColorScheme, status);
}

bool WriteRotatedEffect(TemplateStatus* status) {
  return WriteNew(WorkFilePath("dummy.bmp"), RowsOfState(), status);
}

bool WriteEffectBlock() { return WriteEffectPixels(WorkFilePath("dummy.bmp"), ModVT::PixelBytes); }

bool WriteEnlargement(const PixelBlock& block, TemplateStatus* status) {
  return WriteNewWorkingBitmap(WorkFilePath("expand.bmp"), block, status);
}

}  // namespace vt
