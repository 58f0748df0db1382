// The exponent dialog: its place, its text, and what OK accepts or refuses.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "enhance/frmPower.h"
#include "gui/gui_support.h"

using namespace vt;
using namespace vt::test;

namespace {

// Exercises the exponent dialog through the global ModVT::ScaleExponent, which it reads when built
// and writes when OK accepts. A test sets the global first, then builds a new frmPower, acts on
// its text box and buttons, and compares the global, the dialog result and the recorded messages.
class PowerDialog : public GuiTest {};

TEST_F(PowerDialog, PlacesItselfAndShowsTheExponentInForce) {
  const struct {
    float exponent;
    const char* text;
  } cases[] = {{1.0f, "1"}, {0.5f, "0.5"}, {2.5f, "2.5"}, {0.1f, "0.1"}};
  for (const auto& k : cases) {
    ModVT::ScaleExponent = k.exponent;
    ModVT::WindowLeft = 1500;
    ModVT::WindowTop = 3000;
    frmPower d;
    EXPECT_EQ(d.ui().txbExp->text().toStdString(), k.text);
    // The globals hold twips, at 15 to the pixel, so the expected point is (6825 / 15, 3600 / 15)
    // = (455, 240).
    EXPECT_EQ(d.pos(), QPoint((1500 + 5325) / 15, (3000 + 600) / 15));
    EXPECT_EQ(d.windowTitle(), "  Scale Exponent Selection");
  }
}

TEST_F(PowerDialog, OkAcceptsOrRefusesWithTheRightMessage) {
  const struct {
    const char* typed;
    bool accepted;
    // The value left in the global: "-3" is stored as 3, and a refused text leaves the starting
    // 1.5.
    float expect;
    const char* caption;
  } cases[] = {{"2.5", true, 2.5f, ""},           {"-3", true, 3.0f, ""},
               {"0.1", true, 0.1f, ""},           {"10", true, 10.0f, ""},
               {"0.09", false, 1.5f, "EXPONENT ERROR"}, {"0", false, 1.5f, "EXPONENT ERROR"},
               {"10.5", false, 1.5f, "EXPONENT ERROR"}, {"abc", false, 1.5f, "INPUT ERROR"},
               {"", false, 1.5f, "INPUT ERROR"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.typed);
    ModVT::ScaleExponent = 1.5f;
    // The message record outlives one pass of the loop, so it is emptied for the count of one
    // below to cover this case alone.
    ui.messages.clear();
    frmPower d;
    d.show();
    d.ui().txbExp->setText(k.typed);
    d.ui().cmdOK->click();
    EXPECT_EQ(ModVT::ScaleExponent, k.expect);
    EXPECT_EQ(d.result() == QDialog::Accepted, k.accepted);
    if (k.accepted) {
      EXPECT_TRUE(ui.messages.empty());
    } else {
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.LastCaption(), k.caption);
      EXPECT_TRUE(d.isVisible());
      // After a refusal the whole text is selected, so the next key typed replaces it.
      EXPECT_EQ(d.ui().txbExp->selectedText(), d.ui().txbExp->text());
    }
    d.close();
  }
}

TEST_F(PowerDialog, CancelKeepsTheExponent) {
  ModVT::ScaleExponent = 4.0f;
  frmPower d;
  d.show();
  d.ui().txbExp->setText("2");
  d.ui().cmdCancel->click();
  EXPECT_EQ(ModVT::ScaleExponent, 4.0f);
  EXPECT_EQ(d.result(), QDialog::Rejected);
}

}  // namespace
