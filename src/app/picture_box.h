// A picture box: an image, a background, an optional fixed single border,
// a user coordinate scale over its inner area, and an overlay of drawn
// marks (lines, points) that is not part of the image.
#pragma once
#include <QColor>
#include <QImage>
#include <QLineF>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "app/picture_file.h"
#include "formats/outcome.h"

namespace vt {

// Colours of the views: the system's menu colour (a view with an image),
// light grey (colour 7, behind a picture) and dark grey (the system's
// inactive-title colour, an empty view).
inline QColor MenuColour() { return QColor(212, 208, 200); }
inline QColor LightGrey() { return QColor(192, 192, 192); }
inline QColor DarkGrey() { return QColor(128, 128, 128); }

class PictureBox : public QWidget {
  Q_OBJECT
 public:
  explicit PictureBox(QWidget* parent = nullptr);

  // Loads a bitmap the program wrote as the picture (see ReadPicture; who
  // names the image for a refusal for lack of memory); false when the
  // picture cannot be made: it is then empty, and loadFailure() holds the
  // message.
  bool LoadPicture(const QString& path, const PictureFor& who = {});
  // The same for an image the user is to see: a picture that cannot be
  // made is reported at once, so an empty view never passes for a shown one.
  bool ShowPicture(const std::string& path, const PictureFor& who = {});
  const std::optional<Failure>& loadFailure() const { return failure_; }
  void SetPicture(const QImage& image);
  void ClearPicture();
  const QImage& picture() const { return image_; }

  // Sized to the picture (plus the border) whenever either changes.
  void SetAutoSize(bool on);
  bool autoSize() const { return autoSize_; }
  // Stretching: the picture is drawn scaled to the inner area instead of
  // 1:1 from its top-left corner (an image box fitted to a preview size).
  void SetStretch(bool on);
  bool stretch() const { return stretch_; }
  // Fixed single border: one pixel on every side.
  void SetBorder(bool on);
  bool border() const { return border_; }
  int borderWidth() const { return border_ ? 1 : 0; }
  void SetBackground(const QColor& c);
  QColor background() const { return background_; }

  // User scale: (x1, y1) is the inner area's top-left corner, (x2, y2) its
  // bottom-right corner.
  void SetScale(double x1, double y1, double x2, double y2);
  double scaleLeft() const { return sx1_; }
  double scaleTop() const { return sy1_; }
  double scaleWidth() const { return sx2_ - sx1_; }
  double scaleHeight() const { return sy2_ - sy1_; }
  // Inner-area pixel position to user coordinates and back.
  QPointF ToUser(QPointF innerPx) const;
  QPointF ToInner(QPointF user) const;
  // The picture pixel under a widget position: column, and row counted from
  // the bottom row. False outside the picture.
  bool PixelUnder(QPoint widgetPos, int* column, int* rowFromBottom) const;

  // Overlay in user coordinates.
  void AddLine(QPointF a, QPointF b, const QColor& colour);
  void AddPoint(QPointF p, const QColor& colour);
  void ClearOverlay();
  struct Mark {
    QLineF line;
    QColor colour;
  };
  const std::vector<Mark>& overlay() const { return overlay_; }

  // Renders picture + overlay as the screen shows them. The drawn marks are
  // not part of the image: a print or a saved picture takes picture() alone.
  QImage Rendered() const;
  // The inner area as it is painted (background, picture, overlay), the
  // size of the box less its border.
  QImage RenderedInner() const;
  // RenderedInner written as a bitmap file; false when it is not written
  // whole (nothing of an older file is then relied on).
  bool SaveInner(const QString& path) const;

 signals:
  void mouseMoved(QPoint pos, Qt::MouseButtons buttons);
  void mousePressed(QPoint pos, Qt::MouseButton button);
  void keyPressed(int key);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void FitToPicture();
  void PaintOverlay(class QPainter& p) const;
  QImage image_;
  std::optional<Failure> failure_;
  void PaintInner(class QPainter& p, QSize inner) const;
  bool autoSize_ = false;
  bool stretch_ = false;
  bool border_ = false;
  QColor background_{128, 128, 128};
  double sx1_ = 0, sy1_ = 0, sx2_ = 1, sy2_ = 1;
  bool scaled_ = false;
  std::vector<Mark> overlay_;
  // The stretched picture as last painted, and the picture it came from.
  mutable QImage stretched_;
  mutable qint64 stretchedFrom_ = 0;
};

}  // namespace vt
