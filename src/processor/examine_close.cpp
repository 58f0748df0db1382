// File > Close, Print and Exit, and the switch to the other main windows.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTransform>

#include "app/picture_box.h"
#include "app/window_registry.h"
#include "core/ModVT.h"
#include "core/print_layout.h"
#include "core/slot_close.h"
#include "core/slots.h"
#include "core/workfiles.h"
#include "core/image_files.h"
#include "formats/working_bitmap.h"
#include "platform/platform.h"
#include "processor/frmExamine.h"

namespace vt {

using namespace ModVT;

namespace {

// The target of a switch: File items 4 to 6, Tools items 18 to 20.
const char* SwitchTarget(int menu, int item) {
  if (menu == 0) {
    switch (item) {
      case 4: return "frmAlign";
      case 5: return "frmCombine";
      case 6: return "frmColor";
      default: return nullptr;
    }
  }
  if (menu == 1) {
    switch (item) {
      case 18: return "frmScale";
      case 19: return "frmFilter";
      case 20: return "frmMask";
      default: return nullptr;
    }
  }
  return nullptr;
}

// Maps the printer's frame (page corners in picture units) onto the
// printer's device pixels.
QTransform PrinterTransform(const PrinterScale& s, double deviceWidth, double deviceHeight) {
  const double sx = deviceWidth / (static_cast<double>(s.x2) - s.x1);
  const double sy = deviceHeight / (static_cast<double>(s.y2) - s.y1);
  return QTransform(sx, 0, 0, sy, -static_cast<double>(s.x1) * sx, -static_cast<double>(s.y1) * sy);
}

void ReportPrintFailure() {
  platform::SetPointer(platform::Pointer::Default);
  platform::Message("The image could not be printed: the printer or its page is not usable.",
                    "PRINT ERROR");
}

}  // namespace

void frmExamine::CloseImage() {
  // 1.
  if (OpenImageCount <= 0) return;
  // 2.
  ClearCheck();
  Magnification = 1;
  ClearMark();
  ImageCloser();
  if (OpenImageCount == 0) {
    // 3. The empty window.
    picMark->unsetCursor();
    Picture1->SetBorder(false);
    picMark->SetBorder(false);
    Picture1->SetBackground(DarkGrey());
    picMark->SetBackground(DarkGrey());
    picMark->ClearPicture();
    // Nothing is left to scroll.
    hsbHor->hide();
    vsbVert->hide();
    mnuFileSel[1]->setEnabled(false);
    mnuFileSel[2]->setEnabled(false);
    mnuFileSel[8]->setEnabled(false);
  } else {
    // 4. The last remaining slot is shown.
    ShownSlot = CurrentSlot;
    SuppressComboEvents = true;
    Combo1->setCurrentIndex(CurrentSlot);
    SuppressComboEvents = false;
    DisplayImage(CurrentSlot);
  }
  // 5. The size read-outs keep their values.
  txbLum->clear();
  txbXPos->clear();
  txbYPos->clear();
  CursorX = 0;
  CursorY = 0;
  // 6.
  FileHandlerEnd();
}

void frmExamine::ImageCloser() {
  if (OpenImageCount <= 0 || CurrentSlot < 0 || CurrentSlot >= OpenImageCount) return;
  SuppressComboEvents = true;
  if (CurrentSlot < Combo1->count()) Combo1->removeItem(CurrentSlot);
  SuppressComboEvents = false;
  CloseCurrentSlot();
  Magnification = 1;
}

void frmExamine::CommitEdits() {
  // 1.
  if (OpenImageCount <= 0 || CurrentSlot < 0 || CurrentSlot >= OpenImageCount) return;
  const int s = CurrentSlot;
  const std::string slotFile = SlotFilePath(s);
  if (EffectActive) {
    // 2. The effect file replaces the slot's file in one rename; a missing
    // effect file leaves the slot as it was.
    if (ReplaceFile(EffectFilePath(), slotFile)) {
      ReadBitmapHeader(slotFile);
      MarkSlotProcessed(s);
    }
  } else if (Magnification > 1) {
    // 3.
    CommitMagnified();
  }
  // 4. Nothing on show: nothing changes.
}

void frmExamine::SwitchWindow(int menu, int item) {
  const char* target = SwitchTarget(menu, item);
  if (!target || !HasWindowFactory(target)) {
    FileHandlerEnd();
    return;
  }
  // 1. The Tools handler has stored the position for its items.
  if (menu == 0) {
    WindowTop = static_cast<Single>(y() * 15);
    WindowLeft = static_cast<Single>(x() * 15);
  }
  // 2.
  CommitEdits();
  // 3. The target places itself and builds its view from the open-image list.
  if (QWidget* next = MakeWindow(target)) next->show();
  // 4. KeepWorkFiles is still set: the slots' working bitmaps stay.
  close();
  // 5.
  FileHandlerEnd();
}

void frmExamine::ExitProgram() {
  KeepWorkFiles = false;
  close();
  // The program ends even while a window of the platform (the help viewer)
  // is still open.
  QCoreApplication::quit();
}

void frmExamine::PrintImage() {
  // 1.
  if (OpenImageCount <= 0) return;
  // 3. A cancelled dialog re-shows the slot and prints nothing.
  QPrinter printer(QPrinter::HighResolution);
  if (!platform::Current().PrinterDialog(printer, this)) {
    RestoreShownSlot();
    return;
  }
  // The picture on show: a toggled effect or a magnification prints as
  // displayed. The pixel mark's cross is drawn over the picture, not into
  // it, so it is not printed.
  const QImage& picture = picMark->picture();
  const double deviceW = printer.width(), deviceH = printer.height();
  const double dpiX = printer.logicalDpiX(), dpiY = printer.logicalDpiY();
  // 4, 5. Laid out from the picture's W x H screen pixels, so an image one
  // row high has a height to divide by.
  std::optional<PrinterScale> scale;
  if (printer.isValid() && deviceW > 0 && deviceH > 0 && dpiX > 0 && dpiY > 0) {
    PrintPage page{static_cast<Single>(deviceW * 1440.0 / dpiX),
                   static_cast<Single>(deviceH * 1440.0 / dpiY)};
    PrintPicture pic;
    pic.scaleWidth = static_cast<Single>(picture.width());
    pic.scaleHeight = static_cast<Single>(picture.height());
    scale = FitToPrinter(page, pic);
  }
  if (!scale) {
    ReportPrintFailure();
    RestoreShownSlot();
    return;
  }
  QPainter painter;
  if (!painter.begin(&printer)) {
    ReportPrintFailure();
    RestoreShownSlot();
    return;
  }
  // The image goes out without lossy compression; a reduced picture is
  // smoothed, one printed 1:1 keeps its pixels sharp.
  painter.setRenderHint(QPainter::LosslessImageRendering);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, PrintScaled);
  painter.setTransform(PrinterTransform(*scale, deviceW, deviceH));
  // 6.
  QRectF target(0, 0, picture.width(), picture.height());
  if (PrintScaled)
    target = QRectF(PrintOffsetX, PrintOffsetY, picture.width() / PrintReduction,
                    picture.height() / PrintReduction);
  painter.drawImage(target, picture);
  // 7.
  if (!painter.end() || printer.printerState() == QPrinter::Error) {
    ReportPrintFailure();
    RestoreShownSlot();
    return;
  }
  // 8. The view's own scale was never changed. 9.
  FileHandlerEnd();
}

}  // namespace vt
