// The deconvolution toggle of the image processor.
#include "processor/frmExamine.h"

namespace vt {

void frmExamine::ToggleDeconvolution() {}

}  // namespace vt
