// The main windows that a window switch can show, by name ("frmAlign",
// "frmCombine", "frmColor", "frmScale", "frmFilter", "frmMask",
// "frmExamine"). Each window registers a function that makes a new instance
// of itself; a switch to a name with no function registered does nothing.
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

// A window being made that cannot show its image (its memory ran short)
// refuses to open: it has said why, and gives back what it changed of the
// shared state before it returns from its constructor.
void RefuseOpening(QWidget& window);
bool OpeningRefused(const QWidget& window);

// The switch from the main window `from` to the window target: the
// window's position is stored in WindowLeft and WindowTop (unless the
// caller has stored it already), its pending result is committed, the
// target is made and shown (it places itself at the stored position), and
// `from` is closed; KeepWorkFiles stays set, so the slots' working bitmaps
// stay. Returns false, doing nothing, when no maker of target is registered.
// A target that refuses to open is released unshown and `from` stays as it
// is: false as well.
bool SwitchMainWindow(QWidget& from, const std::string& target, bool storePosition,
                      const std::function<void()>& commitPending);

}  // namespace vt
