// The deconvolution toggle of the image processor. It shares the check
// marks, the toolbar button and EffectActive with the other toggled
// effects, but runs its own sequence: the slot file is copied to the effect
// file, the dialog deconvolves the copy's pixel block, and only a finished
// run is written into "dummy.bmp" and shown. The slot's own working bitmap
// is only read.
#include <QLineEdit>

#include <filesystem>
#include <system_error>

#include "app/image_view.h"
#include "app/picture_box.h"
#include "app/picture_file.h"
#include "core/ModVT.h"
#include "core/workfiles.h"
#include "core/image_files.h"
#include "core/effect_state.h"
#include "formats/effect_files.h"
#include "formats/working_bitmap.h"
#include "platform/platform.h"
#include "processor/frmDeConv.h"
#include "processor/examine_stage.h"
#include "processor/frmExamine.h"

namespace vt {

namespace {

constexpr const char* kDoing = "deconvolve";
constexpr const char* kSlotUnreadable =
    "The working image of this slot could not be read. The effect is not shown.";

// The slot's header values and pixel block again from the slot file; each
// step runs even when the one before failed. The block on hand goes first,
// so the slot's needs no more memory than it held.
void ReadSlotBlock() {
  const std::string slot = SlotFilePath(ModVT::CurrentSlot);
  std::vector<uint8_t>().swap(ModVT::PixelBytes);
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
  const std::string staged = examine_detail::StagingPath(kEffectFile);
  const bool switchingOff = activeEffect_ == ToolEffect::Deconvolution;
  BeginClick();

  // The slot's own view, which the dialog works on and shows meanwhile (and
  // which an effect switched off shows), is made before anything changes:
  // without the memory for it the click is refused.
  Outcome<examine_detail::StagedView> slotView =
      examine_detail::StageSlotView(switchingOff ? "show" : kDoing, kSlotUnreadable);
  if (!slotView && ShortOfMemory(slotView.failure())) return RefuseForMemory(slotView.failure());

  // Shown 1:1, without a mark; any other effect goes.
  Magnification = 1;
  ClearMark();
  if (!switchingOff) ClearCheck();
  if (slotView) {
    ShowStagedSlot(slotView.value());
  } else {
    ui_.picMark->ShowPicture(slot);
    SizeCheck();
  }

  if (switchingOff) {
    // Switching off cannot fail as a whole: a step that fails is skipped.
    SetActiveEffect(ToolEffect::None);
    DeleteFile(effect);
    if (!slotView) ShowSlotFile();
    platform::SetPointer(platform::Pointer::Default);
    return;
  }

  // Item and button on; the image on show is still the slot's, so
  // nothing may take the effect file until a run has finished. The copy the
  // run is written into keeps its staging name until then.
  SetActiveEffect(ToolEffect::Deconvolution);
  EffectActive = false;
  if (!slotView) return CopyToDummyFailed();
  // Something other than a file in the effect file's place could never be
  // replaced by the result: said before the dialog, not after a run.
  std::error_code ec;
  const bool placeTaken = std::filesystem::exists(effect, ec) && !FileExists(effect);
  if (placeTaken || !CopyFile(slot, staged)) {
    DeleteFile(staged);
    return EffectNotWritten();
  }
  ModVT::DeconvCancel = false;
  bool finished = false;
  bool shortOfMemory = false;
  {
    deconvBusy_ = true;
    frmDeConv dialog(this);
    platform::Current().RunModal(dialog);
    finished = dialog.RunFinished();
    shortOfMemory = dialog.RanShortOfMemory();
    deconvBusy_ = false;
  }
  platform::Yield();

  if (shortOfMemory) {
    DeleteFile(staged);
    ModVT::DeconvCancel = false;
    return RestoreAfterRun(examine_detail::NoMemoryFor(kDoing));
  }
  if (ModVT::DeconvCancel || !finished) {
    // Cancelled (before or during a run) or refused: nothing of the run
    // stays; the view already shows the slot file.
    platform::SetPointer(platform::Pointer::Default);
    ModVT::DeconvCancel = false;
    SetActiveEffect(ToolEffect::None);
    DeleteFile(staged);
    DeleteFile(effect);
    ReadSlotBlock();
    ui_.txbWidth->setText(QString::number(static_cast<long long>(ModVT::ImageWidth)));
    ui_.txbHeight->setText(QString::number(static_cast<long long>(ModVT::ImageHeight)));
    return;
  }
  // The deconvolved block over the copy's pixels, its picture, and then
  // the effect file on show.
  if (!WriteEffectPixels(staged, ModVT::PixelBytes)) {
    DeleteFile(staged);
    return EffectNotWritten();
  }
  Outcome<QImage> picture = examine_detail::PictureOf(staged, kDoing, "The effect is not shown.");
  if (!picture) {
    DeleteFile(staged);
    if (ShortOfMemory(picture.failure())) return RestoreAfterRun(picture.failure());
    return EffectFailed(picture.failure().text, picture.failure().caption);
  }
  if (!ReplaceFile(staged, effect)) {
    DeleteFile(staged);
    return EffectNotWritten();
  }
  ui_.picMark->SetPicture(picture.value());
  SizeCheck();
  EffectActive = true;
  platform::SetPointer(platform::Pointer::Default);
}

void frmExamine::RestoreAfterRun(const Failure& f) {
  // The view before the click is read back from the file it was shown
  // from, which the run never wrote: the effect file of the effect then on,
  // the enlargement, or the slot file. The run's block and the slot's
  // picture go first, so the view needs no more memory than they held.
  const ClickState before = beforeClick_;
  const std::string file = before.effect != ToolEffect::None ? EffectFilePath()
                           : before.magnification > 1    ? EnlargementFilePath()
                                                          : SlotFilePath(ModVT::CurrentSlot);
  std::vector<uint8_t>().swap(ModVT::PixelBytes);
  ui_.picMark->ClearPicture();
  Outcome<PixelBlock> block = examine_detail::ReadBlockOf(file, "show", kSlotUnreadable);
  Outcome<QImage> picture =
      block ? examine_detail::PictureOf(file, "show", "") : Outcome<QImage>(block.failure());
  if (block && picture) {
    ReadBitmapHeader(file);
    ModVT::PixelBytes = std::move(block.value().bytes);
    ui_.picMark->SetPicture(picture.value());
    SizeCheck();
    ui_.txbWidth->setText(QString::number(static_cast<long long>(ModVT::ImageWidth)));
    ui_.txbHeight->setText(QString::number(static_cast<long long>(ModVT::ImageHeight)));
    RefuseForMemory(f);
    if (MarkActive) view_->DrawCross(ModVT::CursorX, ModVT::CursorY);
    return;
  }
  // The earlier view cannot be had again: the slot's own, without effect.
  SetActiveEffect(ToolEffect::None);
  ShowSlotFile();
  ShowFailure(f);
}

}  // namespace vt
