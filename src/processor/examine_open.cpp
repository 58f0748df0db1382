// File > Open of the image processor.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>

#include "app/picture_box.h"
#include "app/picture_file.h"
#include "core/memory_message.h"
#include "core/slot_close.h"
#include "app/image_list.h"
#include "core/ModVT.h"
#include "core/file_types.h"
#include "core/slots.h"
#include "core/workfiles.h"
#include "core/image_files.h"
#include "core/open_image.h"
#include "formats/bitmap_input.h"
#include "formats/fits_input.h"
#include "platform/platform.h"
#include "processor/frmExamine.h"

namespace vt {

void frmExamine::OpenImageFile() {
  OpenRoadOptions options;
  options.emptyPixelsAfterFitsHeader = true;
  std::optional<OpenedImageState> before;
  const int n = ReadImageIntoNewSlot(options, &before);
  if (n < 0) {
    RestoreShownSlot();
    return;
  }
  const int shownBefore = ShownSlot;
  if (!AppendOpenedSlot(n)) {
    // Not shown for want of memory: the open is taken back whole.
    list_->RemoveQuietly(n);
    CloseSlotAmong(n, n + 1);
    ModVT::OpenImageCount = static_cast<Integer>(n);
    before->GiveBack();
    TakeBackOpenedSlot(n, shownBefore);
  }
}

bool frmExamine::AppendOpenedSlot(int n) {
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
  // An image there is no memory to show is not kept open blank. The picture's
  // refusal has said so; a pixel block refused alone is said here.
  const std::optional<Failure>& picture = ui_.picMark->loadFailure();
  const bool noPicture = picture && ShortOfMemory(*picture);
  const bool noBlock = ModVT::PixelBytes.empty() && ModVT::PixelDataSize > 0;
  if (noPicture || noBlock) {
    if (!noPicture)
      ShowFailure(NoMemoryFailure("show", ModVT::SlotNames[n], "The open images are left as they were."));
    return false;
  }
  platform::SetPointer(platform::Pointer::Default);
  ui_.picMark->setCursor(Qt::CrossCursor);
  FileHandlerEnd();
  return true;
}

void frmExamine::TakeBackOpenedSlot(int n, int shownBefore) {
  if (n == 0) {
    ShowNoImage();
  } else {
    ModVT::CurrentSlot = static_cast<Integer>(shownBefore);
    ShownSlot = static_cast<Integer>(shownBefore);
    list_->SetIndexQuietly(shownBefore);
    DisplayImage(shownBefore);
  }
  platform::SetPointer(platform::Pointer::Default);
  FileHandlerEnd();
}

}  // namespace vt
