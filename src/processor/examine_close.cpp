// File > Close and Print, and the switch to the other main windows.
#include "processor/frmExamine.h"

namespace vt {

void frmExamine::CloseImage() { FileHandlerEnd(); }
void frmExamine::PrintImage() { FileHandlerEnd(); }
void frmExamine::SwitchWindow(int, int) { FileHandlerEnd(); }
void frmExamine::CommitEdits() {}

}  // namespace vt
