// Magnification steps of the image processor.
//
// Each step rebuilds the enlargement from the slot's working bitmap (the
// image as committed, without any toggled effect) and shows it from
// "expand.bmp"; from then on the pixel block and its header values are the
// enlargement's. A step is refused before anything changes, so what is shown
// and what the header values and the pixel block describe always agree.
#include <QLineEdit>

#include "app/picture_box.h"
#include "app/picture_file.h"
#include "core/ModVT.h"
#include "core/slots.h"
#include "core/workfiles.h"
#include "core/image_files.h"
#include "core/effect_state.h"
#include "formats/effect_files.h"
#include "formats/working_bitmap.h"
#include "platform/platform.h"
#include "processor/examine_stage.h"
#include "processor/examine_workfile.h"
#include "processor/frmExamine.h"
#include "processor/ops/magnify.h"

namespace vt {

namespace {
QString Whole(Single v) { return QString::number(static_cast<long long>(v)); }

constexpr const char* kUnreadable =
    "The working image of this slot could not be read. The magnification is not changed.";
}  // namespace

bool frmExamine::EnlargementAllowed(Single factor) {
  const examine_detail::WorkingBitmapPeek slot =
      examine_detail::PeekWorkingBitmap(SlotFilePath(ModVT::CurrentSlot));
  if (!slot.readable) {
    platform::SetPointer(platform::Pointer::Default);
    platform::Message(kUnreadable, "FILE OPEN ERROR");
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
  const char* doing = "change the magnification of";
  const std::string slot = SlotFilePath(ModVT::CurrentSlot);
  const std::string expand = EnlargementFilePath();
  const int mode = ModVT::MagMode;
  // The enlargement is made in full, its file under a staging name and its
  // picture, before it replaces what is shown: without the memory for any
  // of it the step is refused and the view stays as it was.
  Outcome<PixelBlock> big = [&]() -> Outcome<PixelBlock> {
    Outcome<PixelBlock> source = examine_detail::ReadBlockOf(slot, doing, kUnreadable);
    if (!source) return source;
    return examine_detail::Computed(
        [&] {
          // Written over the window's own work bytes, so their storage is
          // reused rather than a fresh block cleared on one thread.
          PixelBlock out;
          out.bytes = std::move(WorkBytes);
          ::vt::ReSizeImageInto(source.value(), static_cast<int>(Magnification), mode, out);
          return out;
        },
        doing);
  }();
  if (!big) {
    if (ShortOfMemory(big.failure())) return RefuseForMemory(big.failure());
    return EnlargementFailed(false, TemplateStatus::Ok, big.failure().text, big.failure().caption);
  }
  const std::string staged = examine_detail::StagingPath(kEnlargementFile);
  TemplateStatus status = TemplateStatus::Ok;
  if (!WriteNewWorkingBitmap(staged, ModVT::AppPath, big.value(), &status) ||
      !FileExists(staged)) {
    DeleteFile(staged);
    return EnlargementFailed(false, status);
  }
  Outcome<QImage> picture = examine_detail::PictureOf(staged, doing, "");
  if (!picture) {
    DeleteFile(staged);
    if (ShortOfMemory(picture.failure())) return RefuseForMemory(picture.failure());
    return EnlargementFailed(true, status);
  }
  if (!ReplaceFile(staged, expand)) {
    DeleteFile(staged);
    return EnlargementFailed(false, status);
  }
  ReadBitmapHeader(expand);
  magModeShown_ = static_cast<Integer>(mode);
  ui_.picMark->SetPicture(picture.value());
  SizeCheck();
  ModVT::PixelBytes = big.value().bytes;
  WorkBytes = std::move(big.value().bytes);
  ui_.txbWidth->setText(Whole(ModVT::ImageWidth));
  ui_.txbHeight->setText(Whole(ModVT::ImageHeight));
  platform::SetPointer(platform::Pointer::Default);
}

void frmExamine::EnlargementFailed(bool written, TemplateStatus status, const std::string& text,
                                   const std::string& caption) {
  // An enlargement that cannot be made, written or shown is reported and the
  // slot is shown 1:1 again, rather than leaving a view that its header
  // values and pixel block do not describe.
  DeleteFile(EnlargementFilePath());
  Magnification = 1;
  ShowSlotFile();
  platform::SetPointer(platform::Pointer::Default);
  if (!text.empty())
    platform::Message(text, caption);
  else if (status != TemplateStatus::Ok)
    platform::Message(std::string("The bitmap template \"") + kGreyTemplateName +
                          "\" beside the program is missing or "
                          "damaged. The image is shown without magnification.",
                      "FILE OPEN ERROR");
  else
    platform::Message(std::string("The enlarged image \"") + kEnlargementFile + "\" could not be " +
                          std::string(written ? "read back for display" : "written") +
                          ". The image is shown without magnification.",
                      written ? "FILE OPEN ERROR" : "DATA SAVE ERROR");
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
