// File > Save of the image processor: the Save dialog, the bitmap branch,
// the FITS write with its save options and 16-bit re-application, and the
// tail that renames the slot to the saved file.
//
// What the view shows (a toggled effect in "dummy.bmp", an enlargement in
// "expand.bmp", or the slot's own working bitmap) is written first; only a
// write that succeeded makes it the slot's image and renames the slot. A
// refused name or a failed write leaves the slot, its name, its type, its
// data and the effect on show as they were.
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QWindow>
#include <filesystem>
#include <new>

#include "app/busy_scope.h"
#include "app/image_list.h"
#include "core/ModVT.h"
#include "core/file_types.h"
#include "core/save_target.h"
#include "core/slots.h"
#include "core/workfiles.h"
#include "core/image_files.h"
#include "core/memory_message.h"
#include "dialogs/frmFITS.h"
#include "core/fits_save.h"
#include "formats/fits_output.h"
#include "formats/working_bitmap.h"
#include "platform/platform.h"
#include "processor/frmExamine.h"
#include "processor/deconv_texts.h"
#include "processor/frmSave16.h"
#include "processor/ops/deconv.h"
#include "processor/ops/ops16.h"

namespace vt {

namespace {

// Tools items whose check marks the save reads.
constexpr int kToolRaster = 4;
constexpr int kToolEdge = 5;
constexpr int kToolNegative = 6;
constexpr int kToolPseudoColor = 7;
constexpr int kToolDeconv = 8;
constexpr int kToolRotate90 = 13;
constexpr int kToolRotate180 = 14;
constexpr int kToolFlipVert = 15;
constexpr int kToolFlipHor = 16;

// The file of the picture on show: the toggled effect, the enlargement, or
// the slot's own working bitmap.
std::string ShownFile(const frmExamine& w) {
  if (w.effectActive()) return EffectFilePath();
  if (w.magnification() > 1) return EnlargementFilePath();
  return SlotFilePath(ModVT::CurrentSlot);
}

void SaveError(const std::string& text) { ReportSaveError(text); }

}  // namespace

frmSave16* frmExamine::Save16Window() const { return qobject_cast<frmSave16*>(save16_.data()); }

void frmExamine::SaveImageAs() {
  const std::optional<SaveTarget> target = AskSaveTarget();
  if (!target) return;
  const std::string& path = target->path;
  if (ModVT::CurrentSlot < 0 || ModVT::CurrentSlot >= ModVT::OpenImageCount) return;

  const bool saved = target->bitmap ? SaveBitmapCopy(path, ShownFile(*this)) : WriteFitsFile(path);
  if (!saved) {
    platform::SetPointer(platform::Pointer::Default);
    return;
  }
  ModVT::CurrentFileTitle = target->title;
  SaveTail();
}

bool frmExamine::SaveBitmapCopy(const std::string& path, const std::string& shownFile) {
  platform::SetPointer(platform::Pointer::Hourglass);
  // The 8-bit bitmap as the view shows it (grey, or with the
  // pseudo-colour palette), copied whole.
  if (!CopyBitmapFile(shownFile, path, ModVT::SlotNames[ModVT::CurrentSlot])) return false;
  if (!CommitShownImage()) return false;
  Magnification = 1;
  // From now on the slot is an 8-bit image: it keeps no full-depth data.
  ModVT::PixelType = 1;
  ModVT::SlotPixelType[ModVT::CurrentSlot] = 1;
  ModVT::SlotData[ModVT::CurrentSlot].Clear();
  ModVT::SlotHeaders[ModVT::CurrentSlot].clear();
  ModVT::SlotFileSizes[ModVT::CurrentSlot].clear();
  return true;
}

bool frmExamine::WriteFitsFile(const std::string& path) {
  const Integer slot = ModVT::CurrentSlot;
  const Integer typeBefore = ModVT::PixelType;
  auto checked = [this](int item) { return ui_.mnuToolSel[item]->isChecked(); };
  const std::string shown = ShownFile(*this);
  ModVT::PixelType = ModVT::SlotPixelType[slot];
  if (checked(kToolPseudoColor)) {
    platform::Message("A colored image can't be saved in FITS format, so the image will be grayscale.",
                      "FITS Limitation");
    ModVT::PixelType = 1;
  }
  if (checked(kToolRaster)) ModVT::PixelType = 1;
  if (checked(kToolEdge)) ModVT::PixelType = 1;

  // The header values and pixel block of the picture on show (the
  // enlargement, the effect or the slot image): the header's size and the
  // 8-bit data come from them. Nothing is committed before the file is
  // written; a damaged picture or no memory for it leaves everything as it
  // was.
  const std::string& name = ModVT::SlotNames[slot];
  if (ShowIfFailed(ReadShownPicture(shown, name))) {
    ModVT::PixelType = typeBefore;
    return false;
  }
  // 16 bits are offered only when the slot's full-depth data, with the
  // checked tool or the magnification re-applied, gives the picture's
  // size, and the slot holds no processed result the data would not show.
  if (ModVT::PixelType != 1) {
    const SingleArray2D& data = ModVT::SlotData[slot];
    int64_t w = data.width, h = data.height;
    const bool anyTool = checked(kToolNegative) || checked(kToolDeconv) || checked(kToolRotate90) ||
                         checked(kToolRotate180) || checked(kToolFlipVert) || checked(kToolFlipHor);
    if (checked(kToolRotate90)) {
      std::swap(w, h);
    } else if (!anyTool && Magnification > 1) {
      const int64_t m = static_cast<int64_t>(Magnification);
      w *= m;
      h *= m;
    }
    const bool typeHasData =
        ModVT::PixelType == 2 || ModVT::PixelType == 4 || ModVT::PixelType == -4;
    const bool processed = HasProcessedMark(ModVT::SlotNames[slot]);
    if (!typeHasData || data.Empty() || processed || w != static_cast<int64_t>(ModVT::ImageWidth) ||
        h != static_cast<int64_t>(ModVT::ImageHeight))
      ModVT::PixelType = 1;
  }

  {
    frmFITS options(this);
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
      SixteenBitSave();
      ModVT::PixelType = 2;
      platform::SetPointer(platform::Pointer::Hourglass);
    }
  } catch (const std::bad_alloc&) {
    ShowFailure(NoMemoryFailure("save", name, "The file was not written."));
    ModVT::PixelType = typeBefore;
    return false;
  }
  // Header and data into a new file that replaces the chosen one
  // whole, or leaves it as it was.
  const std::string err = WriteFitsFileData(path);
  if (!err.empty()) {
    SaveError(err);
    ModVT::PixelType = typeBefore;
    return false;
  }
  if (!CommitShownImage()) {
    ModVT::PixelType = typeBefore;
    return false;
  }
  StoreSavedSlot(slot);
  return true;
}

bool frmExamine::CommitShownImage() {
  const std::string slotFile = SlotFilePath(ModVT::CurrentSlot);
  if (EffectActive) {
    const std::string effect = EffectFilePath();
    if (!ReplaceFile(effect, slotFile)) {
      SaveError("The image was saved, but the effect on show (" + effect +
                ") could not replace the slot's working copy " + slotFile + ".");
      return false;
    }
    ReadBitmapHeader(slotFile);
  } else if (Magnification > 1) {
    const std::string enlarged = EnlargementFilePath();
    if (!CommitMagnified()) {
      SaveError("The image was saved, but the enlargement on show (" + enlarged +
                ") could not replace the slot's working copy " + slotFile + ".");
      return false;
    }
  }
  return true;
}

void frmExamine::SaveTail() {
  const Integer slot = ModVT::CurrentSlot;
  list_->RenameQuietly(slot, QString::fromStdString(ModVT::CurrentFileTitle));
  ModVT::SlotNames[slot] = ModVT::CurrentFileTitle;
  list_->SetIndexQuietly(slot);
  ShownSlot = slot;
  // The slot's picture from the data just saved.
  if (ModVT::PixelType == 2 && !RefreshDisplayBitmap())
    SaveError("The image was saved, but its picture could not be rebuilt from the saved data; "
              "the picture on show is the 8-bit image.");
  Magnification = 1;
  ClearCheck();
  DisplayImage(slot);
  platform::SetPointer(platform::Pointer::Default);
  FileHandlerEnd();
}

void frmExamine::SixteenBitSave() {
  auto checked = [this](int item) { return ui_.mnuToolSel[item]->isChecked(); };
  RunSixteenBitSave([&] {
    if (checked(kToolNegative))
      Negative16InPlace(ModVT::ImageData);
    else if (checked(kToolDeconv))
      Deconv16();
    else if (checked(kToolRotate90))
      ModVT::ImageData = Rotate90_16(ModVT::ImageData);
    else if (checked(kToolRotate180))
      Rotate180_16InPlace(ModVT::ImageData);
    else if (checked(kToolFlipVert))
      FlipVert16InPlace(ModVT::ImageData);
    else if (checked(kToolFlipHor))
      FlipHor16InPlace(ModVT::ImageData);
    else if (Magnification > 1)
      ModVT::ImageData = Magnify16(ModVT::ImageData, static_cast<int>(Magnification), magModeShown_);
  });
}

void frmExamine::Deconv16() {
  // The progress window, shown modeless for the run. The user may close
  // it; the passes then go on without a progress display.
  auto* shown = new frmSave16;
  save16_ = shown;
  // Kept above this window without being its child, so that locking this
  // window leaves it live.
  shown->winId();
  if (shown->windowHandle() && windowHandle()) shown->windowHandle()->setTransientParent(windowHandle());
  shown->show();
  struct CloseAtEnd {
    QPointer<QWidget>& window;
    ~CloseAtEnd() {
      if (window) window->close();
      window = nullptr;
      platform::SetPointer(platform::Pointer::Default);
    }
  } closeAtEnd{save16_};
  // The run yields to the event loop while the data block is half built:
  // no input may reach this window until it ends.
  WindowInputLock lock(this);

  const DeconvParams params = DeconvParams::SixteenBit(
      ModVT::DeconvRadius, ModVT::DeconvMode == 0 ? DeconvRule::DeepSky : DeconvRule::Standard);
  DeconvCallbacks cb;
  cb.passStart = [this](Integer pass) {
    platform::Yield();
    if (frmSave16* f = Save16Window()) {
      f->ui().ProgressBar1->setValue(0);
      f->ui().Label2->setText(QString::fromStdString(DeconvIterationText(pass)));
    }
  };
  cb.progress = [this](Long row, Long rowCount) {
    if (frmSave16* f = Save16Window()) f->ui().ProgressBar1->setValue(DeconvProgressPercent(row, rowCount));
  };
  // Once a row: the platform may let the events run less often than that.
  cb.yield = [] { platform::YieldInLoop(); };
  cb.passReport = [this](Integer, Single percent) {
    if (frmSave16* f = Save16Window()) f->ui().Label4->setText(QString::fromStdString(Deconv16ErrorText(percent)));
  };
  cb.cancelled = [] { return false; };  // this run cannot be cancelled
  // W and H are those of the data, which the save made sure the picture's
  // header values agree with.
  Deconvolve(ModVT::ImageData.values.data(), ModVT::ImageData.width, ModVT::ImageData.height,
             params, cb);
}

}  // namespace vt
