// The aligner's Auto-Adjust dialog run from Mode item 3: its creation, the
// checks of Apply as a table of entries, Cancel, and the menu item and
// toolbar button that follow whether centring is on.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "app/up_down.h"
#include "gui/multi_support.h"
#include "multi/frmAlign.h"
#include "multi/frmAutoAdjust.h"

using namespace vt;
using vt::test::GuiTest;

namespace {

// Tests run OpenWindow first, as RunItem3 and the two readers use w. Three things must agree after
// each action: the module flag AutoAdjustOn, the tick on Mode item 3 and the pressed state of the
// toolbar button.
class AlignAutoAdjust : public GuiTest {
 protected:
  void OpenWindow(bool withImage) {
    if (withImage) test::OpenSlots({{20, 15, "a.bmp"}});
    else ModVT::OpenImageCount = 0;
    w = new frmAlign;  // deletes itself when the test closes it
    w->show();
  }
  // Runs Mode item 3 with the script given for the dialog; tells whether a
  // dialog was shown.
  bool RunItem3(const std::function<void(frmAutoAdjust&)>& script) {
    bool shown = false;
    // The script captures locals of this call by reference, so it must not outlive the call. A
    // failed ASSERT_NE leaves only the lambda: shown is already true and the caller's script is
    // skipped.
    ui.modalScripts.push_back([&](QDialog& d) {
      shown = true;
      auto* a = qobject_cast<frmAutoAdjust*>(&d);
      ASSERT_NE(a, nullptr);
      script(*a);
    });
    w->mnuModeSel_Click(3);
    // When the item opened no dialog the script is still queued. Left there, it would run on a
    // later dialog with references to variables that are gone.
    ui.modalScripts.clear();
    return shown;
  }
  bool ItemChecked() const { return w->ui().mnuModeSel[3]->isChecked(); }
  bool ButtonDown() const { return w->ui().ToolButtons[10]->isChecked(); }
  frmAlign* w = nullptr;
};

TEST_F(AlignAutoAdjust, CreationFillsTheBoxesAndPlacesTheDialog) {
  OpenWindow(true);
  struct Case {
    // The pairs cover both lower limits (1, 0), both upper limits (10, 50) and values in between.
    int radius, threshold;
  } cases[] = {{5, 10}, {1, 0}, {10, 50}, {7, 23}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.radius << ", " << c.threshold);
    // Set before the item runs, because the dialog takes its starting values from the module when
    // it is created.
    ModVT::AutoAdjustRadius = static_cast<Integer>(c.radius);
    ModVT::AutoAdjustThreshold = static_cast<Integer>(c.threshold);
    EXPECT_TRUE(RunItem3([&](frmAutoAdjust& d) {
      EXPECT_EQ(d.windowTitle(), "  Auto-Adjust");
      EXPECT_EQ(d.ui().txbRad->text(), QString::number(c.radius));
      EXPECT_EQ(d.ui().txbThresh->text(), QString::number(c.threshold));
      EXPECT_EQ(d.ui().UpDown1->value(), c.radius);
      EXPECT_EQ(d.ui().UpDown2->value(), c.threshold);
      EXPECT_EQ(d.ui().UpDown1->minimum(), 1);
      EXPECT_EQ(d.ui().UpDown1->maximum(), 10);
      EXPECT_EQ(d.ui().UpDown2->minimum(), 0);
      EXPECT_EQ(d.ui().UpDown2->maximum(), 50);
      EXPECT_EQ(d.ui().Label1->text(), "Capture Radius");
      EXPECT_EQ(d.ui().Label2->text(), "Background Threshold");
      EXPECT_EQ(d.ui().cmdApply->text(), "&Apply");
      EXPECT_EQ(d.ui().cmdCancel->text(), "&Cancel");
      EXPECT_TRUE(d.ui().cmdApply->isDefault());
      // Both offsets divide exactly: 2595 / 15 = 173 and 300 / 15 = 20, so the dialog stands 173
      // right of and 20 below the window's position.
      EXPECT_EQ(d.pos(), QPoint(static_cast<int>((w->x() * 15 + 2595) / 15),
                                static_cast<int>((w->y() * 15 + 300) / 15)));
      EXPECT_FALSE(ModVT::AutoAdjustOn);
      // A spinner writes its value into its box.
      d.ui().UpDown1->SetValue(c.radius == 10 ? 9 : c.radius + 1);
      EXPECT_EQ(d.ui().txbRad->text(), QString::number(d.ui().UpDown1->value()));
      // The steps turn round at a limit (radius 10 goes to 9, threshold 0 to 1), so the new value
      // stays in range and always differs from the one the box was filled with.
      d.ui().UpDown2->SetValue(c.threshold == 0 ? 1 : c.threshold - 1);
      EXPECT_EQ(d.ui().txbThresh->text(), QString::number(d.ui().UpDown2->value()));
    }));
    // The script never clicks Apply, so a dialog that was merely shown must leave centring off.
    EXPECT_FALSE(ModVT::AutoAdjustOn);
    EXPECT_FALSE(ItemChecked());
    EXPECT_FALSE(ButtonDown());
  }
}

TEST_F(AlignAutoAdjust, ApplyChecksTheEntries) {
  OpenWindow(true);
  enum Box { None, Rad, Thresh };
  // Entries are rounded before the range check, halves to even: 10.5 gives 10 and passes, 10.6
  // gives 11 and is refused, 2.5 gives 2. The radius loses its sign, so -3 is stored as 3 and -1e9
  // is over the maximum. The threshold keeps its sign: -0.4 rounds to 0 and passes, -1 is refused.
  struct Case {
    const char* rad;
    const char* thresh;
    const char* message;  // "" when accepted
    const char* caption;
    // The radius is stored before the threshold is looked at, so "4" with "abc" leaves 4 and the
    // old 12. An entry out of range stores the limit it crossed, while a non-numeric one leaves
    // the old value.
    int wantRadius, wantThreshold;
    Box focus;
    // An accepted entry stays as typed, such as "10.5", and so does a non-numeric one. Only an
    // entry out of range is replaced, by the limit.
    const char* radBox;     // the box afterwards
    const char* threshBox;
  } cases[] = {
      {"-3", "10", "", "", 3, 10, None, "-3", "10"},
      {"10.5", "10", "", "", 10, 10, None, "10.5", "10"},
      {"2.5", "7", "", "", 2, 7, None, "2.5", "7"},
      {"1", "-0.4", "", "", 1, 0, None, "1", "-0.4"},
      {"4", "50", "", "", 4, 50, None, "4", "50"},
      {"10.6", "10", "The maximum radius is 10 pixels!", "MAXIMUM VALUE", 10, 12, Rad, "10", "10"},
      {"1e9", "10", "The maximum radius is 10 pixels!", "MAXIMUM VALUE", 10, 12, Rad, "10", "10"},
      {"-1e9", "10", "The maximum radius is 10 pixels!", "MAXIMUM VALUE", 10, 12, Rad, "10", "10"},
      {"0.4", "10", "The minimum radius is 1 pixel.", "MINIMUM VALUE", 1, 12, Rad, "1", "10"},
      {"abc", "10", "Non-Numeric Input!", "DATA ENTRY ERROR", 6, 12, Rad, "abc", "10"},
      {"4", "abc", "Non-Numeric Input!", "DATA ENTRY ERROR", 4, 12, Thresh, "4", "abc"},
      {"4", "-1", "The minimum luminance background is 0.", "MINIMUM VALUE", 4, 0, Thresh, "4", "0"},
      {"4", "-1e9", "The minimum luminance background is 0.", "MINIMUM VALUE", 4, 0, Thresh, "4",
       "0"},
      {"4", "51", "The maximum luminance background is 50!", "MAXIMUM VALUE", 4, 50, Thresh, "4",
       "50"},
      {"4", "1e9", "The maximum luminance background is 50!", "MAXIMUM VALUE", 4, 50, Thresh, "4",
       "50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.rad << "\", \"" << c.thresh << '"');
    // Starting values that are no limit: a 6 or 12 found afterwards means that Apply did not write
    // that value.
    ModVT::AutoAdjustRadius = 6;
    ModVT::AutoAdjustThreshold = 12;
    ui.messages.clear();
    const bool accepted = *c.message == 0;
    bool stillOpen = false;
    ASSERT_TRUE(RunItem3([&](frmAutoAdjust& d) {
      d.ui().txbRad->setText(c.rad);
      d.ui().txbThresh->setText(c.thresh);
      d.ui().cmdApply->click();
      // Read inside the script, while the dialog exists; it tells a refusal, which keeps the
      // dialog open, from an acceptance, which closes it.
      stillOpen = d.isVisible();
      EXPECT_EQ(d.ui().txbRad->text(), c.radBox);
      EXPECT_EQ(d.ui().txbThresh->text(), c.threshBox);
      // A refusal puts the focus in the box at fault and leaves its spinner on the stored value:
      // 10 after "10.6", still 6 after "abc".
      if (c.focus == Rad) {
        EXPECT_EQ(d.focusWidget(), d.ui().txbRad);
        EXPECT_EQ(d.ui().UpDown1->value(), c.wantRadius);
      }
      if (c.focus == Thresh) {
        EXPECT_EQ(d.focusWidget(), d.ui().txbThresh);
        EXPECT_EQ(d.ui().UpDown2->value(), c.wantThreshold);
      }
    }));
    EXPECT_EQ(stillOpen, !accepted);
    if (accepted) {
      EXPECT_TRUE(ui.messages.empty());
    } else {
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0].text, c.message);
      EXPECT_EQ(ui.messages[0].caption, c.caption);
      EXPECT_EQ(ui.messages[0].buttons, platform::Buttons::OK);
    }
    EXPECT_EQ(ModVT::AutoAdjustRadius, c.wantRadius);
    EXPECT_EQ(ModVT::AutoAdjustThreshold, c.wantThreshold);
    // A refused Apply may have stored a limit, but it must not switch centring on.
    EXPECT_EQ(ModVT::AutoAdjustOn, accepted);
    EXPECT_EQ(ItemChecked(), accepted);
    EXPECT_EQ(ButtonDown(), accepted);
    // Choosing the item again switches centring off without a dialog.
    if (accepted) {
      // The next row depends on this too: with centring still on, its RunItem3 would switch it off
      // and show no dialog.
      EXPECT_FALSE(RunItem3([](frmAutoAdjust&) {}));
      EXPECT_FALSE(ModVT::AutoAdjustOn);
      EXPECT_FALSE(ItemChecked());
      EXPECT_FALSE(ButtonDown());
    }
  }
}

TEST_F(AlignAutoAdjust, CancelAfterARefusedApplyKeepsTheAcceptedRadius) {
  OpenWindow(true);
  struct Case {
    const char* rad;
    const char* thresh;
    // Cancel does not restore 6 and 12. "3" with "x" keeps radius 3, and "8" with "70" keeps 8 and
    // the limit 50. With "0" the radius becomes 1 and Apply stops there, so the 5 is never stored
    // and 12 remains.
    int wantRadius, wantThreshold;
  } cases[] = {{"3", "x", 3, 12}, {"8", "70", 8, 50}, {"0", "5", 1, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rad);
    ModVT::AutoAdjustRadius = 6;
    ModVT::AutoAdjustThreshold = 12;
    bool closed = false;
    ASSERT_TRUE(RunItem3([&](frmAutoAdjust& d) {
      d.ui().txbRad->setText(c.rad);
      d.ui().txbThresh->setText(c.thresh);
      d.ui().cmdApply->click();
      d.ui().cmdCancel->click();
      closed = !d.isVisible();
    }));
    EXPECT_TRUE(closed);
    EXPECT_EQ(ModVT::AutoAdjustRadius, c.wantRadius);
    EXPECT_EQ(ModVT::AutoAdjustThreshold, c.wantThreshold);
    // Values were stored, yet only an accepted Apply switches centring on.
    EXPECT_FALSE(ModVT::AutoAdjustOn);
    EXPECT_FALSE(ItemChecked());
    EXPECT_FALSE(ButtonDown());
  }
}

TEST_F(AlignAutoAdjust, TheToolbarButtonRunsTheItem) {
  OpenWindow(true);
  ui.modalScripts.push_back([](QDialog& d) {
    auto* a = qobject_cast<frmAutoAdjust*>(&d);
    ASSERT_NE(a, nullptr);
    // The boxes are left as the dialog filled them, so Apply has to accept the module's own
    // values.
    a->ui().cmdApply->click();
  });
  w->Toolbar1_ButtonClick("auto");
  EXPECT_TRUE(ModVT::AutoAdjustOn);
  EXPECT_TRUE(ItemChecked());
  EXPECT_TRUE(ButtonDown());
  // The second click takes the other branch, switching centring off, so no script is queued for
  // it.
  w->Toolbar1_ButtonClick("auto");
  EXPECT_FALSE(ModVT::AutoAdjustOn);
  EXPECT_FALSE(ItemChecked());
  EXPECT_FALSE(ButtonDown());
}

TEST_F(AlignAutoAdjust, WithoutAnImageNoDialogAndCentringOff) {
  OpenWindow(false);
  // Starting from true shows that the item clears a flag that was already set; starting from false
  // shows that it does not set one.
  for (bool onBefore : {false, true}) {
    SCOPED_TRACE(onBefore);
    ModVT::AutoAdjustOn = onBefore;
    // The script would click Apply, so a dialog shown by mistake would fail both this check and
    // the flag check after it.
    EXPECT_FALSE(RunItem3([](frmAutoAdjust& d) { d.ui().cmdApply->click(); }));
    EXPECT_FALSE(ModVT::AutoAdjustOn);
    EXPECT_FALSE(ItemChecked());
    EXPECT_FALSE(ButtonDown());
  }
}

}  // namespace
