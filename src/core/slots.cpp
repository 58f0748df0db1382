#include "core/slots.h"

#include <new>

#include "core/ModVT.h"
#include "core/workfiles.h"
#include "formats/fits_output.h"
#include "formats/working_bitmap.h"
#include "pixels/range_scan.h"
#include "platform/platform.h"

namespace vt {

using namespace ModVT;

bool StoreSlot(int slot) {
  if (slot < 0 || slot >= kSlotCount) return false;
  // The copies are made first, so a lack of memory leaves the slot whole.
  try {
    SingleArray2D data = ImageData;
    std::vector<std::string> cards = FitsHeaderCards;
    std::string size = FitsFileSizeText;
    SlotFileSizes[slot] = std::move(size);
    SlotPixelType[slot] = PixelType;
    SlotData[slot] = std::move(data);
    SlotHeaders[slot] = std::move(cards);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

std::string HeaderText(int slot) {
  if (slot < 0 || slot >= kSlotCount) return {};
  std::string text;
  for (const std::string& card : SlotHeaders[slot]) {
    text += card;
    text += "\r\n";
  }
  return text;
}

void LoadSlotData() {
  if (CurrentSlot < 0 || CurrentSlot >= kSlotCount) return;
  ImageData = SlotData[CurrentSlot];
  Single mn, mx;
  ScanRange(ImageData.values.data(), ImageData.values.size(), mn, mx);
  DataMin = mn;
  DataMax = mx;
}

void CommitResult() {
  const bool slotValid = CurrentSlot >= 0 && CurrentSlot < kSlotCount;
  const std::string firstChar =
      slotValid && !SlotNames[CurrentSlot].empty() ? SlotNames[CurrentSlot].substr(0, 1) : std::string();
  // From here every failing step is skipped silently.
  if (ResultPending) {
    if (slotValid) {
      if (firstChar != "~") {
        SlotNames[CurrentSlot] = "~" + SlotNames[CurrentSlot];
        SlotPixelType[CurrentSlot] = 1;
      }
      // One atomic rename onto the slot's file, only when the result exists:
      // a failed replace leaves the slot's image as it was.
      const std::string slotFile = SlotFilePath(CurrentSlot);
      ReplaceFile(WorkFilePath("temp.bmp"), slotFile);
      if (FileExists(slotFile)) ReadBitmapHeader(slotFile);
    }
    platform::Yield();
    DeleteFile(WorkFilePath("hist1.bmp"));
    DeleteFile(WorkFilePath("hist2.bmp"));
  } else {
    DeleteFile(WorkFilePath("hist1.bmp"));
    DeleteFile(WorkFilePath("hist2.bmp"));
    DeleteFile(WorkFilePath("temp.bmp"));
  }
  if (slotValid) CurrentImageName = SlotNames[CurrentSlot];
  platform::Yield();
}

}  // namespace vt
