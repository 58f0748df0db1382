// The image filter window: set-up over 8- and 16-bit slots, the preview
// cycle with all seven filters against their plain references, progress
// and cancel, the histogram panel's pictures, the magnifier, the refusals
// while a run or a result is pending, and the ways out.
#include <QComboBox>
#include <QExposeEvent>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <filesystem>

#include "app/picture_box.h"
#include "enhance/frmFilter.h"
#include "gui/enhance_support.h"
#include "enhance/frmScale.h"
#include "support/filters_reference.h"

using namespace vt;
using namespace vt::test;

namespace {

// 23 x 17: one padding byte a row, set apart from every level.
RefBlock Sample(int w = 23, int h = 17) {
  // The modulus keeps every level in 0 to 250, so the cast to a byte loses nothing. The x * y term
  // makes neighbouring rows differ by more than a shift: pixel (1, 1) is 37 + 101 + 7 = 145 and
  // pixel (2, 1) is 74 + 101 + 14 = 189.
  return MakeBlock(w, h, [](int x, int y) { return static_cast<uint8_t>((x * 37 + y * 101 + x * y * 7) % 251); }, 77);
}

// Makes a Python string literal for the scripts below. Nothing is escaped, so s must hold neither
// a single quote nor a backslash.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// The expected picture for one filter and radius: the reference filter works on the copy r, so b
// stays usable as the original, and the trace is dropped. Width, height and stride are carried
// over unchanged, which lets the result be compared with a block read back from a file.
RefBlock Reference(const RefBlock& b, int mode, int radius) {
  filters_ref::Block r{b.w, b.h, b.s, b.bytes};
  filters_ref::Trace t;
  filters_ref::Run(mode, radius, r, t);
  return {b.w, b.h, b.s, r.px};
}

class FilterWindow : public EnhanceTest {
 protected:
  // Some tests install factories whose lambdas hold a reference to a local counter. That counter
  // is gone once the test body returns, so the factories are replaced by null before the base
  // class tears down.
  void TearDown() override {
    for (const char* n : {"frmAlign", "frmCombine", "frmColor"}) SetWindowFactory(n, nullptr);
    EnhanceTest::TearDown();
  }
  // The slot has to be filled before the window is built on it. Tests that need a second slot call
  // OpenSlot and Show themselves, with the extra set-up in between.
  frmFilter* Open(const RefBlock& b = Sample()) {
    OpenSlot(b);
    return Show();
  }
  static frmFilter* Show() {
    auto* w = new frmFilter;
    w->show();
    w->activateWindow();
    Settle();
    return w;
  }
  // The controls handed to ExpectState as belonging to the operation. The radius buttons are left
  // out because they depend on the filter as well as on the state: in Idle they are off for filter
  // 6 while the list is on. RadiusEnabled covers them separately.
  static std::vector<QWidget*> Operation(frmFilter* w) { return {w->ui().Combo1}; }
  // Picks the filter first, because that choice is what enables the radius buttons, and Qt ignores
  // click() on a disabled button. The radius counts from 1 and Opt from 0, so radius 3 clicks
  // Opt[2]; for a filter that takes no radius the argument is ignored.
  static void Choose(frmFilter* w, int mode, int radius) {
    w->ui().Combo1->setCurrentIndex(mode);
    if (FilterTakesRadius(static_cast<Integer>(mode))) w->ui().Opt[static_cast<size_t>(radius - 1)]->click();
  }
  static std::vector<bool> RadiusEnabled(frmFilter* w) {
    return {w->ui().Opt[0]->isEnabled(), w->ui().Opt[1]->isEnabled(), w->ui().Opt[2]->isEnabled()};
  }
  // Gives 1 to 3, or 0 when no button is checked, so a lost selection shows up as a wrong number.
  // It reads the button marks, whereas filterRadius() gives the window's own value; the two are
  // checked separately.
  static int CheckedRadius(frmFilter* w) {
    for (int i = 0; i < 3; ++i)
      if (w->ui().Opt[static_cast<size_t>(i)]->isChecked()) return i + 1;
    return 0;
  }
  // The strings of the histogram panel in drawing order, without their positions. Comparing two
  // such lists tells whether the axes of one picture were replaced by those of another.
  static std::vector<std::string> Texts(frmFilter* w) {
    std::vector<std::string> t;
    for (const PanelText& x : w->cycle().surface()->drawing.texts) t.push_back(x.text);
    return t;
  }
};

TEST_F(FilterWindow, OpensFromTheProcessorInPlaceOfIt) {
  for (const char* way : {"menu", "toolbar"}) {
    SCOPED_TRACE(way);
    // Each pass fills the slot again and starts from a new processor window, so the toolbar way
    // does not depend on what the menu way left behind.
    OpenSlot(Sample());
    auto* examine = new frmExamine;
    examine->show();
    Settle();
    if (std::string(way) == "menu")
      examine->ui().mnuToolSel[19]->trigger();
    else
      QTest::mouseClick(examine->ButtonByKey("filter"), Qt::LeftButton);
    Settle();
    frmFilter* w = Shown<frmFilter>();
    ASSERT_NE(w, nullptr);
    // A single visible main window shows that the processor made way for the filter window and
    // does not stay open behind it.
    EXPECT_EQ(VisibleMainWindows(), 1);
    EXPECT_EQ(w->windowTitle().toStdString(), "  Vorell Tandry Image Filter:  stars.bmp");
    const auto& c = w->ui();
    EXPECT_EQ(c.cmdApply->text(), "&Apply Filter");
    EXPECT_EQ(c.cmdCancel->text(), "&Undo");
    EXPECT_EQ(c.cmdRedo->text(), "&Redo");
    EXPECT_EQ(c.cmdSave->text(), "&Save Change");
    EXPECT_EQ(c.cmdCancel->toolTip(), "Return to Original Image");
    EXPECT_EQ(c.cmdRedo->toolTip(), "Show the Scaled  Image");
    EXPECT_EQ(c.cmdSave->toolTip(), "Save as Working Image");
    EXPECT_EQ(c.Frame1->title(), "Image Filters");
    EXPECT_EQ(c.Label1->text(), "HISTOGRAM");
    EXPECT_EQ(c.Label1->objectName(), "Label1");
    EXPECT_EQ(c.Label2->text(), "Calculation Progress");
    EXPECT_EQ(c.Label3->text(), "Filter Radius");
    EXPECT_EQ(c.lblBright->text(), "GRAY  LEVEL");
    EXPECT_EQ(c.lblMag->text(), "IMAGE MAGNIFIER");
    EXPECT_EQ(c.picStretch, nullptr);
    ASSERT_EQ(c.Combo1->count(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(c.Combo1->itemText(i).toStdString(), kFilterCaptions[static_cast<size_t>(i)]);
    EXPECT_EQ(c.Combo1->currentIndex(), 0);
    EXPECT_EQ(c.Opt[0]->text(), "&1");
    EXPECT_EQ(c.Opt[1]->text(), "&2");
    EXPECT_EQ(c.Opt[2]->text(), "&3");
    // Filter 0 takes no radius, so all three buttons are off, yet radius 1 stays marked and is
    // what filterRadius() reports.
    EXPECT_EQ(RadiusEnabled(w), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(CheckedRadius(w), 1);
    EXPECT_EQ(c.ProgressBar1->minimum(), 0);
    EXPECT_EQ(c.ProgressBar1->maximum(), 100);
    EXPECT_EQ(c.ProgressBar1->value(), 0);
    EXPECT_EQ(w->filterMode(), 0);
    EXPECT_EQ(w->filterRadius(), 1);
    EXPECT_EQ(w->size(), QSize(644, 547));
    ExpectState(*w, PreviewState::Idle, Operation(w));
    EXPECT_TRUE(FileExists(Hist(1)));
    EXPECT_EQ(StateBlock(), block);
    EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
    // The menus as indexed arrays, separators counted.
    const char* file[] = {"&Save Image As", "-", "&Image Processor", "-", "&Align Images",
                          "&Combine Images", "&RGB Composite", "-", "E&xit"};
    // The size is asserted before the loop so that a shorter menu ends the test here and is not
    // indexed past its end. Separators count as entries, which puts Exit at index 8.
    ASSERT_EQ(c.mnuFileSel.size(), 9u);
    for (size_t i = 0; i < 9; ++i)
      EXPECT_EQ(c.mnuFileSel[i]->isSeparator() ? std::string("-") : c.mnuFileSel[i]->text().toStdString(), file[i]);
    const char* opt[] = {"&Image Information", "&Histogram", "-", "Luminance &Scaling", "Image Mas&k"};
    ASSERT_EQ(c.mnuOptSel.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
      EXPECT_EQ(c.mnuOptSel[i]->isSeparator() ? std::string("-") : c.mnuOptSel[i]->text().toStdString(), opt[i]);
    EXPECT_EQ(c.mnuFileSel[0]->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(c.mnuFileSel[2]->shortcut(), QKeySequence("Ctrl+I"));
    EXPECT_EQ(c.mnuFileSel[6]->shortcut(), QKeySequence("Ctrl+R"));
    ASSERT_EQ(c.mnuHelpSel.size(), 3u);
    EXPECT_EQ(c.mnuHelpSel[2]->text(), "&About Vorell Tandry");
    // Closed before the next pass, which again expects exactly one visible main window.
    w->close();
    Settle();
  }
}

// The controls at their places (twips / 15, in their containers): the
// caption "HISTOGRAM" centred across its label's width, the histogram panel
// with its single-line border, so its saved picture is the inner area.
TEST_F(FilterWindow, TheControlsStandAtTheirPlaces) {
  frmFilter* w = Open();
  const auto& c = w->ui();
  // With sized false only the position is checked. With sized true the width is checked too, and
  // the height as well unless it is given as 0, as for Label1.
  struct Place {
    QWidget* widget;
    QRect want;
    bool sized;
  };
  const Place places[] = {
      {c.Image1, {8, 37, 320, 239}, false},        {c.Label1, {56, 285, 161, 0}, true},
      {c.picHist, {8, 300, 257, 163}, true},       {c.lblBright, {104, 468, 0, 0}, false},
      {c.picCBar, {8, 485, 256, 12}, true},        {c.Frame1, {360, 32, 270, 245}, true},
      {c.Combo1, {8, 19, 185, 21}, true},          {c.frRad, {8, 42, 252, 40}, true},
      {c.Label2, {80, 91, 0, 0}, false},           {c.ProgressBar1, {9, 105, 252, 17}, true},
      {c.Frame2, {9, 124, 252, 113}, true},        {c.cmdApply, {76, 16, 97, 33}, true},
      {c.cmdCancel, {13, 52, 0, 0}, false},        {c.cmdRedo, {189, 52, 0, 0}, false},
      {c.cmdSave, {82, 80, 0, 0}, false},          {c.picMag, {392, 300, 0, 0}, false},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.widget->objectName().toStdString());
    EXPECT_EQ(p.widget->pos(), p.want.topLeft());
    if (p.sized) {
      EXPECT_EQ(p.widget->width(), p.want.width());
      if (p.want.height() > 0) {
        EXPECT_EQ(p.widget->height(), p.want.height());
      }
    }
  }
  EXPECT_TRUE(c.Label1->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(c.picHist->border());
  EXPECT_FALSE(c.picCBar->border());
  EXPECT_TRUE(c.Image1->border());
  const QImage hist1(QString::fromStdString(Hist(1)));
  // The panel is 257 x 163 and its border takes one pixel on each side: 257 - 2 = 255 and 163 - 2
  // = 161.
  EXPECT_EQ(hist1.size(), QSize(255, 161));
}

TEST_F(FilterWindow, TheFourteenToolbarButtonsAndTheirKeys) {
  frmFilter* w = Open();
  // A null key marks a toolbar place with no button behind it. Such places keep their index, so
  // the two tables and ToolButtons must stay aligned entry by entry.
  const char* keys[14] = {nullptr, "tandry", "scale", "mask", nullptr, nullptr, "save",
                          "info",  "hist",   nullptr, nullptr, "align", "combine", "color"};
  const char* tips[14] = {nullptr, "Image Processor", "Luminance Scaling", "Image Mask", nullptr, nullptr,
                          "Save Image", "Image Information", "Histogram", nullptr, nullptr, "Align Images",
                          "Combine Images", "RGB Composite"};
  const auto& b = w->ui().ToolButtons;
  ASSERT_EQ(b.size(), 14u);
  for (size_t i = 0; i < 14; ++i) {
    if (!keys[i]) {
      EXPECT_EQ(b[i], nullptr) << i;
      continue;
    }
    ASSERT_NE(b[i], nullptr) << i;
    EXPECT_EQ(b[i]->property("key").toString().toStdString(), keys[i]);
    EXPECT_EQ(b[i]->toolTip().toStdString(), tips[i]);
  }
  // "scale" and "mask" reach the sibling windows.
  QTest::mouseClick(w->ways().ButtonByKey("mask"), Qt::LeftButton);
  Settle();
  EXPECT_NE(Shown<frmMask>(), nullptr);
  EXPECT_EQ(Shown<frmFilter>(), nullptr);
  Shown<frmMask>()->ways().mnuOptSel_Click(4);  // back to the filter window
  Settle();
  ASSERT_NE(Shown<frmFilter>(), nullptr);
  // The window is looked up again and w is not used, since the trip through the mask window took
  // the first filter window off the screen.
  QTest::mouseClick(Shown<frmFilter>()->ways().ButtonByKey("scale"), Qt::LeftButton);
  Settle();
  EXPECT_NE(Shown<frmScale>(), nullptr);
}

TEST_F(FilterWindow, EveryFilterAndRadiusGivesItsReference) {
  const RefBlock b = Sample();
  frmFilter* w = Open(b);
  for (int mode = 0; mode < 7; ++mode) {
    // Filters without a radius run once, the others with radius 1, 2 and 3.
    for (int radius = 1; radius <= (FilterTakesRadius(static_cast<Integer>(mode)) ? 3 : 1); ++radius) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " radius " << radius);
      Choose(w, mode, radius);
      EXPECT_EQ(w->filterMode(), mode);
      std::vector<int> bar;
      // The hook samples the bar at each yield of the running filter and then processes events, as
      // the plain hook does. It must be put back before the pass ends, because it refers to bar,
      // which lives only for this pass.
      ui.onYield = [&] {
        bar.push_back(w->ui().ProgressBar1->value());
        QCoreApplication::processEvents();
      };
      w->ui().cmdApply->click();
      ui.onYield = [] { QCoreApplication::processEvents(); };
      ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
      ExpectState(*w, PreviewState::Applied, Operation(w));
      EXPECT_EQ(RadiusEnabled(w), (std::vector<bool>{false, false, false}));
      // The reference starts from the original b each time, not from the previous result. That
      // holds only because every pass ends with Undo.
      const RefBlock want = Reference(b, mode, radius);
      EXPECT_EQ(ReadBlockFile(Temp()), want);
      EXPECT_EQ(StateBlock(), want);
      // Apply writes its result to the temporary file and the shown state; the slot file keeps the
      // original until the result is committed.
      EXPECT_EQ(ReadBlockFile(Slot()), b);
      EXPECT_TRUE(FileExists(Hist(2)));
      EXPECT_EQ(w->ui().ProgressBar1->value(), 0);
      ASSERT_FALSE(bar.empty());
      // The bar moves up row by row to the last row's value (100 x k / D).
      EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
      EXPECT_GE(bar.back(), 90);
      EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
      // Undo brings the original back and turns the filter list and radius buttons on again, which
      // the next Choose needs.
      w->ui().cmdCancel->click();
      ExpectState(*w, PreviewState::Undone, Operation(w));
      EXPECT_EQ(StateBlock(), b);
    }
  }
}

TEST_F(FilterWindow, TheStateTableTransitions) {
  frmFilter* w = Open();
  // Idle: the radius buttons follow the filter, the radius is kept.
  w->ui().Combo1->setCurrentIndex(1);
  EXPECT_EQ(RadiusEnabled(w), (std::vector<bool>{true, true, true}));
  // Radius 3 is chosen here and must survive the change to filter 6, where the buttons are off,
  // and be marked again once filter 2 turns them on.
  w->ui().Opt[2]->click();
  EXPECT_EQ(w->filterRadius(), 3);
  w->ui().Combo1->setCurrentIndex(6);
  EXPECT_EQ(RadiusEnabled(w), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(w->filterRadius(), 3);
  w->ui().Combo1->setCurrentIndex(2);
  EXPECT_EQ(RadiusEnabled(w), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(CheckedRadius(w), 3);
  // Idle -> Applied -> Undone -> Applied -> Undone.
  w->ui().cmdApply->click();
  ExpectState(*w, PreviewState::Applied, Operation(w));
  // Kept to show that Redo brings back the same pixels as the run, with no new choice in between.
  const RefBlock result = StateBlock();
  w->ui().cmdCancel->click();
  ExpectState(*w, PreviewState::Undone, Operation(w));
  EXPECT_EQ(RadiusEnabled(w), (std::vector<bool>{true, true, true}));
  w->ui().cmdRedo->click();
  ExpectState(*w, PreviewState::Applied, Operation(w));
  EXPECT_EQ(StateBlock(), result);
  w->ui().cmdCancel->click();
  // The same entry again changes nothing: Redo stays.
  w->ui().Combo1->setCurrentIndex(2);
  // Qt sends no index change when the index stays the same, so the handler is also called directly
  // to cover picking the current entry again.
  w->Combo1_Click();
  ExpectState(*w, PreviewState::Undone, Operation(w));
  // A radius the program marks is no choice; a click is.
  w->ui().Opt[1]->click();
  ExpectState(*w, PreviewState::Idle, Operation(w));
  EXPECT_EQ(w->filterRadius(), 2);
  w->ui().cmdApply->click();
  w->ui().cmdCancel->click();
  // A filter choice in Undone turns Redo off too.
  w->ui().Combo1->setCurrentIndex(4);
  ExpectState(*w, PreviewState::Idle, Operation(w));
  // The following Apply runs the new choice.
  w->ui().cmdApply->click();
  // The expected radius is 2: it was clicked several steps earlier and outlived both the run and
  // the change of filter.
  EXPECT_EQ(ReadBlockFile(Temp()), Reference(block, 4, 2));
}

TEST_F(FilterWindow, ACancelDuringTheMedianStopsAndKeepsNothing) {
  for (const char* way : {"bar", "Esc", "Pause"}) {
    SCOPED_TRACE(way);
    // Messages from the previous pass would otherwise count against the check for exactly one
    // message.
    ui.Clear();
    // Sixty rows leave plenty of work after the request in the fifth yield, so an early stop is
    // easy to tell from a full run.
    frmFilter* w = Open(Sample(40, 60));
    Choose(w, 1, 3);
    // An earlier result for Redo goes with the cancelled run.
    w->ui().cmdApply->click();
    w->ui().cmdCancel->click();
    int rows = 0;
    ui.onYield = [&] {
      // The request is sent once, in the fifth yield. The keys go to the scroll bar because it is
      // one of the controls that stay enabled during a run.
      if (++rows == 5) {
        if (std::string(way) == "bar")
          QTest::mousePress(w->ui().ProgressBar1, Qt::RightButton);
        else
          QTest::keyClick(w->ui().HScroll, std::string(way) == "Esc" ? Qt::Key_Escape : Qt::Key_Pause);
      }
      QCoreApplication::processEvents();
    };
    w->ui().cmdApply->click();
    ui.onYield = [] { QCoreApplication::processEvents(); };
    // Stopped at the end of the row of the request.
    EXPECT_LE(rows, 6);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Calculation cancelled !");
    EXPECT_EQ(ui.messages[0].caption, "CANCEL CONFIRMATION");
    ExpectState(*w, PreviewState::Idle, Operation(w));
    EXPECT_EQ(RadiusEnabled(w), (std::vector<bool>{true, true, true}));
    // The temporary file holds the slot's bytes again, so neither the partial run nor the result
    // of the earlier Apply is left in it.
    EXPECT_EQ(ReadBytes(Temp()), ReadBytes(Slot()));
    EXPECT_EQ(StateBlock(), block);
    EXPECT_EQ(w->ui().ProgressBar1->value(), 0);
    EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
    w->close();
    Settle();
  }
}

TEST_F(FilterWindow, ACancelDuringAnotherFilterWaitsForItsEnd) {
  frmFilter* w = Open(Sample(40, 30));
  Choose(w, 3, 2);
  int rows = 0;
  ui.onYield = [&] {
    // A left press this time, where the median test uses a right press: either button on the bar
    // asks for the cancel.
    if (++rows == 2) QTest::mousePress(w->ui().ProgressBar1, Qt::LeftButton);
    QCoreApplication::processEvents();
  };
  w->ui().cmdApply->click();
  ui.onYield = [] { QCoreApplication::processEvents(); };
  // The request came at the second yield, yet the filter goes on through more than 20. The cancel
  // takes effect afterwards: one message, the Idle state and a temporary file equal to the slot.
  EXPECT_GT(rows, 20);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.LastCaption(), "CANCEL CONFIRMATION");
  ExpectState(*w, PreviewState::Idle, Operation(w));
  EXPECT_EQ(ReadBytes(Temp()), ReadBytes(Slot()));
  EXPECT_EQ(StateBlock(), block);
}

TEST_F(FilterWindow, AnEarlyEscIsClearedByApply) {
  frmFilter* w = Open();
  QTest::keyClick(w, Qt::Key_Escape);
  QTest::keyClick(w->ui().Combo1, Qt::Key_Pause);
  // Outside a run the keys only set the flag. Apply has to clear it before it starts, or the new
  // run would end as cancelled at once.
  EXPECT_TRUE(w->cancelFlag());
  ExpectState(*w, PreviewState::Idle, Operation(w));
  w->ui().cmdApply->click();
  EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
  ExpectState(*w, PreviewState::Applied, Operation(w));
  EXPECT_FALSE(w->cancelFlag());
  // In Applied, Esc clicks Undo.
  QTest::keyClick(w, Qt::Key_Escape);
  ExpectState(*w, PreviewState::Undone, Operation(w));
  // Enter clicks Apply.
  QTest::keyClick(w->ui().Combo1, Qt::Key_Return);
  ExpectState(*w, PreviewState::Applied, Operation(w));
}

TEST_F(FilterWindow, WhileAFilterRunsOnlyTheCancelAndTheMagnifierAreLive) {
  frmFilter* w = Open(Sample(40, 40));
  Choose(w, 1, 1);
  // This first run and Undo put the window in Undone, so the checks below see controls go off that
  // were on before the second Apply.
  w->ui().cmdApply->click();
  w->ui().cmdCancel->click();  // Undone: Redo and the list are on
  const auto& c = w->ui();
  bool checked = false;
  int made = 0;
  // The counter tells whether the align window was ever built, which menu entry 4 would ask for.
  SetWindowFactory("frmAlign", [&made] {
    ++made;
    return new QWidget;
  });
  ui.onYield = [&] {
    // The checks run at the first yield only; later yields just process events. Repeating them
    // would send the same keys and calls again for every row.
    if (!checked) {
      checked = true;
      EXPECT_TRUE(w->running());
      for (QWidget* x : std::initializer_list<QWidget*>{c.Combo1, c.Opt[0], c.Opt[1], c.Opt[2], c.cmdApply,
                                                        c.cmdCancel, c.cmdRedo, c.cmdSave, c.Toolbar1})
        EXPECT_FALSE(x->isEnabled()) << x->objectName().toStdString();
      for (const auto* list : {&c.mnuFileSel, &c.mnuOptSel, &c.mnuHelpSel})
        for (QAction* a : *list) {
          if (!a->isSeparator()) {
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
          }
        }
      for (QWidget* x : std::initializer_list<QWidget*>{c.ProgressBar1, c.picMag, c.HScroll, c.VScroll})
        EXPECT_TRUE(x->isEnabled()) << x->objectName().toStdString();
      // The cancel pointer over the bar.
      EXPECT_EQ(c.ProgressBar1->cursor().shape(), Qt::BitmapCursor);
      // Neither a second Apply, a choice, a way out nor the close box.
      w->cmdApply_Click();
      w->ways().mnuFileSel_Click(4);
      // close() returns false when the window rejects the close event, so the window must hold out
      // until the filter has finished.
      EXPECT_FALSE(w->close());
      QTest::keyClick(w, Qt::Key_Return);
      QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
      c.HScroll->setValue(3);  // the magnifier scrolls
    }
    QCoreApplication::processEvents();
  };
  w->ui().cmdApply->click();
  ui.onYield = [] { QCoreApplication::processEvents(); };
  // Without this the test could pass with nothing checked, if the filter never yielded.
  EXPECT_TRUE(checked);
  EXPECT_EQ(made, 0);
  EXPECT_EQ(Shown<frmFilter>(), w);
  EXPECT_FALSE(w->running());
  ExpectState(*w, PreviewState::Applied, Operation(w));
  EXPECT_EQ(ReadBlockFile(Temp()), Reference(block, 1, 1));
  EXPECT_TRUE(c.Toolbar1->isEnabled());
  EXPECT_TRUE(c.mnuHelpSel[0]->isEnabled());
  // The attribute is gone once the bar's own cursor has been unset, so the cancel pointer does not
  // outlast the run.
  EXPECT_FALSE(c.ProgressBar1->testAttribute(Qt::WA_SetCursor));
}

TEST_F(FilterWindow, AFailedCopyIntoTempIsReportedAndEndsIdle) {
  frmFilter* w = Open();
  // A directory at the path of the temporary file makes the copy fail on any file system, without
  // touching permissions.
  std::filesystem::create_directory(Temp());  // "temp.bmp" cannot be replaced
  w->ui().cmdApply->click();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.LastCaption(), "DATA SAVE ERROR");
  EXPECT_NE(ui.LastText().find("temp.bmp"), std::string::npos) << ui.LastText();
  ExpectState(*w, PreviewState::Idle, Operation(w));
  EXPECT_EQ(StateBlock(), block);
  // The directory is taken away again so that nothing later finds it where a file belongs.
  std::filesystem::remove(Temp());
}

TEST_F(FilterWindow, UndoAndRedoRestoreThePanelPicturesAndAxes) {
  // Few levels: the result's histogram differs from the image's.
  const RefBlock b = Sample(64, 40);
  frmFilter* w = Open(b);
  // Both panel pictures and their axis texts are taken while they are current, before any Undo, to
  // serve as the fixed values for the rounds below.
  const QImage hist1(QString::fromStdString(Hist(1)));
  const std::vector<std::string> slotAxes = Texts(w);
  const Integer slotPx = w->cycle().pxPerDecade();
  Choose(w, 2, 3);
  w->ui().cmdApply->click();
  const QImage hist2(QString::fromStdString(Hist(2)));
  const std::vector<std::string> resultAxes = Texts(w);
  const Integer resultPx = w->cycle().pxPerDecade();
  // If the two pictures or the two scales were equal, the rounds below could not tell Undo from
  // Redo, so the test stops here.
  ASSERT_NE(hist1, hist2);
  ASSERT_NE(slotPx, resultPx);
  // The second round shows that neither step uses up or alters what the other one needs.
  for (int round = 0; round < 2; ++round) {
    w->ui().cmdCancel->click();
    // QImage treats images of different pixel formats as unequal, so both sides are brought to one
    // format and only the colours count.
    EXPECT_EQ(w->ui().picHist->picture().convertToFormat(QImage::Format_RGB32),
              hist1.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(Texts(w), slotAxes);
    EXPECT_EQ(w->cycle().pxPerDecade(), slotPx);
    EXPECT_EQ(StateBlock(), b);
    w->ui().cmdRedo->click();
    EXPECT_EQ(w->ui().picHist->picture().convertToFormat(QImage::Format_RGB32),
              hist2.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(Texts(w), resultAxes);
    EXPECT_EQ(w->cycle().pxPerDecade(), resultPx);
  }
}

// The magnifier box as painted: pixel (px, py) of the box shows the image
// pixel under it, from (x, y) at the factor.
void ExpectMagnified(frmFilter* w, const QImage& picture, int x, int y) {
  const QImage box = w->ui().picMag->picture().convertToFormat(QImage::Format_RGB32);
  const QImage pic = picture.convertToFormat(QImage::Format_RGB32);
  const MagGeometry& g = w->magnifier();
  const int f = static_cast<int>(g.factor);
  // Steps of 7 and 5 sample the box instead of testing every pixel. They are not multiples of
  // factor 2 or 3, so the samples fall on different places within the enlarged pixels.
  for (int py = 0; py < box.height(); py += 7)
    for (int px = 0; px < box.width(); px += 5) {
      // Integer division maps a whole enlarged pixel back to its source: at factor 2 with x = 40,
      // box columns 4 and 5 both give image column 42.
      const int ix = x + px / f, iy = y + py / f;
      // Box pixels beyond the picture's right or bottom edge have no source pixel and are left
      // unchecked.
      if (ix >= pic.width() || iy >= pic.height()) continue;
      // A failed assertion leaves only this helper, at the first differing pixel; the calling test
      // carries on.
      ASSERT_EQ(box.pixel(px, py), pic.pixel(ix, iy)) << px << "," << py;
    }
}

TEST_F(FilterWindow, TheMagnifierFollowsTheBarsTheZoomAndTheCycle) {
  const RefBlock b = MakeBlock(400, 300, [](int x, int y) { return static_cast<uint8_t>((x * 3 + y * 5) % 256); }, 0);
  frmFilter* w = Open(b);
  const auto& c = w->ui();
  EXPECT_EQ(c.picMag->width(), 229);
  EXPECT_EQ(c.picMag->height(), 171);
  EXPECT_EQ(c.HScroll->maximum(), w->magnifier().h.max);
  EXPECT_EQ(c.VScroll->maximum(), w->magnifier().v.max);
  EXPECT_EQ(c.VScroll->x(), c.picMag->x() - 24);
  EXPECT_EQ(c.HScroll->y(), c.picMag->y() + c.picMag->height() + 10);
  EXPECT_EQ(c.lblMag->x(), c.picMag->x() + 66);  // 229 / 2 - 48 = 66.5, half to even
  ExpectMagnified(w, c.Image1->picture(), 0, 0);
  c.HScroll->setValue(40);
  c.VScroll->setValue(25);
  ExpectMagnified(w, c.Image1->picture(), 40, 25);
  // Ctrl alone with the left button: the factor 3; Ctrl+Shift nothing.
  QTest::mousePress(c.picMag, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(w->magnifier().factor, 2.0f);
  QTest::mousePress(c.picMag, Qt::LeftButton);
  EXPECT_EQ(w->magnifier().factor, 2.0f);
  const int hMax = c.HScroll->maximum();
  QTest::mousePress(c.picMag, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(w->magnifier().factor, 3.0f);
  EXPECT_EQ(c.HScroll->value(), 40);
  EXPECT_EQ(c.HScroll->maximum(), w->magnifier().h.max);
  EXPECT_NE(c.HScroll->maximum(), hMax);
  QTest::mousePress(c.picMag, Qt::RightButton, Qt::ControlModifier);
  QTest::mousePress(c.picMag, Qt::RightButton, Qt::ControlModifier);
  EXPECT_EQ(w->magnifier().factor, 2.0f);
  // After Apply in a scrolled view: the same region of the result.
  c.HScroll->setValue(60);
  c.VScroll->setValue(30);
  Choose(w, 5, 2);
  w->ui().cmdApply->click();
  EXPECT_EQ(w->magX(), 60.0f);
  EXPECT_EQ(w->magY(), 30.0f);
  ExpectMagnified(w, QImage(QString::fromStdString(Temp())), 60, 30);
  w->ui().cmdCancel->click();
  ExpectMagnified(w, QImage(QString::fromStdString(Slot())), 60, 30);
  // Active again, after a dialog over it or another window beside it, the
  // window is not painted: the magnifier keeps the bars' region.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  QRect dialogPlace;
  ui.modalScripts.push_back([&dialogPlace](QDialog& d) {
    d.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    dialogPlace = d.frameGeometry();
  });
  w->ui().mnuOptSel[0]->trigger();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  Settle();
  ExpectMagnified(w, QImage(QString::fromStdString(Slot())), 60, 30);
  {
    QWidget beside;
    beside.setGeometry(w->frameGeometry().right() + 20, w->y(), 100, 100);
    beside.show();
    beside.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&beside));
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    Settle();
    ExpectMagnified(w, QImage(QString::fromStdString(Slot())), 60, 30);
  }
  // Painted where the dialog lay once it is gone (the window system's
  // expose of the uncovered part): the image's top-left corner, while the
  // bars stay; the next scroll change shows the bars' region again.
  ASSERT_FALSE(dialogPlace.isEmpty());
  QExposeEvent uncovered(QRegion(QRect(w->mapFromGlobal(dialogPlace.topLeft()), dialogPlace.size())));
  QCoreApplication::sendEvent(w->windowHandle(), &uncovered);
  ExpectMagnified(w, c.Image1->picture(), 0, 0);
  EXPECT_EQ(c.HScroll->value(), 60);
  c.VScroll->setValue(31);
  ExpectMagnified(w, c.Image1->picture(), 60, 31);
}

TEST_F(FilterWindow, AOnePixelImageZoomsWithoutFailing) {
  for (auto [iw, ih] : {std::pair{1, 30}, std::pair{30, 1}, std::pair{1, 1}}) {
    frmFilter* w = Open(MakeBlock(iw, ih, [](int x, int y) { return static_cast<uint8_t>(x + y); }, 0));
    // A side of one pixel leaves its bar nothing to scroll. For the 1 x 1 image only the
    // horizontal bar is looked at.
    EXPECT_EQ(iw == 1 ? w->ui().HScroll->maximum() : w->ui().VScroll->maximum(), 0);
    QTest::mousePress(w->ui().picMag, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(w->magnifier().factor, 3.0f);
    w->ui().cmdApply->click();
    EXPECT_EQ(w->state(), PreviewState::Applied);
    w->close();
    Settle();
  }
}

TEST_F(FilterWindow, ItemsRefusedWhilePendingDoNothing) {
  frmFilter* w = Open();
  int made = 0;
  for (const char* n : {"frmAlign", "frmCombine", "frmColor"})
    SetWindowFactory(n, [&made] {
      ++made;
      return new QWidget;
    });
  // Puts the window in Applied, where a result waits to be kept or undone; the refusals below
  // depend on that state.
  w->ui().cmdApply->click();
  for (const char* key : {"align", "combine", "color", "info", "hist"})
    QTest::mouseClick(w->ways().ButtonByKey(key), Qt::LeftButton);
  // The menu handlers are called directly, so the refusal must come from them and not just from a
  // disabled entry. Entries 4 to 6 are align, combine and RGB composite.
  for (int i : {4, 5, 6}) w->ways().mnuFileSel_Click(i);
  for (int i : {0, 1}) w->ways().mnuOptSel_Click(i);
  Settle();
  EXPECT_EQ(made, 0);
  EXPECT_EQ(Shown<frmFilter>(), w);
  ExpectState(*w, PreviewState::Applied, Operation(w));
  // After Undo the aligner opens.
  w->ui().cmdCancel->click();
  QTest::mouseClick(w->ways().ButtonByKey("align"), Qt::LeftButton);
  Settle();
  // Exactly one window proves that the factory works, so the count of 0 above came from the
  // refusals.
  EXPECT_EQ(made, 1);
}

TEST_F(FilterWindow, ASwitchCommitsUnderATildeNameAndKeepsTheSlotFiles) {
  for (const char* way : {"menu", "key", "toolbar"}) {
    SCOPED_TRACE(way);
    frmFilter* w = Open();
    Choose(w, 2, 1);
    w->ui().cmdApply->click();
    // Read before leaving, since the switch deletes the temporary file.
    const RefBlock result = ReadBlockFile(Temp());
    if (std::string(way) == "menu")
      w->ui().mnuFileSel[2]->trigger();
    else if (std::string(way) == "key")
      QTest::keyClick(w, Qt::Key_I, Qt::ControlModifier);
    else
      QTest::mouseClick(w->ways().ButtonByKey("tandry"), Qt::LeftButton);
    Settle();
    frmExamine* e = Shown<frmExamine>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Shown<frmFilter>(), nullptr);
    EXPECT_EQ(ModVT::SlotNames[0], "~stars.bmp");
    EXPECT_EQ(ModVT::CurrentImageName, "~stars.bmp");
    EXPECT_EQ(ModVT::SlotPixelType[0], 1);
    // The commit moves the result into the slot file itself; the tilde is added to the image's
    // name, not to the path that Slot() gives.
    EXPECT_EQ(ReadBlockFile(Slot()), result);
    for (const std::string& f : {Temp(), Hist(1), Hist(2)}) EXPECT_FALSE(FileExists(f)) << f;
    // The processor window is closed so that the next pass does not find it already shown.
    e->close();
    Settle();
  }
}

TEST_F(FilterWindow, ExitCommitsAndDeletesTheSlotsFiles) {
  OpenSlot(Sample());
  // A second slot shows that Exit clears the files of every open slot, not just the one being
  // filtered. The window is therefore shown only after both are in place.
  WriteSlotBlock(1, Sample(9, 9), "other.bmp");
  ModVT::OpenImageCount = 2;
  frmFilter* w = Show();
  w->ui().cmdApply->click();
  w->ui().mnuFileSel[8]->trigger();
  Settle();
  EXPECT_FALSE(ModVT::KeepWorkFiles);
  EXPECT_EQ(VisibleMainWindows(), 0);
  // The name carries the tilde although the file is gone: the pending result was committed first
  // and the files were deleted after that.
  EXPECT_EQ(ModVT::SlotNames[0], "~stars.bmp");
  for (const std::string& f : {SlotFilePath(0), SlotFilePath(1), Temp(), Hist(1), Hist(2)})
    EXPECT_FALSE(FileExists(f)) << f;
}

TEST_F(FilterWindow, TheCloseBoxCommitsNothingAndKeepsTheFiles) {
  frmFilter* w = Open();
  w->ui().cmdApply->click();
  // A pending result does not hold the window open, unlike a running filter, for which close()
  // returns false.
  EXPECT_TRUE(w->close());
  Settle();
  EXPECT_EQ(ModVT::SlotNames[0], "stars.bmp");
  for (const std::string& f : {Slot(), Temp(), Hist(1), Hist(2)}) EXPECT_TRUE(FileExists(f)) << f;
  // The slot still holds the original pixels, and the name has no tilde, so the applied result
  // stays in the temporary file alone.
  EXPECT_EQ(ReadBlockFile(Slot()), block);
}

TEST_F(FilterWindow, FocusStartsInTheListAndItsArrowKeysChoose) {
  frmFilter* w = Open();
  // Qt reports no focus widget while none of its windows is active, so the focus can be checked
  // only after this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  EXPECT_EQ(QApplication::focusWidget(), w->ui().Combo1);
  QTest::keyClick(w->ui().Combo1, Qt::Key_Down);
  EXPECT_EQ(w->filterMode(), 1);
  EXPECT_EQ(RadiusEnabled(w), (std::vector<bool>{true, true, true}));
  QTest::keyClick(w->ui().Combo1, Qt::Key_Tab);
  // Tab reaches the radius buttons only because the Down key picked filter 1, which turns them on;
  // the marked one takes the focus.
  EXPECT_EQ(QApplication::focusWidget(), w->ui().Opt[0]);
}

TEST_F(FilterWindow, PillowReadsTheWorkingPictures) {
  if (DebianPython().empty()) GTEST_SKIP() << "no Debian python3";
  frmFilter* w = Open();
  Choose(w, 4, 1);
  w->ui().cmdApply->click();
  const RefBlock result = ReadBlockFile(Temp());
  std::string want;
  // The rows run from the last to the first because the block counts them from the bottom, as a
  // bitmap file stores them, while Pillow lists pixels from the top row down.
  for (int y = result.h - 1; y >= 0; --y)
    for (int x = 0; x < result.w; ++x) want += std::to_string(result.at(x, y)) + ",";
  std::string got;
  ASSERT_EQ(RunPython("from PIL import Image\nim = Image.open(" + Quoted(Temp()) +
                          ").convert('L')\nprint(','.join(str(v) for v in im.getdata()) + ',')\n",
                      &got),
            0)
      << got;
  // The script ends its list with a comma, as want does, and print adds the line break.
  EXPECT_EQ(got, want + "\n");
  for (int n : {1, 2}) {
    const QImage panel(QString::fromStdString(Hist(n)));
    ASSERT_FALSE(panel.isNull());
    std::string out;
    // Pillow reads only the header on opening. The load() call forces the pixels to be decoded, so
    // a damaged picture fails here and not just one with a wrong size.
    EXPECT_EQ(RunPython("from PIL import Image\nim = Image.open(" + Quoted(Hist(n)) + ")\nim.load()\n" +
                            "print(im.size[0], im.size[1])\n",
                        &out),
              0)
        << out;
    EXPECT_EQ(out, std::to_string(panel.width()) + " " + std::to_string(panel.height()) + "\n");
  }
}

}  // namespace
