// File > Open in the aligner, the composite and the combiner: the request,
// the files read and refused, the limit, and what each window shows.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <sstream>

#include "app/picture_box.h"
#include "formats/file_io.h"
#include "gui/multi_open_support.h"
#include "gui/multi_probe.h"
#include "gui/multi_support.h"

using namespace vt;
using vt::test::GuiTest;

namespace {

// Gives the combo boxes in which a window lists the open images, so that one loop in a typed test
// can check one list in the aligner, three in the composite and two in the combiner. The general
// template has no body: a window type added to the typed suite without its own specialization
// fails to link instead of passing with no list checked.
template <class W>
std::vector<QComboBox*> Lists(const W& w);
template <>
std::vector<QComboBox*> Lists(const frmAlign& w) {
  return {w.ui().Combo1};
}
template <>
std::vector<QComboBox*> Lists(const frmColor& w) {
  return {w.ui().ComboR, w.ui().ComboG, w.ui().ComboB};
}
template <>
std::vector<QComboBox*> Lists(const frmCombine& w) {
  return {w.ui().Combo1, w.ui().Combo2};
}

}  // namespace

// Fixture run once for each of the three window types. The base class depends on W, so the tests
// must reach inherited members such as ui through this->.
template <class W>
class MultiOpen : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    files = std::make_unique<test::TempDir>();
  }
  // The window is destroyed first, while the temporary folder and the base fixture's state still
  // exist; the base is torn down last.
  void TearDown() override {
    w.reset();
    files.reset();
    GuiTest::TearDown();
  }
  // Kept out of SetUp because the tests set ModVT values first, and those must be in place before
  // the window is built. A second call builds the new window before the old one is destroyed,
  // since the assignment releases the old one last.
  void Make() {
    w = std::make_unique<W>();
    w->show();
  }
  std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string p = files->File(name);
    test::WriteBytes(p, bytes);
    return p;
  }
  // Queues the dialog's answer before the click, because the click runs the whole open and takes
  // the answer on the way. Menu index 0 is File > Open.
  void Open(const std::string& path) {
    ui.openResults.push_back(platform::ScriptedPlatform::Chosen(path));
    w->mnuFileSel_Click(0);
  }
  // Holds the files a test opens; they must outlast the window, which is why TearDown resets it
  // second.
  std::unique_ptr<test::TempDir> files;
  std::unique_ptr<W> w;
};

using Windows = ::testing::Types<frmAlign, frmColor, frmCombine>;
TYPED_TEST_SUITE(MultiOpen, Windows);

TYPED_TEST(MultiOpen, TheRequestAndACancel) {
  struct Case {
    int typeIndex;
    const char* dir;
  };
  // Two different pairs of filter index and folder, so a request built from fixed values would
  // fail in one of the rounds.
  for (const Case c : {Case{1, "/somewhere"}, Case{2, "/else/where"}}) {
    SCOPED_TRACE(c.dir);
    ModVT::FileTypeIndex = static_cast<Integer>(c.typeIndex);
    ModVT::DefaultDir = c.dir;
    // The script keeps requests from earlier rounds, and the count of 1 below holds only from an
    // empty list.
    this->ui.openRequests.clear();
    this->Make();
    this->w->mnuFileSel_Click(0);  // no result scripted: Cancel
    ASSERT_EQ(this->ui.openRequests.size(), 1u);
    const auto& r = this->ui.openRequests[0];
    EXPECT_EQ(r.title, "File to View");
    EXPECT_EQ(r.defaultExt, "FIT");
    EXPECT_EQ(r.filterIndex, c.typeIndex);
    EXPECT_EQ(r.initialDir, c.dir);
    EXPECT_TRUE(r.fileMustExist);
    EXPECT_FALSE(r.overwritePrompt);
    ASSERT_EQ(r.filters.size(), 2u);
    EXPECT_EQ(r.filters[0].name, "Bitmaps (*.bmp)");
    EXPECT_EQ(r.filters[1].name, " FITS ( *.fit )( *.fts )( *.ftz )");
    EXPECT_EQ(r.filters[0].patterns, (std::vector<std::string>{"*.bmp", "*.BMP"}));
    EXPECT_TRUE(this->ui.messages.empty());
    // A cancelled dialog leaves the image count and the remembered folder as they were, and shows
    // no message.
    EXPECT_EQ(ModVT::OpenImageCount, 0);
    EXPECT_EQ(ModVT::DefaultDir, c.dir);
    // The extension stays in the window's own dialog object after the request, so later uses of
    // that object start from it.
    EXPECT_EQ(this->w->CMDialog1().defaultExt(), "FIT");
    EXPECT_FALSE(this->w->ui().mnuFileSel[1]->isEnabled());
    // The toolbar's key opens too.
    this->w->Toolbar1_ButtonClick("open");
    EXPECT_EQ(this->ui.openRequests.size(), 2u);
  }
}

TYPED_TEST(MultiOpen, FilesAreToldByTheirLastThreeLettersWithCase) {
  struct Case {
    const char* title;
    bool fits;
    bool read;
  };
  // Names ending in Fit or Bmp are refused for their mixed case, and M42.fits because its last
  // three letters are "its". FTZ, BMP and fts are accepted. Refused and accepted names alternate
  // in part, so a refusal after a successful open is covered too.
  const Case cases[] = {{"NGC1.Fit", true, false}, {"M31.Bmp", false, false},
                        {"NGC1.FTZ", true, true},  {"M42.fits", true, false},
                        {"m13.BMP", false, true},  {"m57.fts", true, true}};
  this->Make();
  // Number of files accepted so far: after the six cases in turn it is 0, 0, 1, 1, 2 and 3. A new
  // image takes slot count - 1.
  int count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    this->ui.messages.clear();
    // The bytes fit the kind of file the name suggests, so a refusal here can come from the name
    // alone and not from the contents. The .FTZ file gets the same plain FITS bytes as the .fts
    // one.
    this->Open(this->Put(c.title, c.fits ? test::UserFits(6, 4, 16) : test::UserBitmap8(6, 4, 9)));
    if (c.read) {
      ++count;
      EXPECT_TRUE(this->ui.messages.empty()) << this->ui.LastText();
    } else {
      ASSERT_EQ(this->ui.messages.size(), 1u);
      EXPECT_EQ(this->ui.LastText(), "File extension must be '.bmp', '.fit', '.fts' or '.ftz'.");
      EXPECT_EQ(this->ui.LastCaption(), "UNRECOGNISED FILE EXTENSION ");
    }
    // The folder of the chosen file, whether or not it was read.
    EXPECT_EQ(ModVT::DefaultDir, this->files->path());
    // An assertion, not an expectation: the checks below index slots and list entries with count -
    // 1.
    ASSERT_EQ(ModVT::OpenImageCount, count);
    // A refused file must not add an entry either, so the length is checked in both outcomes and
    // the text and choice just after a read.
    for (QComboBox* list : Lists(*this->w)) {
      ASSERT_EQ(list->count(), count);
      if (c.read) {
        EXPECT_EQ(list->itemText(count - 1).toStdString(), c.title);
        EXPECT_EQ(list->currentIndex(), count - 1);
      }
    }
    if (c.read) {
      EXPECT_EQ(ModVT::SlotNames[static_cast<size_t>(count - 1)], c.title);
      EXPECT_EQ(ModVT::CurrentSlot, count - 1);
      // The pixel type follows the contents: 2 for these FITS files and 1 for these bitmaps.
      EXPECT_EQ(ModVT::SlotPixelType[static_cast<size_t>(count - 1)], c.fits ? 2 : 1);
      EXPECT_TRUE(FileExists(SlotFilePath(count - 1)));
      EXPECT_TRUE(this->w->ui().mnuFileSel[1]->isEnabled());
    }
  }
}

TYPED_TEST(MultiOpen, TenImagesAtMostWithoutADialog) {
  std::vector<test::SlotSpec> ten;
  // Widths run from 8 to 17, so a width tells which slot the header values describe.
  for (int i = 0; i < 10; ++i) ten.push_back({8 + i, 6, "s.bmp"});
  test::OpenSlots(ten);
  ModVT::CurrentSlot = 4;
  this->Make();
  // An answer is queued, yet the limit is met before any dialog is shown, so no request is
  // recorded.
  this->Open(this->Put("more.bmp", test::UserBitmap8(5, 5, 0)));
  EXPECT_TRUE(this->ui.openRequests.empty());
  ASSERT_EQ(this->ui.messages.size(), 1u);
  EXPECT_EQ(this->ui.LastText(), "Only 10 files may be open at once.");
  EXPECT_EQ(this->ui.LastCaption(), "FILE LIMIT");
  EXPECT_EQ(ModVT::OpenImageCount, 10);
  // The header values describe the slot on show again.
  EXPECT_EQ(ModVT::CurrentSlot, 4);
  // Slot 4 was made 8 + 4 = 12 pixels wide.
  EXPECT_EQ(ModVT::ImageWidth, 12);
}

TYPED_TEST(MultiOpen, ARefusedFileLeavesTheShownImageDescribed) {
  struct Case {
    const char* title;
    std::vector<uint8_t> bytes;
  };
  // Both names have accepted endings, so these files get past the name check and are refused for
  // what they hold: a FITS file of type -64, and sixty bytes of value 7, which do not start with a
  // bitmap's signature.
  const Case cases[] = {{"deep.fts", test::UserFits(5, 3, -64)},
                        {"bad.bmp", std::vector<uint8_t>(60, 7)}};
  // The two slots differ in size, and both differ from the refused 5 x 3 FITS file, so header
  // values left over from a failed read would show up in the width.
  test::OpenSlots({{40, 30, "one.bmp"}, {24, 18, "two.bmp"}});
  ModVT::CurrentSlot = 0;
  this->Make();
  // Read after the window is built, so the comparison is with the slot that window has settled on,
  // whichever type it is.
  const int shown = ModVT::CurrentSlot;
  const Single width = ModVT::ImageWidth;
  const size_t bytes = ModVT::PixelBytes.size();
  // Makes sure the pixel buffer is filled, or the later size comparison could pass with nothing
  // loaded.
  ASSERT_GT(bytes, 1u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    this->ui.messages.clear();
    this->Open(this->Put(c.title, c.bytes));
    EXPECT_FALSE(this->ui.messages.empty());
    EXPECT_EQ(ModVT::OpenImageCount, 2);
    for (QComboBox* list : Lists(*this->w)) EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(ModVT::CurrentSlot, shown);
    // The read of the refused file may have touched the shared header values and pixel bytes; by
    // the end of the open they must describe the shown image again.
    EXPECT_EQ(ModVT::ImageWidth, width);
    EXPECT_EQ(ModVT::PixelBytes.size(), bytes);
  }
}

// Compares the stored pixels with those another FITS implementation reads from the same files. The
// random generator has a fixed seed, so the files hold the same values on each run.
TYPED_TEST(MultiOpen, AstropyFilesOpenWithAstropysValues) {
  const std::string dir = this->files->path();
  // The raw string is closed and reopened to splice in the folder, which lands between single
  // quotes in the script; a folder name with a quote in it would break the Python code.
  const std::string script = R"PY(
import numpy as np, warnings
from astropy.io import fits
warnings.simplefilter('ignore')
d = ')PY" + dir + R"PY('
rng = np.random.default_rng(7)
fits.PrimaryHDU(rng.integers(-3000, 3000, (5, 9), dtype=np.int16)).writeto(f'{d}/i16.fts')
fits.PrimaryHDU(rng.normal(50.0, 20.0, (5, 9)).astype(np.float32)).writeto(f'{d}/f32.fts')
for name in ['i16', 'f32']:
    with fits.open(f'{d}/{name}.fts') as h:
        print(' '.join(repr(float(v)) for v in np.asarray(h[0].data, dtype='<f4').reshape(-1)))
)PY";
  std::string out;
  // On failure the script's own output is printed, which shows a missing Python package at once.
  ASSERT_EQ(test::RunPython(script, &out), 0) << out;
  std::istringstream lines(out);
  this->Make();
  struct Case {
    const char* title;
    int pixelType;
  };
  int slot = 0;
  // The order must match the loop in the script, because each case takes the next printed line.
  for (const Case c : {Case{"i16.fts", 2}, Case{"f32.fts", -4}}) {
    SCOPED_TRACE(c.title);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    std::istringstream values(line);
    this->Open(dir + "/" + c.title);
    EXPECT_TRUE(this->ui.messages.empty()) << this->ui.LastText();
    ASSERT_EQ(ModVT::OpenImageCount, slot + 1);
    // Slots fill in the order of opening, so the first file is in slot 0 and the second in slot 1.
    const SingleArray2D& data = ModVT::SlotData[static_cast<size_t>(slot)];
    EXPECT_EQ(ModVT::SlotPixelType[static_cast<size_t>(slot)], c.pixelType);
    ASSERT_EQ(data.width, 9);
    ASSERT_EQ(data.height, 5);
    // The script flattens an array of 5 rows by 9 columns row by row, so y is the outer loop. For
    // example, data(2, 1) is compared with the value at position 9 * 1 + 2 = 11, counted from 0.
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 9; ++x) {
        double v = 0;
        // Stops the test if a line holds fewer than 45 values, instead of comparing against 0.
        ASSERT_TRUE(values >> v);
        EXPECT_FLOAT_EQ(data(x, y), static_cast<float>(v)) << x << "," << y;
      }
    ++slot;
  }
}

// Fixture for checks that differ from window to window. The window is a local variable of each
// test, so it is gone before TearDown removes the folder.
class MultiOpenWindows : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    files = std::make_unique<test::TempDir>();
  }
  void TearDown() override {
    files.reset();
    GuiTest::TearDown();
  }
  std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string p = files->File(name);
    test::WriteBytes(p, bytes);
    return p;
  }
  // Queues an answer without clicking, since these tests hold the window themselves.
  void Script(const std::string& path) {
    ui.openResults.push_back(platform::ScriptedPlatform::Chosen(path));
  }
  std::unique_ptr<test::TempDir> files;
};

TEST_F(MultiOpenWindows, TheAlignerShowsTheNewSlotUnmarked) {
  test::OpenSlots({{40, 30, "one.bmp"}, {24, 18, "two.bmp"}});
  ModVT::CurrentSlot = 0;
  frmAlign w;
  w.show();
  // A mark on slot 0 and the active flag are set beforehand, so the test can tell what an open
  // clears from what it keeps.
  MultiProbe::Mark(w, 0, SlotMark{3, 4, 39, 29});
  MultiProbe::MarkActive(w) = true;
  Script(Put("new.bmp", test::UserBitmap8(11, 7, 3)));
  w.mnuFileSel_Click(0);
  // Slots 0 and 1 were taken, so the new image is slot 2.
  EXPECT_EQ(w.shownSlot(), 2);
  EXPECT_EQ(ModVT::CurrentSlot, 2);
  EXPECT_EQ(ModVT::CurrentImageName, "new.bmp");
  EXPECT_FALSE(w.marked(2));
  // The new slot is added at the end, so earlier slots keep their numbers and their marks.
  EXPECT_TRUE(w.marked(0));
  EXPECT_FALSE(w.markActive());
  EXPECT_EQ(w.ui().picMark->picture().size(), QSize(11, 7));
  EXPECT_EQ(w.ui().txbX->text(), "11");
  EXPECT_TRUE(w.ui().txbXX->text().isEmpty());
  EXPECT_EQ(w.ui().Picture1->background(), MenuColour());
  EXPECT_EQ(w.ui().picMark->cursor().shape(), Qt::CrossCursor);
  EXPECT_FALSE(w.ui().cmdSave->isEnabled());
  EXPECT_FALSE(w.suppressComboEvents());
}

TEST_F(MultiOpenWindows, TheSameFileTwiceInTheAlignerIsTwoSlots) {
  // Two entries with the same text can be told apart by index alone, so the window must choose the
  // new entry by its position.
  frmAlign w;
  w.show();
  const std::string p = Put("dark.fts", test::UserFits(6, 4, 16));
  for (int i = 0; i < 2; ++i) {
    Script(p);
    w.mnuFileSel_Click(0);
  }
  ASSERT_EQ(ModVT::OpenImageCount, 2);
  // By text the second open would land on the first entry.
  EXPECT_EQ(w.ui().Combo1->currentIndex(), 1);
  EXPECT_EQ(w.shownSlot(), 1);
  EXPECT_EQ(ModVT::CurrentSlot, 1);
  // The mark goes to the slot on show.
  w.picMark_MouseDown(QPoint(2, 1), Qt::LeftButton);
  EXPECT_TRUE(w.marked(1));
  EXPECT_FALSE(w.marked(0));
}

TEST_F(MultiOpenWindows, TheCompositeChoosesTheNewImageForAllThreeColours) {
  test::OpenSlots({{40, 30, "one.bmp"}});
  frmColor w;
  w.show();
  Script(Put("green.bmp", test::UserBitmap8(9, 8, 1)));
  w.mnuFileSel_Click(0);
  // The new image is slot 1, and all three colours point to it although just one file was opened.
  EXPECT_EQ(w.redIndex(), 1);
  EXPECT_EQ(w.greenIndex(), 1);
  EXPECT_EQ(w.blueIndex(), 1);
  EXPECT_EQ(ModVT::CurrentSlot, 1);
  EXPECT_EQ(w.ui().picColor->picture().size(), QSize(9, 8));
  EXPECT_EQ(w.windowTitle(), "  Vorell Tandry RGB Composite:  Displayed Image =  green.bmp");
  EXPECT_TRUE(w.ui().cmdCombine->isEnabled());
  EXPECT_TRUE(w.ui().mnuFileSel[7]->isEnabled());
  EXPECT_FALSE(w.ui().cmdSave->isEnabled());
  // The flag must be down again after the lists were changed.
  EXPECT_FALSE(w.suppressComboEvents());
}

TEST_F(MultiOpenWindows, TheCombinerLoadsTheNewImageAsBothImages) {
  test::OpenSlots({{40, 30, "one.bmp"}});
  frmCombine w;
  w.show();
  Script(Put("flat.bmp", test::UserBitmap8(9, 8, 1)));
  w.mnuFileSel_Click(0);
  // One opened file replaces the choice in both lists; the image shown before stays open as slot
  // 0.
  EXPECT_EQ(w.selected1(), 1);
  EXPECT_EQ(w.selected2(), 1);
  EXPECT_EQ(ModVT::CurrentSlot, 1);
  EXPECT_EQ(ModVT::CurrentImageName, "flat.bmp");
  EXPECT_EQ(w.ui().Label1->text(), "Image #1: flat.bmp");
  EXPECT_EQ(w.ui().Label2->text(), "Image #2: flat.bmp");
  EXPECT_TRUE(w.ui().cmdCombine->isEnabled());
  EXPECT_TRUE(w.ui().mnuFileSel[1]->isEnabled());
  EXPECT_FALSE(w.ui().cmdSave->isEnabled());
}
