// Pixel marking and the XY profile of the image processor.
#include <QLineEdit>

#include "app/image_view.h"
#include "app/picture_box.h"
#include "core/ModVT.h"
#include "ops/profile.h"
#include "platform/platform.h"
#include "processor/frmExamine.h"
#include "processor/frmProfile.h"

namespace vt {

namespace {

// The pixel position under a point of picMark: column from the left and
// row from the bottom, not clamped (outside the picture they run beyond
// 0..W-1 / 0..H-1).
void PositionUnder(const PictureBox* box, QPoint pos, long* x, long* y) {
  // Widget rows count down from the top edge, image rows up from the bottom. With a border of 2
  // and a height of 100, pos.y() 2 gives row 99 and pos.y() 101 gives row 0.
  int b = box->borderWidth();
  *x = pos.x() - b;
  *y = static_cast<long>(ModVT::ImageHeight) - 1 - (pos.y() - b);
}
}  // namespace

// Takes the row and the column through the cursor from the current pixel block and replaces both
// stored spans. It does no clamping itself, so the mouse and key handlers call ClampCursor first.
void frmExamine::Profile() {
  ProfileSpans p = ComputeProfile(
      ModVT::PixelBytes.data(), ModVT::PixelBytes.size(), static_cast<int32_t>(ModVT::ImageWidth),
      static_cast<int32_t>(ModVT::ImageHeight), ModVT::RowStride,
      static_cast<int32_t>(ModVT::CursorX), static_cast<int32_t>(ModVT::CursorY));
  ModVT::ProfileX = std::move(p.row);
  ModVT::ProfileY = std::move(p.column);
}

void frmExamine::ShowMarkReadouts() {
  uint8_t v = PixelAtGuarded(ModVT::PixelBytes.data(), ModVT::PixelBytes.size(),
                             static_cast<int64_t>(ModVT::CursorX),
                             static_cast<int64_t>(ModVT::CursorY), ModVT::RowStride);
  // The cursor counts from 0 and the readouts from 1, so the bottom left pixel is shown as 1, 1.
  view_->ShowReadouts(v, static_cast<long long>(ModVT::CursorX) + 1,
                      static_cast<long long>(ModVT::CursorY) + 1);
}

namespace {

// Keeps the cursor on the picture: at a width of 640, a step right from column 639 gives 640 and
// is set back to 639, and a step left from 0 returns to 0.
void ClampCursor() {
  const Single W = ModVT::ImageWidth, H = ModVT::ImageHeight;
  if (ModVT::CursorX > W - 1) ModVT::CursorX = W - 1;
  if (ModVT::CursorX < 0) ModVT::CursorX = 0;
  if (ModVT::CursorY < 0) ModVT::CursorY = 0;
  if (ModVT::CursorY > H - 1) ModVT::CursorY = H - 1;
}
}  // namespace

void frmExamine::picMark_MouseDown(QPoint pos, Qt::MouseButton button) {
  if (ModVT::OpenImageCount <= 0) return;
  if (button == Qt::LeftButton) {
    MarkActive = true;
    long x, y;
    PositionUnder(ui_.picMark, pos, &x, &y);
    ModVT::CursorX = static_cast<Single>(x);
    ModVT::CursorY = static_cast<Single>(y);
    // A click on the border gives a position outside the picture, so this has to come before the
    // profile, the readouts and the cross use the cursor.
    ClampCursor();
    Profile();
    ShowMarkReadouts();
    view_->DrawCross(ModVT::CursorX, ModVT::CursorY);  // earlier crosses stay: each click adds one
  } else if (button == Qt::RightButton) {
    MarkActive = false;
    view_->ClearMarks();
    ClearReadouts();
  }
}

void frmExamine::picMark_MouseMove(QPoint pos) {
  // While a mark is set, its own readouts stay on show and moving the mouse does not replace them.
  if (ModVT::OpenImageCount <= 0 || MarkActive) return;
  view_->ShowPixelUnder(pos, ModVT::PixelBytes.data(), ModVT::PixelBytes.size(),
                        static_cast<int>(ModVT::ImageWidth), static_cast<int>(ModVT::ImageHeight),
                        ModVT::RowStride);
}

void frmExamine::picMark_KeyDown(int key) {
  if (!MarkActive) return;
  switch (key) {
    case Qt::Key_Up:
      // Rows count from the bottom, so moving up on the screen adds one.
      ModVT::CursorY += 1;
      break;
    case Qt::Key_Down:
      ModVT::CursorY -= 1;
      break;
    case Qt::Key_Left:
      ModVT::CursorX -= 1;
      break;
    case Qt::Key_Right:
      ModVT::CursorX += 1;
      break;
    // Other keys leave the cursor in place but still run the redraw below, which reduces several
    // clicked crosses to the latest one.
    default: break;
  }
  ClampCursor();
  ShowMarkReadouts();
  Profile();
  view_->ClearMarks();
  view_->DrawCross(ModVT::CursorX, ModVT::CursorY);  // exactly one cross after a key
}

void frmExamine::ShowProfile() {
  // A left click both sets MarkActive and fills the profile spans, so the window opens only once
  // there is a marked position to profile.
  if (!MarkActive) return;
  frmProfile profile(this);
  platform::Current().RunModal(profile);
}

}  // namespace vt
