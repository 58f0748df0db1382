// The aligner, the combiner and the composite: creation with and without
// images, the list choices, the views and previews, the composite's print
// and the common dialog's default extension.
#include <QComboBox>
#include <QGroupBox>
#include <QToolButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPageSize>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <cstdlib>
#include <map>

#include "app/picture_box.h"
#include "app/up_down.h"
#include "app/window_registry.h"
#include "gui/multi_probe.h"
#include "gui/multi_support.h"
#include "multi/multi_frame.h"

using namespace vt;
using vt::test::GuiTest;

namespace {
// Copies the entry texts in list order, so that one comparison with an expected vector checks
// count, order and wording together. An empty list gives an empty vector.
std::vector<std::string> Entries(const QComboBox* c) {
  std::vector<std::string> out;
  for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
  return out;
}
// The sizes are picked against the viewports: 40 x 30 fits everywhere, 700 x 500 overflows the
// aligner's 611 x 406 both ways, and 608 x 403 just fits there but is too tall for the composite's
// 612 x 386. Changing one changes the scroll bar and border values expected below.
const std::vector<test::SlotSpec> kThree = {
    {40, 30, "first.bmp"}, {700, 500, "second.fts"}, {608, 403, "third.bmp"}};
}  // namespace

class MultiWindows : public GuiTest {};

TEST_F(MultiWindows, TheAlignerWithoutImages) {
  // Both shared values are given something to lose first, so that finding them off and empty below
  // shows that building the window reset them.
  ModVT::AutoAdjustOn = true;
  ModVT::OriginalFilesText = "a, b";
  ModVT::WindowLeft = 1500;
  ModVT::WindowTop = 750;
  frmAlign w;
  EXPECT_EQ(w.windowTitle(), "  Vorell Tandry Image Aligner");
  // The shared position counts 15 units to a pixel: 1500 / 15 = 100 and 750 / 15 = 50.
  EXPECT_EQ(w.pos(), QPoint(100, 50));
  EXPECT_EQ(w.size(), QSize(644, 571));
  EXPECT_EQ(w.ui().Combo1->count(), 0);
  EXPECT_TRUE(w.ui().picMark->picture().isNull());
  EXPECT_FALSE(w.ui().picMark->testAttribute(Qt::WA_SetCursor));
  EXPECT_FALSE(w.ui().mnuFileSel[1]->isEnabled());
  EXPECT_FALSE(w.ui().cmdSave->isEnabled());
  EXPECT_FALSE(w.ui().cmdCancel->isEnabled());
  // Align stays enabled with no images, unlike the Combine buttons of the composite and the
  // combiner, which start disabled.
  EXPECT_TRUE(w.ui().cmdAlign->isEnabled());
  EXPECT_EQ(w.ui().cmdAlign->text(), "&Align and Resize");
  EXPECT_EQ(w.ui().cmdSave->text(), "&Save");
  EXPECT_EQ(w.ui().cmdCancel->text(), "&Undo");
  EXPECT_FALSE(ModVT::AutoAdjustOn);
  EXPECT_TRUE(ModVT::OriginalFilesText.empty());
  EXPECT_EQ(w.ui().Picture1->size(), QSize(611, 406));
  EXPECT_EQ(w.ui().Picture1->pos(), QPoint(5, 100));
  EXPECT_FALSE(w.ui().hsbHor->isVisible());
  EXPECT_FALSE(w.ui().vsbVert->isVisible());
  EXPECT_EQ(w.ui().Picture1->background(), DarkGrey());
  for (int s = 0; s < kSlotCount; ++s) EXPECT_FALSE(w.marked(s));
  EXPECT_FALSE(w.unsavedResult());
}

TEST_F(MultiWindows, TheAlignerWithThreeImagesShowsTheCurrentSlot) {
  test::OpenSlots(kThree);
  ModVT::CurrentSlot = 1;
  frmAlign w;
  w.show();
  EXPECT_EQ(Entries(w.ui().Combo1),
            (std::vector<std::string>{"first.bmp", "second.fts", "third.bmp"}));
  EXPECT_EQ(w.ui().Combo1->currentIndex(), 1);
  EXPECT_EQ(w.shownSlot(), 1);
  EXPECT_EQ(ModVT::CurrentSlot, 1);
  EXPECT_EQ(ModVT::CurrentImageName, "second.fts");
  EXPECT_EQ(w.ui().picMark->picture().size(), QSize(700, 500));
  EXPECT_EQ(w.ui().txbX->text(), "700");
  EXPECT_EQ(w.ui().txbY->text(), "500");
  EXPECT_TRUE(w.ui().mnuFileSel[1]->isEnabled());
  EXPECT_TRUE(w.ui().picMark->testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(w.ui().picMark->cursor().shape(), Qt::CrossCursor);
  EXPECT_EQ(w.ui().Picture1->background(), MenuColour());
  EXPECT_EQ(w.ui().picMark->background(), LightGrey());
  EXPECT_FALSE(w.ui().cmdSave->isEnabled());
  EXPECT_FALSE(w.suppressComboEvents());
  // 700 x 500 after an unbordered picture.
  EXPECT_TRUE(w.ui().hsbHor->isVisible());
  // The bar's range is what the viewport cannot show: 700 - 611 = 89. The page step is half the
  // viewport, 611 / 2 cut to 305, and the bar lies 4 pixels below it: 100 + 406 + 4 = 510.
  EXPECT_EQ(w.ui().hsbHor->maximum(), 89);
  EXPECT_EQ(w.ui().hsbHor->pageStep(), 305);
  EXPECT_EQ(w.ui().hsbHor->y(), 510);
  EXPECT_TRUE(w.ui().vsbVert->isVisible());
  // The same sums for the height: 500 - 406 = 94, half of 406 is 203, and 5 + 611 + 4 = 620 for
  // the left edge.
  EXPECT_EQ(w.ui().vsbVert->maximum(), 94);
  EXPECT_EQ(w.ui().vsbVert->pageStep(), 203);
  EXPECT_EQ(w.ui().vsbVert->x(), 620);
  // Just one of the two carries the border: the viewport when the picture overflows it, the
  // picture when it fits, as the last choice in this test shows.
  EXPECT_TRUE(w.ui().Picture1->border());
  EXPECT_FALSE(w.ui().picMark->border());
  // Scrolling slides the picture.
  w.ui().hsbHor->setValue(40);
  w.ui().vsbVert->setValue(7);
  EXPECT_EQ(w.ui().picMark->pos(), QPoint(-40, -7));
  // 608 x 403: the picture bordered, the viewport not, no bars.
  w.ui().Combo1->setCurrentIndex(2);
  // The handler is called by hand because setCurrentIndex does not emit the combo box's activated
  // signal; Qt keeps that for a choice made by the user.
  w.Combo1_Click();
  EXPECT_TRUE(w.ui().picMark->border());
  EXPECT_FALSE(w.ui().Picture1->border());
  EXPECT_FALSE(w.ui().hsbHor->isVisible());
  EXPECT_FALSE(w.ui().vsbVert->isVisible());
  // The offset of (-40, -7) scrolled to above must not carry over to a picture that has no bars to
  // scroll it back.
  EXPECT_EQ(w.ui().picMark->pos(), QPoint(0, 0));
}

TEST_F(MultiWindows, AlignerListChoices) {
  test::OpenSlots(kThree);
  ModVT::CurrentSlot = 0;
  frmAlign w;
  struct Case {
    // The rows run in order on one window, so each starts from the slot the row before left. The
    // value 10 matches none of the three entries and so forces a load.
    int shownBefore;  // -1: leave as it is
    int choose;
    int shownAfter;
    int current;
    QSize picture;
  } cases[] = {
      {-1, 0, 0, 0, QSize(40, 30)},    // the entry on show: only MarkActive cleared
      {-1, 2, 2, 2, QSize(608, 403)},  // another entry shows its slot
      {10, 2, 2, 2, QSize(608, 403)},  // 10 makes even the entry on show show again
      {-1, 1, 1, 1, QSize(700, 500)},
  };
  for (const Case& c : cases) {
    if (c.shownBefore >= 0) MultiProbe::ShownSlot(w) = static_cast<Integer>(c.shownBefore);
    // A picture of another size shows whether the slot was loaded again.
    w.ui().picMark->ClearPicture();
    // Worked out before the click, because the click moves shownSlot to the chosen entry and the
    // comparison would then be false in every row.
    const bool reload = c.shownBefore >= 0 || c.choose != w.shownSlot();
    // Raised before each choice, so that the row which loads nothing also proves that the handler
    // clears it.
    MultiProbe::MarkActive(w) = true;
    w.ui().Combo1->setCurrentIndex(c.choose);
    w.Combo1_Click();
    EXPECT_FALSE(w.markActive());
    EXPECT_EQ(w.shownSlot(), c.shownAfter);
    EXPECT_EQ(ModVT::CurrentSlot, c.current);
    if (reload) {
      EXPECT_EQ(w.ui().picMark->picture().size(), c.picture) << c.choose;
    } else {
      // The picture was cleared above, so one that is still null means the handler did not load
      // the slot again.
      EXPECT_TRUE(w.ui().picMark->picture().isNull()) << c.choose;
    }
  }
}

TEST_F(MultiWindows, AMarkedSlotShowsItsReadoutsAndCrossUnlessAResultIsShown) {
  test::OpenSlots(kThree);
  ModVT::CurrentSlot = 0;
  frmAlign w;
  // The mark is put on slot 2 while slot 0 is on show. Its last two numbers, 607 and 402, are the
  // last column and row of the 608 x 403 image.
  MultiProbe::Mark(w, 2, SlotMark{12, 7, 607, 402});
  // The pass without a result comes first and leaves read-outs and a cross behind, so the second
  // pass shows that they are taken away and not merely left undrawn.
  for (bool result : {false, true}) {
    w.SetUnsavedResult(result);
    w.ui().txbLum->setText("99");
    // DisplayImage is called directly here, without the list handler, so the slot on show has to
    // be set by hand to agree with it.
    MultiProbe::ShownSlot(w) = 2;
    w.DisplayImage(2);
    if (!result) {
      // Marks count from 0 and the read-outs from 1: column 12 reads 13 and row 7 reads 8.
      EXPECT_EQ(w.ui().txbXX->text(), "13");
      EXPECT_EQ(w.ui().txbYY->text(), "8");
      // Showing a marked slot leaves the brightness text alone; only the pass with a result on
      // show empties it.
      EXPECT_EQ(w.ui().txbLum->text(), "99");
      EXPECT_EQ(w.ui().picMark->overlay().size(), 2u);
    } else {
      EXPECT_TRUE(w.ui().txbXX->text().isEmpty());
      EXPECT_TRUE(w.ui().txbYY->text().isEmpty());
      EXPECT_TRUE(w.ui().txbLum->text().isEmpty());
      EXPECT_TRUE(w.ui().picMark->overlay().empty());
    }
  }
  // An unmarked slot empties the mark read-outs.
  w.SetUnsavedResult(false);
  // The pass before left this box empty, so a stale text is planted to prove that DisplayImage
  // clears it.
  w.ui().txbXX->setText("5");
  MultiProbe::ShownSlot(w) = 0;
  w.DisplayImage(0);
  EXPECT_TRUE(w.ui().txbXX->text().isEmpty());
  EXPECT_TRUE(w.ui().picMark->overlay().empty());
}

// Either menu item and either button flips the mode instead of choosing its own. From Crop (0),
// menu item 0 gives 1 and the same item again gives 0; later button 9 gives 0 and, pressed again,
// 1.
TEST_F(MultiWindows, CropAndMosaicAreOneToggle) {
  frmAlign w;
  struct Step {
    bool viaButton;
    int item;  // Mode item, or toolbar button number
    // The mode expected after the step, 0 for Crop and 1 for Mosaic. It depends on the step
    // before, so rows cannot be reordered or dropped singly.
    Integer mode;
  } steps[] = {{false, 0, 1}, {false, 0, 0}, {false, 1, 1}, {false, 1, 0},
               {true, 8, 1},  {true, 9, 0},  {true, 9, 1},  {true, 8, 0}};
  for (const Step& s : steps) {
    if (s.viaButton)
      w.ui().ToolButtons[s.item]->click();
    else
      w.ui().mnuModeSel[s.item]->trigger();
    EXPECT_EQ(w.alignMode(), s.mode);
    // All four checks are read after every step, since the menu items and buttons that were not
    // used must follow the mode as well.
    EXPECT_EQ(w.ui().mnuModeSel[0]->isChecked(), s.mode == 0);
    EXPECT_EQ(w.ui().mnuModeSel[1]->isChecked(), s.mode == 1);
    EXPECT_EQ(w.ui().ToolButtons[8]->isChecked(), s.mode == 0);
    EXPECT_EQ(w.ui().ToolButtons[9]->isChecked(), s.mode == 1);
  }
  // Auto-Adjust without images stays off and shows no dialog.
  ModVT::AutoAdjustOn = true;
  // The flag is raised just before the click because building the aligner clears it; set any
  // earlier it would prove nothing about the button.
  w.ui().ToolButtons[10]->click();
  EXPECT_FALSE(ModVT::AutoAdjustOn);
  EXPECT_FALSE(w.ui().ToolButtons[10]->isChecked());
  EXPECT_FALSE(w.ui().mnuModeSel[3]->isChecked());
}

TEST_F(MultiWindows, TheCompositeWithoutAndWithImages) {
  {
    frmColor w;
    EXPECT_EQ(w.windowTitle(), "  Vorell Tandry RGB Composite:");
    for (QComboBox* c : {w.ui().ComboR, w.ui().ComboG, w.ui().ComboB}) EXPECT_EQ(c->count(), 0);
    EXPECT_FALSE(w.ui().mnuFileSel[1]->isEnabled());
    EXPECT_FALSE(w.ui().mnuFileSel[7]->isEnabled());
    for (QPushButton* b : {w.ui().cmdCombine, w.ui().cmdSave, w.ui().cmdCancel})
      EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (QLineEdit* t : {w.ui().txbRed, w.ui().txbGreen, w.ui().txbBlue}) EXPECT_EQ(t->text(), "1.0");
    for (UpDown* u : {w.ui().udRed, w.ui().udGreen, w.ui().udBlue}) {
      // Position 20 goes with the multiplier text 1.0 checked above; the combiner pairs the same
      // position with the text 1.
      EXPECT_EQ(u->value(), 20);
      EXPECT_EQ(u->minimum(), 1);
      EXPECT_EQ(u->maximum(), 40);
    }
    EXPECT_EQ(w.ui().Picture1->size(), QSize(612, 386));
    EXPECT_EQ(w.ui().cmdCombine->text(), "&Combine");
  }
  test::OpenSlots(kThree);
  ModVT::CurrentSlot = 2;
  frmColor w;
  w.show();
  for (QComboBox* c : {w.ui().ComboR, w.ui().ComboG, w.ui().ComboB}) {
    EXPECT_EQ(Entries(c), (std::vector<std::string>{"first.bmp", "second.fts", "third.bmp"}));
    EXPECT_EQ(c->currentIndex(), 2);
  }
  // The lists show entry 2, but the remembered indexes hold 10, which matches no entry. That is
  // what makes the first choice in each list load its slot even when it is already on show.
  EXPECT_EQ(w.redIndex(), 10);
  EXPECT_EQ(w.greenIndex(), 10);
  EXPECT_EQ(w.blueIndex(), 10);
  EXPECT_EQ(w.windowTitle(), "  Vorell Tandry RGB Composite:  Displayed Image =  third.bmp");
  EXPECT_EQ(w.ui().picColor->picture().size(), QSize(608, 403));
  EXPECT_EQ(w.ui().picColor->objectName(), "picColor");
  EXPECT_TRUE(w.ui().cmdCombine->isEnabled());
  EXPECT_TRUE(w.ui().mnuFileSel[1]->isEnabled());
  EXPECT_TRUE(w.ui().mnuFileSel[7]->isEnabled());
  EXPECT_FALSE(w.ui().cmdSave->isEnabled());
  // 608 x 403 in the composite: taller than its viewport by 17.
  EXPECT_FALSE(w.ui().hsbHor->isVisible());
  EXPECT_TRUE(w.ui().vsbVert->isVisible());
  EXPECT_EQ(w.ui().vsbVert->maximum(), 403 - 386);
  // Half the viewport height, 386 / 2 = 193. The bar's left edge below is the viewport's left
  // edge, its width and a gap of 5, which makes 622.
  EXPECT_EQ(w.ui().vsbVert->pageStep(), 193);
  EXPECT_EQ(w.ui().vsbVert->x(), 5 + 612 + 5);
}

// Each list compares a choice with its own remembered index and not with the slot on show. So G
// choosing 0 loads although R has just shown slot 0, and the last B choosing 1 does nothing
// although slot 2 is on show.
TEST_F(MultiWindows, CompositeListChoices) {
  test::OpenSlots(kThree);
  ModVT::CurrentSlot = 0;
  frmColor w;
  struct Step {
    char list;
    int choose;
    bool shows;
  } steps[] = {
      {'R', 0, true},   // the first choice shows even the slot on show
      {'R', 0, false},  // then the same entry does nothing
      {'G', 0, true},   // every list has its own first choice
      {'B', 1, true},
      {'R', 2, true},
      {'B', 1, false},
  };
  for (const Step& s : steps) {
    QComboBox* list = s.list == 'R' ? w.ui().ComboR : s.list == 'G' ? w.ui().ComboG : w.ui().ComboB;
    // Emptied before each step, so that a picture found afterwards was loaded by this step's
    // handler.
    w.ui().picColor->ClearPicture();
    w.setWindowTitle("x");
    list->setCurrentIndex(s.choose);
    if (s.list == 'R') w.ComboR_Click();
    if (s.list == 'G') w.ComboG_Click();
    if (s.list == 'B') w.ComboB_Click();
    EXPECT_EQ(!w.ui().picColor->picture().isNull(), s.shows) << s.list << s.choose;
    const Integer index = s.list == 'R' ? w.redIndex() : s.list == 'G' ? w.greenIndex() : w.blueIndex();
    // Holds for the steps that show nothing too: the index already equals the repeated choice.
    EXPECT_EQ(index, s.choose);
    if (s.shows) {
      EXPECT_EQ(ModVT::CurrentSlot, s.choose);
      EXPECT_EQ(w.windowTitle().toStdString(),
                "  Vorell Tandry RGB Composite:  Displayed Image =  " + ModVT::SlotNames[s.choose]);
    }
  }
}

TEST_F(MultiWindows, TheCombinerWithoutAndWithImages) {
  {
    frmCombine w;
    EXPECT_EQ(w.windowTitle(), "  Vorell Tandry Image Combiner");
    EXPECT_EQ(w.ui().Combo1->count(), 0);
    EXPECT_EQ(w.ui().Combo2->count(), 0);
    EXPECT_FALSE(w.ui().cmdCombine->isEnabled());
    EXPECT_FALSE(w.ui().cmdSave->isEnabled());
    EXPECT_FALSE(w.ui().cmdUndo->isEnabled());
    EXPECT_FALSE(w.ui().mnuFileSel[1]->isEnabled());
    EXPECT_EQ(w.ui().Label1->text(), "Image #1");
    EXPECT_EQ(w.ui().Label2->text(), "Image #2");
    EXPECT_EQ(w.ui().Label3->text(), "Combined Image");
    EXPECT_EQ(w.ui().lblM1->text(), "Multiplier #1");
    EXPECT_EQ(w.ui().lblM2->text(), "Multiplier #2");
    EXPECT_EQ(w.ui().lblM1->objectName(), "lblM1");
    EXPECT_EQ(w.ui().lblM2->objectName(), "lblM2");
    for (const QLabel* box : {w.ui().Image1, w.ui().Image2, w.ui().Image3})
      EXPECT_EQ(box->size(), QSize(300, 225)) << box->objectName().toStdString();
    EXPECT_EQ(w.ui().Text1->text(), "1");
    EXPECT_EQ(w.ui().Text2->text(), "1");
    EXPECT_EQ(w.ui().UpDown1->value(), 20);
    EXPECT_EQ(w.ui().UpDown2->value(), 20);
    EXPECT_EQ(w.ui().frFunction->title(), " Combine Images Method ");
    const char* captions[] = {"&Add", "&Subtract #2", "A&verage", "&Darker Pixel", "&Lighter Pixel",
                              "Flat Fiel&d #2"};
    QRadioButton* options[] = {w.ui().Option1, w.ui().Option2, w.ui().Option3,
                               w.ui().Option4, w.ui().Option5, w.ui().Option6};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(options[i]->text(), captions[i]);
      // No method is chosen to begin with, which goes with the empty method key below.
      EXPECT_FALSE(options[i]->isChecked());
    }
    EXPECT_TRUE(w.ui().cmdCombine->isDefault());
    EXPECT_EQ(w.ui().cmdSave->toolTip(), "Save to a file");
    EXPECT_EQ(w.combineMode(), 0);
    EXPECT_TRUE(w.methodKey().empty());
  }
  test::OpenSlots({{640, 480, "wide.bmp"}, {300, 400, "tall.bmp"}, {200, 100, "small.bmp"}});
  ModVT::CurrentSlot = 1;
  frmCombine w;
  EXPECT_EQ(Entries(w.ui().Combo1), (std::vector<std::string>{"wide.bmp", "tall.bmp", "small.bmp"}));
  EXPECT_EQ(w.ui().Combo1->currentIndex(), 1);
  EXPECT_EQ(w.ui().Combo2->currentIndex(), 1);
  // Unlike the composite's indexes, these start at the slot already loaded, so choosing that entry
  // again does nothing from the outset.
  EXPECT_EQ(w.selected1(), 1);
  EXPECT_EQ(w.selected2(), 1);
  EXPECT_EQ(ModVT::CurrentSlot, 1);
  EXPECT_EQ(w.ui().Label1->text(), "Image #1: tall.bmp");
  EXPECT_EQ(w.ui().Label2->text(), "Image #2: tall.bmp");
  // One leading space here, where the title without images and the composite's titles have two.
  // The comparison is exact, so the difference counts.
  EXPECT_EQ(w.windowTitle(), " Vorell Tandry Image Combiner: Displayed Image = tall.bmp");
  EXPECT_FALSE(w.ui().Image1->pixmap().isNull());
  EXPECT_FALSE(w.ui().Image2->pixmap().isNull());
  EXPECT_TRUE(w.ui().cmdCombine->isEnabled());
  EXPECT_TRUE(w.ui().mnuFileSel[1]->isEnabled());
  EXPECT_FALSE(w.ui().cmdSave->isEnabled());
  EXPECT_FALSE(w.ui().cmdUndo->isEnabled());
}

TEST_F(MultiWindows, CombinerPreviewsFitAndFollowTheListUsedLast) {
  test::OpenSlots({{640, 480, "wide.bmp"},
                   {300, 400, "tall.bmp"},
                   {200, 100, "small.bmp"},
                   {100, 200, "narrow.bmp"},
                   {1000, 240, "band.bmp"},
                   {1, 2000, "thread.bmp"}});
  // Both lists start on slot 0, so the first step picks an entry that is already loaded and checks
  // the fit made while the window was built.
  ModVT::CurrentSlot = 0;
  frmCombine w;
  // The size given is the box's outer size, border included; a picture at
  // its own size lies inside the border.
  struct Step {
    int list;
    int choose;
    // Within 300 x 225 the proportions are kept. 1000 x 240 becomes 300 wide and 240 * 300 / 1000
    // = 72 high; 300 x 400 becomes 225 high and 168.75 wide, cut to 168. 200 x 100 fits as it is
    // and gains a border pixel on each side: 202 x 102. The 1 x 2000 thread keeps one pixel inside
    // its border, so 3 wide.
    QSize box;  // outer size
    // Whether the label scales its pixmap: true for a picture too large for the box, false for one
    // shown at its own size.
    bool stretch;
  } steps[] = {{1, 0, {300, 224}, true}, {2, 1, {168, 225}, true}, {1, 2, {202, 102}, false},
               {2, 3, {102, 202}, false}, {1, 4, {300, 72}, true},  {2, 5, {3, 225}, true},
               {2, 0, {300, 224}, true}};
  // Every step uses the same window, so a box shrunk by one picture must grow for the next: Image2
  // goes from 3 x 225 back to 300 x 224. The fit has to start from the full box and not from the
  // size the last picture left.
  for (const Step& s : steps) {
    QComboBox* list = s.list == 1 ? w.ui().Combo1 : w.ui().Combo2;
    QLabel* box = s.list == 1 ? w.ui().Image1 : w.ui().Image2;
    // Read before the choice, to check that a box changes size from its top left corner and does
    // not move.
    const QPoint corner = box->pos();
    list->setCurrentIndex(s.choose);
    if (s.list == 1)
      w.Combo1_Click();
    else
      w.Combo2_Click();
    EXPECT_EQ(box->size(), s.box) << s.choose;
    EXPECT_EQ(box->contentsRect().size(), s.box - QSize(2, 2)) << s.choose;
    EXPECT_EQ(box->hasScaledContents(), s.stretch) << s.choose;
    EXPECT_EQ(box->pos(), corner);
    // The shared slot and image name follow whichever list was used last, while selected1 and
    // selected2 each keep their own list's choice.
    EXPECT_EQ(ModVT::CurrentSlot, s.choose);
    EXPECT_EQ(ModVT::CurrentImageName, ModVT::SlotNames[s.choose]);
    EXPECT_EQ((s.list == 1 ? w.selected1() : w.selected2()), s.choose);
    EXPECT_EQ((s.list == 1 ? w.ui().Label1 : w.ui().Label2)->text().toStdString(),
              std::string(s.list == 1 ? "Image #1: " : "Image #2: ") + ModVT::SlotNames[s.choose]);
    EXPECT_EQ(w.windowTitle().toStdString(),
              " Vorell Tandry Image Combiner: Displayed Image = " + ModVT::SlotNames[s.choose]);
  }
  // The entry already loaded does nothing.
  w.ui().Image1->clear();
  w.ui().Combo1->setCurrentIndex(4);
  w.Combo1_Click();
  EXPECT_TRUE(w.ui().Image1->pixmap().isNull());
  // List 1 last loaded entry 4, but the last step was list 2 choosing 0. The ignored choice must
  // leave the shared slot there and not move it to 4.
  EXPECT_EQ(ModVT::CurrentSlot, 0);
}

TEST_F(MultiWindows, CombinerModeToggles) {
  frmCombine w;
  // The rule of the aligner's Crop and Mosaic: all four controls flip one mode. Button 10 pressed
  // twice gives 1 and then 0, and menu item 0 gives 1 from there after item 1 has gone there and
  // back.
  struct Step {
    bool viaButton;
    int item;
    Integer mode;
  } steps[] = {{true, 10, 1}, {true, 10, 0}, {false, 1, 1}, {false, 1, 0},
               {false, 0, 1}, {true, 11, 0}, {true, 11, 1}};
  for (const Step& s : steps) {
    if (s.viaButton)
      w.ui().ToolButtons[s.item]->click();
    else
      w.ui().mnuConfSel[s.item]->trigger();
    EXPECT_EQ(w.combineMode(), s.mode);
    EXPECT_EQ(w.ui().mnuConfSel[0]->isChecked(), s.mode == 0);
    EXPECT_EQ(w.ui().mnuConfSel[1]->isChecked(), s.mode == 1);
    EXPECT_EQ(w.ui().ToolButtons[10]->isChecked(), s.mode == 0);
    EXPECT_EQ(w.ui().ToolButtons[11]->isChecked(), s.mode == 1);
  }
}

TEST_F(MultiWindows, NamesAreShownAsPlainText) {
  test::OpenSlots({{40, 30, "<b>bold</b>.bmp"}, {30, 20, "a&amp;b.bmp"}});
  ModVT::CurrentSlot = 0;
  frmCombine w;
  EXPECT_EQ(w.ui().Label1->text(), "Image #1: <b>bold</b>.bmp");
  // text() returns the raw string whatever the format is, so the format itself has to be checked.
  // By default a QLabel guesses, and would draw a name holding tags as rich text.
  EXPECT_EQ(w.ui().Label1->textFormat(), Qt::PlainText);
  EXPECT_EQ(w.ui().Label2->textFormat(), Qt::PlainText);
  w.ui().Combo2->setCurrentIndex(1);
  w.Combo2_Click();
  EXPECT_EQ(w.ui().Label2->text(), "Image #2: a&amp;b.bmp");
  // The choice in Combo2 moved the shared slot to 1. It is set back so that the composite opens on
  // the name with the tags.
  ModVT::CurrentSlot = 0;
  frmColor c;
  EXPECT_EQ(c.windowTitle(), "  Vorell Tandry RGB Composite:  Displayed Image =  <b>bold</b>.bmp");
  EXPECT_EQ(c.ui().ComboR->itemText(0), "<b>bold</b>.bmp");
}

TEST_F(MultiWindows, AnUnreadableSlotFileShowsNothing) {
  test::OpenSlots({{640, 480, "good.bmp"}, {50, 40, "lost.bmp"}});
  ModVT::CurrentSlot = 0;
  frmAlign a;
  frmColor c;
  frmCombine m;
  // Each view must hold a picture first; otherwise an empty one later would not show that the
  // failed load cleared it.
  ASSERT_FALSE(a.ui().picMark->picture().isNull());
  ASSERT_FALSE(c.ui().picColor->picture().isNull());
  ASSERT_FALSE(m.ui().Image1->pixmap().isNull());
  // Truncated: the header claims more pixels than the file holds.
  auto bytes = test::ReadBytes(SlotFilePath(1));
  // At a byte a pixel, 40 rows of at least 50 bytes need 2000 bytes or more, so 1100 cannot hold
  // them, whatever the header takes.
  bytes.resize(1100);
  test::WriteBytes(SlotFilePath(1), bytes);
  a.ui().Combo1->setCurrentIndex(1);
  a.Combo1_Click();
  EXPECT_TRUE(a.ui().picMark->picture().isNull());
  for (QLineEdit* t : {a.ui().txbX, a.ui().txbY, a.ui().txbXX, a.ui().txbYY, a.ui().txbLum})
    EXPECT_TRUE(t->text().isEmpty()) << t->objectName().toStdString();
  EXPECT_FALSE(a.ui().hsbHor->isVisible());
  c.ui().ComboG->setCurrentIndex(1);
  c.ComboG_Click();
  EXPECT_TRUE(c.ui().picColor->picture().isNull());
  m.ui().Combo1->setCurrentIndex(1);
  m.Combo1_Click();
  EXPECT_TRUE(m.ui().Image1->pixmap().isNull());
  // A missing file alike.
  ASSERT_TRUE(DeleteFile(SlotFilePath(1)));
  // List 2 still has entry 0 loaded, so this choice is a new one and really tries to read the
  // deleted file.
  m.ui().Combo2->setCurrentIndex(1);
  m.Combo2_Click();
  EXPECT_TRUE(m.ui().Image2->pixmap().isNull());
  // Each empty view is told: the aligner, the composite and both previews.
  ASSERT_EQ(ui.messages.size(), 4u);
  for (const auto& msg : ui.messages) {
    // The truncated file and the missing one are reported alike, with the same caption and the
    // slot's file named in the text.
    EXPECT_EQ(msg.caption, "FILE OPEN ERROR");
    EXPECT_NE(msg.text.find(SlotFilePath(1)), std::string::npos) << msg.text;
    EXPECT_NE(msg.text.find("cannot be shown"), std::string::npos) << msg.text;
  }
}

TEST_F(MultiWindows, TheCommonDialogKeepsItsDefaultExtension) {
  frmAlign w;
  ui.openResults.push_back({});
  ui.saveResults.push_back({});
  ui.saveResults.push_back({});
  platform::FileDialogRequest open;
  open.defaultExt = "FIT";
  w.CMDialog1().ShowOpen(open);
  // This request names no extension, so it takes the FIT left by the open dialog: opening and
  // saving share one remembered value.
  w.CMDialog1().ShowSave({});
  platform::FileDialogRequest mosaic;
  mosaic.defaultExt = "fts";
  w.CMDialog1().ShowSave(mosaic);
  platform::FileDialogRequest after;
  // Empty again, and it now gets fts: a request that names an extension replaces the remembered
  // one, and one that names none leaves it.
  w.CMDialog1().ShowSave(after);
  ASSERT_EQ(ui.openRequests.size(), 1u);
  ASSERT_EQ(ui.saveRequests.size(), 3u);
  EXPECT_EQ(ui.openRequests[0].defaultExt, "FIT");
  EXPECT_EQ(ui.saveRequests[0].defaultExt, "FIT");
  EXPECT_EQ(ui.saveRequests[1].defaultExt, "fts");
  EXPECT_EQ(ui.saveRequests[2].defaultExt, "fts");
  // Each window has its own.
  frmCombine m;
  EXPECT_TRUE(m.CMDialog1().defaultExt().empty());
}

namespace {
// Renders the page at 96 dots an inch, so that a page pixel equals a screen pixel. With
// -singlefile the tool adds no page number to the output name, hence page.png. A failed run gives
// a null image, which the caller must check.
QImage RenderPdf(const std::string& pdf, const test::TempDir& dir) {
  std::string cmd = "pdftoppm -r 96 -png -singlefile '" + pdf + "' '" + dir.File("page") + "'";
  if (std::system(cmd.c_str()) != 0) return QImage();
  return QImage(QString::fromStdString(dir.File("page.png")));
}
}  // namespace

TEST_F(MultiWindows, TheCompositePrintsItsPicture) {
  ASSERT_EQ(std::system("command -v pdftoppm >/dev/null 2>&1"), 0) << "poppler-utils is needed";
  test::TempDir out;
  const std::string pdf = out.File("print.pdf");
  // A 3 x 4 inch page without margins: 288 x 384 screen pixels.
  ui.printerScript = [&](QPrinter& p) {
    // The script takes the place of the user in the printer dialog: it sets up the printer, and
    // returning true accepts.
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(pdf));
    p.setPageSize(QPageSize(QSizeF(3, 4), QPageSize::Inch, "test"));
    p.setPageMargins(QMarginsF(0, 0, 0, 0));
    return true;
  };
  // A 60 x 40 slot: black left half, white right half.
  const int w = 60, h = 40;
  const int64_t stride = RowStrideOf(w);
  // Everything starts white, any row padding included, and the loop below blackens columns 0 to
  // 29. All rows are alike, so the order in which the bitmap stores them does not matter.
  std::vector<uint8_t> px(static_cast<size_t>(stride * h), 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w / 2; ++x) px[y * stride + x] = 0;
  ASSERT_TRUE(WriteWorkingBitmap(SlotFilePath(0), DataFilePath("gr_8.bm_"),
                                 StandardFields(w, h, static_cast<uint32_t>(px.size())), px.data(),
                                 px.size()));
  // The slot's name, the count and the current slot are set by hand because the file was written
  // here with its own pixels; the window made next reads them.
  ModVT::SlotNames[0] = "half.bmp";
  ModVT::OpenImageCount = 1;
  ModVT::CurrentSlot = 0;
  frmColor c;
  c.mnuFileSel_Click(7);
  EXPECT_EQ(ui.printerDialogs, 1);
  const QImage page = RenderPdf(pdf, out);
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(page.size(), QSize(288, 384));
  // The box around the dark pixels starts inside out, so the first one found sets all four edges.
  // A blank page leaves x1 - x0 + 1 at -288, and the checks below fail.
  int x0 = page.width(), y0 = page.height(), x1 = -1, y1 = -1;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (qGray(page.pixel(x, y)) < 100) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  // The black half at 1:1, the picture centred on the page.
  EXPECT_NEAR(x1 - x0 + 1, w / 2, 1);
  EXPECT_NEAR(y1 - y0 + 1, h, 1);
  // The black half is the left one, so its left edge is the picture's own: (288 - 60) / 2 = 114
  // across and (384 - 40) / 2 = 172 down. One pixel either way is allowed for rendering.
  EXPECT_NEAR(x0, (288 - w) / 2, 1);
  EXPECT_NEAR(y0, (384 - h) / 2, 1);
  EXPECT_FALSE(ModVT::PrintScaled);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);

  // Cancel prints nothing and shows nothing.
  ASSERT_TRUE(DeleteFile(pdf));
  // Without a script the dialog counts as cancelled.
  ui.printerScript = nullptr;
  c.mnuFileSel_Click(7);
  EXPECT_EQ(ui.printerDialogs, 2);
  EXPECT_FALSE(FileExists(pdf));
  EXPECT_TRUE(ui.messages.empty());
  // Without images Print does nothing at all.
  ModVT::OpenImageCount = 0;
  frmColor empty;
  empty.mnuFileSel_Click(7);
  // The count is still 2, so the dialog did not even open. The handler is called directly, past
  // the menu item that is disabled without images, and has to refuse by itself.
  EXPECT_EQ(ui.printerDialogs, 2);
}

// A refused multiplier entry leaves the focus in its box; the window's menu
// shortcuts still run their items there instead of being the box's select
// all, copy and cut.
TEST_F(MultiWindows, MenuShortcutsRunTheirItemsFromAMultiplierBox) {
  struct Case {
    const char* window;
    const char* box;
    // Each key means something to a focused line edit: Ctrl+A selects all, Ctrl+C copies and
    // Shift+Delete cuts. Qt offers such a key to the box before it runs a shortcut, so the menu
    // item runs only if the box is kept from claiming it.
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* target;  // the window switched to, or nullptr for Close File
  } cases[] = {
      {"frmCombine", "Text1", Qt::Key_A, Qt::ControlModifier, "frmAlign"},
      {"frmCombine", "Text2", Qt::Key_Delete, Qt::ShiftModifier, nullptr},
      {"frmColor", "txbRed", Qt::Key_A, Qt::ControlModifier, "frmAlign"},
      {"frmColor", "txbGreen", Qt::Key_C, Qt::ControlModifier, "frmCombine"},
      {"frmColor", "txbBlue", Qt::Key_Delete, Qt::ShiftModifier, nullptr},
  };
  std::map<std::string, int> made;
  // Guarded pointers, which turn null if a target is destroyed before the test ends, so the final
  // delete cannot free it twice.
  std::vector<QPointer<QWidget>> targets;
  for (const char* n : {"frmAlign", "frmCombine"})
    SetWindowFactory(n, [&made, &targets, n] {
      // Plain widgets stand in for the real windows, and counting the calls is enough to show
      // which switch ran. The lambda refers to the test's own map and vector, so it must not stay
      // registered after the test.
      ++made[n];
      targets.emplace_back(new QWidget);
      return targets.back().data();
    });
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + " " + c.box);
    made.clear();
    test::OpenSlots({{12, 8, "one.bmp"}, {12, 8, "two.bmp"}});
    // Guarded as well, because leaving the window by a switch may delete it; the check below
    // accepts either a deleted or a hidden window.
    QPointer<QMainWindow> w = std::string(c.window) == "frmColor" ? static_cast<QMainWindow*>(new frmColor)
                                                                  : static_cast<QMainWindow*>(new frmCombine);
    w->show();
    w->activateWindow();
    // Qt runs a window's shortcuts only while that window is active, so the key must not be sent
    // before then.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    auto* box = w->findChild<QLineEdit*>(c.box);
    ASSERT_NE(box, nullptr);
    const QString text = box->text();
    box->setFocus();
    ASSERT_TRUE(box->hasFocus());
    // With the whole text selected, a Shift+Delete taken by the box would empty it, which the
    // later comparison with the saved text would reveal.
    box->selectAll();
    QTest::keyClick(box, c.key, c.modifiers);
    test::Settle();
    if (c.target) {
      EXPECT_EQ(made[c.target], 1);
      EXPECT_TRUE(w.isNull() || !w->isVisible()) << "the window is left";
    } else {
      // Two images were opened, so closing one leaves one, and the window itself must survive with
      // its box untouched.
      EXPECT_EQ(ModVT::OpenImageCount, 1) << "File > Close ran";
      ASSERT_FALSE(w.isNull());
      EXPECT_EQ(box->text(), text) << "the box's text is not cut";
      w->close();
    }
    test::Settle();
  }
  // Takes away the factories before the locals they refer to go out of scope.
  for (const char* n : {"frmAlign", "frmCombine"}) SetWindowFactory(n, nullptr);
  for (const QPointer<QWidget>& t : targets) delete t.data();
}
