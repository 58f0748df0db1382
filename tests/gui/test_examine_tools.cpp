// The image processor's Tools menu and its toggled effects, driven through
// the menu, the toolbar and the handler.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <random>

#include "formats/effect_files.h"
#include "gui/examine_tools_support.h"

using namespace vt;
using namespace vt::test;

namespace {

// A non-square image with distinct values and non-zero row padding (as a
// committed negative leaves it), so a wrong orientation or a lost padding
// rule shows.
RefBlock Sample() {
  return MakeBlock(7, 5, [](int x, int y) { return static_cast<uint8_t>(17 + 31 * x + 53 * y); }, 77);
}

// The three ways to choose a Tools item.
enum class Road { Handler, Menu, Toolbar };

class ExamineTools : public ExamineToolsTest {
 protected:
  void Choose(int item, Road road) {
    const char* key = nullptr;
    for (const Toggle& t : Toggles())
      if (t.item == item) key = t.key;
    switch (road) {
      case Road::Handler: w->mnuToolSel_Click(item); break;
      case Road::Menu: w->ui().mnuToolSel[item]->trigger(); break;
      case Road::Toolbar: QTest::mouseClick(w->ButtonByKey(key), Qt::LeftButton); break;
    }
  }
  // The state a toggle must leave: item on (0: none) and its effect of the
  // slot's image on show.
  void ExpectShowing(int item) {
    ExpectToggles(*w, item);
    ExpectViewMatchesBlock(*w);
    EXPECT_EQ(StateBlock(), RefEffect(item, slot));
    EXPECT_EQ(w->magnification(), 1);
    EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
    EXPECT_TRUE(SlotFileUnchanged());
    if (item == 0) {
      EXPECT_FALSE(FileExists(Dummy()));
    } else {
      // The effect file holds what is shown, in the working-bitmap layout.
      RefBlock d = ReadBlockFile(Dummy());
      EXPECT_EQ(d, StateBlock());
      EXPECT_EQ(FileLength(Dummy()), 1078 + ModVT::PixelDataSize);
    }
  }
};

TEST_F(ExamineTools, ARandomSequenceOfTogglesNeverTouchesTheSlotFile) {
  OpenWith(Sample());
  std::mt19937 rng(20240611);
  const int items[] = {4, 5, 6, 7, 13, 14, 15, 16};
  int on = 0;
  for (int step = 0; step < 60; ++step) {
    const int item = items[rng() % 8];
    const Road road = static_cast<Road>(rng() % 3);
    SCOPED_TRACE(testing::Message() << "step " << step << ", item " << item << ", road "
                                    << static_cast<int>(road));
    Choose(item, road);
    on = on == item ? 0 : item;
    ExpectShowing(on);
    if (HasFailure()) break;
  }
  EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
}

TEST_F(ExamineTools, ASecondEffectIsComputedFromTheSlotNotFromTheFirst) {
  struct Case {
    int first, second;
  } cases[] = {{6, 4}, {15, 16}, {13, 6}, {7, 5}, {14, 13}, {5, 15}};
  OpenWith(Sample());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
    w->DisplayImage(0);
    w->mnuToolSel_Click(c.first);
    ExpectShowing(c.first);
    w->mnuToolSel_Click(c.second);
    ExpectShowing(c.second);
  }
}

TEST_F(ExamineTools, ChoosingACheckedToggleAgainShowsTheSlotAndDeletesTheEffectFile) {
  OpenWith(Sample());
  for (int item : {4, 5, 6, 7, 13, 14, 15, 16}) {
    SCOPED_TRACE(item);
    w->mnuToolSel_Click(item);
    ASSERT_TRUE(FileExists(Dummy()));
    w->mnuToolSel_Click(item);
    ExpectShowing(0);
  }
}

TEST_F(ExamineTools, NegativeAfterAQuarterTurnShowsTheSlotsOrientationAndSize) {
  RefBlock b = MakeBlock(5, 3, [](int x, int y) { return static_cast<uint8_t>(10 * y + x); });
  OpenWith(b);
  w->mnuToolSel_Click(13);
  EXPECT_EQ(w->ui().txbWidth->text(), "3");
  EXPECT_EQ(w->ui().txbHeight->text(), "5");
  EXPECT_EQ(ModVT::RowStride, 4);
  EXPECT_EQ(ModVT::PixelDataSize, 20);
  EXPECT_EQ(ModVT::BmpFileSize, 1098);
  EXPECT_FLOAT_EQ(ModVT::AspectRatio, 3.0f / 5.0f);
  EXPECT_EQ(FileLength(Dummy()), 1098);
  // The top row, read left to right, becomes the left column read upwards.
  for (int x = 0; x < 5; ++x) EXPECT_EQ(ModVT::PixelBytes[x * 4 + 0], b.at(x, 2)) << x;
  ExpectShowing(13);

  w->mnuToolSel_Click(6);
  EXPECT_EQ(w->ui().txbWidth->text(), "5");
  EXPECT_EQ(w->ui().txbHeight->text(), "3");
  ExpectShowing(6);

  w->mnuToolSel_Click(13);
  w->mnuToolSel_Click(13);  // off again: the slot's size, block and read-outs
  EXPECT_EQ(w->ui().txbWidth->text(), "5");
  ExpectShowing(0);
}

TEST_F(ExamineTools, PillowReadsTheEffectFiles) {
  if (DebianPython().empty()) GTEST_SKIP() << "Debian's python3 is not installed";
  RefBlock b = MakeBlock(5, 3, [](int x, int y) { return static_cast<uint8_t>(40 * y + 7 * x); });
  OpenWith(b);
  std::string rotated = work.File("rotated.bmp"), pcolor = work.File("pcolor.bmp");
  w->mnuToolSel_Click(13);
  ASSERT_TRUE(CopyFile(Dummy(), rotated));
  w->mnuToolSel_Click(7);
  ASSERT_TRUE(CopyFile(Dummy(), pcolor));
  std::vector<uint8_t> palette = ReadBytes(DataFilePath("btgw_fc.bm_"));
  std::string out;
  ASSERT_EQ(RunPython("from PIL import Image\n"
                      "r = Image.open('" + rotated + "'); print(r.size, r.mode)\n"
                      "print([r.getpixel((x, y)) for y in range(r.size[1]) for x in range(r.size[0])])\n"
                      "p = Image.open('" + pcolor + "'); print(p.size, p.mode)\n"
                      "print(p.getpixel((4, 0)), p.convert('RGB').getpixel((4, 0)))\n",
                      &out),
            0)
      << out;
  // A grey palette reads as Pillow's mode L. Rows from the top: the rotated image's top row holds the slot's last column.
  RefBlock t = RefRotate90(b);
  std::string pixels;
  for (int y = t.h - 1; y >= 0; --y)
    for (int x = 0; x < t.w; ++x) pixels += (pixels.empty() ? "" : ", ") + std::to_string(t.at(x, y));
  const int v = b.at(4, 2);  // top-right pixel of the slot
  const size_t e = 54 + 4 * static_cast<size_t>(v);
  std::string rgb = "(" + std::to_string(palette[e + 2]) + ", " + std::to_string(palette[e + 1]) +
                    ", " + std::to_string(palette[e]) + ")";
  EXPECT_EQ(out, "(3, 5) L\n[" + pixels + "]\n(5, 3) P\n" + std::to_string(v) + " " + rgb + "\n");
}

TEST_F(ExamineTools, CheckMarksAndToolbarButtonsMoveInStep) {
  OpenWith(Sample());
  for (const Toggle& t : Toggles()) {
    if (t.item == 8) continue;  // the deconvolution has its own sequence
    SCOPED_TRACE(t.key);
    QTest::mouseClick(w->ButtonByKey(t.key), Qt::LeftButton);
    ExpectToggles(*w, t.item);
  }
  // The last one clicked again: everything off.
  QTest::mouseClick(w->ButtonByKey("hor"), Qt::LeftButton);
  ExpectToggles(*w, 0);
  // The menu item and the button of one toggle are the same switch.
  w->ui().mnuToolSel[6]->trigger();
  ExpectToggles(*w, 6);
  QTest::mouseClick(w->ButtonByKey("negative"), Qt::LeftButton);
  ExpectToggles(*w, 0);
  // Showing a slot drops the effect.
  w->ui().mnuToolSel[15]->trigger();
  w->DisplayImage(0);
  ExpectToggles(*w, 0);
}

TEST_F(ExamineTools, TheMarkSurvivesMovementsAndIsClearedByTheOtherTools) {
  struct Case {
    int item;
    bool keeps;
  } cases[] = {{13, true}, {14, true}, {15, true}, {16, true}, {4, false},
               {5, false}, {6, false}, {7, false}, {10, false}};
  OpenWith(Sample());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    w->DisplayImage(0);
    // Pixel (2, 1): widget position (2 + border, H - 1 - 1 + border).
    const int b = w->ui().picMark->borderWidth();
    QTest::mouseClick(w->ui().picMark, Qt::LeftButton, {}, QPoint(2 + b, 3 + b));
    ASSERT_TRUE(w->markActive());
    const QString lum = QString::number(slot.at(2, 1));
    ASSERT_EQ(w->ui().txbLum->text(), lum);
    w->mnuToolSel_Click(c.item);
    EXPECT_EQ(w->markActive(), c.keeps);
    if (c.keeps) {
      EXPECT_EQ(ModVT::CursorX, 2);
      EXPECT_EQ(ModVT::CursorY, 1);
      EXPECT_EQ(w->ui().txbLum->text(), lum);
      EXPECT_EQ(w->ui().txbXPos->text(), "3");
      EXPECT_EQ(w->ui().txbYPos->text(), "2");
    } else {
      EXPECT_EQ(w->ui().txbLum->text(), "");
      EXPECT_EQ(w->ui().txbXPos->text(), "");
      EXPECT_EQ(w->ui().txbYPos->text(), "");
    }
  }
}

TEST_F(ExamineTools, WithoutImagesOnlyPreferencesRunsAndStoresThePosition) {
  w = std::make_unique<frmExamine>();
  w->show();
  w->move(100, 50);
  for (int i = 0; i <= 21; ++i) {
    SCOPED_TRACE(i);
    if (w->ui().mnuToolSel[i]->isSeparator())
      w->mnuToolSel_Click(i);
    else
      w->ui().mnuToolSel[i]->trigger();
    EXPECT_EQ(ModVT::WindowLeft, 0);
    EXPECT_EQ(ModVT::WindowTop, 0);
    ExpectToggles(*w, 0);
    EXPECT_EQ(w->magnification(), 1);
  }
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(FileExists(Dummy()));
  EXPECT_FALSE(FileExists(Expand()));
  w->ui().mnuToolSel[22]->trigger();
  EXPECT_EQ(ModVT::WindowLeft, 1500);
  EXPECT_EQ(ModVT::WindowTop, 750);
}

TEST_F(ExamineTools, TheProfileItemStoresThePositionAndNeedsAMark) {
  OpenWith(Sample());
  int modals = 0;
  auto runner = ui.modalRunner;
  ui.modalRunner = [&](QDialog& d, std::function<void(QDialog&)> s) {
    ++modals;
    return runner(d, s);
  };
  w->move(40, 30);
  w->mnuToolSel_Click(2);
  EXPECT_EQ(modals, 0);
  EXPECT_EQ(ModVT::WindowLeft, 600);
  EXPECT_EQ(ModVT::WindowTop, 450);
  QTest::mouseClick(w->ui().picMark, Qt::LeftButton, {}, QPoint(3, 3));
  w->mnuToolSel_Click(2);
  EXPECT_EQ(modals, 1);
}

TEST_F(ExamineTools, AToggleWhileMagnifiedShowsTheEffectOneToOne) {
  OpenWith(Sample());
  w->mnuToolSel_Click(10);
  w->mnuToolSel_Click(10);
  ASSERT_EQ(w->magnification(), 3);
  ASSERT_EQ(ModVT::ImageWidth, 21);
  w->mnuToolSel_Click(6);
  ExpectShowing(6);
  // Magnifying drops the effect: the enlargement starts from the slot file.
  w->mnuToolSel_Click(10);
  ExpectToggles(*w, 0);
  EXPECT_EQ(w->magnification(), 2);
  EXPECT_EQ(ModVT::ImageWidth, 14);
  EXPECT_EQ(ModVT::PixelBytes[0], slot.at(0, 0));
  ExpectViewMatchesBlock(*w);
}

// --- out-of-range settings -------------------------------------------------

TEST_F(ExamineTools, RasterCyclesOutsideTheirRangeTakeTheDefault) {
  struct Case {
    int stored, used;
  } cases[] = {{5, 5}, {2, 2}, {0, 0}, {128, 128}, {129, 5}, {300, 5}, {32767, 5}, {-1, 5}, {-32768, 5}};
  OpenWith(MakeBlock(16, 16, [](int x, int y) { return static_cast<uint8_t>(16 * y + x); }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ModVT::RasterCycles = static_cast<Integer>(c.stored);
    w->mnuToolSel_Click(4);
    EXPECT_EQ(StateBlock(), RefRaster(slot, c.used));
    ExpectViewMatchesBlock(*w);
    w->mnuToolSel_Click(4);
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ExamineTools, PseudoColourSchemesChooseTheirPaletteAndStrayOnesTheFirst) {
  struct Case {
    int scheme;
    const char* palette;
  } cases[] = {{0, "btgw_fc.bm_"}, {1, "royw_fc.bm_"}, {2, "brw_fc.bm_"},
               {3, "btgw_fc.bm_"}, {-1, "btgw_fc.bm_"}, {32767, "btgw_fc.bm_"}};
  OpenWith(Sample());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme);
    ModVT::PseudoColorScheme = static_cast<Integer>(c.scheme);
    w->mnuToolSel_Click(7);
    ExpectShowing(7);
    std::vector<uint8_t> d = ReadBytes(Dummy()), t = ReadBytes(DataFilePath(c.palette));
    ASSERT_GE(d.size(), 1078u);
    EXPECT_TRUE(std::equal(d.begin() + 54, d.begin() + 1078, t.begin() + 54));
    EXPECT_EQ(d[28], t[28]);  // the template's bit count stays
    // The picture shows the palette's colours.
    const int v = slot.at(0, 0);
    const QRgb shown = w->ui().picMark->picture().pixel(0, slot.h - 1);
    EXPECT_EQ(shown, qRgb(t[54 + 4 * v + 2], t[54 + 4 * v + 1], t[54 + 4 * v]));
    w->mnuToolSel_Click(7);
    ExpectShowing(0);
  }
}

// --- an effect that cannot be switched on -----------------------------------

class ExamineToolFailures : public ExamineTools {
 protected:
  // The data folder with only the named files.
  void DataFolderWith(std::initializer_list<const char*> names) {
    data = std::make_unique<TempDir>();
    for (const char* n : names) ASSERT_TRUE(CopyFile(DataFilePath(n), data->File(n)));
    ModVT::AppPath = data->path();
  }
  // After a refusal: the message, nothing checked, no effect file, the slot
  // on show, the pointer back, the slot's file as it was.
  // An unreadable slot also leaves the view empty, which is told first.
  void ExpectRefused(const std::string& text, const std::string& caption, bool slotReadable = true) {
    ASSERT_EQ(ui.messages.size(), slotReadable ? 1u : 2u);
    if (!slotReadable) {
      EXPECT_EQ(ui.messages[0].caption, "FILE OPEN ERROR");
      EXPECT_NE(ui.messages[0].text.find("The picture of " + SlotFilePath(0) + " cannot be shown"),
                std::string::npos)
          << ui.messages[0].text;
    }
    EXPECT_EQ(ui.LastText(), text);
    EXPECT_EQ(ui.LastCaption(), caption);
    ExpectToggles(*w, 0);
    EXPECT_FALSE(FileExists(Dummy()));
    EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
    EXPECT_TRUE(SlotFileUnchanged());
    if (slotReadable) {
      ExpectViewMatchesBlock(*w);
      EXPECT_EQ(StateBlock(), slot);
    }
  }
  std::unique_ptr<TempDir> data;
};

TEST_F(ExamineToolFailures, AMissingPaletteTemplateIsReported) {
  OpenWith(Sample());
  w->mnuToolSel_Click(6);  // an effect file from before must not stay behind
  ASSERT_TRUE(FileExists(Dummy()));
  DataFolderWith({"gr_8.bm_", "royw_fc.bm_"});
  w->mnuToolSel_Click(7);
  ExpectRefused("The bitmap template \"btgw_fc.bm_\" beside the program is missing or damaged. "
                "The effect is not shown.",
                "FILE OPEN ERROR");
}

TEST_F(ExamineToolFailures, AMissingGreyTemplateRefusesTheQuarterTurnAndKeepsTheMark) {
  OpenWith(Sample());
  QTest::mouseClick(w->ui().picMark, Qt::LeftButton, {}, QPoint(2, 2));
  DataFolderWith({});
  w->mnuToolSel_Click(13);
  ExpectRefused("The bitmap template \"gr_8.bm_\" beside the program is missing or damaged. "
                "The effect is not shown.",
                "FILE OPEN ERROR");
  EXPECT_TRUE(w->markActive());
}

TEST_F(ExamineToolFailures, AnEffectFileThatCannotBeWrittenIsReported) {
  OpenWith(Sample());
  for (int item : {4, 5, 6, 7, 13, 14, 15, 16}) {
    SCOPED_TRACE(item);
    ui.Clear();
    // A folder in the effect file's place: nothing can be written there,
    // whoever runs the test.
    ASSERT_TRUE(std::filesystem::create_directory(Dummy()));
    w->mnuToolSel_Click(item);
    std::filesystem::remove(Dummy());
    ExpectRefused("The effect image \"dummy.bmp\" could not be written. The effect is not shown.",
                  "DATA SAVE ERROR");
  }
}

TEST_F(ExamineToolFailures, AnUnreadableSlotFileIsReported) {
  OpenWith(Sample());
  for (int item : {4, 5, 6, 7, 13, 14, 15, 16}) {
    SCOPED_TRACE(item);
    ui.Clear();
    std::vector<uint8_t> cut(slotBytes.begin(), slotBytes.begin() + 1078 + 10);
    WriteBytes(SlotFilePath(0), cut);
    w->mnuToolSel_Click(item);
    EXPECT_EQ(ReadBytes(SlotFilePath(0)), cut);  // read, never written
    WriteBytes(SlotFilePath(0), slotBytes);
    ExpectRefused("The working image of this slot could not be read. The effect is not shown.",
                  "FILE OPEN ERROR", /*slotReadable=*/false);
  }
}

}  // namespace
