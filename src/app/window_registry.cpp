#include "app/window_registry.h"

#include <QVariant>
#include <map>

#include "core/ModVT.h"

namespace vt {

namespace {
std::map<std::string, WindowFactory>& Registry() {
  static std::map<std::string, WindowFactory> registry;
  return registry;
}
}  // namespace

void SetWindowFactory(const std::string& name, WindowFactory factory) {
  if (factory)
    Registry()[name] = std::move(factory);
  else
    Registry().erase(name);
}

bool HasWindowFactory(const std::string& name) { return Registry().count(name) != 0; }

QWidget* MakeWindow(const std::string& name) {
  auto it = Registry().find(name);
  if (it == Registry().end() || !it->second) return nullptr;
  return it->second();
}

}  // namespace vt

namespace vt {

namespace {
constexpr const char* kOpeningRefused = "vtOpeningRefused";
}  // namespace

void RefuseOpening(QWidget& window) { window.setProperty(kOpeningRefused, true); }

bool OpeningRefused(const QWidget& window) { return window.property(kOpeningRefused).toBool(); }

bool SwitchMainWindow(QWidget& from, const std::string& target, bool storePosition,
                      const std::function<void()>& commitPending) {
  if (!HasWindowFactory(target)) return false;
  if (storePosition) {
    ModVT::WindowTop = static_cast<Single>(from.y() * 15);
    ModVT::WindowLeft = static_cast<Single>(from.x() * 15);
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
