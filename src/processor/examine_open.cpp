// File > Open of the image processor.
#include "processor/frmExamine.h"

namespace vt {

void frmExamine::OpenImageFile() { RestoreShownSlot(); }
void frmExamine::AppendOpenedSlot(int) {}

}  // namespace vt
