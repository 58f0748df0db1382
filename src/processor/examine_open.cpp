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
#include "core/open_image.h"
#include "formats/bitmap_input.h"
#include "formats/fits_input.h"
#include "platform/platform.h"
#include "processor/frmExamine.h"

namespace vt {

// Reads the image before changing the list or the slot count: a negative result ends the open by
// restoring the shown slot, while any other is the slot number AppendOpenedSlot works on.
void frmExamine::OpenImageFile() {
  OpenRoadOptions options;
  options.emptyPixelsAfterFitsHeader = true;
  const int n = ReadImageIntoNewSlot(options);
  if (n < 0) {
    RestoreShownSlot();
    return;
  }
  AppendOpenedSlot(n);
}

// ModVT::CurrentFileTitle must already hold the new image's title, since the list entry and the
// slot name are both taken from it.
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
  // Slots count from 0 and n becomes the last one, so n = 2 gives a count of 3.
  ModVT::OpenImageCount = static_cast<Integer>(n + 1);
  list_->SetIndexQuietly(n);
  ShownSlot = static_cast<Integer>(n);
  DisplayImage(n);
  platform::SetPointer(platform::Pointer::Default);
  ui_.picMark->setCursor(Qt::CrossCursor);
  FileHandlerEnd();
}

}  // namespace vt
