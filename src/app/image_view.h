// The view of a main window: the viewport `Picture1`, the picture `picMark`
// that slides inside it, the two scroll bars, the luminance and position
// read-outs and the mark overlay. A window makes one, places its parts, and
// keeps the returned pointers among its own controls.
#pragma once
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>

class QLineEdit;
class QScrollBar;

namespace vt {

class PictureBox;

// How SizeCheck lays the view out; the windows differ only in these.
struct ViewSizing {
  QSize viewport{611, 406};   // Picture1's size, set again by every SizeCheck
  int barGap = 4;             // pixels between the viewport and a scroll bar
  QSize borderLimit{609, 404};
  enum class PageStep { HalfEven, Floor } pageStep = PageStep::HalfEven;
  // The viewport's border is decided from the picture's size after the
  // picture's own border has been set (the image processor), or from the
  // size before (the aligner).
  bool viewportBorderAfterPictureBorder = true;
};

class ImageView : public QObject {
  Q_OBJECT
 public:
  // Makes the viewport and the picture on parent at viewport, the scroll
  // bars at their design places (hidden), with the read-outs given (each may
  // be null). markActive tells whether a pixel is marked: the read-outs then
  // stay when the view scrolls or the pointer leaves the picture.
  ImageView(QWidget* parent, QRect viewport, QRect horizontalBar, QRect verticalBar,
            ViewSizing sizing, std::function<bool()> markActive);

  PictureBox* Picture1() const { return Picture1_; }
  PictureBox* picMark() const { return picMark_; }
  QScrollBar* hsbHor() const { return hsbHor_; }
  QScrollBar* vsbVert() const { return vsbVert_; }
  void SetReadouts(QLineEdit* lum, QLineEdit* xPos, QLineEdit* yPos);

  // Fits the view to the picture loaded in picMark for an image of
  // width x height: the picture's scale (whole coordinates on pixel centres,
  // row 0 at the bottom), its place, the scroll bars and the borders.
  void SizeCheck(int width, int height);
  // Nothing to scroll: both bars hidden.
  void HideScrollBars();

  void ClearReadouts();
  // Luminance and 1-based position.
  void ShowReadouts(int luminance, long long x1, long long y1);
  // The read-outs of a pointer over the picture (pos in picMark's
  // coordinates) from a working pixel block; cleared outside the picture.
  void ShowPixelUnder(QPoint pos, const uint8_t* bytes, size_t size, int width, int height,
                      int32_t stride);
  // Clears the read-outs unless a pixel is marked.
  void ClearReadoutsUnlessMarked();

  // The mark cross: seven pixels each way, centred on pixel (x, y), row
  // counted from the bottom.
  void DrawCross(double x, double y);
  void ClearMarks();

 private:
  PictureBox* Picture1_;
  PictureBox* picMark_;
  QScrollBar* hsbHor_;
  QScrollBar* vsbVert_;
  QLineEdit* lum_ = nullptr;
  QLineEdit* x_ = nullptr;
  QLineEdit* y_ = nullptr;
  ViewSizing sizing_;
  std::function<bool()> markActive_;
};

}  // namespace vt
