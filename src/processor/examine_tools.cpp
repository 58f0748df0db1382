// The Tools menu and the toggled effects of the image processor.
#include "processor/frmExamine.h"

namespace vt {

void frmExamine::mnuToolSel_Click(int index) { (void)index; }
void frmExamine::CopyToDummy(const std::string&) {}
void frmExamine::Raster() {}
void frmExamine::Edge() {}
void frmExamine::Negative() {}
void frmExamine::PseudoColor() {}
void frmExamine::Rotate90() {}
void frmExamine::Rotate180() {}
void frmExamine::FlipVert() {}
void frmExamine::FlipHor() {}

}  // namespace vt
