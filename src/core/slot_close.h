// Closing a slot of the open-image list: the slot's working bitmap goes, the
// later slots move down one place with their working bitmaps, names, types,
// sizes, headers and full-depth data, and the last remaining slot becomes
// current.
#pragma once

namespace vt {

// Removes slot CurrentSlot from the open-image list. Does nothing when no
// image is open or CurrentSlot is not a slot in use. Afterwards
// CurrentSlot = OpenImageCount - 1 (-1 when no image is left).
//
// Each later working bitmap is moved onto the one below it in one atomic
// rename; a move that fails is skipped (the file below is then removed, so
// no slot shows another slot's image). The vacated last slot is released
// whatever its name: no name, type 0, size "0", no header, no data.
void CloseCurrentSlot();

}  // namespace vt
