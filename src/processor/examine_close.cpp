// File > Close, Print and Exit, and the switch to the other main windows.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollBar>

#include "app/image_list.h"
#include "app/image_view.h"
#include "app/menu_table.h"
#include "app/picture_box.h"
#include "app/print_picture.h"
#include "app/window_registry.h"
#include "core/ModVT.h"
#include "core/slot_close.h"
#include "core/slots.h"
#include "core/workfiles.h"
#include "core/image_files.h"
#include "formats/working_bitmap.h"
#include "platform/platform.h"
#include "processor/frmExamine.h"

namespace vt {

namespace {

void ReportPrintFailure() {
  platform::SetPointer(platform::Pointer::Default);
  platform::Message("The image could not be printed: the printer or its page is not usable.",
                    "PRINT ERROR");
}

}  // namespace

void frmExamine::CloseImage() {
  if (ModVT::OpenImageCount <= 0) return;
  ClearCheck();
  Magnification = 1;
  ClearMark();
  ImageCloser();
  if (ModVT::OpenImageCount == 0) {
    ShowNoImage();
  } else {
    // CloseCurrentSlot has chosen the slot that stays on show.
    ShownSlot = ModVT::CurrentSlot;
    list_->SetIndexQuietly(ModVT::CurrentSlot);
    DisplayImage(ModVT::CurrentSlot);
  }
  // Only the pixel read-outs go: the size read-outs keep their values.
  ui_.txbLum->clear();
  ui_.txbXPos->clear();
  ui_.txbYPos->clear();
  ModVT::CursorX = 0;
  ModVT::CursorY = 0;
  FileHandlerEnd();
}

void frmExamine::ShowNoImage() {
  ui_.picMark->unsetCursor();
  ui_.Picture1->SetBorder(false);
  ui_.picMark->SetBorder(false);
  ui_.Picture1->SetBackground(DarkGrey());
  ui_.picMark->SetBackground(DarkGrey());
  ui_.picMark->ClearPicture();
  // Nothing is left to scroll.
  view_->HideScrollBars();
  EnableImageItems(false);
}

void frmExamine::ImageCloser() {
  if (ModVT::OpenImageCount <= 0 || ModVT::CurrentSlot < 0 ||
      ModVT::CurrentSlot >= ModVT::OpenImageCount)
    return;
  list_->RemoveQuietly(ModVT::CurrentSlot);
  CloseCurrentSlot();
  Magnification = 1;
}

void frmExamine::CommitEdits() {
  if (ModVT::OpenImageCount <= 0 || ModVT::CurrentSlot < 0 ||
      ModVT::CurrentSlot >= ModVT::OpenImageCount)
    return;
  const int s = ModVT::CurrentSlot;
  const std::string slotFile = SlotFilePath(s);
  if (EffectActive) {
    // The effect file replaces the slot's file in one rename; a missing
    // effect file leaves the slot as it was.
    if (ReplaceFile(EffectFilePath(), slotFile)) {
      ReadBitmapHeader(slotFile);
      MarkSlotProcessed(s);
    }
  } else if (Magnification > 1) {
    CommitMagnified();
  }
  // With neither on show the view already shows the slot's own file.
}

void frmExamine::SwitchWindow(int menu, int item) {
  const char* target = menu == 0   ? SwitchTargetOf(FileMenuTable(), item)
                       : menu == 1 ? SwitchTargetOf(ToolMenuTable(), item)
                                   : nullptr;
  // The Tools handler has stored the position for its items already. A
  // target that is not registered makes the item do nothing.
  // A window that shows an image reads the one the commit will make the slot's
  // before anything is committed, so it can refuse and leave this window as
  // it is.
  const std::string image = EffectActive        ? EffectFilePath()
                            : Magnification > 1 ? EnlargementFilePath()
                                                : std::string();
  if (target) SwitchMainWindow(*this, target, menu == 0, [this] { CommitEdits(); }, image);
  FileHandlerEnd();
}

void frmExamine::ExitProgram() {
  ModVT::KeepWorkFiles = false;
  close();
  // The program ends even while a window of the platform (the help viewer)
  // is still open.
  QCoreApplication::quit();
}

void frmExamine::PrintImage() {
  if (ModVT::OpenImageCount <= 0) return;
  // The picture on show: a toggled effect or a magnification prints as
  // displayed. The pixel mark's cross is drawn over the picture, not into
  // it, so it is not printed.
  switch (PrintPictureOnPage(this, ui_.picMark->picture())) {
    case PrintOutcome::Printed:
      // The picture went to the printer only, so the view needs no restoring.
      FileHandlerEnd();
      return;
    case PrintOutcome::Cancelled:
      // A cancelled dialog re-shows the slot and prints nothing.
      RestoreShownSlot();
      return;
    case PrintOutcome::Failed:
      ReportPrintFailure();
      RestoreShownSlot();
      return;
  }
}

}  // namespace vt
