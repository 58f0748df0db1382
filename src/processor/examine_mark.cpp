// Pixel marking and the XY profile of the image processor.
#include "processor/frmExamine.h"

namespace vt {

void frmExamine::Profile() {}

}  // namespace vt
