/*
 * Links the shared ModVT image variables to the functions that take pixel blocks and write working
 * bitmaps. The effect writers pass a view of the shared pixels, while WriteEnlargement takes its
 * block from the caller.
 */
#include "core/effect_state.h"

#include <utility>

#include "core/ModVT.h"
#include "core/workfiles.h"

namespace vt {

namespace {
// The shared pixel block itself, not a copy.
RowsView RowsOfState() {
  // The view points into PixelBytes and holds only until that vector is resized or replaced.
  return {static_cast<int32_t>(ModVT::ImageWidth), static_cast<int32_t>(ModVT::ImageHeight),
          ModVT::RowStride, ModVT::PixelBytes.data(), ModVT::PixelBytes.size()};
}
}  // namespace

PixelBlock BlockFromState() {
  PixelBlock b;
  b.width = static_cast<int32_t>(ModVT::ImageWidth);
  b.height = static_cast<int32_t>(ModVT::ImageHeight);
  b.stride = ModVT::RowStride;
  // Copied, so changes to the block leave the shared pixels alone until SetStateFromBlock is
  // called.
  b.bytes = ModVT::PixelBytes;
  return b;
}

void SetStateFromBlock(PixelBlock block) {
  ModVT::ImageWidth = static_cast<Single>(block.width);
  ModVT::ImageHeight = static_cast<Single>(block.height);
  ModVT::RowStride = block.stride;
  // The size is read here because the bytes are moved away at the end.
  ModVT::PixelDataSize = static_cast<int64_t>(block.bytes.size());
  ModVT::PixelDataOffset = kWorkingHeaderSize;
  ModVT::BmpFileSize = ModVT::PixelDataSize + kWorkingHeaderSize;
  // 640 x 480 gives about 1.33; a height of zero gives 1 instead of a division by zero.
  ModVT::AspectRatio = block.height > 0 ? ModVT::ImageWidth / ModVT::ImageHeight : 1.0f;
  ModVT::PixelBytes = std::move(block.bytes);
}

bool WritePseudoColorEffect(TemplateStatus* status) {
  return WritePseudoColorFile(EffectFilePath(), ModVT::AppPath, RowsOfState(), ModVT::PseudoColorScheme,
                              status);
}

bool WriteRotatedEffect(TemplateStatus* status) {
  return WriteNewWorkingBitmap(EffectFilePath(), ModVT::AppPath, RowsOfState(), status);
}

bool WriteEffectBlock() { return WriteEffectPixels(EffectFilePath(), ModVT::PixelBytes); }

bool WriteEnlargement(const PixelBlock& block, TemplateStatus* status) {
  return WriteNewWorkingBitmap(EnlargementFilePath(), ModVT::AppPath, block, status);
}

}  // namespace vt
