// Align and Resize and Undo of the aligner: the crop of the marked images
// to their common area, the mosaic of them in a new slot, the lock of the
// window while the result is pending, and taking the result back.
//
// Align is all or nothing: every file step is checked, and when one fails
// for any marked slot the slots already cropped get their hold files back,
// nothing is renamed and no result is pending.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <new>

#include "app/image_list.h"
#include "app/image_view.h"
#include "app/picture_box.h"
#include "core/image_files.h"
#include "core/memory_message.h"
#include "core/slot_close.h"
#include "core/workfiles.h"
#include "formats/working_bitmap.h"
#include "multi/align_steps.h"
#include "multi/frmAlign.h"
#include "multi/multi_frame.h"
#include "multi/ops/crop.h"
#include "multi/ops/mosaic_paste.h"
#include "multi/ops/mosaic_sources.h"
#include "platform/platform.h"

namespace vt {

namespace {
constexpr const char* kAlignCaption = "ALIGN ERROR";

// A refusal's reason as the end of a sentence in a message.
std::string Sentence(const std::string& reason) {
  return !reason.empty() && reason.back() == '.' ? reason : reason + ".";
}

void AlignError(const std::string& text) {
  platform::SetPointer(platform::Pointer::Default);
  platform::Message(text, kAlignCaption);
}
}  // namespace

const SingleArray2D& frmAlign::cropData(int slot) const {
  static const SingleArray2D kNone;
  return slot >= 0 && slot < kSlotCount ? CropData[static_cast<size_t>(slot)] : kNone;
}

std::vector<int> frmAlign::MarkedSlots() const {
  std::vector<int> out;
  const int n = ModVT::OpenImageCount > kSlotCount ? kSlotCount : ModVT::OpenImageCount;
  for (int i = 0; i < n; ++i)
    if (Marked[static_cast<size_t>(i)]) out.push_back(i);
  return out;
}

void frmAlign::cmdAlign_Click() {
  if (ModVT::OpenImageCount <= 0) return;
  // A pending result is saved or undone first (the button is locked then).
  if (frame_->UnsavedResult()) return;
  const std::vector<int> marked = MarkedSlots();
  if (marked.size() < 2) return;
  if (AlignMode == 0)
    CropImages(marked);
  else
    MosaicImages(marked);
}

void frmAlign::CropImages(const std::vector<int>& marked) {
  std::vector<SlotMark> marks;
  for (int n : marked) marks.push_back(Marks[static_cast<size_t>(n)]);
  const OpResult<CropExtents> extents = CropExtentsOf(marks);
  if (!extents) {
    AlignError("The images cannot be aligned: " + Sentence(extents.refusal().reason));
    return;
  }
  platform::SetPointer(platform::Pointer::Hourglass);
  const CropExtents e = extents.value();

  std::vector<int> done;  // slots whose working bitmap is their crop now
  std::array<SingleArray2D, kSlotCount> cropped;
  std::string err;
  int failedOn = -1;  // the slot whose crop ran out of memory
  int current = marked.front();
  try {
    for (int n : marked) {
      current = n;
      const SlotMark& m = Marks[static_cast<size_t>(n)];
      const Integer type = ModVT::SlotPixelType[n];
      // The full-depth data is cut first: a refusal there leaves no file
      // to take back.
      if (type == 2 || type == 4 || type == -4) {
        OpResult<SingleArray2D> data = CropFullDepth(ModVT::SlotData[n], m, e);
        if (!data) {
          if (data.refusal().noMemory) {
            failedOn = n;
            break;
          }
          err = "The full-depth data of " + ModVT::SlotNames[n] + " could not be cropped: " +
                Sentence(data.refusal().reason);
          break;
        }
        cropped[static_cast<size_t>(n)] = data.take();
      }
      const StepProblem p = CropSlotFile({SlotFilePath(n), HoldFilePath(n), ResultFilePath(),
                                          DataFilePath(kGreyTemplateName)},
                                         m, e);
      if (p && p->noMemory) {
        failedOn = n;
        break;
      }
      if (p) {
        err = p->reason;
        break;
      }
      done.push_back(n);
    }
  } catch (const std::bad_alloc&) {
    failedOn = current;
  }
  if (!err.empty() || failedOn >= 0) {
    for (int n : done) RestoreHoldFile(HoldFilePath(n), SlotFilePath(n));
    DeleteFile(ResultFilePath());
    platform::SetPointer(platform::Pointer::Default);
    if (failedOn >= 0) {
      // The window shows what it showed: nothing was read into it.
      ShowFailure(NoMemoryFailure("crop", ModVT::SlotNames[failedOn]));
      return;
    }
    AlignError(err + " The images were left as they were.");
    if (ModVT::OpenImageCount > 0 && ShownSlot >= 0 && ShownSlot < ModVT::OpenImageCount)
      DisplayImage(ShownSlot);
    return;
  }

  Integer last = 0;
  for (int n : marked)
    if (n > last) last = static_cast<Integer>(n);
  // Shown while the result is not yet pending, so the slot's cross and
  // read-outs are written as for any marked slot; the cross is then
  // cleared, and the read-outs tell where the star lies in the crop, the
  // same place in every cropped image. The list's choice of the slot would
  // show it once more: it is chosen quietly, as that choice leaves it.
  const Integer shownBefore = ShownSlot;
  const bool markActive = MarkActive;
  MarkActive = false;
  ShownSlot = last;
  if (!DisplayImage(last)) {
    // A crop the user cannot see is taken back whole; the message has
    // been shown.
    for (int n : marked) RestoreHoldFile(HoldFilePath(n), SlotFilePath(n));
    ShownSlot = shownBefore;
    MarkActive = markActive;
    RestoreShownPicture();
    return;
  }
  Crop = e;
  LastAligned = last;
  for (int n : marked) {
    CropData[static_cast<size_t>(n)] = std::move(cropped[static_cast<size_t>(n)]);
    ModVT::SlotNames[n] = "~" + ModVT::SlotNames[n];
    list_->RenameQuietly(n, QString::fromStdString(ModVT::SlotNames[n]));
  }
  list_->SetIndexQuietly(LastAligned);
  ModVT::CurrentImageName = ModVT::SlotNames[LastAligned];
  view_->ClearMarks();
  ui_.txbXX->setText(QString::number(Crop.left + 1));
  ui_.txbYY->setText(QString::number(Crop.below + 1));
  LockForResult();
}

void frmAlign::MosaicImages(const std::vector<int>& marked) {
  if (ModVT::OpenImageCount >= kSlotCount) {
    platform::Message("Only 10 files may be open at once.", "FILE LIMIT");
    return;
  }
  bool keep16 = SixteenBitCheck(Marked, ModVT::SlotPixelType);
  std::vector<SlotMark> marks;
  for (int n : marked) marks.push_back(Marks[static_cast<size_t>(n)]);
  const OpResult<MosaicExtents> extents = MosaicExtentsOf(marks);
  if (!extents) {
    AlignError("The mosaic cannot be built: " + Sentence(extents.refusal().reason));
    return;
  }
  const MosaicExtents e = extents.value();
  const int k = ModVT::OpenImageCount;
  platform::SetPointer(platform::Pointer::Hourglass);

  std::string err;
  int failedOn = -1;  // the image whose paste ran out of memory
  int current = marked.front();
  PixelBlock canvas;
  SingleArray2D deep;
  try {
    // The canvases are named by the first image: they are asked for
    // before any image is read.
    OpResult<PixelBlock> c = NewMosaicCanvas(e);
    if (!c && c.refusal().noMemory) failedOn = current;
    else if (!c) err = "The mosaic cannot be built: " + Sentence(c.refusal().reason);
    if (c) canvas = c.take();
    if (c && keep16) {
      // The full-depth canvas is part of a mosaic of 16-bit images: without
      // room for it no mosaic is made, rather than one that silently lost
      // its 16-bit save.
      OpResult<SingleArray2D> d = NewMosaicFullDepth(e);
      if (d)
        deep = d.take();
      else if (d.refusal().noMemory)
        failedOn = current;
      else
        err = "The mosaic cannot be built: " + Sentence(d.refusal().reason);
    }
    for (size_t i = 0; err.empty() && failedOn < 0 && i < marked.size(); ++i) {
      const int n = marked[i];
      current = n;
      const SlotMark& m = Marks[static_cast<size_t>(n)];
      PixelBlock source;
      if (StepProblem p = ReadSlotBlock(SlotFilePath(n), source)) {
        if (p->noMemory)
          failedOn = n;
        else
          err = p->reason;
        break;
      }
      if (OpProblem p = PasteBlock(canvas, source, m, e)) {
        if (p->noMemory)
          failedOn = n;
        else
          err = "The image " + ModVT::SlotNames[n] + " could not be pasted: " + Sentence(p->reason);
        break;
      }
      // Full-depth data that does not fit its picture leaves the mosaic at
      // 8 bits rather than with a hole in its data.
      if (keep16 && PasteFullDepth(deep, ModVT::SlotData[n], m, e)) {
        keep16 = false;
        deep = SingleArray2D{};
      }
    }
    if (err.empty() && failedOn < 0) {
      if (StepProblem p = WriteCanvasFile(SlotFilePath(k), DataFilePath(kGreyTemplateName), canvas))
        err = p->reason;
    }
  } catch (const std::bad_alloc&) {
    failedOn = current;
    DeleteFile(SlotFilePath(k));
  }
  if (failedOn >= 0) {
    platform::SetPointer(platform::Pointer::Default);
    ShowFailure(NoMemoryFailure("build the mosaic of", ModVT::SlotNames[failedOn]));
    return;
  }
  if (!err.empty()) {
    AlignError(err + " No mosaic was made.");
    return;
  }

  const MosaicExtents mosaicBefore = Mosaic;
  const bool keep16Before = Keep16;
  Mosaic = e;
  Keep16 = keep16;
  MosaicData = std::move(deep);
  // The new slot holds nothing of a slot closed before: its name, type and
  // data are given by the save.
  ModVT::SlotNames[k].clear();
  ModVT::SlotPixelType[k] = 1;
  ModVT::SlotData[k].Clear();
  ModVT::SlotHeaders[k].clear();
  ModVT::SlotFileSizes[k].clear();
  Marked[static_cast<size_t>(k)] = false;
  Marks[static_cast<size_t>(k)] = SlotMark{};
  list_->InsertQuietly(k, "Mosaic...");
  ModVT::OpenImageCount = static_cast<Integer>(k + 1);
  // The list's choice shows the new slot (its picture, sizes and view).
  list_->Select(k);
  if (ShownSlot != k) {
    // No memory to show the mosaic (the message has been shown): it is
    // taken back whole, and the window shows what it showed.
    list_->RemoveQuietly(k);
    CloseSlotAmong(k, k + 1);
    ModVT::OpenImageCount = static_cast<Integer>(k);
    if (ShownSlot >= 0 && ShownSlot < k) list_->SetIndexQuietly(ShownSlot);
    Mosaic = mosaicBefore;
    Keep16 = keep16Before;
    MosaicData = SingleArray2D{};
    return;
  }
  ui_.txbXX->clear();
  ui_.txbYY->clear();
  ui_.txbLum->clear();
  ui_.Combo1->setFocus();
  LockForResult();
}

void frmAlign::LockForResult() {
  frame_->SetUnsavedResult(true);
  ui_.cmdAlign->setEnabled(false);
  ui_.cmdSave->setEnabled(true);
  ui_.cmdCancel->setEnabled(true);
  platform::SetPointer(platform::Pointer::Default);
}

void frmAlign::UnlockAfterResult() {
  frame_->SetUnsavedResult(false);
  ui_.cmdAlign->setEnabled(true);
  ui_.cmdSave->setEnabled(false);
  ui_.cmdCancel->setEnabled(false);
}

void frmAlign::cmdCancel_Click() {
  if (!frame_->UnsavedResult()) return;
  Keep16 = false;
  if (AlignMode == 0) {
    for (int n : MarkedSlots()) {
      // Only a slot whose picture came back loses its processed mark.
      if (!RestoreHoldFile(HoldFilePath(n), SlotFilePath(n))) continue;
      std::string& name = ModVT::SlotNames[n];
      if (!name.empty()) name.erase(0, 1);
      list_->RenameQuietly(n, QString::fromStdString(name));
      CropData[static_cast<size_t>(n)] = SingleArray2D{};
    }
  } else if (ModVT::OpenImageCount > 0) {
    const int k = ModVT::OpenImageCount - 1;
    DeleteFile(SlotFilePath(k));
    SuppressComboEvents = true;
    list_->RemoveQuietly(k);
    SuppressComboEvents = false;
    ModVT::OpenImageCount = static_cast<Integer>(k);
    // Nothing of the removed slot lingers past the open ones.
    ModVT::SlotNames[k].clear();
    ModVT::SlotPixelType[k] = 0;
    ModVT::SlotData[k].Clear();
    ModVT::SlotHeaders[k].clear();
    ModVT::SlotFileSizes[k].clear();
    MosaicData = SingleArray2D{};
  }
  Marks.fill(SlotMark{});
  Marked.fill(false);
  MarkActive = false;
  ShownSlot = -1;
  if (ModVT::OpenImageCount > 0) list_->Select(ModVT::OpenImageCount - 1);
  UnlockAfterResult();
  ui_.Combo1->setFocus();
  platform::SetPointer(platform::Pointer::Default);
}

}  // namespace vt
