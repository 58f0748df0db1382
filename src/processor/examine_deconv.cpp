// The deconvolution toggle of the image processor. It shares the check
// marks, the toolbar button and EffectActive with the other toggled
// effects, but runs its own sequence: the slot file is copied to the effect
// file, the dialog deconvolves the copy's pixel block, and only a finished
// run is written into "dummy.bmp" and shown. The slot's own working bitmap
// is only read.
#include <QLineEdit>

#include "app/picture_box.h"
#include "core/ModVT.h"
#include "core/workfiles.h"
#include "core/image_files.h"
#include "core/effect_state.h"
#include "formats/effect_files.h"
#include "formats/working_bitmap.h"
#include "platform/platform.h"
#include "processor/frmDeConv.h"
#include "processor/frmExamine.h"

namespace vt {

namespace {

// The slot's header values and pixel block again from the slot file; each
// step runs even when the one before failed.
void ReadSlotBlock() {
  const std::string slot = SlotFilePath(ModVT::CurrentSlot);
  ReadBitmapHeader(slot);
  ReadWorkingPixels(slot);
}

}  // namespace

void frmExamine::ToggleDeconvolution() {
  // The dialog yields to the event loop during a run; a second request that
  // arrives meanwhile is not started inside the first.
  if (deconvBusy_) return;
  const std::string slot = SlotFilePath(ModVT::CurrentSlot);
  const std::string effect = EffectFilePath();
  const bool switchingOff = activeEffect_ == ToolEffect::Deconvolution;

  // Shown 1:1, without a mark; any other effect goes.
  Magnification = 1;
  ClearMark();
  if (!switchingOff) ClearCheck();
  // The dialog works on the slot's own image, so that is what it shows meanwhile.
  ui_.picMark->ShowPicture(slot);
  SizeCheck();

  if (switchingOff) {
    // Switching off cannot fail as a whole: a step that fails is skipped.
    SetActiveEffect(ToolEffect::None);
    DeleteFile(effect);
    ShowSlotFile();
    platform::SetPointer(platform::Pointer::Default);
    return;
  }

  // Item and button on; the image on show is still the slot's, so
  // nothing may take the effect file until a run has finished.
  SetActiveEffect(ToolEffect::Deconvolution);
  EffectActive = false;
  if (!CopyToDummy(SlotFileName(ModVT::CurrentSlot))) return CopyToDummyFailed();
  // The header values are the slot's now: the view's scale and the
  // read-outs follow them (a magnified view was just dropped).
  SizeCheck();
  ui_.txbWidth->setText(QString::number(static_cast<long long>(ModVT::ImageWidth)));
  ui_.txbHeight->setText(QString::number(static_cast<long long>(ModVT::ImageHeight)));
  ModVT::DeconvCancel = false;
  bool finished = false;
  {
    deconvBusy_ = true;
    frmDeConv dialog(this);
    platform::Current().RunModal(dialog);
    finished = dialog.RunFinished();
    deconvBusy_ = false;
  }
  platform::Yield();

  if (ModVT::DeconvCancel || !finished) {
    // Cancelled (before or during a run) or refused: nothing of the run
    // stays; the view already shows the slot file.
    platform::SetPointer(platform::Pointer::Default);
    ModVT::DeconvCancel = false;
    SetActiveEffect(ToolEffect::None);
    DeleteFile(effect);
    ReadSlotBlock();
    ui_.txbWidth->setText(QString::number(static_cast<long long>(ModVT::ImageWidth)));
    ui_.txbHeight->setText(QString::number(static_cast<long long>(ModVT::ImageHeight)));
    return;
  }
  // The deconvolved block over the copy's pixels, then on show.
  if (!WriteEffectBlock()) return EffectNotWritten();
  if (!ShowEffectFile()) return;
  EffectActive = true;
  platform::SetPointer(platform::Pointer::Default);
}

}  // namespace vt
