// Pixel marking and the XY profile of the image processor.
#include <QLineEdit>

#include "app/image_view.h"
#include "app/picture_box.h"
#include "core/ModVT.h"
#include "platform/platform.h"
#include "processor/frmExamine.h"
#include "processor/frmProfile.h"
#include "processor/ops/profile.h"

namespace vt {

using namespace ModVT;

namespace {

// The pixel position under a point of picMark: column from the left and
// row from the bottom, not clamped (outside the picture they run beyond
// 0..W-1 / 0..H-1).
void PositionUnder(const PictureBox* box, QPoint pos, long* x, long* y) {
  int b = box->borderWidth();
  *x = pos.x() - b;
  *y = static_cast<long>(ImageHeight) - 1 - (pos.y() - b);
}
}  // namespace

void frmExamine::Profile() {
  ProfileSpans p = ComputeProfile(PixelBytes.data(), PixelBytes.size(), static_cast<int32_t>(ImageWidth),
                                  static_cast<int32_t>(ImageHeight), RowStride,
                                  static_cast<int32_t>(CursorX), static_cast<int32_t>(CursorY));
  ProfileX = std::move(p.row);
  ProfileY = std::move(p.column);
}

void frmExamine::ShowMarkReadouts() {
  uint8_t v = PixelAtGuarded(PixelBytes.data(), PixelBytes.size(), static_cast<int64_t>(CursorX),
                             static_cast<int64_t>(CursorY), RowStride);
  view_->ShowReadouts(v, static_cast<long long>(CursorX) + 1, static_cast<long long>(CursorY) + 1);
}

namespace {

void ClampCursor() {
  const Single W = ImageWidth, H = ImageHeight;
  if (CursorX > W - 1) CursorX = W - 1;
  if (CursorX < 0) CursorX = 0;
  if (CursorY < 0) CursorY = 0;
  if (CursorY > H - 1) CursorY = H - 1;
}
}  // namespace

void frmExamine::picMark_MouseDown(QPoint pos, Qt::MouseButton button) {
  if (OpenImageCount <= 0) return;
  if (button == Qt::LeftButton) {
    MarkActive = true;
    long x, y;
    PositionUnder(ui_.picMark, pos, &x, &y);
    CursorX = static_cast<Single>(x);
    CursorY = static_cast<Single>(y);
    ClampCursor();
    Profile();
    ShowMarkReadouts();
    view_->DrawCross(CursorX, CursorY);  // earlier crosses stay: each click adds one
  } else if (button == Qt::RightButton) {
    MarkActive = false;
    view_->ClearMarks();
    ClearReadouts();
  }
}

void frmExamine::picMark_MouseMove(QPoint pos) {
  if (OpenImageCount <= 0 || MarkActive) return;
  view_->ShowPixelUnder(pos, PixelBytes.data(), PixelBytes.size(), static_cast<int>(ImageWidth),
                        static_cast<int>(ImageHeight), RowStride);
}

void frmExamine::picMark_KeyDown(int key) {
  if (!MarkActive) return;
  switch (key) {
    case Qt::Key_Up: CursorY += 1; break;
    case Qt::Key_Down: CursorY -= 1; break;
    case Qt::Key_Left: CursorX -= 1; break;
    case Qt::Key_Right: CursorX += 1; break;
    default: break;
  }
  ClampCursor();
  ShowMarkReadouts();
  Profile();
  view_->ClearMarks();
  view_->DrawCross(CursorX, CursorY);  // exactly one cross after a key
}

void frmExamine::ShowProfile() {
  if (!MarkActive) return;
  frmProfile profile(this);
  platform::Current().RunModal(profile);
}

}  // namespace vt
