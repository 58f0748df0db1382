// The image combiner's Save: the dialog and its refusals, the bitmap copy,
// the 8- and 16-bit FITS files (checked by fitsverify, astropy, Pillow and
// our own reader against values worked out here), the depth offered by
// mode, the new slot, Stacker's closes of the two sources, the file limit
// and a close while the result is pending, and failed writes that change
// nothing.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <filesystem>

#include "dialogs/frmFITS.h"
#include "formats/file_io.h"
#include "gui/multi_open_support.h"
#include "gui/multi_support.h"
#include "gui/save_support.h"
#include "multi/frmCombine.h"

using namespace vt;
using vt::test::GuiTest;
using vt::test::IntImage;
using vt::test::MakeBlock;
using vt::test::MakeData;
using vt::test::PictureOf;
using vt::test::PutBitmapSlot;
using vt::test::PutFitsSlot;
using vt::test::Quoted;
using vt::test::ReadBlockFile;
using vt::test::ReadBytes;

namespace {

// Only the first OpenImageCount entries are read, so a name left behind in a slot past the count
// would not show up here; compare against this list to check both the count and the order.
std::vector<std::string> Names() {
  std::vector<std::string> out;
  for (int i = 0; i < ModVT::OpenImageCount; ++i) out.push_back(ModVT::SlotNames[static_cast<size_t>(i)]);
  return out;
}

// Reads the width from the header of the slot's bitmap file, where it starts at byte 18, low byte
// first. Only the low two bytes are used, which is enough for these small pictures: 0x0D 0x00
// gives 13. A file too short to hold the whole four-byte width field gives -1, which matches no
// real width.
int WidthOfSlotFile(int n) {
  const std::vector<uint8_t> b = ReadBytes(SlotFilePath(n));
  if (b.size() < 22) return -1;
  return b[18] | (b[19] << 8);
}

// A picture that differs per slot.
PixelBlock SlotPicture(int w, int h, int n) {
  // The cast wraps the sum modulo 256. At the same pixel, neighbouring slots differ by 31, so with
  // n = 0, 1, 2 the top left pixel is 0, 31, 62, and a mixed-up slot shows in a byte comparison.
  return MakeBlock(w, h, [=](int x, int y) { return static_cast<uint8_t>(7 * x + 19 * y + 31 * n); });
}

// Pillow reads the bitmap as an 8-bit image with these grey levels.
void ExpectPillowReads(const std::string& path, const IntImage& expect, const test::TempDir& dir) {
  // The expected levels travel to Python through a raw file of 32-bit integers, row by row, which
  // the script reshapes to height by width. The picture is converted to 'L' first, so a palette
  // image is compared by its grey levels and not by its palette indices.
  const std::string raw = dir.File("pillow.raw");
  test::WriteInts(raw, expect);
  test::ExpectPythonOk("import numpy as np\nfrom PIL import Image\n"
                       "im = Image.open(" + Quoted(path) + ")\n"
                       "assert im.mode in ('L', 'P') and im.size == (" + std::to_string(expect.w) +
                       ", " + std::to_string(expect.h) + "), (im.mode, im.size)\n"
                       "e = np.fromfile(" + Quoted(raw) + ", dtype='<i4').reshape(" +
                       std::to_string(expect.h) + ", " + std::to_string(expect.w) + ")\n"
                       "g = np.array(im.convert('L')).astype(np.int64)\n"
                       "assert (g == e).all(), g\n"
                       "print('OK')\n");
}

// The sixteen-bit combination written straight from its rules.
SingleArray2D ReferenceCombine16(const SingleArray2D& a, const SingleArray2D& b, int method, Single m1,
                                 Single m2) {
  // Works out the expected result apart from the program, with methods numbered 1 to 6 like the
  // option buttons that Combine clicks. The inputs must already be normalized as the save would do
  // it, and b is indexed with a's size, so both need the same dimensions.
  SingleArray2D out;
  out.Resize(a.width, a.height);
  Single k = 1.0f;
  // Only the flat division needs k, which scales b so that its mean becomes m2. With a mean of 200
  // and m2 = 0.5, k is 0.0025, and a pixel of 200 in b divides by 0.5. If the sum is not positive
  // there is no usable mean and k stays 1.
  if (method == 6) {
    double sum = 0.0;
    for (Long y = 0; y < b.height; ++y)
      for (Long x = 0; x < b.width; ++x) sum += static_cast<double>(b(x, y));
    if (sum > 0.0) {
      const double mean = sum / (static_cast<double>(b.width) * b.height);
      k = static_cast<Single>(m2 / mean);
    }
  }
  for (Long y = 0; y < a.height; ++y)
    for (Long x = 0; x < a.width; ++x) {
      const Single p = m1 * a(x, y), q = m2 * b(x, y);
      Single v = 0.0f;
      switch (method) {
        case 1: v = p + q; break;
        case 2: v = p - q; break;
        case 3: {
          // The weighted sum is formed in single precision and only the division is done in
          // double. The results are later compared for exact equality, so changing the order of
          // these roundings could break the test. Example: 100 and 200 with weights 1.5 and 0.5
          // give (150 + 100) / 2 = 125.
          const Single n = p + q;
          v = static_cast<Single>(static_cast<double>(n) / (static_cast<double>(m1) + static_cast<double>(m2)));
          break;
        }
        case 4: v = q < p ? q : p; break;
        case 5: v = q > p ? q : p; break;
        case 6: {
          const Single kb = k * b(x, y);
          // A zero or negative divisor leaves the weighted pixel of a undivided, which avoids a
          // division by zero.
          v = kb > 0.0f ? p / kb : p;
          break;
        }
      }
      // Results are held within 0 to 32767, the top of a signed 16-bit value. A subtraction such
      // as 150 - 200 therefore gives 0 and not -50.
      if (v < 0.0f) v = 0.0f;
      if (v > 32767.0f) v = 32767.0f;
      out(x, y) = v;
    }
  return out;
}

// The picture rebuilt from 16-bit data: (v - min) * 255 / (max - min),
// clipped and rounded half to even, FITS row 0 at the top.
IntImage DisplayOf(const SingleArray2D& d) {
  // The first value seeds both limits, so the data must not be empty.
  Single mn = d.values[0], mx = d.values[0];
  for (Single v : d.values) {
    if (v < mn) mn = v;
    if (v > mx) mx = v;
  }
  // Data whose range is 1 or less is not stretched, which also avoids dividing by zero for a
  // constant picture. With limits 100 and 610 the scale is 0.5: a value of 101 gives 0.5 and
  // rounds to 0, while 103 gives 1.5 and rounds to 2.
  const Single scale = mn + 1.0f < mx ? 255.0f / (mx - mn) : 1.0f;
  IntImage img{d.width, d.height, std::vector<int32_t>(d.values.size())};
  for (size_t i = 0; i < d.values.size(); ++i) {
    Single g = (d.values[i] - mn) * scale;
    if (g < 0.0f) g = 0.0f;
    if (g > 255.0f) g = 255.0f;
    img.v[i] = static_cast<int32_t>(std::nearbyint(g));
  }
  return img;
}

}  // namespace

// Fixture for driving the combiner window through scripted dialogs. A test fills slots, calls
// Combine to get a pending result, queues the answers with SaveAs and, for a FITS file, Options,
// and only then clicks Save, because the dialogs run inside that click. ExpectReady and
// ExpectStillPending then check the two states a save can leave behind.
class CombineSave : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    out = std::make_unique<test::TempDir>();
  }
  // Each index is set and then its click handler is run directly. Image #2 comes last, which makes
  // its slot the current one; tests that close the current image rely on this order.
  void Choose(frmCombine& w, int slot1, int slot2) {
    w.ui().Combo1->setCurrentIndex(slot1);
    w.Combo1_Click();
    w.ui().Combo2->setCurrentIndex(slot2);
    w.Combo2_Click();
  }
  // The method number is one-based, so method 1 clicks b[0]. The ASSERT lines return only from
  // this helper: after a failure here the calling test still runs on, and its later failures may
  // just be consequences.
  void Combine(frmCombine& w, int slot1, int slot2, int method, const char* m1, const char* m2) {
    Choose(w, slot1, slot2);
    QRadioButton* b[] = {w.ui().Option1, w.ui().Option2, w.ui().Option3,
                         w.ui().Option4, w.ui().Option5, w.ui().Option6};
    b[method - 1]->click();
    w.ui().Text1->setText(m1);
    w.ui().Text2->setText(m2);
    w.ui().cmdCombine->click();
    ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
    ASSERT_TRUE(w.unsavedResult());
  }
  // Queues one answer for a later save dialog. With nothing queued the dialog counts as cancelled,
  // and a save refused before its dialog leaves the answer in the queue for the next one.
  void SaveAs(const std::string& path) {
    ui.saveResults.push_back(platform::ScriptedPlatform::Chosen(path));
  }
  // The save options: 8 or 16 bits and a comment; records whether 16 bits
  // were offered.
  void Options(int bits, const std::string& comment, bool* offered = nullptr) {
    // The script runs while the options dialog is open, inside the click on Save. It captures by
    // value, so what is copied for offered is the pointer, and the bool behind it must live until
    // that click returns.
    ui.modalScripts.push_back([=](QDialog& d) {
      auto* f = qobject_cast<frmFITS*>(&d);
      ASSERT_NE(f, nullptr);
      // Written only if the dialog really opens. Tests start the flag at the opposite of the value
      // they expect, so a dialog that was never shown fails the check.
      if (offered) *offered = f->ui().Option2->isEnabled();
      // Qt ignores click() on a disabled button, so asking for 16 bits where they are not offered
      // leaves the choice at 8.
      if (bits == 16) f->ui().Option2->click();
      f->ui().txbComment->setPlainText(QString::fromStdString(comment));
      f->ui().cmdClose->click();
    });
  }
  std::string Temp() const { return ResultFilePath(); }
  // The states of a window with no result pending.
  void ExpectReady(const frmCombine& w) {
    EXPECT_FALSE(w.unsavedResult());
    EXPECT_FALSE(w.ui().cmdSave->isEnabled());
    EXPECT_FALSE(w.ui().cmdUndo->isEnabled());
    EXPECT_TRUE(w.ui().cmdCombine->isEnabled());
    for (QRadioButton* b : {w.ui().Option1, w.ui().Option2, w.ui().Option3, w.ui().Option4,
                            w.ui().Option5, w.ui().Option6})
      EXPECT_TRUE(b->isEnabled());
    for (int i : {0, 1, 3, 4, 5, 7}) EXPECT_TRUE(w.ui().mnuFileSel[i]->isEnabled()) << i;
    for (QAction* a : w.ui().mnuToolSel) EXPECT_TRUE(a->isEnabled());
    for (QAction* a : w.ui().mnuConfSel) EXPECT_TRUE(a->isEnabled());
    EXPECT_TRUE(w.ui().Toolbar1->isEnabled());
    EXPECT_TRUE(w.ui().Combo1->isEnabled());
    EXPECT_TRUE(w.ui().Combo2->isEnabled());
    // The result picture has to be gone and its box back at its fixed 300 by 225 size, whatever
    // the shape of the combined image was.
    EXPECT_TRUE(w.ui().Image3->pixmap().isNull());
    EXPECT_EQ(w.ui().Image3->size(), QSize(300, 225));
    EXPECT_TRUE(ModVT::OriginalFilesText.empty());
    EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
  }
  // A pending result that the save left as it was.
  void ExpectStillPending(const frmCombine& w, const std::vector<std::string>& names,
                          const std::vector<uint8_t>& temp) {
    // The names and the bytes of the temporary file must be taken before the click on Save, after
    // the Combine. Comparing the bytes shows that the result itself survived, so a second try can
    // still save the same image.
    EXPECT_TRUE(w.unsavedResult());
    EXPECT_TRUE(w.ui().cmdSave->isEnabled());
    EXPECT_TRUE(w.ui().cmdUndo->isEnabled());
    EXPECT_FALSE(w.ui().cmdCombine->isEnabled());
    EXPECT_EQ(Names(), names);
    EXPECT_EQ(w.ui().Combo1->count(), static_cast<int>(names.size()));
    EXPECT_EQ(w.ui().Combo2->count(), static_cast<int>(names.size()));
    EXPECT_EQ(ReadBytes(Temp()), temp);
    // The number of open images is also the index of the next free slot, so this is where a
    // half-finished save would have left its working bitmap.
    EXPECT_FALSE(FileExists(SlotFilePath(static_cast<int>(names.size()))));
    EXPECT_FALSE(w.ui().Image3->pixmap().isNull());
    EXPECT_TRUE(ModVT::OriginalFilesText.empty());
    EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
  }
  // Holds the files a test saves as well as the scratch files of the Python checks.
  std::unique_ptr<test::TempDir> out;
};

TEST_F(CombineSave, StackerClosesBothSourcesAndTheNewImageStacks) {
  const char* names[] = {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"};
  // The two sources, slots 1 and 3, must have equal sizes. The other widths are all different, so
  // the width of each slot file after the save tells which image moved there.
  const int widths[] = {11, 10, 13, 10, 15};
  for (int i = 0; i < 5; ++i) PutBitmapSlot(i, SlotPicture(widths[i], 6, i), names[i]);
  ModVT::SaveDir = out->path();
  // Taken before the save so that the request is compared with the filter index in force when the
  // dialog was opened.
  const Integer fileType = ModVT::FileTypeIndex;
  frmCombine w;
  w.show();
  Combine(w, 1, 3, 1, "1", "0.5");
  const std::vector<uint8_t> temp = ReadBytes(Temp());
  const std::string path = out->File("stack.bmp");
  SaveAs(path);
  // Closing the sources in this mode yields to the event loop once; the test of the preserving
  // mode expects no yield at all.
  const int yieldsBefore = ui.yields;
  w.ui().cmdSave->click();
  ASSERT_TRUE(ui.messages.empty()) << ui.LastText();

  ASSERT_EQ(ui.saveRequests.size(), 1u);
  const platform::FileDialogRequest& r = ui.saveRequests[0];
  EXPECT_EQ(r.title, "Save Combined Image As...");
  ASSERT_EQ(r.filters.size(), 2u);
  EXPECT_EQ(r.filters[0].name, "Bitmap File (*.bmp)");
  EXPECT_EQ(r.filters[0].patterns, (std::vector<std::string>{"*.bmp", "*.BMP"}));
  EXPECT_EQ(r.filters[1].name, "FITS File ( *.fts,*.FTS,*.fit,*.FIT)");
  EXPECT_EQ(r.filters[1].patterns, (std::vector<std::string>{"*.fts", "*.FTS", "*.fit", "*.FIT"}));
  EXPECT_EQ(r.filterIndex, fileType);
  EXPECT_TRUE(r.defaultExt.empty());
  EXPECT_TRUE(r.fileName.empty());
  EXPECT_TRUE(r.overwritePrompt);
  EXPECT_EQ(r.initialDir, out->path());

  // The file is "temp.bmp" byte for byte.
  EXPECT_EQ(ReadBytes(path), temp);
  ExpectPillowReads(path, PictureOf(ReadBlockFile(path)), *out);
  // 10 by 6 pixels, the size of the two sources.
  EXPECT_EQ(PictureOf(ReadBlockFile(path)).v.size(), 60u);
  // Slots 3 and 1 closed; the former 0, 2, 4 and then the new image.
  EXPECT_EQ(ModVT::OpenImageCount, 4);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.bmp", "c.bmp", "e.bmp", "stack.bmp"}));
  EXPECT_EQ(WidthOfSlotFile(0), 11);
  EXPECT_EQ(WidthOfSlotFile(1), 13);
  EXPECT_EQ(WidthOfSlotFile(2), 15);
  EXPECT_EQ(ReadBytes(SlotFilePath(3)), temp);
  // Five images less two sources plus one result makes four, so the file of the old last slot must
  // be removed and not left over.
  EXPECT_FALSE(FileExists(SlotFilePath(4)));
  EXPECT_FALSE(FileExists(Temp()));
  EXPECT_EQ(ModVT::SlotPixelType[3], 1);
  for (QComboBox* list : {w.ui().Combo1, w.ui().Combo2}) {
    EXPECT_EQ(test::ListEntries(list), Names());
    EXPECT_EQ(list->currentIndex(), 3);
  }
  EXPECT_EQ(w.selected1(), 3);
  EXPECT_EQ(w.selected2(), 3);
  EXPECT_EQ(ModVT::CurrentSlot, 3);
  EXPECT_EQ(ModVT::CurrentImageName, "stack.bmp");
  EXPECT_EQ(w.ui().Label1->text(), "Image #1: stack.bmp");
  EXPECT_EQ(w.ui().Label2->text(), "Image #2: stack.bmp");
  EXPECT_EQ(w.windowTitle(), " Vorell Tandry Image Combiner: Displayed Image = stack.bmp");
  EXPECT_FALSE(w.ui().Image1->pixmap().isNull());
  EXPECT_EQ(ModVT::SaveDir, out->path());
  EXPECT_EQ(ModVT::CurrentFileTitle, "stack.bmp");
  EXPECT_EQ(ui.yields, yieldsBefore + 1);
  EXPECT_EQ(w.focusWidget(), w.ui().Combo1);
  ExpectReady(w);

  // The new image stacks: combined with itself it is closed once, so the
  // count stays.
  Combine(w, 3, 3, 5, "1", "1");
  SaveAs(out->File("again.bmp"));
  w.ui().cmdSave->click();
  ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.bmp", "c.bmp", "e.bmp", "again.bmp"}));
  EXPECT_EQ(test::ListEntries(w.ui().Combo2), Names());
  EXPECT_EQ(ReadBytes(SlotFilePath(3)), ReadBytes(out->File("again.bmp")));
  EXPECT_FALSE(FileExists(SlotFilePath(4)));
  // Nothing is pending: Exit asks nothing.
  w.close();
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(CombineSave, CombineAndPreserveKeepsTheSources) {
  for (int i = 0; i < 3; ++i) PutBitmapSlot(i, SlotPicture(9, 4, i), std::string(1, 'p' + i) + ".bmp");
  // Whole files are kept, not just names or sizes, so that any rewrite of a source's working
  // bitmap is noticed.
  std::vector<std::vector<uint8_t>> before;
  for (int i = 0; i < 3; ++i) before.push_back(ReadBytes(SlotFilePath(i)));
  frmCombine w;
  w.mnuConfSel_Click(0);
  ASSERT_EQ(w.combineMode(), 1);
  Combine(w, 0, 2, 4, "1.2", "0.8");
  const std::vector<uint8_t> temp = ReadBytes(Temp());
  SaveAs(out->File("keep.BMP"));
  const int yieldsBefore = ui.yields;
  w.ui().cmdSave->click();
  ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
  // The dialog's title depends on the mode: here it is the short form, not the Stacker's "Save
  // Combined Image As...".
  EXPECT_EQ(ui.saveRequests.back().title, "Save As");
  EXPECT_EQ(ui.yields, yieldsBefore);
  EXPECT_EQ(Names(), (std::vector<std::string>{"p.bmp", "q.bmp", "r.bmp", "keep.BMP"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadBytes(SlotFilePath(i)), before[static_cast<size_t>(i)]);
  EXPECT_EQ(ReadBytes(SlotFilePath(3)), temp);
  EXPECT_EQ(ReadBytes(out->File("keep.BMP")), temp);
  EXPECT_EQ(w.ui().Combo1->currentIndex(), 3);
  EXPECT_EQ(w.ui().Combo2->currentIndex(), 3);
  EXPECT_EQ(test::ListEntries(w.ui().Combo1), Names());
  ExpectReady(w);
}

TEST_F(CombineSave, TenOpenRefusesUntilAnImageIsClosed) {
  for (Integer mode : {Integer{0}, Integer{1}}) {
    SCOPED_TRACE(mode);
    // Both modes run within one test, and the fixture's SetUp is not repeated between them, so the
    // messages and the slot count are reset by hand.
    ui.Clear();
    ModVT::OpenImageCount = 0;
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) {
      names.push_back("s" + std::to_string(i) + ".bmp");
      PutBitmapSlot(i, SlotPicture(8, 4, i), names.back());
    }
    frmCombine w;
    if (mode == 1) w.mnuConfSel_Click(1);
    // Image #2, chosen last, is the current slot.
    Combine(w, 5, 2, 1, "0.5", "0.5");
    const std::vector<uint8_t> temp = ReadBytes(Temp());
    SaveAs(out->File("never.bmp"));
    w.ui().cmdSave->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "Only 10 files may be open at once.\r"
              "A file must be closed before the combined image can be saved.");
    EXPECT_EQ(ui.messages[0].caption, "FILE LIMIT");
    EXPECT_EQ(ui.messages[0].buttons, platform::Buttons::OK);
    EXPECT_TRUE(ui.saveRequests.empty());
    // Close must stay available while the result is pending, as it is the way to get below the
    // limit. Open stays disabled until the result is saved or undone.
    EXPECT_TRUE(w.ui().mnuFileSel[1]->isEnabled());
    EXPECT_FALSE(w.ui().mnuFileSel[0]->isEnabled());
    ExpectStillPending(w, names, temp);
    // The refusal came before the dialog, so the answer "never.bmp" is still queued. Without this
    // line the next save would use it in place of "ten.bmp".
    ui.saveResults.clear();

    // Closing image #2 reloads the lists on the last slot; the save still
    // writes the combined image, and image #1 follows its slot down.
    w.mnuFileSel_Click(1);
    EXPECT_EQ(ModVT::OpenImageCount, 9);
    // Image #1 was in slot 5 and moves to 4 because slot 2 below it was removed. The closed source
    // gets -1, which tells the save that there is nothing left to close for it.
    EXPECT_EQ(w.source1Index(), 4);
    EXPECT_EQ(w.source2Index(), -1);
    EXPECT_TRUE(w.unsavedResult());
    SaveAs(out->File("ten.bmp"));
    w.ui().cmdSave->click();
    // The one message is still the earlier file limit notice; this save adds none.
    ASSERT_EQ(ui.messages.size(), 1u) << ui.LastText();
    EXPECT_EQ(ReadBytes(out->File("ten.bmp")), temp);
    // Nine names remain without s2, and s5 now sits at index 4, the followed position of image #1.
    // Stacker drops it and adds the result, 9 - 1 + 1 = 9 images; the preserving mode ends with
    // 10.
    std::vector<std::string> expect = {"s0.bmp", "s1.bmp", "s3.bmp", "s4.bmp", "s5.bmp",
                                       "s6.bmp", "s7.bmp", "s8.bmp", "s9.bmp"};
    // Stacker closes image #1 only: image #2 is closed already.
    if (mode == 0) expect.erase(expect.begin() + 4);
    expect.push_back("ten.bmp");
    EXPECT_EQ(Names(), expect);
    EXPECT_EQ(ReadBytes(SlotFilePath(ModVT::OpenImageCount - 1)), temp);
    EXPECT_EQ(test::ListEntries(w.ui().Combo1), expect);
    ExpectReady(w);
  }
}

TEST_F(CombineSave, AfterASourceIsClosedSixteenBitsAreOfferedNoMore) {
  // Both sources get type 2 data, a pair for which 16 bits would be offered. Only the close in
  // between can make the offer disappear.
  const SingleArray2D d = MakeData(8, 4, [](int x, int y) { return static_cast<Single>(100 * x + 1000 * y); });
  for (int i = 0; i < 10; ++i) {
    if (i == 2 || i == 5)
      PutFitsSlot(i, d, 2, i == 2 ? "two.fts" : "five.fts");
    else
      PutBitmapSlot(i, SlotPicture(8, 4, i), "s" + std::to_string(i) + ".bmp");
  }
  frmCombine w;
  Combine(w, 5, 2, 5, "1", "1");
  // Must be read before the successful save, which removes the temporary file.
  const IntImage picture = PictureOf(ReadBlockFile(Temp()));
  // No answer is queued, as the limit refuses the save before any dialog opens.
  w.ui().cmdSave->click();
  ASSERT_EQ(ui.LastCaption(), "FILE LIMIT");
  w.mnuFileSel_Click(1);  // closes two.fts
  const std::string path = out->File("after.fts");
  SaveAs(path);
  bool offered = true;
  // Deliberately asks for 16 bits. The disabled button ignores the click, and the file is then
  // checked to be an 8-bit one.
  Options(16, "after a close", &offered);
  // Drops the file limit message so that the check below sees only this save's messages. The
  // answers queued just above have to survive it.
  ui.Clear();
  w.ui().cmdSave->click();
  ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
  EXPECT_FALSE(offered);
  test::FitsExpectations fits(*out);
  fits.Add(path, 8, picture, "8 bits after a close");
  fits.Check();
  // The comment names the sources of the Combine.
  const std::vector<uint8_t> f = ReadBytes(path);
  // FITS headers come in blocks of 2880 bytes, and the searched comment lies in the first one. It
  // still names two.fts, although that image was closed before the save.
  const std::string header(f.begin(), f.begin() + 2880);
  EXPECT_NE(header.find("COMMENT = 'Original Files: five.fts,  two.fts'"), std::string::npos);
  EXPECT_EQ(Names().back(), "after.fts");
  // Ten images less two.fts, closed by hand, less five.fts, closed by the save, plus the new one.
  EXPECT_EQ(Names().size(), 9u);
}

TEST_F(CombineSave, TheDepthOfferedByModeAndTypes) {
  // What the table expects: in mode 0 neither source may be of type 1, but the other types may be
  // mixed; in mode 1 both types must also be equal. A file title that starts with "~" or bitmaps
  // larger than their data rule out 16 bits even when the types would allow them.
  struct Case {
    Integer mode;
    Integer t1, t2;
    bool sixteen;
    const char* title;
    bool enlarged;  // both working bitmaps larger than their data
  } cases[] = {
      {0, 2, 2, true, "d.fts", false},    {0, 2, 4, true, "d.fts", false},
      {0, 4, -4, true, "d.fts", false},   {0, -4, -4, true, "d.fts", false},
      {0, 1, 2, false, "d.fts", false},   {0, 2, 1, false, "d.fts", false},
      {0, 1, 1, false, "d.fts", false},   {1, 2, 2, true, "d.fts", false},
      {1, 4, 4, true, "d.fts", false},    {1, -4, -4, true, "d.fts", false},
      {1, 2, 4, false, "d.fts", false},   {1, 4, -4, false, "d.fts", false},
      {1, 1, 2, false, "d.fts", false},   {0, 2, 2, false, "~d.fts", false},
      {1, 4, 4, false, "~d.fts", false},  {0, 2, 2, false, "d.fts", true},
  };
  // Numbers a folder for each case, so that cases with the same file title do not save over each
  // other.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " types " << c.t1 << ", " << c.t2 << " "
                                    << c.title << (c.enlarged ? " enlarged" : ""));
    ui.Clear();
    ModVT::OpenImageCount = 0;
    const Integer types[] = {c.t1, c.t2};
    for (int s = 0; s < 2; ++s) {
      const Integer t = types[s];
      if (t == 1) {
        PutBitmapSlot(s, SlotPicture(6, 3, s), "b" + std::to_string(s) + ".bmp");
        continue;
      }
      const SingleArray2D d = MakeData(6, 3, [=](int x, int y) {
        // Type -4 gets fractions and negative values, for example 0.25 - 1.5 = -1.25 at (1, 1) in
        // slot 0, while the other types get whole numbers.
        return t == -4 ? static_cast<Single>(0.25 * x - 1.5 * y + s) : static_cast<Single>(50 * x + 7 * y + s);
      });
      PutFitsSlot(s, d, t, "f" + std::to_string(s) + ".fts");
      // Has to follow PutFitsSlot so that this picture is the one left in the slot: 12 by 6 pixels
      // over data of 6 by 3.
      if (c.enlarged) test::WriteBlockFile(SlotFilePath(s), SlotPicture(12, 6, s));
    }
    frmCombine w;
    if (c.mode == 1) w.mnuConfSel_Click(0);
    Combine(w, 0, 1, 1, "1", "1");
    const std::string folder = out->File(std::to_string(n++));
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/" + c.title;
    SaveAs(path);
    // Starts as the wrong answer, so the check fails if the options dialog does not appear.
    bool offered = !c.sixteen;
    Options(8, "", &offered);
    w.ui().cmdSave->click();
    ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
    EXPECT_EQ(offered, c.sixteen);
    EXPECT_TRUE(FileExists(path));
    // Every case saves with 8 bits, so the loaded image must end as type 1 even where both sources
    // were deeper.
    EXPECT_EQ(ModVT::PixelType, 1);
  }
}

TEST_F(CombineSave, SixteenBitsRecomputedFromTheFullDepthData) {
  // Type 2 above 32767 is scaled down, type -4 stretched to 0..32767.
  const SingleArray2D d1 =
      MakeData(7, 5, [](int x, int y) { return static_cast<Single>(40000 - 900 * x - 3100 * y); });
  // Runs from -2.7 at (6, 0) to 6.18 at (6, 4), so the data has both negative values and fractions
  // for the stretch to deal with.
  const SingleArray2D d2 = MakeData(7, 5, [](int x, int y) {
    return static_cast<Single>(-1.5 + 0.37 * x * y - 0.2 * x);
  });
  // The expected values start from normalized data, as the two sources must be brought to the
  // 16-bit range before the weights are applied.
  const SingleArray2D a = test::ReferenceNormalize(d1, 2), b = test::ReferenceNormalize(d2, -4);
  test::FitsExpectations fits(*out);
  struct Case {
    int method;
    const char* name;
  } cases[] = {{3, "average.fts"}, {6, "flat.FIT"}, {2, "sub.fts"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.Clear();
    ModVT::OpenImageCount = 0;
    PutFitsSlot(0, d1, 2, "one.fts");
    PutFitsSlot(1, d2, -4, "two.fts");
    frmCombine w;
    Combine(w, 0, 1, c.method, "1.5", "0.5");
    // Later edits of the boxes change nothing the save computes.
    w.ui().Text1->setText("2");
    w.ui().Text2->setText("0.05");
    const std::string path = out->File(c.name);
    // A longer old file of that name is replaced whole.
    test::WriteBytes(path, std::vector<uint8_t>(20000, 0x41));
    SaveAs(path);
    bool offered = false;
    Options(16, "sixteen " + std::string(c.name), &offered);
    w.ui().cmdSave->click();
    ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
    EXPECT_TRUE(offered);
    // Uses the factors 1.5 and 0.5 from the time of the Combine, not the 2 and 0.05 now in the
    // boxes.
    const SingleArray2D expect = ReferenceCombine16(a, b, c.method, 1.5f, 0.5f);
    // The file holds packed integers but the slot keeps the unrounded values, so the two are
    // checked against different expectations below.
    const IntImage packed = test::Packed(expect);
    fits.Add(path, 16, packed, c.name);
    // One header block plus 7 x 5 x 2 = 70 data bytes padded to a full block. Any tail left from
    // the old 20000-byte file would make it longer.
    EXPECT_EQ(FileLength(path), 2880 + 2880);
    const std::vector<uint8_t> f = ReadBytes(path);
    const std::string header(f.begin(), f.begin() + 2880);
    EXPECT_NE(header.find("COMMENT = 'Original Files: one.fts,  two.fts'"), std::string::npos);
    EXPECT_NE(header.find("COMMENT = 'sixteen " + std::string(c.name)), std::string::npos);
    // Stacker: the new image alone, holding the 16-bit result unrounded,
    // its picture rebuilt from it.
    EXPECT_EQ(Names(), (std::vector<std::string>{c.name}));
    EXPECT_EQ(ModVT::SlotPixelType[0], 2);
    EXPECT_EQ(ModVT::SlotData[0].width, 7);
    EXPECT_EQ(ModVT::SlotData[0].values, expect.values);
    EXPECT_EQ(ModVT::SlotFileSizes[0], "5760");
    EXPECT_EQ(ModVT::SlotHeaders[0].size(), 10u);
    EXPECT_EQ(PictureOf(ReadBlockFile(SlotFilePath(0))).v, DisplayOf(expect).v);
    EXPECT_EQ(ModVT::PixelType, 2);
    EXPECT_TRUE(ModVT::OriginalFilesText.empty());
    test::ExpectOwnReaderReads(path, 16, packed);
  }
  // Checks all three files in one go after the loop, which works because each case saved under its
  // own name.
  fits.Check();
}

TEST_F(CombineSave, EightBitFitsHoldsTheCombinedImage) {
  // Values reach 1260, far above 255, so source data wrongly kept in the new slot could not pass
  // for the 8-bit picture.
  const SingleArray2D d = MakeData(5, 4, [](int x, int y) { return static_cast<Single>(300 * x + 20 * y); });
  PutFitsSlot(0, d, 2, "deep.fts");
  PutBitmapSlot(1, SlotPicture(5, 4, 1), "flat.bmp");
  frmCombine w;
  w.mnuConfSel_Click(0);
  Combine(w, 0, 1, 6, "1", "0.7");
  const IntImage picture = PictureOf(ReadBlockFile(Temp()));
  const std::string path = out->File("eight.fts");
  test::WriteBytes(path, std::vector<uint8_t>(9000, 0x42));
  SaveAs(path);
  bool offered = true;
  Options(8, "", &offered);
  w.ui().cmdSave->click();
  ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
  EXPECT_FALSE(offered);
  // The 20 one-byte pixels are padded to a full block behind the header block, and nothing of the
  // longer old file remains.
  EXPECT_EQ(FileLength(path), 2 * 2880);
  // The new slot keeps the 8-bit values written, not the source's data.
  EXPECT_EQ(ModVT::SlotPixelType[2], 1);
  ASSERT_EQ(ModVT::SlotData[2].values.size(), 20u);
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(ModVT::SlotData[2].values[i], static_cast<Single>(picture.v[i]));
  EXPECT_EQ(Names(), (std::vector<std::string>{"deep.fts", "flat.bmp", "eight.fts"}));
  test::FitsExpectations fits(*out);
  fits.Add(path, 8, picture, "8 bits");
  fits.Check();
  const std::vector<uint8_t> f = ReadBytes(path);
  // An empty comment box is written to the header as '...'.
  EXPECT_NE(std::string(f.begin(), f.begin() + 2880).find("COMMENT = '...'"), std::string::npos);
  test::ExpectOwnReaderReads(path, 8, picture);
}

TEST_F(CombineSave, AFailedWriteChangesNothing) {
  for (int i = 0; i < 3; ++i) PutBitmapSlot(i, SlotPicture(6, 5, i), "f" + std::to_string(i) + ".bmp");
  const std::vector<std::string> names = Names();
  std::vector<std::vector<uint8_t>> before;
  for (int i = 0; i < 3; ++i) before.push_back(ReadBytes(SlotFilePath(i)));
  // An ordinary file used as if it were a folder in one case; its three bytes are checked again at
  // the end.
  const std::string aFile = out->File("plain");
  test::WriteBytes(aFile, {1, 2, 3});
  frmCombine w;
  Combine(w, 0, 2, 3, "1", "1");
  const std::vector<uint8_t> temp = ReadBytes(Temp());
  // The flag fits says whether the options dialog will open and needs a script. With blockSlotFile
  // the target itself could be written, and the failure comes from the slot's working bitmap
  // instead.
  struct Case {
    const char* label;
    std::string path;
    bool fits;
    bool blockSlotFile;
  } cases[] = {
      {"a missing folder", out->File("nope/x.bmp"), false, false},
      {"a folder that is a file", aFile + "/x.fts", true, false},
      {"a FITS file in a missing folder", out->File("nope/y.FTS"), true, false},
      {"the new slot's working bitmap", out->File("z.bmp"), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ui.Clear();
    // A folder standing at the path of the next slot file makes writing that file fail.
    if (c.blockSlotFile) std::filesystem::create_directory(SlotFilePath(3));
    SaveAs(c.path);
    if (c.fits) Options(8, "");
    w.ui().cmdSave->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "DATA SAVE ERROR");
    // The message must name the file that failed, which in the blocked case is the slot's working
    // bitmap and not the path the user chose.
    const std::string named = c.blockSlotFile ? SlotFilePath(3) : c.path;
    EXPECT_NE(ui.messages[0].text.find(named), std::string::npos) << ui.messages[0].text;
    // In the blocked case this matters most: the chosen folder is writable, yet no z.bmp may be
    // left behind when the slot cannot be filled.
    EXPECT_FALSE(FileExists(c.path));
    // Must go before the next check, which wants nothing at that path, and before the good save
    // further down, which needs the slot.
    if (c.blockSlotFile) std::filesystem::remove(SlotFilePath(3));
    ExpectStillPending(w, names, temp);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadBytes(SlotFilePath(i)), before[static_cast<size_t>(i)]);
    EXPECT_EQ(ModVT::SlotNames[3], "");
  }
  EXPECT_EQ(ReadBytes(aFile), (std::vector<uint8_t>{1, 2, 3}));
  // Then a good save goes through.
  ui.Clear();
  SaveAs(out->File("good.bmp"));
  w.ui().cmdSave->click();
  ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
  // The sources f0 and f2 are closed only now, by the save that succeeded.
  EXPECT_EQ(Names(), (std::vector<std::string>{"f1.bmp", "good.bmp"}));
}

TEST_F(CombineSave, TheDialogsRefusalsKeepTheResultPending) {
  for (int i = 0; i < 2; ++i) PutBitmapSlot(i, SlotPicture(6, 5, i), "r" + std::to_string(i) + ".bmp");
  const std::vector<std::string> names = Names();
  frmCombine w;
  // File > Open gives the window's dialog "FIT"; cancelled, it opens nothing.
  w.mnuFileSel_Click(0);
  ASSERT_EQ(ui.openRequests.size(), 1u);
  Combine(w, 0, 1, 1, "1", "1");
  const std::vector<uint8_t> temp = ReadBytes(Temp());
  platform::FileDialogResult failed;
  failed.error = 7;
  // Extensions are matched only in the listed spellings, so "x.Fts" is refused although .fts and
  // .FTS are both accepted. The name "fi" is shorter than any extension and must be refused just
  // as cleanly.
  struct Case {
    const char* label;
    std::optional<platform::FileDialogResult> answer;  // none: cancel
    const char* text;  // nullptr: silent
    const char* caption;
  } cases[] = {
      {"cancel", std::nullopt, nullptr, nullptr},
      {"error", failed, "Error Number 7", "DATA SAVE ERROR"},
      {"png", platform::ScriptedPlatform::Chosen(out->File("x.png")),
       "Unrecognized file extension! File save cancelled.", "SAVE ERROR"},
      {"mixed case", platform::ScriptedPlatform::Chosen(out->File("x.Fts")),
       "Unrecognized file extension! File save cancelled.", "SAVE ERROR"},
      {"no extension", platform::ScriptedPlatform::Chosen(out->File("fi")),
       "Unrecognized file extension! File save cancelled.", "SAVE ERROR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ui.Clear();
    if (c.answer) ui.saveResults.push_back(*c.answer);
    w.ui().cmdSave->click();
    // One request per click: a refused name ends the save and does not bring the dialog up again.
    ASSERT_EQ(ui.saveRequests.size(), 1u);
    EXPECT_EQ(ui.saveRequests[0].defaultExt, "FIT");
    if (!c.text) {
      EXPECT_TRUE(ui.messages.empty());
    } else {
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0].text, c.text);
      EXPECT_EQ(ui.messages[0].caption, c.caption);
    }
    ExpectStillPending(w, names, temp);
  }
  // A working file of the program is never a target.
  ui.Clear();
  SaveAs(SlotFilePath(0));
  w.ui().cmdSave->click();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "SAVE ERROR");
  ExpectStillPending(w, names, temp);
  EXPECT_EQ(WidthOfSlotFile(0), 6);
}

TEST_F(CombineSave, NothingReachesTheWindowDuringTheStackersYield) {
  for (int i = 0; i < 3; ++i) PutBitmapSlot(i, SlotPicture(6, 5, i), "y" + std::to_string(i) + ".bmp");
  auto* w = new frmCombine;
  w->show();
  Combine(*w, 0, 1, 1, "1", "1");
  SaveAs(out->File("y.bmp"));
  // Each flag starts at the opposite of what is expected, so a callback that never ran cannot
  // pass.
  bool ran = false, enabled = true, closed = true, pending = false;
  // Runs in the middle of the save, when the result is still pending. It tries Undo, the Return
  // key and a close, then lets queued events through; the window is disabled at that moment and
  // has to ignore them all.
  ui.onYield = [&] {
    ran = true;
    enabled = w->isEnabled();
    pending = w->unsavedResult();
    QTest::mouseClick(w->ui().cmdUndo, Qt::LeftButton);
    QTest::keyClick(w, Qt::Key_Return);
    closed = w->close();
    QCoreApplication::processEvents();
  };
  w->ui().cmdSave->click();
  // Replaces the callback so that later yields, in the final close or in Settle, do not reach back
  // to the window and the local flags.
  ui.onYield = [] { QCoreApplication::processEvents(); };
  EXPECT_TRUE(ran);
  EXPECT_FALSE(enabled);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(pending);
  EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
  // Only y0 and y1 were closed, so the attempts during the yield neither lost the result nor
  // stopped the save halfway.
  EXPECT_EQ(Names(), (std::vector<std::string>{"y2.bmp", "y.bmp"}));
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->isEnabled());
  ExpectReady(*w);
  w->close();
  test::Settle();
}

TEST_F(CombineSave, UndoAfterAFailedSaveFollowingACloseDescribesTheImageOnShow) {
  // Image #1 and image #2 smaller than the other slots.
  for (int i = 0; i < 10; ++i) {
    // The sources are 5 by 4 and the other slots 8 by 6, so leftover values of the combined image
    // can be told from those of the image on show.
    const bool small = i == 3 || i == 4;
    PutBitmapSlot(i, SlotPicture(small ? 5 : 8, small ? 4 : 6, i), "s" + std::to_string(i) + ".bmp");
  }
  frmCombine w;
  Combine(w, 3, 4, 1, "1", "1");
  w.ui().cmdSave->click();
  ASSERT_EQ(ui.LastCaption(), "FILE LIMIT");
  // Closing image #2 shows the new last slot, an 8 x 6 image.
  w.mnuFileSel_Click(1);
  // Nine images remain, so the last slot is 8.
  ASSERT_EQ(ModVT::CurrentSlot, 8);
  // A save that reads the combined image and then fails to write.
  ui.Clear();
  // The failed save leaves the 5 by 4 combined image as the last one loaded. Undo must therefore
  // load slot 8 again and cannot rely on what the shared values held.
  SaveAs(out->File("nope/x.bmp"));
  w.ui().cmdSave->click();
  ASSERT_EQ(ui.LastCaption(), "DATA SAVE ERROR");
  w.ui().cmdUndo->click();
  // The header values and the pixel block are the current slot's again.
  EXPECT_EQ(ModVT::ImageWidth, 8.0f);
  EXPECT_EQ(ModVT::ImageHeight, 6.0f);
  EXPECT_EQ(ModVT::RowStride, 8);
  EXPECT_EQ(ModVT::PixelBytes, ReadBlockFile(SlotFilePath(8)).bytes);
}
