/*
 * Opens images through the File menu handler and the toolbar button, then checks what the program
 * reports and keeps. The helpers build bitmap and FITS files as bytes in memory, so each expected
 * width, pixel or refusal follows from the arguments of the call. A test stores such bytes under a
 * chosen name, opens the resulting path and reads the outcome from the shared ModVT slot state,
 * the window's widgets and the messages recorded by the scripted platform. Dialog results are
 * queued before the click that uses them.
 */
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

#include "app/picture_box.h"
#include "core/workfiles.h"
#include "formats/working_bitmap.h"
#include "gui/examine_probe.h"
#include "gui/examine_open_support.h"
#include "gui/gui_support.h"
#include "processor/frmExamine.h"

using namespace vt;

namespace {

// A small 8-bit bitmap with a palette, bottom-up, written by hand.
std::vector<uint8_t> Bitmap8(int w, int h, uint8_t base) {
  // Bitmap rows are padded to a multiple of four bytes: width 7 gives (7 + 3) / 4 * 4 = 8, while
  // width 12 stays 12.
  int stride = (w + 3) / 4 * 4;
  // The pixels start at 1078: 54 bytes of headers plus 256 palette entries of 4 bytes. Zero
  // filling also supplies the row padding and the header fields not set below.
  std::vector<uint8_t> b(1078 + static_cast<size_t>(stride) * h, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<uint32_t>(b.size()));
  put32(10, 1078);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  b[26] = 1;
  b[28] = 8;
  put32(34, static_cast<uint32_t>(stride * h));
  // Blue, green and red all equal the index, so a pixel's grey level on screen is its stored byte.
  for (int i = 0; i < 256; ++i) b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = static_cast<uint8_t>(i);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b[1078 + y * stride + x] = static_cast<uint8_t>(base + x + y);
  return b;
}

std::string Card(const std::string& text) {
  std::string c = text;
  c.resize(80, ' ');
  return c;
}

// Puts the key in columns 1 to 8, then "= ", then the value right-justified so that it ends in
// column 30, the fixed FITS layout.
std::string Value(const std::string& key, const std::string& value) {
  std::string k = key;
  k.resize(8, ' ');
  std::string v = value;
  if (v.size() < 20) v = std::string(20 - v.size(), ' ') + v;
  return Card(k + "= " + v);
}

// A BITPIX 16 FITS file, BZERO 32768, values base + x + 10 y.
std::vector<uint8_t> Fits16(int w, int h, int base, bool valid = true) {
  // With valid false a blank card takes the place of END, so the header never terminates although
  // its length stays the same.
  std::string header = Value("SIMPLE", "T") + Value("BITPIX", "16") + Value("NAXIS", "2") +
                       Value("NAXIS1", std::to_string(w)) + Value("NAXIS2", std::to_string(h)) +
                       Value("BZERO", "32768") + Value("BSCALE", "1") + (valid ? Card("END") : Card(""));
  header.resize(2880, ' ');
  std::vector<uint8_t> f(header.begin(), header.end());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // BZERO is taken off before storing and the high byte goes first. For base 1000, x 3, y 2
      // the value 1023 is stored as -31745, bytes 0x83 0xFF.
      int stored = base + x + 10 * y - 32768;
      f.push_back(static_cast<uint8_t>((stored >> 8) & 0xFF));
      f.push_back(static_cast<uint8_t>(stored & 0xFF));
    }
  // Rounds up to whole 2880-byte blocks: a 4 x 4 image has 2880 + 32 = 2912 bytes and grows to
  // 5760.
  f.resize((f.size() + 2879) / 2880 * 2880, 0);
  return f;
}

}  // namespace

class ExamineOpen : public test::ExamineWithFiles {};

TEST_F(ExamineOpen, TheDialogOffersBothFiltersInEitherCase) {
  ModVT::FileTypeIndex = 1;
  ModVT::DefaultDir = "/somewhere";
  w->mnuFileSel_Click(0);  // cancelled: silent
  ASSERT_EQ(ui.openRequests.size(), 1u);
  const auto& r = ui.openRequests[0];
  EXPECT_EQ(r.title, "File to View");
  EXPECT_EQ(r.filterIndex, 1);
  EXPECT_EQ(r.initialDir, "/somewhere");
  EXPECT_TRUE(r.fileMustExist);
  ASSERT_EQ(r.filters.size(), 2u);
  EXPECT_EQ(r.filters[0].patterns, (std::vector<std::string>{"*.bmp", "*.BMP"}));
  EXPECT_EQ(r.filters[1].patterns.size(), 6u);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(ModVT::OpenImageCount, 0);
}

TEST_F(ExamineOpen, ABitmapBecomesSlotZeroAndIsShown) {
  std::string p = Put("IMAGE.BMP", Bitmap8(7, 5, 10));
  Open(p);
  ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
  EXPECT_EQ(ModVT::OpenImageCount, 1);
  EXPECT_EQ(ModVT::CurrentSlot, 0);
  EXPECT_EQ(ModVT::SlotNames[0], "IMAGE.BMP");
  EXPECT_EQ(ModVT::SlotPixelType[0], 1);
  EXPECT_EQ(w->ui().Combo1->count(), 1);
  EXPECT_EQ(w->ui().Combo1->itemText(0), "IMAGE.BMP");
  EXPECT_EQ(w->ui().txbWidth->text(), "7");
  EXPECT_EQ(w->ui().txbHeight->text(), "5");
  EXPECT_TRUE(w->ui().mnuFileSel[1]->isEnabled());
  EXPECT_TRUE(w->ui().mnuFileSel[2]->isEnabled());
  EXPECT_TRUE(w->ui().mnuFileSel[8]->isEnabled());
  EXPECT_EQ(w->ui().Picture1->background(), MenuColour());
  EXPECT_EQ(w->ui().picMark->background(), LightGrey());
  EXPECT_EQ(w->ui().picMark->cursor().shape(), Qt::CrossCursor);
  // The stored rows are 8 bytes wide, so a width of 7 shows that the padding byte is not
  // displayed.
  EXPECT_EQ(w->ui().picMark->picture().size(), QSize(7, 5));
  EXPECT_EQ(ModVT::DefaultDir, files->path());
  EXPECT_TRUE(FileExists(SlotFilePath(0)));
  // The bottom-left pixel of the view is the first byte of the block.
  EXPECT_EQ(qGray(w->ui().picMark->picture().pixel(0, 4)), 10);
}

TEST_F(ExamineOpen, AFitsFileIsReadIntoItsSlot) {
  std::string p = Put("m31.fts", Fits16(12, 4, 1000));
  Open(p);
  ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
  EXPECT_EQ(ModVT::OpenImageCount, 1);
  EXPECT_EQ(ModVT::SlotPixelType[0], 2);
  EXPECT_EQ(ModVT::SlotData[0].width, 12);
  // Column and row weigh differently in the value, so swapped axes would show: (2, 3) holds 1032,
  // not 1023.
  EXPECT_EQ(ModVT::SlotData[0](3, 2), 1000 + 3 + 20);
  EXPECT_FALSE(ModVT::SlotHeaders[0].empty());
  EXPECT_EQ(w->ui().txbWidth->text(), "12");
  EXPECT_EQ(w->ui().picMark->picture().size(), QSize(12, 4));
}

TEST_F(ExamineOpen, ExtensionsAreToldByTheirLastThreeLettersWithCase) {
  struct Case {
    const char* name;
    bool opens;
  } cases[] = {{"IMAGE.BMP", true}, {"image.bmp", true}, {"image.Bmp", false}, {"image.fits", false},
               {"x.ftz", true},     {"x.FIT", true},     {"x.jpg", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = c.name;
    // The contents follow the kind of name, so "image.fits" holds a valid FITS image and is
    // refused for its extension alone, its last three letters being "its".
    bool fits = name.find(".f") != std::string::npos || name.find(".F") != std::string::npos;
    std::string p = Put(name, fits ? Fits16(4, 4, 0) : Bitmap8(4, 4, 0));
    // Images opened by earlier cases stay open, so the count is compared with its value just
    // before this case.
    int before = ModVT::OpenImageCount;
    ui.Clear();
    Open(p);
    if (c.opens) {
      EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
      EXPECT_EQ(ModVT::OpenImageCount, before + 1);
    } else {
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.LastText(), "File extension must be '.bmp', '.fit', '.fts' or '.ftz'.");
      EXPECT_EQ(ui.LastCaption(), "UNRECOGNISED FILE EXTENSION ");
      EXPECT_EQ(ModVT::OpenImageCount, before);
    }
  }
}

TEST_F(ExamineOpen, ARefusedFileLeavesTheListAsItWas) {
  Open(Put("a.bmp", Bitmap8(5, 5, 0)));
  ASSERT_EQ(ModVT::OpenImageCount, 1);
  ExamineProbe::EffectActive(*w) = true;  // a toggled effect on show is dropped by the recovery step
  Open(Put("broken.fts", Fits16(4, 4, 0, /*valid=*/false)));
  EXPECT_EQ(ui.LastCaption(), "MISSING END CARD");
  EXPECT_EQ(ModVT::OpenImageCount, 1);
  EXPECT_EQ(w->ui().Combo1->count(), 1);
  // Slot 1 is the next free one after the first image, so a name left there would be a trace of
  // the refused file.
  EXPECT_EQ(ModVT::SlotNames[1], "");
  EXPECT_EQ(ModVT::CurrentSlot, 0);
  EXPECT_FALSE(w->effectActive());
  EXPECT_EQ(w->ui().txbWidth->text(), "5");

  ui.Clear();
  // The extension is accepted here, so the refusal has to come from the contents.
  std::vector<uint8_t> notBmp(200, 'x');
  Open(Put("junk.bmp", notBmp));
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages[0].caption, "FILE TYPE ERROR");
  EXPECT_EQ(ModVT::OpenImageCount, 1);
}

TEST_F(ExamineOpen, TenFilesAtMost) {
  // Each image has its own width, from 3 to 12, so the width read-out tells which one is on show.
  for (int i = 0; i < 10; ++i) Open(Put("img" + std::to_string(i) + ".bmp", Bitmap8(3 + i, 2, 0)));
  ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
  EXPECT_EQ(ModVT::OpenImageCount, 10);
  EXPECT_EQ(ModVT::CurrentSlot, 9);
  EXPECT_EQ(ModVT::SlotNames[9], "img9.bmp");
  EXPECT_EQ(w->ui().Combo1->count(), 10);
  EXPECT_EQ(w->ui().Combo1->currentIndex(), 9);
  EXPECT_EQ(w->ui().txbWidth->text(), "12");
  size_t dialogs = ui.openRequests.size();
  Open(Put("eleventh.bmp", Bitmap8(3, 3, 0)));
  EXPECT_EQ(ui.openRequests.size(), dialogs);  // no dialog
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.LastText(), "Only 10 files may be open at once.");
  EXPECT_EQ(ui.LastCaption(), "FILE LIMIT");
  EXPECT_EQ(ModVT::OpenImageCount, 10);
  // The refused attempt showed no dialog to take a queued result, so the queue is emptied here.
  ui.openResults.clear();
}

TEST_F(ExamineOpen, DialogErrorsAndMissingFiles) {
  platform::FileDialogResult failed;
  failed.error = 5;
  ui.openResults.push_back(failed);
  w->mnuFileSel_Click(0);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.LastText(), "Error Number 5");
  EXPECT_EQ(ui.LastCaption(), "FILE OPEN ERROR");

  // A name that does not exist is refused and no file is created.
  ui.Clear();
  std::string ghost = files->File("ghost.bmp");
  Open(ghost);
  EXPECT_EQ(ui.LastCaption(), "FILE OPEN ERROR");
  EXPECT_FALSE(FileExists(ghost));
  EXPECT_EQ(ModVT::OpenImageCount, 0);
}

TEST_F(ExamineOpen, TheToolbarOpensToo) {
  std::string p = Put("tb.bmp", Bitmap8(4, 4, 0));
  // The choice must be queued before the click, because the count is checked as soon as the click
  // returns.
  ui.openResults.push_back(platform::ScriptedPlatform::Chosen(p));
  w->ButtonByKey("open")->click();
  EXPECT_EQ(ModVT::OpenImageCount, 1);
}
