#include "app/print_picture.h"

#include <QPainter>
#include <QPrinter>
#include <QTransform>
#include <optional>

#include "core/ModVT.h"
#include "core/print_layout.h"
#include "platform/platform.h"

namespace vt {

namespace {

// Maps the printer's frame (page corners in picture units) onto the
// printer's device pixels.
QTransform PrinterTransform(const PrinterScale& s, double deviceWidth, double deviceHeight) {
  const double sx = deviceWidth / (static_cast<double>(s.x2) - s.x1);
  const double sy = deviceHeight / (static_cast<double>(s.y2) - s.y1);
  return QTransform(sx, 0, 0, sy, -static_cast<double>(s.x1) * sx, -static_cast<double>(s.y1) * sy);
}

}  // namespace

PrintOutcome PrintPictureOnPage(QWidget* owner, const QImage& picture) {
  QPrinter printer(QPrinter::HighResolution);
  if (!platform::Current().PrinterDialog(printer, owner)) return PrintOutcome::Cancelled;
  const double deviceW = printer.width(), deviceH = printer.height();
  const double dpiX = printer.logicalDpiX(), dpiY = printer.logicalDpiY();
  // Laid out from the picture's W x H screen pixels, so an image one row
  // high has a height to divide by.
  std::optional<PrinterScale> scale;
  if (!picture.isNull() && printer.isValid() && deviceW > 0 && deviceH > 0 && dpiX > 0 &&
      dpiY > 0) {
    PrintPage page{static_cast<Single>(deviceW * 1440.0 / dpiX),
                   static_cast<Single>(deviceH * 1440.0 / dpiY)};
    PrintPicture pic;
    pic.scaleWidth = static_cast<Single>(picture.width());
    pic.scaleHeight = static_cast<Single>(picture.height());
    scale = FitToPrinter(page, pic);
  }
  if (!scale) return PrintOutcome::Failed;
  QPainter painter;
  if (!painter.begin(&printer)) return PrintOutcome::Failed;
  // The image goes out without lossy compression; a reduced picture is
  // smoothed, one printed 1:1 keeps its pixels sharp.
  painter.setRenderHint(QPainter::LosslessImageRendering);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, ModVT::PrintScaled);
  painter.setTransform(PrinterTransform(*scale, deviceW, deviceH));
  QRectF target(0, 0, picture.width(), picture.height());
  if (ModVT::PrintScaled)
    target =
        QRectF(ModVT::PrintOffsetX, ModVT::PrintOffsetY, picture.width() / ModVT::PrintReduction,
               picture.height() / ModVT::PrintReduction);
  painter.drawImage(target, picture);
  if (!painter.end() || printer.printerState() == QPrinter::Error) return PrintOutcome::Failed;
  return PrintOutcome::Printed;
}

}  // namespace vt
