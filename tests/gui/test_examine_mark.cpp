// Pixel marking on the image processor's picture, read through real mouse
// and key events, and the spans the XY profile window plots.
#include <QTest>

#include "gui/examine_tools_support.h"
#include "processor/frmProfile.h"

using namespace vt;
using namespace vt::test;

namespace {

const QColor kGreen(0, 255, 0);
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);

uint8_t Value(int x, int y) { return static_cast<uint8_t>((7 * x + 3 * y) % 256); }

class ExamineMark : public ExamineToolsTest {
 protected:
  // The widget position of pixel (x, row counted from the bottom).
  QPoint At(int x, int row) const {
    const int b = w->ui().picMark->borderWidth();
    return QPoint(x + b, static_cast<int>(ModVT::ImageHeight) - 1 - row + b);
  }
  void ExpectReadouts(const QString& lum, const QString& x, const QString& y) {
    EXPECT_EQ(w->ui().txbLum->text(), lum);
    EXPECT_EQ(w->ui().txbXPos->text(), x);
    EXPECT_EQ(w->ui().txbYPos->text(), y);
  }
  void ExpectReadoutsOf(int x, int y) {
    ExpectReadouts(QString::number(Value(x, y)), QString::number(x + 1), QString::number(y + 1));
  }
  std::vector<QLineF> Lines(const PictureBox* box, const QColor& c) const {
    std::vector<QLineF> out;
    for (const auto& m : box->overlay())
      if (m.colour == c) out.push_back(m.line);
    return out;
  }
  // Runs Tools item 2 and hands the profile window to check while it is shown.
  void WithProfile(const std::function<void(frmProfile&)>& check) {
    bool shown = false;
    ui.modalScripts.push_back([&](QDialog& d) {
      shown = true;
      auto* p = qobject_cast<frmProfile*>(&d);
      ASSERT_NE(p, nullptr);
      check(*p);
    });
    w->mnuToolSel_Click(2);
    EXPECT_TRUE(shown);
  }
};

TEST_F(ExamineMark, MovingTheMouseShowsThePixelUnderThePointer) {
  OpenWith(MakeBlock(9, 6, Value));
  struct Case {
    int x, row;
  } cases[] = {{0, 0}, {8, 0}, {0, 5}, {8, 5}, {4, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.row);
    QTest::mouseMove(w->ui().picMark, At(c.x, c.row));
    ExpectReadoutsOf(c.x, c.row);
  }
}

TEST_F(ExamineMark, AClickMarksAndFreezesTheReadoutsAndKeysMoveTheMark) {
  OpenWith(MakeBlock(9, 6, Value));
  QTest::mouseClick(w->ui().picMark, Qt::LeftButton, {}, At(3, 2));
  EXPECT_TRUE(w->markActive());
  ExpectReadoutsOf(3, 2);
  // The cross: a horizontal and a vertical light-green line about the pixel.
  std::vector<QLineF> cross = Lines(w->ui().picMark, kGreen);
  ASSERT_EQ(cross.size(), 2u);
  EXPECT_EQ(cross[0], QLineF(0, 2.5, 7, 2.5));
  EXPECT_EQ(cross[1], QLineF(3, 5.5, 3, -1.5));
  // Moves no longer change the read-outs.
  QTest::mouseMove(w->ui().picMark, At(7, 4));
  ExpectReadoutsOf(3, 2);
  // Each click adds a cross.
  QTest::mouseClick(w->ui().picMark, Qt::LeftButton, {}, At(5, 1));
  EXPECT_EQ(Lines(w->ui().picMark, kGreen).size(), 4u);
  ExpectReadoutsOf(5, 1);

  struct Step {
    Qt::Key key;
    int presses;
    int x, y;
  } steps[] = {{Qt::Key_Up, 1, 5, 2},    {Qt::Key_Right, 2, 7, 2}, {Qt::Key_Right, 5, 8, 2},
               {Qt::Key_Down, 9, 8, 0},  {Qt::Key_Left, 20, 0, 0}, {Qt::Key_Up, 30, 0, 5},
               {Qt::Key_A, 1, 0, 5}};
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "key " << s.key << " x" << s.presses);
    for (int i = 0; i < s.presses; ++i) QTest::keyClick(w->ui().picMark, s.key);
    ExpectReadoutsOf(s.x, s.y);
    EXPECT_EQ(Lines(w->ui().picMark, kGreen).size(), 2u);  // exactly one cross after a key
  }

  // A right click removes the mark, its drawings and the read-outs.
  QTest::mouseClick(w->ui().picMark, Qt::RightButton, {}, At(1, 1));
  EXPECT_FALSE(w->markActive());
  EXPECT_TRUE(w->ui().picMark->overlay().empty());
  ExpectReadouts("", "", "");
  QTest::keyClick(w->ui().picMark, Qt::Key_Up);  // nothing marked: keys do nothing
  ExpectReadouts("", "", "");
  QTest::mouseMove(w->ui().picMark, At(2, 3));
  ExpectReadoutsOf(2, 3);
}

TEST_F(ExamineMark, AClickOnTheBorderMarksTheNearestEdgePixel) {
  OpenWith(MakeBlock(9, 6, Value));
  ASSERT_EQ(w->ui().picMark->borderWidth(), 1);
  // The left border lies left of column 0, the top border above the top row.
  // (QTest takes the point (0, 0) for the widget's centre.)
  QTest::mouseClick(w->ui().picMark, Qt::LeftButton, {}, QPoint(0, 3));
  ExpectReadoutsOf(0, 3);
  QTest::mouseClick(w->ui().picMark, Qt::LeftButton, {}, QPoint(4, 0));
  ExpectReadoutsOf(3, 5);
  // Its bottom-right corner lies right of the last column and below row 0.
  QTest::mouseClick(w->ui().picMark, Qt::LeftButton, {}, QPoint(10, 7));
  ExpectReadoutsOf(8, 0);
}

TEST_F(ExamineMark, AMarkAtColumnZeroPlotsFromTheMiddle) {
  OpenWith(MakeBlock(200, 120, Value));
  QTest::mouseClick(w->ui().picMark, Qt::LeftButton, {}, At(0, 60));
  ASSERT_EQ(ModVT::ProfileX.size(), 52u);
  for (int i = 0; i <= 50; ++i) EXPECT_EQ(ModVT::ProfileX[i], Value(i, 60)) << i;
  EXPECT_EQ(ModVT::ProfileX[51], 0);
  WithProfile([](frmProfile& p) {
    std::vector<QLineF> bars = [&] {
      std::vector<QLineF> out;
      for (const auto& m : p.ui().picXP->overlay())
        if (m.colour == kBlack) out.push_back(m.line);
      return out;
    }();
    ASSERT_FALSE(bars.empty());
    EXPECT_EQ(bars[0], QLineF(100, 0, 100, Value(0, 60)));
    EXPECT_EQ(bars[1], QLineF(101, 0, 101, Value(0, 60)));
    EXPECT_EQ(bars[2].x1(), 102);
    std::vector<QLineF> red;
    for (const auto& m : p.ui().picXP->overlay())
      if (m.colour == kRed) red.push_back(m.line);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0], QLineF(0, 0, 100, 0));
  });
}

TEST_F(ExamineMark, ANarrowImageHasRedLinesOnBothSides) {
  OpenWith(MakeBlock(30, 150, Value));
  QTest::mouseClick(w->ui().picMark, Qt::LeftButton, {}, At(15, 149));  // the top row
  ASSERT_EQ(ModVT::ProfileX.size(), 31u);
  ASSERT_EQ(ModVT::ProfileY.size(), 52u);
  EXPECT_EQ(ModVT::ProfileY[0], Value(15, 149));
  EXPECT_EQ(ModVT::ProfileY[50], Value(15, 99));
  WithProfile([](frmProfile& p) {
    auto lines = [](const PictureBox* box, const QColor& c) {
      std::vector<QLineF> out;
      for (const auto& m : box->overlay())
        if (m.colour == c) out.push_back(m.line);
      return out;
    };
    // X plot: 30 bars of two lines from x = 70, then the final zero element.
    std::vector<QLineF> bars = lines(p.ui().picXP, kBlack);
    ASSERT_EQ(bars.size(), 62u);
    EXPECT_EQ(bars[0].x1(), 70);
    EXPECT_EQ(bars[0].y2(), Value(0, 149));
    EXPECT_EQ(bars[59].x1(), 129);
    EXPECT_EQ(bars[59].y2(), Value(29, 149));
    EXPECT_EQ(bars[60].y2(), 0);
    std::vector<QLineF> red = lines(p.ui().picXP, kRed);
    ASSERT_EQ(red.size(), 2u);
    EXPECT_EQ(red[0], QLineF(0, 0, 70, 0));
    EXPECT_EQ(red[1], QLineF(130, 0, 200, 0));
    // Y plot of the top row: bars leftwards from x = 99, red from 200 to 100.
    std::vector<QLineF> ybars = lines(p.ui().picYP, kBlack);
    ASSERT_FALSE(ybars.empty());
    EXPECT_EQ(ybars[0], QLineF(99, 0, 99, Value(15, 149)));
    EXPECT_EQ(ybars[1].x1(), 98);
    std::vector<QLineF> yred = lines(p.ui().picYP, kRed);
    ASSERT_EQ(yred.size(), 1u);
    EXPECT_EQ(yred[0], QLineF(200, 0, 100, 0));
  });
}

}  // namespace
