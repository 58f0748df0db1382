/*
 * Draws two bar charts of the pixel values around a marked pixel, its row on the left and its
 * column on the right. Showing the dialog runs two button handlers in turn: the first empties both
 * plots and rebuilds the bars from the profiles and cursor in ModVT, the second lays grid lines
 * over them. Bars and grid live in the overlay of each PictureBox, while ticks and axis texts are
 * painted on the dialog itself at every paint event. The ModVT values must therefore be in place
 * before the dialog is shown.
 */
#include "processor/frmProfile.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "app/twips.h"
#include "app/picture_box.h"
#include "core/ModVT.h"

namespace vt {

namespace {
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kGrey(128, 128, 128);

PictureBox* MakePlot(QWidget* parent, int left, int top) {
  auto* box = new PictureBox(parent);
  box->setGeometry(left, top, 202, 259);
  // A fixed single border leaves a plot area of 200 x 257 pixels, so one unit
  // of the scale below is one pixel and the two-unit bars meet without gaps.
  box->SetBorder(true);
  box->SetBackground(Qt::white);
  // The y axis runs upwards from -1 at the bottom to 256 at the top, 257 units for 257 pixels, so
  // value 0 falls on the lowest pixel row inside the border.
  box->SetScale(0, 256, 200, -1);
  return box;
}

QLabel* StaticLabel(QWidget* parent, const char* text, int x, int y) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->move(x, y);
  return l;
}
}  // namespace

frmProfile::frmProfile(QWidget* owner) : QDialog(owner) {
  setObjectName("frmProfile");
  setWindowTitle("  XY Profile");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  // Every control sits at a fixed pixel position without a layout, so the size must not change.
  setFixedSize(560, 380);
  ui_.picXP = MakePlot(this, 44, 30);
  ui_.picXP->setObjectName("picXP");
  ui_.picYP = MakePlot(this, 314, 30);
  ui_.picYP->setObjectName("picYP");
  StaticLabel(this, "X Profile", 44 + 70, 8);
  StaticLabel(this, "Y Profile", 314 + 70, 8);
  StaticLabel(this, "Left", 44, 308);
  StaticLabel(this, "Right", 44 + 202 - 28, 308);
  StaticLabel(this, "Down", 314, 308);
  StaticLabel(this, "Up", 314 + 202 - 16, 308);
  StaticLabel(this, "Pixel Position", 44 + 62, 308);
  StaticLabel(this, "Pixel Position", 314 + 62, 308);

  ui_.cmdRefresh = new QPushButton("&Remove Grid", this);
  ui_.cmdRefresh->setGeometry(60, 336, 130, 28);
  ui_.cmdGrid = new QPushButton("&Show Grid", this);
  ui_.cmdGrid->setGeometry(215, 336, 130, 28);
  ui_.cmdGrid->setDefault(true);
  ui_.cmdClose = new QPushButton("&Close", this);
  ui_.cmdClose->setGeometry(370, 336, 130, 28);
  connect(ui_.cmdRefresh, &QPushButton::clicked, this, &frmProfile::cmdRefresh_Click);
  connect(ui_.cmdGrid, &QPushButton::clicked, this, &frmProfile::cmdGrid_Click);
  connect(ui_.cmdClose, &QPushButton::clicked, this, &QDialog::reject);  // the cancel button

  PlaceFromWindowPosition(this, 5550, 1125);
}

void frmProfile::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The window is first shown with the grid.
  cmdRefresh_Click();
  // Has to come second, because the call above clears the overlays and would take the grid with
  // it.
  cmdGrid_Click();
}

// Removes the grid by clearing both overlays and drawing the bars again from what ModVT holds at
// that moment.
void frmProfile::cmdRefresh_Click() {
  ui_.picXP->ClearOverlay();
  ui_.picYP->ClearOverlay();
  const double X = ModVT::CursorX, Y = ModVT::CursorY, H = ModVT::ImageHeight;

  // X plot.
  {
    // a counts the empty positions before the image's edge when the marked pixel is nearer than 50
    // to it. With X = 30, a is 20: bar 0 starts at 40, and bar 30 at 2 * (20 + 30) = 100, the
    // middle of the plot.
    const double a = X < 50 ? 50 - X : 0;
    // The 1 is subtracted as a double, so an empty profile gives -1 instead of wrapping round.
    const double n = static_cast<double>(ModVT::ProfileX.size()) - 1;
    for (size_t i = 0; i < ModVT::ProfileX.size(); ++i) {
      double v = ModVT::ProfileX[i];
      double x0 = 2 * (a + static_cast<double>(i));
      ui_.picXP->AddLine(QPointF(x0, 0), QPointF(x0, v), kBlack);
      ui_.picXP->AddLine(QPointF(x0 + 1, 0), QPointF(x0 + 1, v), kBlack);
    }
    // Red on the zero line marks the stretches without data on either side of the bars.
    if (a > 0) ui_.picXP->AddLine(QPointF(0, 0), QPointF(2 * a, 0), kRed);
    if (a + n < 100) ui_.picXP->AddLine(QPointF(2 * (a + n), 0), QPointF(200, 0), kRed);
  }
  // Y plot, mirrored so that up in the picture is right in the plot.
  {
    // Here the distance to row H - 1 takes the part of X. With H = 100 and Y = 80 it is 19, so c
    // is 31: bar 0 stands at 199 - 62 = 137 and bar 19 at 199 - 100 = 99, mid-plot.
    const double c = (H - 1 - Y < 50) ? 50 - (H - 1 - Y) : 0;
    const double n = static_cast<double>(ModVT::ProfileY.size()) - 1;
    for (size_t i = 0; i < ModVT::ProfileY.size(); ++i) {
      double v = ModVT::ProfileY[i];
      double ci = c + static_cast<double>(i);
      ui_.picYP->AddLine(QPointF(199 - 2 * ci, 0), QPointF(199 - 2 * ci, v), kBlack);
      ui_.picYP->AddLine(QPointF(198 - 2 * ci, 0), QPointF(198 - 2 * ci, v), kBlack);
    }
    if (c > 0) ui_.picYP->AddLine(QPointF(200, 0), QPointF(200 - 2 * c, 0), kRed);
    if (c + n < 100) ui_.picYP->AddLine(QPointF(199 - 2 * (c + n), 0), QPointF(0, 0), kRed);
  }
  update();  // ProfileScale is drawn with the window
}

void frmProfile::cmdGrid_Click() {
  for (PictureBox* box : {ui_.picXP, ui_.picYP}) {
    // A step of 10 units is 5 picture pixels, as a bar is two units wide.
    for (int x = 10; x <= 190; x += 10) box->AddLine(QPointF(x, 0), QPointF(x, 257), kGrey);
    for (int y = 25; y <= 250; y += 25) box->AddLine(QPointF(0, y), QPointF(201, y), kGrey);
  }
}

void frmProfile::ProfileScale(QPainter& p, const PictureBox* box, bool yPlot) {
  const int L = box->x(), T = box->y(), Wb = box->width(), Hb = box->height();
  // xl is the first column inside the border, yb the bottom border line itself. Value 0 lies one
  // pixel above yb, so the value ticks count from yb - 1 and 250 is at yb - 251.
  const int xl = L + 1, yb = T + Hb - 1;
  p.setPen(palette().color(QPalette::WindowText));
  for (int i = 0; i <= 200; i += 10) p.drawLine(xl + i, yb, xl + i, yb + 5);
  for (int i = 0; i <= 250; i += 25) p.drawLine(xl, yb - 1 - i, xl - 5, yb - 1 - i);
  auto text = [&p](int x, int y, const QString& s) {
    p.drawText(QRect(x, y, 60, 20), Qt::AlignLeft | Qt::AlignTop, s);
  };
  text(yPlot ? xl - 6 : xl - 9, yb + 5, "-50");
  text(xl + 97, yb + 5, "0");
  if (yPlot)
    text(L + 1 + Wb - 11, yb + 5, "+50");
  else
    text(L + 1 + Wb - 8, yb + 5, "50");
  text(xl - 13, yb - 10, "0");
  text(xl - 25, yb - 260, "250");
  const char* word = "Luminance";
  const int ys[] = {60, 72, 84, 96, 108, 121, 134, 147, 160};
  // The letters stand below one another, and ys holds one offset for each of the nine.
  for (int k = 0; k < 9; ++k) text(L - 18, T + ys[k], QString(QChar(word[k])));
}

void frmProfile::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  QPainter p(this);
  QFont f = font();
  f.setPointSizeF(7);
  // ProfileScale sets a pen but no font, so the small size its text offsets count on is set here.
  p.setFont(f);
  ProfileScale(p, ui_.picXP, false);
  ProfileScale(p, ui_.picYP, true);
}

}  // namespace vt
