#include "core/slots.h"

#include "core/ModVT.h"

namespace vt {

using namespace ModVT;

void StoreSlot(int slot) {
  if (slot < 0 || slot >= kSlotCount) return;
  SlotFileSizes[slot] = FitsFileSizeText;
  SlotPixelType[slot] = PixelType;
  SlotData[slot] = ImageData;
  SlotHeaders[slot] = FitsHeaderCards;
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
  Single mn = 3.4028E+38f, mx = -3.4028E+38f;
  for (Single v : ImageData.values) {
    if (v > mx) mx = v;
    if (v < mn) mn = v;
  }
  DataMin = mn;
  DataMax = mx;
}

}  // namespace vt
