// What marking and the XY profile draw: the mark's cross as it shows on the
// picture, the profile window's place, grid, bars and one-pixel scale.
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "app/picture_box.h"
#include "core/workfiles.h"
#include "formats/working_bitmap.h"
#include "gui/gui_support.h"
#include "processor/frmExamine.h"
#include "processor/frmProfile.h"

using namespace vt;
using vt::test::GuiTest;

namespace {

uint8_t Value(int x, int y) { return static_cast<uint8_t>((x * 7 + y * 13 + 1) & 255); }

// Slot n's working bitmap: W x H, pixel (x, y from the bottom) = Value(x, y).
void WriteSlot(int n, int w, int h) {
  int64_t stride = RowStrideOf(w);
  std::vector<uint8_t> px(static_cast<size_t>(stride * h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[static_cast<size_t>(y * stride + x)] = Value(x, y);
  ASSERT_TRUE(WriteWorkingBitmap(SlotFilePath(n), DataFilePath("gr_8.bm_"),
                                 StandardFields(w, h, static_cast<uint32_t>(px.size())), px.data(),
                                 px.size()));
  ModVT::SlotNames[n] = "marked.bmp";
  ModVT::SlotPixelType[n] = 1;
}

const QColor kGreen(0, 255, 0);

struct Line {
  double x1, y1, x2, y2;
};

std::vector<Line> LinesOf(const PictureBox* box, const QColor& colour) {
  std::vector<Line> out;
  for (const auto& m : box->overlay())
    if (m.colour == colour) out.push_back({m.line.x1(), m.line.y1(), m.line.x2(), m.line.y2()});
  return out;
}

}  // namespace

class MarkDrawing : public GuiTest {
 protected:
  void Show(int w, int h) {
    WriteSlot(0, w, h);
    ModVT::OpenImageCount = 1;
    ModVT::CurrentSlot = 0;
    win = std::make_unique<frmExamine>();
    win->show();
    W = w;
    H = h;
  }
  void TearDown() override {
    win.reset();
    GuiTest::TearDown();
  }
  // The widget position of pixel (x, y from the bottom) on picMark.
  QPoint At(int x, int y) const {
    int b = win->ui().picMark->borderWidth();
    return QPoint(x + b, H - 1 - y + b);
  }
  // Events sent straight to picMark (QTest takes the point 0, 0 for the
  // widget's centre).
  void Click(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), win->ui().picMark->mapToGlobal(QPointF(p)), button,
                      button, Qt::NoModifier);
    QApplication::sendEvent(win->ui().picMark, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), win->ui().picMark->mapToGlobal(QPointF(p)),
                        button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(win->ui().picMark, &release);
  }
  void Move(QPoint p) {
    QMouseEvent move(QEvent::MouseMove, QPointF(p), win->ui().picMark->mapToGlobal(QPointF(p)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(win->ui().picMark, &move);
  }
  QString Lum() const { return win->ui().txbLum->text(); }
  QString XPos() const { return win->ui().txbXPos->text(); }
  QString YPos() const { return win->ui().txbYPos->text(); }

  std::unique_ptr<frmExamine> win;
  int W = 0, H = 0;
};

TEST_F(MarkDrawing, TheCrossIsCentredOnTheMarkedPixel) {
  Show(40, 30);
  for (auto [x, y] : {std::pair{10, 12}, std::pair{0, 0}, std::pair{39, 29}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    Click(At(x, y), Qt::RightButton);
    Click(At(x, y));
    QImage img = win->ui().picMark->Rendered();
    // Rendered() is the inner area: column x, row H - 1 - y from the top.
    const int cx = x, cy = H - 1 - y;
    auto green = [&](int px, int py) {
      return px >= 0 && py >= 0 && px < img.width() && py < img.height() &&
             QColor(img.pixel(px, py)) == kGreen;
    };
    int count = 0;
    for (int py = 0; py < img.height(); ++py)
      for (int px = 0; px < img.width(); ++px) {
        if (!green(px, py)) continue;
        ++count;
        EXPECT_TRUE((py == cy && std::abs(px - cx) <= 3) || (px == cx && std::abs(py - cy) <= 3))
            << "green at " << px << "," << py;
      }
    EXPECT_TRUE(green(cx, cy));
    // Both arms are whole where they lie on the picture.
    for (int d = -3; d <= 3; ++d) {
      if (cx + d >= 0 && cx + d < W) {
        EXPECT_TRUE(green(cx + d, cy)) << "arm x " << d;
      }
      if (cy + d >= 0 && cy + d < H) {
        EXPECT_TRUE(green(cx, cy + d)) << "arm y " << d;
      }
    }
    EXPECT_GT(count, 0);
  }
}

TEST_F(MarkDrawing, NothingHappensWithoutAnImage) {
  win = std::make_unique<frmExamine>();
  win->show();
  H = 1;
  Click(QPoint(0, 0));
  EXPECT_FALSE(win->markActive());
  Move(QPoint(0, 0));
  EXPECT_EQ(Lum(), "");
}

TEST_F(MarkDrawing, ProfileWindowOnlyWithAMark) {
  Show(20, 10);
  bool shown = false;
  ui.modalScripts.push_back([&](QDialog&) { shown = true; });
  win->ShowProfile();
  EXPECT_FALSE(shown);
  ModVT::WindowLeft = 300;
  ModVT::WindowTop = 600;
  Click(At(5, 4));
  QString caption;
  QPoint pos;
  ui.modalScripts.clear();
  ui.modalScripts.push_back([&](QDialog& d) {
    shown = true;
    caption = d.windowTitle();
    pos = d.pos();
    QTest::mouseClick(static_cast<frmProfile&>(d).ui().cmdClose, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
  });
  win->ShowProfile();
  EXPECT_TRUE(shown);
  EXPECT_EQ(caption, "  XY Profile");
  EXPECT_EQ(pos, QPoint((300 + 5550) / 15, (600 + 1125) / 15));
}

class ProfilePlot : public GuiTest {
 protected:
  static std::vector<Line> Bars(const PictureBox* box) { return LinesOf(box, QColor(0, 0, 0)); }
  static std::vector<Line> Red(const PictureBox* box) { return LinesOf(box, QColor(255, 0, 0)); }
};

TEST_F(ProfilePlot, PlotsStartWithTheGridAndBothProfiles) {
  ModVT::CursorX = 60;
  ModVT::CursorY = 60;
  ModVT::ImageHeight = 200;
  ModVT::ProfileX.assign(101, 200);
  ModVT::ProfileX.back() = 0;
  ModVT::ProfileY.assign(100, 100);
  ModVT::ProfileY.back() = 0;
  frmProfile p;
  p.show();
  for (const PictureBox* box : {p.ui().picXP, p.ui().picYP}) {
    EXPECT_EQ(box->size(), QSize(202, 259));
    EXPECT_EQ(box->background(), QColor(255, 255, 255));
    EXPECT_EQ(box->scaleLeft(), 0);
    EXPECT_EQ(box->scaleTop(), 256);
    EXPECT_EQ(box->scaleWidth(), 200);
    EXPECT_EQ(box->scaleHeight(), -257);
    std::vector<Line> grid = LinesOf(box, QColor(128, 128, 128));
    ASSERT_EQ(grid.size(), 19u + 10u);
    EXPECT_EQ(grid.front().x1, 10);
    EXPECT_EQ(grid.front().y2, 257);
    EXPECT_EQ(grid.back().y1, 250);
    EXPECT_EQ(grid.back().x2, 201);
  }
  // Two black lines per element, the final 0 included.
  EXPECT_EQ(Bars(p.ui().picXP).size(), 2u * 101u);
  EXPECT_EQ(Bars(p.ui().picYP).size(), 2u * 100u);
  // The marked pixel (X >= 50) stands at x = 98 on the X plot; on the Y plot
  // at x = 101 (H - 1 - Y >= 50).
  EXPECT_EQ(Bars(p.ui().picXP)[2 * 49].x1, 98);
  EXPECT_EQ(Bars(p.ui().picXP)[2 * 49].y2, 200);
  EXPECT_EQ(Bars(p.ui().picYP)[2 * 49].x1, 101);
  EXPECT_EQ(Bars(p.ui().picYP)[2 * 49 + 1].x1, 100);
  // Remove Grid leaves only the profiles.
  QTest::mouseClick(p.ui().cmdRefresh, Qt::LeftButton);
  EXPECT_TRUE(LinesOf(p.ui().picXP, QColor(128, 128, 128)).empty());
  EXPECT_EQ(Bars(p.ui().picXP).size(), 2u * 101u);
  QTest::mouseClick(p.ui().cmdGrid, Qt::LeftButton);
  EXPECT_EQ(LinesOf(p.ui().picYP, QColor(128, 128, 128)).size(), 29u);
}

TEST_F(ProfilePlot, OneScaleUnitIsOnePixelSoBarsLeaveNoGaps) {
  // A mark far from every edge: 100 bars of value 100 fill the X plot from
  // x = 0 to x = 199, the final 0 at x = 200.
  ModVT::CursorX = 500;
  ModVT::CursorY = 500;
  ModVT::ImageHeight = 1000;
  ModVT::ProfileX.assign(101, 100);
  ModVT::ProfileX.back() = 0;
  ModVT::ProfileY.assign(100, 100);
  ModVT::ProfileY.back() = 0;
  frmProfile p;
  p.show();
  p.cmdRefresh_Click();  // without the grid
  for (PictureBox* box : {p.ui().picXP, p.ui().picYP}) {
    SCOPED_TRACE(box->objectName().toStdString());
    QImage img = box->grab().toImage();
    ASSERT_EQ(img.size(), QSize(202, 259));
    // The plot area inside the border is 200 x 257 pixels: user x is pixel
    // column x, user y pixel row 256 - y.
    const int b = box->borderWidth();
    ASSERT_EQ(b, 1);
    auto black = [&](int x, int y) { return QColor(img.pixel(b + x, b + 256 - y)) == QColor(0, 0, 0); };
    const int from = box == p.ui().picXP ? 0 : 2;  // the Y plot's 99 bars leave x = 0, 1 free
    // A bar from 0 to 100 covers the levels 0..99: its last end is left out.
    for (int x = from; x < 200; ++x) {
      EXPECT_TRUE(black(x, 0)) << "x " << x;
      EXPECT_TRUE(black(x, 99)) << "x " << x;
      EXPECT_FALSE(black(x, 100)) << "x " << x;
    }
  }
}
