// Saving from the filter window: the bitmap copy of the image on show, the
// 8-bit FITS of the picture, the 16-bit FITS with the chosen filter applied
// again to the full-depth data, the commit of a pending result under the
// file's name, and the refusals and failures that change nothing.
#include <QAction>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/picture_box.h"
#include "dialogs/frmFITS.h"
#include "enhance/frmFilter.h"
#include "formats/file_io.h"
#include "gui/gui_support.h"
#include "gui/save_support.h"
#include "program/startup_qt.h"
#include "support/filters16_reference.h"
#include "support/filters_reference.h"

using namespace vt;
using namespace vt::test;
namespace M = ModVT;

namespace {

// The 16-bit data a pending filter leaves: the slot's data normalised, then
// the filter of the mode and radius on it, literally.
SingleArray2D Filtered16(const SingleArray2D& data, Integer type, int mode, int radius) {
  // Normalising comes first, because the filter and its maximum both work on the normalised
  // values, not on the slot's raw ones.
  SingleArray2D n = ReferenceNormalize(data, type);
  filters16_ref::Data d{static_cast<int>(n.width), static_cast<int>(n.height), n.values};
  // The maximum is taken before the filter changes the values. The data must not be empty, as the
  // iterator is followed unchecked.
  const float dataMax = *std::max_element(d.v.begin(), d.v.end());
  filters16_ref::Trace t;
  filters16_ref::Run(mode, radius, dataMax, d, t);
  // Width and height stay those of the normalised data; the filter replaces values in place and
  // never changes the size.
  n.values = d.v;
  return n;
}

// Gives the expected 8-bit picture for a mode and radius. The reference filter works on a copy
// that includes the row padding, so the result can be compared with a result file byte for byte
// and b stays unchanged.
PixelBlock Filtered8(const PixelBlock& b, int mode, int radius) {
  filters_ref::Block r{b.width, b.height, b.stride, b.bytes};
  filters_ref::Trace t;
  filters_ref::Run(mode, radius, r, t);
  PixelBlock out = b;
  out.bytes = r.px;
  return out;
}

// Shared steps for the save tests: fill slot 0, open the window, choose a filter, script the
// dialogs, save, then check the state left behind. The slot has to be filled before Open, since
// the window takes its image from it.
class FilterSave : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    RegisterWindows();
    // Saved files go to a folder apart from the working folder, so a check on a target can't be
    // confused by a working file of the same name.
    out = std::make_unique<TempDir>();
  }
  // Running events alone doesn't reliably carry out deferred deletions, so they are sent
  // explicitly. After close() this is what really removes the window, and its pointer is dead from
  // then on.
  static void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static PixelBlock Levels() {
    // 13 is not a multiple of four, so the bitmap rows need padding. The values wrap: at x = 12, y
    // = 8 the sum 228 + 56 + 96 = 380 gives 124.
    return MakeBlock(13, 9, [](int x, int y) { return static_cast<uint8_t>((x * 19 + y * 7 + x * y) % 256); });
  }
  static SingleArray2D Data16(int w, int h, Single lo, Single hi) {
    return MakeData(w, h, [=](int x, int y) {
      // t is a fraction from 0 up to but not including 1. At x = 1, y = 1 it is 23 / 97, about
      // 0.237, so a range of 0 to 1000 gives 237. With lo equal to hi the data are constant.
      const double t = std::fmod((x * 7.0 + y * 13.0 + x * y * 3.0) / 97.0, 1.0);
      return static_cast<Single>(std::nearbyint(lo + (hi - lo) * t));
    });
  }
  // Events are settled after show, so the tests start from a window that has finished opening. A
  // test that opens several windows closes and settles each before the next, as they share slot 0
  // and ModVT.
  static frmFilter* Open() {
    auto* w = new frmFilter;
    w->show();
    Settle();
    return w;
  }
  static void Choose(frmFilter* w, int mode, int radius) {
    // The mode goes first, because it decides whether the radius buttons are enabled, and click()
    // does nothing on a disabled button. Radius 1 is Opt[0], radius 3 is Opt[2].
    w->ui().Combo1->setCurrentIndex(mode);
    if (FilterTakesRadius(static_cast<Integer>(mode))) w->ui().Opt[static_cast<size_t>(radius - 1)]->click();
  }
  // The next Save dialog answers with this file; the options dialog (if
  // any) chooses sixteen bits when asked and records whether it could.
  void Answer(const std::string& path, bool sixteen = false) {
    ui.saveResults.push_back(platform::ScriptedPlatform::Chosen(path));
    ui.modalScripts.push_back([this, sixteen](QDialog& d) {
      auto* f = qobject_cast<frmFITS*>(&d);
      // In a lambda a failed ASSERT ends the lambda alone, so with another kind of dialog nothing
      // is clicked and the test is marked as failed.
      ASSERT_NE(f, nullptr);
      sixteenOffered = f->ui().Option2->isEnabled();
      // When sixteen bits are asked for but not offered, the 8-bit choice is taken and the save
      // goes on. Tests that ask for sixteen over an 8-bit slot rely on this.
      if (sixteen && sixteenOffered) f->ui().Option2->click();
      else f->ui().Option1->click();
      f->ui().cmdClose->click();
    });
  }
  static std::vector<uint8_t> Bytes(const std::string& path) {
    std::vector<uint8_t> b;
    ReadWholeFile(path, b);
    return b;
  }
  // The window after a save that reached its closing steps.
  void ExpectIdleAfterSave(frmFilter* w, const std::string& title, bool committed = true) {
    // The new title has to reach three places: the slot's name, the current image name and the
    // window caption.
    EXPECT_EQ(M::SlotNames[0], title);
    EXPECT_EQ(M::CurrentImageName, title);
    EXPECT_EQ(w->windowTitle().toStdString(), "  Vorell Tandry Image Filter:  " + title);
    EXPECT_FALSE(M::ResultPending);
    EXPECT_EQ(w->state(), PreviewState::Idle);
    EXPECT_TRUE(w->ui().cmdApply->isEnabled());
    // With no result pending there is nothing to undo, redo or save by button, so Apply alone is
    // left; saving the unchanged image stays possible through the menu.
    for (QPushButton* b : {w->ui().cmdCancel, w->ui().cmdRedo, w->ui().cmdSave}) EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(w->ui().Combo1->isEnabled());
    for (int i : {4, 5, 6}) EXPECT_TRUE(w->ui().mnuFileSel[static_cast<size_t>(i)]->isEnabled());
    for (int i : {0, 1}) EXPECT_TRUE(w->ui().mnuOptSel[static_cast<size_t>(i)]->isEnabled());
    // Whether the buttons are enabled follows the filter mode, but the chosen radius stays checked
    // even while they are disabled, so it is still there when a mode with a radius comes back.
    const bool radius = FilterTakesRadius(w->filterMode());
    for (QRadioButton* o : w->ui().Opt) EXPECT_EQ(o->isEnabled(), radius);
    EXPECT_TRUE(w->ui().Opt[static_cast<size_t>(w->filterRadius() - 1)]->isChecked());
    EXPECT_EQ(w->ui().ProgressBar1->value(), 0);
    EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
    // The panel and its scale describe the image on show now; an undone
    // result stays in its files until the window is left.
    if (committed) {
      EXPECT_FALSE(FileExists(ResultFilePath()));
      EXPECT_FALSE(FileExists(HistogramFilePath(2)));
    }
    EXPECT_TRUE(FileExists(HistogramFilePath(1)));
    EXPECT_EQ(w->cycle().origPxPerDecade(), w->cycle().pxPerDecade());
    // Memory and slot file must agree after a save; otherwise the next filter would start from an
    // image other than the one on disk.
    EXPECT_EQ(M::PixelBytes, ReadBlockFile(SlotFilePath(0)).bytes);
  }
  // Null until SetUp has run, so it can't be used in a constructor.
  std::unique_ptr<TempDir> out;
  // Written by the options script alone and not reset between saves: read it right after a FITS
  // save, since a save without that dialog leaves the old value.
  bool sixteenOffered = false;
};

// --- set-up over a 16-bit slot -----------------------------------------------------

TEST_F(FilterSave, TheWindowOpensOverASixteenBitSlotAndFiltersItsPicture) {
  const SingleArray2D data = Data16(30, 20, 0, 20000);
  PutFitsSlot(0, data, 2, "deep.fts");
  M::CurrentImageName = "deep.fts";
  const PixelBlock slot = ReadBlockFile(SlotFilePath(0));
  frmFilter* w = Open();
  EXPECT_EQ(w->windowTitle().toStdString(), "  Vorell Tandry Image Filter:  deep.fts");
  EXPECT_EQ(M::PixelBytes, slot.bytes);
  EXPECT_EQ(w->state(), PreviewState::Idle);
  Choose(w, 1, 1);
  w->ui().cmdApply->click();
  // The preview comes from the slot's 8-bit picture, so its expected bytes are computed from that
  // and not from the 16-bit data.
  EXPECT_EQ(ReadBlockFile(ResultFilePath()).bytes, Filtered8(slot, 1, 1).bytes);
  // The slot's full-depth data are left for the save.
  EXPECT_EQ(M::SlotPixelType[0], 2);
  EXPECT_EQ(M::SlotData[0].values, data.values);
}

// --- bitmap ----------------------------------------------------------------------

TEST_F(FilterSave, AnUnchangedSlotSavedAsBitmapIsCopied) {
  PutFitsSlot(0, Data16(10, 6, 0, 3000), 2, "deep.fts");
  // Read before the window opens, so the saved file is compared with the slot as it was at the
  // start.
  const auto slot = Bytes(SlotFilePath(0));
  frmFilter* w = Open();
  const std::string path = out->File("x.bmp");
  Answer(path);
  w->ui().mnuFileSel[0]->trigger();
  EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
  ASSERT_EQ(ui.saveRequests.size(), 1u);
  EXPECT_EQ(ui.saveRequests[0].title, "Save Image As...");
  // The suggested extension is fts, yet a chosen name ending in bmp makes a bitmap: the name
  // decides the format.
  EXPECT_EQ(ui.saveRequests[0].defaultExt, "fts");
  EXPECT_TRUE(ui.saveRequests[0].overwritePrompt);
  EXPECT_EQ(Bytes(path), slot);
  // The slot now stands for the saved file, which holds 8 bits a pixel, so its type falls from 2
  // to 1.
  EXPECT_EQ(M::SlotPixelType[0], 1);
  // No stale full-depth data stay with an 8-bit slot.
  EXPECT_TRUE(M::SlotData[0].Empty());
  EXPECT_EQ(M::SaveDir, out->path());
  // No filter was applied, so the checks that a committed result's files are gone are left out.
  ExpectIdleAfterSave(w, "x.bmp", false);
}

TEST_F(FilterSave, APendingResultSavedAsBitmapBecomesTheSlotsImage) {
  for (int mode : {0, 1, 5, 6}) {
    SCOPED_TRACE(mode);
    ui.Clear();
    const PixelBlock b = Levels();
    PutBitmapSlot(0, b, "stars.bmp");
    frmFilter* w = Open();
    Choose(w, mode, 2);
    w->ui().cmdApply->click();
    ASSERT_TRUE(M::ResultPending);
    // Has to be read before the save, because the commit removes the result file.
    const auto result = Bytes(ResultFilePath());
    const std::string path = out->File("r" + std::to_string(mode) + ".bmp");
    Answer(path);
    w->ui().cmdSave->click();
    EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
    EXPECT_EQ(Bytes(path), result);
    EXPECT_EQ(Bytes(SlotFilePath(0)), result);
    // Comparing with the reference filter as well shows that the saved picture is right, not
    // merely equal to the preview.
    EXPECT_EQ(ReadBlockFile(path).bytes, Filtered8(b, mode, 2).bytes);
    EXPECT_EQ(M::SlotPixelType[0], 1);
    ExpectIdleAfterSave(w, TitleOf(path));
    // Where a Python interpreter is found, Pillow reads the file as an independent check; without
    // one this part is skipped.
    if (!DebianPython().empty()) {
      const IntImage pic = PictureOf(ReadBlockFile(path));
      std::string want;
      // Both sides list the grey values from the top row down, each followed by a comma; print
      // adds the newline that is appended to the expected text.
      for (int32_t v : pic.v) want += std::to_string(v) + ",";
      std::string got;
      ASSERT_EQ(RunPython("from PIL import Image\nim = Image.open(" + Quoted(path) +
                              ").convert('L')\nprint(','.join(str(v) for v in im.getdata()) + ',')\n",
                          &got),
                0)
          << got;
      EXPECT_EQ(got, want + "\n");
    }
    w->close();
    Settle();
  }
}

// --- FITS ----------------------------------------------------------------------------

TEST_F(FilterSave, APendingFilterSavedAtSixteenBitsIsAppliedToTheFullDepthData) {
  struct Case {
    int mode, radius;
    // The slots start as type 2, 4 or -4, but after a 16-bit save each is expected to be type 2,
    // the type of the file just written.
    Integer type;
    Single lo, hi;
  };
  const Case cases[] = {{0, 1, 2, 0, 1000},   {1, 1, 2, 100, 40000}, {1, 3, 2, 0, 4095},
                        {2, 2, 2, 0, 30000},  {3, 1, 4, -500, 9000}, {3, 3, 2, 0, 20000},
                        {4, 1, 2, 0, 4095},   {4, 3, 2, 10, 3000},   {5, 2, 2, 0, 4095},
                        {6, 1, -4, -2, 7.5f}, {0, 1, 2, 500, 500}};
  // Collects the expected contents of the files and compares them in Check() after the loop, so no
  // pass may overwrite a file of an earlier one.
  FitsExpectations astropy(*out);
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << k.mode << " radius " << k.radius << " type " << k.type);
    ui.Clear();
    const SingleArray2D data = Data16(17, 12, k.lo, k.hi);
    PutFitsSlot(0, data, k.type, "deep.fts");
    frmFilter* w = Open();
    Choose(w, k.mode, k.radius);
    w->ui().cmdApply->click();
    ASSERT_TRUE(M::ResultPending);
    const auto preview = ReadBlockFile(ResultFilePath());
    // n is raised here, which gives each case its own file; the later names in this pass use n -
    // 1, so s0.fts is followed by t0.fts.
    const std::string path = out->File("s" + std::to_string(n++) + ".fts");
    Answer(path, true);
    std::vector<int> bar;
    bool locked = true;
    // The hook runs whenever the save yields, which is the one chance to see the window in the
    // middle of the work. A single yield with the window enabled turns locked false for good.
    ui.onYield = [&] {
      bar.push_back(w->ui().ProgressBar1->value());
      locked = locked && !w->isEnabled();
      QCoreApplication::processEvents();
    };
    w->ui().cmdSave->click();
    // The hook holds references to bar, locked and w, which end with this pass, so it is replaced
    // before any later yield could call it.
    ui.onYield = [] { QCoreApplication::processEvents(); };
    EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
    EXPECT_TRUE(sixteenOffered);
    // The bar moved, and the window took no input meanwhile.
    EXPECT_FALSE(bar.empty());
    EXPECT_TRUE(locked);
    EXPECT_TRUE(w->isEnabled());
    // Computed from the data kept by the test, since the slot's own data have been replaced by the
    // save.
    const SingleArray2D want = Filtered16(data, k.type, k.mode, k.radius);
    EXPECT_EQ(M::SlotPixelType[0], 2);
    ASSERT_EQ(M::SlotData[0].values.size(), want.values.size());
    // Exact equality of floating-point values: the filter has to do the same arithmetic in the
    // same order as the reference.
    for (size_t i = 0; i < want.values.size(); ++i) ASSERT_EQ(M::SlotData[0].values[i], want.values[i]) << i;
    EXPECT_EQ(M::SlotHeaders[0].size(), 10u);
    ExpectIdleAfterSave(w, TitleOf(path));
    // The preview is the display of the saved values, top row first.
    const PixelBlock shown = ReadBlockFile(SlotFilePath(0));
    const Single mn = *std::min_element(want.values.begin(), want.values.end());
    const Single mx = *std::max_element(want.values.begin(), want.values.end());
    for (int y = 0; y < want.height; ++y)
      for (int x = 0; x < want.width; ++x) {
        // The values are stretched to 0 to 255: with a range of 0 to 1000, 500 gives 127.5. A
        // range of 1 or less is only shifted to start at 0, which also avoids dividing by zero.
        const double v = mx > mn + 1 ? (want(x, y) - mn) * 255.0 / (mx - mn) : want(x, y) - mn;
        // Data row 0 lies in the block's last row, 11 of 0 to 11 here, because bitmaps store the
        // bottom row first. The tolerance of 1 leaves room for rounding.
        ASSERT_NEAR(shown.at(x, want.height - 1 - y), std::clamp(v, 0.0, 255.0), 1.0) << x << "," << y;
      }
    EXPECT_EQ(w->ui().Image1->picture().pixelIndex(3, 0), shown.at(3, want.height - 1));
    const IntImage pic = Packed(want);
    astropy.Add(path, 16, pic, "s" + std::to_string(n - 1));
    ExpectOwnReaderReads(path, 16, pic);
    // A later save can again be 16-bit, now of the saved data unfiltered.
    const std::string again = out->File("t" + std::to_string(n - 1) + ".fts");
    Answer(again, true);
    w->ui().mnuFileSel[0]->trigger();
    EXPECT_TRUE(sixteenOffered);
    EXPECT_EQ(M::SlotPixelType[0], 2);
    // Nothing is pending now, so the second save only normalises the stored values again. Applying
    // the filter a second time would show up here as different pixels.
    ExpectOwnReaderReads(again, 16, Packed(ReferenceNormalize(want, 2)));
    (void)preview;
    w->close();
    Settle();
  }
  astropy.Check();
}

TEST_F(FilterSave, EightBitSavesAndWhenSixteenBitsAreOffered) {
  struct Case {
    const char* name;
    // False means applied and then cancelled, so the save starts with an undone result rather than
    // from a window that was never used.
    bool pending;
    Integer type;       // of the slot
    const char* slotName;
    // The titles mix fts, fit and ftz in upper and lower case; all of them have to be taken as
    // FITS.
    const char* title;
    // In these cases sixteen bits are offered only when the slot is 16-bit and neither its name
    // nor, with a result pending, the new title starts with a tilde.
    bool offered;
    int bitpix;
  };
  const Case cases[] = {
      {"unchanged 16-bit slot at 8", false, 2, "deep.fts", "e8.fts", true, 8},
      {"pending of an 8-bit slot", true, 1, "b.bmp", "b.fit", false, 8},
      {"unchanged 8-bit slot", false, 1, "b.bmp", "b.FTS", false, 8},
      {"a ~ title allows 8 bits only", true, 2, "deep.fts", "~p.fts", false, 8},
      {"a slot that holds a committed result", true, 2, "~deep.fts", "r.ftz", false, 8},
      {"unchanged 16-bit slot at 16, FTZ", false, 2, "deep.fts", "u.FTZ", true, 16},
  };
  FitsExpectations astropy(*out);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ui.Clear();
    const SingleArray2D data = Data16(10, 5, 100, 4000);
    if (k.type == 1) PutBitmapSlot(0, Levels(), k.slotName);
    else PutFitsSlot(0, data, k.type, k.slotName);
    frmFilter* w = Open();
    Choose(w, 1, 1);
    w->ui().cmdApply->click();
    if (!k.pending) w->ui().cmdCancel->click();
    // The picture expected in an 8-bit file: the result when one is pending, else the slot. It is
    // read before the save, as a commit removes the result file.
    const PixelBlock shown = ReadBlockFile(k.pending ? ResultFilePath() : SlotFilePath(0));
    const std::string path = out->File(k.title);
    // Sixteen bits are chosen in the last case alone; the first case is offered them and declines.
    Answer(path, k.bitpix == 16);
    w->ui().mnuFileSel[0]->trigger();
    EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
    EXPECT_EQ(sixteenOffered, k.offered);
    const IntImage want = k.bitpix == 8 ? PictureOf(shown) : Packed(ReferenceNormalize(data, k.type));
    astropy.Add(path, k.bitpix, want, k.name);
    // 8 / 8 = 1 and 16 / 8 = 2 are the slot types for the two depths.
    EXPECT_EQ(M::SlotPixelType[0], k.bitpix / 8);
    // The slot's data are the values written.
    ASSERT_EQ(M::SlotData[0].values.size(), want.v.size());
    // The slot keeps floating-point values while the file holds whole numbers, so they are rounded
    // before they are compared.
    for (size_t i = 0; i < want.v.size(); ++i) ASSERT_EQ(std::nearbyint(M::SlotData[0].values[i]), want.v[i]) << i;
    // Saved in Undone: the unchanged image, Redo off.
    ExpectIdleAfterSave(w, k.title, k.pending);
    ExpectOwnReaderReads(path, k.bitpix, want);
    w->close();
    Settle();
  }
  astropy.Check();
}

TEST_F(FilterSave, TheRadiusButtonsAfterASave) {
  for (int mode : {0, 6, 1, 4}) {
    SCOPED_TRACE(mode);
    PutBitmapSlot(0, Levels(), "stars.bmp");
    frmFilter* w = Open();
    // Mode 3 takes a radius, so radius 3 can be clicked here first. It is then in force even for a
    // mode that keeps the radius buttons disabled.
    w->ui().Combo1->setCurrentIndex(3);
    w->ui().Opt[2]->click();
    Choose(w, mode, 3);
    w->ui().cmdApply->click();
    Answer(out->File("k.bmp"));
    w->ui().cmdSave->click();
    EXPECT_EQ(w->filterRadius(), 3);
    ExpectIdleAfterSave(w, "k.bmp");
    w->close();
    Settle();
  }
}

// --- refusals and failures ---------------------------------------------------------

TEST_F(FilterSave, RefusedNamesAndFailedWritesChangeNothing) {
  // An ordinary file used as a folder in a path makes opening the target fail, a second kind of
  // failure beside the folder that doesn't exist.
  WriteBytes(out->File("plainfile"), {1, 2, 3});
  struct Case {
    std::string file;
    bool workingFile;
    const char* caption;
  };
  // The caption tells the two groups apart: SAVE ERROR refuses the name before anything is
  // written, DATA SAVE ERROR reports a write that failed. Names of working files are refused even
  // with a valid extension.
  const Case cases[] = {{"x.jpg", false, "SAVE ERROR"},          {"x.image", false, "SAVE ERROR"},
                        {"temp.bmp", true, "SAVE ERROR"},        {"hist1.bmp", true, "SAVE ERROR"},
                        {"missing/x.bmp", false, "DATA SAVE ERROR"}, {"missing/x.fts", false, "DATA SAVE ERROR"},
                        {"plainfile/x.fts", false, "DATA SAVE ERROR"}};
  // Both depths run because a FITS save takes the 16-bit way only when the slot has full-depth
  // data.
  for (bool deep : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << (deep ? "16-bit " : "8-bit ") << k.file);
      ui.Clear();
      if (deep) PutFitsSlot(0, Data16(9, 8, 0, 5000), 2, "stars.fts");
      else PutBitmapSlot(0, Levels(), "stars.fts");
      frmFilter* w = Open();
      Choose(w, 2, 1);
      w->ui().cmdApply->click();
      // Everything a commit would change is copied after Apply and before the save, so any partial
      // change shows up in the comparisons below.
      const auto slotBefore = Bytes(SlotFilePath(0));
      const auto tempBefore = Bytes(ResultFilePath());
      const Integer typeBefore = M::SlotPixelType[0];
      const SingleArray2D dataBefore = M::SlotData[0];
      const std::string path = k.workingFile ? WorkFilePath(k.file) : out->File(k.file);
      Answer(path, true);
      w->ui().cmdSave->click();
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.LastCaption(), k.caption) << ui.LastText();
      if (std::string(k.caption) == "DATA SAVE ERROR") {
        // The message has to name the file; "x." fits both x.bmp and x.fts.
        EXPECT_NE(ui.LastText().find("x."), std::string::npos) << ui.LastText();
      }
      if (k.file == "x.jpg") {
        EXPECT_EQ(ui.LastText(), "Unrecognized file extension! File save cancelled.");
      }
      EXPECT_TRUE(M::ResultPending);
      EXPECT_EQ(w->state(), PreviewState::Applied);
      EXPECT_EQ(M::SlotNames[0], "stars.fts");
      EXPECT_EQ(M::SlotPixelType[0], typeBefore);
      EXPECT_EQ(M::SlotData[0].values, dataBefore.values);
      EXPECT_EQ(Bytes(SlotFilePath(0)), slotBefore);
      EXPECT_EQ(Bytes(ResultFilePath()), tempBefore);
      EXPECT_EQ(w->windowTitle().toStdString(), "  Vorell Tandry Image Filter:  stars.fts");
      // A working file may have been there before the save, so its presence would prove nothing.
      if (!k.workingFile) {
        EXPECT_FALSE(FileExists(path));
      }
      w->close();
      Settle();
    }
  }
}

TEST_F(FilterSave, ACancelledDialogDoesNothingAndItsErrorIsReported) {
  PutBitmapSlot(0, Levels(), "stars.bmp");
  frmFilter* w = Open();
  // No filter is chosen, so Apply runs with whatever the window starts with; any pending result
  // will do.
  w->ui().cmdApply->click();
  w->ui().cmdSave->click();  // no answer scripted: cancelled
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(M::ResultPending);
  // An error without a file name is a failure of the dialog itself, unlike a cancel, and so must
  // be reported.
  platform::FileDialogResult bad;
  bad.error = 20477;
  ui.saveResults.push_back(bad);
  QTest::mouseClick(w->ways().ButtonByKey("save"), Qt::LeftButton);
  EXPECT_EQ(ui.LastText(), "Error Number 20477");
  EXPECT_EQ(ui.LastCaption(), "DATA SAVE ERROR");
  EXPECT_TRUE(M::ResultPending);
  // The button and the toolbar each asked once; a cancelled or failed dialog is not opened again.
  EXPECT_EQ(ui.saveRequests.size(), 2u);
}

TEST_F(FilterSave, AFailedSixteenBitFilterIsReportedAndWritesNothing) {
  const SingleArray2D data = Data16(12, 8, 0, 9000);
  PutFitsSlot(0, data, 2, "deep.fts");
  frmFilter* w = Open();
  Choose(w, 1, 2);
  // The preview is made while the data are whole. They are cut from 12 x 8 = 96 values to 10
  // afterwards, so it is the save that meets the mismatch.
  w->ui().cmdApply->click();
  // Full-depth data whose values do not fill their size: the filter refuses.
  M::SlotData[0].values.resize(10);
  const std::string path = out->File("f.fts");
  Answer(path, true);
  w->ui().cmdSave->click();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.LastCaption(), "DATA SAVE ERROR");
  EXPECT_NE(ui.LastText().find("not written"), std::string::npos) << ui.LastText();
  EXPECT_FALSE(FileExists(path));
  EXPECT_TRUE(M::ResultPending);
  EXPECT_EQ(M::SlotNames[0], "deep.fts");
  EXPECT_EQ(M::SlotPixelType[0], 2);
  // The window is locked while the 16-bit filter runs, so the failing way out has to unlock it as
  // well.
  EXPECT_TRUE(w->isEnabled());
}

// The file is written whole, but the result cannot take the place of the
// slot's working bitmap: the user is told, and the slot keeps its name,
// type and data while the result stays pending, its histogram on show. Once
// the slot's file can be replaced again, the next save commits.
TEST_F(FilterSave, AResultThatCannotReplaceTheSlotsImageStaysPending) {
  struct Case {
    const char* title;
    bool deep;
    bool sixteen;
  };
  const Case cases[] = {{"c.bmp", false, false}, {"c.fts", true, false}, {"c16.fts", true, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.title);
    ui.Clear();
    const SingleArray2D data = Data16(14, 9, 0, 6000);
    if (k.deep) PutFitsSlot(0, data, 2, "deep.fts");
    else PutBitmapSlot(0, Levels(), "deep.fts");
    M::CurrentImageName = "deep.fts";
    frmFilter* w = Open();
    Choose(w, 2, 1);
    w->ui().cmdApply->click();
    ASSERT_TRUE(M::ResultPending);
    // These bytes serve later to put the slot's file back, so they are read before it is removed.
    const auto slotBytes = Bytes(SlotFilePath(0));
    const auto tempBefore = Bytes(ResultFilePath());
    const Integer typeBefore = M::SlotPixelType[0];
    const SingleArray2D dataBefore = M::SlotData[0];
    const std::vector<std::string> headersBefore = M::SlotHeaders[0];
    const size_t barsBefore = w->ui().picHist->overlay().size();
    // Without bars at this point, the later check that their number is unchanged would hold even
    // if the histogram had been cleared.
    ASSERT_GT(barsBefore, 0u);
    // A folder in place of the slot's file: nothing can be renamed onto it.
    std::filesystem::remove(SlotFilePath(0));
    // The subfolder keeps the folder from being empty, since some systems let a rename replace an
    // empty one.
    std::filesystem::create_directories(SlotFilePath(0) + "/x");
    const std::string path = out->File(k.title);
    const bool bitmap = std::string(k.title).ends_with("bmp");
    // Used for both attempts, because each save takes its own answer. The options dialog is
    // scripted for the FITS titles alone.
    auto answer = [&] {
      if (bitmap) ui.saveResults.push_back(platform::ScriptedPlatform::Chosen(path));
      else Answer(path, k.sixteen);
    };
    answer();
    w->ui().cmdSave->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.LastCaption(), "DATA SAVE ERROR");
    EXPECT_NE(ui.LastText().find("The image was saved, but"), std::string::npos) << ui.LastText();
    EXPECT_TRUE(FileExists(path));
    if (!bitmap) {
      const auto written = Bytes(path);
      ASSERT_GE(written.size(), 160u);
      // FITS header cards are 80 characters long. BITPIX is the second card, with its value in
      // columns 11 to 30, which is bytes 90 to 109; stoi skips the leading blanks.
      EXPECT_EQ(std::stoi(std::string(written.begin() + 90, written.begin() + 110)), k.sixteen ? 16 : 8);
    }
    EXPECT_TRUE(M::ResultPending);
    EXPECT_EQ(w->state(), PreviewState::Applied);
    EXPECT_EQ(M::SlotNames[0], "deep.fts");
    EXPECT_EQ(M::CurrentImageName, "deep.fts");
    EXPECT_EQ(w->windowTitle().toStdString(), "  Vorell Tandry Image Filter:  deep.fts");
    EXPECT_EQ(M::SlotPixelType[0], typeBefore);
    EXPECT_EQ(M::SlotData[0].values, dataBefore.values);
    EXPECT_EQ(M::SlotHeaders[0], headersBefore);
    EXPECT_EQ(Bytes(ResultFilePath()), tempBefore);
    EXPECT_EQ(w->ui().picHist->overlay().size(), barsBefore);
    EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
    // The slot's file back: the result is saved and committed now.
    std::filesystem::remove_all(SlotFilePath(0));
    // The folder has to be gone before the file can be written under the same name. With the old
    // bytes back, the pending result can be committed without applying the filter again.
    WriteBytes(SlotFilePath(0), slotBytes);
    ui.Clear();
    answer();
    w->ui().cmdSave->click();
    EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
    if (!bitmap) {
      EXPECT_EQ(sixteenOffered, k.deep);
    }
    // Just the 16-bit save leaves type 2; the deep slot saved at 8 bits ends as type 1.
    EXPECT_EQ(M::SlotPixelType[0], k.sixteen ? 2 : 1);
    ExpectIdleAfterSave(w, k.title);
    w->close();
    Settle();
  }
}

TEST_F(FilterSave, SavingOverALongerFileLeavesExactlyTheNewLength) {
  for (const char* title : {"long.fts", "long.bmp"}) {
    SCOPED_TRACE(title);
    PutBitmapSlot(0, Levels(), "stars.bmp");
    frmFilter* w = Open();
    w->ui().cmdApply->click();
    const std::string path = out->File(title);
    // The old file is far longer than either new one, so a save that wrote over it without cutting
    // it would leave 100000 bytes.
    WriteBytes(path, std::vector<uint8_t>(100000, 0x55));
    Answer(path);
    w->ui().cmdSave->click();
    EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
    const int64_t len = FileLength(path);
    if (std::string(title).ends_with("bmp")) {
      // The commit has made the slot's file the same bitmap, so its length is the right one for
      // the saved file.
      EXPECT_EQ(len, FileLength(SlotFilePath(0)));
    } else {
      // FITS files are made of 2880-byte blocks: one for the header and one for the 13 x 9 = 117
      // data bytes, filled up to the block's end, 5760 in all.
      EXPECT_EQ(len, 2 * 2880);
    }
    w->close();
    Settle();
  }
}

}  // namespace
