#include "app/startup_qt.h"

#include "app/settings_store.h"
#include "core/ModVT.h"
#include "core/startup.h"
#include "core/workfiles.h"
#include "dialogs/frmVTSplash.h"
#include "platform/platform.h"

namespace vt {

frmVTSplash* Main(const std::string& appPath) {
  // 1.
  auto* splash = new frmVTSplash;
  splash->show();
  // 2. Until the image processor has initialised itself.
  platform::SetPointer(platform::Pointer::Hourglass);
  // 3. to 7.
  SetStartValues(appPath);
  // The working files go to the per-user working folder, never beside the program.
  if (ModVT::WorkPath.empty()) AcquireWorkFolder();
  // 8.
  ReadSettingsFromStore();
  // 9. to 11.
  DeleteLeftoverWorkFiles();
  return splash;
}

}  // namespace vt
