#include "app/picture_box.h"

#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vt {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

bool PictureBox::LoadPicture(const QString& path) {
  // Qt's reader refuses pictures above its allocation limit (128 MB by
  // default); the program's own working bitmaps go up to 32767 pixels a side
  // and six times an image's size when magnified, so the limit is lifted for
  // this read and then put back.
  const int limit = QImageReader::allocationLimit();
  QImageReader::setAllocationLimit(0);
  QImage img;
  bool ok = img.load(path, "BMP");
  QImageReader::setAllocationLimit(limit);
  image_ = ok ? img : QImage();
  overlay_.clear();  // a new picture has no drawings
  FitToPicture();
  update();
  return ok;
}

void PictureBox::SetPicture(const QImage& image) {
  image_ = image;
  overlay_.clear();
  FitToPicture();
  update();
}

void PictureBox::ClearPicture() {
  image_ = QImage();
  overlay_.clear();
  FitToPicture();
  update();
}

void PictureBox::SetAutoSize(bool on) {
  autoSize_ = on;
  FitToPicture();
}

void PictureBox::SetBorder(bool on) {
  border_ = on;
  FitToPicture();
  update();
}

void PictureBox::SetBackground(const QColor& c) {
  background_ = c;
  update();
}

void PictureBox::FitToPicture() {
  if (!autoSize_) return;
  int b = 2 * borderWidth();
  resize(image_.width() + b, image_.height() + b);
}

void PictureBox::SetScale(double x1, double y1, double x2, double y2) {
  sx1_ = x1;
  sy1_ = y1;
  sx2_ = x2;
  sy2_ = y2;
  scaled_ = true;
}

QPointF PictureBox::ToUser(QPointF p) const {
  double iw = width() - 2 * borderWidth(), ih = height() - 2 * borderWidth();
  if (!scaled_ || iw <= 0 || ih <= 0) return p;
  return {sx1_ + p.x() * (sx2_ - sx1_) / iw, sy1_ + p.y() * (sy2_ - sy1_) / ih};
}

QPointF PictureBox::ToInner(QPointF u) const {
  double iw = width() - 2 * borderWidth(), ih = height() - 2 * borderWidth();
  if (!scaled_ || sx2_ == sx1_ || sy2_ == sy1_) return u;
  return {(u.x() - sx1_) * iw / (sx2_ - sx1_), (u.y() - sy1_) * ih / (sy2_ - sy1_)};
}

bool PictureBox::PixelUnder(QPoint pos, int* column, int* rowFromBottom) const {
  int x = pos.x() - borderWidth(), y = pos.y() - borderWidth();
  if (image_.isNull() || x < 0 || y < 0 || x >= image_.width() || y >= image_.height())
    return false;
  *column = x;
  *rowFromBottom = image_.height() - 1 - y;
  return true;
}

void PictureBox::AddLine(QPointF a, QPointF b, const QColor& colour) {
  overlay_.push_back({QLineF(a, b), colour});
  update();
}

void PictureBox::AddPoint(QPointF p, const QColor& colour) {
  overlay_.push_back({QLineF(p, p), colour});
  update();
}

void PictureBox::ClearOverlay() {
  overlay_.clear();
  update();
}

QImage PictureBox::Rendered() const {
  QImage out(image_.size().isEmpty() ? QSize(1, 1) : image_.size(), QImage::Format_RGB32);
  out.fill(background_);
  QPainter p(&out);
  if (!image_.isNull()) p.drawImage(0, 0, image_);
  for (const Mark& m : overlay_) {
    p.setPen(m.colour);
    QPointF a = ToInner(m.line.p1()), b = ToInner(m.line.p2());
    if (a == b)
      p.drawPoint(a);
    else
      p.drawLine(a, b);
  }
  return out;
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), background_);
  int b = borderWidth();
  if (!image_.isNull()) p.drawImage(b, b, image_);
  p.translate(b, b);
  for (const Mark& m : overlay_) {
    p.setPen(m.colour);
    QPointF a = ToInner(m.line.p1()), c = ToInner(m.line.p2());
    if (a == c)
      p.drawPoint(a);
    else
      p.drawLine(a, c);
  }
  p.resetTransform();
  if (border_) {
    p.setPen(Qt::black);
    p.drawRect(0, 0, width() - 1, height() - 1);
  }
}

void PictureBox::mouseMoveEvent(QMouseEvent* e) { emit mouseMoved(e->position().toPoint(), e->buttons()); }
void PictureBox::mousePressEvent(QMouseEvent* e) {
  setFocus(Qt::MouseFocusReason);
  emit mousePressed(e->position().toPoint(), e->button());
}
void PictureBox::keyPressEvent(QKeyEvent* e) {
  emit keyPressed(e->key());
  QWidget::keyPressEvent(e);
}

}  // namespace vt
