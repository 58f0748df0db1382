// The histogram window: the pixel count of every grey level of the picture
// on show, as bars on a logarithmic count axis with one grid line per
// decade, labelled with the range of the image's data.
#pragma once
#include <QDialog>

#include "core/histogram.h"
#include "pixels/numbers.h"

class QColor;
class QLabel;
class QPainter;
class QPushButton;

namespace vt {

class PictureBox;

class FTS_Hist : public QDialog {
  Q_OBJECT
 public:
  explicit FTS_Hist(QWidget* owner = nullptr);

  // The dialog's controls, by their design names.
  struct Controls {
    PictureBox* picHist = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* cmdClose = nullptr;
  };
  const Controls& ui() const { return ui_; }
  Integer pxPerDecade() const { return PxPerDecade; }

  // Counts the pixel block and draws the bars and decade lines.
  void Histogram();
  // The axes, ticks, labels and caption around the picture.
  void Graphscales();

  // What the window has drawn on itself (the picture keeps its own bars).
  const PanelDrawing& drawing() const { return drawing_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  PanelDrawing drawing_;
  Controls ui_;
  Integer PxPerDecade = 0;
};

// Paints a panel drawing onto a surface in its pixel coordinates; texts by
// their top-left corner, in the painter's font; foreground lines in
// foreground.
void PaintPanel(QPainter& painter, const PanelDrawing& drawing, const QColor& foreground);

}  // namespace vt
