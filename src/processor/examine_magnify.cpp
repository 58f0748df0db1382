// Magnification steps of the image processor.
//
// Each step rebuilds the enlargement from the slot's working bitmap (the
// image as committed, without any toggled effect) and shows it from
// "expand.bmp"; from then on the pixel block and its header values are the
// enlargement's. A step is refused before anything changes, so what is shown
// and what the header values and the pixel block describe always agree.
#include <QLineEdit>

#include "app/picture_box.h"
#include "core/ModVT.h"
#include "core/slots.h"
#include "core/workfiles.h"
#include "core/image_files.h"
#include "core/effect_state.h"
#include "formats/effect_files.h"
#include "formats/working_bitmap.h"
#include "platform/platform.h"
#include "processor/examine_workfile.h"
#include "processor/frmExamine.h"
#include "processor/ops/magnify.h"

namespace vt {

namespace {
QString Whole(Single v) { return QString::number(static_cast<long long>(v)); }
}  // namespace

bool frmExamine::EnlargementAllowed(Single factor) {
  const examine_detail::WorkingBitmapPeek slot =
      examine_detail::PeekWorkingBitmap(SlotFilePath(ModVT::CurrentSlot));
  if (!slot.readable) {
    platform::SetPointer(platform::Pointer::Default);
    platform::Message("The working image of this slot could not be read. The magnification is "
                      "not changed.",
                      "FILE OPEN ERROR");
    return false;
  }
  if (!EnlargementFits(slot.width, slot.height, static_cast<double>(factor))) {
    platform::SetPointer(platform::Pointer::Default);
    platform::Message("The enlarged image must be less than 10 MB.", "MAXIMUM SIZE LIMIT");
    return false;
  }
  return true;
}

void frmExamine::ReSizeImage() {
  platform::SetPointer(platform::Pointer::Hourglass);
  // Refused before the header values change, so they keep
  // describing the picture on show.
  if (!EnlargementAllowed(Magnification)) {
    Magnification -= 1;
    return;
  }
  const std::string slot = SlotFilePath(ModVT::CurrentSlot);
  const std::string expand = EnlargementFilePath();
  ReadBitmapHeader(slot);
  ReadWorkingPixels(slot);
  DeleteFile(expand);
  magModeShown_ = ModVT::MagMode;
  // The enlargement is written over the window's own work bytes, so their
  // storage is reused rather than a fresh block cleared on one thread.
  PixelBlock big;
  big.bytes = std::move(WorkBytes);
  ::vt::ReSizeImageInto(BlockFromState(), static_cast<int>(Magnification), magModeShown_, big);
  // An enlargement that cannot be written or shown is reported and
  // the slot is shown 1:1 again, rather than leaving a view that its header
  // values and pixel block do not describe.
  TemplateStatus status = TemplateStatus::Ok;
  bool written = WriteEnlargement(big, &status);
  bool shown = written && ReadBitmapHeader(expand) &&
               ui_.picMark->LoadPicture(QString::fromStdString(expand));
  if (!shown) {
    DeleteFile(expand);
    Magnification = 1;
    ShowSlotFile();
    // The work bytes held the enlargement; they describe the slot on show again.
    WorkBytes = ModVT::PixelBytes;
    platform::SetPointer(platform::Pointer::Default);
    if (status != TemplateStatus::Ok)
      platform::Message(std::string("The bitmap template \"") + kGreyTemplateName +
                            "\" beside the program is missing or "
                            "damaged. The image is shown without magnification.",
                        "FILE OPEN ERROR");
    else
      platform::Message(std::string("The enlarged image \"") + kEnlargementFile + "\" could not be " +
                            std::string(written ? "read back for display" : "written") +
                            ". The image is shown without magnification.",
                        written ? "FILE OPEN ERROR" : "DATA SAVE ERROR");
    return;
  }
  SizeCheck();
  WorkBytes = std::move(big.bytes);
  ModVT::PixelBytes = WorkBytes;
  ui_.txbWidth->setText(Whole(ModVT::ImageWidth));
  ui_.txbHeight->setText(Whole(ModVT::ImageHeight));
  platform::SetPointer(platform::Pointer::Default);
}

bool frmExamine::CommitMagnified() {
  // One atomic rename onto the slot's file, and only when the enlargement is
  // there: a missing "expand.bmp" never costs the slot its image.
  const std::string expand = EnlargementFilePath();
  const std::string slot = SlotFilePath(ModVT::CurrentSlot);
  if (!FileExists(expand) || !ReplaceFile(expand, slot)) return false;
  ReadBitmapHeader(slot);
  MarkSlotProcessed(ModVT::CurrentSlot);
  return true;
}

}  // namespace vt
