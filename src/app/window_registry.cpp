#include "app/window_registry.h"

#include <map>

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
