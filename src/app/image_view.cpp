/*
 * Shows a picture larger than its viewport by moving an inner picture box inside an outer one that
 * clips it, with two scroll bars supplying the offset. SizeCheck is the step that fits everything
 * to a new picture: it resets the scroll position, asks LayOutView for the bars and borders, and
 * applies the result. Scrolling clears the read-outs unless the markActive callback reports a
 * mark, and ShowPixelUnder fills them from the caller's pixel buffer. Crosses are drawn in the
 * picture box's user coordinates, so they depend on the scale that SizeCheck sets.
 */
#include "app/image_view.h"

#include <QLineEdit>
#include <QScrollBar>

#include "app/picture_box.h"
#include "ops/profile.h"
#include "ops/view_layout.h"
#include "pixels/numbers.h"

namespace vt {

namespace {
const QColor kLightGreen(0, 255, 0);
}  // namespace

ImageView::ImageView(QWidget* parent, QRect viewport, QRect horizontalBar, QRect verticalBar,
                     ViewSizing sizing, std::function<bool()> markActive)
    : QObject(parent), sizing_(sizing), markActive_(std::move(markActive)) {
  Picture1_ = new PictureBox(parent);
  Picture1_->setObjectName("Picture1");
  Picture1_->setGeometry(viewport);
  Picture1_->SetBackground(DarkGrey());
  picMark_ = new PictureBox(Picture1_);
  picMark_->setObjectName("picMark");
  picMark_->move(0, 0);
  picMark_->SetBackground(DarkGrey());
  // The box follows the size of its picture, and SizeCheck reads the picture's size back from it.
  picMark_->SetAutoSize(true);
  picMark_->setFocusPolicy(Qt::ClickFocus);

  hsbHor_ = new QScrollBar(Qt::Horizontal, parent);
  hsbHor_->setObjectName("hsbHor");
  hsbHor_->setGeometry(horizontalBar);
  hsbHor_->hide();
  vsbVert_ = new QScrollBar(Qt::Vertical, parent);
  vsbVert_->setObjectName("vsbVert");
  vsbVert_->setGeometry(verticalBar);
  vsbVert_->hide();
  for (QScrollBar* s : {hsbHor_, vsbVert_}) {
    s->setMinimum(0);
    s->setSingleStep(1);
  }
  // The offset is the negated bar value: at 30 the picture's left edge lies 30 pixels left of the
  // viewport. The read-outs would then describe a pixel that has moved away.
  connect(hsbHor_, &QScrollBar::valueChanged, this, [this](int v) {
    picMark_->move(-v, picMark_->y());
    ClearReadoutsUnlessMarked();
  });
  connect(vsbVert_, &QScrollBar::valueChanged, this, [this](int v) {
    picMark_->move(picMark_->x(), -v);
    ClearReadoutsUnlessMarked();
  });
}

// Each of the three may be null, as every use tests it first.
void ImageView::SetReadouts(QLineEdit* lum, QLineEdit* xPos, QLineEdit* yPos) {
  lum_ = lum;
  x_ = xPos;
  y_ = yPos;
}

void ImageView::SizeCheck(int W, int H) {
  Picture1_->resize(sizing_.viewport);
  // The scale puts whole user coordinates on pixel centres, so column x and
  // row y (from the bottom) are the pixel drawn there, the last column and
  // the bottom row included.
  picMark_->SetScale(-0.5, H - 0.5, W - 0.5, -0.5);
  // The explicit move is needed because a bar already at 0 emits no valueChanged, so its handler
  // would not move the picture.
  picMark_->move(0, 0);
  vsbVert_->setValue(0);
  hsbHor_->setValue(0);
  ViewLayoutParams params;
  params.viewportLeft = Picture1_->x();
  params.viewportTop = Picture1_->y();
  params.viewportWidth = Picture1_->width();
  params.viewportHeight = Picture1_->height();
  params.barGap = sizing_.barGap;
  params.borderWidthLimit = sizing_.borderLimit.width();
  params.borderHeightLimit = sizing_.borderLimit.height();
  params.pageStep = sizing_.pageStep == ViewSizing::PageStep::Floor
                        ? ViewLayoutParams::PageStep::Floor
                        : ViewLayoutParams::PageStep::HalfEven;
  params.viewportBorderFromSizeBefore = !sizing_.viewportBorderAfterPictureBorder;
  // The picture box has sized itself to the new picture and still carries
  // the border of the one before.
  const int frame = 2 * picMark_->borderWidth();
  // The border is taken off both sides first: a box 514 wide with a border of 1 is laid out as a
  // picture of 512. The new borders are set only at the end, since this step needs the old one.
  const ViewLayout layout =
      LayOutView(picMark_->width() - frame, picMark_->height() - frame, frame > 0, params);
  if (layout.horizontal.shown) {
    hsbHor_->setMaximum(layout.horizontal.maximum);
    hsbHor_->setPageStep(layout.horizontal.largeChange);
    hsbHor_->setGeometry(layout.horizontal.start, layout.horizontal.across,
                         layout.horizontal.length, hsbHor_->height());
    hsbHor_->show();
  } else {
    // A hidden bar keeps its old maximum, but its value is already 0.
    hsbHor_->hide();
  }
  if (layout.vertical.shown) {
    vsbVert_->setMaximum(layout.vertical.maximum);
    vsbVert_->setPageStep(layout.vertical.largeChange);
    vsbVert_->setGeometry(layout.vertical.across, layout.vertical.start, vsbVert_->width(),
                          layout.vertical.length);
    vsbVert_->show();
  } else {
    vsbVert_->hide();
  }
  picMark_->SetBorder(layout.pictureBorder);
  Picture1_->SetBorder(layout.viewportBorder);
}

void ImageView::HideScrollBars() {
  hsbHor_->hide();
  vsbVert_->hide();
}

void ImageView::ClearReadouts() {
  for (QLineEdit* e : {lum_, x_, y_})
    if (e) e->clear();
}

// With no callback set, no mark is assumed and the read-outs are cleared.
void ImageView::ClearReadoutsUnlessMarked() {
  if (!markActive_ || !markActive_()) ClearReadouts();
}

void ImageView::ShowReadouts(int luminance, long long x1, long long y1) {
  if (lum_) lum_->setText(QString::number(luminance));
  if (x_) x_->setText(QString::number(x1));
  if (y_) y_->setText(QString::number(y1));
}

void ImageView::ShowPixelUnder(QPoint pos, const uint8_t* bytes, size_t size, int width, int height,
                               int32_t stride) {
  int x, y;
  // Outside the picture (its border) the read-outs stay empty rather than
  // reading some other pixel.
  if (!picMark_->PixelUnder(pos, &x, &y) || x >= width || y >= height) {
    ClearReadouts();
    return;
  }
  // The read-outs count from 1, so pixel (0, 0) shows as 1, 1, while the buffer is indexed from 0.
  ShowReadouts(PixelAtGuarded(bytes, size, x, y, stride), x + 1, y + 1);
}

void ImageView::DrawCross(double x, double y) {
  // A drawn line leaves out the pixel of its last end.
  picMark_->AddLine(QPointF(x - 3, y + 0.5), QPointF(x + 4, y + 0.5), kLightGreen);
  // Drawn from the top down, as y grows upwards: for y = 20 it starts at the upper edge of row 23
  // and ends at the lower edge of row 17. Swapping the ends would change which end pixel is left
  // out.
  picMark_->AddLine(QPointF(x, y + 3.5), QPointF(x, y - 3.5), kLightGreen);
}

void ImageView::ClearMarks() { picMark_->ClearOverlay(); }

}  // namespace vt
