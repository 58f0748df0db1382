// The open-image list's slot store: copies of a FITS image's header cards,
// full-depth data, pixel type and file size per slot, and the commit of an
// enhancement window's pending result.
#pragma once
#include <string>

namespace vt {

// Stores FitsFileSizeText, PixelType, ImageData and FitsHeaderCards into
// slot (independent copies). A slot outside 0..9 is ignored. Returns false
// when nothing was stored: such a slot, or no memory for the copies (the slot
// then keeps what it held).
bool StoreSlot(int slot);
// The slot's stored header cards, each followed by CR LF.
std::string HeaderText(int slot);
// ImageData = copy of SlotData(CurrentSlot); DataMin/DataMax scanned from it.
void LoadSlotData();
// Turns the pending result "temp.bmp" into the current slot's image (when
// ResultPending), else drops the scratch files; see the slot store rules.
void CommitResult();

}  // namespace vt
