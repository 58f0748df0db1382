// The shared frame of the aligner, the combiner and the composite: menus and
// toolbars against their tables, the result lock, the switches, Tools, Help,
// Exit, the title-bar close and the unload.
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include "app/window_registry.h"
#include "dialogs/FTS_Hist.h"
#include "dialogs/frmAbout.h"
#include "dialogs/frmInfo.h"
#include "formats/file_io.h"
#include "gui/multi_probe.h"
#include "gui/multi_support.h"
#include "multi/multi_frame.h"
#include "processor/frmExamine.h"
#include "program/startup_qt.h"

using namespace vt;
using vt::test::GuiTest;

namespace {

// One menu entry. Its place in the table is also the index that the click handlers and the tests
// use, separators included, so inserting a line shifts all numbers after it.
struct Item {
  const char* caption;
  const char* shortcut;  // "" for none
  bool checkedAtStart = false;
};
using MenuSpec = std::vector<Item>;

// The windows' menus as the design gives them.
const MenuSpec kAlignFile = {{"&Open File", "Ctrl+O"},      {"&Close File", "Shift+Del"},
                             {"-", ""},                    {"&Image Processor", "Ctrl+I"},
                             {"&Combine Images", "Ctrl+C"}, {"&RGB Composite", "Ctrl+R"},
                             {"-", ""},                    {"E&xit", ""}};
// Print and its separator push Exit to index 9 here, while it is 7 in the other two windows. The
// exit test depends on this.
const MenuSpec kColorFile = {{"&Open File", "Ctrl+O"},      {"&Close File", "Shift+Del"},
                             {"-", ""},                    {"&Image Processor", "Ctrl+I"},
                             {"&Align Images", "Ctrl+A"},   {"&Combine Images", "Ctrl+C"},
                             {"-", ""},                    {"Print", "Ctrl+P"},
                             {"-", ""},                    {"E&xit", ""}};
// The indexes match the aligner's menu, but 4 leads to the aligner and 5 to the composite.
const MenuSpec kCombineFile = {{"&Open File", "Ctrl+O"},    {"&Close File", "Shift+Del"},
                               {"-", ""},                  {"&Image Processor", "Ctrl+I"},
                               {"&Align Images", "Ctrl+A"}, {"&RGB Composite", "Ctrl+R"},
                               {"-", ""},                  {"E&xit", ""}};
const MenuSpec kTools = {{"&Image Information", ""}, {"&Histogram", ""}};
const MenuSpec kHelp = {{"&Vorell Tandry Help", ""}, {"-", ""}, {"&About Vorell Tandry", ""}};
const MenuSpec kAlignMode = {{"&Crop", "", true}, {"&Mosaic", ""}, {"-", ""}, {"&Auto-Adjust", ""}};
const MenuSpec kCombineMode = {{"&Stacker", "", true}, {"Combine and &Preserve", ""}};

// One toolbar place. Numbers count from 1 and include the separators, so a number is the position
// in the bar plus one.
struct Button {
  int number;
  const char* key;  // "" for a separator
  const char* tip;
  char style;  // 's' separator, 'p' plain, 'c' check, 'g' group
  bool down = false;
};
using ToolbarSpec = std::vector<Button>;
const ToolbarSpec kAlignBar = {{1, "", "", 's'},
                               {2, "open", "Open File", 'p'},
                               {3, "close", "Close File", 'p'},
                               {4, "", "", 's'},
                               {5, "info", "Image Information", 'p'},
                               {6, "hist", "Histogram", 'p'},
                               {7, "", "", 's'},
                               {8, "crop", "Crop Mode", 'g', true},
                               {9, "mosaic", "Mosaic Mode", 'g'},
                               {10, "auto", "Auto-Adjust", 'c'},
                               {11, "", "", 's'},
                               {12, "tandry", "Image Processor", 'p'},
                               {13, "combine", "Image Combiner", 'p'},
                               {14, "color", "RGB Composite", 'p'}};
const ToolbarSpec kColorBar = {{1, "", "", 's'},
                               {2, "open", "Open File", 'p'},
                               {3, "close", "Close File", 'p'},
                               {4, "", "", 's'},
                               {5, "info", "Image Information", 'p'},
                               {6, "hist", "Histogram", 'p'},
                               {7, "", "", 's'},
                               {8, "tandry", "Image Processor", 'p'},
                               {9, "align", "Align Images", 'p'},
                               {10, "combine", "Combine Images", 'p'}};
// Two separators stand side by side at 4 and 5, which moves Image Information to 6, where the
// other bars have it at 5.
const ToolbarSpec kCombineBar = {{1, "", "", 's'},
                                 {2, "open", "Open File", 'p'},
                                 {3, "close", "Close File", 'p'},
                                 {4, "", "", 's'},
                                 {5, "", "", 's'},
                                 {6, "info", "Image Information", 'p'},
                                 {7, "hist", "Histogram", 'p'},
                                 {8, "", "", 's'},
                                 {9, "", "", 's'},
                                 {10, "stack", "Stack Mode", 'g', true},
                                 {11, "preserve", "Preserve Mode", 'g'},
                                 {12, "", "", 's'},
                                 {13, "tandry", "Image Processor", 'p'},
                                 {14, "align", "Image Aligner", 'p'},
                                 {15, "color", "RGB Composite", 'p'}};

// A failed ASSERT leaves only this helper, not the calling test, so the remaining menus are still
// compared. The size check comes first because the loop indexes both lists by the same i.
void ExpectMenu(const std::vector<QAction*>& actions, const MenuSpec& spec, const char* what) {
  ASSERT_EQ(actions.size(), spec.size()) << what;
  for (size_t i = 0; i < spec.size(); ++i) {
    const Item& it = spec[i];
    if (std::string(it.caption) == "-") {
      EXPECT_TRUE(actions[i]->isSeparator()) << what << " " << i;
      continue;
    }
    EXPECT_FALSE(actions[i]->isSeparator()) << what << " " << i;
    EXPECT_EQ(actions[i]->text(), it.caption) << what << " " << i;
    // An empty string gives an empty key sequence, so entries listed without a shortcut are
    // checked to have none.
    EXPECT_EQ(actions[i]->shortcut(), QKeySequence(it.shortcut)) << what << " " << i;
    EXPECT_EQ(actions[i]->isChecked(), it.checkedAtStart) << what << " " << i;
  }
}

// The toolbar's widgets in order: a button or a separator each, numbered
// from 1.
void ExpectToolbar(QToolBar* bar, const std::vector<QToolButton*>& byNumber,
                   const ToolbarSpec& spec, const char* what) {
  const QList<QAction*> actions = bar->actions();
  ASSERT_EQ(static_cast<size_t>(actions.size()), spec.size()) << what;
  for (const Button& b : spec) {
    // The bar's action list counts from 0 and the table from 1: the button numbered 5 is
    // actions[4]. The window's own list is indexed by the number itself, as the check against
    // byNumber below shows.
    QAction* a = actions[b.number - 1];
    if (b.style == 's') {
      EXPECT_TRUE(a->isSeparator()) << what << " " << b.number;
      continue;
    }
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
    ASSERT_NE(button, nullptr) << what << " " << b.number;
    EXPECT_EQ(button, byNumber.at(b.number)) << what << " " << b.number;
    EXPECT_EQ(button->property("key").toString(), b.key) << what << " " << b.number;
    EXPECT_EQ(button->toolTip(), b.tip) << what << " " << b.number;
    // Group and check buttons are both checkable, and only the plain ones are not. The table's 'g'
    // and 'c' are not told apart here.
    EXPECT_EQ(button->isCheckable(), b.style != 'p') << what << " " << b.number;
    EXPECT_EQ(button->isChecked(), b.down) << what << " " << b.number;
    // A button that takes no focus leaves it with the control the user was working in.
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << what << " " << b.number;
  }
}

std::vector<std::string> TopMenus(QMainWindow& w) {
  std::vector<std::string> out;
  for (QAction* a : w.menuBar()->actions()) out.push_back(a->text().toStdString());
  return out;
}

// Each dialog shown modal: its class name.
struct DialogLog {
  std::vector<std::string> shown;
};

}  // namespace

class MultiFrameTest : public GuiTest {
 protected:
  // The windows must be registered before MakeWindow can build one by its class name.
  void SetUp() override {
    GuiTest::SetUp();
    RegisterWindows();
  }
  // Records every modal dialog's class and rejects it.
  void RecordDialogs(int n) {
    // Each script is meant for one dialog, so n has to cover the number a test may open. The class
    // names come from the meta object and carry the namespace, as in "vt::frmInfo".
    for (int i = 0; i < n; ++i)
      ui.modalScripts.push_back(
          [this](QDialog& d) { dialogs.shown.push_back(d.metaObject()->className()); });
  }
  DialogLog dialogs;
};

TEST_F(MultiFrameTest, MenusFollowTheirTables) {
  {
    // The windows are never shown: menus and check marks must be complete after construction. Each
    // block destroys its window before the next one is built.
    frmAlign w;
    EXPECT_EQ(TopMenus(w), (std::vector<std::string>{"&File", "&Tools", "&Mode", "&Help"}));
    ExpectMenu(w.ui().mnuFileSel, kAlignFile, "aligner File");
    ExpectMenu(w.ui().mnuToolSel, kTools, "aligner Tools");
    ExpectMenu(w.ui().mnuModeSel, kAlignMode, "aligner Mode");
    ExpectMenu(w.ui().mnuHelpSel, kHelp, "aligner Help");
  }
  {
    frmColor w;
    EXPECT_EQ(TopMenus(w), (std::vector<std::string>{"&File", "&Tools", "&Help"}));
    ExpectMenu(w.ui().mnuFileSel, kColorFile, "composite File");
    ExpectMenu(w.ui().mnuToolSel, kTools, "composite Tools");
    ExpectMenu(w.ui().mnuHelpSel, kHelp, "composite Help");
  }
  {
    frmCombine w;
    EXPECT_EQ(TopMenus(w), (std::vector<std::string>{"&File", "&Tools", "&Mode", "&Help"}));
    ExpectMenu(w.ui().mnuFileSel, kCombineFile, "combiner File");
    ExpectMenu(w.ui().mnuToolSel, kTools, "combiner Tools");
    ExpectMenu(w.ui().mnuConfSel, kCombineMode, "combiner Mode");
    ExpectMenu(w.ui().mnuHelpSel, kHelp, "combiner Help");
  }
}

TEST_F(MultiFrameTest, ToolbarsFollowTheirTables) {
  {
    frmAlign w;
    ExpectToolbar(w.ui().Toolbar1, w.ui().ToolButtons, kAlignBar, "aligner");
  }
  {
    frmColor w;
    ExpectToolbar(w.ui().Toolbar1, w.ui().ToolButtons, kColorBar, "composite");
  }
  {
    frmCombine w;
    ExpectToolbar(w.ui().Toolbar1, w.ui().ToolButtons, kCombineBar, "combiner");
  }
}

TEST_F(MultiFrameTest, CloseInfoAndHistButtonsDoNothingWithoutImages) {
  // Three keys on three windows make nine clicks, so even if every one of them opened a dialog,
  // each would be recorded.
  RecordDialogs(9);
  ModVT::WindowLeft = 300;
  ModVT::WindowTop = 450;
  {
    frmAlign a;
    // If a click stored this position, WindowLeft and WindowTop would become 600 and 750 (40 and
    // 50 times 15) instead of staying at 300 and 450.
    a.move(40, 50);
    for (const char* key : {"close", "info", "hist"}) a.Toolbar1_ButtonClick(key);
    frmColor c;
    c.move(40, 50);
    for (const char* key : {"close", "info", "hist"}) c.Toolbar1_ButtonClick(key);
    frmCombine m;
    m.move(40, 50);
    for (const char* key : {"close", "info", "hist"}) m.Toolbar1_ButtonClick(key);
  }
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(ui.messages.empty());
  // Tools without images stores no position either.
  EXPECT_EQ(ModVT::WindowLeft, 300);
  EXPECT_EQ(ModVT::WindowTop, 450);
}

TEST_F(MultiFrameTest, ToolsWithImagesStoreThePositionAndShowTheDialogs) {
  // The tools only act when images are open, so two slots are filled before any window is made.
  test::OpenSlots({{40, 30, "a.bmp"}, {50, 20, "b.bmp"}});
  struct Case {
    const char* window;
  } cases[] = {{"frmAlign"}, {"frmColor"}, {"frmCombine"}};
  for (const Case& c : cases) {
    dialogs.shown.clear();
    RecordDialogs(4);
    QWidget* w = MakeWindow(c.window);
    ASSERT_NE(w, nullptr);
    w->show();
    w->move(33, 44);
    auto* win = static_cast<QMainWindow*>(w);
    const QString items = "mnuToolSel";
    // The three windows name their Tools menu alike, so one lookup by object name serves them all
    // without a cast to the concrete class.
    auto* tools = win->findChild<QMenu*>(items);
    ASSERT_NE(tools, nullptr);
    tools->actions()[0]->trigger();
    // The stored position is in units of a fifteenth of a pixel. It is compared with where the
    // window really is, not with 33 and 44, because the platform may place it elsewhere.
    EXPECT_EQ(ModVT::WindowLeft, w->x() * 15) << c.window;
    EXPECT_EQ(ModVT::WindowTop, w->y() * 15) << c.window;
    tools->actions()[1]->trigger();
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"vt::frmInfo", "vt::FTS_Hist"})) << c.window;
    // The toolbar reaches the same items.
    const int info = std::string(c.window) == "frmCombine" ? 6 : 5;
    // The third dialog comes from the toolbar's Image Information button, found by its number less
    // one: actions()[5] in the combiner, actions()[4] in the others.
    static_cast<QToolButton*>(win->findChild<QToolBar*>("Toolbar1")->widgetForAction(
                                  win->findChild<QToolBar*>("Toolbar1")->actions()[info - 1]))
        ->click();
    EXPECT_EQ(dialogs.shown.size(), 3u) << c.window;
    w->close();
    test::Settle();
  }
}

TEST_F(MultiFrameTest, HelpOpensTheHelpFileAndTheAboutBox) {
  RecordDialogs(3);
  ModVT::WindowLeft = 120;
  {
    frmAlign a;
    // At this place a stored position would be 150, which differs from the 120 set above, so the
    // last check can tell the two apart.
    a.move(10, 10);
    a.mnuHelpSel_Click(0);
    a.mnuHelpSel_Click(2);
    frmColor c;
    c.mnuHelpSel_Click(0);
    frmCombine m;
    m.mnuHelpSel_Click(2);
  }
  // Item 0 is clicked in the aligner and the composite, item 2 in the aligner and the combiner,
  // which makes two help calls and two About boxes.
  ASSERT_EQ(ui.helpCalls.size(), 2u);
  for (const auto& call : ui.helpCalls) {
    EXPECT_EQ(call.first, DataFilePath("TANDRYIII.HLP"));
    EXPECT_EQ(call.second, 11);
  }
  EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"vt::frmAbout", "vt::frmAbout"}));
  // No position is stored.
  EXPECT_EQ(ModVT::WindowLeft, 120);
}

TEST_F(MultiFrameTest, AShownResultLocksExactlyItsItems) {
  test::OpenSlots({{40, 30, "a.bmp"}, {50, 20, "b.bmp"}});
  auto check = [](const std::vector<QAction*>& file, const std::vector<QAction*>& tools,
                  const std::vector<QAction*>& mode, const std::vector<QAction*>& help,
                  QToolBar* bar, const std::vector<int>& lockedFile, const char* what,
                  const std::function<void(bool)>& set) {
    // The snapshot takes every item of the four menus and then the toolbar, in a fixed order.
    // Comparing it before and after shows that unlocking restores each state, not merely that it
    // enables everything.
    auto enabledStates = [&] {
      std::vector<bool> s;
      for (auto* list : {&file, &tools, &mode, &help})
        for (QAction* a : *list) s.push_back(a->isEnabled());
      s.push_back(bar->isEnabled());
      return s;
    };
    const std::vector<bool> before = enabledStates();
    set(true);
    for (size_t i = 0; i < file.size(); ++i) {
      // Separators are left out while the lock is on. The snapshot still covers them once it is
      // off.
      if (file[i]->isSeparator()) continue;
      const bool locked =
          std::find(lockedFile.begin(), lockedFile.end(), static_cast<int>(i)) != lockedFile.end();
      EXPECT_EQ(file[i]->isEnabled(), !locked) << what << " File " << i;
    }
    for (QAction* a : tools) EXPECT_FALSE(a->isEnabled()) << what;
    for (QAction* a : mode) {
      if (!a->isSeparator()) {
        EXPECT_FALSE(a->isEnabled()) << what;
      }
    }
    for (QAction* a : help) EXPECT_TRUE(a->isEnabled()) << what;
    EXPECT_FALSE(bar->isEnabled()) << what;
    set(false);
    EXPECT_EQ(enabledStates(), before) << what;
  };
  // These are Open, Close and the three ways to another window; 2 is a separator. The indexes hold
  // for all three File menus, so Exit stays usable everywhere, and so does Print in the composite.
  const std::vector<int> locked = {0, 1, 3, 4, 5};
  frmAlign a;
  check(a.ui().mnuFileSel, a.ui().mnuToolSel, a.ui().mnuModeSel, a.ui().mnuHelpSel, a.ui().Toolbar1,
        locked, "aligner", [&](bool on) { a.SetUnsavedResult(on); });
  frmColor c;
  // The composite has no Mode menu, so it passes an empty list and the loop over the mode items
  // has nothing to check.
  check(c.ui().mnuFileSel, c.ui().mnuToolSel, {}, c.ui().mnuHelpSel, c.ui().Toolbar1, locked,
        "composite", [&](bool on) { c.SetUnsavedResult(on); });
  frmCombine m;
  check(m.ui().mnuFileSel, m.ui().mnuToolSel, m.ui().mnuConfSel, m.ui().mnuHelpSel, m.ui().Toolbar1,
        locked, "combiner", [&](bool on) { m.SetUnsavedResult(on); });
  EXPECT_TRUE(m.unsavedResult() == false && a.unsavedResult() == false);
}

TEST_F(MultiFrameTest, ARoundTripThroughTheFourWindowsKeepsTheSlots) {
  test::OpenSlots({{40, 30, "a.bmp"}, {50, 20, "b.bmp"}, {700, 500, "c.bmp"}});
  ModVT::CurrentSlot = 1;
  ModVT::WindowLeft = 150;
  ModVT::WindowTop = 300;
  auto* examine = new frmExamine;
  examine->show();
  // Each step starts in the window where the one before it ended. The twelve steps cover every
  // ordered pair of the four windows once (4 x 3), so no way from one window to another is left
  // untried.
  struct Step {
    const char* from;
    int item;  // File item of the window on show
    const char* to;
  } steps[] = {{"frmExamine", 4, "frmAlign"}, {"frmAlign", 4, "frmCombine"},
               {"frmCombine", 5, "frmColor"}, {"frmColor", 4, "frmAlign"},
               {"frmAlign", 5, "frmColor"},   {"frmColor", 5, "frmCombine"},
               {"frmCombine", 4, "frmAlign"}, {"frmAlign", 3, "frmExamine"},
               {"frmExamine", 5, "frmCombine"}, {"frmCombine", 3, "frmExamine"},
               {"frmExamine", 6, "frmColor"}, {"frmColor", 3, "frmExamine"}};
  QMainWindow* current = examine;
  int moved = 0;
  for (const Step& s : steps) {
    ASSERT_EQ(current->objectName(), s.from);
    ++moved;
    // The place differs at every step, so a position left over from an earlier switch cannot pass.
    // The first step moves to 17, 23, which is stored as 255 and 345.
    current->move(10 + 7 * moved, 20 + 3 * moved);
    const QPoint at = current->pos();
    // A result file is planted before each switch to show that leaving a window deletes it, while
    // the slot files stay.
    test::WriteBytes(ResultFilePath(), {1, 2, 3});
    auto* file = current->findChild<QMenu*>("mnuFileSel");
    ASSERT_NE(file, nullptr);
    file->actions()[s.item]->trigger();
    test::Settle();
    QMainWindow* next = nullptr;
    // The switch may destroy the old window, so the new one is searched for among the visible
    // top-level windows and current is not used again until it is replaced.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->objectName() == s.to) next = static_cast<QMainWindow*>(w);
    ASSERT_NE(next, nullptr) << s.from << " to " << s.to;
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && qobject_cast<QMainWindow*>(w)) ++shown;
    // The old window has to be gone from the screen: exactly one main window may be visible after
    // each switch.
    EXPECT_EQ(shown, 1) << s.to;
    EXPECT_EQ(next->pos(), at) << s.to;
    EXPECT_EQ(ModVT::WindowLeft, at.x() * 15);
    EXPECT_EQ(ModVT::WindowTop, at.y() * 15);
    for (int n = 0; n < 3; ++n) EXPECT_TRUE(FileExists(SlotFilePath(n))) << s.to << " slot " << n;
    EXPECT_FALSE(FileExists(ResultFilePath())) << s.from;
    EXPECT_EQ(ModVT::OpenImageCount, 3);
    // The lists are rebuilt from the open-image list.
    for (QComboBox* list : next->findChildren<QComboBox*>()) {
      // This runs for every combo box in the new window. A list filled twice, or not at all, would
      // fail on the count before itemText(2) is read.
      ASSERT_EQ(list->count(), 3) << s.to << " " << list->objectName().toStdString();
      EXPECT_EQ(list->itemText(2), "c.bmp");
      EXPECT_EQ(list->currentIndex(), ModVT::CurrentSlot) << s.to;
    }
    current = next;
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MultiFrameTest, ASwitchBackBuildsTheWindowAnew) {
  test::OpenSlots({{40, 30, "a.bmp"}});
  auto* m = new frmCombine;
  m->show();
  // Item 0 is already checked when the window starts, and clicking it changes over to the other
  // mode: combineMode() goes from 0 to 1. The aligner's item 0 does the same below.
  m->mnuConfSel_Click(0);
  EXPECT_EQ(m->combineMode(), 1);
  m->mnuFileSel_Click(4);  // to the aligner
  test::Settle();
  auto aligners = test::Shown<frmAlign>();
  ASSERT_EQ(aligners.size(), 1u);
  aligners[0]->mnuModeSel_Click(0);
  EXPECT_EQ(aligners[0]->alignMode(), 1);
  aligners[0]->mnuFileSel_Click(4);  // to the combiner
  test::Settle();
  auto combiners = test::Shown<frmCombine>();
  ASSERT_EQ(combiners.size(), 1u);
  // The mode is not carried from one window to the next. The combiner left in mode 1 comes back in
  // mode 0, with menu item 0 and toolbar button 10 both showing it.
  EXPECT_EQ(combiners[0]->combineMode(), 0);
  EXPECT_TRUE(combiners[0]->ui().mnuConfSel[0]->isChecked());
  EXPECT_TRUE(combiners[0]->ui().ToolButtons[10]->isChecked());
  combiners[0]->mnuFileSel_Click(4);
  test::Settle();
  aligners = test::Shown<frmAlign>();
  ASSERT_EQ(aligners.size(), 1u);
  EXPECT_EQ(aligners[0]->alignMode(), 0);
  // The two mode buttons must agree with alignMode() again: Crop is down and Mosaic is up,
  // although the earlier aligner was left in mode 1.
  EXPECT_TRUE(aligners[0]->ui().ToolButtons[8]->isChecked());
  EXPECT_FALSE(aligners[0]->ui().ToolButtons[9]->isChecked());
}

TEST_F(MultiFrameTest, ExitQuestionsAndAnswers) {
  struct Case {
    const char* window;
    int exitItem;
    const char* text;
    const char* caption;
  } cases[] = {
      {"frmAlign", 7, "The aligned images have not been saved and will be lost by exiting!",
       "UNSAVED FILES"},
      {"frmCombine", 7, "The combined image has not been saved and will be lost by exiting!",
       "UNSAVED FILES"},
      {"frmColor", 9, "The colored image has not been saved and will be lost by exiting!",
       "UNSAVED FILE"},
  };
  for (const Case& c : cases) {
    for (platform::Answer answer : {platform::Answer::No, platform::Answer::Yes}) {
      // Every round fills the slots anew, because the round before may have ended with an Exit
      // that deleted them.
      test::OpenSlots({{40, 30, "a.bmp"}, {50, 20, "b.bmp"}});
      test::WriteBytes(HoldFilePath(0), {1});
      // Set to true so that the test can see Exit clear it after Yes and leave it alone after No.
      ModVT::KeepWorkFiles = true;
      ui.Clear();
      ui.answers = {answer};
      auto* w = static_cast<QMainWindow*>(MakeWindow(c.window));
      w->show();
      // The guarded pointer turns null when the window is deleted, so the test can ask whether it
      // still exists without touching freed memory.
      QPointer<QMainWindow> alive(w);
      // The windows are built by name and held as QMainWindow, so each type is tried in turn.
      // Exactly one cast succeeds, and the other two give null.
      if (auto* a = qobject_cast<frmAlign*>(w)) a->SetUnsavedResult(true);
      if (auto* a = qobject_cast<frmColor*>(w)) a->SetUnsavedResult(true);
      if (auto* a = qobject_cast<frmCombine*>(w)) a->SetUnsavedResult(true);
      w->findChild<QMenu*>("mnuFileSel")->actions()[c.exitItem]->trigger();
      test::Settle();
      ASSERT_EQ(ui.messages.size(), 1u) << c.window;
      EXPECT_EQ(ui.messages[0].text,
                std::string(c.text) + "\r" + "Do you still want to quit?");
      EXPECT_EQ(ui.messages[0].caption, c.caption);
      EXPECT_EQ(ui.messages[0].buttons, platform::Buttons::YesNo);
      // After No everything stays as it was: the window is visible, the slot files exist and Open
      // is still locked, because the result is still on show.
      if (answer == platform::Answer::No) {
        ASSERT_FALSE(alive.isNull());
        EXPECT_TRUE(w->isVisible()) << c.window;
        EXPECT_TRUE(ModVT::KeepWorkFiles);
        EXPECT_TRUE(FileExists(SlotFilePath(0)));
        EXPECT_FALSE(w->findChild<QMenu*>("mnuFileSel")->actions()[0]->isEnabled());
        // Leave without the question for the next case.
        ui.answers = {platform::Answer::Yes};
        // The result is still on show, so this close takes the Yes just queued. The message it
        // adds is dropped by ui.Clear() in the next round.
        w->close();
        test::Settle();
      } else {
        EXPECT_TRUE(alive.isNull()) << c.window;
        // A confirmed Exit gives up the working files: the flag is cleared and both slots are
        // deleted.
        EXPECT_FALSE(ModVT::KeepWorkFiles);
        EXPECT_FALSE(FileExists(SlotFilePath(0)));
        EXPECT_FALSE(FileExists(SlotFilePath(1)));
        // Only the aligner has hold files.
        EXPECT_EQ(FileExists(HoldFilePath(0)), std::string(c.window) != "frmAlign") << c.window;
      }
      // The combiner and the composite leave the planted hold file behind, so it is removed here
      // before the next round.
      DeleteFile(HoldFilePath(0));
    }
  }
}

TEST_F(MultiFrameTest, ExitWithoutAResultAsksNothing) {
  test::OpenSlots({{40, 30, "a.bmp"}, {50, 20, "b.bmp"}});
  test::WriteBytes(HoldFilePath(1), {1});
  // The result file exists but SetUnsavedResult was not called. Exit asks by the window's state
  // and not by the file, so it goes without a word and still deletes the file.
  test::WriteBytes(ResultFilePath(), {1});
  ModVT::DefaultDir = "/some/open/folder";
  ModVT::SaveDir = "/some/save/folder";
  auto* a = new frmAlign;
  a->show();
  QPointer<frmAlign> alive(a);
  a->mnuFileSel_Click(7);
  test::Settle();
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(alive.isNull());
  for (int n = 0; n < 2; ++n) {
    EXPECT_FALSE(FileExists(SlotFilePath(n)));
    EXPECT_FALSE(FileExists(HoldFilePath(n)));
  }
  EXPECT_FALSE(FileExists(ResultFilePath()));
  // The settings are read back from the file itself, which shows that Exit wrote both folders and
  // did not only keep them in memory.
  QSettings s(QString::fromStdString(SettingsFile()), QSettings::IniFormat);
  EXPECT_EQ(s.value("Startup/DefaultDir").toString(), "/some/open/folder");
  EXPECT_EQ(s.value("Startup/SaveDir").toString(), "/some/save/folder");
}

TEST_F(MultiFrameTest, TheCloseBoxAsksOnlyWhileAResultIsShown) {
  struct Case {
    bool result;
    platform::Answer answer;
    // The first case queues No although no question is expected. Were one asked, the window would
    // stay open and the case would fail.
    bool closes;
  } cases[] = {{false, platform::Answer::No, true},
               {true, platform::Answer::No, false},
               {true, platform::Answer::Yes, true}};
  for (const char* name : {"frmAlign", "frmCombine", "frmColor"}) {
    for (const Case& c : cases) {
      test::OpenSlots({{40, 30, "a.bmp"}});
      test::WriteBytes(HoldFilePath(0), {1});
      test::WriteBytes(ResultFilePath(), {1});
      ModVT::KeepWorkFiles = true;
      ui.Clear();
      ui.answers = {c.answer};
      auto* w = static_cast<QMainWindow*>(MakeWindow(name));
      w->show();
      QPointer<QMainWindow> alive(w);
      if (auto* a = qobject_cast<frmAlign*>(w)) a->SetUnsavedResult(c.result);
      if (auto* a = qobject_cast<frmColor*>(w)) a->SetUnsavedResult(c.result);
      if (auto* a = qobject_cast<frmCombine*>(w)) a->SetUnsavedResult(c.result);
      // close() returns false when the window refuses the close event, which is what answering No
      // must cause.
      EXPECT_EQ(w->close(), c.closes) << name;
      test::Settle();
      EXPECT_EQ(ui.messages.size(), c.result ? 1u : 0u) << name;
      EXPECT_EQ(alive.isNull(), c.closes) << name;
      // Nothing is committed and the working bitmaps stay for the next start.
      EXPECT_TRUE(FileExists(SlotFilePath(0))) << name;
      // Here the title-bar close differs from Exit: even the aligner keeps its hold file and the
      // slots. Only the result file goes, and only if the window really closes.
      EXPECT_TRUE(FileExists(HoldFilePath(0))) << name;
      EXPECT_EQ(FileExists(ResultFilePath()), !c.closes) << name;
      if (!c.closes) {
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->findChild<QToolBar*>("Toolbar1")->isEnabled());
        ui.answers = {platform::Answer::Yes};
        // The refused close left the result on show, so another Yes is needed to get rid of the
        // window before the next case.
        w->close();
        test::Settle();
      }
      DeleteFile(HoldFilePath(0));
    }
  }
}

TEST_F(MultiFrameTest, ASwitchNeverAsks) {
  test::OpenSlots({{40, 30, "a.bmp"}});
  auto* a = new frmAlign;
  a->show();
  // A switch run from code while a result is shown (the items are locked)
  // asks nothing, and closing then does not ask again.
  a->SetUnsavedResult(true);
  // The handler is called directly because the locked toolbar would swallow a real click. The
  // aligner must give way to the image processor with no message recorded.
  a->Toolbar1_ButtonClick("tandry");
  test::Settle();
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(test::Shown<frmExamine>().size(), 1u);
  EXPECT_TRUE(test::Shown<frmAlign>().empty());
}
