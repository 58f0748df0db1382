// Closing a slot of the open-image list: the slot's working bitmap goes, the
// later slots move down one place with their working bitmaps, names, types,
// sizes, headers and full-depth data, and the vacated last entry is released.
#pragma once

namespace vt {

// Removes slot s among the first `entries` slots: slots s + 1 .. entries - 1
// move down to s .. entries - 2 and slot entries - 1 is released whatever
// its name (no name, type 0, size "0", no header, no data). OpenImageCount
// and CurrentSlot are left to the caller. Does nothing when s is not one of
// those entries (entries beyond the slot store are not counted).
//
// Each later working bitmap is moved onto the one below it in one atomic
// rename; a move that fails is skipped (the file below is then removed, so
// no slot shows another slot's image).
void CloseSlotAmong(int s, int entries);

// Removes slot CurrentSlot from the open-image list. Does nothing when no
// image is open or CurrentSlot is not a slot in use. Afterwards
// CurrentSlot = OpenImageCount - 1 (-1 when no image is left).
void CloseCurrentSlot();

}  // namespace vt
