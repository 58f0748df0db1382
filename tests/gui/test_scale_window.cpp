// The luminance scaling window: set-up, the preview cycle with its states,
// the exponent dialog on its road, and the ways out.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <filesystem>

#include "app/picture_box.h"
#include "enhance/frmPower.h"
#include "enhance/frmScale.h"
#include "gui/enhance_support.h"

using namespace vt;
using namespace vt::test;

namespace {

// Width 7: three padding bytes per row, set apart from every level.
RefBlock Sample() {
  // The cast wraps at 256: the pixels at x 6, y 3 and 4 come to 258 and 269 and are stored as 2
  // and 13.
  return MakeBlock(7, 5, [](int x, int y) { return static_cast<uint8_t>(3 + 37 * x + 11 * y); }, 201);
}
// All 256 levels, with padding.
RefBlock AllLevels() {
  // 15 x 18 gives 270 pixels, so the levels run once through 0..255 and the last 14 pixels repeat
  // 0..13.
  return MakeBlock(15, 18, [](int x, int y) { return static_cast<uint8_t>((x + 15 * y) % 256); }, 9);
}

// Fixture that drives frmScale through its own controls, so signals, dialogs and slider limits run
// as they do for a user. Open loads the slot and shows the window, Choose sets the operation, and
// Expected computes the block an Apply must produce.
class ScaleWindow : public EnhanceTest {
 protected:
  // The panel's texts in drawing order. Tests take them as a fingerprint of the axes and compare
  // whole lists before and after Undo and Redo.
  static std::vector<std::string> Texts(frmScale* w) {
    std::vector<std::string> t;
    for (const PanelText& x : w->cycle().surface()->drawing.texts) t.push_back(x.text);
    return t;
  }
  // The red lines drawn over a panel: its markers.
  static std::vector<QLineF> Markers(const PictureBox& box) {
    std::vector<QLineF> out;
    // The overlay also holds the histogram bars after an Apply, so the colour tells the markers
    // from them. Overlay order is kept, and callers compare it.
    for (const auto& m : box.overlay())
      if (m.colour == QColor(255, 0, 0)) out.push_back(m.line);
    return out;
  }
  // The slot is filled before the window is made, because the window takes its picture and first
  // histogram from it. Tests then compare against block, the fixture's copy of the slot's pixels.
  frmScale* Open(const RefBlock& b = Sample()) {
    OpenSlot(b);
    auto* w = new frmScale;
    w->show();
    Settle();
    return w;
  }
  // The controls that choose the operation; ExpectState takes them along with the expected state.
  std::vector<QWidget*> Operation(frmScale* w) {
    return {w->ui().Combo1, w->ui().sldHigh, w->ui().sldLow};
  }
  // Sets the type and the clips through the controls; the exponent dialog
  // (type 6) answers with exponent.
  void Choose(frmScale* w, int type, int low, int high, const char* exponent = "2.5") {
    // The answer must be queued before the index changes: the dialog opens inside setCurrentIndex
    // and blocks until a script closes it.
    if (type == kScaleSelectExponent)
      ui.modalScripts.push_back([exponent](QDialog& d) {
        auto& p = dynamic_cast<frmPower&>(d);
        p.ui().txbExp->setText(exponent);
        p.ui().cmdOK->click();
      });
    w->ui().Combo1->setCurrentIndex(type);
    // High moves first, against the low clip still in place. A high target less than 16 above the
    // current low would be pushed up, so a caller going below it must lower the low clip
    // beforehand.
    w->ui().sldHigh->setValue(high);
    w->ui().sldLow->setValue(low);
    // A failed ASSERT leaves this helper but not the calling test. These checks show that no
    // slider limit or exponent fallback changed the request.
    ASSERT_EQ(w->lowClip(), low);
    ASSERT_EQ(w->highClip(), high);
    ASSERT_EQ(w->scaleType(), type);
  }
  RefBlock Expected(const RefBlock& b, int type, int low, int high) {
    // Reads the global exponent at the time of the call, so call this after Choose has answered
    // the dialog. With type 6 an earlier call would use the old exponent.
    const float e = ModVT::ScaleExponent;
    return MapBlock(b, [=](int p) { return RefScale(type, low, high, e, p); });
  }
};

TEST_F(ScaleWindow, OpensFromTheProcessorInPlaceOfIt) {
  OpenSlot(Sample());
  auto* examine = new frmExamine;
  examine->show();
  Settle();
  examine->ui().mnuToolSel[18]->trigger();
  Settle();
  frmScale* w = Shown<frmScale>();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Shown<frmExamine>(), nullptr);
  EXPECT_EQ(VisibleMainWindows(), 1);
  EXPECT_EQ(w->windowTitle().toStdString(), "  Vorell Tandry Luminance Scaling:  stars.bmp");
  const auto& c = w->ui();
  EXPECT_EQ(c.cmdApply->text(), "&Apply Scaling");
  EXPECT_EQ(c.cmdCancel->text(), "&Undo");
  EXPECT_EQ(c.cmdRedo->text(), "&Redo");
  EXPECT_EQ(c.cmdSave->text(), "&Save Scaling");
  EXPECT_EQ(c.cmdCancel->toolTip(), "Return to Original Image");
  EXPECT_EQ(c.cmdRedo->toolTip(), "Show the Scaled  Image");
  EXPECT_EQ(c.cmdSave->toolTip(), "Save as Working Image");
  EXPECT_EQ(c.Frame1->title(), "Luminance Scaling");
  EXPECT_EQ(c.Label3->text(), "SCALING MAP");
  EXPECT_EQ(c.lblBright->text(), "GRAY  LEVEL");
  ASSERT_EQ(c.Combo1->count(), kScaleTypeCount);
  for (int i = 0; i < kScaleTypeCount; ++i)
    EXPECT_EQ(c.Combo1->itemText(i).toStdString(), kScaleTypeCaptions[i]);
  EXPECT_EQ(c.lblHVal->text(), "255");
  EXPECT_EQ(c.lblLVal->text(), "0");
  ExpectState(*w, PreviewState::Idle, Operation(w));
  // The slot's histogram picture is on disk as soon as the window opens, before any Apply.
  EXPECT_TRUE(FileExists(Hist(1)));
  EXPECT_EQ(StateBlock(), block);
}

TEST_F(ScaleWindow, ApplyMapsEveryByteOfTheSlotAndWritesTheResult) {
  struct Case {
    int type, low, high;
    const char* exponent;
  };
  // Several rows use the narrowest clip range of 16 levels, at the bottom (0..16), inside
  // (100..116) and at the top (239..255). The exponent text matters for type 6 alone; Choose
  // ignores it for the rest.
  const Case cases[] = {{0, 0, 255, ""},   {0, 100, 116, ""}, {1, 0, 255, ""},   {1, 40, 56, ""},
                        {2, 0, 255, ""},   {3, 7, 200, ""},   {4, 0, 255, ""},   {5, 239, 255, ""},
                        {6, 0, 255, "0.1"}, {6, 30, 46, "2.5"}, {6, 0, 255, "10"}, {7, 50, 255, ""},
                        {7, 0, 16, ""}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "type " << k.type << " clips " << k.low << ".." << k.high);
    // The exponent is a global that outlives the window, so each case starts from 1 and not from
    // the value typed in the case before.
    ModVT::ScaleExponent = 1.0f;
    frmScale* w = Open(AllLevels());
    Choose(w, k.type, k.low, k.high, k.exponent);
    w->ui().cmdApply->click();
    ExpectState(*w, PreviewState::Applied, Operation(w));
    const RefBlock expected = Expected(block, k.type, k.low, k.high);
    EXPECT_EQ(ReadBlockFile(Temp()), expected);
    EXPECT_EQ(StateBlock(), expected);
    // Apply leaves the slot file alone; the result lives in the temp file and the displayed state
    // until it is committed.
    EXPECT_EQ(ReadBlockFile(Slot()), block);
    EXPECT_EQ(w->appliedScaleType(), k.type);
    EXPECT_TRUE(FileExists(Hist(2)));
    EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
    w->close();
    Settle();
  }
}

// The histogram panel through the cycle: the red markers at the clips, the
// background picture ("hist1.bmp" for the slot, "hist2.bmp" for the result)
// and the decades of the count axis that Undo and Redo bring back. The
// slot's levels 0..255 about 39 times each need 2 decades; linear from 239
// to 255 puts 240 levels onto 0, over 9000 pixels: 4 decades.
TEST_F(ScaleWindow, UndoAndRedoBringBackThePanelAndASecondApplyStartsFromTheSlot) {
  // 10000 pixels make 39 full runs of 256 levels and 16 pixels more, so levels 0..15 count 40 and
  // the others 39. Clipping at 239 gathers 240 * 39 + 16 = 9376 pixels on level 0.
  frmScale* w =
      Open(MakeBlock(100, 100, [](int x, int y) { return static_cast<uint8_t>((x + 100 * y) % 256); }, 0));
  const auto& c = w->ui();
  // A marker stands at x = level, from 0 to 13 in height. The lists are compared in order, so the
  // high clip comes first.
  auto markers = [](std::initializer_list<int> levels) {
    std::vector<QLineF> lines;
    for (int v : levels) lines.push_back(QLineF(v, 0, v, 13));
    return lines;
  };
  // QImage treats images of different formats as unequal, so both the panel's picture and the
  // loaded file are brought to one format first.
  auto background = [&] { return c.picHist->picture().convertToFormat(QImage::Format_RGB32); };
  auto file = [](int n) {
    return QImage(QString::fromStdString(Hist(n))).convertToFormat(QImage::Format_RGB32);
  };
  auto decades = [&] { return static_cast<int>(ModVT::HistDecades); };
  const std::vector<std::string> slotAxes = Texts(w);
  const Integer slotPx = w->cycle().pxPerDecade();
  // Two null images compare equal, so without this check a missing file and an empty panel would
  // pass the next one.
  ASSERT_FALSE(file(1).isNull());
  EXPECT_EQ(background(), file(1));
  EXPECT_EQ(decades(), 2);
  EXPECT_EQ(w->cycle().origDecades(), 2);
  // A slider move: the markers of both clips over the slot's histogram.
  EXPECT_TRUE(c.picHist->overlay().empty());
  Choose(w, 0, 239, 255);
  EXPECT_EQ(Markers(*c.picHist), markers({255, 239}));
  EXPECT_EQ(c.picHist->overlay().size(), 2u);
  EXPECT_EQ(background(), file(1));
  // Apply: the result's histogram drawn afresh, no markers, no background.
  w->ui().cmdApply->click();
  // Apply draws the bars into the overlay, whereas Redo further down loads the saved picture as
  // background and leaves the overlay empty.
  EXPECT_TRUE(c.picHist->picture().isNull());
  EXPECT_TRUE(Markers(*c.picHist).empty());
  EXPECT_FALSE(c.picHist->overlay().empty()) << "the bars";
  EXPECT_EQ(decades(), 4);
  EXPECT_EQ(w->cycle().resultDecades(), 4);
  ASSERT_FALSE(file(2).isNull());
  EXPECT_NE(file(2), file(1));
  const std::vector<std::string> resultAxes = Texts(w);
  const Integer resultPx = w->cycle().pxPerDecade();
  // If both axes were alike, the Undo and Redo checks below could not tell which one was restored.
  ASSERT_NE(resultAxes, slotAxes);
  // The second round shows that restoring one side does not overwrite the values kept for the
  // other.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    w->ui().cmdCancel->click();
    ExpectState(*w, PreviewState::Undone, Operation(w));
    EXPECT_EQ(StateBlock(), block);
    EXPECT_EQ(background(), file(1));
    EXPECT_EQ(Markers(*c.picHist), markers({255, 239}));
    EXPECT_EQ(c.picHist->overlay().size(), 2u);
    EXPECT_EQ(decades(), 2);
    EXPECT_EQ(w->cycle().pxPerDecade(), slotPx);
    EXPECT_EQ(Texts(w), slotAxes);
    w->ui().cmdRedo->click();
    ExpectState(*w, PreviewState::Applied, Operation(w));
    EXPECT_EQ(background(), file(2));
    EXPECT_TRUE(c.picHist->overlay().empty()) << "Redo draws no markers";
    EXPECT_EQ(decades(), 4);
    EXPECT_EQ(w->cycle().pxPerDecade(), resultPx);
    EXPECT_EQ(Texts(w), resultAxes);
  }
  w->ui().cmdCancel->click();
  ExpectState(*w, PreviewState::Undone, Operation(w));
  EXPECT_EQ(StateBlock(), block);
  // Choose moves the high slider first, and with the low clip still at 239 a high of 230 would be
  // held at 239 + 16 = 255.
  w->ui().sldLow->setValue(20);  // room for the high clip below 239
  Choose(w, 1, 20, 230);
  // A change of the type or the clips drops the Redo of the first result.
  ExpectState(*w, PreviewState::Idle, Operation(w));
  w->ui().cmdApply->click();
  EXPECT_EQ(ReadBlockFile(Temp()), Expected(block, 1, 20, 230));
}

TEST_F(ScaleWindow, RedoShowsTheResultFileAsItIsNow) {
  frmScale* w = Open();
  Choose(w, 0, 10, 200);
  w->ui().cmdApply->click();
  w->ui().cmdCancel->click();
  RefBlock changed = ReadBlockFile(Temp());
  // Inverting the file behind the window's back makes it differ from what Apply computed, so a
  // Redo from memory would show.
  for (auto& v : changed.bytes) v = static_cast<uint8_t>(255 - v);
  ASSERT_TRUE(WriteWorkingBitmap(Temp(), DataFilePath("gr_8.bm_"),
                                 StandardFields(changed.w, changed.h, changed.bytes.size()),
                                 changed.bytes.data(), changed.bytes.size()));
  w->ui().cmdRedo->click();
  ExpectState(*w, PreviewState::Applied, Operation(w));
  EXPECT_EQ(StateBlock(), changed);
}

TEST_F(ScaleWindow, ARedoThatCannotReadTheResultReportsAndStaysUndone) {
  frmScale* w = Open();
  Choose(w, 0, 10, 200);
  w->ui().cmdApply->click();
  w->ui().cmdCancel->click();
  // With the file gone Redo has nothing to load; it must report once and keep both the Undone
  // state and the slot's pixels.
  ASSERT_TRUE(DeleteFile(Temp()));
  w->ui().cmdRedo->click();
  ASSERT_EQ(ui.messages.size(), 1u);
  ExpectState(*w, PreviewState::Undone, Operation(w));
  EXPECT_EQ(StateBlock(), block);
}

TEST_F(ScaleWindow, AnApplyThatCannotWriteReportsAndStaysIdle) {
  frmScale* w = Open();
  std::filesystem::create_directory(Temp());  // "temp.bmp" cannot be replaced
  Choose(w, 0, 10, 200);
  w->ui().cmdApply->click();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.LastCaption(), "DATA SAVE ERROR");
  ExpectState(*w, PreviewState::Idle, Operation(w));
  EXPECT_EQ(StateBlock(), block);
  // Removes the blocking directory so that it does not stay behind in the work folder.
  std::filesystem::remove(Temp());
}

TEST_F(ScaleWindow, TheClipsKeepSixteenLevelsApart) {
  struct Case {
    bool high;
    int move, expectHigh, expectLow;
  };
  // With low at 40, a high of 50 is held at 56; with high at 255, a low of 250 is held at 239. The
  // other two moves keep the distance and pass unchanged.
  const Case cases[] = {{true, 50, 56, 40}, {true, 100, 100, 40}, {false, 250, 255, 239},
                        {false, 30, 255, 30}};
  for (const Case& k : cases) {
    frmScale* w = Open();
    if (k.high) {
      w->ui().sldLow->setValue(40);
      w->ui().sldHigh->setValue(k.move);
    } else {
      w->ui().sldLow->setValue(k.move);
    }
    EXPECT_EQ(w->highClip(), k.expectHigh);
    EXPECT_EQ(w->lowClip(), k.expectLow);
    // The slider and its label must show the corrected value too, not the one asked for.
    EXPECT_EQ(w->ui().sldHigh->value(), k.expectHigh);
    EXPECT_EQ(w->ui().sldLow->value(), k.expectLow);
    EXPECT_EQ(w->ui().lblHVal->text().toInt(), k.expectHigh);
    EXPECT_EQ(w->ui().lblLVal->text().toInt(), k.expectLow);
    w->close();
    Settle();
  }
}

TEST_F(ScaleWindow, TheExponentDialogSetsTheExponentOrFallsBackToLinear) {
  struct Case {
    const char* typed;  // nullptr: cancelled
    float expect;
    int type;
  };
  // A minus sign is dropped, so -3 gives 3. An exponent of 1, typed or left by cancelling, turns
  // the type back to linear. All expected values are exact in float, so plain equality works.
  const Case cases[] = {{"2.5", 2.5f, 6}, {"-3", 3.0f, 6}, {"1", 1.0f, 0}, {nullptr, 1.0f, 0}};
  for (const Case& k : cases) {
    ModVT::ScaleExponent = 1.0f;
    frmScale* w = Open();
    std::string shown;
    // shown is captured by reference, which holds because the script runs inside setCurrentIndex
    // below, while the variable is alive.
    ui.modalScripts.push_back([&shown, k](QDialog& d) {
      auto& p = dynamic_cast<frmPower&>(d);
      shown = p.ui().txbExp->text().toStdString();
      if (!k.typed) return;
      p.ui().txbExp->setText(k.typed);
      p.ui().cmdOK->click();
    });
    w->ui().Combo1->setCurrentIndex(kScaleSelectExponent);
    EXPECT_EQ(shown, "1");
    EXPECT_EQ(ModVT::ScaleExponent, k.expect);
    EXPECT_EQ(w->scaleType(), k.type);
    EXPECT_EQ(w->ui().Combo1->currentIndex(), k.type);
    w->close();
    Settle();
  }
}

TEST_F(ScaleWindow, UndoWithSelectExponentAsksAgainAndFallsBackAtOne) {
  for (const char* typed : {"1", "2"}) {
    ModVT::ScaleExponent = 1.0f;
    frmScale* w = Open();
    Choose(w, 6, 0, 255, "2.5");
    w->ui().cmdApply->click();
    // Queued after Choose's script has been used up by the first dialog; this one answers the
    // dialog that Undo opens.
    ui.modalScripts.push_back([typed](QDialog& d) {
      auto& p = dynamic_cast<frmPower&>(d);
      p.ui().txbExp->setText(typed);
      p.ui().cmdOK->click();
    });
    w->ui().cmdCancel->click();
    // Typing 1 changes the type to linear, and a changed type drops the Redo, hence Idle. Typing 2
    // keeps type 6 and the ordinary Undone state.
    if (std::string(typed) == "1") {
      EXPECT_EQ(w->scaleType(), 0);
      ExpectState(*w, PreviewState::Idle, Operation(w));
    } else {
      EXPECT_EQ(w->scaleType(), 6);
      ExpectState(*w, PreviewState::Undone, Operation(w));
    }
    w->close();
    Settle();
  }
}

TEST_F(ScaleWindow, BrightnessRelabelsTheLowClip) {
  frmScale* w = Open();
  w->ui().Combo1->setCurrentIndex(kScaleBrightness);
  EXPECT_EQ(w->ui().lblL->text(), "Brightness");
  w->ui().Combo1->setCurrentIndex(kScaleLinear);
  EXPECT_EQ(w->ui().lblL->text(), "Low Clip");
}

TEST_F(ScaleWindow, LeavingForTheProcessorCommitsAPendingResult) {
  frmScale* w = Open();
  Choose(w, 0, 10, 200);
  w->ui().cmdApply->click();
  // Read before leaving, since the way out deletes the temp file.
  const RefBlock result = ReadBlockFile(Temp());
  w->ui().mnuFileSel[2]->trigger();
  Settle();
  EXPECT_NE(Shown<frmExamine>(), nullptr);
  EXPECT_EQ(Shown<frmScale>(), nullptr);
  EXPECT_EQ(VisibleMainWindows(), 1);
  // The leading ~ marks a slot that took a committed result; after leaving from Undone the name
  // stays plain.
  EXPECT_EQ(ModVT::SlotNames[0], "~stars.bmp");
  EXPECT_EQ(ModVT::SlotPixelType[0], 1);
  EXPECT_EQ(ReadBlockFile(Slot()), result);
  for (const std::string& f : {Temp(), Hist(1), Hist(2)}) EXPECT_FALSE(FileExists(f)) << f;
}

TEST_F(ScaleWindow, LeavingFromUndoneDropsTheScratchFiles) {
  frmScale* w = Open();
  Choose(w, 0, 10, 200);
  w->ui().cmdApply->click();
  w->ui().cmdCancel->click();
  QTest::mouseClick(w->ways().ButtonByKey("tandry"), Qt::LeftButton);
  Settle();
  EXPECT_NE(Shown<frmExamine>(), nullptr);
  EXPECT_EQ(ModVT::SlotNames[0], "stars.bmp");
  EXPECT_EQ(ReadBlockFile(Slot()), block);
  for (const std::string& f : {Temp(), Hist(1), Hist(2)}) EXPECT_FALSE(FileExists(f)) << f;
}

TEST_F(ScaleWindow, ItemsRefusedWhilePendingDoNothing) {
  frmScale* w = Open();
  int made = 0;
  SetWindowFactory("frmAlign", [&made] {
    ++made;
    return new QWidget;
  });
  Choose(w, 0, 10, 200);
  w->ui().cmdApply->click();
  for (const char* key : {"align", "combine", "color", "info", "hist"})
    QTest::mouseClick(w->ways().ButtonByKey(key), Qt::LeftButton);
  // Calls the handlers directly, so the refusal has to hold in them and not just in a disabled
  // menu item.
  w->ways().mnuFileSel_Click(4);
  w->ways().mnuOptSel_Click(0);
  w->ways().mnuOptSel_Click(1);
  Settle();
  EXPECT_EQ(made, 0);
  EXPECT_EQ(Shown<frmScale>(), w);
  ExpectState(*w, PreviewState::Applied, Operation(w));
  EXPECT_TRUE(ui.modalScripts.empty());
  // The maker refers to the local counter, so it must be unregistered before the test returns.
  SetWindowFactory("frmAlign", nullptr);
}

TEST_F(ScaleWindow, ASwitchToAWindowNotBuiltDoesNothing) {
  frmScale* w = Open();
  Choose(w, 0, 10, 200);
  w->ui().cmdApply->click();
  // A window whose maker is not registered, as the filter window once was.
  SetWindowFactory("frmFilter", nullptr);
  w->ways().mnuOptSel_Click(4);  // the filter window
  Settle();
  EXPECT_EQ(Shown<frmScale>(), w);
  ExpectState(*w, PreviewState::Applied, Operation(w));
  // The pending result must survive a switch that cannot happen: nothing is committed or deleted.
  EXPECT_TRUE(FileExists(Temp()));
}

TEST_F(ScaleWindow, TheSiblingSwitchCommitsAndOpensTheMask) {
  frmScale* w = Open();
  Choose(w, 0, 10, 200);
  w->ui().cmdApply->click();
  QTest::mouseClick(w->ways().ButtonByKey("mask"), Qt::LeftButton);
  Settle();
  EXPECT_EQ(Shown<frmScale>(), nullptr);
  ASSERT_NE(Shown<frmMask>(), nullptr);
  EXPECT_EQ(ModVT::SlotNames[0], "~stars.bmp");
  // The title carries the ~ name, so the commit ran before the mask window read the slot's name.
  EXPECT_EQ(Shown<frmMask>()->windowTitle().toStdString(), "  Vorell Tandry Image Mask:  ~stars.bmp");
  EXPECT_FALSE(ModVT::ResultPending);
}

TEST_F(ScaleWindow, ExitCommitsAndDeletesTheSlotFiles) {
  frmScale* w = Open();
  Choose(w, 0, 10, 200);
  w->ui().cmdApply->click();
  w->ui().mnuFileSel[8]->trigger();
  Settle();
  EXPECT_FALSE(ModVT::KeepWorkFiles);
  EXPECT_EQ(VisibleMainWindows(), 0);
  // Exit goes further than a switch of windows: the slot file is deleted as well as the scratch
  // files.
  EXPECT_FALSE(FileExists(Slot()));
  EXPECT_FALSE(FileExists(Temp()));
}

TEST_F(ScaleWindow, EnterAppliesAndEscUndoes) {
  frmScale* w = Open();
  Choose(w, 0, 10, 200);
  // Keyboard focus needs an active window; Return is then sent to the combo box, which must let it
  // through to Apply.
  w->activateWindow();
  w->ui().Combo1->setFocus();
  QTest::keyClick(w->ui().Combo1, Qt::Key_Return);
  ExpectState(*w, PreviewState::Applied, Operation(w));
  QTest::keyClick(w, Qt::Key_Escape);
  ExpectState(*w, PreviewState::Undone, Operation(w));
}

}  // namespace
