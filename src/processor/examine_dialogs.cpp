// The dialogs reached from the image processor's Tools menu. The Tools
// handler has stored the window position before each of them.
#include "dialogs/FTS_Hist.h"
#include "dialogs/frmInfo.h"
#include "dialogs/frmPref.h"
#include "platform/platform.h"
#include "processor/frmExamine.h"

namespace vt {

void frmExamine::ShowImageInformation() {
  frmInfo dialog(this);
  platform::Current().RunModal(dialog);
}

void frmExamine::ShowHistogram() {
  FTS_Hist dialog(this);
  platform::Current().RunModal(dialog);
}

void frmExamine::ShowPreferences() {
  frmPref dialog(this);
  platform::Current().RunModal(dialog);
}

}  // namespace vt
