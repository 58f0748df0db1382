// The image mask window: its sliders, Apply over every byte, the start
// positions that apply nothing, Undo and Redo, its toolbar and switches.
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "enhance/frmMask.h"
#include "enhance/frmScale.h"
#include "gui/enhance_support.h"

using namespace vt;
using namespace vt::test;

namespace {

// The 270 pixels run through all levels 0 to 255 and then 0 to 13 again, so every possible input
// byte meets the mask at least once. The width of 15 is not a multiple of four, which leaves
// padding at the end of each row.
RefBlock AllLevels() {
  return MakeBlock(15, 18, [](int x, int y) { return static_cast<uint8_t>((x + 15 * y) % 256); }, 0);
}

class MaskWindow : public EnhanceTest {
 protected:
  // The slot is filled before the window is built on it. Settle() lets pending events finish, so a
  // test can use the controls at once.
  frmMask* Open() {
    OpenSlot(AllLevels());
    auto* w = new frmMask;
    w->show();
    Settle();
    return w;
  }
  // These three sliders are what ExpectState checks along with the preview state.
  std::vector<QWidget*> Operation(frmMask* w) {
    return {w->ui().sldHigh, w->ui().sldLow, w->ui().sldClr};
  }
};

TEST_F(MaskWindow, ApplyMasksEveryByteBetweenTheLimits) {
  struct Case {
    int low, high, colour;
  };
  // Three of the cases sit exactly 16 apart, the smallest distance the window allows between its
  // limits: 50 to 66, 239 to 255 and 100 to 116.
  const Case cases[] = {{0, 200, 128}, {50, 66, 255}, {239, 255, 7}, {100, 116, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.low << ".." << k.high << " colour " << k.colour);
    frmMask* w = Open();
    w->ui().sldClr->setValue(k.colour);
    w->ui().sldLow->setValue(k.low);
    w->ui().sldHigh->setValue(k.high);
    w->ui().cmdApply->click();
    ExpectState(*w, PreviewState::Applied, Operation(w));
    const RefBlock expected = MapBlock(block, [&](int p) { return RefMask(k.low, k.high, k.colour, p); });
    EXPECT_EQ(ReadBlockFile(Temp()), expected);  // the padding (0) is masked as well
    EXPECT_EQ(StateBlock(), expected);
    // Cancel acts as Undo here: the slot shows the original block again, and Redo then brings back
    // the masked one.
    w->ui().cmdCancel->click();
    ExpectState(*w, PreviewState::Undone, Operation(w));
    EXPECT_EQ(StateBlock(), block);
    w->ui().cmdRedo->click();
    EXPECT_EQ(StateBlock(), expected);
    w->close();
    Settle();
  }
}

// The colour alone is no change: with both limits at their start positions Apply stays Idle and
// writes no temporary file.
TEST_F(MaskWindow, AtTheStartPositionsApplyDoesNothing) {
  frmMask* w = Open();
  w->ui().sldClr->setValue(90);
  w->ui().cmdApply->click();
  ExpectState(*w, PreviewState::Idle, Operation(w));
  EXPECT_FALSE(FileExists(Temp()));
}

TEST_F(MaskWindow, LimitsArePushedBackAndTheColourDropsRedo) {
  frmMask* w = Open();
  // With the high limit still at 255, a low limit of 250 is pushed back to 255 - 16 = 239, in the
  // value and in the label.
  w->ui().sldLow->setValue(250);
  EXPECT_EQ(w->lowMask(), 239);
  EXPECT_EQ(w->ui().lblLow->text(), "239");
  w->ui().cmdApply->click();
  w->ui().cmdCancel->click();
  ASSERT_TRUE(w->ui().cmdRedo->isEnabled());
  // The undone result was made with the earlier colour, so moving the slider makes it stale and
  // Redo must go.
  w->ui().sldClr->setValue(3);
  EXPECT_EQ(w->ui().lblClr->text(), "3");
  EXPECT_FALSE(w->ui().cmdRedo->isEnabled());
}

TEST_F(MaskWindow, TheToolbarHasFourteenButtonsAndReachesTheScalingWindow) {
  frmMask* w = Open();
  const auto& b = w->ui().ToolButtons;
  ASSERT_EQ(b.size(), 14u);
  const char* keys[14] = {nullptr, "tandry", "scale", "filter", nullptr, nullptr, "save",
                          "info",  "hist",   nullptr, nullptr, "align", "combine", "color"};
  for (int i = 0; i < 14; ++i) {
    if (!keys[i])
      EXPECT_EQ(b[i], nullptr) << i;
    else
      EXPECT_EQ(b[i]->property("key").toString().toStdString(), keys[i]) << i;
  }
  EXPECT_EQ(w->windowTitle().toStdString(), "  Vorell Tandry Image Mask:  stars.bmp");
  EXPECT_EQ(w->ui().cmdRedo->toolTip(), "Show the Stretched Image");
  w->ui().sldHigh->setValue(200);
  w->ui().cmdApply->click();
  // Leaving through the toolbar takes the applied mask along: the slot's name gains a "~", and the
  // scaling window replaces this one instead of opening beside it.
  QTest::mouseClick(w->ways().ButtonByKey("scale"), Qt::LeftButton);
  Settle();
  EXPECT_EQ(Shown<frmMask>(), nullptr);
  ASSERT_NE(Shown<frmScale>(), nullptr);
  EXPECT_EQ(ModVT::SlotNames[0], "~stars.bmp");
  EXPECT_EQ(VisibleMainWindows(), 1);
}

TEST_F(MaskWindow, EscUndoesAndEnterApplies) {
  frmMask* w = Open();
  w->ui().sldHigh->setValue(200);
  w->activateWindow();
  w->ui().sldHigh->setFocus();
  // The key goes to the focused slider, not to the Apply button, so this shows that Enter works
  // from inside the controls.
  QTest::keyClick(w->ui().sldHigh, Qt::Key_Enter);
  ExpectState(*w, PreviewState::Applied, Operation(w));
  QTest::keyClick(w, Qt::Key_Escape);
  ExpectState(*w, PreviewState::Undone, Operation(w));
}

TEST_F(MaskWindow, PillowReadsTheResultAndTheHistogramPictures) {
  if (DebianPython().empty()) GTEST_SKIP() << "no Debian python3";
  frmMask* w = Open();
  w->ui().sldHigh->setValue(200);
  w->ui().sldClr->setValue(128);
  w->ui().cmdApply->click();
  const RefBlock expected = MapBlock(block, [](int p) { return RefMask(0, 200, 128, p); });
  // Pillow's rows run from the top; the block's from the bottom.
  std::string want;
  // The block is read from its last row down to match Pillow's order. The first number wanted is
  // therefore the masked value of level 255, from x = 0, y = 17.
  for (int y = expected.h - 1; y >= 0; --y)
    for (int x = 0; x < expected.w; ++x) want += std::to_string(expected.at(x, y)) + ",";
  std::string out;
  const std::string script = "from PIL import Image\n"
                             "im = Image.open('" + Temp() + "').convert('L')\n"
                             "print(','.join(str(v) for v in im.getdata()) + ',')\n"
                             "for f in ['" + Hist(1) + "', '" + Hist(2) + "']:\n"
                             "    h = Image.open(f); print(h.size[0], h.size[1])\n";
  ASSERT_EQ(RunPython(script, &out), 0) << out;
  const QRect g = w->ui().picHist->geometry();
  const std::string size = std::to_string(g.width()) + " " + std::to_string(g.height());
  // Both histogram pictures must be exactly as large as the box that shows them.
  EXPECT_EQ(out, want + "\n" + size + "\n" + size + "\n");
}

}  // namespace
