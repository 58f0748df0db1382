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

// A main window that reads the current slot's image before the window it
// replaces commits anything: one that cannot have the memory for the image
// (or finds its working bitmap damaged) refuses to open, and the user stays
// in the window they came from with everything as it was.
class ImageWindow {
 public:
  // Reads and takes everything the window needs to show `image`, the
  // working bitmap that is the current slot's image once the caller has
  // committed, changing no shared state and no working file. A refusal has
  // shown its one message and returns false.
  virtual bool PrepareImage(const std::string& image) = 0;
  // After the commit: the image prepared becomes the window's, and the
  // shared state describes it.
  virtual void AdoptImage() = 0;

 protected:
  ~ImageWindow() = default;
};

// How a window that reads its image is made: reading it at once (a window
// made directly), or leaving the read to the switch that shows it.
enum class ImageRead { AtOnce, BySwitch };

// A window made directly takes the current slot's image at once: false
// when it refused it.
bool TakeSlotImage(ImageWindow& window);

// Sets (or, with an empty function, removes) the maker of a window.
void SetWindowFactory(const std::string& name, WindowFactory factory);
// The same for a window whose maker gives an ImageWindow that has read
// nothing yet: the switch prepares it before the commit and shows it only
// when it has its image.
void SetImageWindowFactory(const std::string& name, WindowFactory factory);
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
// An image window is made and prepared on `imageAfterCommit` (the file the
// commit will make the current slot's working bitmap; empty: the slot's
// own file) first: when it refuses, nothing is committed, `from` stays as
// it was and the switch returns false. Another target that refuses to open
// (RefuseOpening, after the commit) is released unshown and `from` stays as
// it is: false as well.
bool SwitchMainWindow(QWidget& from, const std::string& target, bool storePosition,
                      const std::function<void()>& commitPending,
                      const std::string& imageAfterCommit = {});

}  // namespace vt
