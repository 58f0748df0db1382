/*
 * Runs a borderless splash window that stays on top for at least 1.5 seconds, then emits timeUp
 * and closes itself. The constructor starts both an elapsed clock and a timer; Timer1_Timer checks
 * the clock and runs the timer again if it fired early. EmblemPixmap paints the picture in code,
 * so no image file is needed.
 */
#include "dialogs/frmVTSplash.h"

#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>
#include <QTimer>

namespace vt {

// Every measure is a fraction of size, so the drawing scales. For 64 the glow has radius 28.8, the
// cross lines run from 11.52 to 52.48 with a width of 2, and each star has radius 1.6.
QPixmap EmblemPixmap(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::black);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient g(size * 0.5, size * 0.5, size * 0.45);
  g.setColorAt(0, QColor(255, 255, 230));
  g.setColorAt(0.15, QColor(255, 220, 150));
  g.setColorAt(0.5, QColor(80, 60, 140, 120));
  g.setColorAt(1, QColor(0, 0, 0, 0));
  p.setBrush(g);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(size * 0.5, size * 0.5), size * 0.45, size * 0.45);
  p.setPen(QPen(QColor(255, 255, 240), size / 32.0));
  p.drawLine(QPointF(size * 0.5, size * 0.18), QPointF(size * 0.5, size * 0.82));
  p.drawLine(QPointF(size * 0.18, size * 0.5), QPointF(size * 0.82, size * 0.5));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  const double stars[][2] = {{0.12, 0.2}, {0.85, 0.15}, {0.78, 0.8}, {0.2, 0.85}, {0.9, 0.55}};
  for (auto& s : stars) p.drawEllipse(QPointF(size * s[0], size * s[1]), size / 40.0, size / 40.0);
  return pm;
}

frmVTSplash::frmVTSplash(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  // The window deletes itself on closing, so it must be created with new and not be used
  // afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName("frmVTSplash");
  setFixedSize(4620 / 15, 2340 / 15);
  QPalette pal = palette();
  // Read before WindowText is overwritten below: the old text colour becomes the background.
  QColor back = pal.color(QPalette::WindowText);
  QColor fore = pal.color(QPalette::HighlightedText);
  pal.setColor(QPalette::Window, back);
  pal.setColor(QPalette::WindowText, fore);
  setPalette(pal);
  setAutoFillBackground(true);

  QFont big("Broadway BT");
  big.setPointSizeF(20.25);
  big.setBold(true);
  ui_.Label1 = new QLabel("Vorell Tandry ", this);
  ui_.Label1->setFont(big);
  ui_.Label1->setAlignment(Qt::AlignCenter);
  ui_.Label1->setGeometry(480 / 15, 120 / 15, 3765 / 15, 495 / 15);

  QFont small("Broadway BT");
  small.setPointSizeF(15.75);
  small.setBold(true);
  ui_.Label2 = new QLabel(QString("Version %1").arg(TANDRY_VERSION), this);
  ui_.Label2->setFont(small);
  ui_.Label2->setAlignment(Qt::AlignCenter);
  ui_.Label2->setGeometry(870 / 15, 840 / 15, 2895 / 15, 375 / 15);

  ui_.Image1 = new QLabel(this);
  ui_.Image1->setGeometry(1800 / 15, 1320 / 15, 64, 64);
  ui_.Image1->setPixmap(EmblemPixmap(64));

  // On creation the splash places itself at (2000, 2000) twips.
  move(2000 / 15, 2000 / 15);
  ui_.Timer1 = new QTimer(this);
  ui_.Timer1->setInterval(1500);
  // A coarse timer may fire up to 5% early; the image processor must not
  // appear before 1.5 s have passed.
  ui_.Timer1->setTimerType(Qt::PreciseTimer);
  loaded_.start();
  connect(ui_.Timer1, &QTimer::timeout, this, &frmVTSplash::Timer1_Timer);
  ui_.Timer1->start();
}

void frmVTSplash::Timer1_Timer() {
  // If 1497 ms have passed, left is 3 and the timer runs for 3 ms more.
  qint64 left = 1500 - loaded_.elapsed();
  if (left > 0) {
    ui_.Timer1->start(static_cast<int>(left));
    return;
  }
  // Stopped before the signal, so a receiver that runs an event loop cannot bring on a second
  // timeUp.
  ui_.Timer1->stop();
  emit timeUp();
  close();
}

}  // namespace vt
