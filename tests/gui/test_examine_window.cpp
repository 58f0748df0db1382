/*
 * Drives the main image window through start-up, menus, toolbar, scrolling, image list, help and
 * exit, and compares its widgets with fixed expectations. A test that needs images first writes
 * working bitmaps with WriteSlot, then sets the open count and, where it matters, the current slot
 * in ModVT, and only then builds and shows the window, which reads that shared state. The
 * inherited ui object records messages and help calls and runs scripts for modal dialogs, so a
 * script has to be queued before the click that opens its dialog. ExamineProbe reaches the
 * window's inner flags and menu tables. FindExamine tells whether such a window exists at the
 * moment.
 */
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <iterator>

#include "app/picture_box.h"
#include "app/settings_store.h"
#include "program/startup_qt.h"
#include "core/workfiles.h"
#include "dialogs/frmAbout.h"
#include "dialogs/frmVTSplash.h"
#include "formats/working_bitmap.h"
#include "gui/examine_probe.h"
#include "gui/gui_support.h"
#include "processor/frmExamine.h"

using namespace vt;
using vt::test::GuiTest;

namespace {
// Writes slot n's working bitmap: W x H with a diagonal ramp.
void WriteSlot(int n, int w, int h, const std::string& name) {
  // Rows are laid out by stride, not by width, so the buffer takes stride * h bytes; bytes beyond
  // the width stay at the zero they start with.
  int64_t stride = RowStrideOf(w);
  std::vector<uint8_t> px(static_cast<size_t>(stride * h), 0);
  // The ramp wraps at 256: with x = 200 and y = 100 the sum 300 is stored as 44.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[y * stride + x] = static_cast<uint8_t>((x + y) & 255);
  // A failed ASSERT leaves this helper but not the test that called it, so the slot's name and
  // type stay unset while the test goes on.
  ASSERT_TRUE(WriteWorkingBitmap(SlotFilePath(n), DataFilePath("gr_8.bm_"),
                                 StandardFields(w, h, static_cast<uint32_t>(px.size())), px.data(),
                                 px.size()));
  ModVT::SlotNames[n] = name;
  ModVT::SlotPixelType[n] = 1;
}

// Returns the first match among the top-level widgets, hidden ones included, or null. A closed
// window is still found until its deferred deletion has been carried out.
frmExamine* FindExamine() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* e = qobject_cast<frmExamine*>(w)) return e;
  return nullptr;
}
}  // namespace

// Adds nothing to GuiTest; the class exists to give these tests a suite name of their own.
class ExamineWindow : public GuiTest {};

TEST_F(ExamineWindow, StartShowsTheSplashThenTheProcessorAfter1500ms) {
  ModVT::WorkPath = work.path();
  ModVT::WindowLeft = 999;  // start-up resets the position to 0, 0
  // The fraction must come back as a whole number: 7.5 is expected as 8 raster cycles below.
  WriteSetting("Raster", "7.5");
  // This leftover is planted before start-up runs, so its absence afterwards shows that start-up
  // clears old working files.
  test::WriteBytes(Work("3temp.bmp"), {1});
  // The clock starts before Main, so the measured time can't be shorter than the real delay and
  // the lower bound of 1500 ms holds even on a slow machine.
  QElapsedTimer clock;
  clock.start();
  frmVTSplash* splash = Main(test::DataDir());
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->isVisible());
  EXPECT_EQ(splash->pos(), QPoint(133, 133));
  EXPECT_EQ(splash->size(), QSize(308, 156));
  EXPECT_EQ(splash->ui().Label1->text(), "Vorell Tandry ");
  EXPECT_TRUE(splash->ui().Label2->text().startsWith("Version "));
  EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Hourglass);
  EXPECT_EQ(ModVT::RasterCycles, 8);
  EXPECT_FALSE(FileExists(Work("3temp.bmp")));
  // Main returns with just the splash up; the image window has to come later, out of the event
  // loop.
  EXPECT_EQ(FindExamine(), nullptr);

  // qWait keeps the event loop running, which a delayed opening needs. The 5000 ms limit turns a
  // window that never comes into a failure instead of a hang.
  frmExamine* examine = nullptr;
  while (!(examine = FindExamine()) && clock.elapsed() < 5000) QTest::qWait(10);
  ASSERT_NE(examine, nullptr);
  EXPECT_GE(clock.elapsed(), 1500);
  EXPECT_TRUE(examine->isVisible());
  EXPECT_EQ(examine->pos(), QPoint(0, 0));
  EXPECT_EQ(examine->windowTitle(), "  Vorell Tandry Image Processor");
  EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
  EXPECT_EQ(examine->ui().Combo1->count(), 0);
  QTest::qWait(20);
  EXPECT_FALSE(splash && FindExamine() == nullptr);
}

TEST_F(ExamineWindow, MenusHoldTheirIndexedItems) {
  frmExamine w;
  struct Item {
    const std::vector<QAction*>* menu;
    // The index counts separators too, which is why the File entries jump from 2 to 4, from 6 to 8
    // and from 8 to 10.
    int index;
    const char* caption;
    const char* shortcut;
  } items[] = {
      {&w.ui().mnuFileSel, 0, "&Open File", "Ctrl+O"},       {&w.ui().mnuFileSel, 1, "&Save Image", "Ctrl+S"},
      {&w.ui().mnuFileSel, 2, "&Close File", "Shift+Del"},   {&w.ui().mnuFileSel, 4, "&Align Images", "Ctrl+A"},
      {&w.ui().mnuFileSel, 5, "&Combine Images", "Ctrl+C"},  {&w.ui().mnuFileSel, 6, "&RGB Composite", "Ctrl+R"},
      {&w.ui().mnuFileSel, 8, "&Print Image", "Ctrl+P"},     {&w.ui().mnuFileSel, 10, "E&xit", ""},
      {&w.ui().mnuToolSel, 0, "&Image Information", ""},     {&w.ui().mnuToolSel, 2, "&XY Profile", ""},
      {&w.ui().mnuToolSel, 8, "De-&Convolution", ""},        {&w.ui().mnuToolSel, 11, "&De-Magnify Image", ""},
      {&w.ui().mnuToolSel, 16, "Flip Hori&zontal", ""},      {&w.ui().mnuToolSel, 20, "Image Mas&k", ""},
      {&w.ui().mnuToolSel, 22, "&Preferences", "Ctrl+Z"},    {&w.ui().mnuHelpSel, 0, "&Vorell Tandry Help", ""},
      {&w.ui().mnuHelpSel, 2, "&About Vorell Tandry", ""},
  };
  for (const Item& it : items) {
    QAction* a = (*it.menu)[it.index];
    EXPECT_EQ(a->text(), it.caption) << it.index;
    // An empty string makes an empty key sequence, equal to that of an action without a shortcut,
    // so those rows also prove that no shortcut is set.
    EXPECT_EQ(a->shortcut(), QKeySequence(it.shortcut)) << it.caption;
  }
  EXPECT_EQ(w.ui().mnuFileSel.size(), 11u);
  EXPECT_EQ(w.ui().mnuToolSel.size(), 23u);
  EXPECT_EQ(w.ui().mnuHelpSel.size(), 3u);
  for (int sep : {3, 7, 9}) EXPECT_TRUE(w.ui().mnuFileSel[sep]->isSeparator());
  for (int sep : {3, 9, 12, 17, 21}) EXPECT_TRUE(w.ui().mnuToolSel[sep]->isSeparator());
  EXPECT_TRUE(w.ui().mnuHelpSel[1]->isSeparator());
  // Without images Save, Close and Print are disabled.
  EXPECT_FALSE(w.ui().mnuFileSel[1]->isEnabled());
  EXPECT_FALSE(w.ui().mnuFileSel[2]->isEnabled());
  EXPECT_FALSE(w.ui().mnuFileSel[8]->isEnabled());
  EXPECT_TRUE(w.ui().mnuFileSel[0]->isEnabled());
  EXPECT_EQ(w.size(), QSize(644, 571));
}

TEST_F(ExamineWindow, ToolbarHasThirtyKeyedButtons) {
  frmExamine w;
  const auto& table = ExamineToolbarTable();
  ASSERT_EQ(table.size(), 30u);
  int twoState = 0;
  for (const ToolbarButtonInfo& b : table) {
    // The table's number is the index into ToolButtons, so table and vector have to keep the same
    // numbering.
    QToolButton* button = w.ui().ToolButtons[b.number];
    // A separator uses up a number but has a null entry, so it must be dealt with before the
    // pointer is followed.
    if (b.kind == ToolbarButtonInfo::Separator) {
      EXPECT_EQ(button, nullptr);
      continue;
    }
    ASSERT_NE(button, nullptr) << b.number;
    EXPECT_EQ(button->property("key").toString(), b.key);
    EXPECT_EQ(button->toolTip(), b.tooltip);
    EXPECT_EQ(button->isCheckable(), b.kind == ToolbarButtonInfo::TwoState) << b.key;
    if (b.kind == ToolbarButtonInfo::TwoState) ++twoState;
    // Placeholders are real buttons with key and tooltip, but no icon is asked of them.
    if (b.kind != ToolbarButtonInfo::Placeholder) {
      EXPECT_FALSE(button->icon().isNull()) << b.key;
    }
  }
  EXPECT_EQ(twoState, 8);
  EXPECT_EQ(w.ButtonByKey("color")->toolTip(), "Color Composite");
  EXPECT_EQ(w.ButtonByKey("halfpi")->toolTip(), "Rotate 90");
}

TEST_F(ExamineWindow, EveryToolbarKeyNamesTheMenuItemItRuns) {
  struct Expected {
    const char* key;
    int menu;  // 0 File, 1 Tools
    int item;
    bool withoutImages;
  } expected[] = {
      {"open", 0, 0, true},     {"save", 0, 1, false},    {"close", 0, 2, false},
      {"info", 1, 0, false},    {"hist", 1, 1, false},    {"profile", 1, 2, false},
      {"raster", 1, 4, false},  {"edge", 1, 5, false},    {"negative", 1, 6, false},
      {"pcolor", 1, 7, false},  {"deconv", 1, 8, false},  {"plus", 1, 10, false},
      {"minus", 1, 11, false},  {"halfpi", 1, 13, false}, {"pi", 1, 14, false},
      {"vert", 1, 15, false},   {"hor", 1, 16, false},    {"scale", 1, 18, false},
      {"filter", 1, 19, false}, {"mask", 1, 20, false},   {"align", 0, 4, true},
      {"combine", 0, 5, true},  {"color", 0, 6, true}};
  // The order must match the menu field of the table above: 0 is File, 1 is Tools.
  const MenuTable<frmExamine>* menus[] = {&ExamineProbe::FileMenu(), &ExamineProbe::ToolMenu()};
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.key);
    EXPECT_EQ(IndexOfKey(*menus[e.menu], e.key), e.item);
    // 1 - menu picks the other table, so a key that appeared in both menus would fail here.
    EXPECT_EQ(IndexOfKey(*menus[1 - e.menu], e.key), -1);
    EXPECT_EQ(ActsWithoutImages(*menus[e.menu], e.item), e.withoutImages);
  }
  // Every button of the toolbar runs one of them, and no menu item names a
  // key that has no button.
  int keyed = 0;
  for (const ToolbarButtonInfo& b : ExamineToolbarTable()) {
    if (b.kind == ToolbarButtonInfo::Separator || b.kind == ToolbarButtonInfo::Placeholder) continue;
    ++keyed;
    EXPECT_TRUE(std::any_of(std::begin(expected), std::end(expected),
                            [&](const Expected& e) { return QString(e.key) == b.key; }))
        << b.key;
  }
  // Each counted button was found in the list; equal counts then also show that no listed key
  // lacks a button, as long as no key occurs twice.
  EXPECT_EQ(keyed, static_cast<int>(std::size(expected)));
  int named = 0;
  for (const MenuTable<frmExamine>* m : menus)
    for (const MenuRow<frmExamine>& row : *m) named += row.key != nullptr;
  EXPECT_EQ(named, static_cast<int>(std::size(expected)));
}

TEST_F(ExamineWindow, ToolbarWithoutImagesReleasesTwoStateButtons) {
  frmExamine w;
  w.show();
  // A click on a checkable button checks it by itself, so finding it unchecked means the click
  // handler released it again when there was no image to work on.
  for (const char* key : {"raster", "edge", "negative", "pcolor", "halfpi", "pi", "vert", "hor"}) {
    QToolButton* b = w.ButtonByKey(key);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(b->isChecked()) << key;
  }
  QTest::mouseClick(w.ButtonByKey("plus"), Qt::LeftButton);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(ModVT::OpenImageCount, 0);
}

TEST_F(ExamineWindow, SizeCheckTable) {
  struct Case {
    int w, h;
    bool hBar, vBar;
    // The range is image size minus view size, with a view of 611 x 406: 800 - 611 = 189 across,
    // 700 - 406 = 294 down. At exactly 611 x 406 nothing is left to scroll and no bar shows.
    int hMax, vMax;
    // In these cases the picture has the border when it is smaller than the view both ways, the
    // view has it when the image fills it both ways, and neither has it when just one side
    // overflows.
    bool markBorder, viewBorder;
  } cases[] = {
      {200, 150, false, false, 0, 0, true, false},
      {800, 300, true, false, 189, 0, false, false},
      {300, 700, false, true, 0, 294, false, false},
      {1000, 1000, true, true, 389, 594, false, true},
      {611, 406, false, false, 0, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    // ModVT outlives a pass of the loop, so each case starts from a reset state. The slot is
    // written after that, because WriteSlot stores its name and type in the same state.
    ModVT::ResetState();
    SetStartValues(test::DataDir());
    WriteSlot(0, c.w, c.h, "a.bmp");
    ModVT::OpenImageCount = 1;
    ModVT::CurrentSlot = 0;
    frmExamine w;  // shown first after the window's initialisation
    w.show();
    EXPECT_EQ(w.ui().hsbHor->isVisible(), c.hBar);
    EXPECT_EQ(w.ui().vsbVert->isVisible(), c.vBar);
    if (c.hBar) {
      EXPECT_EQ(w.ui().hsbHor->maximum(), c.hMax);
      // A page is half the view: 611 / 2 = 305.5, expected as 306, and 406 / 2 = 203 for the
      // vertical bar.
      EXPECT_EQ(w.ui().hsbHor->pageStep(), 306);
      // The height is taken from the bar itself, so this checks left, top and width; the top is
      // 510, four pixels below the view.
      EXPECT_EQ(w.ui().hsbHor->geometry(), QRect(5, 100 + 406 + 4, 611, w.ui().hsbHor->height()));
    }
    if (c.vBar) {
      EXPECT_EQ(w.ui().vsbVert->maximum(), c.vMax);
      EXPECT_EQ(w.ui().vsbVert->pageStep(), 203);
      EXPECT_EQ(w.ui().vsbVert->geometry().left(), 5 + 611 + 4);
    }
    EXPECT_EQ(w.ui().picMark->border(), c.markBorder);
    EXPECT_EQ(w.ui().Picture1->border(), c.viewBorder);
    EXPECT_EQ(w.ui().Picture1->size(), QSize(611, 406));
    EXPECT_EQ(w.ui().txbWidth->text(), QString::number(c.w));
    EXPECT_EQ(w.ui().txbHeight->text(), QString::number(c.h));
    EXPECT_EQ(ModVT::RowStride, RowStrideOf(c.w));
    // The pixels in memory keep the row padding, so their count is stride times height, not width
    // times height.
    EXPECT_EQ(static_cast<int64_t>(ModVT::PixelBytes.size()), RowStrideOf(c.w) * c.h);
  }
}

TEST_F(ExamineWindow, ScrollingMovesThePicture) {
  WriteSlot(0, 1000, 1000, "big.bmp");
  ModVT::OpenImageCount = 1;
  frmExamine w;
  w.show();
  w.ui().txbLum->setText("12");
  // 100 lies inside the range of 389 that a 1000 pixel wide image has, so the bar takes it
  // unclamped and the picture moves left by the same amount.
  w.ui().hsbHor->setValue(100);
  EXPECT_EQ(w.ui().picMark->x(), -100);
  EXPECT_EQ(w.ui().txbLum->text(), "");  // no mark: read-outs cleared
  // With a mark set the read-outs belong to the mark, so scrolling must leave them as they are.
  ExamineProbe::MarkActive(w) = true;
  w.ui().txbLum->setText("12");
  w.ui().vsbVert->setValue(50);
  EXPECT_EQ(w.ui().picMark->y(), -50);
  EXPECT_EQ(w.ui().txbLum->text(), "12");
}

TEST_F(ExamineWindow, ListShowsTheChosenSlotAndIgnoresTheShownOne) {
  WriteSlot(0, 40, 30, "first.bmp");
  WriteSlot(1, 80, 20, "second.bmp");
  ModVT::OpenImageCount = 2;
  ModVT::CurrentSlot = 1;
  frmExamine w;
  w.show();
  ASSERT_EQ(w.ui().Combo1->count(), 2);
  EXPECT_EQ(w.ui().Combo1->itemText(0), "first.bmp");
  EXPECT_EQ(w.ui().Combo1->currentIndex(), 1);
  EXPECT_EQ(w.shownSlot(), 1);
  EXPECT_EQ(w.ui().txbWidth->text(), "80");
  EXPECT_TRUE(w.ui().mnuFileSel[1]->isEnabled());
  EXPECT_EQ(w.ui().picMark->cursor().shape(), Qt::CrossCursor);

  // The flag serves as a tell-tale: showing another image clears it, so if it is still set after
  // the next call, the image was not loaded again.
  ExamineProbe::EffectActive(w) = true;
  w.SelectComboIndex(1);  // the shown image: nothing happens
  EXPECT_TRUE(w.effectActive());
  w.SelectComboIndex(0);
  EXPECT_FALSE(w.effectActive());
  EXPECT_EQ(ModVT::CurrentSlot, 0);
  EXPECT_EQ(ModVT::CurrentImageName, "first.bmp");
  EXPECT_EQ(w.ui().txbWidth->text(), "40");
  EXPECT_EQ(w.ui().picMark->picture().size(), QSize(40, 30));
}

TEST_F(ExamineWindow, MovingOverTheFramesClearsTheReadoutsUnlessMarked) {
  frmExamine w;
  w.show();
  w.ui().txbXPos->setText("5");
  QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  // The event goes straight to the frame, so the result doesn't depend on where the real pointer
  // is.
  QApplication::sendEvent(w.ui().frPixel, &move);
  EXPECT_EQ(w.ui().txbXPos->text(), "");
  ExamineProbe::MarkActive(w) = true;
  w.ui().txbXPos->setText("5");
  QApplication::sendEvent(w.ui().frImage, &move);
  EXPECT_EQ(w.ui().txbXPos->text(), "5");
}

TEST_F(ExamineWindow, HelpOpensTheHelpFileAtItsContents) {
  frmExamine w;
  w.mnuHelpSel_Click(0);
  ASSERT_EQ(ui.helpCalls.size(), 1u);
  EXPECT_EQ(ui.helpCalls[0].first, DataFilePath("TANDRYIII.HLP"));
  EXPECT_EQ(ui.helpCalls[0].second, 11);
  EXPECT_TRUE(FileExists(ui.helpCalls[0].first));
}

TEST_F(ExamineWindow, AboutBoxTakesTheStoredPosition) {
  frmExamine w;
  ModVT::WindowLeft = 1500;
  ModVT::WindowTop = 3000;
  QString caption;
  QPoint pos;
  // The script runs while the dialog is open and copies out what is checked later, since the
  // dialog may be gone once the call returns. Its click on OK ends the modal dialog.
  ui.modalScripts.push_back([&](QDialog& d) {
    caption = d.windowTitle();
    pos = d.pos();
    auto& about = static_cast<frmAbout&>(d);
    QTest::mouseClick(about.ui().cmdOK, Qt::LeftButton);
  });
  w.mnuHelpSel_Click(2);
  EXPECT_EQ(caption, "         About Vorell Tandry");
  // Integer division drops the remainder: 6000 / 15 = 400 and 3500 / 15 = 233.
  EXPECT_EQ(pos, QPoint((1500 + 4500) / 15, (3000 + 500) / 15));
}

TEST_F(ExamineWindow, ExitDeletesTheWorkingFilesAndWritesTheFolders) {
  WriteSlot(0, 10, 10, "a.bmp");
  WriteSlot(1, 10, 10, "b.bmp");
  ModVT::OpenImageCount = 2;
  ModVT::DefaultDir = "/data/in";
  ModVT::SaveDir = "/data/out";
  test::WriteBytes(Work("dummy.bmp"), {1});
  test::WriteBytes(Work("expand.bmp"), {1});
  // The window is made on the heap because closing it leads to its own deletion; a window on the
  // stack would be destroyed twice.
  auto* w = new frmExamine;
  w->show();
  w->mnuFileSel_Click(10);
  // The deletion is only posted at closing. Sending it here lets FindExamine return null at the
  // end, and w must not be used from here on.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(ModVT::KeepWorkFiles);
  for (const char* f : {"0temp.bmp", "1temp.bmp", "dummy.bmp", "expand.bmp"})
    EXPECT_FALSE(FileExists(Work(f))) << f;
  EXPECT_EQ(ReadSetting("DefaultDir"), std::optional<std::string>("/data/in"));
  EXPECT_EQ(ReadSetting("SaveDir"), std::optional<std::string>("/data/out"));
  EXPECT_EQ(FindExamine(), nullptr);
}

TEST_F(ExamineWindow, ClosingByTheTitleBarKeepsTheSlots) {
  WriteSlot(0, 10, 10, "a.bmp");
  ModVT::OpenImageCount = 1;
  auto* w = new frmExamine;
  w->show();
  w->close();
  // The deferred deletion is carried out before the check, so a clean-up in the destructor would
  // show up too. Unlike Exit, this way out must leave the working file in place.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(FileExists(Work("0temp.bmp")));
}
