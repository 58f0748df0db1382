/*
 * Draws toolbar pictures in code: ToolbarIcon takes a key, paints shapes on a transparent 20 x 20
 * pixmap and returns it as an icon. The chain of key tests picks one branch, which starts with a
 * dark pen and no brush. Coordinates are pixels with y growing downwards, and the shapes stay
 * between 1 and 19 to leave room for the strokes. Order matters within a branch: later shapes
 * cover earlier ones, and a new pen or brush affects only what follows.
 */
#include "app/toolbar_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vt {

namespace {
// The helper line runs backwards from the tip, because setLength and setAngle keep a line's start
// point: both head strokes therefore begin at the tip, 30 degrees either side of the shaft. From
// (17,10) to (3,10) the strokes end near (6.5,8) and (6.5,12).
void Arrow(QPainter& p, QPointF from, QPointF to) {
  p.drawLine(from, to);
  QLineF l(to, from);
  QLineF a = l;
  a.setLength(4);
  a.setAngle(l.angle() + 30);
  QLineF b = l;
  b.setLength(4);
  b.setAngle(l.angle() - 30);
  p.drawLine(a);
  p.drawLine(b);
}
}  // namespace

QIcon ToolbarIcon(const QString& key) {
  QPixmap pm(20, 20);
  // A new pixmap has undefined contents, so it must be cleared before drawing.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(QColor(20, 20, 60), 1.6);
  p.setPen(pen);
  const QRectF page(4, 2, 12, 16);
  if (key == "open") {
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(QRectF(2, 6, 16, 11));
    p.drawRect(QRectF(2, 4, 7, 3));
  } else if (key == "save") {
    p.setBrush(QColor(70, 100, 180));
    p.drawRect(QRectF(2, 2, 16, 16));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5, 3, 10, 6));
  } else if (key == "close") {
    p.setBrush(Qt::white);
    p.drawRect(page);
    // Changed only after the page is drawn, so the page keeps its dark outline.
    p.setPen(QPen(QColor(200, 30, 30), 2));
    p.drawLine(QPointF(6, 6), QPointF(14, 14));
    p.drawLine(QPointF(14, 6), QPointF(6, 14));
  } else if (key == "info") {
    p.setBrush(QColor(60, 110, 200));
    p.drawEllipse(QRectF(2, 2, 16, 16));
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(10, 9), QPointF(10, 15));
    p.drawPoint(QPointF(10, 6));
  } else if (key == "hist") {
    p.setBrush(QColor(90, 160, 90));
    const int h[] = {3, 7, 12, 15, 9, 5};
    // Subtracting the height from 18 stands every bar on the same base line: for i = 3 the bar
    // starts at x = 10.1 and runs from y = 3 down to 18.
    for (int i = 0; i < 6; ++i) p.drawRect(QRectF(2 + i * 2.7, 18 - h[i], 2.4, h[i]));
  } else if (key == "profile") {
    p.drawLine(QPointF(2, 18), QPointF(18, 18));
    p.drawLine(QPointF(2, 18), QPointF(2, 2));
    p.setPen(QPen(QColor(200, 40, 40), 1.6));
    QPainterPath path(QPointF(3, 16));
    // The two curves meet at (10,3), and their control points (9,3) and (11,3) lie level with it,
    // so the peak is smooth.
    path.cubicTo(QPointF(8, 16), QPointF(9, 3), QPointF(10, 3));
    path.cubicTo(QPointF(11, 3), QPointF(12, 16), QPointF(17, 16));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
  } else if (key == "raster") {
    for (int i = 0; i < 5; ++i) {
      // The greys run from 0 to 240, within QColor's limit of 255; a sixth stripe would exceed it.
      p.setBrush(QColor(i * 60, i * 60, i * 60));
      p.drawRect(QRectF(2 + i * 3.2, 3, 3.2, 14));
    }
  } else if (key == "edge") {
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(4, 4, 12, 12));
    p.drawEllipse(QRectF(7, 7, 6, 6));
  } else if (key == "negative") {
    p.setBrush(Qt::black);
    p.drawRect(QRectF(2, 2, 8, 16));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(10, 2, 8, 16));
  } else if (key == "pcolor") {
    const QColor c[] = {QColor(0, 0, 200), QColor(0, 200, 200), QColor(240, 220, 0), QColor(220, 0, 0)};
    // Without outlines the four stripes touch and fill x = 2 to 18.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
      p.setBrush(c[i]);
      p.drawRect(QRectF(2 + i * 4, 3, 4, 14));
    }
  } else if (key == "deconv") {
    p.setBrush(QColor(255, 230, 120));
    p.drawEllipse(QRectF(6, 6, 8, 8));
    // The ring is larger than the disc and has the same centre, so a brush left on would paint the
    // disc over.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(120, 120, 160), 1, Qt::DotLine));
    p.drawEllipse(QRectF(2, 2, 16, 16));
  } else if (key == "plus" || key == "minus") {
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(2, 2, 12, 12));
    // The handle starts about 5.7 from the lens centre (8,8), just inside the rim of radius 6, so
    // no gap shows.
    p.drawLine(QPointF(12, 12), QPointF(18, 18));
    p.drawLine(QPointF(5, 8), QPointF(11, 8));
    if (key == "plus") p.drawLine(QPointF(8, 5), QPointF(8, 11));
  } else if (key == "halfpi" || key == "pi") {
    p.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock. Both arcs start
    // at the top; the half turn ends at (10,17) and the quarter turn at (3,10), where the arrow
    // carries on in the direction of travel.
    p.drawArc(QRectF(3, 3, 14, 14), 90 * 16, key == "pi" ? 180 * 16 : 90 * 16);
    if (key == "pi")
      Arrow(p, QPointF(10, 17), QPointF(14, 17));
    else
      Arrow(p, QPointF(3, 10), QPointF(3, 14));
  } else if (key == "vert") {
    Arrow(p, QPointF(10, 9), QPointF(10, 2));
    Arrow(p, QPointF(10, 11), QPointF(10, 18));
    p.drawLine(QPointF(3, 10), QPointF(17, 10));
  } else if (key == "hor") {
    Arrow(p, QPointF(9, 10), QPointF(2, 10));
    Arrow(p, QPointF(11, 10), QPointF(18, 10));
    p.drawLine(QPointF(10, 3), QPointF(10, 17));
  } else if (key == "scale") {
    p.drawLine(QPointF(2, 18), QPointF(18, 2));
    p.setPen(QPen(QColor(200, 60, 60), 1.6));
    QPainterPath path(QPointF(2, 18));
    // The control point near the top left bends the curve above the straight diagonal.
    path.quadTo(QPointF(4, 4), QPointF(18, 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
  } else if (key == "filter") {
    p.setBrush(QColor(150, 190, 230));
    QPolygonF funnel;
    funnel << QPointF(2, 3) << QPointF(18, 3) << QPointF(11, 11) << QPointF(11, 17)
           << QPointF(9, 17) << QPointF(9, 11);
    // drawPolygon closes the outline itself, from (9,11) back to (2,3).
    p.drawPolygon(funnel);
  } else if (key == "mask") {
    p.setBrush(QColor(60, 60, 60));
    p.drawRect(QRectF(2, 2, 16, 16));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(6, 6, 8, 8));
  } else if (key == "align") {
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2, 2, 10, 10));
    p.drawRect(QRectF(8, 8, 10, 10));
    p.setPen(QPen(QColor(200, 40, 40), 1.4));
    // The cross is centred on (10,10), the middle of the squares' overlap from 8 to 12.
    p.drawLine(QPointF(10, 6), QPointF(10, 14));
    p.drawLine(QPointF(6, 10), QPointF(14, 10));
  } else if (key == "combine") {
    // An alpha of 160 lets the first disc show through the second where they overlap.
    p.setBrush(QColor(120, 120, 220, 160));
    p.drawEllipse(QRectF(2, 4, 11, 11));
    p.setBrush(QColor(220, 120, 120, 160));
    p.drawEllipse(QRectF(7, 4, 11, 11));
  } else if (key == "color") {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 0, 0, 200));
    p.drawEllipse(QRectF(2, 2, 10, 10));
    p.setBrush(QColor(0, 200, 0, 200));
    p.drawEllipse(QRectF(8, 2, 10, 10));
    p.setBrush(QColor(0, 0, 230, 200));
    p.drawEllipse(QRectF(5, 8, 10, 10));
  } else if (key == "tandry") {
    // The image processor: a framed star field.
    p.setBrush(QColor(20, 20, 60));
    p.drawRect(QRectF(2, 3, 16, 14));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 200));
    p.drawEllipse(QRectF(5, 6, 4, 4));
    p.drawEllipse(QRectF(12, 9, 3, 3));
    p.drawEllipse(QRectF(8, 12, 2, 2));
  } else if (key == "lt") {
    Arrow(p, QPointF(17, 10), QPointF(3, 10));
  } else if (key == "crop") {
    // The four lines enclose the square from 5 to 15, and each runs 3 past one corner.
    p.drawLine(QPointF(5, 2), QPointF(5, 15));
    p.drawLine(QPointF(2, 15), QPointF(15, 15));
    p.drawLine(QPointF(15, 18), QPointF(15, 5));
    p.drawLine(QPointF(18, 5), QPointF(5, 5));
  } else if (key == "mosaic") {
    p.setBrush(QColor(150, 190, 240));
    p.drawRect(QRectF(2, 2, 10, 8));
    p.setBrush(QColor(240, 200, 150));
    p.drawRect(QRectF(8, 8, 10, 9));
  } else if (key == "auto") {
    p.drawEllipse(QRectF(4, 4, 12, 12));
    p.drawLine(QPointF(10, 1), QPointF(10, 19));
    p.drawLine(QPointF(1, 10), QPointF(19, 10));
  } else if (key == "tandry") {
    p.setBrush(QColor(40, 40, 90));
    p.drawRect(QRectF(2, 3, 16, 14));
    p.setPen(QPen(QColor(250, 250, 200), 1.6));
    p.drawPoint(QPointF(6, 7));
    p.drawPoint(QPointF(13, 9));
    p.drawPoint(QPointF(9, 13));
  } else if (key == "stack") {
    p.setBrush(QColor(200, 200, 230));
    // Each sheet moves 4 down but is 6 high, so it covers the lowest 2 of the sheet before.
    for (int i = 0; i < 3; ++i) p.drawRect(QRectF(3 + 2 * i, 3 + 4 * i, 12, 6));
  } else if (key == "preserve") {
    p.setBrush(QColor(200, 230, 200));
    p.drawRect(QRectF(2, 2, 7, 7));
    p.drawRect(QRectF(11, 2, 7, 7));
    p.setBrush(QColor(230, 230, 160));
    p.drawRect(QRectF(6, 11, 8, 7));
  }
  // A key that matches no branch gives a fully transparent icon, not a null one.
  return QIcon(pm);
}

}  // namespace vt
