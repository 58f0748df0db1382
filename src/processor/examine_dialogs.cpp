// The dialogs reached from the image processor's Tools menu.
#include "processor/frmExamine.h"

namespace vt {

void frmExamine::ShowImageInformation() {}
void frmExamine::ShowHistogram() {}
void frmExamine::ShowPreferences() {}

}  // namespace vt
