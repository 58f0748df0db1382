#include "app/image_view.h"

#include <QLineEdit>
#include <QScrollBar>

#include "app/picture_box.h"
#include "processor/ops/profile.h"
#include "pixels/numbers.h"

namespace vt {

namespace {
const QColor kLightGreen(0, 255, 0);

int PageStep(int viewport, ViewSizing::PageStep rule) {
  if (rule == ViewSizing::PageStep::Floor) return viewport / 2;
  return static_cast<int>(RoundHalfEven(viewport / 2.0));
}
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
  connect(hsbHor_, &QScrollBar::valueChanged, this, [this](int v) {
    picMark_->move(-v, picMark_->y());
    ClearReadoutsUnlessMarked();
  });
  connect(vsbVert_, &QScrollBar::valueChanged, this, [this](int v) {
    picMark_->move(picMark_->x(), -v);
    ClearReadoutsUnlessMarked();
  });
}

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
  picMark_->move(0, 0);
  vsbVert_->setValue(0);
  hsbHor_->setValue(0);
  // The sizes before this picture's border changes.
  const QSize before = picMark_->size();
  if (picMark_->width() > Picture1_->width()) {
    hsbHor_->setMaximum(picMark_->width() - Picture1_->width());
    hsbHor_->setPageStep(PageStep(Picture1_->width(), sizing_.pageStep));
    hsbHor_->setGeometry(Picture1_->x(), Picture1_->y() + Picture1_->height() + sizing_.barGap,
                         Picture1_->width(), hsbHor_->height());
    hsbHor_->show();
  } else {
    hsbHor_->hide();
  }
  if (picMark_->height() > Picture1_->height()) {
    vsbVert_->setMaximum(picMark_->height() - Picture1_->height());
    vsbVert_->setPageStep(PageStep(Picture1_->height(), sizing_.pageStep));
    vsbVert_->setGeometry(Picture1_->x() + Picture1_->width() + sizing_.barGap, Picture1_->y(),
                          vsbVert_->width(), Picture1_->height());
    vsbVert_->show();
  } else {
    vsbVert_->hide();
  }
  const QSize limit = sizing_.borderLimit;
  // The size compared still includes a border kept from the image shown
  // before.
  picMark_->SetBorder(before.width() < limit.width() && before.height() < limit.height());
  const QSize after = sizing_.viewportBorderAfterPictureBorder ? picMark_->size() : before;
  Picture1_->SetBorder(after.width() >= limit.width() && after.height() >= limit.height());
}

void ImageView::HideScrollBars() {
  hsbHor_->hide();
  vsbVert_->hide();
}

void ImageView::ClearReadouts() {
  for (QLineEdit* e : {lum_, x_, y_})
    if (e) e->clear();
}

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
  ShowReadouts(PixelAtGuarded(bytes, size, x, y, stride), x + 1, y + 1);
}

void ImageView::DrawCross(double x, double y) {
  // A drawn line leaves out the pixel of its last end.
  picMark_->AddLine(QPointF(x - 3, y + 0.5), QPointF(x + 4, y + 0.5), kLightGreen);
  picMark_->AddLine(QPointF(x, y + 3.5), QPointF(x, y - 3.5), kLightGreen);
}

void ImageView::ClearMarks() { picMark_->ClearOverlay(); }

}  // namespace vt
