// File > Save of the image processor.
#include "processor/frmExamine.h"

namespace vt {

void frmExamine::SaveImageAs() { FileHandlerEnd(); }

}  // namespace vt
