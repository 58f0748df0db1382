#include "core/slots.h"

#include <new>

#include "core/ModVT.h"
#include "core/image_files.h"
#include "core/workfiles.h"
#include "formats/fits_output.h"
#include "pixels/range_scan.h"
#include "platform/platform.h"

namespace vt {

bool StoreSlot(int slot) {
  if (slot < 0 || slot >= kSlotCount) return false;
  // The copies are made first, so a lack of memory leaves the slot whole.
  // The data is shared, not copied (see SingleValues): the slot and the open
  // image hold one block until either changes.
  try {
    SingleArray2D data = ModVT::ImageData;
    std::vector<std::string> cards = ModVT::FitsHeaderCards;
    std::string size = ModVT::FitsFileSizeText;
    ModVT::SlotFileSizes[slot] = std::move(size);
    ModVT::SlotPixelType[slot] = ModVT::PixelType;
    ModVT::SlotData[slot] = std::move(data);
    ModVT::SlotHeaders[slot] = std::move(cards);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

std::string HeaderText(int slot) {
  if (slot < 0 || slot >= kSlotCount) return {};
  std::string text;
  for (const std::string& card : ModVT::SlotHeaders[slot]) {
    text += card;
    text += "\r\n";
  }
  return text;
}

void LoadSlotData() {
  if (ModVT::CurrentSlot < 0 || ModVT::CurrentSlot >= kSlotCount) return;
  ModVT::ImageData = ModVT::SlotData[ModVT::CurrentSlot];
  // Read through the const view: a writable pointer would copy the block
  // the two now share.
  const SingleValues& values = ModVT::ImageData.values;
  Single mn, mx;
  ScanRange(values.data(), values.size(), mn, mx);
  ModVT::DataMin = mn;
  ModVT::DataMax = mx;
}

bool HasProcessedMark(const std::string& name) { return !name.empty() && name[0] == '~'; }

void MarkSlotProcessed(int slot) {
  if (slot < 0 || slot >= kSlotCount) return;
  std::string& name = ModVT::SlotNames[slot];
  if (!HasProcessedMark(name)) name.insert(0, 1, '~');
  ModVT::SlotPixelType[slot] = 1;
  ModVT::SlotData[slot].Clear();
}

void CommitResult() {
  const int slot = ModVT::CurrentSlot;
  const bool slotValid = slot >= 0 && slot < kSlotCount;
  // From here every failing step is skipped silently.
  if (ModVT::ResultPending) {
    if (slotValid) {
      // One atomic rename onto the slot's file, only when the result exists:
      // a failed replace leaves the slot's image, name and data as they were.
      const std::string slotFile = SlotFilePath(slot);
      if (ReplaceFile(ResultFilePath(), slotFile)) MarkSlotProcessed(slot);
      if (FileExists(slotFile)) ReadBitmapHeader(slotFile);
    }
    platform::Yield();
    DeleteFile(HistogramFilePath(1));
    DeleteFile(HistogramFilePath(2));
  } else {
    DeleteFile(HistogramFilePath(1));
    DeleteFile(HistogramFilePath(2));
    DeleteFile(ResultFilePath());
  }
  if (slotValid) ModVT::CurrentImageName = ModVT::SlotNames[slot];
  platform::Yield();
}

}  // namespace vt
