#include "core/slot_close.h"

#include <utility>

#include "core/ModVT.h"
#include "core/workfiles.h"

namespace vt {

using namespace ModVT;

void CloseCurrentSlot() {
  if (OpenImageCount <= 0) return;
  const int count = OpenImageCount > kSlotCount ? kSlotCount : OpenImageCount;
  const int s = CurrentSlot;
  if (s < 0 || s >= count) return;
  const int last = count - 1;

  if (s == last) {
    DeleteFile(SlotFilePath(s));
  } else {
    // The first move replaces the closed slot's file; each later one the
    // file just moved down.
    for (int i = s; i < last; ++i) {
      if (!ReplaceFile(SlotFilePath(i + 1), SlotFilePath(i))) DeleteFile(SlotFilePath(i));
      SlotNames[i] = std::move(SlotNames[i + 1]);
      SlotFileSizes[i] = std::move(SlotFileSizes[i + 1]);
      SlotPixelType[i] = SlotPixelType[i + 1];
      SlotHeaders[i] = std::move(SlotHeaders[i + 1]);
      SlotData[i] = std::move(SlotData[i + 1]);
    }
  }
  // The vacated slot: its full-depth data is freed whatever its name says.
  SlotNames[last].clear();
  SlotPixelType[last] = 0;
  SlotFileSizes[last].assign(1, '0');
  SlotHeaders[last].clear();
  SlotHeaders[last].shrink_to_fit();
  SlotData[last].Clear();

  OpenImageCount = static_cast<Integer>(count - 1);
  CurrentSlot = static_cast<Integer>(OpenImageCount - 1);
}

}  // namespace vt
