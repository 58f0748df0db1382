// Closing images: the slot store's close among n entries, and File > Close
// with the closers of the aligner, the composite and the combiner.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/picture_box.h"
#include "core/slot_close.h"
#include "formats/file_io.h"
#include "gui/multi_open_support.h"
#include "gui/multi_probe.h"
#include "gui/multi_support.h"

using namespace vt;
using vt::test::GuiTest;

namespace {
// The slot whose working bitmap is w pixels wide: the slots differ in width.
int WidthOfSlotFile(int n) {
  const std::vector<uint8_t> b = test::ReadBytes(SlotFilePath(n));
  // A file too short to hold the width field, which ends at byte 22, gives -1, a value no slot's
  // width can equal.
  if (b.size() < 22) return -1;
  // The width is stored low byte first from byte 18. Its two low bytes are enough for the small
  // widths used here: 12 is stored as 12, 0.
  return b[18] | (b[19] << 8);
}
// Specs for the first count slots, at most the ten names listed. Slot i is 10 + i pixels wide, so
// the width found in a slot file tells which image it held before a close: a width of 13 means the
// image began in slot 3.
std::vector<test::SlotSpec> Slots(int count) {
  static const char* names[] = {"a.fts", "b.bmp", "c.FIT", "d.bmp", "e.fts",
                                "f.bmp", "g.Fts", "h.bmp", "i.fit", "j.bmp"};
  std::vector<test::SlotSpec> out;
  for (int i = 0; i < count; ++i) out.push_back({10 + i, 6, names[i]});
  return out;
}
}  // namespace

class MultiClose : public GuiTest {};

// Each slot is tagged in its name, its file's width, its header line and its data width, so
// anything kept per slot that fails to move with the others shows up as a mismatch.
TEST_F(MultiClose, CloseSlotAmongMovesTheLaterSlotsDown) {
  struct Case {
    int s;
    int entries;
  };
  // The cases close the first, a middle and the last entry. With the last one closed nothing
  // moves, and only the clearing of that entry is left to check.
  const Case cases[] = {{0, 3}, {2, 3}, {3, 10}, {1, 5}, {4, 5}, {9, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s << " of " << c.entries);
    const std::vector<test::SlotSpec> specs = Slots(c.entries);
    test::OpenSlots(specs);
    for (int i = 0; i < c.entries; ++i) {
      ModVT::SlotHeaders[static_cast<size_t>(i)] = {std::string("H") + std::to_string(i)};
      // The width i + 1 is never zero, so the Empty() check on the vacated entry can only pass if
      // the close cleared it.
      ModVT::SlotData[static_cast<size_t>(i)].Resize(i + 1, 1);
    }
    CloseSlotAmong(c.s, c.entries);
    for (int i = 0; i < c.entries - 1; ++i) {
      // The index the image had before the close. With slot 3 of 10 closed, entry 2 still holds
      // image 2, and entry 3 now holds image 4.
      const int from = i < c.s ? i : i + 1;
      EXPECT_EQ(ModVT::SlotNames[static_cast<size_t>(i)], specs[static_cast<size_t>(from)].name);
      EXPECT_EQ(WidthOfSlotFile(i), specs[static_cast<size_t>(from)].w);
      EXPECT_EQ(ModVT::SlotHeaders[static_cast<size_t>(i)],
                (std::vector<std::string>{"H" + std::to_string(from)}));
      EXPECT_EQ(ModVT::SlotData[static_cast<size_t>(i)].width, from + 1);
    }
    // The vacated last entry must be reset in every store, or the next image put there would start
    // with the old one's leftovers.
    const size_t last = static_cast<size_t>(c.entries - 1);
    EXPECT_FALSE(FileExists(SlotFilePath(c.entries - 1)));
    EXPECT_TRUE(ModVT::SlotNames[last].empty());
    EXPECT_EQ(ModVT::SlotPixelType[last], 0);
    EXPECT_EQ(ModVT::SlotFileSizes[last], "0");
    EXPECT_TRUE(ModVT::SlotHeaders[last].empty());
    EXPECT_TRUE(ModVT::SlotData[last].Empty());
    for (int i = 0; i < kSlotCount; ++i) DeleteFile(SlotFilePath(i));
  }
}

TEST_F(MultiClose, TheAlignersMarksMoveWithTheirSlots) {
  struct Case {
    int open;
    int close;
    std::vector<int> marked;
  };
  // The marks on 1, 5 and 9 must end on 1, 4 and 8 once slot 3 closes. In the third case the
  // closed slot is itself marked, so its mark must vanish while the one on slot 0 stays.
  const Case cases[] = {{3, 0, {2}}, {10, 3, {1, 5, 9}}, {3, 2, {0, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.close << " of " << c.open);
    test::OpenSlots(Slots(c.open));
    // Close acts on the current slot, so it is chosen before the window is built.
    ModVT::CurrentSlot = static_cast<Integer>(c.close);
    frmAlign w;
    w.show();
    std::vector<bool> was(static_cast<size_t>(c.open), false);
    for (int m : c.marked) {
      // The mark's x is m + 1, different for each slot and never 0, so a moved mark can be traced
      // to its slot and a cleared one told apart.
      MultiProbe::Mark(w, m, SlotMark{static_cast<Integer>(m + 1), static_cast<Integer>(m + 2),
                                      static_cast<Integer>(9 + m), 5});
      was[static_cast<size_t>(m)] = true;
    }
    // Set by hand so that the later check for false proves the close ended the active mark.
    MultiProbe::MarkActive(w) = true;
    w.mnuFileSel_Click(1);
    ASSERT_EQ(ModVT::OpenImageCount, c.open - 1);
    for (int i = 0; i < c.open - 1; ++i) {
      const int from = i < c.close ? i : i + 1;
      EXPECT_EQ(w.marked(i), was[static_cast<size_t>(from)]) << i;
      if (was[static_cast<size_t>(from)]) {
        EXPECT_EQ(w.marks(i).x, from + 1) << i;
      }
    }
    EXPECT_FALSE(w.marked(c.open - 1));
    EXPECT_EQ(w.marks(c.open - 1).x, 0);
    EXPECT_EQ(w.marks(c.open - 1).lastColumn, 0);
    EXPECT_FALSE(w.markActive());
    // The new last slot is shown, with its read-outs when it is marked.
    EXPECT_EQ(w.shownSlot(), c.open - 2);
    EXPECT_EQ(ModVT::CurrentSlot, c.open - 2);
    EXPECT_EQ(w.ui().Combo1->currentIndex(), c.open - 2);
    EXPECT_EQ(w.ui().Combo1->count(), c.open - 1);
    EXPECT_EQ(w.ui().picMark->picture().width(), WidthOfSlotFile(c.open - 2));
    // The old index of the image that is now last. Closing 0 of 3 gives 2, since that image moved
    // down to 1; closing 2 of 3 gives 1, which never moved.
    const int lastFrom = c.open - 2 < c.close ? c.open - 2 : c.open - 1;
    if (was[static_cast<size_t>(lastFrom)]) {
      // The read-out counts from 1 while the mark counts from 0: the image from slot 2 has x = 3
      // and shows 4.
      EXPECT_EQ(w.ui().txbXX->text(), QString::number(lastFrom + 2));
    } else {
      EXPECT_TRUE(w.ui().txbXX->text().isEmpty());
    }
    EXPECT_FALSE(w.ui().cmdSave->isEnabled());
    w.close();
    for (int i = 0; i < kSlotCount; ++i) DeleteFile(SlotFilePath(i));
  }
}

// The windows differ in what they leave behind: the aligner and the combiner set the current slot
// to -1, while the composite keeps it at 0.
TEST_F(MultiClose, ClosingTheOnlyImageEmptiesEachWindow) {
  {
    test::OpenSlots({{12, 8, "only.bmp"}});
    frmAlign w;
    w.show();
    w.mnuFileSel_Click(1);
    EXPECT_EQ(ModVT::OpenImageCount, 0);
    EXPECT_EQ(w.shownSlot(), -1);
    EXPECT_EQ(ModVT::CurrentSlot, -1);
    EXPECT_EQ(w.ui().Combo1->count(), 0);
    EXPECT_EQ(w.ui().Picture1->background(), DarkGrey());
    EXPECT_TRUE(w.ui().picMark->picture().isNull());
    EXPECT_TRUE(w.ui().txbX->text().isEmpty());
    EXPECT_FALSE(w.ui().mnuFileSel[1]->isEnabled());
    EXPECT_FALSE(FileExists(SlotFilePath(0)));
    w.close();
  }
  // The composite leaves the current slot and its three indexes as they
  // were: as built (the indexes at 10), and after a choice in one list.
  for (bool chosen : {false, true}) {
    SCOPED_TRACE(chosen ? "after a choice in the green list" : "as built");
    test::OpenSlots({{12, 8, "only.bmp"}});
    frmColor w;
    w.show();
    if (chosen) {
      w.ui().ComboG->setCurrentIndex(0);
      // The handler is called directly because setting an index the list already has signals no
      // change.
      w.ComboG_Click();
    }
    const Integer green = chosen ? 0 : 10;
    ASSERT_EQ(w.greenIndex(), green);
    w.mnuFileSel_Click(1);
    EXPECT_EQ(ModVT::OpenImageCount, 0);
    EXPECT_EQ(ModVT::CurrentSlot, 0);
    EXPECT_EQ(w.closeIndex(), 0);
    EXPECT_EQ(w.redIndex(), 10);
    EXPECT_EQ(w.greenIndex(), green);
    EXPECT_EQ(w.blueIndex(), 10);
    EXPECT_EQ(w.windowTitle(), "  Vorell Tandry RGB Composite:");
    EXPECT_FALSE(w.ui().mnuFileSel[1]->isEnabled());
    EXPECT_FALSE(w.ui().mnuFileSel[7]->isEnabled());
    EXPECT_TRUE(w.ui().picColor->picture().isNull());
    for (const QComboBox* list : {w.ui().ComboR, w.ui().ComboG, w.ui().ComboB}) {
      EXPECT_EQ(list->count(), 0);
      EXPECT_EQ(list->currentIndex(), -1);
    }
    EXPECT_FALSE(FileExists(SlotFilePath(0)));
    w.close();
  }
  {
    test::OpenSlots({{12, 8, "only.bmp"}});
    frmCombine w;
    w.show();
    // Moved away from 300 x 225 first, so the size check after the close shows that it was
    // restored.
    w.ui().Image3->resize(100, 90);
    w.mnuFileSel_Click(1);
    EXPECT_EQ(ModVT::OpenImageCount, 0);
    EXPECT_EQ(ModVT::CurrentSlot, -1);
    EXPECT_EQ(w.ui().Label1->text(), "Image #1");
    EXPECT_EQ(w.ui().Label2->text(), "Image #2");
    EXPECT_EQ(w.ui().Image3->size(), QSize(300, 225));
    EXPECT_FALSE(w.ui().mnuFileSel[1]->isEnabled());
    EXPECT_EQ(w.ui().Combo1->count(), 0);
    w.close();
  }
}

TEST_F(MultiClose, TheCompositeAndTheCombinerShowTheNewLastSlot) {
  {
    test::OpenSlots(Slots(3));
    ModVT::CurrentSlot = 0;
    frmColor w;
    w.show();
    w.mnuFileSel_Click(1);
    EXPECT_EQ(w.closeIndex(), 0);
    EXPECT_EQ(w.redIndex(), 1);
    EXPECT_EQ(w.greenIndex(), 1);
    EXPECT_EQ(w.blueIndex(), 1);
    EXPECT_EQ(w.ui().ComboG->currentIndex(), 1);
    EXPECT_EQ(test::ListEntries(w.ui().ComboB), (std::vector<std::string>{"b.bmp", "c.FIT"}));
    // c.FIT was built as slot 2, hence 10 + 2 pixels wide; slot 1's former image would give 11.
    EXPECT_EQ(w.ui().picColor->picture().width(), 12);
    EXPECT_EQ(w.windowTitle(), "  Vorell Tandry RGB Composite:  Displayed Image =  c.FIT");
    w.close();
  }
  {
    test::OpenSlots(Slots(3));
    ModVT::CurrentSlot = 1;
    frmCombine w;
    w.show();
    w.mnuFileSel_Click(1);
    EXPECT_EQ(w.selected1(), 1);
    EXPECT_EQ(w.selected2(), 1);
    // The number is the same as before the close, but slot 1 now holds c.FIT, moved down from slot
    // 2.
    EXPECT_EQ(ModVT::CurrentSlot, 1);
    EXPECT_EQ(w.ui().Label1->text(), "Image #1: c.FIT");
    EXPECT_EQ(w.ui().Label2->text(), "Image #2: c.FIT");
    EXPECT_EQ(test::ListEntries(w.ui().Combo2), (std::vector<std::string>{"a.fts", "c.FIT"}));
    w.close();
  }
}

TEST_F(MultiClose, TheStackersCloserMovesTheCombinedImageDown) {
  struct Case {
    std::vector<int> sources;  // the higher first
    int combinedEndsAt;
  };
  // Each source closed below the combined image lowers it by one: from slot 4 it goes to 3 and
  // then 2 for two sources, and to 3 for one.
  const Case cases[] = {{{3, 1}, 2}, {{2}, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.combinedEndsAt);
    std::vector<test::SlotSpec> specs = Slots(4);
    specs.push_back({40, 6, "stack.fts"});
    test::OpenSlots(specs);
    // Five slots are filled but only four count as open, which leaves the combined image just past
    // the open ones, where a close that stops at the open count would miss it.
    ModVT::OpenImageCount = 4;
    ModVT::CurrentSlot = 0;
    frmCombine w;
    w.show();
    // The combined image's entry after the open slots, as the save adds it.
    for (QComboBox* list : {w.ui().Combo1, w.ui().Combo2}) list->addItem("stack.fts");
    // Going from the higher source to the lower keeps the remaining number valid: closing 1 first
    // would move the image in slot 3 down to 2.
    for (int s : c.sources) {
      ModVT::CurrentSlot = static_cast<Integer>(s);
      w.ImageCloserStackMode();
    }
    EXPECT_EQ(ModVT::OpenImageCount, 4 - static_cast<int>(c.sources.size()));
    EXPECT_EQ(ModVT::SlotNames[static_cast<size_t>(c.combinedEndsAt)], "stack.fts");
    EXPECT_EQ(WidthOfSlotFile(c.combinedEndsAt), 40);
    EXPECT_FALSE(FileExists(SlotFilePath(c.combinedEndsAt + 1)));
    for (QComboBox* list : {w.ui().Combo1, w.ui().Combo2}) {
      ASSERT_EQ(list->count(), c.combinedEndsAt + 1);
      EXPECT_EQ(list->itemText(c.combinedEndsAt), "stack.fts");
    }
    w.close();
    for (int i = 0; i < kSlotCount; ++i) DeleteFile(SlotFilePath(i));
  }
}
