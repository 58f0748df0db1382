/*
 * Ties four window names to makers that capture nothing; each call of a maker allocates a new
 * window and returns the pointer without keeping it.
 */
#include "program/main_windows.h"

#include "app/window_registry.h"
#include "multi/frmAlign.h"
#include "multi/frmColor.h"
#include "multi/frmCombine.h"
#include "processor/frmExamine.h"

namespace vt {

void RegisterMainWindows() {
  SetWindowFactory("frmExamine", [] { return new frmExamine; });
  SetWindowFactory("frmAlign", [] { return new frmAlign; });
  SetWindowFactory("frmCombine", [] { return new frmCombine; });
  SetWindowFactory("frmColor", [] { return new frmColor; });
}

}  // namespace vt
