#include "app/window_registry.h"

#include <QVariant>
#include <map>

#include "core/ModVT.h"
#include "core/workfiles.h"
#include "formats/file_io.h"

namespace vt {

namespace {
struct Maker {
  WindowFactory make;
  bool imageWindow = false;
};

std::map<std::string, Maker>& Registry() {
  static std::map<std::string, Maker> registry;
  return registry;
}

void Register(const std::string& name, WindowFactory factory, bool imageWindow) {
  if (factory)
    Registry()[name] = Maker{std::move(factory), imageWindow};
  else
    Registry().erase(name);
}

// The switch to a window that reads its image: made and prepared before
// the commit, so that a refusal leaves the window the user came from, the
// slots, their working bitmaps and a pending result untouched.
bool SwitchToImageWindow(QWidget& from, const Maker& maker, const std::function<void()>& commitPending,
                         const std::string& imageAfterCommit) {
  QWidget* next = maker.make();
  auto* reader = dynamic_cast<ImageWindow*>(next);
  const std::string slot = SlotFilePath(ModVT::CurrentSlot);
  // A file the commit would not find leaves the slot's own image.
  const std::string image = imageAfterCommit.empty() || !FileExists(imageAfterCommit) ? slot : imageAfterCommit;
  if (!reader || !reader->PrepareImage(image)) {
    delete next;
    return false;
  }
  if (commitPending) commitPending();
  // A commit that could not move the image on show onto the slot's file
  // leaves the slot's own image, which is then the one to show.
  if (image != slot && FileExists(image) && !reader->PrepareImage(slot)) {
    delete next;
    return false;
  }
  reader->AdoptImage();
  next->show();
  from.close();
  return true;
}
}  // namespace

bool TakeSlotImage(ImageWindow& window) {
  if (!window.PrepareImage(SlotFilePath(ModVT::CurrentSlot))) return false;
  window.AdoptImage();
  return true;
}

void SetWindowFactory(const std::string& name, WindowFactory factory) {
  Register(name, std::move(factory), false);
}

void SetImageWindowFactory(const std::string& name, WindowFactory factory) {
  Register(name, std::move(factory), true);
}

bool HasWindowFactory(const std::string& name) { return Registry().count(name) != 0; }

QWidget* MakeWindow(const std::string& name) {
  auto it = Registry().find(name);
  if (it == Registry().end() || !it->second.make) return nullptr;
  return it->second.make();
}

namespace {
constexpr const char* kOpeningRefused = "vtOpeningRefused";
}  // namespace

void RefuseOpening(QWidget& window) { window.setProperty(kOpeningRefused, true); }

bool OpeningRefused(const QWidget& window) { return window.property(kOpeningRefused).toBool(); }

bool SwitchMainWindow(QWidget& from, const std::string& target, bool storePosition,
                      const std::function<void()>& commitPending, const std::string& imageAfterCommit) {
  auto it = Registry().find(target);
  if (it == Registry().end() || !it->second.make) return false;
  const Single left = ModVT::WindowLeft, top = ModVT::WindowTop;
  if (storePosition) {
    ModVT::WindowTop = static_cast<Single>(from.y() * 15);
    ModVT::WindowLeft = static_cast<Single>(from.x() * 15);
  }
  if (it->second.imageWindow) {
    // A copy: the maker may be replaced while the window is made.
    const Maker maker = it->second;
    if (SwitchToImageWindow(from, maker, commitPending, imageAfterCommit)) return true;
    ModVT::WindowLeft = left;
    ModVT::WindowTop = top;
    return false;
  }
  if (commitPending) commitPending();
  QWidget* next = MakeWindow(target);
  if (next && OpeningRefused(*next)) {
    // Never shown, so it never unloads: nothing of its clean-up runs.
    delete next;
    return false;
  }
  if (next) next->show();
  from.close();
  return true;
}

}  // namespace vt
