// File > Save of the enhancement windows: the image on show (a pending
// result in "temp.bmp", else the slot's working bitmap) written as a bitmap
// or a FITS file of 8 or 16 bits, and a pending result then committed as
// the slot's image under the saved file's name.
//
// Nothing is renamed, retyped or committed before the file is written
// whole: a refused name or a failed write leaves the slot, its name, type
// and data, the pending result and the window's state as they were.
#include <QMainWindow>
#include <new>

#include "core/ModVT.h"
#include "core/fits_save.h"
#include "core/image_files.h"
#include "core/memory_message.h"
#include "core/save_target.h"
#include "core/slots.h"
#include "core/workfiles.h"
#include "dialogs/frmFITS.h"
#include "enhance/enhance_ways.h"
#include "formats/working_bitmap.h"
#include "platform/platform.h"

namespace vt {

namespace {

// 16 bits are offered only when the slot's full-depth data are the image
// on show: data of the picture's size, of a type that has them, and no
// processed result committed since they were read.
bool HasFullDepthData(Integer slot) {
  const Integer type = ModVT::SlotPixelType[slot];
  const SingleArray2D& data = ModVT::SlotData[slot];
  return (type == 2 || type == 4 || type == -4) && !data.Empty() &&
         data.width == static_cast<int64_t>(ModVT::ImageWidth) &&
         data.height == static_cast<int64_t>(ModVT::ImageHeight) &&
         !HasProcessedMark(ModVT::SlotNames[slot]);
}

void MakeEightBitSlot(Integer slot) {
  ModVT::PixelType = 1;
  ModVT::SlotPixelType[slot] = 1;
  ModVT::SlotData[slot].Clear();
  ModVT::SlotHeaders[slot].clear();
  ModVT::SlotFileSizes[slot].clear();
}

}  // namespace

void EnhanceWays::Save() {
  if (leaving_ || saving_ || blocked_ || !cycle_) return;
  const Integer slot = ModVT::CurrentSlot;
  if (slot < 0 || slot >= ModVT::OpenImageCount || slot >= kSlotCount) return;
  struct Once {
    bool& flag;
    ~Once() {
      flag = false;
      platform::SetPointer(platform::Pointer::Default);
    }
  } once{saving_};
  saving_ = true;
  const std::optional<SaveTarget> target = AskSaveTarget();
  if (!target) return;

  const bool pending = ModVT::ResultPending;
  const std::string shown = pending ? ResultFilePath() : SlotFilePath(slot);
  bool sixteenBit = false;
  const std::string titleBefore = ModVT::CurrentFileTitle;
  const Integer typeBefore = ModVT::PixelType;
  auto keepSlot = [&] {
    ModVT::CurrentFileTitle = titleBefore;
    ModVT::PixelType = typeBefore;
  };
  // The options dialog sees the typed title (a "~" allows 8 bits only).
  ModVT::CurrentFileTitle = target->title;
  if (target->bitmap) {
    platform::SetPointer(platform::Pointer::Hourglass);
    if (!CopyBitmapFile(shown, target->path, ModVT::SlotNames[slot])) {
      keepSlot();
      return;
    }
  } else if (!WriteFits(target->path, shown, pending, &sixteenBit)) {
    keepSlot();
    return;
  }

  // The file is whole. A pending result must become the slot's image before
  // the slot takes the file's name, type and data: when it cannot, the slot
  // stays as it was and the result stays pending.
  if (pending && !cycle_->CommitSaved(sixteenBit, kind_ != EnhanceKind::Mask)) {
    keepSlot();
    return;
  }
  if (target->bitmap) {
    // A committed result has no full-depth data of its own.
    if (pending || hooks_.bitmapSetsType) MakeEightBitSlot(slot);
  } else {
    StoreSavedSlot(slot);
  }
  ModVT::SlotNames[slot] = ModVT::CurrentFileTitle;
  ModVT::CurrentImageName = ModVT::CurrentFileTitle;
  cycle_->SetCaption();
  if (!ModVT::ResultPending)
    for (int i : {4, 5, 6}) ui_.mnuFileSel[i]->setEnabled(true);
  if (hooks_.closing) hooks_.closing(pending);
}

bool EnhanceWays::WriteFits(const std::string& path, const std::string& shown, bool pending,
                            bool* sixteenBit) {
  const Integer slot = ModVT::CurrentSlot;
  const Integer typeBefore = ModVT::PixelType;
  auto undo = [&] { ModVT::PixelType = typeBefore; };
  // The header's sizes and the 8-bit rows come from the image on show; a
  // damaged one or no memory for it leaves everything as it was.
  const std::string& name = ModVT::SlotNames[slot];
  if (ShowIfFailed(ReadShownPicture(shown, name))) {
    undo();
    return false;
  }
  ModVT::PixelType = ModVT::SlotPixelType[slot];
  // The mask has no 16-bit form: its result is always written at 8 bits.
  if (kind_ == EnhanceKind::Mask && pending) ModVT::PixelType = 1;
  if (!HasFullDepthData(slot)) ModVT::PixelType = 1;
  {
    frmFITS options(window_);
    platform::Current().RunModal(options);
  }
  platform::SetPointer(platform::Pointer::Hourglass);
  // The cards and the data block are built in memory before anything is
  // written, so running out of memory leaves the chosen file as it was.
  try {
    BuildFitsHeader();
    if (ModVT::PixelType == 1) {
      // The slot keeps the values written as its data, not the full-depth
      // data of some earlier image.
      TakeEightBitData();
    } else {
      if (!hooks_.sixteenBitSave) {
        RunSixteenBitSave({});
      } else if (!hooks_.sixteenBitSave()) {
        undo();
        return false;
      }
      ModVT::PixelType = 2;
      *sixteenBit = true;
    }
  } catch (const std::bad_alloc&) {
    ShowFailure(NoMemoryFailure("save", name, "The file was not written."));
    undo();
    return false;
  }
  const std::string err = WriteFitsFileData(path);
  if (!err.empty()) {
    ReportSaveError(err);
    undo();
    *sixteenBit = false;
    return false;
  }
  return true;
}

}  // namespace vt
