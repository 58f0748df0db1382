// Magnification steps of the image processor.
#include "processor/frmExamine.h"

namespace vt {

void frmExamine::ReSizeImage() {}
void frmExamine::CommitMagnified() {}

}  // namespace vt
