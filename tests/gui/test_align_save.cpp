// "&Save" of the aligner through the real window, dialogs scripted: one
// dialog per crop in slot order with its slot on show, Cancel stopping and
// Save going on, the names tested by their endings, 8 or 16 bits offered as
// the data allows, failed writes keeping the result pending. Every file is
// read back by fitsverify and astropy (FITS) or Pillow (bitmaps).
#include <QRadioButton>
#include <QPlainTextEdit>
#include <filesystem>

#include "dialogs/frmFITS.h"
#include "formats/fits_output.h"
#include "gui/align_support.h"

using namespace vt;
using namespace vt::test;
namespace M = vt::ModVT;

namespace {

// The scripted platform that also notes, at each Save dialog, the slot on
// show and the list's choice.
class SavePlatform : public platform::ScriptedPlatform {
 public:
  // The slot and the list index are noted separately, so a test can tell a save that moves
  // CurrentSlot but leaves the list behind. A listIndex of -1 means no list was set, or the list
  // had no choice.
  struct Shown {
    int slot, listIndex;
  };
  // One entry per Save dialog, so entry i belongs to saveRequests[i] as long as both are emptied
  // together, which ClearRecords does.
  std::vector<Shown> shownAtSave;
  // Not owned. ShowAligner sets it anew for each window it shows, so it must not be used between
  // the closing of one window and the showing of the next.
  QComboBox* list = nullptr;
  platform::FileDialogResult SaveFileDialog(const platform::FileDialogRequest& r) override {
    // Noted before the scripted answer is looked up, so a dialog that ends in a cancel leaves its
    // entry too.
    shownAtSave.push_back({M::CurrentSlot, list ? list->currentIndex() : -1});
    return ScriptedPlatform::SaveFileDialog(r);
  }
};

}  // namespace

// Fixture for the save tests. A test fills slots, marks and aligns, queues its answers with Choose
// and Options in the order the dialogs will come, and only then calls Save, which runs through
// them without waiting.
class AlignSave : public AlignTest {
 protected:
  void SetUp() override {
    AlignTest::SetUp();
    // Copied after AlignTest::SetUp, so what it put into the two hooks carries over to sp, which
    // then takes over as the installed platform.
    sp.modalRunner = ui.modalRunner;
    sp.onYield = ui.onYield;
    platform::Install(&sp);
  }
  // Show has to come first, because the list box is taken from the window it puts up.
  void ShowAligner() {
    Show();
    sp.list = w->ui().Combo1;
  }
  // Queues one answer for one Save dialog. The path comes back exactly as given, with no extension
  // added, so a title must carry the ending the test wants. A dialog that finds the queue empty
  // counts as cancelled.
  void Choose(const std::string& title) {
    sp.saveResults.push_back(platform::ScriptedPlatform::Chosen(out.File(title)));
  }
  // The options dialog's answer; notes whether "&16" was offered.
  void Options(int bits, bool* sixteenOffered = nullptr) {
    // The lambda runs later, inside Save, and holds sixteenOffered as a plain pointer, so the
    // caller's bool must live until Save returns. A failed ASSERT here leaves only the lambda, not
    // the test.
    sp.modalScripts.push_back([=](QDialog& d) {
      auto* f = qobject_cast<frmFITS*>(&d);
      ASSERT_NE(f, nullptr);
      if (sixteenOffered) *sixteenOffered = f->ui().Option2->isEnabled();
      // Clicking a disabled button does nothing in Qt, so a script that asks for 16 bits where
      // they are not offered simply closes the dialog with the choice it opened with.
      if (bits == 16) f->ui().Option2->click();
      f->ui().cmdClose->click();
    });
  }
  // The FITS header's card i of a file.
  static std::string Card(const std::string& path, int i) {
    const std::vector<uint8_t> b = ReadBytes(path);
    // Cards are 80 bytes and i counts from 0: card 7 is bytes 560 to 639 and needs a file of at
    // least 640. A shorter file gives an empty string, so the caller's comparison fails instead of
    // reading past the end.
    if (b.size() < static_cast<size_t>(80 * (i + 1))) return {};
    return std::string(b.begin() + 80 * i, b.begin() + 80 * (i + 1));
  }
  // Forgets what was recorded but keeps the queued save answers and dialog scripts, which is why
  // tests may call it between Choose and Save. Answers left unused have to be cleared by hand.
  void ClearRecords() {
    sp.Clear();
    sp.shownAtSave.clear();
  }
  // The platform is installed by address, so this member has to outlive every call the program
  // makes through it.
  SavePlatform sp;
  TempDir out;  // the user's folder, apart from the working folder
};

TEST_F(AlignSave, OneDialogPerCropInSlotOrderWithItsSlotOnShow) {
  // Widths run from 10 to 17, so the source pictures differ in size as well as in content.
  for (int n = 0; n < 8; ++n) PutBitmapSlot(n, SlotPicture(n, 10 + n, 9), "s" + std::to_string(n) + ".bmp");
  // Slot 0 is not marked, so the slots seen at the dialogs can only come from the save's own
  // switching.
  M::CurrentSlot = 0;
  ShowAligner();
  for (int n : {1, 4, 6}) Mark(n, 5, 4);
  Align();
  std::vector<std::vector<uint8_t>> crops;
  // Read before Save, to prove later that the saved files hold what Align produced.
  for (int n : {1, 4, 6}) crops.push_back(ReadBytes(SlotFilePath(n)));
  Choose("one.bmp");
  Choose("four.BMP");
  Choose("six.bmp");
  ClearRecords();
  Save();
  ASSERT_EQ(sp.saveRequests.size(), 3u);
  ASSERT_EQ(sp.shownAtSave.size(), 3u);
  const int order[] = {1, 4, 6};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sp.shownAtSave[i].slot, order[i]);
    EXPECT_EQ(sp.shownAtSave[i].listIndex, order[i]);
    const platform::FileDialogRequest& r = sp.saveRequests[i];
    EXPECT_EQ(r.title, "Save Displayed Image As ...");
    EXPECT_EQ(r.defaultExt, "") << "Crop mode sets no extension of its own";
    EXPECT_TRUE(r.overwritePrompt);
    ASSERT_EQ(r.filters.size(), 2u);
    EXPECT_EQ(r.filters[0].patterns, (std::vector<std::string>{"*.bmp", "*.BMP"}));
  }
  EXPECT_TRUE(sp.messages.empty()) << sp.LastText();
  const char* titles[] = {"one.bmp", "four.BMP", "six.bmp"};
  std::string script = "from PIL import Image\nbad = []\n";
  for (int i = 0; i < 3; ++i) {
    const int n = order[i];
    EXPECT_EQ(M::SlotNames[n], titles[i]);
    EXPECT_EQ(ListTexts()[n], titles[i]);
    EXPECT_EQ(M::SlotPixelType[n], 1);
    // The hold file keeps the picture from before the crop for Undo. Once the slot is saved it
    // must be gone, or the slot would still count as pending.
    EXPECT_FALSE(FileExists(HoldFilePath(n)));
    // The bitmap is the slot's working bitmap, byte for byte.
    EXPECT_EQ(ReadBytes(out.File(titles[i])), crops[i]);
    script += "im = Image.open(" + Quoted(out.File(titles[i])) + ")\nif im.size != (" +
              std::to_string(w->cropExtents().width) + ", " + std::to_string(w->cropExtents().height) +
              "): bad.append(" + Quoted(titles[i]) + ")\n";
  }
  script += "print(bad if bad else 'OK')\n";
  ExpectPythonOk(script);
  // Slots that were not marked keep their names, so the save touched nothing but the crops.
  for (int n : {0, 2, 3, 5, 7}) EXPECT_EQ(M::SlotNames[n], "s" + std::to_string(n) + ".bmp");
  for (int n = 0; n < 10; ++n) EXPECT_FALSE(w->marked(n));
  ExpectLocked(false);
  EXPECT_TRUE(M::OriginalFilesText.empty());
  // Nothing pending any more: Exit asks nothing.
  ClearRecords();
  w->ui().mnuFileSel[7]->trigger();
  Settle();
  EXPECT_TRUE(sp.messages.empty());
}

TEST_F(AlignSave, CancelStopsAndSaveGoesOnWithTheRest) {
  for (int n = 0; n < 3; ++n) PutBitmapSlot(n, SlotPicture(n, 12, 10), "s" + std::to_string(n) + ".bmp");
  ShowAligner();
  for (int n = 0; n < 3; ++n) Mark(n, 4 + n, 5);
  Align();
  Choose("first.bmp");  // the second dialog finds no answer: cancelled
  ClearRecords();
  Save();
  // One dialog answered and one cancelled: slot 2 is never asked about once slot 1's dialog is
  // cancelled.
  EXPECT_EQ(sp.saveRequests.size(), 2u);
  EXPECT_TRUE(sp.messages.empty());
  EXPECT_EQ(M::SlotNames[0], "first.bmp");
  EXPECT_FALSE(w->marked(0));
  EXPECT_FALSE(FileExists(HoldFilePath(0)));
  for (int n : {1, 2}) {
    EXPECT_TRUE(w->marked(n));
    EXPECT_TRUE(FileExists(HoldFilePath(n)));
    // A leading "~" marks the name of a crop that is not yet saved. Undo takes it off again, and a
    // save replaces the whole name.
    EXPECT_EQ(M::SlotNames[n], "~s" + std::to_string(n) + ".bmp");
  }
  ExpectLocked(true);
  // A cancelled save must still put the pointer back on its way out.
  EXPECT_EQ(sp.pointerHistory.back(), platform::Pointer::Default);
  // The next Save asks for the two still pending.
  Choose("second.bmp");
  Choose("third.bmp");
  ClearRecords();
  Save();
  ASSERT_EQ(sp.shownAtSave.size(), 2u);
  EXPECT_EQ(sp.shownAtSave[0].slot, 1);
  EXPECT_EQ(sp.shownAtSave[1].slot, 2);
  EXPECT_EQ(M::SlotNames[1], "second.bmp");
  EXPECT_EQ(M::SlotNames[2], "third.bmp");
  ExpectLocked(false);
}

TEST_F(AlignSave, UndoAfterAPartSaveRestoresOnlyTheSlotsStillPending) {
  for (int n = 0; n < 2; ++n) PutBitmapSlot(n, SlotPicture(n, 12, 10), "s" + std::to_string(n) + ".bmp");
  // Taken before Align, which replaces the slot's working file with the crop. This is what Undo
  // has to bring back.
  const std::vector<uint8_t> second = ReadBytes(SlotFilePath(1));
  ShowAligner();
  Mark(0, 3, 3);
  Mark(1, 6, 6);
  Align();
  const std::vector<uint8_t> firstCrop = ReadBytes(SlotFilePath(0));
  Choose("kept.bmp");
  // Only one answer is queued, so slot 1's dialog is cancelled and its crop stays pending for the
  // Undo below.
  Save();
  Undo();
  // Slot 0 was saved, so Undo must leave its crop and new name alone.
  EXPECT_EQ(ReadBytes(SlotFilePath(0)), firstCrop);
  EXPECT_EQ(M::SlotNames[0], "kept.bmp");
  EXPECT_EQ(ReadBytes(SlotFilePath(1)), second);
  EXPECT_EQ(M::SlotNames[1], "s1.bmp");
  ExpectLocked(false);
}

TEST_F(AlignSave, NamesAreTestedByTheirEndings) {
  PutBitmapSlot(0, SlotPicture(0, 12, 10), "a.bmp");
  PutBitmapSlot(1, SlotPicture(1, 12, 10), "b.bmp");
  ShowAligner();
  Mark(0, 3, 3);
  Mark(1, 6, 6);
  Align();
  // The endings are case sensitive: "x.Fts" is refused although "fts" and "FIT" are accepted
  // elsewhere in these tests. Both passes can use the same crops, because a refused name leaves
  // them pending.
  for (const char* title : {"x.Fts", "x"}) {
    SCOPED_TRACE(title);
    Choose(title);
    ClearRecords();
    Save();
    ASSERT_EQ(sp.messages.size(), 1u);
    EXPECT_EQ(sp.messages[0].text, "Unrecognized file extension! File save cancelled.");
    EXPECT_EQ(sp.messages[0].caption, "SAVE ERROR");
    EXPECT_EQ(sp.saveRequests[0].defaultExt, "");
    EXPECT_FALSE(FileExists(out.File(title)));
    EXPECT_TRUE(FileExists(HoldFilePath(0)));
    EXPECT_EQ(M::SlotNames[0], "~a.bmp");
    ExpectLocked(true);
  }
  // A save never goes onto one of the program's own working files.
  sp.saveResults.push_back(platform::ScriptedPlatform::Chosen(SlotFilePath(1)));  // a working file
  ClearRecords();
  Save();
  ASSERT_EQ(sp.messages.size(), 1u);
  EXPECT_EQ(sp.messages[0].caption, "SAVE ERROR");
  EXPECT_TRUE(FileExists(HoldFilePath(1)));
  ExpectLocked(true);
}

TEST_F(AlignSave, AfterFileOpenTheDialogKeepsItsFitsExtension) {
  PutBitmapSlot(0, SlotPicture(0, 12, 10), "a.bmp");
  PutBitmapSlot(1, SlotPicture(1, 12, 10), "b.bmp");
  ShowAligner();
  // No open answer is queued, so nothing is loaded, yet the click still leaves "FIT" as the
  // default extension for later Save dialogs.
  w->mnuFileSel_Click(0);  // File > Open, cancelled
  Mark(0, 3, 3);
  Mark(1, 6, 6);
  Align();
  Choose("x.FIT");  // what the dialog makes of "x"
  Options(8);
  Choose("y.fts");
  Options(8);
  ClearRecords();
  Save();
  ASSERT_EQ(sp.saveRequests.size(), 2u);
  EXPECT_EQ(sp.saveRequests[0].defaultExt, "FIT");
  EXPECT_TRUE(sp.messages.empty()) << sp.LastText();
  EXPECT_EQ(M::SlotNames[0], "x.FIT");
  FitsExpectations fe(out);
  const PixelBlock crop = ReadBlockFile(SlotFilePath(0));
  fe.Add(out.File("x.FIT"), 8, PictureOf(crop), "8-bit crop");
  fe.Check();
  // rfind with position 0 only matches at the start, so this tests a prefix and ignores the blanks
  // that fill the card. The name recorded is the one the slot had before the save, "~" included.
  EXPECT_EQ(Card(out.File("x.FIT"), 7).rfind("COMMENT = 'Original File = ~a.bmp'", 0), 0u)
      << Card(out.File("x.FIT"), 7);
  EXPECT_EQ(M::SlotPixelType[0], 1);
  EXPECT_EQ(M::SlotHeaders[0].size(), 10u);
}

TEST_F(AlignSave, SixteenBitsAreOfferedOnlyWhereTheDataAllows) {
  // The type is the slot's pixel type before the crop. The last case has 16-bit data like the
  // first, so only its title can be what withdraws the offer.
  struct Case {
    const char* label;
    Integer type;  // 1: a bitmap slot
    const char* title;
    bool offered;
  } cases[] = {
      {"a 16-bit crop", 2, "c.fts", true},
      {"a 32-bit crop", 4, "c.fts", true},
      {"a float crop", -4, "c.fts", true},
      {"a bitmap crop", 1, "c.fts", false},
      {"a \"~\" title", 2, "~c.fts", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResetModule();
    // Installed again after the reset, so that this pass surely talks to sp.
    platform::Install(&sp);
    ClearRecords();
    const int W = 21, H = 14;
    SingleArray2D data = MakeData(W, H, [&](int x, int y) -> Single {
      // The values are chosen to strain a 16-bit save. Type 2 runs up to 40000, past the signed
      // limit of 32767; type 4 lies between -500 and 70000, a span wider than 65535; the float
      // data has fractions and negative values, such as -253.375 at x = 0, y = 13. For the bitmap
      // case the array is built but not used.
      switch (c.type) {
        case 2: return static_cast<Single>((x * 3001 + y * 977) % 40001);
        case 4: return static_cast<Single>((x * 9001 + y * 13001) % 70501) - 500.0f;
        default: return 0.37f * static_cast<Single>(x) - 1.5f * static_cast<Single>(y * y) + 0.125f;
      }
    });
    if (c.type == 1)
      PutBitmapSlot(0, SlotPicture(0, W, H), "a.bmp");
    else
      PutFitsSlot(0, data, c.type, "a.fts");
    PutBitmapSlot(1, SlotPicture(1, 15, 12), "b.bmp");
    M::CurrentSlot = 0;
    ShowAligner();
    Mark(0, 9, 5);
    Mark(1, 7, 6);
    Align();
    const std::vector<uint8_t> cropFile = ReadBytes(SlotFilePath(0));
    // Copied before Save, because a 16-bit save replaces the slot's data with the normalised
    // values.
    const SingleArray2D cropData = w->cropData(0);
    const int cw = w->cropExtents().width, ch = w->cropExtents().height;
    bool offered = false;
    Choose(c.title);
    // 16 bits are asked for in every case, so the cases without the offer also prove that asking
    // anyway still gives an 8-bit file.
    Options(16, &offered);
    Choose("other.bmp");
    Save();
    EXPECT_TRUE(sp.messages.empty()) << sp.LastText();
    EXPECT_EQ(offered, c.offered);
    const std::string path = out.File(c.title);
    FitsExpectations fe(out);
    if (c.offered) {
      ASSERT_EQ(cropData.width, cw);
      // The expected values come from normalising the crop, not the whole source, since the
      // extremes of the two can differ.
      fe.Add(path, 16, Packed(ReferenceNormalize(cropData, c.type)), c.label);
      EXPECT_EQ(M::SlotPixelType[0], 2);
      EXPECT_EQ(M::SlotData[0].values, ReferenceNormalize(cropData, c.type).values);
      // The working bitmap is not rebuilt from the data.
      EXPECT_EQ(ReadBytes(SlotFilePath(0)), cropFile);
    } else {
      fe.Add(path, 8, PictureOf(ReadBlockFile(SlotFilePath(0))), c.label);
      EXPECT_EQ(M::SlotPixelType[0], 1);
    }
    fe.Check();
    // One 2880-byte header block plus the padded data. Even the full 21 by 14 picture at two bytes
    // a pixel is 588 bytes, which pads to one block, so the file comes to 5760 bytes.
    EXPECT_EQ(static_cast<int64_t>(ReadBytes(path).size()),
              2880 + FitsPaddedLength(static_cast<int64_t>(cw) * ch * (c.offered ? 2 : 1)));
    EXPECT_EQ(M::SlotNames[0], c.title);
    ExpectLocked(false);
    // The window has to be gone before the next pass resets the module state it works on.
    w->close();
    Settle();
  }
}

TEST_F(AlignSave, ASixteenBitMosaicIsSavedAndItsPictureRebuilt) {
  // The two sources lie far apart, 0 to 8300 here and 36437 to 40000 in the other, so the mosaic
  // spans more than a signed 16-bit value can hold.
  const SingleArray2D a = MakeData(9, 7, [](int x, int y) { return static_cast<Single>(1000 * x + 50 * y); });
  const SingleArray2D b = MakeData(6, 8, [](int x, int y) { return static_cast<Single>(40000 - 700 * x - 9 * y); });
  PutFitsSlot(0, a, 2, "a.fts");
  PutFitsSlot(1, b, 2, "b.fts");
  ShowAligner();
  w->mnuModeSel_Click(1);
  Mark(0, 2, 3);
  Mark(1, 4, 1);
  Align();
  ASSERT_TRUE(w->keep16());
  // A copy, taken while the mosaic is still pending. The working bitmap read next serves to show
  // that the save rewrites it.
  const SingleArray2D canvas = w->mosaicData();
  const std::vector<uint8_t> before = ReadBytes(SlotFilePath(2));
  w->ui().Combo1->setCurrentIndex(0);  // another slot on show
  bool offered = false;
  Choose("mosaic");  // the dialog adds "fts" in Mosaic mode
  // The scripted dialog adds no extension itself, so the queued answer is replaced by the full
  // name a real one would return.
  sp.saveResults.back() = platform::ScriptedPlatform::Chosen(out.File("mosaic.fts"));
  Options(16, &offered);
  ClearRecords();
  Save();
  EXPECT_TRUE(sp.messages.empty()) << sp.LastText();
  ASSERT_EQ(sp.saveRequests.size(), 1u);
  EXPECT_EQ(sp.saveRequests[0].defaultExt, "fts");
  EXPECT_EQ(sp.shownAtSave[0].slot, 2) << "the mosaic is on show at its dialog";
  EXPECT_TRUE(offered);
  const SingleArray2D norm = ReferenceNormalize(canvas, 2);
  FitsExpectations fe(out);
  fe.Add(out.File("mosaic.fts"), 16, Packed(norm), "16-bit mosaic");
  fe.Check();
  EXPECT_EQ(Card(out.File("mosaic.fts"), 7).rfind("COMMENT = 'Original Files: a.fts, b.fts'", 0), 0u)
      << Card(out.File("mosaic.fts"), 7);
  EXPECT_EQ(M::SlotNames[2], "mosaic.fts");
  EXPECT_EQ(ListTexts()[2], "mosaic.fts");
  EXPECT_EQ(M::SlotPixelType[2], 2);
  EXPECT_EQ(M::SlotData[2].values, norm.values);
  EXPECT_TRUE(M::OriginalFilesText.empty());
  // The picture is rebuilt from the data: the display mapping of the
  // normalised canvas, and it is the one on show.
  const PixelBlock pic = ReadBlockFile(SlotFilePath(2));
  EXPECT_NE(ReadBytes(SlotFilePath(2)), before);
  // Seeded near the ends of the float range, so the first value replaces both.
  Single mn = 3.4e38f, mx = -3.4e38f;
  for (Single v : norm.values) {
    mn = std::min(mn, v);
    mx = std::max(mx, v);
  }
  // Stretches the range to 0..255: with mn = 0 and mx = 51000 the scale is 0.005, and 10200
  // becomes 51. A range of 1 or less keeps scale 1, which also avoids dividing by zero on a flat
  // canvas.
  const Single scale = mn + 1 < mx ? 255.0f / (mx - mn) : 1.0f;
  for (int y = 0; y < norm.height; ++y)
    for (int x = 0; x < norm.width; ++x) {
      Single v = (norm(x, y) - mn) * scale;
      v = std::min(255.0f, std::max(0.0f, v));
      // The bitmap's rows run the other way up, so data row 0 of 8 is compared with bitmap row 7.
      // By default nearbyint rounds halves to the even number: 126.5 gives 126 and 127.5 gives
      // 128.
      ASSERT_EQ(pic.at(x, norm.height - 1 - y), static_cast<uint8_t>(std::nearbyint(v))) << x << "," << y;
    }
  EXPECT_EQ(M::CurrentSlot, 2);
  EXPECT_EQ(w->ui().Combo1->currentIndex(), 2);
  // The pixels held in memory must match the new file too, or the window would go on showing the
  // old picture.
  EXPECT_EQ(M::PixelBytes, pic.bytes);
  ExpectLocked(false);
}

TEST_F(AlignSave, AMosaicWithAnEightBitSourceIsOfferedEightBitsOnly) {
  PutFitsSlot(0, SlotValues(0, 8, 6), 2, "a.fts");
  PutBitmapSlot(1, SlotPicture(1, 9, 5), "b.bmp");
  ShowAligner();
  w->mnuModeSel_Click(1);
  Mark(0, 1, 1);
  Mark(1, 2, 2);
  Align();
  // Starts as true, so the test also fails if the options dialog never appears to set it.
  bool offered = true;
  Choose("m.fts");
  Options(16, &offered);
  Save();
  EXPECT_FALSE(offered);
  FitsExpectations fe(out);
  fe.Add(out.File("m.fts"), 8, PictureOf(ReadBlockFile(SlotFilePath(2))), "8-bit mosaic");
  fe.Check();
  EXPECT_EQ(Card(out.File("m.fts"), 7).rfind("COMMENT = 'Original Files: a.fts, b.bmp'", 0), 0u);
  EXPECT_EQ(M::SlotPixelType[2], 1);
  EXPECT_TRUE(M::OriginalFilesText.empty());
}

TEST_F(AlignSave, ASaveOverALongerFitsFileLeavesOnlyTheNewFile) {
  PutBitmapSlot(0, SlotPicture(0, 12, 10), "a.bmp");
  PutBitmapSlot(1, SlotPicture(1, 12, 10), "b.bmp");
  // Nine blocks, 25920 bytes. The new file needs only two, since the crop has at most 120 pixels,
  // so any old tail left behind shows up in the size check.
  WriteBytes(out.File("old.fts"), std::vector<uint8_t>(2880 * 9, 'Z'));
  ShowAligner();
  Mark(0, 3, 3);
  Mark(1, 6, 6);
  Align();
  Choose("old.fts");
  Options(8);
  Choose("b2.bmp");
  Save();
  const int cw = w->cropExtents().width, ch = w->cropExtents().height;
  EXPECT_EQ(static_cast<int64_t>(ReadBytes(out.File("old.fts")).size()), 2880 + FitsPaddedLength(cw * ch));
  FitsExpectations fe(out);
  fe.Add(out.File("old.fts"), 8, PictureOf(ReadBlockFile(SlotFilePath(0))), "over a longer file");
  fe.Check();
}

TEST_F(AlignSave, AWriteThatFailsKeepsThatSlotPending) {
  for (int n = 0; n < 3; ++n) PutBitmapSlot(n, SlotPicture(n, 12, 10), "s" + std::to_string(n) + ".bmp");
  ShowAligner();
  for (int n = 0; n < 3; ++n) Mark(n, 4, 5);
  Align();
  Choose("ok.bmp");
  // The folder does not exist, so the name passes the test of its ending and the failure comes
  // from the write itself.
  Choose("no-such-folder/x.fts");
  Options(8);
  Choose("never.bmp");
  ClearRecords();
  Save();
  EXPECT_EQ(sp.saveRequests.size(), 2u) << "the save ends at the failed write";
  ASSERT_EQ(sp.messages.size(), 1u);
  EXPECT_EQ(sp.messages[0].caption, "DATA SAVE ERROR");
  EXPECT_NE(sp.messages[0].text.find("x.fts"), std::string::npos) << sp.messages[0].text;
  EXPECT_EQ(M::SlotNames[0], "ok.bmp");
  EXPECT_EQ(M::SlotNames[1], "~s1.bmp");
  EXPECT_TRUE(w->marked(1));
  EXPECT_TRUE(FileExists(HoldFilePath(1)));
  EXPECT_TRUE(w->marked(2));
  ExpectLocked(true);
  EXPECT_TRUE(M::OriginalFilesText.empty());
  // A mosaic whose write fails stays pending too.
  sp.saveResults.clear();
  Undo();
  w->mnuModeSel_Click(1);
  Mark(0, 4, 5);
  Mark(1, 4, 5);
  Align();
  // Three pictures and the mosaic, which takes the next free slot, 3.
  ASSERT_EQ(M::OpenImageCount, 4) << sp.LastText();
  Choose("no-such-folder/m.bmp");
  ClearRecords();
  Save();
  ASSERT_EQ(sp.messages.size(), 1u);
  EXPECT_EQ(sp.messages[0].caption, "DATA SAVE ERROR");
  EXPECT_EQ(ListTexts()[3], "Mosaic...");
  EXPECT_EQ(M::SlotPixelType[3], 1);
  ExpectLocked(true);
  EXPECT_TRUE(M::OriginalFilesText.empty());
}

TEST_F(AlignSave, APictureThatCannotBeReadWritesNoFitsFile) {
  // The slot's working bitmap is lost while its crop or the mosaic is
  // pending: the FITS file would otherwise hold the picture shown before.
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    ResetModule();
    platform::Install(&sp);
    // An earlier pass may leave answers or dialog scripts unused, and they would then be taken by
    // the wrong dialog.
    sp.saveResults.clear();
    sp.modalScripts.clear();
    PutBitmapSlot(0, SlotPicture(0, 12, 10), "a.bmp");
    PutBitmapSlot(1, SlotPicture(1, 12, 10), "b.bmp");
    const std::vector<uint8_t> first = ReadBytes(SlotFilePath(0));
    ShowAligner();
    if (mode == 1) w->mnuModeSel_Click(1);
    Mark(0, 4, 4);
    Mark(1, 4, 4);
    Align();
    // A crop replaces the picture in its own slot, 0, while the mosaic goes into the slot after
    // the two sources, 2.
    const int lost = mode == 0 ? 0 : 2;
    ASSERT_TRUE(FileExists(SlotFilePath(lost)));
    DeleteFile(SlotFilePath(lost));
    Choose("lost.fts");
    Options(8);
    ClearRecords();
    Save();
    // A crop is shown before it is saved: its empty view is told first.
    ASSERT_EQ(sp.messages.size(), mode == 0 ? 2u : 1u);
    if (mode == 0) {
      EXPECT_EQ(sp.messages[0].caption, "FILE OPEN ERROR");
      EXPECT_NE(sp.messages[0].text.find("The picture of " + SlotFilePath(lost) + " cannot be shown"),
                std::string::npos)
          << sp.messages[0].text;
    }
    EXPECT_EQ(sp.messages.back().caption, "DATA SAVE ERROR");
    EXPECT_NE(sp.messages.back().text.find(SlotFilePath(lost)), std::string::npos)
        << sp.messages.back().text;
    EXPECT_FALSE(FileExists(out.File("lost.fts")));
    ExpectLocked(true);
    if (mode == 0) {
      EXPECT_TRUE(w->marked(0));
      EXPECT_EQ(M::SlotNames[0], "~a.bmp");
      // The picture before the crop is still there for Undo.
      ASSERT_TRUE(FileExists(HoldFilePath(0)));
      Undo();
      EXPECT_EQ(ReadBytes(SlotFilePath(0)), first);
      EXPECT_EQ(M::SlotNames[0], "a.bmp");
    } else {
      EXPECT_EQ(ListTexts()[2], "Mosaic...");
      EXPECT_EQ(M::SlotPixelType[2], 1);
    }
    // The mosaic pass closes with its result still pending, so a question may come and needs an
    // answer. Assigning the list, rather than adding to it, drops any answer left from the pass
    // before.
    sp.answers = {platform::Answer::Yes};
    w->close();
    Settle();
  }
}

TEST_F(AlignSave, TenOpenImagesSave) {
  // Nine pictures leave just one slot free, and the mosaic fills it as slot 9, the last one.
  for (int n = 0; n < 9; ++n) PutBitmapSlot(n, SlotPicture(n, 8, 8), "s" + std::to_string(n) + ".bmp");
  ShowAligner();
  w->mnuModeSel_Click(1);
  Mark(3, 2, 2);
  Mark(7, 5, 5);
  Align();
  ASSERT_EQ(M::OpenImageCount, 10);
  Choose("ten.bmp");
  ClearRecords();
  Save();
  EXPECT_TRUE(sp.messages.empty()) << sp.LastText();
  EXPECT_EQ(M::SlotNames[9], "ten.bmp");
  ExpectLocked(false);
  // And a crop with ten open.
  w->mnuModeSel_Click(0);
  // Checked at once, because the marks below would otherwise build another mosaic with no slot
  // left for it.
  ASSERT_EQ(w->alignMode(), 0);
  Mark(0, 3, 3);
  Mark(9, 4, 4);
  Align();
  Choose("c0.bmp");
  Choose("c9.bmp");
  ClearRecords();
  Save();
  EXPECT_TRUE(sp.messages.empty()) << sp.LastText();
  EXPECT_EQ(M::SlotNames[9], "c9.bmp");
  ExpectLocked(false);
}

TEST_F(AlignSave, FilesWrittenByAstropyAreAlignedAndSavedAtSixteenBits) {
  // int16, uint16 (BZERO 32768), int32 and float32 images of one size.
  const std::string script =
      "import numpy as np\nfrom astropy.io import fits\n"
      "y, x = np.mgrid[0:11, 0:13]\n"
      "fits.PrimaryHDU((x * 700 - y * 300).astype(np.int16)).writeto(" + Quoted(out.File("i16.fits")) + ")\n"
      "h = fits.PrimaryHDU((x * 4000 + y * 900 + 100).astype(np.uint16))\n"
      "h.writeto(" + Quoted(out.File("u16.fits")) + ")\n"
      "fits.PrimaryHDU((x * 90000 - y * 5000).astype(np.int32)).writeto(" + Quoted(out.File("i32.fits")) + ")\n"
      "fits.PrimaryHDU((x * 0.25 - y * 1.5).astype(np.float32)).writeto(" + Quoted(out.File("f32.fits")) + ")\n"
      "print('OK')\n";
  ExpectPythonOk(script);
  ShowAligner();
  const char* files[] = {"i16.fits", "u16.fits", "i32.fits", "f32.fits"};
  for (const char* f : files) {
    // The extension the program knows is the last three characters.
    std::filesystem::rename(out.File(f), out.File(std::string(f).substr(0, 3) + ".fit"));
    sp.openResults.push_back(platform::ScriptedPlatform::Chosen(out.File(std::string(f).substr(0, 3) + ".fit")));
    w->mnuFileSel_Click(0);
  }
  ASSERT_EQ(M::OpenImageCount, 4) << sp.LastText();
  std::vector<SingleArray2D> source;
  for (int n = 0; n < 4; ++n) {
    // Copied before Align and Save, both of which may replace the slot's data.
    source.push_back(M::SlotData[n]);
    Mark(n, 6, 5);
  }
  Align();
  // Noted before Save, which turns a slot saved at 16 bits into type 2. The expected values below
  // depend on the type the data had before.
  std::vector<Integer> types;
  for (int n = 0; n < 4; ++n) types.push_back(M::SlotPixelType[n]);
  // The unsigned file counts as type 2 like the signed one, although its values reach 57100, past
  // what int16 can hold without the offset.
  EXPECT_EQ(types, (std::vector<Integer>{2, 2, 4, -4}));
  FitsExpectations fe(out);
  for (int n = 0; n < 4; ++n) {
    Choose("out" + std::to_string(n) + ".fts");
    Options(16);
  }
  ClearRecords();
  Save();
  EXPECT_TRUE(sp.messages.empty()) << sp.LastText();
  for (int n = 0; n < 4; ++n) {
    // The same size and marks: the crop is the whole image.
    fe.Add(out.File("out" + std::to_string(n) + ".fts"), 16, Packed(ReferenceNormalize(source[n], types[n])),
           files[n]);
  }
  fe.Check();
  // Our reader reads them back too.
  ExpectOwnReaderReads(out.File("out1.fts"), 16, Packed(ReferenceNormalize(source[1], 2)));
}
