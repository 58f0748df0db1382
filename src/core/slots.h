// The open-image list's slot store: copies of a FITS image's header cards,
// full-depth data, pixel type and file size per slot, and the commit of an
// enhancement window's pending result.
#pragma once
#include <string>

namespace vt {

// Stores FitsFileSizeText, PixelType, ImageData and FitsHeaderCards into
// slot (independent copies; the data's block is shared until either side
// changes it, so storing costs no memory of the image's size). A slot outside 0..9 is ignored. Returns false
// when nothing was stored: such a slot, or no memory for the copies (the slot
// then keeps what it held).
bool StoreSlot(int slot);
// The slot's stored header cards, each followed by CR LF.
std::string HeaderText(int slot);
// ImageData = copy of SlotData(CurrentSlot) (shared until changed); DataMin/DataMax scanned from it.
void LoadSlotData();
// The processed mark: a leading "~" on a slot's name (or a file title) says
// its image holds a processed result that is not saved.
bool HasProcessedMark(const std::string& name);
// What every commit of a result onto slot's working bitmap does to the
// slot: the name gets the processed mark unless it has it already (so at
// most one "~"), the pixel type becomes 1 and the full-depth data, which no
// longer shows what the working bitmap holds, is released. A slot outside
// 0..9 is ignored.
void MarkSlotProcessed(int slot);
// Turns the pending result "temp.bmp" into the current slot's image (when
// ResultPending; the slot is marked only when the result did replace its
// working bitmap), else drops the scratch files.
void CommitResult();

}  // namespace vt
