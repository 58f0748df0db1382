// File > Open of the image processor.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>

#include "app/picture_box.h"
#include "app/image_list.h"
#include "core/ModVT.h"
#include "core/file_types.h"
#include "core/slots.h"
#include "core/workfiles.h"
#include "core/image_files.h"
#include "formats/bitmap_input.h"
#include "formats/fits_input.h"
#include "platform/platform.h"
#include "processor/frmExamine.h"

namespace vt {

void frmExamine::OpenImageFile() {
  if (ModVT::OpenImageCount >= 10) {
    platform::Message("Only 10 files may be open at once.", "FILE LIMIT");
    RestoreShownSlot();
    return;
  }
  ModVT::OpenFailed = false;
  // Linux filters are case-sensitive: the upper-case patterns are offered too.
  platform::FileDialogRequest request;
  request.title = "File to View";
  request.filters = {{"Bitmaps (*.bmp)", {"*.bmp", "*.BMP"}},
                     {" FITS ( *.fit )( *.fts )( *.ftz )",
                      {"*.fit", "*.fts", "*.ftz", "*.FIT", "*.FTS", "*.FTZ"}}};
  request.filterIndex = ModVT::FileTypeIndex;
  request.initialDir = ModVT::DefaultDir;
  request.fileMustExist = true;
  platform::FileDialogResult chosen = platform::Current().OpenFileDialog(request);
  if (chosen.error == platform::kCancelError) {
    RestoreShownSlot();
    return;
  }
  if (chosen.error != 0) {
    platform::SetPointer(platform::Pointer::Default);
    platform::Message("Error Number " + std::to_string(chosen.error), "FILE OPEN ERROR");
    RestoreShownSlot();
    return;
  }
  ModVT::CurrentFileTitle = chosen.title;
  ModVT::DefaultDir = chosen.folder;
  ModVT::OpenFilePath = chosen.path;
  // A reader never creates a file: a name typed into the dialog that does
  // not exist is refused before any reader runs.
  if (!FileExists(ModVT::OpenFilePath)) {
    platform::SetPointer(platform::Pointer::Default);
    platform::Message("The file " + ModVT::OpenFilePath + " does not exist.", "FILE OPEN ERROR");
    RestoreShownSlot();
    return;
  }
  const std::string ext = LastThree(ModVT::CurrentFileTitle);
  const int n = ModVT::OpenImageCount;
  if (IsBitmapExtension(ext)) {
    const std::vector<Failure> refused = CheckBitmapFormat(ModVT::OpenFilePath);
    ShowFailures(refused);
    if (!refused.empty()) {
      RestoreShownSlot();
      return;
    }
    ShowIfFailed(OpenBitmap(ModVT::OpenFilePath));
    if (ModVT::OpenFailed) {
      RestoreShownSlot();
      return;
    }
  } else if (IsFitsExtension(ext)) {
    ShowIfFailed(ReadFitsHeader(ModVT::OpenFilePath));
    if (!ModVT::FitsHeaderValid) {
      RestoreShownSlot();
      return;
    }
    ModVT::PixelBytes.assign(1, 0);
    platform::SetPointer(platform::Pointer::Hourglass);
    ShowIfFailed(ReadFitsData(ModVT::OpenFilePath));
    if (ModVT::OpenFailed) {
      RestoreShownSlot();
      return;
    }
    ShowIfFailed(MakeDisplayBitmap());
    if (ModVT::OpenFailed) {
      RestoreShownSlot();
      return;
    }
    // Without the slot's copy of the data the image cannot be kept.
    if (!StoreSlot(n)) {
      platform::SetPointer(platform::Pointer::Default);
      platform::Message("There is not enough memory to open this image. Display cancelled.",
                        "FILE OPEN ERROR");
      RestoreShownSlot();
      return;
    }
  } else {
    platform::SetPointer(platform::Pointer::Default);
    platform::Message("File extension must be '.bmp', '.fit', '.fts' or '.ftz'.",
                      "UNRECOGNISED FILE EXTENSION ");
    RestoreShownSlot();
    return;
  }
  AppendOpenedSlot(n);
}

void frmExamine::AppendOpenedSlot(int n) {
  ClearCheck();
  Magnification = 1;
  EnableImageItems(true);
  ui_.Picture1->SetBackground(MenuColour());
  ui_.picMark->SetBackground(LightGrey());
  ClearReadouts();
  // The list and SlotNames stay parallel.
  list_->InsertQuietly(n, QString::fromStdString(ModVT::CurrentFileTitle));
  ModVT::SlotNames[n] = ModVT::CurrentFileTitle;
  ModVT::OpenImageCount = static_cast<Integer>(n + 1);
  list_->SetIndexQuietly(n);
  ShownSlot = static_cast<Integer>(n);
  DisplayImage(n);
  platform::SetPointer(platform::Pointer::Default);
  ui_.picMark->setCursor(Qt::CrossCursor);
  FileHandlerEnd();
}

}  // namespace vt
