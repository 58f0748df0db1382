// Direct access to the multi-image windows' variables and menu tables, for
// tests that set one to reach a state in one step.
#pragma once
#include "multi/frmAlign.h"
#include "multi/frmColor.h"
#include "multi/frmCombine.h"

namespace vt {

class MultiProbe {
 public:
  static Integer& ShownSlot(frmAlign& w) { return w.ShownSlot; }
  static bool& MarkActive(frmAlign& w) { return w.MarkActive; }
  static void Mark(frmAlign& w, int slot, SlotMark m) {
    w.Marks[slot] = m;
    w.Marked[slot] = true;
  }
  static const MenuTable<frmAlign>& FileMenu(const frmAlign&) { return frmAlign::FileMenuTable(); }
  static const MenuTable<frmColor>& FileMenu(const frmColor&) { return frmColor::FileMenuTable(); }
  static const MenuTable<frmCombine>& FileMenu(const frmCombine&) {
    return frmCombine::FileMenuTable();
  }
};

}  // namespace vt
