#include "program/startup_qt.h"

#include "app/paint_threads.h"
#include "app/settings_store.h"
#include "core/ModVT.h"
#include "core/startup.h"
#include "core/workfiles.h"
#include "app/window_registry.h"
#include "dialogs/frmVTSplash.h"
#include "enhance/frmMask.h"
#include "enhance/frmFilter.h"
#include "enhance/frmScale.h"
#include "multi/frmAlign.h"
#include "multi/frmColor.h"
#include "multi/frmCombine.h"
#include "platform/platform.h"
#include "processor/frmExamine.h"

namespace vt {

void RegisterWindows() {
  SetWindowFactory("frmExamine", [] { return new frmExamine; });
  SetImageWindowFactory("frmScale", [] { return new frmScale(nullptr, ImageRead::BySwitch); });
  SetImageWindowFactory("frmMask", [] { return new frmMask(nullptr, ImageRead::BySwitch); });
  SetImageWindowFactory("frmFilter", [] { return new frmFilter(nullptr, ImageRead::BySwitch); });
  SetImageWindowFactory("frmAlign", [] { return new frmAlign(nullptr, ImageRead::BySwitch); });
  SetImageWindowFactory("frmCombine", [] { return new frmCombine(nullptr, ImageRead::BySwitch); });
  SetImageWindowFactory("frmColor", [] { return new frmColor(nullptr, ImageRead::BySwitch); });
}

frmVTSplash* Main(const std::string& appPath) {
  KeepPaintThreads();
  RegisterWindows();
  auto* splash = new frmVTSplash;
  // The splash only tells when its time is up; the first main window is
  // made here, so the dialogs know nothing of the windows above them.
  QObject::connect(splash, &frmVTSplash::timeUp, [] { (new frmExamine)->show(); });
  splash->show();
  // The image processor ends the hourglass once it has set itself up.
  platform::SetPointer(platform::Pointer::Hourglass);
  SetStartValues(appPath);
  // The working files go to the per-user working folder, never beside the program.
  if (ModVT::WorkPath.empty()) AcquireWorkFolder();
  ReadSettingsFromStore();
  DeleteLeftoverWorkFiles();
  return splash;
}

}  // namespace vt
