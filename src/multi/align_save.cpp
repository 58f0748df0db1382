// "&Save" of the aligner: each crop in slot order, or the mosaic, written
// as an 8-bit copy of its working bitmap or as an 8- or 16-bit FITS file.
//
// A slot becomes its saved file only once the file is written: a write
// that fails is reported and that slot keeps its mark, its "~" name, its
// hold file and the pending result, and the save ends as on a cancel. No
// slot is added by a save, so ten open images save as well as fewer.
#include <QComboBox>
#include <QPushButton>
#include <new>

#include "app/image_list.h"
#include "app/image_view.h"
#include "core/ModVT.h"
#include "core/fits_save.h"
#include "core/image_files.h"
#include "core/memory_message.h"
#include "core/save_target.h"
#include "core/slots.h"
#include "core/workfiles.h"
#include "dialogs/frmFITS.h"
#include "formats/sixteen_bit_block.h"
#include "multi/frmAlign.h"
#include "multi/multi_frame.h"
#include "multi/ops/mosaic_sources.h"
#include "platform/platform.h"

namespace vt {

namespace {
// The slot the list shows nothing of, so that choosing any slot shows it.
constexpr Integer kNoSlotShown = 10;

// OriginalFilesText names the mosaic's sources only while its file is
// written: it is emptied on every way out of the save.
struct ClearSourceNames {
  ~ClearSourceNames() { ModVT::OriginalFilesText.clear(); }
};

// The image as the list names it: a mosaic not yet saved has no slot name,
// only its entry there.
std::string ListName(const QComboBox* list, int s) {
  const std::string entry = list->itemText(s).toStdString();
  return entry.empty() ? ModVT::SlotNames[s] : entry;
}
}  // namespace

std::optional<SaveTarget> frmAlign::AskAlignSaveTarget() {
  SaveDialogOptions request;
  request.title = "Save Displayed Image As ...";
  // Crop mode gives no extension of its own: the dialog keeps the one it
  // was given last in this window.
  request.defaultExt = AlignMode == 1 ? "fts" : "";
  request.show = [this](const platform::FileDialogRequest& r) { return CMDialog1_.ShowSave(r); };
  std::optional<SaveTarget> target = AskSaveTarget(request);
  if (!target) platform::SetPointer(platform::Pointer::Default);
  return target;
}

void frmAlign::cmdSave_Click() {
  if (ModVT::OpenImageCount <= 0) return;
  if (!frame_->UnsavedResult()) return;
  ClearSourceNames clearAtEnd;
  ModVT::OriginalFilesText.clear();
  const bool completed = AlignMode == 0 ? SaveCrops() : SaveMosaic();
  if (completed) SaveEnd();
  platform::SetPointer(platform::Pointer::Default);
}

bool frmAlign::SaveCrops() {
  Keep16 = false;
  const int count = ModVT::OpenImageCount > kSlotCount ? kSlotCount : ModVT::OpenImageCount;
  for (int n = 0; n < count; ++n) {
    if (!Marked[static_cast<size_t>(n)]) continue;
    ShownSlot = kNoSlotShown;
    list_->Select(n);
    const std::optional<SaveTarget> target = AskAlignSaveTarget();
    if (!target) return false;
    ModVT::CurrentFileTitle = target->title;
    // 16 bits are offered only with the crop's own full-depth data.
    const SingleArray2D& data = CropData[static_cast<size_t>(n)];
    Integer offered = ModVT::SlotPixelType[n];
    if (data.Empty() || data.width != static_cast<Long>(ModVT::ImageWidth) ||
        data.height != static_cast<Long>(ModVT::ImageHeight))
      offered = 1;
    if (!WriteSlotFile(n, *target, offered, &data)) return false;
    // The file is written: the slot is that file now.
    DeleteFile(HoldFilePath(n));
    CropData[static_cast<size_t>(n)] = SingleArray2D{};
    list_->RenameQuietly(n, QString::fromStdString(target->title));
    ModVT::SlotNames[n] = target->title;
    Marked[static_cast<size_t>(n)] = false;
    list_->SetIndexQuietly(n);
    ShownSlot = static_cast<Integer>(n);
    ModVT::CurrentSlot = static_cast<Integer>(n);
    ModVT::CurrentImageName = ui_.Combo1->currentText().toStdString();
    view_->ClearMarks();
  }
  return true;
}

bool frmAlign::SaveMosaic() {
  const int k = ModVT::OpenImageCount - 1;
  if (k < 0 || k >= kSlotCount) return false;
  if (ShownSlot != k) {
    // The pixel block on hand is the mosaic's, and the list says so.
    DisplayImage(k);
    ShownSlot = static_cast<Integer>(k);
    SuppressComboEvents = true;
    list_->SetIndexQuietly(k);
    SuppressComboEvents = false;
  }
  const std::optional<SaveTarget> target = AskAlignSaveTarget();
  if (!target) return false;
  const Integer typeBefore = ModVT::SlotPixelType[k];
  const MosaicSources sources = MosaicSourceInfo(Marked, ModVT::SlotPixelType, ModVT::SlotNames);
  ModVT::OriginalFilesText = sources.originalFilesText;
  ModVT::PixelType = sources.pixelType;
  ModVT::SlotPixelType[k] = sources.pixelType;
  ModVT::CurrentFileTitle = target->title;
  const bool deep = Keep16 && !MosaicData.Empty();
  if (!WriteSlotFile(k, *target, deep ? sources.pixelType : Integer{1}, deep ? &MosaicData : nullptr)) {
    ModVT::SlotPixelType[k] = typeBefore;
    return false;
  }
  list_->RenameQuietly(k, QString::fromStdString(target->title));
  ModVT::SlotNames[k] = target->title;
  Marked[static_cast<size_t>(k)] = false;
  list_->SetIndexQuietly(k);
  if (ModVT::PixelType == 2) {
    ModVT::CurrentSlot = static_cast<Integer>(k);
    if (!RefreshDisplayBitmap())
      ReportSaveError("The mosaic was saved, but its picture could not be rebuilt from the saved "
                      "data; the picture on show is the 8-bit mosaic.");
  }
  DisplayImage(k);
  ShownSlot = static_cast<Integer>(k);
  ModVT::CurrentImageName = target->title;
  MosaicData = SingleArray2D{};
  Keep16 = false;
  return true;
}

bool frmAlign::WriteSlotFile(int s, const SaveTarget& target, Integer offered,
                             const SingleArray2D* data) {
  if (!target.bitmap) return WriteFitsFile(s, target.path, offered, data);
  platform::SetPointer(platform::Pointer::Hourglass);
  if (!CopyBitmapFile(SlotFilePath(s), target.path, ListName(ui_.Combo1, s))) return false;
  // From now on the slot is an 8-bit image: it keeps no full-depth data.
  ModVT::SlotPixelType[s] = 1;
  ModVT::PixelType = 1;
  ModVT::SlotData[s].Clear();
  ModVT::SlotHeaders[s].clear();
  ModVT::SlotFileSizes[s].clear();
  return true;
}

bool frmAlign::WriteFitsFile(int s, const std::string& path, Integer offered,
                             const SingleArray2D* data) {
  // The header's sizes and the 8-bit data come from the slot's own picture,
  // read afresh: a picture that cannot be read writes nothing, rather than
  // the pixel block of the slot shown before under this slot's name.
  const std::string shown = SlotFilePath(s);
  const std::string name = ListName(ui_.Combo1, s);
  if (ShowIfFailed(ReadShownPicture(shown, name))) return false;
  ModVT::PixelType = offered;
  {
    frmFITS options(this);
    platform::Current().RunModal(options);
  }
  platform::SetPointer(platform::Pointer::Hourglass);
  // The cards and the data block are built in memory before anything is
  // written, so running out of memory leaves the chosen file as it was.
  try {
    if (ModVT::PixelType == 2 && data && !data->Empty()) {
      Outcome<SixteenBitBlock> block = MakeSixteenBitBlock(*data, ModVT::SlotPixelType[s]);
      // Its only refusal is a lack of memory for the block.
      if (!block) {
        ShowFailure(NoMemoryFailure("save", name, "The file was not written."));
        return false;
      }
      BuildFitsHeader();
      SixteenBitBlock& b = block.value();
      ModVT::FitsDataBuffer = std::move(b.buffer);
      ModVT::FitsFileSizeText = b.fileSizeText;
      ModVT::ImageData = std::move(b.data);
      ModVT::DataMin = b.min;
      ModVT::DataMax = b.max;
    } else {
      ModVT::PixelType = 1;
      BuildFitsHeader();
      // The slot keeps the values written as its data, not full-depth data
      // the file no longer holds.
      TakeEightBitData();
    }
  } catch (const std::bad_alloc&) {
    ShowFailure(NoMemoryFailure("save", name, "The file was not written."));
    return false;
  }
  const std::string err = WriteFitsFileData(path);
  if (!err.empty()) {
    ReportSaveError(err);
    return false;
  }
  StoreSavedSlot(s);
  return true;
}

void frmAlign::SaveEnd() {
  Marked.fill(false);
  Marks.fill(SlotMark{});
  UnlockAfterResult();
  ModVT::OriginalFilesText.clear();
  ui_.Combo1->setFocus();
  SuppressComboEvents = false;
  platform::SetPointer(platform::Pointer::Default);
}

}  // namespace vt
