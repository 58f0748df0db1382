// The main windows that a window switch can show, by name ("frmAlign",
// "frmCombine", "frmColor", "frmScale", "frmFilter", "frmMask"). Each window
// registers a function that makes a new instance of itself; a switch to a
// name with no function registered does nothing.
#pragma once
#include <QWidget>
#include <functional>
#include <string>

namespace vt {

using WindowFactory = std::function<QWidget*()>;

// Sets (or, with an empty function, removes) the maker of a window.
void SetWindowFactory(const std::string& name, WindowFactory factory);
bool HasWindowFactory(const std::string& name);
// A new instance of the named window (not yet shown), or nullptr.
QWidget* MakeWindow(const std::string& name);

}  // namespace vt
