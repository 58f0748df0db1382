// The image processor's magnification items, the size limit and the commit
// of an enlargement.
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <filesystem>

#include "gui/examine_tools_support.h"

using namespace vt;
using namespace vt::test;

namespace {

// The enlargement straight from its rules: repeated squares, or placement,
// rows, columns and edge fill on unrounded single-precision values.
RefBlock RefMagnify(const RefBlock& s, int m, int mode) {
  // Every factor is computed from the block passed in, never from an earlier enlargement. The
  // padding up to the stride stays zero, and a mode other than 0 or 1 returns an all-black block.
  const int W = m * s.w, H = m * s.h;
  RefBlock r{W, H, static_cast<int>(RowStrideOf(W)), {}};
  r.bytes.assign(static_cast<size_t>(r.s) * H, 0);
  if (mode == 0) {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) r.at(x, y) = s.at(x / m, y / m);
  } else if (mode == 1) {
    // Works in floats laid out with the same stride, so nothing is rounded before the last step.
    // Rounding between the passes could shift a result by one.
    std::vector<float> v(r.bytes.size(), 0.0f);
    auto at = [&](int x, int y) -> float& { return v[static_cast<size_t>(y) * r.s + x]; };
    // Source pixels land on the multiples of m; the passes below fill the gaps between them.
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) at(m * x, m * y) = s.at(x, y);
    // Fills along the rows that hold source pixels. X stops at W - 2 * m so that X + m is still a
    // placed column: 10 and 20 with m = 2 give 15 between them.
    for (int Y = 0; Y <= H - m; Y += m)
      for (int X = 0; X <= W - 2 * m; X += m) {
        float d = at(X + m, Y) - at(X, Y);
        for (int b = 1; b < m; ++b) at(X + b, Y) = at(X, Y) + d * static_cast<float>(b) / static_cast<float>(m);
      }
    // Has to come after the row pass, because it also runs through the columns which that pass has
    // just filled.
    for (int c = 0; c <= W - m; ++c)
      for (int Y = 0; Y <= H - 2 * m; Y += m) {
        float d = at(c, Y + m) - at(c, Y);
        for (int b = 1; b < m; ++b) at(c, Y + b) = at(c, Y) + d * static_cast<float>(b) / static_cast<float>(m);
      }
    // Nothing lies to the right of the last placed column, so it is repeated m - 1 times. The rows
    // follow afterwards and copy full width, which also fills the corner.
    for (int y = 0; y < H; ++y)
      for (int x = W - m + 1; x < W; ++x) at(x, y) = at(W - m, y);
    for (int y = H - m + 1; y < H; ++y)
      for (int x = 0; x < W; ++x) at(x, y) = at(x, H - m);
    // nearbyint rounds halves to the even neighbour in the default rounding mode: 12.5 becomes 12
    // and 17.5 becomes 18.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        r.at(x, y) = static_cast<uint8_t>(std::clamp(std::nearbyint(at(x, y)), 0.0f, 255.0f));
  }
  return r;
}

// The x * y term keeps the image from being a plain slope, so mixed-up axes or a wrong neighbour
// change the result. At factor 2 it becomes 10 x 8 with a stride of 12, so padding is covered too.
RefBlock Sample() {
  return MakeBlock(5, 4, [](int x, int y) { return static_cast<uint8_t>((37 * x + 91 * y + 13 * x * y) % 256); });
}

class ExamineMagnify : public ExamineToolsTest {
 protected:
  void ExpectMagnified(int m) {
    SCOPED_TRACE(testing::Message() << "factor " << m);
    EXPECT_EQ(w->magnification(), m);
    // The expected block always comes from the untouched slot image, so errors that build up from
    // step to step would show, on the way up and on the way down.
    EXPECT_EQ(StateBlock(), RefMagnify(slot, m, ModVT::MagMode));
    ExpectViewMatchesBlock(*w);
    // The file on disk has to follow each step, including the step back to factor 1.
    EXPECT_EQ(ReadBlockFile(Expand()), StateBlock());
    EXPECT_TRUE(SlotFileUnchanged());
    EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
  }
  void ExpectRefusedLimit() {
    // Exactly one message is expected, so a test must not have caused another before the refusal.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.LastText(), "The enlarged image must be less than 10 MB.");
    EXPECT_EQ(ui.LastCaption(), "MAXIMUM SIZE LIMIT");
    EXPECT_EQ(ui.messages[0].buttons, platform::Buttons::OK);
    EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
  }
};

TEST_F(ExamineMagnify, StepsUpToSixAndBackInBothModes) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    ModVT::MagMode = static_cast<Integer>(mode);
    OpenWith(Sample());
    for (int m = 2; m <= 6; ++m) {
      QTest::mouseClick(w->ButtonByKey("plus"), Qt::LeftButton);
      ExpectMagnified(m);
    }
    // At 6 nothing more happens: not even the mark is cleared.
    QTest::mouseClick(w->ui().picMark, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(w->markActive());
    const QString lum = w->ui().txbLum->text();
    // Item 10 enlarges, as the plus button does, and item 11 steps back, as the minus button does.
    w->mnuToolSel_Click(10);
    EXPECT_TRUE(w->markActive());
    EXPECT_EQ(w->ui().txbLum->text(), lum);
    ExpectMagnified(6);
    for (int m = 5; m >= 1; --m) {
      QTest::mouseClick(w->ButtonByKey("minus"), Qt::LeftButton);
      ExpectMagnified(m);
    }
    // Back at 1 the view is an exact copy of the slot image, nothing committed.
    EXPECT_EQ(StateBlock(), slot);
    // At 1 de-magnifying does nothing: a toggled effect stays on.
    w->mnuToolSel_Click(6);
    // Item 6 switched the negative on just before. If this step redrew the slot image, the
    // negative would be lost.
    w->mnuToolSel_Click(11);
    ExpectToggles(*w, 6);
    EXPECT_EQ(StateBlock(), RefNegative(slot));
    EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
    w.reset();
  }
}

TEST_F(ExamineMagnify, RepeatingAndInterpolatingSmallImages) {
  // Repeating a 3 x 2 image: 6 x 4, stride 8, 2 x 2 squares, zero padding.
  ModVT::MagMode = 0;
  OpenWith(MakeBlock(3, 2, [](int x, int y) { return static_cast<uint8_t>(1 + x + 3 * y); }, 99));
  w->mnuToolSel_Click(10);
  // Source rows are 1 2 3 and 4 5 6. Each value appears twice across and each row twice, and two
  // zero bytes bring the 6 pixels to a stride of 8.
  const std::vector<uint8_t> repeated = {1, 1, 2, 2, 3, 3, 0, 0, 1, 1, 2, 2, 3, 3, 0, 0,
                                         4, 4, 5, 5, 6, 6, 0, 0, 4, 4, 5, 5, 6, 6, 0, 0};
  EXPECT_EQ(ModVT::PixelBytes, repeated);
  EXPECT_EQ(ModVT::RowStride, 8);
  w.reset();

  // Rows 10, 20 and 10, 15: halves round to the even neighbour, the last
  // column and the last row are repeated.
  ModVT::MagMode = 1;
  OpenWith(MakeBlock(2, 2, [](int x, int y) {
    const uint8_t v[2][2] = {{10, 20}, {10, 15}};
    return v[y][x];
  }));
  w->mnuToolSel_Click(10);
  // Row 0 is 10, 15, 20 and row 2 is 10, 12.5, 15. The row between is 10, 13.75, 17.5, which
  // rounds to 10, 14, 18. Rounding row 0 and row 2 first would give 13.5 in the middle instead of
  // 13.75.
  const std::vector<uint8_t> interpolated = {10, 15, 20, 20, 10, 14, 18, 18,
                                             10, 12, 15, 15, 10, 12, 15, 15};
  EXPECT_EQ(ModVT::PixelBytes, interpolated);
  ExpectMagnified(2);
  w.reset();

  // A one-pixel-wide image repeats its only column.
  OpenWith(MakeBlock(1, 3, [](int, int y) { return static_cast<uint8_t>(50 * y); }));
  w->mnuToolSel_Click(10);
  w->mnuToolSel_Click(10);
  // Two steps give 3 x 9 pixels with a stride of 4. With a single source column there is no pair
  // to interpolate between, so each row repeats its first byte.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(ModVT::PixelBytes[y * 4 + x], ModVT::PixelBytes[y * 4]) << x << "," << y;
  ExpectMagnified(3);
}

TEST_F(ExamineMagnify, AnotherModeGivesABlackEnlargementOfTheRightSize) {
  ModVT::MagMode = 7;
  OpenWith(Sample());
  w->mnuToolSel_Click(10);
  EXPECT_EQ(ModVT::ImageWidth, 10);
  EXPECT_EQ(ModVT::ImageHeight, 8);
  // The size and stride are still worked out for an unknown mode: 10 pixels pad to 12 bytes over 8
  // rows, all zero.
  EXPECT_EQ(ModVT::PixelBytes, std::vector<uint8_t>(12 * 8, 0));
  ExpectViewMatchesBlock(*w);
}

TEST_F(ExamineMagnify, ExactlyTenMillionPixelsPass) {
  ModVT::MagMode = 0;
  OpenWith(MakeBlock(2500, 1000, [](int x, int y) { return static_cast<uint8_t>(x ^ y); }));
  w->mnuToolSel_Click(10);
  EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
  EXPECT_EQ(w->magnification(), 2);
  EXPECT_EQ(ModVT::ImageWidth, 5000);
  EXPECT_EQ(ModVT::ImageHeight, 2000);
  // 5000 is a multiple of 4, so rows carry no padding and the data size is exactly 5000 * 2000.
  // The limit itself is still accepted.
  EXPECT_EQ(ModVT::PixelDataSize, 10000000);
  EXPECT_EQ(w->ui().picMark->picture().size(), QSize(5000, 2000));
  EXPECT_EQ(w->ui().txbWidth->text(), "5000");
}

TEST_F(ExamineMagnify, OneColumnMoreIsRefusedAndTheEffectOnShowStays) {
  ModVT::MagMode = 0;
  OpenWith(MakeBlock(2501, 1000, [](int x, int y) { return static_cast<uint8_t>(x + y); }));
  w->mnuToolSel_Click(6);
  // Widget positions include the picture's border, so it is added to reach the intended pixel.
  const int b = w->ui().picMark->borderWidth();
  QTest::mouseClick(w->ui().picMark, Qt::LeftButton, {}, QPoint(4 + b, 5 + b));
  ASSERT_TRUE(w->markActive());
  // 5002 x 2000 would be 10,004,000 pixels, just over the limit.
  w->mnuToolSel_Click(10);
  ExpectRefusedLimit();
  EXPECT_EQ(w->magnification(), 1);
  // Everything as before the item: the negative, its check mark, the mark.
  ExpectToggles(*w, 6);
  EXPECT_EQ(StateBlock(), RefNegative(slot));
  ExpectViewMatchesBlock(*w);
  EXPECT_TRUE(w->markActive());
  // The refusal comes before any enlargement has been written.
  EXPECT_FALSE(FileExists(Expand()));
  EXPECT_TRUE(SlotFileUnchanged());
}

TEST_F(ExamineMagnify, ARefusedLaterStepKeepsTheEnlargementOnShowConsistent) {
  ModVT::MagMode = 0;
  OpenWith(MakeBlock(1200, 1000, [](int x, int y) { return static_cast<uint8_t>(3 * x + y); }));
  w->mnuToolSel_Click(10);  // 2400 x 2000 = 4,800,000
  ASSERT_TRUE(ui.messages.empty());
  w->mnuToolSel_Click(10);  // 3600 x 3000 would be 10,800,000
  ExpectRefusedLimit();
  EXPECT_EQ(w->magnification(), 2);
  EXPECT_EQ(ModVT::ImageWidth, 2400);
  EXPECT_EQ(ModVT::ImageHeight, 2000);
  ExpectViewMatchesBlock(*w);
  // Marking reads the enlargement that is shown: pixel (2399, 1999), the
  // top-right corner, is slot pixel (1199, 999).
  w->ui().hsbHor->setValue(w->ui().hsbHor->maximum());
  w->ui().vsbVert->setValue(0);
  // Takes the top-right corner of the visible area and converts it to the picture's own
  // coordinates, which depend on the scroll position set above.
  const QPoint corner = w->ui().picMark->mapFromParent(QPoint(w->ui().Picture1->width() - 1, 0));
  QTest::mouseClick(w->ui().picMark, Qt::LeftButton, {}, corner);
  EXPECT_EQ(w->ui().txbXPos->text(), "2400");
  EXPECT_EQ(w->ui().txbYPos->text(), "2000");
  // The read-outs count from 1, hence 2400 and 2000. Halving 2399 and 1999 with integer division
  // leads back to slot pixel (1199, 999).
  EXPECT_EQ(w->ui().txbLum->text(), QString::number(slot.at(1199, 999)));
  // And the step back still works.
  w->mnuToolSel_Click(11);
  EXPECT_EQ(w->magnification(), 1);
  EXPECT_EQ(StateBlock(), slot);
}

TEST_F(ExamineMagnify, AnEnlargementThatCannotBeWrittenIsReportedAndTheSlotShown) {
  OpenWith(Sample());
  w->mnuToolSel_Click(10);
  // A folder with the file's name makes the next write fail. The first enlargement has to exist
  // already, or there would be no file to remove.
  ASSERT_TRUE(std::filesystem::remove(Expand()));
  ASSERT_TRUE(std::filesystem::create_directory(Expand()));
  w->mnuToolSel_Click(10);
  // Removed before the checks, so that a failing ASSERT can't leave the folder behind.
  std::filesystem::remove(Expand());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.LastText(), "The enlarged image \"expand.bmp\" could not be written. The image is "
                           "shown without magnification.");
  EXPECT_EQ(ui.LastCaption(), "DATA SAVE ERROR");
  // The failed step to 3 falls back to the plain slot image, not to the factor 2 shown before.
  EXPECT_EQ(w->magnification(), 1);
  EXPECT_EQ(StateBlock(), slot);
  ExpectViewMatchesBlock(*w);
  EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
  EXPECT_FALSE(w->CommitMagnified());  // nothing to commit
  EXPECT_TRUE(SlotFileUnchanged());
}

TEST_F(ExamineMagnify, CommitReplacesTheSlotFileOnlyWithAnEnlargement) {
  OpenWith(Sample());
  // Starts at 2 so that the change to 1 on commit can be seen, and so that the failed commit can
  // be shown to leave it alone.
  ModVT::SlotPixelType[0] = 2;
  w->mnuToolSel_Click(10);
  const std::vector<uint8_t> enlarged = ReadBytes(Expand());
  // Without "expand.bmp" the slot's file stays as it is.
  ASSERT_TRUE(CopyFile(Expand(), work.File("keep.bmp")));
  ASSERT_TRUE(DeleteFile(Expand()));
  EXPECT_FALSE(w->CommitMagnified());
  EXPECT_TRUE(SlotFileUnchanged());
  EXPECT_EQ(ModVT::SlotPixelType[0], 2);
  // Puts the same enlargement back, so the second commit differs from the first only in having its
  // file.
  ASSERT_TRUE(CopyFile(work.File("keep.bmp"), Expand()));

  EXPECT_TRUE(w->CommitMagnified());
  // The slot's file becomes a byte-for-byte copy of the enlargement, and "expand.bmp" is gone
  // afterwards. The session keeps the enlarged size, 10 x 8 with 12-byte rows.
  EXPECT_EQ(ReadBytes(SlotFilePath(0)), enlarged);
  EXPECT_FALSE(FileExists(Expand()));
  EXPECT_EQ(ModVT::SlotPixelType[0], 1);
  EXPECT_EQ(ModVT::ImageWidth, 10);
  EXPECT_EQ(ModVT::PixelDataSize, 12 * 8);
  ExpectViewMatchesBlock(*w);
}

TEST_F(ExamineMagnify, PillowReadsTheEnlargement) {
  if (DebianPython().empty()) GTEST_SKIP() << "Debian's python3 is not installed";
  OpenWith(Sample());
  w->mnuToolSel_Click(10);
  w->mnuToolSel_Click(10);
  // The test sets no mode itself, so the fixed mode 1 here relies on interpolation being the mode
  // in force at the start.
  RefBlock r = RefMagnify(slot, 3, 1);
  std::string expected;
  // Block rows count from the bottom of the image, while Pillow lists pixels from the top, so the
  // rows are walked backwards.
  for (int y = r.h - 1; y >= 0; --y)
    for (int x = 0; x < r.w; ++x) expected += (expected.empty() ? "" : ", ") + std::to_string(r.at(x, y));
  std::string out;
  ASSERT_EQ(RunPython("from PIL import Image\n"
                      "i = Image.open('" + Expand() + "'); print(i.size)\n"
                      "print([i.getpixel((x, y)) for y in range(i.size[1]) for x in range(i.size[0])])\n",
                      &out),
            0)
      << out;
  EXPECT_EQ(out, "(15, 12)\n[" + expected + "]\n");
}

}  // namespace
