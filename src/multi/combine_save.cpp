// "&Save" of the combiner: the pending combined image into a bitmap or an 8-
// or 16-bit FITS file, then into a new slot under the file's title; in
// Stacker mode the two sources are closed, so the next image stacks onto
// the result.
//
// Nothing is committed before every file is written: the new slot's working
// bitmap is a copy of "temp.bmp" made first, and a failed write removes it
// again and leaves the result pending, the sources open, the names as they
// were and an existing file of the chosen name untouched.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <new>

#include "app/busy_scope.h"
#include "app/image_list.h"
#include "core/ModVT.h"
#include "core/combine_slots.h"
#include "core/fits_save.h"
#include "core/image_files.h"
#include "core/memory_message.h"
#include "core/save_target.h"
#include "core/slots.h"
#include "core/workfiles.h"
#include "dialogs/frmFITS.h"
#include "formats/file_io.h"
#include "formats/working_bitmap.h"
#include "multi/frmCombine.h"
#include "multi/multi_frame.h"
#include "multi/ops/combine16.h"
#include "platform/platform.h"

namespace vt {

namespace {

bool DeepType(Integer t) { return t == 2 || t == 4 || t == -4; }

// Empties OriginalFilesText on every way out of the save, so that a FITS
// file saved next in another window names its own source.
struct ClearOriginalFiles {
  ~ClearOriginalFiles() { ModVT::OriginalFilesText.clear(); }
};

}  // namespace

void frmCombine::SourcesAfterClose(int closed) {
  for (Integer* s : {&Source1Index, &Source2Index}) {
    if (*s == closed)
      *s = -1;
    else if (*s > closed)
      --*s;
  }
}

bool frmCombine::SixteenBitsOffered() const {
  if (Source1Index < 0 || Source2Index < 0) return false;
  const Integer t1 = ModVT::SlotPixelType[static_cast<size_t>(Source1Index)];
  const Integer t2 = ModVT::SlotPixelType[static_cast<size_t>(Source2Index)];
  if (!DeepType(t1) || !DeepType(t2)) return false;
  if (CombineMode == 1 && t1 != t2) return false;
  // The data must be the picture's: a slot whose working bitmap changed
  // size (enlarged in the image processor) keeps its old data.
  for (Integer s : {Source1Index, Source2Index}) {
    const SingleArray2D& data = ModVT::SlotData[static_cast<size_t>(s)];
    const BitmapHeader h = ReadBitmapHeaderOf(SlotFilePath(s));
    if (!h.ok() || data.Empty() || data.width != h.width || data.height != h.height ||
        data.width != static_cast<int64_t>(ModVT::ImageWidth) ||
        data.height != static_cast<int64_t>(ModVT::ImageHeight) ||
        static_cast<int64_t>(data.values.size()) < int64_t{data.width} * data.height)
      return false;
  }
  return true;
}

bool frmCombine::SixteenBitSave() {
  platform::SetPointer(platform::Pointer::Hourglass);
  // Each source by its own type, minimum and maximum.
  return CombineSlotsSixteenBit(
      Source1Index, Source2Index,
      [this](const SingleArray2D& a, const SingleArray2D& b, SingleArray2D& out) {
        return !Combine16Into(a, b, kept_.method, kept_.m1, kept_.m2, out);
      });
}

void frmCombine::cmdSave_Click() {
  ClearOriginalFiles clearAtEnd;
  ModVT::OriginalFilesText.clear();
  if (!frame_->UnsavedResult()) return;
  // The new image needs the free slot before any source is closed.
  if (ModVT::OpenImageCount > 9) {
    platform::Message(
        "Only 10 files may be open at once.\r"
        "A file must be closed before the combined image can be saved.",
        "FILE LIMIT");
    platform::SetPointer(platform::Pointer::Default);
    ui_.mnuFileSel[1]->setEnabled(true);
    return;
  }
  SaveDialogOptions dialog;
  dialog.title = CombineMode == 0 ? "Save Combined Image As..." : "Save As";
  // None of its own: the window's dialog keeps the one it was given last.
  dialog.defaultExt.clear();
  dialog.show = [this](const platform::FileDialogRequest& r) { return CMDialog1_.ShowSave(r); };
  const std::optional<SaveTarget> target = AskSaveTarget(dialog);
  if (!target) {
    platform::SetPointer(platform::Pointer::Default);
    return;
  }
  ModVT::CurrentFileTitle = target->title;
  const int k = ModVT::OpenImageCount;

  // The combined image on show, at its size, whatever a close since the
  // Combine has loaded into the pixel block.
  // It has no name in the list yet: it is named by the title it is saved
  // as, which becomes that name.
  const std::string result = ResultFilePath();
  const std::string& name = target->title;
  if (ShowIfFailed(ReadShownPicture(result, name))) return;
  platform::SetPointer(platform::Pointer::Hourglass);
  const std::string slotFile = SlotFilePath(k);
  bool copied = false;
  try {
    copied = CopyFile(result, slotFile);
  } catch (const std::bad_alloc&) {
    DeleteFile(slotFile);
    ShowFailure(NoMemoryFailure("save", name, "The file was not written."));
    return;
  }
  if (!copied) {
    DeleteFile(slotFile);
    ReportSaveError("The combined image could not be copied to " + slotFile + ", so " +
                    target->path + " was not written.");
    return;
  }
  bool written = false;
  if (target->bitmap) {
    written = CopyBitmapFile(result, target->path, name);
    if (written) {
      ModVT::PixelType = 1;
      ModVT::SlotPixelType[static_cast<size_t>(k)] = 1;
      ModVT::SlotData[static_cast<size_t>(k)].Clear();
      ModVT::SlotHeaders[static_cast<size_t>(k)].clear();
      ModVT::SlotFileSizes[static_cast<size_t>(k)].clear();
    }
  } else {
    written = WriteFitsFile(target->path, k);
  }
  if (!written) {
    DeleteFile(slotFile);
    platform::SetPointer(platform::Pointer::Default);
    return;
  }
  AddNewSlot(k, target->title);
}

bool frmCombine::WriteFitsFile(const std::string& path, int k) {
  // The title it is saved as, which becomes its name in the list.
  const std::string name = ModVT::CurrentFileTitle;
  const Integer typeBefore = ModVT::PixelType;
  const bool sixteen = SixteenBitsOffered();
  if (!sixteen)
    ModVT::PixelType = 1;
  else if (CombineMode == 0)
    ModVT::PixelType = 2;
  else
    ModVT::PixelType = ModVT::SlotPixelType[static_cast<size_t>(Source1Index)];
  {
    frmFITS options(this);
    platform::Current().RunModal(options);
  }
  platform::SetPointer(platform::Pointer::Hourglass);
  ModVT::OriginalFilesText = kept_.name1 + ",  " + kept_.name2;
  auto fail = [typeBefore](const std::string& text) {
    ReportSaveError(text);
    ModVT::PixelType = typeBefore;
    return false;
  };
  // Cards and data are built in memory before anything is written, so
  // running out of memory leaves the chosen file as it was.
  try {
    BuildFitsHeader();
    if (ModVT::PixelType == 1) {
      // The new slot keeps the 8-bit values written as its data.
      TakeEightBitData();
    } else {
      // frmFITS offers 16 bits only where they were given.
      if (!sixteen || !SixteenBitSave())
        return fail("The full-depth data of the two images could not be combined, so " + path +
                    " was not written.");
      ModVT::PixelType = 2;
      platform::SetPointer(platform::Pointer::Hourglass);
    }
  } catch (const std::bad_alloc&) {
    ShowFailure(NoMemoryFailure("save", name, "The file was not written."));
    ModVT::PixelType = typeBefore;
    return false;
  }
  const std::string err = WriteFitsFileData(path);
  if (!err.empty()) return fail(err);
  StoreSavedSlot(k);
  return true;
}

void frmCombine::AddNewSlot(int k, const std::string& title) {
  const QString name = QString::fromStdString(title);
  ModVT::SlotNames[static_cast<size_t>(k)] = title;
  // Slot k's working bitmap holds the result already.
  DeleteFile(ResultFilePath());
  if (ModVT::PixelType == 2) {
    ModVT::CurrentSlot = static_cast<Integer>(k);
    if (!RefreshDisplayBitmap())
      ReportSaveError("The image was saved, but its picture could not be rebuilt from the saved "
                      "data; the picture on show is the 8-bit image.");
  }
  list1_->InsertQuietly(k, name);
  list2_->InsertQuietly(k, name);

  if (CombineMode == 0) {
    // The higher slot first, so the lower keeps its number; one slot once.
    std::vector<Integer> closes;
    const Integer hi = std::max(Source1Index, Source2Index);
    const Integer lo = std::min(Source1Index, Source2Index);
    if (hi >= 0) closes.push_back(hi);
    if (lo >= 0 && lo != hi) closes.push_back(lo);
    for (Integer s : closes) {
      ModVT::CurrentSlot = s;
      ModVT::CurrentImageName = ModVT::SlotNames[static_cast<size_t>(s)];
      ImageCloserStackMode();
    }
  }
  ui_.Image3->clear();
  ui_.Image3->resize(300, 225);
  if (CombineMode == 0) {
    // The new slot is not counted yet: nothing may reach the window.
    BusyScope busy(this, platform::Pointer::Hourglass);
    platform::Yield();
  }

  ModVT::OpenImageCount = static_cast<Integer>(ModVT::OpenImageCount + 1);
  const int last = ModVT::OpenImageCount - 1;
  Selected1 = 10;
  Selected2 = 10;
  list1_->Select(last);
  list2_->Select(last);
  const QString shown = QString::fromStdString(ModVT::SlotNames[static_cast<size_t>(last)]);
  ui_.Label1->setText("Image #1: " + shown);
  ui_.Label2->setText("Image #2: " + shown);
  ShowResultState(false);
  ui_.cmdCombine->setEnabled(true);
  ModVT::OriginalFilesText.clear();
  SuppressComboEvents = false;
  ui_.Combo1->setFocus();
  platform::SetPointer(platform::Pointer::Default);
}

}  // namespace vt
