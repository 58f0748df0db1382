// The scaling and mask windows from the keyboard and the toolbars: focus,
// Tab order, slider steps, the list's keyboard choice, every toolbar key
// against its menu item, Help and About, the refused dialogs, the plots as
// drawn, the mask's locked yield, and Pillow's reading of the result.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <cmath>

#include "app/picture_box.h"
#include "enhance/frmMask.h"
#include "enhance/frmPower.h"
#include "enhance/frmScale.h"
#include "gui/enhance_support.h"

using namespace vt;
using namespace vt::test;

namespace {

// The block is 15 by 18, or 270 pixels, so x + 15 * y runs from 0 to 269. Each of the 256 levels
// occurs at least once, and the last 14 pixels wrap to 0..13. A mapping error at a single level
// therefore cannot hide.
RefBlock AllLevels() {
  return MakeBlock(15, 18, [](int x, int y) { return static_cast<uint8_t>((x + 15 * y) % 256); }, 9);
}

// What a toolbar key or menu item visibly does.
struct Seen {
  std::string window;               // objectName of the one visible main window
  std::vector<std::string> modals;  // class names of the modal dialogs run
  size_t helpCalls = 0;
  size_t saveDialogs = 0;
  // Comparing all four fields lets one EXPECT_EQ match everything a toolbar key did against
  // everything its menu item did.
  bool operator==(const Seen&) const = default;
};

class EnhanceWaysTest : public EnhanceTest {
 protected:
  // The slot is opened before the window is built. Waiting for activation matters because
  // QApplication::focusWidget() is null while no window of the program is active, and the key
  // tests send their keys to that widget. The caller gets a plain pointer and ends the window's
  // turn with CloseAll.
  template <class W>
  W* Open() {
    OpenSlot(AllLevels());
    auto* w = new W;
    w->show();
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    Settle();
    return w;
  }
  void CloseAll() {
    // topLevelWidgets() returns a list by value, so closing windows does not disturb the loop.
    for (QWidget* t : QApplication::topLevelWidgets()) t->close();
    Settle();
  }
  // Every modal dialog is recorded by its class and then rejected.
  void RecordModals(int n) {
    // One script is queued for each dialog expected at most. Scripts that no dialog used stay in
    // the queue until somebody clears it, as ToolbarKeys::Run does.
    for (int i = 0; i < n; ++i)
      ui.modalScripts.push_back([this](QDialog& d) { modals.push_back(d.metaObject()->className()); });
  }
  // Settling comes first so that a window switch still in progress is finished before the windows
  // are looked at. Exactly one main window has to be visible: with none the name stays empty, with
  // two the last one found is kept, and both fail the count below.
  Seen Observe() {
    Settle();
    Seen s;
    int visible = 0;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (qobject_cast<QMainWindow*>(t) && t->isVisible()) {
        s.window = t->objectName().toStdString();
        ++visible;
      }
    EXPECT_EQ(visible, 1);
    s.modals = modals;
    s.helpCalls = ui.helpCalls.size();
    s.saveDialogs = ui.saveRequests.size();
    return s;
  }
  // A lost focus gives "(none)" instead of a null dereference, so it shows up as a readable
  // difference in the compared lists.
  static std::string Focused() {
    QWidget* f = QApplication::focusWidget();
    return f ? f->objectName().toStdString() : std::string("(none)");
  }
  // Filled by the scripts of RecordModals with names that include the namespace, such as
  // "vt::frmInfo". It grows until it is cleared, so a test that does several runs has to empty it
  // before each one.
  std::vector<std::string> modals;
};

// --- focus, Tab, slider steps, list choice ------------------------------------

TEST_F(EnhanceWaysTest, FocusStartsOnTheListAndTabFollowsTheDesignOrder) {
  struct Case {
    // True puts the window through Apply and Cancel first, which enables cmdRedo and so adds one
    // more stop to the Tab order.
    bool undone;
    std::vector<std::string> order;  // from the first control on, wrapping round
  };
  const Case cases[] = {
      {false, {"Combo1", "sldHigh", "sldLow", "cmdApply", "Combo1"}},
      {true, {"Combo1", "sldHigh", "sldLow", "cmdApply", "cmdRedo", "Combo1"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.undone ? "Undone" : "Idle");
    auto* w = Open<frmScale>();
    EXPECT_EQ(Focused(), "Combo1");
    if (k.undone) {
      w->ui().sldHigh->setValue(200);
      w->ui().cmdApply->click();
      w->ui().cmdCancel->click();
      ASSERT_EQ(w->state(), PreviewState::Undone);
      // The walk is compared from Combo1 on, so the focus is put back there whatever the clicks
      // did to it.
      w->ui().Combo1->setFocus();
    }
    std::vector<std::string> seen{Focused()};
    // The starting control is already the first entry, so a list of five names takes four Tabs,
    // and the last of them has to wrap round to the start.
    for (size_t i = 1; i < k.order.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      seen.push_back(Focused());
    }
    EXPECT_EQ(seen, k.order);
    // Shift+Tab walks the same way back.
    std::vector<std::string> back{Focused()};
    for (size_t i = 1; i < k.order.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
      back.push_back(Focused());
    }
    // The list begins and ends with the same control, so the walk back from there is simply the
    // list reversed: Combo1, cmdApply, sldLow, sldHigh, Combo1 for the idle window.
    std::vector<std::string> reversed(k.order.rbegin(), k.order.rend());
    EXPECT_EQ(back, reversed);
    CloseAll();
  }
  {
    SCOPED_TRACE("mask");
    // The mask window has no list, so the walk starts on its first slider and the colour slider
    // takes a place in the order.
    Open<frmMask>();
    const std::vector<std::string> order{"sldHigh", "sldLow", "sldClr", "cmdApply", "sldHigh"};
    std::vector<std::string> seen{Focused()};
    for (size_t i = 1; i < order.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      seen.push_back(Focused());
    }
    EXPECT_EQ(seen, order);
  }
}

// Each key is tried in a fresh window of both kinds. Home and End are written as steps of 999,
// which is further than the range is wide, so the clamp below turns them into 0 and 255.
TEST_F(EnhanceWaysTest, SlidersStepByOneAndTenAndHomeEndReachTheEnds) {
  struct Case {
    const char* slider;
    int start;
    Qt::Key key;
    int step;  // the raw move the key asks for; pushed back by the other clip
  };
  const Case cases[] = {
      {"sldHigh", 200, Qt::Key_Right, 1},   {"sldHigh", 200, Qt::Key_Left, -1},
      {"sldHigh", 200, Qt::Key_Up, 1},      {"sldHigh", 200, Qt::Key_Down, -1},
      {"sldHigh", 200, Qt::Key_PageUp, 10}, {"sldHigh", 200, Qt::Key_PageDown, -10},
      {"sldHigh", 200, Qt::Key_Home, -999}, {"sldHigh", 200, Qt::Key_End, 999},
      {"sldLow", 100, Qt::Key_Right, 1},    {"sldLow", 100, Qt::Key_PageDown, -10},
      {"sldLow", 100, Qt::Key_Home, -999},  {"sldLow", 100, Qt::Key_End, 999},
  };
  for (bool mask : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << (mask ? "mask " : "scale ") << k.slider << " key " << k.key);
      QMainWindow* w = mask ? static_cast<QMainWindow*>(Open<frmMask>())
                            : static_cast<QMainWindow*>(Open<frmScale>());
      // Both windows give their sliders the same object names, so looking them up by name lets one
      // body serve both types.
      auto* high = w->findChild<QSlider*>("sldHigh");
      auto* low = w->findChild<QSlider*>("sldLow");
      ASSERT_NE(high, nullptr);
      ASSERT_NE(low, nullptr);
      QSlider* s = std::string(k.slider) == "sldHigh" ? high : low;
      s->setValue(k.start);
      s->setFocus();
      // Read after the start value is set and before the key is pressed, because this is the limit
      // the key's move runs into.
      const int other = (s == high ? low : high)->value();
      QTest::keyClick(s, k.key);
      // The move is first held to 0..255 and then kept 16 levels away from the other clip. Home on
      // sldHigh with the low clip at 0 asks for 200 - 999, is clamped to 0 and ends at 16. End on
      // sldLow with the high clip at 255 is clamped to 255 and ends at 239.
      int want = std::clamp(k.start + k.step, 0, 255);
      if (s == high) want = std::max(want, other + 16);
      else want = std::min(want, other - 16);
      EXPECT_EQ(s->value(), want);
      // The window's own level is checked as well as the slider, since a slider pushed back by its
      // handler could otherwise disagree with the value the window works with.
      const int level = mask ? (s == high ? static_cast<frmMask*>(w)->highMask()
                                          : static_cast<frmMask*>(w)->lowMask())
                             : (s == high ? static_cast<frmScale*>(w)->highClip()
                                          : static_cast<frmScale*>(w)->lowClip());
      EXPECT_EQ(level, want);
      CloseAll();
    }
  }
}

// Apply followed by Cancel leaves Redo enabled in every case, so seeing it disabled after the keys
// shows that the list's handler ran and not just that the index moved.
TEST_F(EnhanceWaysTest, AKeyboardChoiceInTheListRunsItsHandler) {
  struct Case {
    std::vector<Qt::Key> keys;
    int type;
    const char* lowLabel;
  };
  const Case cases[] = {
      {{Qt::Key_Down}, 1, "Low Clip"},
      {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, 3, "Low Clip"},
      {{Qt::Key_End}, 7, "Brightness"},
      {{Qt::Key_End, Qt::Key_Home}, 0, "Low Clip"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "type " << k.type);
    auto* w = Open<frmScale>();
    w->ui().sldHigh->setValue(200);
    w->ui().cmdApply->click();
    w->ui().cmdCancel->click();
    ASSERT_TRUE(w->ui().cmdRedo->isEnabled());
    // The window starts on type 0, whose map is a single line. With clips 0 and 200, type 1 draws
    // 202 lines and type 7 draws three, so a changed count proves a redraw.
    const auto before = w->ui().picStretch->overlay().size();
    w->ui().Combo1->setFocus();
    for (Qt::Key key : k.keys) QTest::keyClick(w->ui().Combo1, key);
    EXPECT_EQ(w->scaleType(), k.type);
    EXPECT_EQ(w->ui().lblL->text().toStdString(), k.lowLabel);
    // The handler ran: Redo dropped and the map redrawn for the new type.
    EXPECT_FALSE(w->ui().cmdRedo->isEnabled());
    // End followed by Home comes back to the type it started from, so the count has to be one
    // again and cannot be asked to differ from before.
    if (k.type == 0) {
      EXPECT_EQ(w->ui().picStretch->overlay().size(), 1u);
    } else {
      EXPECT_NE(w->ui().picStretch->overlay().size(), before);
    }
    CloseAll();
  }
  // Down onto "Select Exponent..." asks for the exponent.
  auto* w = Open<frmScale>();
  // Starting on entry 5 means one Down lands on the exponent entry.
  w->SelectCombo(5);
  // Queued before the key press because the dialog runs inside the handling of that key. The cast
  // to a reference throws if some other dialog appears, which fails the test.
  ui.modalScripts.push_back([](QDialog& d) {
    auto& p = dynamic_cast<frmPower&>(d);
    p.ui().txbExp->setText("2.5");
    p.ui().cmdOK->click();
  });
  w->ui().Combo1->setFocus();
  QTest::keyClick(w->ui().Combo1, Qt::Key_Down);
  EXPECT_EQ(w->scaleType(), kScaleSelectExponent);
  // 2.5 has an exact float representation, so plain equality is enough here.
  EXPECT_EQ(ModVT::ScaleExponent, 2.5f);
}

// --- toolbars and menus --------------------------------------------------------

struct KeyRow {
  const char* key;  // nullptr: a separator
  const char* tooltip;
  int menu;  // 0 File, 1 Options
  // Index into mnuFileSel or mnuOptSel, whichever the menu field picks.
  int item;
};

// The scaling window's toolbar.
const KeyRow kScaleKeys[] = {
    {"tandry", "Image Processor", 0, 2}, {"mask", "Image Mask", 1, 3},
    {"filter", "Image Filter", 1, 4},    {nullptr, nullptr, 0, 0},
    {"save", "Save Image", 0, 0},        {"info", "Image Information", 1, 0},
    {"hist", "Histogram", 1, 1},         {nullptr, nullptr, 0, 0},
    {"align", "Align Images", 0, 4},     {"combine", "Combine Images", 0, 5},
    {"color", "RGB Composite", 0, 6}};

// The mask window's fourteen buttons.
const KeyRow kMaskKeys[] = {{nullptr, nullptr, 0, 0},
                            {"tandry", "Image Processor", 0, 2},
                            {"scale", "Luminance Scaling", 1, 3},
                            {"filter", "Image Filters", 1, 4},
                            {nullptr, nullptr, 0, 0},
                            {nullptr, nullptr, 0, 0},
                            {"save", "Save Image", 0, 0},
                            {"info", "Image Information", 1, 0},
                            {"hist", "Histogram", 1, 1},
                            {nullptr, nullptr, 0, 0},
                            {nullptr, nullptr, 0, 0},
                            {"align", "Align Images", 0, 4},
                            {"combine", "Combine Images", 0, 5},
                            {"color", "RGB Composite", 0, 6}};

// Checks toolbar keys against menu items without spelling out what either does: Run performs each
// way in its own window, and the two Seen records have to agree. TheMenuItemsReachTheirTargets
// then ties menu items to named windows and dialogs, so the two ways cannot simply be wrong
// together there.
class ToolbarKeys : public EnhanceWaysTest {
 protected:
  // Runs one way into a fresh window (pending: with a result applied) and
  // reports what it did.
  template <class W>
  Seen Run(bool pending, const std::function<void(W&)>& act) {
    // Recorded calls and dialog names are emptied first, so the counts reported belong to this run
    // alone.
    ui.Clear();
    modals.clear();
    RecordModals(2);
    W* w = Open<W>();
    // Moving a slider before Apply gives the window a changed result to hold. The check on
    // ResultPending makes sure the pending runs really differ from the idle ones.
    if (pending) {
      w->ui().sldHigh->setValue(200);
      w->ui().cmdApply->click();
      EXPECT_TRUE(ModVT::ResultPending);
    }
    act(*w);
    // The observation has to come before CloseAll, which would close the very window it names.
    // Scripts left over are dropped in between so that none answers a dialog of a later run.
    Seen s = Observe();
    ui.modalScripts.clear();
    CloseAll();
    return s;
  }
  // Looks at the buttons of one window first, then closes it before the runs start, because
  // Observe accepts only one visible main window.
  template <class W>
  void Check(const KeyRow* rows, size_t n) {
    W* w = Open<W>();
    // Copied out as a string because it is still needed after this window has been closed.
    const std::string self = w->objectName().toStdString();
    const auto& b = w->ui().ToolButtons;
    ASSERT_EQ(b.size(), n);
    for (size_t i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      if (!rows[i].key) {
        // A separator holds a null place in ToolButtons, which keeps positions in the window in
        // step with rows in the table.
        EXPECT_EQ(b[i], nullptr);
        continue;
      }
      ASSERT_NE(b[i], nullptr);
      EXPECT_EQ(b[i]->property("key").toString().toStdString(), rows[i].key);
      EXPECT_EQ(b[i]->toolTip().toStdString(), rows[i].tooltip);
      EXPECT_FALSE(b[i]->icon().isNull());
    }
    CloseAll();
    for (bool pending : {false, true}) {
      for (size_t i = 0; i < n; ++i) {
        if (!rows[i].key) continue;
        const KeyRow r = rows[i];
        SCOPED_TRACE(testing::Message() << r.key << (pending ? " pending" : " idle"));
        // The key is pressed with a real mouse click on the button, while the menu item is
        // triggered directly, so the button's own connection is tested too.
        const Seen byKey = Run<W>(pending, [&](W& x) {
          QTest::mouseClick(x.ways().ButtonByKey(r.key), Qt::LeftButton);
        });
        const Seen byMenu = Run<W>(pending, [&](W& x) {
          (r.menu == 0 ? x.ui().mnuFileSel : x.ui().mnuOptSel)[r.item]->trigger();
        });
        EXPECT_EQ(byKey, byMenu);
      }
      // Keys compared with case; unknown keys do nothing.
      for (const char* other : {"Tandry", "MASK", "lt", ""}) {
        SCOPED_TRACE(other);
        // No button carries these keys, so they are passed straight to the dispatcher. Nothing
        // happening means the same window is still the visible one and no dialog ran.
        const Seen s = Run<W>(pending, [&](W& x) { x.ways().ToolbarDispatch(other); });
        EXPECT_EQ(s.window, self);
        EXPECT_TRUE(s.modals.empty());
      }
    }
  }
};

// Eleven rows, two of them separators, leave nine keys to run.
TEST_F(ToolbarKeys, TheScalingToolbarsNineKeysRunTheirMenuItems) {
  Check<frmScale>(kScaleKeys, std::size(kScaleKeys));
}

// Five of the fourteen places are separators, so nine keys are run here as well.
TEST_F(ToolbarKeys, TheMasksFourteenButtonsRunTheirMenuItems) {
  Check<frmMask>(kMaskKeys, std::size(kMaskKeys));
}

// Names the result of menu items outright. Information and Histogram open their dialogs only while
// no result is pending, whereas the window switches and About work in both states.
TEST_F(ToolbarKeys, TheMenuItemsReachTheirTargets) {
  struct Case {
    // Here 2 stands for the Help menu, which the toolbar tables do not use.
    int menu, item;
    bool pending;
    const char* window;  // nullptr: the window itself
    const char* modal;   // nullptr: none
  };
  const Case cases[] = {
      {1, 0, false, nullptr, "vt::frmInfo"}, {1, 1, false, nullptr, "vt::FTS_Hist"},
      {1, 0, true, nullptr, nullptr},        {1, 1, true, nullptr, nullptr},
      {0, 2, false, "frmExamine", nullptr},  {0, 2, true, "frmExamine", nullptr},
      {1, 3, false, "sibling", nullptr},     {1, 3, true, "sibling", nullptr},
      {2, 2, false, nullptr, "vt::frmAbout"}, {2, 2, true, nullptr, "vt::frmAbout"},
  };
  for (bool mask : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << (mask ? "mask " : "scale ") << k.menu << "," << k.item
                                      << (k.pending ? " pending" : ""));
      // A generic lambda, because the two windows have unrelated ui() types but the same menu
      // member names.
      auto act = [&](auto& x) {
        const auto& ui = x.ui();
        (k.menu == 0 ? ui.mnuFileSel : k.menu == 1 ? ui.mnuOptSel : ui.mnuHelpSel)[k.item]->trigger();
      };
      const Seen s = mask ? Run<frmMask>(k.pending, act) : Run<frmScale>(k.pending, act);
      const std::string self = mask ? "frmMask" : "frmScale";
      // A null window means the one the test started in. "sibling" is resolved per window: from
      // the mask it is frmScale, from the scaling window it is frmMask, so one table serves both.
      std::string want = k.window ? k.window : self;
      if (want == "sibling") want = mask ? "frmScale" : "frmMask";
      EXPECT_EQ(s.window, want);
      const std::vector<std::string> modalsWanted =
          k.modal ? std::vector<std::string>{k.modal} : std::vector<std::string>{};
      EXPECT_EQ(s.modals, modalsWanted);
      EXPECT_EQ(s.helpCalls, 0u);
    }
  }
}

TEST_F(EnhanceWaysTest, HelpOpensTheHelpFileAtItsContents) {
  for (bool mask : {false, true}) {
    ui.Clear();
    QMainWindow* w = mask ? static_cast<QMainWindow*>(Open<frmMask>())
                          : static_cast<QMainWindow*>(Open<frmScale>());
    const auto& items = mask ? static_cast<frmMask*>(w)->ui().mnuHelpSel
                             : static_cast<frmScale*>(w)->ui().mnuHelpSel;
    // The size is asserted before any item is indexed, and the separator counts as an item, which
    // puts About at index 2.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->text().toStdString(), "&Vorell Tandry Help");
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text().toStdString(), "&About Vorell Tandry");
    items[0]->trigger();
    ASSERT_EQ(ui.helpCalls.size(), 1u);
    EXPECT_EQ(ui.helpCalls[0].first, DataFilePath("TANDRYIII.HLP"));
    EXPECT_EQ(ui.helpCalls[0].second, 11);
    CloseAll();
  }
}

// --- the plots as drawn ----------------------------------------------------------

// The scaling map straight from its rule: a point and a run of lines.
std::vector<QLineF> RefScaleMap(int type, int L, int H, float e) {
  std::vector<QLineF> lines;
  const int R = H - L;
  // Type 0 is a straight ramp from (L, 0) to (H, 255) and needs no steps.
  if (type == 0) return {QLineF(L, 0, H, 255)};
  // Type 7 jumps at the low clip and then rises to full white. For 50..255 it is a point at (50,
  // 0), a vertical to (50, 50) and a line to (255, 255).
  if (type == 7) return {QLineF(L, 0, L, 0), QLineF(L, 0, L, L), QLineF(L, L, H, 255)};
  // Indexed by type. Entry 1 is never read, because type 1 takes the logarithm instead of a power.
  const double k[7] = {1, 0, 0.333, 0.5, 2.0, 3.0, static_cast<double>(e)};
  // The curve's value at the top of the range, by which the whole curve is scaled to end at 255.
  // For type 4 over 0..255 it is 255 squared, 65025. The 16 level gap between the clips keeps R at
  // 16 or more, so the logarithm is never the zero it would be at R = 1.
  const double fR = type == 1 ? std::log(static_cast<double>(R)) : std::pow(static_cast<double>(R), k[type]);
  const float N = static_cast<float>(255.0 / fR);
  QPointF at(L, 0);
  // A line of no length stands for the starting point, so a curve over 0..255 has 257 entries:
  // this one and one for each level, both ends included.
  lines.push_back(QLineF(at, at));
  for (int i = L; i <= H; ++i) {
    const float x = static_cast<float>(i);
    const float u = x - static_cast<float>(L);
    double f = 0;
    // The small offset keeps the logarithm finite at u = 0. The first step then drops to about
    // -530 for 0..255, since log(0.00001) is about -11.5 and N about 46.
    if (type == 1) f = std::log(static_cast<double>(u + 0.00001f));
    else f = std::pow(static_cast<double>(u), k[type]);
    const float y = static_cast<float>(f * static_cast<double>(N));
    const QPointF next(x, y);
    lines.push_back(QLineF(at, next));
    at = next;
  }
  return lines;
}

std::vector<QLineF> RefMaskMap(int L, int H, int C) {
  std::vector<QLineF> lines;
  int b = 0;
  // With L at 0 there is no masked part on the left, so both lines are left out and the diagonal
  // starts at the origin. For 50, 66 and colour 255 the path is flat at 255 up to 50, down to (50,
  // 50), along the diagonal to (66, 66), up to 255 and flat to the edge. With H at 255 the last
  // line has no length but is still in the list.
  if (L > 0) {
    lines.push_back(QLineF(0, C, L, C));
    lines.push_back(QLineF(L, C, L, L));
    b = L;
  }
  lines.push_back(QLineF(b, b, H, H));
  lines.push_back(QLineF(H, H, H, C));
  lines.push_back(QLineF(H, C, 255, C));
  return lines;
}

// Strips the overlay to its lines for comparison with the reference maps and checks the colour on
// the way. It uses EXPECT because a googletest ASSERT needs a function that returns void.
std::vector<QLineF> Drawn(const PictureBox& box, QColor colour) {
  std::vector<QLineF> out;
  for (const auto& m : box.overlay()) {
    EXPECT_EQ(m.colour, colour);
    out.push_back(m.line);
  }
  return out;
}

TEST_F(EnhanceWaysTest, TheScalingMapIsDrawnFromItsRule) {
  struct Case {
    int type, low, high;
    const char* exponent;
  };
  const Case cases[] = {{0, 0, 255, ""}, {0, 30, 46, ""},  {1, 0, 255, ""},    {1, 40, 56, ""},
                        {2, 0, 255, ""}, {3, 7, 200, ""},  {4, 0, 255, ""},    {5, 239, 255, ""},
                        {6, 0, 255, "0.1"}, {6, 30, 46, "2.5"}, {6, 0, 255, "10"}, {7, 50, 255, ""}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "type " << k.type << " " << k.low << ".." << k.high);
    auto* w = Open<frmScale>();
    // The dialog opens while the index is being set, so its answer has to be queued before that
    // call.
    if (k.type == kScaleSelectExponent)
      ui.modalScripts.push_back([&](QDialog& d) {
        auto& p = dynamic_cast<frmPower&>(d);
        p.ui().txbExp->setText(k.exponent);
        p.ui().cmdOK->click();
      });
    w->ui().Combo1->setCurrentIndex(k.type);
    // Every pair in the table is at least 16 levels apart, so neither setting pushes the other
    // back. A high clip of 46, for example, still allows the low clip of 30.
    w->ui().sldHigh->setValue(k.high);
    w->ui().sldLow->setValue(k.low);
    EXPECT_EQ(Drawn(*w->ui().picStretch, QColor(255, 255, 255)),
              RefScaleMap(k.type, k.low, k.high, ModVT::ScaleExponent));
    // The markers of both clips, red across the ramp as the screen shows it.
    const QImage bar = w->ui().picCBar->RenderedInner();
    for (int v = 0; v < 256; ++v) {
      // Column v of the bar stands for level v. Marker columns must be red in all three sampled
      // rows and no other column may be. Only unmarked columns can be held to grey level v, as red
      // has a grey value of its own.
      const bool marker = v == k.low || v == k.high;
      for (int y : {0, 6, 12})
        EXPECT_EQ(bar.pixelColor(v, y) == QColor(255, 0, 0), marker) << v << "," << y;
      if (!marker) {
        EXPECT_EQ(qGray(bar.pixel(v, 6)), v) << v;
      }
    }
    CloseAll();
  }
}

TEST_F(EnhanceWaysTest, TheTransferFunctionIsDrawnFromItsRule) {
  struct Case {
    int low, high, colour;
  };
  const Case cases[] = {{0, 255, 0}, {0, 200, 128}, {50, 66, 255}, {239, 255, 7}, {100, 180, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.low << ".." << k.high << " colour " << k.colour);
    auto* w = Open<frmMask>();
    w->ui().sldHigh->setValue(k.high);
    w->ui().sldLow->setValue(k.low);
    w->ui().sldClr->setValue(k.colour);
    // These are the levels the window opens with, and QSlider emits valueChanged only on a change,
    // so the three calls above trigger no drawing and the map is asked for directly.
    if (k.low == 0 && k.high == 255 && k.colour == 0) w->stretchline();
    EXPECT_EQ(Drawn(*w->ui().picStretch, QColor(255, 255, 255)), RefMaskMap(k.low, k.high, k.colour));
    const QImage bar = w->ui().picCBar->RenderedInner();
    for (int v = 0; v < 256; ++v) {
      const bool marker = v == k.low || v == k.high;
      EXPECT_EQ(bar.pixelColor(v, 6) == QColor(255, 0, 0), marker) << v;
    }
    CloseAll();
  }
}

// --- the mask's locked yield -------------------------------------------------------

TEST_F(EnhanceWaysTest, TheMaskWindowTakesNoInputWhileItsApplyYields) {
  auto* w = Open<frmMask>();
  w->ui().sldHigh->setValue(200);
  // The counter and the flag start at values that fail the checks below, so an Apply that never
  // yields cannot pass.
  int inYield = 0;
  bool enabledInYield = true;
  ui.onYield = [&] {
    ++inYield;
    enabledInYield = w->isEnabled();
    // The user clicks Apply again, presses Ctrl+I and Esc, closes the window.
    QTest::mouseClick(w->ui().cmdApply, Qt::LeftButton);
    QTest::keyClick(w, Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Escape);
    w->close();
    // Delivers whatever the attempts above have queued, while the window is still locked.
    QCoreApplication::processEvents();
  };
  w->ui().cmdApply->click();
  // The first hook refers to locals of this test and would send its input again, so a plain one
  // replaces it before Settle.
  ui.onYield = [] { QCoreApplication::processEvents(); };
  Settle();
  // One yield means the click inside it did not start a second Apply. The same window still
  // showing, with no image processor beside it, means the keys and the close had no effect either.
  EXPECT_EQ(inYield, 1);
  EXPECT_FALSE(enabledInYield);
  ASSERT_EQ(Shown<frmMask>(), w);
  EXPECT_EQ(Shown<frmExamine>(), nullptr);
  EXPECT_TRUE(w->isEnabled());
  ExpectState(*w, PreviewState::Applied, {w->ui().sldHigh, w->ui().sldLow, w->ui().sldClr});
  // The file must hold the result of one Apply with low 0, high 200 and colour 0.
  EXPECT_EQ(ReadBlockFile(Temp()), MapBlock(block, [](int p) { return RefMask(0, 200, 0, p); }));
}

// --- Pillow reads the scaling result -----------------------------------------------

TEST_F(EnhanceWaysTest, PillowReadsTheScalingResult) {
  if (DebianPython().empty()) GTEST_SKIP() << "no Debian python3";
  struct Case {
    int type, low, high;
  };
  for (const Case& k : {Case{1, 0, 255}, Case{4, 30, 200}, Case{7, 50, 255}}) {
    SCOPED_TRACE(k.type);
    auto* w = Open<frmScale>();
    w->ui().Combo1->setCurrentIndex(k.type);
    w->ui().sldHigh->setValue(k.high);
    w->ui().sldLow->setValue(k.low);
    w->ui().cmdApply->click();
    const float e = ModVT::ScaleExponent;
    const RefBlock expected = MapBlock(block, [&](int p) { return RefScale(k.type, k.low, k.high, e, p); });
    std::string want;
    // Rows are taken from the last to the first because the block keeps the bottom row first, as a
    // bitmap file does, while Pillow lists pixels from the top.
    for (int y = expected.h - 1; y >= 0; --y)
      for (int x = 0; x < expected.w; ++x) want += std::to_string(expected.at(x, y)) + ",";
    std::string out;
    // Converting to 'L' goes through the palette if the image has one, so the compared numbers are
    // grey levels as displayed and not merely stored indexes.
    const std::string script = "from PIL import Image\n"
                               "im = Image.open('" + Temp() + "')\n"
                               "print(im.size[0], im.size[1])\n"
                               "print(','.join(str(v) for v in im.convert('L').getdata()) + ',')\n";
    ASSERT_EQ(RunPython(script, &out), 0) << out;
    // The first output line is width and height, "15 18" here, so a wrong size fails even when the
    // pixel list happens to match.
    EXPECT_EQ(out, std::to_string(expected.w) + " " + std::to_string(expected.h) + "\n" + want + "\n");
    CloseAll();
  }
}

}  // namespace
