// Fixtures of the multi-image window tests: slots with working bitmaps and
// finding the main window on show.
#pragma once
#include <QApplication>
#include <QWidget>
#include <string>
#include <vector>

#include "core/ModVT.h"
#include "core/workfiles.h"
#include "formats/working_bitmap.h"
#include "gui/gui_support.h"

namespace vt::test {

// Slot n's working bitmap: W x H with a ramp that differs per slot.
inline void WriteSlotBitmap(int n, int w, int h, const std::string& name) {
  const int64_t stride = RowStrideOf(w);
  std::vector<uint8_t> px(static_cast<size_t>(stride * h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[y * stride + x] = static_cast<uint8_t>((x + 3 * y + 40 * n) & 255);
  ASSERT_TRUE(WriteWorkingBitmap(SlotFilePath(n), DataFilePath("gr_8.bm_"),
                                 StandardFields(w, h, static_cast<uint32_t>(px.size())), px.data(),
                                 px.size()));
  ModVT::SlotNames[n] = name;
  ModVT::SlotPixelType[n] = 1;
}

struct SlotSpec {
  int w, h;
  const char* name;
};

// Opens the slots given, in order; CurrentSlot the last.
inline void OpenSlots(const std::vector<SlotSpec>& specs) {
  for (size_t i = 0; i < specs.size(); ++i)
    WriteSlotBitmap(static_cast<int>(i), specs[i].w, specs[i].h, specs[i].name);
  ModVT::OpenImageCount = static_cast<Integer>(specs.size());
  ModVT::CurrentSlot = static_cast<Integer>(specs.empty() ? 0 : specs.size() - 1);
}

// The visible top-level windows of class W.
template <class W>
std::vector<W*> Shown() {
  std::vector<W*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<W*>(w))
      if (x->isVisible()) out.push_back(x);
  return out;
}

inline void Settle() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace vt::test
