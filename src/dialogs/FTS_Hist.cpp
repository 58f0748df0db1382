/*
 * Draws the histogram window in two layers. The bars go into the PictureBox as overlay lines,
 * while the ticks, labels and letters around it are collected in drawing_ and painted onto the
 * dialog itself by paintEvent through PaintPanel. The constructor takes the current slot's pixel
 * type, loads the slot's data for types other than 1 and calls Histogram, which counts, draws the
 * bars and ends with Graphscales. The slot, the counts and the data range come from ModVT globals,
 * not from parameters.
 */
#include "dialogs/FTS_Hist.h"

#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>

#include "app/twips.h"
#include "app/picture_box.h"
#include "core/ModVT.h"
#include "core/slots.h"
#include "platform/platform.h"

namespace vt {

namespace {
QColor ColourOf(const PanelColour& c, const QColor& foreground) {
  return c.foreground ? foreground : QColor(c.r, c.g, c.b);
}
}  // namespace

void PaintPanel(QPainter& painter, const PanelDrawing& drawing, const QColor& foreground) {
  for (const PanelLine& l : drawing.lines) {
    painter.setPen(ColourOf(l.colour, foreground));
    painter.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
  }
  // The pen may still hold the last line's own colour, so it is reset before the texts.
  painter.setPen(foreground);
  for (const PanelText& t : drawing.texts)
    painter.drawText(QRectF(t.x, t.y, 400, 100), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromStdString(t.text));
}

FTS_Hist::FTS_Hist(QWidget* owner) : QDialog(owner) {
  MakeFixedDialog(this, "FTS_Hist", " Histogram", 5265, 3600);

  ui_.picHist = new PictureBox(this);
  ui_.picHist->setObjectName("picHist");
  ui_.picHist->setGeometry(Tw(240, 120, 3825, 2445));
  ui_.picHist->SetBackground(DarkGrey());
  ui_.Label1 = new QLabel("LUMINANCE", this);
  ui_.Label1->setGeometry(Tw(1680, 2685, 1095, 255));
  ui_.cmdClose = new QPushButton("&Close", this);
  ui_.cmdClose->setGeometry(Tw(1470, 3000, 1335, 495));
  QFont bold = ui_.cmdClose->font();
  bold.setBold(true);
  ui_.cmdClose->setFont(bold);
  ui_.cmdClose->setDefault(true);
  connect(ui_.cmdClose, &QPushButton::clicked, this, &QDialog::accept);

  PlaceFromWindowPosition(this, 5550, 1125);
  ClearHistogramArrays();
  // x from -1 at the left to 257 at the right, y from -1 at the bottom to
  // 162 at the top.
  ui_.picHist->SetScale(-1, 162, 257, -1);
  ui_.picHist->ClearOverlay();
  if (ModVT::CurrentSlot >= 0 && ModVT::CurrentSlot < kSlotCount) {
    ModVT::PixelType = ModVT::SlotPixelType[ModVT::CurrentSlot];
    if (ModVT::PixelType != 1) LoadSlotData();
  }
  Histogram();
}

void FTS_Hist::Histogram() {
  platform::PointerScope busy(platform::Pointer::Hourglass);
  // The count comes first: the pixels per decade it returns scale both the bars here and the ticks
  // in Graphscales, so the two agree.
  PxPerDecade = CountHistogram();
  const PanelDrawing bars = HistogramBars(ModVT::LogHistogram, ModVT::HistDecades, PxPerDecade);
  for (const PanelLine& l : bars.lines)
    ui_.picHist->AddLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2), QColor(l.colour.r, l.colour.g, l.colour.b));
  Graphscales();
}

void FTS_Hist::Graphscales() {
  // Starts empty, so that a repeated call replaces the ticks and texts instead of stacking them.
  drawing_.Clear();
  const QRect g = ui_.picHist->geometry();
  const PanelBox box{g.left(), g.top(), g.width(), g.height()};
  AddDecadeTicks(drawing_, box, ModVT::HistDecades, PxPerDecade,
                 QLocale::system().groupSeparator().toStdString());
  // The first row below the picture: with top 8 and height 163, yc is 171, where QRect::bottom()
  // would give 170.
  const int yc = box.top + box.height, xl = box.left;
  AddGreyLevelTicks(drawing_, xl, yc);
  if (ModVT::CurrentSlot >= 0 && ModVT::CurrentSlot < kSlotCount)
    ModVT::PixelType = ModVT::SlotPixelType[ModVT::CurrentSlot];
  GreyLevelLabels labels =
      LabelsForPixelType(ModVT::PixelType, ModVT::DataMin, ModVT::DataMax, xl, yc);
  if (labels.caption) setWindowTitle(QString::fromStdString(*labels.caption));
  for (PanelText& t : labels.texts) drawing_.texts.push_back(std::move(t));
  AddSideLetters(drawing_, "PIXELS", 3, 27, 20);
  update();
}

// Replays the stored drawing, so a repaint needs no new count. The foreground is looked up each
// time and so follows a palette change.
void FTS_Hist::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  QPainter p(this);
  PaintPanel(p, drawing_, palette().color(QPalette::WindowText));
}

}  // namespace vt
