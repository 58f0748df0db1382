/*
 * Reads an image into a new slot and keeps the slot titles, the windows' lists and the open count
 * in step with it. The window's own callback runs last, on success or on failure.
 */
#include "multi/multi_files.h"

#include <QAction>
#include <QString>
#include <QWidget>

#include "app/image_list.h"
#include "core/ModVT.h"
#include "core/image_files.h"
#include "core/workfiles.h"
#include "platform/platform.h"

namespace vt {

int OpenIntoWindow(const OpenSteps& steps) {
  const int n = ReadImageIntoNewSlot(steps.road);
  if (n < 0) {
    platform::SetPointer(platform::Pointer::Default);
    if (steps.failureEnding) steps.failureEnding();
    return -1;
  }
  // The lists and SlotNames stay parallel.
  ModVT::SlotNames[n] = ModVT::CurrentFileTitle;
  for (ImageList* list : steps.lists)
    list->InsertQuietly(n, QString::fromStdString(ModVT::CurrentFileTitle));
  // The new slot is the last one, so slot 2 makes the count 3. This precedes show, which may
  // already rely on the count.
  ModVT::OpenImageCount = static_cast<Integer>(n + 1);
  if (steps.show) steps.show(n);
  for (const auto& [item, on] : steps.items) item->setEnabled(on);
  for (const auto& [control, on] : steps.controls) control->setEnabled(on);
  platform::SetPointer(platform::Pointer::Default);
  return n;
}

void RereadCurrentSlot() {
  const int s = ModVT::CurrentSlot;
  if (ModVT::OpenImageCount <= 0 || s < 0 || s >= ModVT::OpenImageCount || s >= kSlotCount) return;
  const std::string f = SlotFilePath(s);
  // The pixel read depends on the header values, so a failed header read skips it.
  if (ReadBitmapHeader(f)) ReadWorkingPixels(f);
}

void RemoveListEntry(const std::vector<ImageList*>& lists, int entry) {
  for (ImageList* list : lists) list->RemoveQuietly(entry);
}

}  // namespace vt
