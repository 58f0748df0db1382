// A large picture painted when the system will start no more threads: Qt
// paints it on its pool's threads, which the program started beforehand, so
// the paint ends (a thread Qt could not start would leave it waiting for
// ever). The child is killed by an alarm if it hangs.
#include <QImage>
#include <QPainter>

#include <csignal>
#include <unistd.h>

#include "gui/gui_support.h"
#include "support/low_memory.h"

using vt::test::GuiTest;

class PaintThreads : public GuiTest {};

TEST_F(PaintThreads, ALargePictureIsPaintedShortOfMemory) {
  VT_SKIP_WITHOUT_ADDRESS_LIMITS();
  QImage big(4000, 3000, QImage::Format_Indexed8);
  QImage target(400, 300, QImage::Format_ARGB32_Premultiplied);
  EXPECT_SHORT_OF_MEMORY(
      [&] {
        QList<QRgb> grey;
        for (int i = 0; i < 256; ++i) grey.push_back(qRgb(i, i, i));
        big.setColorTable(grey);
        for (int y = 0; y < big.height(); ++y) std::memset(big.scanLine(y), y % 256, static_cast<size_t>(big.width()));
        target.fill(0);
      },
      int64_t{4} << 20, [&]() -> std::string {
        alarm(20);
        // Converted for the target and scaled down: Qt splits both over its
        // threads for a picture this large.
        QPainter p(&target);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(0, 0, 400, 300), big);
        p.end();
        alarm(0);
        return qGray(target.pixel(200, 150)) == 0 && qGray(target.pixel(200, 299)) == 0 ? "nothing was painted" : "";
      });
}
