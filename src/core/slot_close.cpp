#include "core/slot_close.h"

#include <utility>

#include "core/ModVT.h"
#include "core/workfiles.h"

namespace vt {

void CloseSlotAmong(int s, int entries) {
  const int count = entries > kSlotCount ? kSlotCount : entries;
  if (s < 0 || s >= count) return;
  const int last = count - 1;

  if (s == last) {
    DeleteFile(SlotFilePath(s));
  } else {
    // The first move replaces the closed slot's file; each later one the
    // file just moved down.
    for (int i = s; i < last; ++i) {
      if (!ReplaceFile(SlotFilePath(i + 1), SlotFilePath(i))) DeleteFile(SlotFilePath(i));
      ModVT::SlotNames[i] = std::move(ModVT::SlotNames[i + 1]);
      ModVT::SlotFileSizes[i] = std::move(ModVT::SlotFileSizes[i + 1]);
      ModVT::SlotPixelType[i] = ModVT::SlotPixelType[i + 1];
      ModVT::SlotHeaders[i] = std::move(ModVT::SlotHeaders[i + 1]);
      ModVT::SlotData[i] = std::move(ModVT::SlotData[i + 1]);
    }
  }
  // The vacated slot: its full-depth data is freed whatever its name says.
  ModVT::SlotNames[last].clear();
  ModVT::SlotPixelType[last] = 0;
  ModVT::SlotFileSizes[last].assign(1, '0');
  ModVT::SlotHeaders[last].clear();
  ModVT::SlotHeaders[last].shrink_to_fit();
  ModVT::SlotData[last].Clear();
}

void CloseCurrentSlot() {
  if (ModVT::OpenImageCount <= 0) return;
  const int count = ModVT::OpenImageCount > kSlotCount ? kSlotCount : ModVT::OpenImageCount;
  const int s = ModVT::CurrentSlot;
  if (s < 0 || s >= count) return;
  CloseSlotAmong(s, count);
  ModVT::OpenImageCount = static_cast<Integer>(count - 1);
  ModVT::CurrentSlot = static_cast<Integer>(ModVT::OpenImageCount - 1);
}

}  // namespace vt
