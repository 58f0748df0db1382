// File > Save of the image processor, through the real window with the
// Save dialog and the save-options dialog scripted. Every file written is
// read back by a reader nobody here wrote (fitsverify and astropy for FITS,
// Pillow for bitmaps) and by our own FITS reader, against values worked out
// here from the rules of each operation.
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <filesystem>

#include "dialogs/frmFITS.h"
#include "core/fits_save.h"
#include "formats/fits_output.h"
#include "gui/gui_support.h"
#include "gui/save_support.h"
#include "processor/frmDeConv.h"
#include "processor/frmExamine.h"
#include "processor/frmSave16.h"
#include "support/magnify16_reference.h"

using namespace vt;
using namespace vt::test;
namespace M = vt::ModVT;
namespace fs = std::filesystem;

namespace {

// Indexes into mnuToolSel, used for mnuToolSel_Click, for the check marks, and as the case labels
// of Moved and MovedData, so they have to agree with the order of the window's Tools menu. Index
// 10, clicked by PutMagnified, enlarges the view by a step.
constexpr int kRaster = 4, kEdge = 5, kNegative = 6, kPseudo = 7, kDeconv = 8, kRot90 = 13,
              kRot180 = 14, kFlipV = 15, kFlipH = 16;

// What the comment card holds when no comment was typed. It is 5 + 65 = 70 characters long, which
// fills an 80-column card after the ten characters of "COMMENT = ".
const std::string kNoComment = "'...'" + std::string(65, ' ');

// The on-screen movements and the negative on a picture in FITS row order,
// written from their definitions.
IntImage Moved(const IntImage& a, int item, int negativeOf) {
  const int W = a.w, H = a.h;
  // The copy fixes the size for the moves that keep it and is the answer for item 0, which ends in
  // the default case. The loops read from a and write to r, since moving in place would overwrite
  // values still to be read.
  IntImage r = a;
  switch (item) {
    case kNegative:
      for (int32_t& v : r.v) v = negativeOf - v;
      break;
    case kRot90:
      // Width and height change places: a 7 x 5 picture becomes 5 x 7, and the value at (0, 0)
      // lands at (0, 6). This is the same mapping as numpy's rot90 on an array indexed by row and
      // column.
      r = IntImage{H, W, std::vector<int32_t>(a.v.size())};
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) r.at(y, W - 1 - x) = a.at(x, y);
      break;
    case kRot180:
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) r.at(W - 1 - x, H - 1 - y) = a.at(x, y);
      break;
    // Reverses each row, so left and right change places; kFlipH below reverses the order of the
    // rows instead. The two are easy to mix up from their names.
    case kFlipV:
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) r.at(W - 1 - x, y) = a.at(x, y);
      break;
    case kFlipH:
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) r.at(x, H - 1 - y) = a.at(x, y);
      break;
    default:
      break;
  }
  return r;
}

// Every value repeated as an m x m square.
IntImage Repeated(const IntImage& a, int m) {
  // Integer division finds the source pixel: with m = 3 a 7 x 5 picture becomes 21 x 15, and x =
  // 18, 19 and 20 all read column 6.
  IntImage r{a.w * m, a.h * m, std::vector<int32_t>(a.v.size() * m * m)};
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) r.at(x, y) = a.at(x / m, y / m);
  return r;
}

// The counterpart of Moved for full-depth data. Its negative subtracts from 32767 and not from
// 255, so it expects data already brought into the range 0 to 32767; normalising afterwards would
// give other values.
SingleArray2D MovedData(const SingleArray2D& a, int item) {
  const int W = a.width, H = a.height;
  SingleArray2D r = a;
  switch (item) {
    case kNegative:
      for (Single& v : r.values) v = 32767.0f - v;
      break;
    case kRot90:
      r.Resize(H, W);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) r(y, W - 1 - x) = a(x, y);
      break;
    case kRot180:
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) r(W - 1 - x, H - 1 - y) = a(x, y);
      break;
    case kFlipV:
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) r(W - 1 - x, y) = a(x, y);
      break;
    case kFlipH:
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) r(x, H - 1 - y) = a(x, y);
      break;
    default:
      break;
  }
  return r;
}

// The full-depth counterpart of Repeated, valid for the repeating mode of enlargement only.
// Interpolated enlargements are compared with RefMagnify16 instead.
SingleArray2D RepeatedData(const SingleArray2D& a, int m) {
  SingleArray2D r;
  r.Resize(a.width * m, a.height * m);
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) r(x, y) = a(x / m, y / m);
  return r;
}

// The source images of the saves: a bitmap slot and FITS slots of 16-bit,
// 32-bit integer and 32-bit float data whose normalisation shifts or scales.
struct Source {
  const char* name;
  Integer type;  // 1: a bitmap slot
};
const Source kSources[] = {{"bitmap", 1}, {"int16", 2}, {"int32", 4}, {"float32", -4}};

// Each formula is chosen to drive one path of the normalisation on a 7 x 5 picture. Type 2 starts
// at 0 and passes 32767, for example 38766 at (3, 3), so it is scaled without a shift. Type 4
// starts at -500 and spans more than 32767, so it is shifted and scaled. Other types get small
// fractions, some negative, which have to be stretched.
SingleArray2D SourceData(Integer type, int w, int h) {
  return MakeData(w, h, [type](int x, int y) -> Single {
    switch (type) {
      case 2: return static_cast<Single>((x * 5003 + y * 7919) % 40001);  // 0..40000: scaled
      case 4: return static_cast<Single>((x * 9001 + y * 13001) % 70501) - 500.0f;  // shifted, scaled
      default: return 0.37f * static_cast<Single>(x) - 1.5f * static_cast<Single>(y * y) + 0.125f;
    }
  });
}

}  // namespace

class ExamineSave : public GuiTest {
 protected:
  // Creates no window, because each test fills the slots first and then calls Window, directly or
  // through PutSource.
  void SetUp() override {
    GuiTest::SetUp();
    out = std::make_unique<TempDir>();
  }
  void TearDown() override {
    w.reset();
    out.reset();
    GuiTest::TearDown();
  }

  // A fresh window over the slots as they are set up.
  frmExamine& Window() {
    // The old window is destroyed before the new one is made. Assigning the new one directly would
    // construct it while the old one was still alive, with both working on the same ModVT slots.
    w.reset();
    w = std::make_unique<frmExamine>();
    w->show();
    return *w;
  }

  // Slot 0 from a source (7 x 5 unless told otherwise), and the window.
  void PutSource(Integer type, const std::string& name, int width = 7, int height = 5) {
    // Empties the slot names and the count, so a loop can call this again and always find its
    // source alone in slot 0. The window is built last, over the finished slot.
    for (int n = 0; n < kSlotCount; ++n) M::SlotNames[n].clear();
    M::OpenImageCount = 0;
    // The bitmap values wrap at 256: at (6, 4) the sum is 240 + 36 + 3 = 279 and the stored byte
    // is 23.
    if (type == 1)
      PutBitmapSlot(0, MakeBlock(width, height, [](int x, int y) { return static_cast<uint8_t>(40 * x + 9 * y + 3); }),
                    name);
    else
      PutFitsSlot(0, SourceData(type, width, height), type, name);
    Window();
  }

  // A toggled effect switched on through the Tools menu; returns the
  // picture on show. The deconvolution's dialog is answered with Apply
  // (the radius and mode it shows are DeconvRadius and DeconvMode).
  PixelBlock PutEffect(int item) {
    // The answer must be queued before the click, since the dialog runs inside it. The ASSERT in
    // the script leaves only the lambda, so a wrong dialog is recorded as a failure while
    // PutEffect carries on.
    if (item == kDeconv)
      ui.modalScripts.push_back([](QDialog& d) {
        auto* f = qobject_cast<frmDeConv*>(&d);
        ASSERT_NE(f, nullptr);
        f->ui().cmdApply->click();
      });
    w->mnuToolSel_Click(item);
    EXPECT_TRUE(w->effectActive());
    EXPECT_TRUE(w->ui().mnuToolSel[item]->isChecked());
    // The toggled effect on show is kept in dummy.bmp, apart from the slot's own file, which is
    // how a test can compare the two before a save.
    return ReadBlockFile(WorkFilePath("dummy.bmp"));
  }

  // The view enlarged to factor m through the Tools menu.
  PixelBlock PutMagnified(int m) {
    // Bounded: a refused step leaves the factor where it is.
    for (int step = 0; step < 6 && w->magnification() < m; ++step) w->mnuToolSel_Click(10);
    EXPECT_EQ(w->magnification(), m);
    // An enlarged view has its own file, expand.bmp. Snapshot therefore records it beside the slot
    // file and dummy.bmp.
    return ReadBlockFile(WorkFilePath("expand.bmp"));
  }

  // Call this before Save, as with Options: both dialogs open and close within the click, and
  // without a queued path the save dialog counts as cancelled.
  void Choose(const std::string& path) { ui.saveResults.push_back(platform::ScriptedPlatform::Chosen(path)); }

  // The save-options dialog's answer: the depth and a comment; records
  // whether "&16" was offered.
  void Options(int bits, const std::string& comment = "", bool* sixteenOffered = nullptr) {
    // Captures by value because the script runs later, inside Save, when the arguments of Options
    // are gone. The pointer is copied too, so the bool it points to must live until Save has
    // returned.
    ui.modalScripts.push_back([=](QDialog& d) {
      auto* f = qobject_cast<frmFITS*>(&d);
      ASSERT_NE(f, nullptr);
      if (sixteenOffered) *sixteenOffered = f->ui().Option2->isEnabled();
      // Clicking a disabled Qt button has no effect, so asking for 16 bits where they are not
      // offered leaves the choice at 8. Several tests depend on this.
      if (bits == 16) f->ui().Option2->click();
      f->ui().txbComment->setPlainText(QString::fromStdString(comment));
      f->ui().cmdClose->click();
    });
  }

  void Save() { w->mnuFileSel_Click(1); }

  // Everything a failed or refused save must leave as it was.
  struct SlotState {
    std::string name, combo, sizeText;
    Integer type;
    std::vector<Single> data;
    std::vector<std::string> headers;
    std::vector<uint8_t> slotFile, dummyFile, expandFile;
    bool effect;
    Single magnification;
    std::vector<bool> checks;
  };
  // Reads the slot that is current at the time of the call, plus the working files byte for byte
  // and the check mark of each Tools item. Other slots are not covered, so a test that cares about
  // them compares them itself.
  SlotState Snapshot() const {
    SlotState s;
    const int n = M::CurrentSlot;
    s.name = M::SlotNames[n];
    s.combo = w->ui().Combo1->itemText(n).toStdString();
    s.sizeText = M::SlotFileSizes[n];
    s.type = M::SlotPixelType[n];
    s.data = M::SlotData[n].values;
    s.headers = M::SlotHeaders[n];
    s.slotFile = ReadBytes(SlotFilePath(n));
    s.dummyFile = ReadBytes(WorkFilePath("dummy.bmp"));
    s.expandFile = ReadBytes(WorkFilePath("expand.bmp"));
    s.effect = w->effectActive();
    s.magnification = w->magnification();
    for (QAction* a : w->ui().mnuToolSel) s.checks.push_back(a->isChecked());
    return s;
  }
  // Takes a second snapshot and compares field by field with EXPECT, so one run reports all the
  // differences and not just the first.
  void ExpectUnchanged(const SlotState& s) const {
    SlotState now = Snapshot();
    EXPECT_EQ(now.name, s.name);
    EXPECT_EQ(now.combo, s.combo);
    EXPECT_EQ(now.sizeText, s.sizeText);
    EXPECT_EQ(now.type, s.type);
    EXPECT_EQ(now.data, s.data);
    EXPECT_EQ(now.headers, s.headers);
    EXPECT_EQ(now.slotFile, s.slotFile);
    EXPECT_EQ(now.dummyFile, s.dummyFile);
    EXPECT_EQ(now.expandFile, s.expandFile);
    EXPECT_EQ(now.effect, s.effect);
    EXPECT_EQ(now.magnification, s.magnification);
    EXPECT_EQ(now.checks, s.checks);
  }

  // Holds the files the tests save, separate from the work folder with the slot and effect files,
  // so its listing can show exactly what a save left behind.
  std::unique_ptr<TempDir> out;
  std::unique_ptr<frmExamine> w;
};

TEST_F(ExamineSave, TheDialogAsksForAFileAndCancelKeepsTheEffectOnShow) {
  PutSource(2, "m31.fts");
  M::FileTypeIndex = 1;
  M::SaveDir = "/somewhere";
  PutEffect(kNegative);
  const SlotState before = Snapshot();
  Save();  // no answer scripted: the user cancels
  ASSERT_EQ(ui.saveRequests.size(), 1u);
  const platform::FileDialogRequest& r = ui.saveRequests[0];
  EXPECT_EQ(r.title, "Save Image As...");
  EXPECT_EQ(r.filterIndex, 1);
  EXPECT_EQ(r.initialDir, "/somewhere");
  EXPECT_EQ(r.defaultExt, "fts");
  EXPECT_TRUE(r.fileName.empty());
  EXPECT_TRUE(r.overwritePrompt);
  ASSERT_EQ(r.filters.size(), 2u);
  EXPECT_EQ(r.filters[0].name, "Bitmap File (*.bmp)");
  EXPECT_EQ(r.filters[1].name, "FITS File ( *.fts,*.FTS,*.fit,*.FIT)");
  EXPECT_EQ(r.filters[1].patterns, (std::vector<std::string>{"*.fts", "*.FTS", "*.fit", "*.FIT"}));
  EXPECT_TRUE(ui.messages.empty());
  // A cancelled dialog must not touch the remembered folder. A refused extension does change it,
  // as the test for those shows.
  EXPECT_EQ(M::SaveDir, "/somewhere");
  ExpectUnchanged(before);
  EXPECT_TRUE(w->ui().mnuToolSel[kNegative]->isChecked());

  // The same with an enlargement on show.
  w->ClearCheck();
  PutMagnified(3);
  const SlotState magnified = Snapshot();
  Save();
  ExpectUnchanged(magnified);
  EXPECT_EQ(w->magnification(), 3);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ExamineSave, ADialogErrorIsReportedWithItsNumber) {
  PutSource(1, "a.bmp");
  M::SaveDir = "/before";
  platform::FileDialogResult failed;
  failed.error = 20477;
  ui.saveResults.push_back(failed);
  const SlotState before = Snapshot();
  Save();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Error Number 20477");
  EXPECT_EQ(ui.messages[0].caption, "DATA SAVE ERROR");
  EXPECT_EQ(M::SaveDir, "/before");
  ExpectUnchanged(before);
}

TEST_F(ExamineSave, ARefusedExtensionChangesNothingButTheSaveFolder) {
  PutSource(2, "~m31.fts");
  // Covers mixed case, a foreign extension, none at all, one letter too few and one too many.
  // "x.bmpx" contains ".bmp" but does not end in it, so a plain search for the text would wrongly
  // accept it.
  for (const char* title : {"picture.Fts", "picture.jpg", "picture", "picture.bm", "x.bmpx"}) {
    SCOPED_TRACE(title);
    if (!w->effectActive()) PutEffect(kNegative);  // the first time; a refusal keeps it on
    const SlotState before = Snapshot();
    ui.Clear();
    const std::string folder = out->File("elsewhere");
    fs::create_directories(folder);
    Choose(folder + "/" + title);
    Save();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Unrecognized file extension! File save cancelled.");
    EXPECT_EQ(ui.messages[0].caption, "SAVE ERROR");
    // The folder is remembered as soon as a path is chosen, even though the extension is then
    // refused.
    EXPECT_EQ(M::SaveDir, folder);
    ExpectUnchanged(before);
    EXPECT_FALSE(fs::exists(folder + "/" + title));
    EXPECT_EQ(M::CurrentImageName, "~m31.fts");
    // Emptied so that the next pass has to set the folder again; otherwise the check above would
    // pass on the value left by this one.
    M::SaveDir.clear();
  }
}

TEST_F(ExamineSave, TheProgramsOwnWorkingFilesAreNeverSavedOver) {
  PutSource(1, "a.bmp");
  PutEffect(kNegative);
  // A second slot, so "1temp.bmp" exists too.
  M::OpenImageCount = 2;
  WriteBlockFile(SlotFilePath(1), MakeBlock(3, 3, [](int, int) { return 7; }));
  M::SlotNames[1] = "b.bmp";
  // A hard link has another path and even another extension but is the same file on disk, and the
  // symbolic link leads to dummy.bmp. Comparing path texts would miss both, and writing through
  // either would destroy a working file.
  ASSERT_EQ(::link(SlotFilePath(1).c_str(), out->File("linked.fts").c_str()), 0);
  ASSERT_EQ(::symlink(WorkFilePath("dummy.bmp").c_str(), out->File("pointer.bmp").c_str()), 0);
  // Snapshot covers only the current slot, so the file of slot 1 is kept here and compared after
  // each refusal.
  const std::vector<uint8_t> other = ReadBytes(SlotFilePath(1));
  // Includes working names with no file behind them at this point, such as expand.bmp and
  // temp.bmp; these are refused by name, and the checks after the loop make sure none was created.
  // The "/./" in the hist1.bmp path tests a spelling that differs from the plain one.
  const std::string targets[] = {SlotFilePath(0),          SlotFilePath(1),
                                 WorkFilePath("dummy.bmp"), WorkFilePath("expand.bmp"),
                                 WorkFilePath("temp.bmp"),  WorkFilePath("7hold.bmp"),
                                 work.path() + "/./hist1.bmp", out->File("linked.fts"),
                                 out->File("pointer.bmp")};
  for (const std::string& t : targets) {
    SCOPED_TRACE(t);
    const SlotState before = Snapshot();
    ui.Clear();
    Choose(t);
    Save();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "SAVE ERROR");
    EXPECT_NE(ui.messages[0].text.find("working files"), std::string::npos) << ui.messages[0].text;
    ExpectUnchanged(before);
    EXPECT_EQ(ReadBytes(SlotFilePath(1)), other);
  }
  EXPECT_FALSE(FileExists(WorkFilePath("expand.bmp")));
  EXPECT_FALSE(FileExists(WorkFilePath("temp.bmp")));
}

TEST_F(ExamineSave, AFailedWriteKeepsTheSlotAsItWas) {
  // Tests run as root, so a read-only folder would not stop the write: the
  // target's folder is missing, or is a file.
  test::WriteBytes(out->File("plainfile"), {1, 2, 3});
  // A bits value of 0 marks a bitmap save. No options dialog appears for it, so the loop queues an
  // answer only for the FITS cases.
  struct Case {
    const char* label;
    Integer type;
    const char* name;
    const char* file;
    int bits;
  } cases[] = {
      {"bitmap of a FITS slot", 2, "m31.fts", "missing/x.bmp", 0},
      {"8-bit FITS of a processed slot", 1, "~proc.bmp", "missing/x.fts", 8},
      {"16-bit FITS", 2, "m31.fts", "plainfile/x.fts", 16},
      {"8-bit FITS into a file", 4, "deep.fit", "plainfile/x.FIT", 8},
      {"bitmap into a file", 1, "a.bmp", "plainfile/x.BMP", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PutSource(c.type, c.name);
    PutEffect(kNegative);
    const SlotState before = Snapshot();
    ui.Clear();
    const std::string target = out->File(c.file);
    Choose(target);
    if (c.bits) Options(c.bits);
    Save();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "DATA SAVE ERROR");
    EXPECT_NE(ui.messages[0].text.find(target), std::string::npos) << ui.messages[0].text;
    ExpectUnchanged(before);
    // The window must be usable again and the pointer back to normal, which shows that the failure
    // path undoes what the save set up before writing.
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
    EXPECT_EQ(M::CurrentImageName, c.name);
  }
  // Nothing was left behind beside the targets.
  std::vector<std::string> left;
  // The listing must hold "plainfile" alone: the folder "missing" was not created to make the
  // write succeed, and no partial or temporary file stayed.
  for (const auto& e : fs::directory_iterator(out->path())) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"plainfile"});
}

TEST_F(ExamineSave, AfterASaveTheSlotHasTheTenCardsWrittenAndNoMark) {
  PutSource(1, "~proc.bmp");
  w->ui().Combo1->setItemText(0, "~proc.bmp");
  const PixelBlock effect = PutEffect(kNegative);
  const std::string path = out->File("done.fts");
  Choose(path);
  Options(8, "Hello");
  Save();
  ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
  EXPECT_EQ(M::SlotNames[0], "done.fts");
  EXPECT_EQ(w->ui().Combo1->itemText(0).toStdString(), "done.fts");
  EXPECT_EQ(w->ui().Combo1->count(), 1);
  EXPECT_EQ(w->ui().Combo1->currentIndex(), 0);
  EXPECT_EQ(w->shownSlot(), 0);
  EXPECT_EQ(M::CurrentImageName, "done.fts");
  EXPECT_EQ(M::CurrentFileTitle, "done.fts");
  ASSERT_EQ(M::SlotHeaders[0].size(), 10u);
  for (const std::string& card : M::SlotHeaders[0]) EXPECT_EQ(card.size(), 80u);
  // 30 characters cover the key, "= " and the 20-column value field. Cards 1 and 3 are BITPIX and
  // NAXIS1, 7 and 8 the two comments, and 9 is END.
  EXPECT_EQ(M::SlotHeaders[0][1].substr(0, 30), "BITPIX  =                    8");
  EXPECT_EQ(M::SlotHeaders[0][3].substr(0, 30), "NAXIS1  =                    7");
  EXPECT_EQ(M::SlotHeaders[0][7], "COMMENT = 'Original File = ~proc.bmp'" + std::string(43, ' '));
  EXPECT_EQ(M::SlotHeaders[0][8].substr(0, 18), "COMMENT = 'Hello' ");
  EXPECT_EQ(M::SlotHeaders[0][9], "END" + std::string(77, ' '));
  std::string text = HeaderText(0);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);
  EXPECT_EQ(M::SlotPixelType[0], 1);
  EXPECT_EQ(M::SlotFileSizes[0], std::to_string(fs::file_size(path)));
  // Ten cards take 800 bytes and the 7 x 5 picture 35; each part is padded to a 2880-byte block,
  // which gives 5760.
  EXPECT_EQ(fs::file_size(path), 5760u);
  // The slot keeps the values written, not some earlier full-depth data.
  const IntImage picture = PictureOf(effect);
  ASSERT_EQ(M::SlotData[0].width, 7);
  ASSERT_EQ(M::SlotData[0].height, 5);
  for (size_t i = 0; i < picture.v.size(); ++i) EXPECT_EQ(M::SlotData[0].values[i], picture.v[i]);
  // The effect has become the slot's image; nothing is checked any more.
  EXPECT_FALSE(FileExists(WorkFilePath("dummy.bmp")));
  // The picture was kept by PutEffect before the save, so this proves that the effect file became
  // the slot's file, byte for byte in its pixels.
  EXPECT_EQ(ReadBlockFile(SlotFilePath(0)).bytes, effect.bytes);
  EXPECT_FALSE(w->effectActive());
  EXPECT_FALSE(w->ui().mnuToolSel[kNegative]->isChecked());
  EXPECT_EQ(w->magnification(), 1);
  EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
  EXPECT_EQ(w->ui().txbWidth->text(), "7");
  FitsExpectations fits(*out);
  fits.Add(path, 8, picture, "done");
  fits.Check();
  // FITS gives COMMENT cards no value field: the text starts at column 9. That is why astropy
  // returns the "= " as part of the comment.
  ExpectPythonOk("from astropy.io import fits\nh = fits.getheader(" + Quoted(path) + ")\n"
                 "c = list(h['COMMENT'])\nassert c == [\"= 'Original File = ~proc.bmp'\", \"= 'Hello'\"], c\n"
                 "print('OK')\n");
}

TEST_F(ExamineSave, RasterAndEdgeSaveEightBitsWithoutAMessage) {
  FitsExpectations fits(*out);
  for (int item : {kRaster, kEdge}) {
    SCOPED_TRACE(item);
    PutSource(2, "m31.fts");
    // Read before the save, since afterwards the slot file holds the effect and the untouched
    // values needed for the raster check are gone.
    const IntImage original = PictureOf(ReadBlockFile(SlotFilePath(0)));
    const PixelBlock shown = PutEffect(item);
    ui.Clear();
    const std::string path = out->File("effect" + std::to_string(item) + ".fts");
    Choose(path);
    // Starts as true so that the check for false can pass only if the options dialog really came
    // up and its script ran.
    bool offered = true;
    Options(16, "", &offered);  // clicking "&16" does nothing: it is greyed
    Save();
    EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
    EXPECT_FALSE(offered);
    EXPECT_EQ(M::SlotPixelType[0], 1);
    EXPECT_EQ(M::SlotHeaders[0][1].substr(0, 30), "BITPIX  =                    8");
    IntImage expect = PictureOf(shown);
    if (item == kRaster) {
      // Worked out here: (cycles x value) mod 255 of the slot picture.
      IntImage raster = original;
      // With 2 cycles, for instance, a value of 200 becomes 400 mod 255 = 145. The divisor is 255,
      // so an input of 255 gives 0. The edge effect has no such formula here and is compared with
      // the picture shown.
      for (int32_t& v : raster.v) v = (M::RasterCycles * v) % 255;
      EXPECT_EQ(expect.v, raster.v);
      expect = raster;
    }
    fits.Add(path, 8, expect, item == kRaster ? "raster" : "edge");
  }
  fits.Check();
}

TEST_F(ExamineSave, PseudoColourWarnsForFitsAndKeepsItsPaletteInABitmap) {
  PutSource(4, "deep.fts");
  const PixelBlock grey = ReadBlockFile(SlotFilePath(0));
  PutEffect(kPseudo);
  // Copied before the save, because dummy.bmp then becomes the slot's file and can no longer be
  // read under its own name.
  const std::vector<uint8_t> effectFile = ReadBytes(WorkFilePath("dummy.bmp"));
  const std::string fitsPath = out->File("colour.fts");
  Choose(fitsPath);
  bool offered = true;
  Options(16, "", &offered);
  Save();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "A colored image can't be saved in FITS format, so the image will be grayscale.");
  EXPECT_EQ(ui.messages[0].caption, "FITS Limitation");
  EXPECT_FALSE(offered);
  // The slot now holds the effect file, palette and all.
  EXPECT_EQ(ReadBytes(SlotFilePath(0)), effectFile);
  EXPECT_EQ(M::SlotPixelType[0], 1);
  FitsExpectations fits(*out);
  // Pseudo-colour changes the palette and leaves the pixel values alone, so the FITS file must
  // hold the grey picture read before the effect.
  fits.Add(fitsPath, 8, PictureOf(grey), "pseudo-colour FITS");
  fits.Check();

  // As a bitmap: no message, the palette of the scheme and the grey values.
  PutSource(2, "m31.fts");
  M::PseudoColorScheme = 2;
  const PixelBlock grey2 = ReadBlockFile(SlotFilePath(0));
  PutEffect(kPseudo);
  ui.Clear();
  const std::string bmpPath = out->File("colour.bmp");
  Choose(bmpPath);
  Save();
  EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
  WriteInts(out->File("grey.raw"), PictureOf(grey2));
  // Takes the expected palette straight from the scheme's table file. BMP stores entries as blue,
  // green, red and a spare byte while Pillow lists red, green, blue, hence the reordering. The
  // assertion on more than two distinct colours keeps a blank table from matching a blank palette.
  ExpectPythonOk("import numpy as np\nfrom PIL import Image\n"
                 "t = open(" + Quoted(DataFilePath("brw_fc.bm_")) + ", 'rb').read()[54:1078]\n"
                 "pal = []\n"
                 "for i in range(256): pal += [t[4*i+2], t[4*i+1], t[4*i]]\n"
                 "assert len(set(tuple(pal[3*i:3*i+3]) for i in range(256))) > 2\n"
                 "im = Image.open(" + Quoted(bmpPath) + ")\n"
                 "assert im.mode == 'P' and im.size == (7, 5), (im.mode, im.size)\n"
                 "assert im.getpalette()[:768] == pal\n"
                 "e = np.fromfile(" + Quoted(out->File("grey.raw")) + ", dtype='<i4').reshape(5, 7)\n"
                 "assert (np.array(im).astype(np.int64) == e).all()\n"
                 "print('OK')\n");
  EXPECT_EQ(M::SlotNames[0], "colour.bmp");
}

TEST_F(ExamineSave, ABitmapSaveOfDeepDataLeavesAnEightBitSlot) {
  PutSource(2, "m31.fts");
  const std::string path = out->File("m31.bmp");
  Choose(path);
  Save();
  ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
  EXPECT_EQ(M::SlotPixelType[0], 1);
  // An 8-bit bitmap cannot carry the full-depth values, so the slot gives up its data and headers
  // along with the old pixel type. Keeping them would let the next FITS save offer 16 bits for
  // data that no longer belong to the saved file.
  EXPECT_TRUE(M::SlotData[0].Empty());
  EXPECT_TRUE(M::SlotHeaders[0].empty());
  EXPECT_EQ(ReadBytes(path), ReadBytes(SlotFilePath(0)));
  const IntImage picture = PictureOf(ReadBlockFile(SlotFilePath(0)));
  WriteInts(out->File("m31.raw"), picture);
  ExpectPythonOk("import numpy as np\nfrom PIL import Image\n"
                 "im = Image.open(" + Quoted(path) + ")\n"
                 "e = np.fromfile(" + Quoted(out->File("m31.raw")) + ", dtype='<i4').reshape(5, 7)\n"
                 "assert im.size == (7, 5) and (np.array(im).astype(np.int64) == e).all()\n"
                 "print('OK')\n");
  // The next FITS save offers 8 bits only.
  const std::string again = out->File("again.fts");
  Choose(again);
  bool offered = true;
  Options(16, "", &offered);
  Save();
  EXPECT_FALSE(offered);
  EXPECT_EQ(M::SlotHeaders[0][1].substr(0, 30), "BITPIX  =                    8");
  FitsExpectations fits(*out);
  fits.Add(again, 8, picture, "again");
  fits.Check();
}

TEST_F(ExamineSave, AFitsFileOverALongerFileIsExactlyHeaderAndData) {
  FitsExpectations fits(*out);
  for (int bits : {8, 16}) {
    PutSource(2, "m31.fts");
    const std::string path = out->File("over" + std::to_string(bits) + ".fts");
    // The old file is far longer than the new one. Writing over it without truncating would leave
    // 100000 bytes, with 0xAB after the data.
    test::WriteBytes(path, std::vector<uint8_t>(100000, 0xAB));
    Choose(path);
    Options(bits);
    Save();
    ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
    // One block of header and one of data at either depth: 35 pixels take 35 or 70 bytes, and both
    // are padded to 2880.
    EXPECT_EQ(fs::file_size(path), 2880u + 2880u) << bits;
    EXPECT_EQ(M::SlotFileSizes[0], "5760");
    fits.Add(path, bits, bits == 8 ? PictureOf(ReadBlockFile(SlotFilePath(0)))
                                   : Packed(ReferenceNormalize(SourceData(2, 7, 5), 2)),
             "over a longer file");
  }
  fits.Check();
}

// Every source at 8 and 16 bits, with each operation re-applied, as FITS and
// (8 bits) as a bitmap.
TEST_F(ExamineSave, EveryOperationIsSavedAsShownAndAsFullDepthData) {
  // Each entry has either a menu item or an enlargement, not both. Four sources, eight operations
  // and three outputs make 96 combinations, less the eight that would ask for 16 bits from a
  // bitmap slot, so 88 files are written.
  struct Op {
    const char* name;
    int item;  // 0: none
    int mag;
  } ops[] = {{"plain", 0, 1},          {"negative", kNegative, 1}, {"rotate 90", kRot90, 1},
             {"rotate 180", kRot180, 1}, {"flip vertical", kFlipV, 1}, {"flip horizontal", kFlipH, 1},
             {"magnify 2", 0, 2},      {"magnify 3", 0, 3}};
  M::MagMode = 0;  // repeating: interpolation has a test of its own
  FitsExpectations fits(*out);
  struct Bitmap {
    std::string path;
    IntImage expect;
  };
  std::vector<Bitmap> bitmaps;
  struct ReadBack {
    std::string path;
    int bitpix;
    IntImage expect;
  };
  std::vector<ReadBack> readBacks;
  int k = 0;
  for (const Source& s : kSources) {
    for (const Op& op : ops) {
      for (int bits : {0, 8, 16}) {
        if (bits == 16 && s.type == 1) continue;
        const std::string label = std::string(s.name) + " " + op.name + " " + std::to_string(bits);
        SCOPED_TRACE(label);
        PutSource(s.type, "src.fts");
        const IntImage picture = PictureOf(ReadBlockFile(SlotFilePath(0)));
        // Picture and data are copied before the operation and the save, which replaces both in
        // the slot. The expected values have to start from the source and not from the program's
        // own result.
        const SingleArray2D data = M::SlotData[0];
        if (op.item) PutEffect(op.item);
        if (op.mag > 1) PutMagnified(op.mag);
        ui.Clear();
        const std::string path = out->File("case" + std::to_string(k++) + (bits ? ".fts" : ".bmp"));
        Choose(path);
        if (bits) Options(bits);
        Save();
        ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
        ASSERT_TRUE(fs::exists(path));
        EXPECT_EQ(M::SlotNames[0], fs::path(path).filename().string());
        EXPECT_FALSE(w->effectActive());
        EXPECT_EQ(w->magnification(), 1);
        if (bits == 16) {
          // The normalisation, operation and packing worked out here.
          SingleArray2D expectData = ReferenceNormalize(data, s.type);
          expectData = op.mag > 1 ? RepeatedData(expectData, op.mag) : MovedData(expectData, op.item);
          const IntImage expect = Packed(expectData);
          fits.Add(path, 16, expect, label);
          readBacks.push_back({path, 16, expect});
          EXPECT_EQ(M::SlotPixelType[0], 2);
          ASSERT_EQ(M::SlotData[0].width, expect.w);
          ASSERT_EQ(M::SlotData[0].height, expect.h);
          EXPECT_EQ(Packed(M::SlotData[0]).v, expect.v);
          // The slot's picture is rebuilt from the data written.
          const PixelBlock rebuilt = ReadBlockFile(SlotFilePath(0));
          EXPECT_EQ(rebuilt.width, expect.w);
          EXPECT_EQ(rebuilt.height, expect.h);
          Single mn = 3.4e38f, mx = -3.4e38f;
          // Finds the range of the saved data and stretches it to 0..255. Data from 0 to 510 give
          // a scale of 0.5, so 100 shows as 50. When the range is 1 or less the scale stays 1,
          // which also avoids dividing by zero for a flat picture.
          for (Single v : M::SlotData[0].values) mn = std::min(mn, v), mx = std::max(mx, v);
          const Single scale = mn + 1.0f < mx ? 255.0f / (mx - mn) : 1.0f;
          IntImage shown = PictureOf(rebuilt);
          for (size_t i = 0; i < shown.v.size(); ++i)
            ASSERT_EQ(shown.v[i], ClipToByte((M::SlotData[0].values[i] - mn) * scale)) << i;
        } else {
          // 8-bit files hold the picture on show, so the expectation is worked out from the slot's
          // picture, with 255 as the top for the negative.
          IntImage expect = op.mag > 1 ? Repeated(picture, op.mag) : Moved(picture, op.item, 255);
          EXPECT_EQ(M::SlotPixelType[0], 1);
          EXPECT_EQ(PictureOf(ReadBlockFile(SlotFilePath(0))).v, expect.v);
          if (bits == 8) {
            fits.Add(path, 8, expect, label);
            readBacks.push_back({path, 8, expect});
            EXPECT_EQ(M::SlotHeaders[0].size(), 10u);
          } else {
            bitmaps.push_back({path, expect});
          }
        }
      }
    }
  }
  fits.Check();
  // All bitmaps are checked in a single Python run. Mismatches are gathered in a list and printed,
  // so one bad file does not hide the others.
  std::string script = "import numpy as np\nfrom PIL import Image\nbad = []\n";
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    const std::string raw = out->File("bmp" + std::to_string(i) + ".raw");
    WriteInts(raw, bitmaps[i].expect);
    script += "im = Image.open(" + Quoted(bitmaps[i].path) + ")\n"
              "e = np.fromfile(" + Quoted(raw) + ", dtype='<i4').reshape(" +
              std::to_string(bitmaps[i].expect.h) + ", " + std::to_string(bitmaps[i].expect.w) + ")\n"
              "if im.size != (e.shape[1], e.shape[0]) or not (np.array(im).astype(np.int64) == e).all():\n"
              "    bad.append(" + Quoted(bitmaps[i].path) + ")\n";
  }
  script += "print(bad if bad else 'OK')\n";
  ExpectPythonOk(script);
  for (const ReadBack& r : readBacks) {
    SCOPED_TRACE(r.path);
    ExpectOwnReaderReads(r.path, r.bitpix, r.expect);
  }
}

TEST_F(ExamineSave, AnInterpolatedEnlargementIsSavedByTheFullDepthRules) {
  // 16-bit data 0..255 need no normalisation, so the file holds the
  // full-depth enlargement of the data: interpolated on the data's own rows
  // (each source value at the top-left corner of its square, the repeated
  // rows at the bottom), which puts the values one source row's share away
  // from the 8-bit picture on show; in the mode shown even when the mode
  // preference is changed after the view was enlarged.
  for (int m : {2, 3}) {
    for (bool modeChangedAfter : {false, true}) {
    SCOPED_TRACE(testing::Message() << m << (modeChangedAfter ? ", mode changed after" : ""));
    M::MagMode = 1;
    for (int n = 0; n < kSlotCount; ++n) M::SlotNames[n].clear();
    M::OpenImageCount = 0;
    const SingleArray2D data =
        MakeData(6, 4, [](int x, int y) { return static_cast<Single>((x * 41 + y * 67 + x * y * 13) % 256); });
    PutFitsSlot(0, data, 2, "small.fts");
    Window();
    const PixelBlock shown = PutMagnified(m);
    // Changed between the enlargement and the save. The expected data use mode 1 in both cases, so
    // the save has to remember the mode the view was made with.
    if (modeChangedAfter) M::MagMode = 0;
    const std::string path = out->File("interp" + std::to_string(m) + (modeChangedAfter ? "c" : "") + ".fts");
    Choose(path);
    Options(16);
    Save();
    ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
    ASSERT_EQ(M::SlotHeaders[0].size(), 10u);
    const std::string w1 = std::to_string(6 * m), h1 = std::to_string(4 * m);
    // Nine characters of key and equals sign plus a 21-character field make 30. For m = 2 the
    // width "12" is preceded by 19 blanks.
    EXPECT_EQ(M::SlotHeaders[0][3].substr(0, 30), "NAXIS1  =" + std::string(21 - w1.size(), ' ') + w1);
    EXPECT_EQ(M::SlotHeaders[0][4].substr(0, 30), "NAXIS2  =" + std::string(21 - h1.size(), ' ') + h1);
    const IntImage expect = Packed(test::RefMagnify16(data, m, 1));
    EXPECT_EQ(Packed(M::SlotData[0]).v, expect.v);
    // Guards the test itself: if the full-depth result and the picture on show were equal, saving
    // the wrong one would go unnoticed.
    EXPECT_NE(expect.v, PictureOf(shown).v);
    FitsExpectations fits(*out);
    fits.Add(path, 16, expect, "interpolated");
    fits.Check();
    }
  }
}

TEST_F(ExamineSave, SixteenBitsAreOfferedOnlyWhenTheDataMakeThePicture) {
  struct Case {
    const char* label;
    // Runs after PutSource has made a valid 16-bit slot and its window, and then spoils one
    // condition, so each refusal has a single cause.
    std::function<void()> setUp;
    bool offered;
  } cases[] = {
      {"a 16-bit slot", [] {}, true},
      {"a processed slot whose data were not processed", [] { M::SlotNames[0] = "~m31.fts"; }, false},
      {"data of another size than the picture", [] { M::SlotData[0] = MakeData(3, 3, [](int, int) { return 5.0f; }); },
       false},
      {"no data", [] { M::SlotData[0].Clear(); }, false},
  };
  FitsExpectations fits(*out);
  int fitsCount = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PutSource(2, "m31.fts");
    c.setUp();
    w->ui().Combo1->setItemText(0, QString::fromStdString(M::SlotNames[0]));
    ui.Clear();
    const std::string path = out->File("offer" + std::to_string(fitsCount++) + ".fts");
    Choose(path);
    // Starts as the opposite of what is expected, so the comparison fails if the options dialog
    // never ran.
    bool offered = !c.offered;
    Options(16, "", &offered);
    Save();
    ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(M::SlotPixelType[0], c.offered ? 2 : 1);
    // Either way the file is whole and says what it holds.
    IntImage expect = c.offered ? Packed(ReferenceNormalize(SourceData(2, 7, 5), 2))
                                : PictureOf(ReadBlockFile(SlotFilePath(0)));
    ExpectOwnReaderReads(path, c.offered ? 16 : 8, expect);
    fits.Add(path, c.offered ? 16 : 8, expect, c.label);
  }
  fits.Check();
}

TEST_F(ExamineSave, DeconvolutionIsReappliedToTheFullDepthDataWithItsProgressWindow) {
  // Three bright points on a gentle slope that reaches 1342 at most on the 9 x 7 grid, so
  // deconvolution has something to sharpen and the data stay below 32767.
  auto peaks = [](int x, int y) -> Single {
    if (x == 4 && y == 3) return 20000;
    if (x == 1 && y == 1) return 12000;
    if (x == 7 && y == 5) return 5000;
    return static_cast<Single>(1000 + 30 * x + 17 * y);
  };
  struct Case {
    const char* label;
    Integer mode;
    Single radius;
    std::function<Single(int, int)> f;
    bool userClosesTheWindow;
  } cases[] = {
      {"standard", -1, 1.0f, peaks, false},
      {"deep-sky", 0, 1.5f, peaks, false},
      {"a peak pushed above 32767", -1, 2.0f,
       [](int x, int y) -> Single { return x == 3 && y == 2 ? 32767.0f : 0.0f; }, false},
      {"all zero", -1, 3.0f, [](int, int) -> Single { return 0; }, false},
      {"the user closes the progress window", -1, 1.0f, peaks, true},
  };
  FitsExpectations fits(*out);
  std::vector<std::pair<std::string, IntImage>> files;
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (int n = 0; n < kSlotCount; ++n) M::SlotNames[n].clear();
    M::OpenImageCount = 0;
    const SingleArray2D data = MakeData(9, 7, c.f);  // within 0..32767: not rescaled
    PutFitsSlot(0, data, 2, "stars.fts");
    Window();
    // Set before PutEffect, because the dialog shows these values and the script only presses
    // Apply.
    M::DeconvRadius = c.radius;
    M::DeconvMode = c.mode;
    PutEffect(kDeconv);
    // Values other than zero, so that the position check below depends on them: the progress
    // window is expected at (5970 / 15, 755 / 15), which is (398, 50) in whole numbers.
    M::WindowLeft = 900;
    M::WindowTop = 450;
    const DeconvReference ref = ReferenceDeconv16(data, c.radius, c.mode);

    struct Seen {
      bool shown = false, alwaysLocked = true, poked = false;
      std::string title;
      QPoint pos;
      std::vector<std::string> label2, label4;
      int yields = 0;
    } seen;
    // Called whenever the save yields. Processing events here lets input reach the windows in the
    // middle of the work, and the callback records what a user would see at that moment.
    ui.onYield = [&] {
      QCoreApplication::processEvents();
      ++seen.yields;
      if (w->isEnabled()) seen.alwaysLocked = false;
      frmSave16* f = w->Save16Window();
      if (f) {
        seen.shown = f->isVisible();
        seen.title = f->windowTitle().toStdString();
        seen.pos = f->pos();
        const std::string l2 = f->ui().Label2->text().toStdString(), l4 = f->ui().Label4->text().toStdString();
        // A text is added only when it differs from the last one recorded, since many yields pass
        // between two updates. Equal errors in neighbouring passes therefore appear once, and the
        // expected list is reduced in the same way.
        if (!l2.empty() && (seen.label2.empty() || seen.label2.back() != l2)) seen.label2.push_back(l2);
        if (!l4.empty() && (seen.label4.empty() || seen.label4.back() != l4)) seen.label4.push_back(l4);
      }
      if (!seen.poked) {
        // The user tries to open a file, switch an effect and close the
        // window while the data block is half built.
        seen.poked = true;
        QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier);
        QTest::mouseClick(w->ButtonByKey("open"), Qt::LeftButton);
        QTest::mouseClick(w->ButtonByKey("negative"), Qt::LeftButton);
        w->close();
      }
      // Closes the progress window partway through. The save must still finish with the same data,
      // because the reference comparison below applies to this case as well; only the progress
      // texts are left out.
      if (c.userClosesTheWindow && f && seen.yields == 30) f->close();
    };
    const std::string path = out->File("deconv" + std::to_string(k++) + ".fts");
    Choose(path);
    Options(16);
    Save();
    // The first callback refers to locals of this loop pass, such as seen and c, so it is replaced
    // before they go out of scope and before an ASSERT can leave the test.
    ui.onYield = [] { QCoreApplication::processEvents(); };
    ASSERT_TRUE(ui.messages.empty()) << ui.LastText();

    // The input went nowhere; the window is live again and the progress
    // window gone.
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.alwaysLocked);
    // Neither Ctrl+O nor the toolbar button may have opened a dialog, during the save or
    // afterwards from events left in the queue.
    EXPECT_TRUE(ui.openRequests.empty());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(FileExists(SlotFilePath(0)));
    EXPECT_EQ(w->Save16Window(), nullptr);
    // Widgets released with deleteLater survive until this event is delivered. Sending it now lets
    // the search of the top-level widgets find only windows that were really left over.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* top : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<frmSave16*>(top), nullptr);
    EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
    EXPECT_EQ(seen.title, " Saving...");
    EXPECT_EQ(seen.pos, QPoint((900 + 5070) / 15, (450 + 305) / 15));

    // The passes as the progress window showed them.
    if (!c.userClosesTheWindow) {
      std::vector<std::string> passes, errors;
      for (int j = 1; j <= ref.passes; ++j) passes.push_back(std::to_string(j));
      for (Single e : ref.shownErrors) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(e));
        std::string t = buf;
        // The label has a blank before the decimal point: 100 is formatted as "100.000" and
        // becomes "100 .000 %".
        t.insert(t.find('.'), " ");
        errors.push_back(t + " %");
      }
      // Repeated texts are recorded once.
      errors.erase(std::unique(errors.begin(), errors.end()), errors.end());
      EXPECT_EQ(seen.label2, passes);
      EXPECT_EQ(seen.label4, errors);
    }
    EXPECT_LE(ref.passes, 100);
    if (std::string(c.label) == "all zero") {
      // An all-zero picture has no signal to compare against, so this case pins down that the
      // iteration stops after two passes and shows an error of zero.
      EXPECT_EQ(ref.passes, 2);
      EXPECT_EQ(seen.label4, std::vector<std::string>{"0 .000 %"});
    } else {
      ASSERT_FALSE(seen.label4.empty());
      EXPECT_EQ(seen.label4[0], "100 .000 %");
    }

    const IntImage expect = Packed(ref.data);
    EXPECT_EQ(Packed(M::SlotData[0]).v, expect.v);
    EXPECT_EQ(M::SlotPixelType[0], 2);
    if (std::string(c.label) == "a peak pushed above 32767") {
      EXPECT_EQ(*std::max_element(expect.v.begin(), expect.v.end()), 32767);
      // Makes sure the reference peak really gets to the ceiling, to within 1, so that the maximum
      // of 32767 above tests the limit and is not met by chance.
      EXPECT_GT(ref.data(3, 2) + 1.0f, 32767.0f);
    }
    fits.Add(path, 16, expect, c.label);
    files.emplace_back(path, expect);
  }
  fits.Check();
  for (const auto& [path, expect] : files) ExpectOwnReaderReads(path, 16, expect);
}

TEST_F(ExamineSave, ADeconvolvedPictureIsSavedAsShownAtEightBits) {
  FitsExpectations fits(*out);
  M::DeconvRadius = 1.5f;
  int k = 0;
  for (Integer type : {1, 4}) {
    for (bool asBitmap : {false, true}) {
      SCOPED_TRACE(std::to_string(type) + (asBitmap ? " bitmap" : " FITS"));
      PutSource(type, "src.fts", 10, 8);
      const PixelBlock shown = PutEffect(kDeconv);
      // Without a visible change the test could not tell a saved effect from a saved original.
      EXPECT_NE(shown.bytes, ReadBlockFile(SlotFilePath(0)).bytes);  // the run changed the picture
      const std::string path = out->File("deconv8_" + std::to_string(k++) + (asBitmap ? ".bmp" : ".fts"));
      Choose(path);
      if (!asBitmap) Options(8);
      Save();
      ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
      EXPECT_EQ(ReadBlockFile(SlotFilePath(0)).bytes, shown.bytes);
      EXPECT_EQ(M::SlotPixelType[0], 1);
      if (asBitmap) {
        WriteInts(path + ".raw", PictureOf(shown));
        ExpectPythonOk("import numpy as np\nfrom PIL import Image\n"
                       "im = Image.open(" + Quoted(path) + ")\n"
                       "e = np.fromfile(" + Quoted(path + ".raw") + ", dtype='<i4').reshape(8, 10)\n"
                       "assert im.size == (10, 8) and (np.array(im).astype(np.int64) == e).all()\n"
                       "print('OK')\n");
      } else {
        fits.Add(path, 8, PictureOf(shown), "deconvolved 8-bit");
      }
    }
  }
  fits.Check();
}

// Files of every depth written by astropy, opened through File > Open and
// saved again; the values each saved file must hold are worked out in
// numpy from the source file alone (single-precision normalisation, the
// quarter turn, rounding half to even).
TEST_F(ExamineSave, FilesOfEveryDepthAreOpenedAndSavedAgain) {
  // Starts with no slot filled: the files come in through the open command, so reading and saving
  // are tested together.
  Window();
  ExpectPythonOk(
      "import numpy as np\nfrom astropy.io import fits\n"
      "rng = np.random.default_rng(7)\n"
      "out = " + Quoted(out->path()) + "\n"
      "fits.PrimaryHDU(rng.integers(0, 256, (6, 9)).astype(np.uint8)).writeto(out + '/b8.fit')\n"
      "fits.PrimaryHDU(rng.integers(-3000, 30000, (6, 9)).astype(np.int16)).writeto(out + '/b16.fts')\n"
      "h = fits.PrimaryHDU(rng.integers(-32768, 32767, (6, 9)).astype(np.int16))\n"
      "h.header['BSCALE'] = 1; h.header['BZERO'] = 32768\n"
      "h.writeto(out + '/u16.fts')\n"
      "fits.PrimaryHDU(rng.integers(-100000, 100000, (6, 9)).astype(np.int32)).writeto(out + '/b32.FIT')\n"
      "fits.PrimaryHDU((rng.random((6, 9)) * 5 - 1).astype(np.float32)).writeto(out + '/bf.FTS')\n"
      "print('OK')\n");
  struct File {
    const char* name;
    Integer type;
  } files[] = {{"b8.fit", 1}, {"b16.fts", 2}, {"u16.fts", 2}, {"b32.FIT", 4}, {"bf.FTS", -4}};
  FitsExpectations eight(*out);
  // The normalisation written again in numpy. Integer data that start at 0 or above are scaled
  // only if they pass 32767: 100..40000 keeps its zero point and 40000 becomes 32767. Data with
  // negatives are shifted first: -3000..30000 becomes 0..33000 and is then scaled. Float data are
  // always stretched over the full range. The float32 casts keep the arithmetic in single
  // precision, so roundings agree.
  std::string check =
      "import numpy as np\nfrom astropy.io import fits\nbad = []\n"
      "def norm(a, t):\n"
      "    a = a.astype(np.float32); mn = a.min(); mx = a.max()\n"
      "    if t in (2, 4):\n"
      "        if mn >= 0:\n"
      "            return a * (np.float32(32767) / mx) if mx > 32767 else a\n"
      "        r = np.float32(mx - mn)\n"
      "        return (a - mn) * (np.float32(32767) / r) if r > 32767 else a - mn\n"
      "    return (a - mn) * (np.float32(32767) / np.float32(mx - mn))\n";
  int k = 0;
  for (const File& f : files) {
    for (bool turned : {false, true}) {
      SCOPED_TRACE(std::string(f.name) + (turned ? " turned" : ""));
      // Closes whatever the previous pass left open. The loop is bounded by the number of slots,
      // so a close that fails ends in the ASSERT below and not in an endless loop.
      for (int n = 0; n < kSlotCount && M::OpenImageCount > 0; ++n) w->mnuFileSel_Click(2);
      ASSERT_EQ(M::OpenImageCount, 0);
      ui.Clear();
      ui.openResults.push_back(platform::ScriptedPlatform::Chosen(out->File(f.name)));
      w->mnuFileSel_Click(0);
      ASSERT_EQ(M::OpenImageCount, 1) << ui.LastText();
      ASSERT_EQ(M::SlotPixelType[0], f.type);
      const PixelBlock shown = turned ? PutEffect(kRot90) : ReadBlockFile(SlotFilePath(0));
      const std::string path = out->File("again" + std::to_string(k++) + ".fts");
      Choose(path);
      bool offered = false;
      Options(16, "", &offered);
      Save();
      ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
      EXPECT_EQ(offered, f.type != 1);
      if (f.type == 1) {
        // An 8-bit source offers no 16-bit save, so its file is compared with the picture shown
        // and skips the numpy check of normalised data.
        eight.Add(path, 8, PictureOf(shown), path);
        continue;
      }
      EXPECT_EQ(M::SlotPixelType[0], 2);
      ExpectFitsverifyClean(path);
      // The source is read by astropy, normalised, rounded and only then turned. Turning just
      // moves values, so it may follow the rounding. The shape is compared before the values
      // because arrays of unequal shape cannot be compared element by element.
      check += "src = fits.getdata(" + Quoted(out->File(f.name)) + ")\n"
               "e = np.rint(norm(src, " + std::to_string(f.type) + ")).astype(np.int64)\n" +
               (turned ? "e = np.rot90(e)\n" : "") +
               "with fits.open(" + Quoted(path) + ") as g:\n"
               "    d = g[0].data\n"
               "    if g[0].header['BITPIX'] != 16 or d.shape != e.shape or (d.astype(np.int64) != e).any():\n"
               "        bad.append(" + Quoted(path) + ")\n";
    }
  }
  check += "print(bad if bad else 'OK')\n";
  eight.Check();
  ExpectPythonOk(check);
}

// Saving one of several slots touches no other slot; after a close the
// slot saved is the one on show; the save options closed with the close
// box still write the file (8 bits, no comment); a comment beyond ASCII and
// with a line break stays one byte per character.
TEST_F(ExamineSave, OneSlotOfSeveralIsSavedAndAfterACloseTheOneOnShow) {
  for (int n = 0; n < kSlotCount; ++n) M::SlotNames[n].clear();
  M::OpenImageCount = 0;
  const char* names[] = {"a.fts", "b.fts", "c.fts"};
  for (int n = 0; n < 3; ++n)
    PutFitsSlot(n, MakeData(5 + n, 4, [n](int x, int y) { return static_cast<Single>(1000 * (n + 1) + 37 * x + 5 * y); }),
                2, names[n]);
  Window();
  ASSERT_EQ(w->ui().Combo1->count(), 3);
  w->SelectComboIndex(1);
  ASSERT_EQ(M::CurrentSlot, 1);
  // Copies of both neighbours, files and data, taken before the save so that any write to the
  // wrong slot shows up.
  const std::vector<uint8_t> file0 = ReadBytes(SlotFilePath(0)), file2 = ReadBytes(SlotFilePath(2));
  const SingleArray2D data0 = M::SlotData[0], data1 = M::SlotData[1], data2 = M::SlotData[2];
  PutEffect(kRot90);
  const std::string turned = out->File("turned.fts");
  Choose(turned);
  Options(16, "Caf\xc3\xa9 \xe2\x98\x85\nline two");
  Save();
  ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
  EXPECT_EQ(ReadBytes(SlotFilePath(0)), file0);
  EXPECT_EQ(ReadBytes(SlotFilePath(2)), file2);
  EXPECT_EQ(M::SlotData[0].values, data0.values);
  EXPECT_EQ(M::SlotData[2].values, data2.values);
  EXPECT_EQ((std::vector<std::string>{M::SlotNames[0], M::SlotNames[1], M::SlotNames[2]}),
            (std::vector<std::string>{"a.fts", "turned.fts", "c.fts"}));
  for (int n = 0; n < 3; ++n) EXPECT_EQ(w->ui().Combo1->itemText(n).toStdString(), M::SlotNames[n]);
  EXPECT_EQ(w->ui().Combo1->currentIndex(), 1);
  EXPECT_EQ(M::CurrentSlot, 1);
  EXPECT_EQ(M::SlotData[1].width, 4);
  EXPECT_EQ(M::SlotData[1].height, 6);
  // The accented letter and the star each take several bytes in UTF-8 but become one "?" each, and
  // the line break becomes two blanks. The text is 28 characters long, and 52 blanks complete the
  // card.
  const std::string card8 = "COMMENT = 'Caf? ?  line two'" + std::string(52, ' ');
  EXPECT_EQ(M::SlotHeaders[1][8], card8);
  FitsExpectations fits(*out);
  // Slot 1 holds values from 2000 to 2200, already within 0..32767, so the data are turned without
  // being normalised first.
  fits.Add(turned, 16, Packed(MovedData(data1, kRot90)), "slot 1 of 3, turned");

  // Slot 0 closed: the last slot (formerly 2) is on show and is saved;
  // the save options are closed with the close box.
  w->SelectComboIndex(0);
  // Closing slot 0 moves the later slots down by one: turned.fts is now slot 0, and c.fts is slot
  // 1 and current. A save that still used the old number would miss it.
  w->mnuFileSel_Click(2);
  ASSERT_EQ(M::OpenImageCount, 2);
  ASSERT_EQ(M::CurrentSlot, 1);
  ASSERT_EQ(M::SlotNames[1], "c.fts");
  const PixelBlock shown = ReadBlockFile(SlotFilePath(1));
  const std::string closed = out->File("closebox.fts");
  Choose(closed);
  ui.modalScripts.push_back([](QDialog& d) {
    ASSERT_NE(qobject_cast<frmFITS*>(&d), nullptr);
    // Chooses 16 bits and goes back to 8, then leaves by the close box instead of the dialog's own
    // button. The save must honour the last choice and write the file.
    qobject_cast<frmFITS*>(&d)->ui().Option2->click();
    qobject_cast<frmFITS*>(&d)->ui().Option1->click();
    d.close();
  });
  Save();
  ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
  EXPECT_EQ((std::vector<std::string>{M::SlotNames[0], M::SlotNames[1]}),
            (std::vector<std::string>{"turned.fts", "closebox.fts"}));
  EXPECT_EQ(M::SlotPixelType[1], 1);
  EXPECT_EQ(M::SlotHeaders[1][7], "COMMENT = 'Original File = c.fts'" + std::string(47, ' '));
  EXPECT_EQ(M::SlotHeaders[1][8], "COMMENT = " + kNoComment);
  fits.Add(closed, 8, PictureOf(shown), "after a close, close box");
  fits.Check();
  ExpectPythonOk("from astropy.io import fits\nh = fits.getheader(" + Quoted(turned) + ")\n"
                 "c = list(h['COMMENT'])\nassert c[1] == \"= 'Caf? ?  line two'\", c\nprint('OK')\n");
}
