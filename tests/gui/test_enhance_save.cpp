// Saving from the scaling and mask windows: the bitmap copy of the image on
// show, the 8-bit and 16-bit FITS branches with the scaling re-applied to
// the full-depth data, the commit of a pending result under the file's
// name, and the refusals and failures that change nothing.
#include <sys/stat.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <cmath>
#include <filesystem>

#include "app/picture_box.h"
#include "app/window_registry.h"
#include "dialogs/frmFITS.h"
#include "enhance/frmMask.h"
#include "enhance/frmPower.h"
#include "enhance/frmScale.h"
#include "formats/file_io.h"
#include "gui/enhance_save_support.h"
#include "program/startup_qt.h"

using namespace vt;
using namespace vt::test;
namespace M = ModVT;

namespace {

// The 16-bit scaling of one value, literally from its rules.
Single RefScale16(Single v, int type, int low, int high, float e, Single dmin, Single dmax) {
  // The slider positions 0 to 255 are mapped onto the range of the data: low 20 on data from 0 to
  // 1000 gives about 78.4. Results are compared for exact equality, so the mix of single and
  // double precision and the order of the operations are part of the rule; regrouping a term can
  // change the last bit.
  const Single L16 = static_cast<Single>(static_cast<double>(dmax - dmin) * static_cast<double>(static_cast<Single>(low)) / 255.0 + dmin);
  const Single H16 = static_cast<Single>(static_cast<double>(dmax - dmin) * static_cast<double>(static_cast<Single>(high)) / 255.0 + dmin);
  const double S = static_cast<double>(H16) - static_cast<double>(L16);
  // This type adds the lower limit instead of subtracting it. With low 50 and high 255 the gain is
  // 205 / 205 = 1, and on data from 0 to 32767 a value v becomes v + 6424.9 or so, held within 0
  // to 32767. The product and the sum are each rounded to single precision.
  if (type == 7) {
    const Single g = static_cast<Single>(static_cast<double>(255 - low) / static_cast<double>(high - low));
    Single p = g * v;
    Single r = p + L16;
    if (r < 0) r = 0;
    if (r > 32767) r = 32767;
    return r;
  }
  // The curve for one value above the lower limit. Below 1 the logarithm would be negative or
  // infinite, so such values give 0.
  auto f = [&](double t) {
    switch (type) {
      case 0: return t;
      case 1: return t >= 1 ? std::log(t) : 0.0;
      case 2: return std::pow(t, 0.33);
      case 3: return std::pow(t, 0.5);
      case 4: return t * t;
      case 5: return t * t * t;
      default: return std::pow(t, static_cast<double>(e));
    }
  };
  // The same curves applied to the whole span S, for the gain. The two tables are not
  // interchangeable: type 2 takes 0.33 for a value and 0.3333 for the span. The default covers
  // type 0, which does not use the result.
  auto fS = [&](double s) {
    switch (type) {
      case 1: return std::log(s);
      case 2: return std::pow(s, 0.3333);
      case 3: return std::pow(s, 0.5);
      case 4: return std::pow(s, 2.0);
      case 5: return std::pow(s, 3.0);
      case 6: return std::pow(s, static_cast<double>(e));
      default: return s;
    }
  };
  // G is the gain and T the top of the output. A span of 255 or more keeps its size: for type 4
  // and S = 32767 the gain is 1 / 32767, so 16384 becomes about 8192. A smaller span is stretched
  // to 255: for type 0 and S = 100 the gain is 2.55, and 50 becomes about 127.5. At or below the
  // floor the gain stays 1, which avoids a division by 0; flat data have S = 0 and come out as 0.
  double G = 1, T = S;
  // The logarithm of 1 is 0 and would be the divisor, so its floor is 1.
  const double floor = type == 1 ? 1 : 0;
  if (S >= 255) {
    G = type == 0 ? 1 : S / fS(S);
  } else if (S > floor) {
    G = type == 0 ? static_cast<double>(static_cast<Single>(255.0 / S)) : 255.0 / fS(S);
    T = 255;
  }
  if (type == 0) {
    Single r = static_cast<Single>((static_cast<double>(v) - static_cast<double>(L16)) * G);
    if (r < 0) r = 0;
    if (r > static_cast<Single>(T)) r = static_cast<Single>(T);
    return r;
  }
  Single t = v - L16;
  // Clamped before the curve is applied, because a negative base with a fractional exponent gives
  // NaN.
  if (t < 0) t = 0;
  double r = f(static_cast<double>(t)) * G;
  if (r > T) r = T;
  return static_cast<Single>(r);
}

// Fixture with the test images and the way to the menu item. The base class supplies the output
// folder, the opening of windows and the scripted answers of the Save dialog.
class EnhanceSave : public EnhanceSaveTest {
 protected:
  // Thirteen pixels a row leave three padding bytes, so a copy that mixes up width and row length
  // shows. The levels wrap at 256: the last pixel is 284 - 256 = 28.
  static PixelBlock Levels() {
    return MakeBlock(13, 9, [](int x, int y) { return static_cast<uint8_t>((x * 19 + y * 7) % 256); });
  }
  // File > "&Save Image As", reachable in every state.
  static void SaveByMenu(QMainWindow* w) {
    // Finds the item by its caption, because the two windows share no typed access to the menu
    // here. A changed caption is reported as a failure instead of passing without a save.
    for (QAction* a : w->findChildren<QAction*>())
      if (a->text() == "&Save Image As") {
        a->trigger();
        return;
      }
    ADD_FAILURE() << "no Save item";
  }
  // A ramp that starts at lo in the first value and ends at hi in the last, rounded to whole
  // numbers with halves to even. For 9 x 7 values from 0 to 1000 the second one is 1000 / 62,
  // rounded to 16. It needs at least two values, since n divides; equal lo and hi give flat data.
  static SingleArray2D Data16(int w, int h, Single lo, Single hi) {
    return MakeData(w, h, [=](int x, int y) {
      const int n = w * h - 1, i = y * w + x;
      return static_cast<Single>(std::nearbyint(lo + (hi - lo) * static_cast<double>(i) / n));
    });
  }
};

// --- refusals and failures ----------------------------------------------------

TEST_F(EnhanceSave, RefusedNamesAndFailedWritesChangeNothing) {
  // The caption tells the two kinds apart: "SAVE ERROR" for a name refused beforehand, "DATA SAVE
  // ERROR" for a write that was tried and failed. The ending .fits and the program's own working
  // files belong to the refused names.
  struct Case {
    std::string file;  // in the output folder unless it names a working file
    bool workingFile;
    const char* caption;
  };
  const Case cases[] = {{"stars.fits", false, "SAVE ERROR"}, {"x.txt", false, "SAVE ERROR"},
                        {"temp.bmp", true, "SAVE ERROR"},    {"0temp.bmp", true, "SAVE ERROR"},
                        {"nofolder/x.bmp", false, "DATA SAVE ERROR"},
                        {"nofolder/x.fts", false, "DATA SAVE ERROR"}};
  for (bool mask : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << (mask ? "mask " : "scale ") << k.file);
      ui.Clear();
      PutBitmapSlot(0, Levels(), "stars.bmp");
      // The casts give both branches one type, as the conditional operator cannot join two
      // unrelated window pointers.
      QMainWindow* w = mask ? static_cast<QMainWindow*>(Open<frmMask>()) : Open<frmScale>();
      // Moved off 255 so that the result differs from the slot's image, and a commit by mistake
      // would change the slot's bytes.
      w->findChild<QSlider*>("sldHigh")->setValue(200);
      w->findChild<QPushButton*>("cmdApply")->click();
      ASSERT_TRUE(M::ResultPending);
      // Both files are read after Apply and before the save, so they describe the pending state
      // that has to survive.
      const auto slotBefore = Bytes(SlotFilePath(0));
      const auto tempBefore = Bytes(ResultFilePath());
      const std::string path = k.workingFile ? WorkFilePath(k.file) : out->File(k.file);
      Answer(path);
      w->findChild<QPushButton*>("cmdSave")->click();
      EXPECT_EQ(ui.LastCaption(), k.caption) << ui.LastText();
      EXPECT_TRUE(M::ResultPending);
      EXPECT_EQ(M::SlotNames[0], "stars.bmp");
      EXPECT_EQ(M::SlotPixelType[0], 1);
      EXPECT_EQ(Bytes(SlotFilePath(0)), slotBefore);
      EXPECT_EQ(Bytes(ResultFilePath()), tempBefore);
      // Cancel enabled and Apply disabled are the marks of a result that still waits, so the user
      // can try again under another name.
      EXPECT_TRUE(w->findChild<QPushButton*>("cmdCancel")->isEnabled());
      EXPECT_FALSE(w->findChild<QPushButton*>("cmdApply")->isEnabled());
      // The working files exist for a good reason, so the check for leftovers applies to the
      // output folder alone.
      if (!k.workingFile) {
        EXPECT_FALSE(FileExists(path));
      }
      w->close();
      Settle();
    }
  }
}

TEST_F(EnhanceSave, CancellingTheDialogDoesNothingAndItsErrorIsReported) {
  PutBitmapSlot(0, Levels(), "stars.bmp");
  auto* w = Open<frmScale>();
  w->ui().cmdSave->setEnabled(true);
  w->ways().mnuFileSel_Click(0);  // the script has no answer: cancelled
  EXPECT_TRUE(ui.messages.empty());
  ASSERT_EQ(ui.saveRequests.size(), 1u);
  // This is a reference into the list of requests, so it is read before the second save can add to
  // that list.
  const auto& r = ui.saveRequests[0];
  EXPECT_EQ(r.title, "Save Image As...");
  EXPECT_EQ(r.defaultExt, "fts");
  EXPECT_TRUE(r.overwritePrompt);
  EXPECT_EQ(r.filterIndex, M::FileTypeIndex);
  platform::FileDialogResult bad;
  // A non-zero error is different from a cancelled dialog: it has to be reported with its number,
  // where cancelling stays silent.
  bad.error = 20477;
  ui.saveResults.push_back(bad);
  w->ways().mnuFileSel_Click(0);
  EXPECT_EQ(ui.LastText(), "Error Number 20477");
  EXPECT_EQ(ui.LastCaption(), "DATA SAVE ERROR");
}

// --- bitmap ------------------------------------------------------------------------

TEST_F(EnhanceSave, APendingResultSavedAsBitmapBecomesTheSlotsImage) {
  for (bool mask : {false, true}) {
    SCOPED_TRACE(mask ? "mask" : "scale");
    PutBitmapSlot(0, Levels(), "stars.bmp");
    QMainWindow* w = mask ? static_cast<QMainWindow*>(Open<frmMask>()) : Open<frmScale>();
    w->findChild<QSlider*>("sldHigh")->setValue(180);
    w->findChild<QSlider*>("sldLow")->setValue(40);
    w->findChild<QPushButton*>("cmdApply")->click();
    // Read before the save, because the commit removes this file; the saved bitmap and the slot
    // must both equal these bytes.
    const auto result = Bytes(ResultFilePath());
    const std::string path = out->File(mask ? "m.bmp" : "x.bmp");
    Answer(path);
    w->findChild<QPushButton*>("cmdSave")->click();
    EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
    EXPECT_EQ(Bytes(path), result);
    EXPECT_EQ(Bytes(SlotFilePath(0)), result);
    EXPECT_FALSE(FileExists(ResultFilePath()));
    // The result's histogram goes with the result, while the first one remains for the image that
    // is now in the slot.
    EXPECT_FALSE(FileExists(HistogramFilePath(2)));
    EXPECT_TRUE(FileExists(HistogramFilePath(1)));
    EXPECT_EQ(M::SlotNames[0], TitleOf(path));
    EXPECT_EQ(M::CurrentImageName, TitleOf(path));
    EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
    EXPECT_EQ(M::SlotPixelType[0], 1);
    EXPECT_FALSE(M::ResultPending);
    EXPECT_EQ(w->windowTitle().toStdString(),
              std::string(mask ? "  Vorell Tandry Image Mask:  " : "  Vorell Tandry Luminance Scaling:  ") +
                  TitleOf(path));
    EXPECT_TRUE(w->findChild<QPushButton*>("cmdApply")->isEnabled());
    for (const char* b : {"cmdCancel", "cmdRedo", "cmdSave"})
      EXPECT_FALSE(w->findChild<QPushButton*>(b)->isEnabled()) << b;
    // The scaling is now part of the image, so the limits go back to 0 and 255; keeping 40 and 180
    // would apply it a second time.
    EXPECT_EQ(w->findChild<QSlider*>("sldHigh")->value(), 255);
    EXPECT_EQ(w->findChild<QSlider*>("sldLow")->value(), 0);
    EXPECT_TRUE(w->findChild<QSlider*>("sldHigh")->isEnabled());
    // The limit markers at 0 and 255 only.
    const QImage bar = w->findChild<PictureBox*>("picCBar")->RenderedInner();
    // 40 and 180 are the limits set above, tested so that a marker left behind from them is
    // noticed.
    for (int v : {0, 40, 180, 255})
      EXPECT_EQ(bar.pixelColor(v, 5) == QColor(255, 0, 0), v == 0 || v == 255) << v;
    // A second Apply starts from the committed image.
    EXPECT_EQ(M::PixelBytes, ReadBlockFile(SlotFilePath(0)).bytes);
    // A fatal failure inside a helper returns from the helper alone; the macro makes it end this
    // test too. The file is read by an independent library.
    ASSERT_NO_FATAL_FAILURE(ExpectPillowReadsBitmap(path));
    w->close();
    Settle();
  }
}

TEST_F(EnhanceSave, AfterUndoABitmapSaveTypesTheSlotInTheScalingWindowOnly) {
  for (bool mask : {false, true}) {
    SCOPED_TRACE(mask ? "mask" : "scale");
    // A slot with 16-bit data, type 2, is needed to see whether the save changes the type; a
    // bitmap slot would be 1 before and after.
    PutFitsSlot(0, Data16(9, 7, 0, 1000), 2, "deep.fts");
    const auto slotBefore = Bytes(SlotFilePath(0));
    QMainWindow* w = mask ? static_cast<QMainWindow*>(Open<frmMask>()) : Open<frmScale>();
    w->findChild<QSlider*>("sldHigh")->setValue(200);
    w->findChild<QPushButton*>("cmdApply")->click();
    // The result is now undone, so the image on show, and the one to be saved, is the slot's own.
    w->findChild<QPushButton*>("cmdCancel")->click();
    const std::string path = out->File(mask ? "u.bmp" : "v.bmp");
    Answer(path);
    SaveByMenu(w);
    EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
    EXPECT_EQ(Bytes(path), slotBefore);
    EXPECT_EQ(Bytes(SlotFilePath(0)), slotBefore);
    // The scaling window marks the slot as a plain bitmap even though its pixels did not change,
    // while the mask window leaves the type alone.
    EXPECT_EQ(M::SlotPixelType[0], mask ? 2 : 1);
    EXPECT_EQ(M::SlotNames[0], TitleOf(path));
    // The mask keeps its undone result for Redo; the scaling window is Idle.
    EXPECT_EQ(w->findChild<QPushButton*>("cmdRedo")->isEnabled(), mask);
    EXPECT_TRUE(FileExists(ResultFilePath()));
    w->close();
    Settle();
  }
}

// --- FITS ----------------------------------------------------------------------------

TEST_F(EnhanceSave, APendingScalingSavedAtSixteenBitsScalesTheFullDepthData) {
  struct Case {
    int type, low, high;
    Single lo, hi;
    const char* exponent;
  };
  const Case cases[] = {{0, 0, 255, 0, 1000, ""},     {0, 0, 255, 1000, 5000, ""}, {0, 0, 255, 0, 100, ""},
                        {1, 0, 255, 0, 32767, ""},    {3, 20, 200, 0, 1000, ""},   {4, 0, 255, 0, 32767, ""},
                        {6, 16, 255, 0, 30000, "2.5"}, {7, 50, 255, 0, 32767, ""},  {2, 0, 16, 0, 10, ""},
                        {1, 0, 16, 0, 10, ""},         {0, 0, 255, 500, 500, ""},   {3, 30, 100, 500, 500, ""}};
  // Gathers the files of all cases, and Check at the end compares them in one go.
  FitsExpectations astropy(*out);
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "type " << k.type << " data " << k.lo << ".." << k.hi);
    // The exponent is shared between windows and outlives them, so a case must not inherit it from
    // the one before.
    M::ScaleExponent = 1.0f;
    const SingleArray2D data = Data16(11, 6, k.lo, k.hi);
    PutFitsSlot(0, data, 2, "deep.fts");
    auto* w = Open<frmScale>();
    // Choosing the exponent type opens a modal dialog inside setCurrentIndex, so the script that
    // fills it in has to be queued first.
    if (k.type == kScaleSelectExponent)
      ui.modalScripts.push_back([&](QDialog& d) {
        auto& p = dynamic_cast<frmPower&>(d);
        p.ui().txbExp->setText(k.exponent);
        p.ui().cmdOK->click();
      });
    w->ui().Combo1->setCurrentIndex(k.type);
    w->ui().sldHigh->setValue(k.high);
    w->ui().sldLow->setValue(k.low);
    w->ui().cmdApply->click();
    ASSERT_TRUE(M::ResultPending);
    const std::string path = out->File("s" + std::to_string(n++) + ".fts");
    // The second argument answers the dialog's question for 16 bits; sixteenOffered then tells
    // whether the question was put at all.
    Answer(path, true);
    w->ui().cmdSave->click();
    EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
    EXPECT_TRUE(sixteenOffered);
    // The expected values follow two steps: the data are normalised first, and the scaling then
    // takes its limits from the normalised minimum and maximum, not from the lo and hi of the
    // case.
    SingleArray2D want = ReferenceNormalize(data, 2);
    Single mn = want.values[0], mx = want.values[0];
    // A separate pass, because the next loop overwrites the values the limits come from.
    for (Single v : want.values) mn = std::min(mn, v), mx = std::max(mx, v);
    for (Single& v : want.values) v = RefScale16(v, k.type, k.low, k.high, M::ScaleExponent, mn, mx);
    EXPECT_EQ(M::SlotPixelType[0], 2);
    ASSERT_EQ(M::SlotData[0].values.size(), want.values.size());
    for (size_t i = 0; i < want.values.size(); ++i)
      ASSERT_EQ(M::SlotData[0].values[i], want.values[i]) << i;
    // The commit happens in memory as well as on disk: the slot takes the scaled data, the type 2
    // and the title of the new file.
    EXPECT_EQ(M::SlotNames[0], TitleOf(path));
    EXPECT_FALSE(M::ResultPending);
    EXPECT_FALSE(FileExists(ResultFilePath()));
    EXPECT_TRUE(FileExists(HistogramFilePath(1)));
    EXPECT_FALSE(FileExists(HistogramFilePath(2)));
    // A later Undo shows the committed image's histogram with its scale.
    EXPECT_EQ(w->cycle().origPxPerDecade(), w->cycle().pxPerDecade());
    // The stored number of decades is rounded with halves to even, so plain truncation would
    // differ.
    EXPECT_EQ(w->cycle().origDecades(), static_cast<Integer>(RoundHalfEven(M::HistDecades)));
    // The slot's picture is the display of the scaled values.
    EXPECT_EQ(ReadBlockFile(SlotFilePath(0)).bytes, M::PixelBytes);
    // The file holds whole numbers, so the comparison uses the packed form and not the
    // single-precision values.
    IntImage pic = Packed(want);
    // FITS rows run from the top as the values' rows do.
    astropy.Add(path, 16, pic, "s" + std::to_string(n - 1));
    ExpectOwnReaderReads(path, 16, pic);
    w->close();
    Settle();
  }
  astropy.Check();
}

TEST_F(EnhanceSave, EightBitAndUnscaledSixteenBitSaves) {
  // ask16 is what the user answers, offered whether the dialog put the question, and bitpix what
  // must be in the file. The last follows from both: 16 bits need the offer and the answer.
  struct Case {
    const char* name;
    bool mask;
    bool pending;
    Integer type;  // of the slot
    const char* title;
    const char* slotName;
    bool ask16;
    bool offered;
    int bitpix;
  };
  // No 16 bits are offered for a pending mask, for a bitmap slot, or when the new title or the
  // slot's name begins with "~". A "yes" is still given in those cases, to show that it has no
  // effect without the offer.
  const Case cases[] = {
      {"scale ~ title", false, true, 2, "~p.fts", "deep.fts", true, false, 8},
      {"mask pending of a 16-bit slot", true, true, 2, "mp.fts", "deep.fts", true, false, 8},
      {"scale undone, 32-bit slot at 16", false, false, -4, "f32.fts", "deep.fts", true, true, 16},
      {"scale undone, 32-bit slot at 8", false, false, -4, "f8.fts", "deep.fts", false, true, 8},
      {"mask idle, 16-bit slot at 16", true, false, 2, "m16.fit", "deep.fts", true, true, 16},
      {"scale pending of a bitmap slot", false, true, 1, "b.FTS", "b.bmp", true, false, 8},
      // The data no longer show a slot that holds a committed result.
      {"scale pending, slot holds a result", false, true, 2, "r.fts", "~deep.fts", true, false, 8},
      {"mask idle, slot holds a result", true, false, 2, "r2.fts", "~deep.fts", true, false, 8},
  };
  FitsExpectations astropy(*out);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The 32-bit data run from -34.25 to 901.25 with fractions and negative values, which 16-bit
    // test data would not cover.
    const SingleArray2D data = k.type == -4 ? MakeData(10, 5, [](int x, int y) { return -3.25f + 100.5f * x - 7.75f * y; })
                                            : Data16(10, 5, 100, 4000);
    if (k.type == 1) PutBitmapSlot(0, Levels(), k.slotName);
    else PutFitsSlot(0, data, k.type, k.slotName);
    QMainWindow* w = k.mask ? static_cast<QMainWindow*>(Open<frmMask>()) : Open<frmScale>();
    w->findChild<QSlider*>("sldHigh")->setValue(200);
    w->findChild<QPushButton*>("cmdApply")->click();
    if (!k.pending) w->findChild<QPushButton*>("cmdCancel")->click();
    // Picks the file that is on show at the moment of saving: the result if it is pending,
    // otherwise the slot's image.
    const auto shown = ReadBlockFile(k.pending ? ResultFilePath() : SlotFilePath(0));
    const std::string path = out->File(k.title);
    Answer(path, k.ask16);
    SaveByMenu(w);
    EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
    EXPECT_EQ(sixteenOffered, k.offered);
    // An 8-bit file holds the picture as displayed, a 16-bit one the normalised data without the
    // slider limits, because the scaling was undone or belongs to the mask.
    const IntImage want = k.bitpix == 8 ? PictureOf(shown) : Packed(ReferenceNormalize(data, k.type));
    astropy.Add(path, k.bitpix, want, k.name);
    EXPECT_EQ(M::SlotPixelType[0], k.bitpix == 8 ? 1 : 2);
    // The slot's data are the values written.
    ASSERT_EQ(M::SlotData[0].values.size(), want.v.size());
    // Rounded before comparing, since the slot may keep fractions where the file has whole
    // numbers.
    for (size_t i = 0; i < want.v.size(); ++i)
      ASSERT_EQ(std::nearbyint(M::SlotData[0].values[i]), want.v[i]) << i;
    EXPECT_EQ(M::SlotNames[0], k.title);
    EXPECT_FALSE(M::ResultPending);
    ExpectOwnReaderReads(path, k.bitpix, want);
    w->close();
    Settle();
  }
  astropy.Check();
}

TEST_F(EnhanceSave, AFailedFitsWriteChangesNothing) {
  PutFitsSlot(0, Data16(8, 4, 0, 3000), 2, "deep.fts");
  auto* w = Open<frmScale>();
  w->ui().sldHigh->setValue(200);
  w->ui().cmdApply->click();
  // A folder in the file's place: no user, not even root, can write it.
  const std::string path = out->File("x.fts");
  std::filesystem::create_directory(path);
  // A copy by value, so that a change to the slot's data during the failed save can be seen.
  const SingleArray2D before = M::SlotData[0];
  Answer(path, true);
  w->ui().cmdSave->click();
  EXPECT_EQ(ui.LastCaption(), "DATA SAVE ERROR");
  EXPECT_NE(ui.LastText().find("x.fts"), std::string::npos) << ui.LastText();
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_TRUE(M::ResultPending);
  EXPECT_EQ(M::SlotNames[0], "deep.fts");
  EXPECT_EQ(M::SlotPixelType[0], 2);
  // The data must not be replaced before the file is written, or a failure would leave the slot
  // scaled under its old name.
  EXPECT_EQ(M::SlotData[0].values, before.values);
  EXPECT_TRUE(w->ui().cmdCancel->isEnabled());
}

TEST_F(EnhanceSave, SavingOverALongerFileLeavesExactlyTheNewLength) {
  for (const char* title : {"long.fts", "long.bmp"}) {
    SCOPED_TRACE(title);
    PutBitmapSlot(0, Levels(), "stars.bmp");
    auto* w = Open<frmScale>();
    const std::string path = out->File(title);
    // Longer than either new file, so bytes that are not cut off would show in the length. The new
    // bitmap needs 1078 + 9 * 16 = 1222 bytes.
    WriteBytes(path, std::vector<uint8_t>(100000, 0x55));
    Answer(path);
    w->ways().mnuFileSel_Click(0);
    EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
    const int64_t len = FileLength(path);
    if (std::string(title).ends_with("bmp")) {
      EXPECT_EQ(len, FileLength(SlotFilePath(0)));
    } else {
      // A FITS file is made of whole blocks of 2880 bytes, and a tail of the old file would break
      // that: 100000 is not a multiple.
      EXPECT_EQ(len % 2880, 0);
    }
    EXPECT_LT(len, 100000);
    w->close();
    Settle();
  }
}

}  // namespace

namespace {

TEST_F(EnhanceSave, ANewExponentAfterUndoAndRedoIsTheOneTheSixteenBitSaveTakes) {
  struct Case {
    const char* first;
    const char* second;
  };
  for (const Case& k : {Case{"2.5", "0.1"}, Case{"0.5", "10"}}) {
    SCOPED_TRACE(testing::Message() << k.first << " then " << k.second);
    M::ScaleExponent = 1.0f;
    const SingleArray2D data = Data16(12, 5, 0, 20000);
    PutFitsSlot(0, data, 2, "deep.fts");
    auto* w = Open<frmScale>();
    // Queues one answer for the next exponent dialog. The inner function keeps its own copy of the
    // pointer because it runs after this call has returned, and the string literals it points to
    // live on.
    auto answer = [this](const char* e) {
      ui.modalScripts.push_back([e](QDialog& d) {
        auto& p = dynamic_cast<frmPower&>(d);
        p.ui().txbExp->setText(e);
        p.ui().cmdOK->click();
      });
    };
    // Queued before the selection, which opens the dialog at once.
    answer(k.first);
    w->ui().Combo1->setCurrentIndex(kScaleSelectExponent);
    w->ui().cmdApply->click();
    // The result file made with the first exponent, kept to see what Redo brings back.
    const auto preview = Bytes(ResultFilePath());
    answer(k.second);  // Undo asks again
    w->ui().cmdCancel->click();
    w->ui().cmdRedo->click();
    ASSERT_TRUE(M::ResultPending);
    // Redo shows the result of the first exponent.
    EXPECT_EQ(Bytes(ResultFilePath()), preview);
    // Taken from the shared state after Undo has asked, and required to differ from the 1 set at
    // the start, so that an ignored dialog cannot pass.
    const Single second = M::ScaleExponent;
    ASSERT_NE(second, 1.0f);
    const std::string path = out->File("e.fts");
    Answer(path, true);
    w->ui().cmdSave->click();
    EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
    SingleArray2D want = ReferenceNormalize(data, 2);
    Single mn = want.values[0], mx = want.values[0];
    for (Single v : want.values) mn = std::min(mn, v), mx = std::max(mx, v);
    // The 16-bit values are worked out anew with the exponent in force at the save, so they follow
    // the second one although the picture on show came from the first.
    for (Single& v : want.values) v = RefScale16(v, kScaleSelectExponent, 0, 255, second, mn, mx);
    ASSERT_EQ(M::SlotData[0].values.size(), want.values.size());
    for (size_t i = 0; i < want.values.size(); ++i) ASSERT_EQ(M::SlotData[0].values[i], want.values[i]) << i;
    ExpectOwnReaderReads(path, 16, Packed(want));
    // An independent check that the file keeps to the FITS standard, besides the program's own
    // reader above.
    ExpectFitsverifyClean(path);
    w->close();
    Settle();
  }
}

}  // namespace
