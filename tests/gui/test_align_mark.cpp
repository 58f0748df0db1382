// Star marking in the aligner through real mouse and key events: marks per
// slot, the read-outs, the crosses, the arrow keys and the re-centring on a
// star when Auto-Adjust is on.
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <cmath>

#include "app/picture_box.h"
#include "multi/ops/center.h"
#include "gui/multi_probe.h"
#include "gui/multi_support.h"

using namespace vt;
using vt::test::GuiTest;

namespace {

const QColor kGreen(0, 255, 0);

// The level the fixture writes at pixel (x, row from the bottom) of slot n.
uint8_t Ramp(int n, int x, int y) { return static_cast<uint8_t>((x + 3 * y + 40 * n) & 255); }

// Holds the window as a plain pointer because the window deletes itself on closing, which
// GuiTest::TearDown triggers. A test must not delete w or use it after that.
class AlignMark : public GuiTest {
 protected:
  void Open(const std::vector<test::SlotSpec>& specs, int current) {
    test::OpenSlots(specs);
    // OpenSlots leaves CurrentSlot at the last slot, so the wanted one is set after it and before
    // the window is built.
    ModVT::CurrentSlot = static_cast<Integer>(current);
    w = new frmAlign;  // deletes itself when the test closes it
    w->show();
  }
  // Shows slot n as a choice in the list does.
  void Choose(int n) {
    MultiProbe::ShownSlot(*w) = static_cast<Integer>(-1);
    w->DisplayImage(n);
    MultiProbe::ShownSlot(*w) = static_cast<Integer>(n);
    // No mark is active after a choice, even if the slot has one, so a test that needs keys to act
    // must press or set MarkActive first.
    MultiProbe::MarkActive(*w) = false;
  }
  // The widget position of pixel (x, row counted from the bottom).
  QPoint At(int x, int row) const {
    // Widget rows run down from the top and pixel rows up from the bottom, so the row is mirrored
    // and the border added: in slot 0, 17 high, row 3 lies at 13 plus the border. ImageHeight
    // belongs to the image on show, so choose the slot before calling this.
    const int b = w->ui().picMark->borderWidth();
    return QPoint(x + b, static_cast<int>(ModVT::ImageHeight) - 1 - row + b);
  }
  void Press(int x, int row, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mousePress(w->ui().picMark, b, {}, At(x, row));
    QTest::mouseRelease(w->ui().picMark, b, {}, At(x, row));
  }
  void Key(Qt::Key k) { QTest::keyClick(w->ui().picMark, k); }
  std::vector<QLineF> Crosses() const {
    std::vector<QLineF> out;
    // Keeps the drawing order, since the tests compare whole lists: an extra, missing or reordered
    // line fails them. Overlay lines of other colours are left out.
    for (const auto& m : w->ui().picMark->overlay())
      if (m.colour == kGreen) out.push_back(m.line);
    return out;
  }
  // The two lines of the cross at pixel (x, y).
  static std::vector<QLineF> CrossAt(int x, int y) {
    // The horizontal line comes first, then the vertical. For pixel (5, 3) they run from (2, 3.5)
    // to (9, 3.5) and from (5, 6.5) to (5, -0.5). Callers pass y as the row from the bottom, so
    // the overlay is expected in those coordinates, not in widget ones.
    return {QLineF(x - 3, y + 0.5, x + 4, y + 0.5), QLineF(x, y + 3.5, x, y - 3.5)};
  }
  void ExpectReadouts(const QString& lum, const QString& x, const QString& y) const {
    EXPECT_EQ(w->ui().txbLum->text(), lum);
    EXPECT_EQ(w->ui().txbXX->text(), x);
    EXPECT_EQ(w->ui().txbYY->text(), y);
  }
  // The stored mark counts from 0 and the read-outs from 1: a mark at (5, 3) reads "6" and "4".
  // The mark also carries the last column and row of its image, 22 and 16 for a 23 x 17 slot.
  void ExpectMarkAt(int slot, int x, int y, int wd, int ht, uint8_t level) const {
    EXPECT_TRUE(w->marked(slot));
    const SlotMark m = w->marks(slot);
    EXPECT_EQ(m.x, x);
    EXPECT_EQ(m.y, y);
    EXPECT_EQ(m.lastColumn, wd - 1);
    EXPECT_EQ(m.lastRow, ht - 1);
    ExpectReadouts(QString::number(level), QString::number(x + 1), QString::number(y + 1));
  }
  frmAlign* w = nullptr;
};

// The sizes differ in both directions, so a mark taken with the wrong slot's size shows up.
// Neither width is a multiple of four, so the bitmap rows end in padding and an index that ignores
// the stride reads a wrong level.
const std::vector<test::SlotSpec> kTwo = {{23, 17, "a.bmp"}, {31, 12, "b.fts"}};

TEST_F(AlignMark, ALeftPressMarksThePixelUnderThePointer) {
  // Corners and inner pixels of both slots. The top right one of slot 1, (30, 11), must read 30 +
  // 33 + 40 = 103.
  struct Case {
    int slot, x, row;
  } cases[] = {{0, 5, 3}, {0, 0, 0}, {0, 22, 16}, {0, 22, 0}, {1, 30, 11}, {1, 7, 0}};
  Open(kTwo, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slot << ": " << c.x << ", " << c.row);
    Choose(c.slot);
    const int wd = kTwo[c.slot].w, ht = kTwo[c.slot].h;
    Press(c.x, c.row);
    EXPECT_TRUE(w->markActive());
    ExpectMarkAt(c.slot, c.x, c.row, wd, ht, Ramp(c.slot, c.x, c.row));
    EXPECT_EQ(Crosses(), CrossAt(c.x, c.row));
    // Clears the mark and its cross before the next case; without this, crosses of successive
    // presses on one slot would pile up and the single-cross check would fail.
    Press(c.x, c.row, Qt::RightButton);
  }
}

TEST_F(AlignMark, TwoPressesLeaveTwoCrossesAndAKeyLeavesOne) {
  Open(kTwo, 0);
  Press(4, 5);
  Press(10, 8);
  std::vector<QLineF> both = CrossAt(4, 5);
  for (const QLineF& l : CrossAt(10, 8)) both.push_back(l);
  EXPECT_EQ(Crosses(), both);
  ExpectMarkAt(0, 10, 8, 23, 17, Ramp(0, 10, 8));
  // A key that moves nothing still leaves only the mark's cross.
  Key(Qt::Key_A);
  EXPECT_EQ(Crosses(), CrossAt(10, 8));
  ExpectMarkAt(0, 10, 8, 23, 17, Ramp(0, 10, 8));
}

TEST_F(AlignMark, ArrowKeysMoveTheMarkAndStopAtTheBorder) {
  Open(kTwo, 0);
  // The first four cases move freely; the rest run into a border or start on it. From x 20, six
  // presses of Right would reach 26 but must stop at 22, the last column.
  struct Case {
    int x, row;
    Qt::Key key;
    int times;
    int wantX, wantRow;
  } cases[] = {
      {5, 5, Qt::Key_Up, 1, 5, 6},      {5, 5, Qt::Key_Down, 2, 5, 3},
      {5, 5, Qt::Key_Left, 3, 2, 5},    {5, 5, Qt::Key_Right, 4, 9, 5},
      {5, 15, Qt::Key_Up, 5, 5, 16},    {5, 1, Qt::Key_Down, 4, 5, 0},
      {1, 5, Qt::Key_Left, 3, 0, 5},    {20, 5, Qt::Key_Right, 6, 22, 5},
      {0, 0, Qt::Key_Down, 1, 0, 0},    {22, 16, Qt::Key_Right, 1, 22, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.row << " key " << c.key);
    Press(c.x, c.row);
    for (int i = 0; i < c.times; ++i) Key(c.key);
    ExpectMarkAt(0, c.wantX, c.wantRow, 23, 17, Ramp(0, c.wantX, c.wantRow));
    // A press adds its cross to those already there, and a key reduces them to one. Each case
    // sends at least one key, so no clearing is needed between cases.
    EXPECT_EQ(Crosses(), CrossAt(c.wantX, c.wantRow));
  }
}

TEST_F(AlignMark, KeysDoNothingWithoutAnActiveMark) {
  Open(kTwo, 0);
  Press(6, 6);
  Press(6, 6, Qt::RightButton);
  Key(Qt::Key_Up);
  EXPECT_FALSE(w->marked(0));
  EXPECT_TRUE(Crosses().empty());
  ExpectReadouts("", "", "");
}

TEST_F(AlignMark, ARightPressClearsOnlyTheShownSlot) {
  Open(kTwo, 0);
  Press(3, 4);
  Choose(1);
  Press(8, 2);
  // Pressed away from the mark at (8, 2) on purpose: the clearing must not depend on where the
  // pointer is.
  Press(1, 1, Qt::RightButton);
  EXPECT_FALSE(w->marked(1));
  EXPECT_EQ(w->marks(1).x, 0);
  EXPECT_EQ(w->marks(1).y, 0);
  EXPECT_EQ(w->marks(1).lastColumn, 0);
  EXPECT_EQ(w->marks(1).lastRow, 0);
  EXPECT_FALSE(w->markActive());
  EXPECT_TRUE(Crosses().empty());
  ExpectReadouts("", "", "");
  EXPECT_TRUE(w->marked(0));
  EXPECT_EQ(w->marks(0).x, 3);
  EXPECT_EQ(w->marks(0).y, 4);
  EXPECT_EQ(w->marks(0).lastColumn, 22);
}

TEST_F(AlignMark, MovesShowThePixelUnderThePointerUntilAMarkFreezesThem) {
  Open(kTwo, 1);
  struct Case {
    int x, row;
  } cases[] = {{0, 0}, {30, 0}, {0, 11}, {30, 11}, {12, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.row);
    QTest::mouseMove(w->ui().picMark, At(c.x, c.row));
    ExpectReadouts(QString::number(Ramp(1, c.x, c.row)), QString::number(c.x + 1),
                   QString::number(c.row + 1));
  }
  // Beside the picture the read-outs clear.
  QTest::mouseMove(w->ui().Frame2, QPoint(5, 5));
  ExpectReadouts("", "", "");
  Press(9, 4);
  // Pixel (9, 4) of slot 1 has level 9 + 12 + 40 = 61. This text must survive the moves below,
  // including those over the surrounding frames, which clear the read-outs when no mark is active.
  const QString lum = QString::number(Ramp(1, 9, 4));
  QTest::mouseMove(w->ui().picMark, At(2, 2));
  ExpectReadouts(lum, "10", "5");
  for (QWidget* where : {static_cast<QWidget*>(w->ui().Frame1), static_cast<QWidget*>(w->ui().Frame2),
                         static_cast<QWidget*>(w->ui().frAlign),
                         static_cast<QWidget*>(w->ui().Picture1)}) {
    QTest::mouseMove(where, QPoint(3, 3));
    ExpectReadouts(lum, "10", "5");
  }
  Press(9, 4, Qt::RightButton);
  QTest::mouseMove(w->ui().picMark, At(2, 2));
  ExpectReadouts(QString::number(Ramp(1, 2, 2)), "3", "3");
  QTest::mouseMove(w->ui().Frame1, QPoint(4, 4));
  ExpectReadouts("", "", "");
}

TEST_F(AlignMark, PressesAndKeysChangeNoMarkWhileAResultIsUnsaved) {
  Open(kTwo, 0);
  Press(5, 6);
  Choose(1);
  w->SetUnsavedResult(true);
  struct Action {
    const char* name;
    std::function<void()> run;
  } actions[] = {
      {"left", [&] { Press(2, 2); }},
      {"right", [&] { Press(2, 2, Qt::RightButton); }},
      {"key", [&] { Key(Qt::Key_Up); }},
  };
  // Choose switched the mark off, and a key without an active mark does nothing anyway. Setting it
  // here makes the unsaved result the only thing left to stop the key.
  MultiProbe::MarkActive(*w) = true;
  for (const Action& a : actions) {
    SCOPED_TRACE(a.name);
    a.run();
    EXPECT_FALSE(w->marked(1));
    EXPECT_TRUE(w->marked(0));
    EXPECT_EQ(w->marks(0).x, 5);
    EXPECT_EQ(w->marks(0).y, 6);
  }
}

// Centring on a small asymmetric star, compared with the rule written out:
// the square cut to the image, levels above the threshold, sums and moments
// in single precision, quotients rounded half to even.
MarkPoint ReferenceCentre(const std::vector<uint8_t>& px, int stride, int W, int H, int x, int y,
                          int radius, int threshold) {
  // The half side g is the smallest of 11, the radius and the distances to the four borders, so
  // the square shrinks evenly and stays centred on the press. At (0, 12) with radius 5, g becomes
  // 0 and only the pressed pixel is left.
  int g = 11;
  g = std::min(g, x + radius > W - 1 ? W - 1 - x : radius);
  g = std::min(g, x - radius < 0 ? x : radius);
  g = std::min(g, y + radius > H - 1 ? H - 1 - y : radius);
  g = std::min(g, y - radius < 0 ? y : radius);
  auto lvl = [&](int i, int j) {
    const int v = px[static_cast<size_t>(j) * stride + i];
    // The comparison is strict: a level equal to the threshold counts as 0, while with threshold 0
    // the background of 4 still adds weight.
    return static_cast<float>(v > threshold ? v : 0);
  };
  MarkPoint out{x, y};
  float T = 0, S = 0;
  // Sums each column, then weights it by its x. For the press at (15, 10) with radius 5 and
  // threshold 10, the whole star is inside: T = 1000 and S = 17340, so x is 17.34, rounded to 17.
  for (int i = x - g; i <= x + g; ++i) {
    float s = 0;
    for (int j = y - g; j <= y + g; ++j) s += lvl(i, j);
    T += s;
    S += static_cast<float>(i) * s;
  }
  // When no level passes the threshold, T stays 0; the test avoids the division and keeps the
  // pressed coordinate.
  if (T > 0) out.x = static_cast<Long>(std::nearbyint(S / T));
  T = 0;
  S = 0;
  // The same square again, summed by rows and still centred on the pressed x, not on the x just
  // found. The first case gives 12210 / 1000 = 12.21, hence row 12.
  for (int j = y - g; j <= y + g; ++j) {
    float r = 0;
    for (int i = x - g; i <= x + g; ++i) r += lvl(i, j);
    T += r;
    S += static_cast<float>(j) * r;
  }
  if (T > 0) out.y = static_cast<Long>(std::nearbyint(S / T));
  return out;
}

TEST_F(AlignMark, WithAutoAdjustAPressLandsOnTheStarsCentroid) {
  const int W = 40, H = 30, stride = static_cast<int>(RowStrideOf(W));
  std::vector<uint8_t> px(static_cast<size_t>(stride * H), 4);
  // A star around (17, 12) brighter to the right and up.
  struct Lit {
    int x, y, v;
  } star[] = {{17, 12, 250}, {18, 12, 200}, {16, 12, 90}, {17, 13, 180}, {17, 11, 60},
              {18, 13, 120}, {19, 12, 70},  {16, 11, 30}};
  for (const Lit& l : star) px[static_cast<size_t>(l.y) * stride + l.x] = static_cast<uint8_t>(l.v);
  ASSERT_TRUE(WriteWorkingBitmap(SlotFilePath(0), DataFilePath("gr_8.bm_"),
                                 StandardFields(W, H, static_cast<uint32_t>(px.size())), px.data(),
                                 px.size()));
  ModVT::SlotNames[0] = "star.bmp";
  ModVT::SlotPixelType[0] = 1;
  ModVT::OpenImageCount = 1;
  ModVT::CurrentSlot = 0;
  w = new frmAlign;  // deletes itself when the test closes it
  w->show();
  ModVT::AutoAdjustOn = true;
  struct Case {
    int x, y, radius, threshold;
  } cases[] = {{15, 10, 5, 10}, {19, 14, 3, 10}, {17, 10, 2, 50}, {15, 12, 1, 0}, {0, 12, 5, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " r " << c.radius);
    ModVT::AutoAdjustRadius = static_cast<Integer>(c.radius);
    ModVT::AutoAdjustThreshold = static_cast<Integer>(c.threshold);
    const MarkPoint want = ReferenceCentre(px, stride, W, H, c.x, c.y, c.radius, c.threshold);
    // Taken before the press: an equal address afterwards, together with equal contents, shows
    // that centring left the block in its own storage.
    const uint8_t* storage = ModVT::PixelBytes.data();
    Press(c.x, c.y);
    // The shown block is back in place, the same storage, unchanged.
    EXPECT_EQ(ModVT::PixelBytes.data(), storage);
    EXPECT_EQ(ModVT::PixelBytes, px);
    ExpectMarkAt(0, want.x, want.y, W, H, px[static_cast<size_t>(want.y) * stride + want.x]);
    EXPECT_EQ(Crosses(), CrossAt(want.x, want.y));
    EXPECT_EQ(ModVT::CursorX, static_cast<Single>(want.x));
    EXPECT_EQ(ModVT::CursorY, static_cast<Single>(want.y));
  }
  // The first case must have moved the mark, or the test proves nothing.
  EXPECT_NE(ReferenceCentre(px, stride, W, H, 15, 10, 5, 10), (MarkPoint{15, 10}));
}

TEST_F(AlignMark, CentringALargeImageNeedsNoCopyOfIt) {
  VT_SKIP_WITHOUT_ADDRESS_LIMITS();
  // 4096 x 4096 levels of 100 around one bright pixel: a copy of the block
  // (16 MiB) does not fit in the 4 MiB left.
  const int W = 4096, H = 4096;
  std::vector<uint8_t> px(static_cast<size_t>(W) * H, 100);
  // The press one column left and one row above finds this pixel inside radius 3. Threshold 200
  // drops the surrounding 100s, so the centroid is exactly (3001, 2000). The width is a multiple
  // of four, so rows have no padding and W serves as the stride.
  px[static_cast<size_t>(2000) * W + 3001] = 255;
  ASSERT_TRUE(WriteWorkingBitmap(SlotFilePath(0), DataFilePath("gr_8.bm_"),
                                 StandardFields(W, H, static_cast<uint32_t>(px.size())), px.data(),
                                 px.size()));
  ModVT::SlotNames[0] = "large.bmp";
  ModVT::SlotPixelType[0] = 1;
  ModVT::OpenImageCount = 1;
  ModVT::CurrentSlot = 0;
  w = new frmAlign;  // deletes itself when the test closes it
  w->show();
  // Handles the pending show and paint events now, so that their allocations do not fall under the
  // address space limit below.
  QCoreApplication::processEvents();
  ModVT::AutoAdjustOn = true;
  ModVT::AutoAdjustRadius = 3;
  ModVT::AutoAdjustThreshold = 200;
  ASSERT_EQ(ModVT::PixelBytes.size(), px.size());
  const bool threw = test::RunWithAddressSpaceHeadroom(int64_t{4} << 20, [&] {
    // Calls the handler directly, so only its own work runs under the limit. The point lacks the
    // border offset that At adds for real mouse events.
    w->picMark_MouseDown(QPoint(3000, H - 1 - 2001), Qt::LeftButton);
  });
  EXPECT_FALSE(threw);
  EXPECT_EQ(ModVT::CursorX, 3001.0f);
  EXPECT_EQ(ModVT::CursorY, 2000.0f);
  EXPECT_EQ(ModVT::PixelBytes.size(), px.size());
  EXPECT_EQ(ModVT::PixelBytes[static_cast<size_t>(2000) * W + 3001], 255);
}

TEST_F(AlignMark, AnUnreadableSlotShowsNoPictureAndTakesNoMark) {
  Open(kTwo, 0);
  // Truncated: the header is read, the pixels are not.
  auto bytes = test::ReadBytes(SlotFilePath(1));
  // Leaves the 1078 bytes of headers and palette and 22 pixel bytes, where slot 1 needs 32 x 12 =
  // 384.
  bytes.resize(1100);
  test::WriteBytes(SlotFilePath(1), bytes);
  Choose(1);
  ASSERT_TRUE(w->ui().picMark->picture().isNull());
  w->picMark_MouseDown(QPoint(2, 2), Qt::LeftButton);
  w->picMark_KeyDown(Qt::Key_Up);
  EXPECT_FALSE(w->marked(1));
  EXPECT_FALSE(w->markActive());
  EXPECT_TRUE(Crosses().empty());
  ExpectReadouts("", "", "");
}

TEST_F(AlignMark, NothingHappensWithoutImages) {
  ModVT::OpenImageCount = 0;
  w = new frmAlign;  // deletes itself when the test closes it
  w->show();
  // The handlers are called directly and must all return without touching marks, overlay or
  // read-outs, although no image has been opened.
  w->picMark_MouseDown(QPoint(3, 3), Qt::LeftButton);
  w->picMark_KeyDown(Qt::Key_Up);
  w->picMark_MouseMove(QPoint(3, 3));
  EXPECT_FALSE(w->markActive());
  EXPECT_FALSE(w->marked(0));
  EXPECT_TRUE(Crosses().empty());
  ExpectReadouts("", "", "");
}

}  // namespace
