// Direct access to the image processor's window variables, for tests that
// set one to reach a state in one step.
#pragma once
#include "processor/frmExamine.h"

namespace vt {

class ExamineProbe {
 public:
  static bool& EffectActive(frmExamine& w) { return w.EffectActive; }
  static Single& Magnification(frmExamine& w) { return w.Magnification; }
  static bool& MarkActive(frmExamine& w) { return w.MarkActive; }
  static const MenuTable<frmExamine>& FileMenu() { return frmExamine::FileMenuTable(); }
  static const MenuTable<frmExamine>& ToolMenu() { return frmExamine::ToolMenuTable(); }
};

}  // namespace vt
