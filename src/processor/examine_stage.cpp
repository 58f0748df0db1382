/*
 * Reads a working bitmap into a pixel block and a picture and hands both back as values, or as a
 * Failure with the text to show. Of the shared state it reads only the current slot and its name.
 * StageSlotView chains the two readers for the slot's own file and stops at the first refusal.
 */
#include "processor/examine_stage.h"

#include "app/picture_file.h"
#include "core/ModVT.h"
#include "core/workfiles.h"
#include "formats/working_bitmap.h"
#include "processor/examine_workfile.h"

namespace vt::examine_detail {

std::string CurrentImageName() {
  // An index outside the slot table gives an empty name instead of an access out of range.
  const int n = ModVT::CurrentSlot;
  return n >= 0 && n < kSlotCount ? ModVT::SlotNames[n] : std::string();
}

Failure NoMemoryFor(std::string_view doing) { return NoMemoryFailure(doing, CurrentImageName()); }

std::string StagingPath(const char* workFileName) {
  return StagedWorkFilePath(workFileName);
}

Outcome<PixelBlock> ReadBlockOf(const std::string& path, std::string_view doing,
                                const std::string& unreadableText) {
  if (!PeekWorkingBitmap(path).readable) return Failure{unreadableText, "FILE OPEN ERROR"};
  const BitmapHeader h = ReadBitmapHeaderOf(path);
  if (!h.ok()) return Failure{unreadableText, "FILE OPEN ERROR"};
  WorkingPixels read = ReadWorkingPixelsOf(path, h.pixelDataSize);
  // Tested before ok(), so that a lack of memory is not reported as an unreadable file.
  if (read.noMemory) return NoMemoryFor(doing);
  if (!read.ok()) return Failure{unreadableText, "FILE OPEN ERROR"};
  PixelBlock b;
  b.width = static_cast<int32_t>(h.width);
  b.height = static_cast<int32_t>(h.height);
  b.stride = static_cast<int32_t>(h.stride);
  b.bytes = std::move(read.bytes);
  return b;
}

Outcome<QImage> PictureOf(const std::string& path, std::string_view doing, std::string_view tail) {
  Outcome<QImage> read = ReadPicture(path, {CurrentImageName(), std::string(doing), "Nothing was changed."});
  // A picture or a memory refusal passes through unchanged; only other failures get the tail,
  // joined by a space.
  if (read || ShortOfMemory(read.failure())) return read;
  Failure f = read.failure();
  if (!tail.empty()) f.text += " " + std::string(tail);
  return f;
}

Outcome<StagedView> StageSlotView(std::string_view doing, const std::string& unreadableText) {
  const std::string slot = SlotFilePath(ModVT::CurrentSlot);
  Outcome<PixelBlock> block = ReadBlockOf(slot, doing, unreadableText);
  if (!block) return block.failure();
  Outcome<QImage> picture = PictureOf(slot, doing, "");
  if (!picture) return picture.failure();
  return StagedView{block.take(), slot, picture.take()};
}

}  // namespace vt::examine_detail
