// The image combiner's Combine and Undo: each method on small literal
// images into "temp.bmp" and Image3, the multiplier boxes and their
// up-down buttons, the messages of wrong input and what they leave, the
// lock of a shown result, Enter, and the failures of a source or of
// "temp.bmp".
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>

#include "app/up_down.h"
#include "app/window_registry.h"
#include "formats/file_io.h"
#include "gui/multi_support.h"
#include "gui/save_support.h"
#include "multi/frmAlign.h"
#include "multi/frmCombine.h"

using namespace vt;
using vt::test::GuiTest;
using vt::test::MakeBlock;
using vt::test::PutBitmapSlot;
using vt::test::ReadBlockFile;

namespace {

using Row = std::vector<uint8_t>;

// A W x 1 block from its bytes (the row padding stays 0).
PixelBlock RowBlock(const Row& r) {
  // The lambda ignores y because the block has one row. MakeBlock gets the pixel count as the
  // width, so a Row of five values gives a five-pixel image and the padding is not part of r.
  return MakeBlock(static_cast<int>(r.size()), 1, [&](int x, int) { return r[static_cast<size_t>(x)]; });
}

// Option buttons are numbered from 1, so i must be 1 to 6; a 0 would read before the array.
QRadioButton* Method(const frmCombine& w, int i) {
  QRadioButton* b[] = {w.ui().Option1, w.ui().Option2, w.ui().Option3,
                       w.ui().Option4, w.ui().Option5, w.ui().Option6};
  return b[i - 1];
}

// The grey levels Image3 shows, row 0 at the top.
std::vector<int> ShownRow(const QLabel* box, int y) {
  // The pixmap keeps the image's own size even where the label stretches it, so there is one value
  // per image pixel. qGray gives back the level itself for a pixel whose three colours are equal.
  const QImage img = box->pixmap().toImage();
  std::vector<int> out;
  for (int x = 0; x < img.width(); ++x) out.push_back(qGray(img.pixel(x, y)));
  return out;
}

}  // namespace

// The tests share one path: TwoSlots fills the slots, Choose picks the sources, Set gives method
// and multipliers, and a click on cmdCombine runs it. Slots come first because the lists load
// their images from them.
class CombineWindow : public GuiTest {
 protected:
  // Two bitmap slots (image #1 in slot 0, image #2 in slot 1).
  void TwoSlots(const Row& a, const Row& b) {
    PutBitmapSlot(0, RowBlock(a), "one.bmp");
    PutBitmapSlot(1, RowBlock(b), "two.bmp");
  }
  // The handlers are called directly, so a choice also counts when the index was already set;
  // setCurrentIndex signals nothing for an unchanged index. The second list goes last, which
  // leaves slot2 as the current slot with its block in ModVT::PixelBytes.
  void Choose(frmCombine& w, int slot1, int slot2) {
    w.ui().Combo1->setCurrentIndex(slot1);
    w.Combo1_Click();
    w.ui().Combo2->setCurrentIndex(slot2);
    w.Combo2_Click();
  }
  // Method 0 clicks no button and leaves the method as it was. The texts go in as given, without
  // any check, so wrong input reaches Combine just as if it had been typed.
  void Set(frmCombine& w, int method, const char* m1, const char* m2) {
    if (method > 0) Method(w, method)->click();
    w.ui().Text1->setText(m1);
    w.ui().Text2->setText(m2);
  }
  // Gives only the path; the file is there between a successful Combine and its Undo, which is why
  // tests ask FileExists(Temp()).
  std::string Temp() const { return ResultFilePath(); }
};

// Products stay unrounded and unclamped until the end. Add: 1.5 * 200 + 0.5 * 100 = 350 is cut to
// 255, while the weighted average divides the same 350 by 1.5 + 0.5 and gives 175. Its first pixel
// is 25 / 2 = 12.5, which rounds to the even 12, and its second 175 / 2 = 87.5, which gives 88.
// Darker and lighter compare the products, not the pixels: 15 against 10 gives 10 and 15.
TEST_F(CombineWindow, EachMethodGivesItsLiteralResult) {
  // Flat divides m1 * a by m2 * b / k, where k is the mean of image #2 before its multiplier. With
  // 2 and 0.5 the first pixel is 20 / (10 / 22) = 44; a mean taken after the multiplier would be
  // 11 and give 22.
  struct Case {
    const char* label;
    int method;
    const char* m1;
    const char* m2;
    // The expected row holds the five visible pixels only; the loop adds the padding where stored
    // bytes are compared.
    Row a, b, expect;
  };
  // Five pixels and three padding bytes a row; the padding is combined too
  // (0 with 0 gives 0) and counts in the flat field's mean.
  const Case cases[] = {
      // 4.5 + 2 = 6.5 and 4.5 - 2 = 2.5 round to even.
      {"add", 1, "1.5", "0.5", {10, 100, 200, 3, 0}, {20, 50, 100, 4, 0}, {25, 175, 255, 6, 0}},
      {"sub", 2, "1.5", "0.5", {10, 100, 200, 3, 9}, {20, 50, 100, 4, 0}, {5, 125, 250, 2, 14}},
      {"sub to 0", 2, "1", "2", {10, 100, 200, 3, 9}, {20, 50, 100, 4, 0}, {0, 0, 0, 0, 9}},
      // 2.5 gives 2, 3.5 gives 4.
      {"average", 3, "1", "1", {2, 3, 200, 0, 255}, {3, 4, 100, 0, 255}, {2, 4, 150, 0, 255}},
      {"weighted average", 3, "1.5", "0.5", {10, 100, 200, 3, 2}, {20, 50, 100, 4, 3},
       {12, 88, 175, 3, 2}},
      {"darker", 4, "1.5", "0.5", {10, 100, 200, 3, 2}, {20, 50, 100, 4, 3}, {10, 25, 50, 2, 2}},
      {"lighter", 5, "1.5", "0.5", {10, 100, 200, 3, 2}, {20, 50, 100, 4, 3}, {15, 150, 255, 4, 3}},
      // The mean is 176 / 8 = 22 over the eight bytes: a / (b / 22), and
      // m1 * a where b is 0.
      {"flat", 6, "1", "1", {10, 100, 200, 3, 7}, {20, 50, 100, 6, 0}, {11, 44, 44, 11, 7}},
      {"flat with multipliers", 6, "2", "0.5", {10, 100, 200, 3, 7}, {20, 50, 100, 6, 0},
       {44, 176, 176, 44, 14}},
      // Image #2 all 0: k = 1, m1 * a everywhere.
      {"flat of zeros", 6, "1.5", "1", {10, 100, 200, 3, 7}, {0, 0, 0, 0, 0}, {15, 150, 255, 4, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TwoSlots(c.a, c.b);
    frmCombine w;
    Choose(w, 0, 1);
    Set(w, c.method, c.m1, c.m2);
    w.ui().cmdCombine->click();
    ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
    const PixelBlock out = ReadBlockFile(Temp());
    EXPECT_EQ(out.width, 5);
    EXPECT_EQ(out.height, 1);
    Row expect = c.expect;
    // Rows are stored in multiples of four bytes, so five pixels take eight.
    expect.resize(8, 0);
    EXPECT_EQ(out.bytes, expect);
    // The header fields: file size, image size, width, height.
    const std::vector<uint8_t> f = test::ReadBytes(Temp());
    // 14 bytes of file header, 40 of info header, 256 palette entries of 4 bytes and 8 pixel bytes
    // make 1086.
    ASSERT_EQ(f.size(), 1086u);
    // BMP fields are little-endian: the lowest byte comes first. The bytes are widened to int
    // before the shift, which is enough for the small values here.
    auto u32 = [&](size_t at) { return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | f[at + 3] << 24; };
    EXPECT_EQ(u32(2), 1086);
    EXPECT_EQ(u32(34), 8);
    EXPECT_EQ(u32(18), 5);
    EXPECT_EQ(u32(22), 1);
    std::vector<int> shown(c.expect.begin(), c.expect.end());
    EXPECT_EQ(ShownRow(w.ui().Image3, 0), shown);
    // After Combine the shared block holds the result, padding included, and no longer the image
    // of the current slot.
    EXPECT_EQ(ModVT::PixelBytes, expect);
    EXPECT_EQ(w.source1Index(), 0);
    EXPECT_EQ(w.source2Index(), 1);
    EXPECT_TRUE(w.unsavedResult());
    // Without this a later case in which Combine wrote nothing would read this case's file.
    DeleteFile(Temp());
  }
}

TEST_F(CombineWindow, AnImageWithItselfAndTheListsTheOtherWayRound) {
  const Row a = {10, 100, 200, 3, 7, 255, 1}, b = {20, 50, 100, 6, 0, 0, 0};
  TwoSlots(a, b);
  {
    // Averaged with itself at equal multipliers: the image back.
    frmCombine w;
    // Both lists stand on slot 1, so the same file serves as image #1 and image #2.
    Choose(w, 1, 1);
    Set(w, 3, "0.7", "0.7");
    w.ui().cmdCombine->click();
    // The average divides by the sum of the multipliers, not by 2: (0.7 * 20 + 0.7 * 20) / 1.4 =
    // 20. Division by 2 would give 14.
    Row expect = b;
    expect.resize(8, 0);
    EXPECT_EQ(ReadBlockFile(Temp()).bytes, expect);
    EXPECT_EQ(w.source1Index(), 1);
    EXPECT_EQ(w.source2Index(), 1);
  }
  {
    // Image #1 from slot 1, image #2 from slot 0.
    frmCombine w;
    Choose(w, 1, 0);
    Set(w, 2, "1", "1");
    w.ui().cmdCombine->click();
    // Slot 1 minus slot 0: 20 - 10 = 10, 50 - 100 stops at 0, 6 - 3 = 3. Swapped sources would
    // give 0, 50, 100, 0, 7, 255, 1 instead, so the order of the lists shows in the bytes.
    EXPECT_EQ(ReadBlockFile(Temp()).bytes, (Row{10, 0, 0, 3, 0, 0, 0, 0}));
  }
}

// One sizing rule for every image box: a size the window gives it (300 x
// 225, a stretched fit) is its outer size, border included, and a picture
// at its own size lies whole inside the border.
TEST_F(CombineWindow, ThePreviewIsFitted) {
  // The border takes one pixel on each side. A 200 x 100 picture fits at its own size and needs
  // 202 x 102; a 2000 x 1 picture would shrink to less than a pixel in height, and the outer
  // height of 3 keeps one row visible.
  struct Case {
    int w, h;
    QSize outer;
    bool stretch;
  } cases[] = {{640, 480, {300, 224}, true}, {300, 400, {168, 225}, true},
               {200, 100, {202, 102}, false}, {2000, 1, {300, 3}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    const PixelBlock blk = MakeBlock(c.w, c.h, [](int x, int y) { return static_cast<uint8_t>(x + y); });
    PutBitmapSlot(0, blk, "a.bmp");
    PutBitmapSlot(1, blk, "b.bmp");
    // Each case needs a new window, since the first checks are on the box before any result has
    // resized it.
    frmCombine w;
    EXPECT_EQ(w.ui().Image3->size(), QSize(300, 225));
    EXPECT_EQ(w.ui().Image3->contentsRect().size(), QSize(298, 223));
    const QPoint corner = w.ui().Image3->pos();
    Choose(w, 0, 1);
    // The lighter of two equal images at multiplier 1 is the image itself; only its size matters
    // here.
    Set(w, 5, "1", "1");
    w.ui().cmdCombine->click();
    EXPECT_EQ(w.ui().Image3->size(), c.outer);
    EXPECT_EQ(w.ui().Image3->contentsRect().size(), c.outer - QSize(2, 2));
    EXPECT_EQ(w.ui().Image3->hasScaledContents(), c.stretch);
    EXPECT_EQ(w.ui().Image3->pos(), corner);
    // The pixmap is not scaled down; the label does the stretching when it paints.
    EXPECT_EQ(w.ui().Image3->pixmap().size(), QSize(c.w, c.h));
    w.ui().cmdUndo->click();
    EXPECT_EQ(w.ui().Image3->size(), QSize(300, 225));
    EXPECT_TRUE(w.ui().Image3->pixmap().isNull());
  }
}

TEST_F(CombineWindow, MethodButtonsAndUpDowns) {
  TwoSlots({1, 2, 3}, {4, 5, 6});
  frmCombine w;
  const char* keys[] = {"add", "sub", "average", "darker", "lighter", "flat"};
  for (int i = 1; i <= 6; ++i) {
    Method(w, i)->click();
    EXPECT_EQ(w.methodKey(), keys[i - 1]);
    EXPECT_TRUE(Method(w, i)->isChecked());
  }
  // An up-down counts in steps of 0.05 over 1 to 40, so the text is value / 20 without trailing
  // zeros: 21 gives 1.05 and 40 gives 2. Each value differs from the one before it in the same
  // control, so every step is a real change.
  struct Step {
    int which;
    int value;
    const char* text;
  } steps[] = {{1, 1, "0.05"}, {1, 21, "1.05"}, {1, 40, "2"}, {1, 20, "1"},
               {2, 3, "0.15"}, {2, 39, "1.95"}, {2, 20, "1"}};
  for (const Step& s : steps) {
    UpDown* ud = s.which == 1 ? w.ui().UpDown1 : w.ui().UpDown2;
    ud->SetValue(s.value);
    EXPECT_EQ((s.which == 1 ? w.ui().Text1 : w.ui().Text2)->text().toStdString(), s.text) << s.value;
  }
  // The arrows step by one and stop at the range's ends.
  w.ui().UpDown1->SetValue(39);
  w.ui().UpDown1->upButton()->click();
  EXPECT_EQ(w.ui().Text1->text(), "2");
  // Already at 40, so this click must neither pass the end nor wrap round to 1.
  w.ui().UpDown1->upButton()->click();
  EXPECT_EQ(w.ui().UpDown1->value(), 40);
  w.ui().UpDown2->SetValue(2);
  w.ui().UpDown2->downButton()->click();
  w.ui().UpDown2->downButton()->click();
  EXPECT_EQ(w.ui().UpDown2->value(), 1);
  EXPECT_EQ(w.ui().Text2->text(), "0.05");
  // Not bound: typing leaves the up-down's value.
  w.ui().Text1->setText("0.5");
  // A bound up-down would have moved to 10 for 0.5.
  EXPECT_EQ(w.ui().UpDown1->value(), 40);
}

TEST_F(CombineWindow, WrongMultipliersAreRefusedAndReset) {
  // Both boxes are first tested for being numbers, then for the minimum and then for the maximum,
  // box 1 before box 2, and the first failure ends the test. The value 1e39 is refused as it lies
  // beyond the single-precision range. Signs are dropped before the bounds: -1.50 becomes 1.5 even
  // though box 2 is the one refused. An up-down moves only when its box is reset to a bound, to 1
  // or 40; otherwise it stays at 20.
  struct Case {
    const char* t1;
    const char* t2;
    const char* message;  // nullptr: accepted
    const char* caption;
    const char* after1;
    const char* after2;
    int focus;    // the box given the focus
    int upDown1;  // the values afterwards
    int upDown2;
  } cases[] = {
      {"abc", "1", "Non-Numeric Input!", "INPUT ERROR", "abc", "1", 1, 20, 20},
      {"1", "1e39", "Non-Numeric Input!", "INPUT ERROR", "1", "1e39", 2, 20, 20},
      {"", "1", "Non-Numeric Input!", "INPUT ERROR", "", "1", 1, 20, 20},
      {"0.049", "1", "The minimum multiplier is 0.05 !", "ENTRY ERROR", "0.05", "1", 1, 1, 20},
      {"1", "-0.01", "The minimum multiplier is 0.05 !", "ENTRY ERROR", "1", "0.05", 2, 20, 1},
      {"2.5", "0.5", "The maximum multiplier is 2 !", "ENTRY ERROR", "2", "0.5", 1, 40, 20},
      {"-1.50", "3", "The maximum multiplier is 2 !", "ENTRY ERROR", "1.5", "2", 2, 20, 40},
      // m2 below the minimum is tested before m1 above the maximum.
      {"5", "0.01", "The minimum multiplier is 0.05 !", "ENTRY ERROR", "5", "0.05", 2, 20, 1},
      // The bounds pass; absolute values are written back.
      {"0.05", "2", nullptr, nullptr, "0.05", "2", 0, 20, 20},
      {"-0.5", "1.000", nullptr, nullptr, "0.5", "1", 0, 20, 20},
  };
  TwoSlots({10, 20, 30}, {40, 50, 60});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.t1) + " " + c.t2);
    ui.Clear();
    frmCombine w;
    w.show();
    Choose(w, 0, 1);
    Set(w, 1, c.t1, c.t2);
    // Taken after Choose, which loads the current slot's block; a refusal must leave exactly this
    // one.
    const std::vector<uint8_t> before = ModVT::PixelBytes;
    w.ui().cmdCombine->click();
    EXPECT_EQ(w.ui().Text1->text().toStdString(), c.after1);
    EXPECT_EQ(w.ui().Text2->text().toStdString(), c.after2);
    EXPECT_EQ(w.ui().UpDown1->value(), c.upDown1);
    EXPECT_EQ(w.ui().UpDown2->value(), c.upDown2);
    if (!c.message) {
      EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
      EXPECT_TRUE(FileExists(Temp()));
      EXPECT_TRUE(w.unsavedResult());
      // Undo removes "temp.bmp", so the next accepted case can find only a file of its own.
      w.ui().cmdUndo->click();
      continue;
    }
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, c.message);
    EXPECT_EQ(ui.messages[0].caption, c.caption);
    EXPECT_EQ(ui.messages[0].buttons, platform::Buttons::OK);
    // For a window focusWidget() names the child that has the focus or will get it on activation,
    // so the window need not be active.
    EXPECT_EQ(w.focusWidget(), c.focus == 1 ? w.ui().Text1 : w.ui().Text2);
    EXPECT_FALSE(FileExists(Temp()));
    EXPECT_FALSE(w.unsavedResult());
    EXPECT_TRUE(w.ui().cmdCombine->isEnabled());
    EXPECT_EQ(ModVT::PixelBytes, before);
  }
}

TEST_F(CombineWindow, NoMethodChosen) {
  TwoSlots({10, 20, 30}, {40, 50, 60});
  frmCombine w;
  Choose(w, 1, 0);
  const std::vector<uint8_t> before = ModVT::PixelBytes;
  // The multipliers are handled before the method is tested: the box ends as 1.5 although the
  // method is then refused.
  w.ui().Text1->setText("-1.5");
  w.ui().cmdCombine->click();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "One of the Methods must be selected first.");
  EXPECT_EQ(ui.messages[0].caption, "METHOD ERROR");
  EXPECT_EQ(ModVT::PixelBytes, before);
  EXPECT_EQ(w.ui().Text1->text(), "1.5");
  EXPECT_FALSE(FileExists(Temp()));
  EXPECT_FALSE(w.unsavedResult());
  EXPECT_TRUE(w.ui().Option1->isEnabled());
}

TEST_F(CombineWindow, ASizeMismatchAsksToSwitchToTheAligner) {
  // The widths are equal and only the heights differ, so a test of the width alone would not catch
  // this pair.
  PutBitmapSlot(0, MakeBlock(6, 4, [](int, int) { return uint8_t{5}; }), "small.bmp");
  PutBitmapSlot(1, MakeBlock(6, 5, [](int, int) { return uint8_t{9}; }), "tall.bmp");
  int made = 0;
  // The factory refers to the local counter, so it may be called only while this test runs;
  // setting it to nullptr further down takes it out.
  SetWindowFactory("frmAlign", [&made] {
    ++made;
    return new frmAlign;
  });
  for (platform::Answer answer : {platform::Answer::No, platform::Answer::Cancel}) {
    ui.Clear();
    frmCombine w;
    Choose(w, 0, 1);
    Set(w, 1, "1", "1");
    // The answer is queued before the click because the question is asked and answered inside it.
    ui.answers.push_back(answer);
    w.ui().cmdCombine->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "The images can not be combined unless they are the same size!\r"
              "Do you want to switch to the size and alignment program?");
    EXPECT_EQ(ui.messages[0].caption, "SIZE ERROR");
    EXPECT_EQ(ui.messages[0].buttons, platform::Buttons::YesNoCancel);
    EXPECT_FALSE(FileExists(Temp()));
    EXPECT_FALSE(w.unsavedResult());
    EXPECT_EQ(made, 0);
    // The header values are image #2's.
    EXPECT_EQ(ModVT::ImageHeight, 5.0f);
  }
  // Yes: the aligner opens where the position was stored last, not where
  // the combiner stands now.
  ModVT::WindowLeft = 1500;
  ModVT::WindowTop = 750;
  // The pointer is not used after the click; the test looks for the window among those shown, so
  // it holds even if the switch deletes it.
  auto* w = new frmCombine;
  w->show();
  w->move(300, 200);
  Choose(*w, 0, 1);
  Set(*w, 1, "1", "1");
  ui.answers.push_back(platform::Answer::Yes);
  w->ui().cmdCombine->click();
  test::Settle();
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(test::Shown<frmCombine>().empty());
  const std::vector<frmAlign*> aligners = test::Shown<frmAlign>();
  ASSERT_EQ(aligners.size(), 1u);
  // Stored positions are in units of a fifteenth of a pixel: 1500 / 15 = 100 and 750 / 15 = 50.
  EXPECT_EQ(aligners[0]->pos(), QPoint(100, 50));
  // The combiner stood at x = 300, which would be 4500 if this way out stored its position.
  EXPECT_EQ(ModVT::WindowLeft, 1500.0f);
  EXPECT_TRUE(FileExists(SlotFilePath(0)));
  aligners[0]->close();
  test::Settle();
  // With no aligner built, Yes does nothing.
  SetWindowFactory("frmAlign", nullptr);
  frmCombine m;
  Choose(m, 0, 1);
  Set(m, 1, "1", "1");
  ui.answers.push_back(platform::Answer::Yes);
  m.ui().cmdCombine->click();
  EXPECT_FALSE(m.unsavedResult());
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(test::Shown<frmAlign>().empty());
}

TEST_F(CombineWindow, AShownResultLocksWhatCouldChangeItsSources) {
  TwoSlots({10, 20, 30}, {40, 50, 60});
  frmCombine w;
  Choose(w, 0, 1);
  Set(w, 1, "1", "1");
  w.ui().cmdCombine->click();
  ASSERT_TRUE(w.unsavedResult());
  EXPECT_TRUE(w.ui().cmdSave->isEnabled());
  EXPECT_TRUE(w.ui().cmdUndo->isEnabled());
  EXPECT_FALSE(w.ui().cmdCombine->isEnabled());
  for (int i = 1; i <= 6; ++i) EXPECT_FALSE(Method(w, i)->isEnabled());
  for (int i : {0, 1, 3, 4, 5}) EXPECT_FALSE(w.ui().mnuFileSel[i]->isEnabled()) << i;
  // Item 7 is Exit. It stays open because it asks before the result is lost.
  EXPECT_TRUE(w.ui().mnuFileSel[7]->isEnabled());
  for (QAction* a : w.ui().mnuToolSel) EXPECT_FALSE(a->isEnabled());
  for (QAction* a : w.ui().mnuConfSel) EXPECT_FALSE(a->isEnabled());
  for (QAction* a : w.ui().mnuHelpSel) EXPECT_TRUE(a->isSeparator() || a->isEnabled());
  EXPECT_FALSE(w.ui().Toolbar1->isEnabled());
  EXPECT_FALSE(w.ui().Combo1->isEnabled());
  EXPECT_FALSE(w.ui().Combo2->isEnabled());
  // The multipliers stay open: they belong to the next Combine and do not alter the slots behind
  // the shown result.
  for (QWidget* c : std::initializer_list<QWidget*>{w.ui().Text1, w.ui().Text2, w.ui().UpDown1,
                                                    w.ui().UpDown2})
    EXPECT_TRUE(c->isEnabled());
  EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);

  // Exit asks first; No keeps the result.
  ui.answers.push_back(platform::Answer::No);
  // The handler runs the question to its end, so the state can be checked on the next line.
  w.mnuFileSel_Click(7);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            "The combined image has not been saved and will be lost by exiting!\r"
            "Do you still want to quit?");
  EXPECT_EQ(ui.messages[0].buttons, platform::Buttons::YesNo);
  EXPECT_TRUE(w.unsavedResult());
  EXPECT_TRUE(FileExists(Temp()));
  EXPECT_TRUE(w.ui().cmdSave->isEnabled());
}

TEST_F(CombineWindow, UndoThenCombineGivesTheSameFile) {
  TwoSlots({10, 20, 30, 40, 50, 60, 70}, {7, 6, 5, 4, 3, 2, 1});
  frmCombine w;
  w.show();
  // Image #1 from slot 1, image #2 from slot 0: the list used last makes
  // slot 0 the current one.
  Choose(w, 1, 0);
  // Uneven multipliers with the flat field involve the mean, a division and rounding, so a source
  // or setting not restored by Undo would show in the file.
  Set(w, 6, "1.3", "0.85");
  w.ui().cmdCombine->click();
  const std::vector<uint8_t> first = test::ReadBytes(Temp());
  ASSERT_FALSE(first.empty());
  w.ui().cmdUndo->click();
  EXPECT_FALSE(FileExists(Temp()));
  EXPECT_FALSE(w.unsavedResult());
  EXPECT_TRUE(w.ui().cmdCombine->isEnabled());
  EXPECT_FALSE(w.ui().cmdSave->isEnabled());
  EXPECT_FALSE(w.ui().cmdUndo->isEnabled());
  for (int i = 1; i <= 6; ++i) EXPECT_TRUE(Method(w, i)->isEnabled());
  for (int i : {0, 1, 3, 4, 5, 7}) EXPECT_TRUE(w.ui().mnuFileSel[i]->isEnabled()) << i;
  for (QAction* a : w.ui().mnuToolSel) EXPECT_TRUE(a->isEnabled());
  for (QAction* a : w.ui().mnuConfSel) EXPECT_TRUE(a->isEnabled());
  EXPECT_TRUE(w.ui().Toolbar1->isEnabled());
  EXPECT_TRUE(w.ui().Combo1->isEnabled());
  EXPECT_TRUE(w.ui().Combo2->isEnabled());
  EXPECT_EQ(w.focusWidget(), w.ui().Combo1);
  EXPECT_TRUE(w.ui().Image3->pixmap().isNull());
  // The current slot's block is back; method, boxes and sources are kept.
  EXPECT_EQ(ModVT::PixelBytes, (Row{10, 20, 30, 40, 50, 60, 70, 0}));
  EXPECT_EQ(w.methodKey(), "flat");
  EXPECT_TRUE(w.ui().Option6->isChecked());
  EXPECT_EQ(w.ui().Text1->text(), "1.3");
  EXPECT_EQ(w.ui().Text2->text(), "0.85");
  EXPECT_EQ(w.source1Index(), 1);
  EXPECT_EQ(w.source2Index(), 0);
  w.ui().cmdCombine->click();
  // The whole file is compared, header and palette included, and nothing was chosen or typed again
  // after Undo.
  EXPECT_EQ(test::ReadBytes(Temp()), first);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(CombineWindow, EnterRunsCombineUnlessAnotherButtonHasTheFocus) {
  TwoSlots({10, 20, 30}, {40, 50, 60});
  frmCombine w;
  w.show();
  // A widget gets the real keyboard focus only in the active window, and what Enter does here
  // depends on which widget has it.
  QApplication::setActiveWindow(&w);
  Choose(w, 0, 1);
  Set(w, 1, "1", "1");
  w.ui().Text2->setFocus();
  QTest::keyClick(w.ui().Text2, Qt::Key_Return);
  EXPECT_TRUE(w.unsavedResult());
  EXPECT_EQ(ReadBlockFile(Temp()).bytes, (Row{50, 70, 90, 0}));
  // Undo has the focus: Enter undoes.
  w.ui().cmdUndo->setFocus();
  // Key_Enter is the keypad's key and Key_Return the main one; the test uses both.
  QTest::keyClick(w.ui().cmdUndo, Qt::Key_Enter);
  EXPECT_FALSE(w.unsavedResult());
  EXPECT_FALSE(FileExists(Temp()));
  // From a method button and from a list.
  w.ui().Option2->setFocus();
  QTest::keyClick(w.ui().Option2, Qt::Key_Return);
  EXPECT_TRUE(w.unsavedResult());
  // Enter on a method button combines with the method already chosen and does not pick the focused
  // one. Subtraction would have given 0 for 10 - 40, not 50.
  EXPECT_EQ(w.methodKey(), "add");
  EXPECT_EQ(ReadBlockFile(Temp()).bytes, (Row{50, 70, 90, 0}));
  w.ui().cmdUndo->click();
  w.ui().Combo2->setFocus();
  QTest::keyClick(w.ui().Combo2, Qt::Key_Return);
  EXPECT_TRUE(w.unsavedResult());
}

TEST_F(CombineWindow, FocusOnAMultiplierSelectsItsText) {
  TwoSlots({10, 20, 30}, {40, 50, 60});
  frmCombine w;
  w.show();
  QApplication::setActiveWindow(&w);
  // Without an active window no focus event arrives and nothing would be selected, so the test
  // stops here instead of failing later for the wrong reason.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  w.ui().Text1->setText("1.25");
  // The focus must leave Text1 first, or setting it again would raise no focus event.
  w.ui().Combo1->setFocus();
  // QLineEdit selects its text by itself when the focus comes by Tab; with another reason the
  // selection has to come from the window's own handling.
  w.ui().Text1->setFocus(Qt::OtherFocusReason);
  // Lets a selection that was queued behind the focus event take place before it is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(w.ui().Text1->selectedText(), "1.25");
  // A click into the box selects it all as well.
  w.ui().Combo1->setFocus();
  // A plain click would only place the cursor and leave nothing selected.
  QTest::mouseClick(w.ui().Text1, Qt::LeftButton, {}, QPoint(3, 3));
  QCoreApplication::processEvents();
  EXPECT_EQ(w.ui().Text1->selectedText(), "1.25");
  // The focus sent back by a refusal selects the typed text.
  w.ui().Combo1->setFocus();
  Set(w, 1, "1", "x2");
  w.ui().cmdCombine->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(w.ui().Text2->selectedText(), "x2");
  // The tab order: lists, boxes, methods, commands.
  std::vector<QWidget*> expect = {w.ui().Combo1, w.ui().Combo2, w.ui().Text1, w.ui().Text2};
  for (int i = 1; i <= 6; ++i) expect.push_back(Method(w, i));
  for (QWidget* b : std::initializer_list<QWidget*>{w.ui().cmdCombine, w.ui().cmdSave, w.ui().cmdUndo})
    expect.push_back(b);
  // Walks the focus chain past widgets that Tab does not stop at and ends at the start if there is
  // no other. It looks at the focus policy, not at the enabled state, so the disabled Save and
  // Undo still count.
  auto nextTabStop = [](QWidget* from) {
    QWidget* n = from->nextInFocusChain();
    while (n != from && !(n->focusPolicy() & Qt::TabFocus)) n = n->nextInFocusChain();
    return n;
  };
  // Compares neighbours in pairs; what follows the last button is left open.
  for (size_t i = 1; i < expect.size(); ++i)
    EXPECT_EQ(nextTabStop(expect[i - 1]), expect[i]) << i;
}

TEST_F(CombineWindow, AnUnreadableSourceOrResultFileCombinesNothing) {
  TwoSlots({10, 20, 30, 40, 50}, {5, 4, 3, 2, 1});
  {
    // Image #1's file cut short after the lists loaded it.
    frmCombine w;
    Choose(w, 0, 1);
    Set(w, 1, "1", "1");
    std::vector<uint8_t> f = test::ReadBytes(SlotFilePath(0));
    const std::vector<uint8_t> whole = f;
    // Headers and palette take 1078 bytes, so the file keeps only two of its eight pixel bytes.
    // The failure shows that Combine reads the sources from their files again and does not rely on
    // what the lists loaded.
    f.resize(1080);
    test::WriteBytes(SlotFilePath(0), f);
    w.ui().cmdCombine->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "DATA SAVE ERROR");
    EXPECT_NE(ui.messages[0].text.find(SlotFilePath(0)), std::string::npos) << ui.messages[0].text;
    EXPECT_FALSE(FileExists(Temp()));
    EXPECT_FALSE(w.unsavedResult());
    EXPECT_TRUE(w.ui().Image3->pixmap().isNull());
    EXPECT_TRUE(w.ui().cmdCombine->isEnabled());
    EXPECT_FALSE(w.ui().cmdSave->isEnabled());
    EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
    // The next block uses the same slots and needs image #1 whole, so that only the template can
    // fail there.
    test::WriteBytes(SlotFilePath(0), whole);
  }
  {
    // The template of "temp.bmp" missing.
    ui.Clear();
    frmCombine w;
    Choose(w, 0, 1);
    Set(w, 1, "1", "1");
    // An existing folder with nothing in it, so the template is looked for and not found. It must
    // outlive the click.
    test::TempDir empty;
    const std::string appPath = ModVT::AppPath;
    ModVT::AppPath = empty.path();
    w.ui().cmdCombine->click();
    // AppPath is shared by the whole program, so it is put back before an ASSERT can leave the
    // test.
    ModVT::AppPath = appPath;
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "DATA SAVE ERROR");
    EXPECT_NE(ui.messages[0].text.find("temp.bmp"), std::string::npos) << ui.messages[0].text;
    EXPECT_FALSE(FileExists(Temp()));
    EXPECT_FALSE(w.unsavedResult());
    EXPECT_TRUE(w.ui().Image3->pixmap().isNull());
  }
}

TEST_F(CombineWindow, WithoutImagesCombineDoesNothing) {
  frmCombine w;
  // The handler is called directly because click() does nothing on a disabled button, and the test
  // would then pass without running it.
  w.cmdCombine_Click();
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(FileExists(Temp()));
}
