// The main windows a window switch can show, registered in one place.
#pragma once

namespace vt {
// Registers the maker of every main window with the window switch.
void RegisterMainWindows();
}  // namespace vt
