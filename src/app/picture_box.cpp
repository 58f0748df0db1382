#include "app/picture_box.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QPolygon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/picture_file.h"
#include "core/image_files.h"

namespace vt {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

bool PictureBox::LoadPicture(const QString& path, const PictureFor& who) {
  // The old picture goes before the new one is made: two pictures of the
  // largest images need not fit in memory at once.
  image_ = QImage();
  Outcome<QImage> read = ReadPicture(path.toStdString(), who);
  if (read) {
    image_ = read.take();
    failure_.reset();
  } else {
    failure_ = read.failure();
  }
  overlay_.clear();  // a new picture has no drawings
  FitToPicture();
  update();
  return read.ok();
}

bool PictureBox::ShowPicture(const std::string& path, const PictureFor& who) {
  if (LoadPicture(QString::fromStdString(path), who)) return true;
  ShowFailure(*failure_);
  return false;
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

void PictureBox::SetStretch(bool on) {
  stretch_ = on;
  update();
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

namespace {
// The pixel that holds a coordinate of the inner area (pixel k spans k to
// k + 1); the small allowance keeps a whole coordinate reached through a
// scale from falling just short of its pixel.
int PixelOf(double c) { return static_cast<int>(std::floor(c + 1e-7)); }
}  // namespace

void PictureBox::PaintOverlay(QPainter& p) const {
  // Marks are drawn as the picture boxes of the program always drew them: a
  // point is the pixel that holds it; a line runs from the pixel that holds
  // its first end up to, but not including, the pixel that holds its last
  // end, so a line whose ends share a pixel draws nothing.
  for (const Mark& m : overlay_) {
    const QPointF a = ToInner(m.line.p1()), c = ToInner(m.line.p2());
    int x0 = PixelOf(a.x()), y0 = PixelOf(a.y());
    const int x1 = PixelOf(c.x()), y1 = PixelOf(c.y());
    if (m.line.p1() == m.line.p2()) {
      p.fillRect(QRect(x0, y0, 1, 1), m.colour);
      continue;
    }
    if (y0 == y1 && x0 != x1) {
      const int from = x0 < x1 ? x0 : x1 + 1, to = x0 < x1 ? x1 - 1 : x0;
      p.fillRect(QRect(from, y0, to - from + 1, 1), m.colour);
      continue;
    }
    if (x0 == x1 && y0 != y1) {
      const int from = y0 < y1 ? y0 : y1 + 1, to = y0 < y1 ? y1 - 1 : y0;
      p.fillRect(QRect(x0, from, 1, to - from + 1), m.colour);
      continue;
    }
    // Any other slope: the pixels of the straight line, the last one left out.
    QPolygon points;
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
      points << QPoint(x0, y0);
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
    p.setPen(m.colour);
    p.drawPoints(points);
  }
}

QImage PictureBox::Rendered() const {
  QImage out(image_.size().isEmpty() ? QSize(1, 1) : image_.size(), QImage::Format_RGB32);
  out.fill(background_);
  QPainter p(&out);
  if (!image_.isNull()) p.drawImage(0, 0, image_);
  PaintOverlay(p);
  return out;
}

void PictureBox::PaintInner(QPainter& p, QSize inner) const {
  p.fillRect(QRect(QPoint(0, 0), inner), background_);
  // A box fitted to a very thin image can have no inner area at all (300 x 0
  // for 32767 x 1): there is then nothing of the picture to draw.
  if (!image_.isNull() && !inner.isEmpty()) {
    if (stretch_) {
      // A large picture is scaled down once, not at every paint.
      if (stretched_.size() != inner || stretchedFrom_ != image_.cacheKey()) {
        stretched_ = QImage(inner, QImage::Format_RGB32);
        stretched_.fill(background_);
        QPainter s(&stretched_);
        s.drawImage(QRect(QPoint(0, 0), inner), image_);
        stretchedFrom_ = image_.cacheKey();
      }
      p.drawImage(0, 0, stretched_);
    }
    else
      p.drawImage(0, 0, image_);
  }
  PaintOverlay(p);
}

QImage PictureBox::RenderedInner() const {
  const int b = borderWidth();
  const QSize inner(std::max(1, width() - 2 * b), std::max(1, height() - 2 * b));
  QImage out(inner, QImage::Format_RGB32);
  QPainter p(&out);
  PaintInner(p, inner);
  return out;
}

bool PictureBox::SaveInner(const QString& path) const {
  return RenderedInner().save(path, "BMP");
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), background_);
  int b = borderWidth();
  // Drawings stay inside the border.
  p.setClipRect(rect().adjusted(b, b, -b, -b));
  p.translate(b, b);
  PaintInner(p, QSize(width() - 2 * b, height() - 2 * b));
  p.resetTransform();
  p.setClipping(false);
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
