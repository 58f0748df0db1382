// File > Close, Print, Exit and the window switch of the image processor.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPageSize>
#include <QPrinter>
#include <QScrollBar>
#include <QToolButton>
#include <cstdlib>

#include "app/picture_box.h"
#include "app/window_registry.h"
#include "core/workfiles.h"
#include "formats/working_bitmap.h"
#include "gui/examine_probe.h"
#include "gui/gui_support.h"
#include "processor/frmExamine.h"

using namespace vt;
using vt::test::GuiTest;

namespace {

// Slot n's working bitmap, W x H, every pixel `value` (or a ramp when
// value is negative).
void WriteSlot(int n, int w, int h, const std::string& name, int value = -1, Integer type = 1) {
  int64_t stride = RowStrideOf(w);
  // The buffer starts at zero, so any bytes of a row beyond w stay 0. The ramp below adds 10 * n,
  // which gives the first pixels of slots 0, 1 and 2 the values 0, 10 and 20 and makes the images
  // distinguishable.
  std::vector<uint8_t> px(static_cast<size_t>(stride * h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[y * stride + x] = static_cast<uint8_t>(value < 0 ? (x + y + 10 * n) & 255 : value);
  // A failed ASSERT leaves only this helper, not the calling test, and the slot's name and type
  // are then left unset.
  ASSERT_TRUE(WriteWorkingBitmap(SlotFilePath(n), DataFilePath("gr_8.bm_"),
                                 StandardFields(w, h, static_cast<uint32_t>(px.size())), px.data(),
                                 px.size()));
  ModVT::SlotNames[n] = name;
  ModVT::SlotPixelType[n] = type;
}

// Writes a file that belongs to no slot, used for the processor's working files. The fill covers
// the padding bytes as well.
void WriteBitmapFile(const std::string& path, int w, int h, int value) {
  int64_t stride = RowStrideOf(w);
  std::vector<uint8_t> px(static_cast<size_t>(stride * h), static_cast<uint8_t>(value));
  ASSERT_TRUE(WriteWorkingBitmap(path, DataFilePath("gr_8.bm_"),
                                 StandardFields(w, h, static_cast<uint32_t>(px.size())), px.data(),
                                 px.size()));
}

// Only a visible window counts, so one that has been closed but not yet deleted is reported as
// gone.
frmExamine* FindExamine() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* e = qobject_cast<frmExamine*>(w); e && e->isVisible()) return e;
  return nullptr;
}

bool HaveTool(const char* name) {
  // The shell's "command -v" exits with 0 when the program is found on the path, and its output is
  // thrown away.
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The PDF's first page at 96 dots per inch, so one screen pixel is one pixel.
QImage RenderPdf(const std::string& pdf, const test::TempDir& dir) {
  // With -singlefile the output is named page.png without a page number. A failed command or an
  // unreadable file both give a null image, which the callers assert against.
  std::string cmd = "pdftoppm -r 96 -png -singlefile '" + pdf + "' '" + dir.File("page") + "'";
  if (std::system(cmd.c_str()) != 0) return QImage();
  return QImage(QString::fromStdString(dir.File("page.png")));
}

// The box holding every dark pixel.
QRect DarkBox(const QImage& page) {
  // The box starts inside out, so the first dark pixel sets all four sides. If none is found x1
  // stays -1 and a null rectangle is returned. The corners are inclusive: right() is the last dark
  // column.
  int x0 = page.width(), y0 = page.height(), x1 = -1, y1 = -1;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (qGray(page.pixel(x, y)) < 100) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

// A target window for the switch that records what it found when it was made.
class TargetWindow : public QWidget {
 public:
  // Everything is read in the constructor, that is, at the moment the factory is called. The tests
  // can thus tell what the processor had stored before the new window existed, not merely what was
  // true at the end.
  TargetWindow() {
    left = ModVT::WindowLeft;
    top = ModVT::WindowTop;
    count = ModVT::OpenImageCount;
    // With no image open the current slot is -1 and must not be used as an index, so the name
    // stays empty.
    if (ModVT::CurrentSlot >= 0) name = ModVT::SlotNames[ModVT::CurrentSlot];
    examineStillOpen = FindExamine() != nullptr;
    setAttribute(Qt::WA_DeleteOnClose);
  }
  Single left, top;
  int count;
  std::string name;
  bool examineStillOpen;
};

class ExamineClose : public GuiTest {
 protected:
  // The factories are global and the registered lambda holds this fixture's address, so they are
  // unset before the fixture goes away.
  void TearDown() override {
    for (const char* n : {"frmAlign", "frmCombine", "frmColor", "frmScale", "frmFilter", "frmMask"})
      SetWindowFactory(n, nullptr);
    GuiTest::TearDown();
  }
  // Three images open, the window shown on `current`.
  frmExamine* OpenThree(int current) {
    WriteSlot(0, 40, 30, "first.bmp");
    WriteSlot(1, 50, 20, "second.fts", -1, 2);
    WriteSlot(2, 60, 10, "third.bmp");
    // Only slot 1 gets full-depth data and a header, to match its pixel type of 2. The other two
    // are plain 8-bit images.
    ModVT::SlotData[1].Resize(50, 20);
    ModVT::SlotHeaders[1] = {"SIMPLE  =                    T", "END"};
    ModVT::OpenImageCount = 3;
    ModVT::CurrentSlot = static_cast<Integer>(current);
    auto* w = new frmExamine;
    w->show();
    return w;
  }
  // Stays null until the factory runs, which is how a test knows whether a switch happened. The
  // window deletes itself when closed, so the pointer is not freed here.
  TargetWindow* target_ = nullptr;
  void RegisterTarget(const char* name) {
    SetWindowFactory(name, [this] { return target_ = new TargetWindow; });
  }
};

}  // namespace

TEST_F(ExamineClose, ClosingSlotZeroShowsTheLastSlot) {
  frmExamine* w = OpenThree(0);
  // The effect, magnification, luminance text and cursor are set to values a fresh view would not
  // have, so that the checks further down can see the close reset them.
  ExamineProbe::EffectActive(*w) = true;
  ExamineProbe::Magnification(*w) = 2;
  w->ui().txbLum->setText("7");
  ModVT::CursorX = 5;
  w->mnuFileSel_Click(2);
  EXPECT_EQ(ModVT::OpenImageCount, 2);
  // The remaining images move down one place, from 1 to 0 and from 2 to 1, and the last of them,
  // slot 1, becomes the current one.
  EXPECT_EQ(ModVT::CurrentSlot, 1);
  EXPECT_EQ(w->shownSlot(), 1);
  ASSERT_EQ(w->ui().Combo1->count(), 2);
  EXPECT_EQ(w->ui().Combo1->itemText(0), "second.fts");
  EXPECT_EQ(w->ui().Combo1->itemText(1), "third.bmp");
  EXPECT_EQ(w->ui().Combo1->currentIndex(), 1);
  // The image opened third is shown, from its file moved down to slot 1.
  EXPECT_EQ(ModVT::CurrentImageName, "third.bmp");
  EXPECT_EQ(w->ui().txbWidth->text(), "60");
  EXPECT_EQ(w->ui().picMark->picture().size(), QSize(60, 10));
  // The third image's file has been moved to slot 1's path, so nothing may be left under the old
  // one.
  EXPECT_FALSE(FileExists(SlotFilePath(2)));
  // Type 2 belonged to second.fts in slot 1, so finding it in slot 0 shows the types move together
  // with the names.
  EXPECT_EQ(ModVT::SlotPixelType[0], 2);
  EXPECT_FALSE(w->effectActive());
  EXPECT_EQ(w->magnification(), 1);
  EXPECT_EQ(w->ui().txbLum->text(), "");
  EXPECT_EQ(ModVT::CursorX, 0);
  EXPECT_TRUE(w->ui().mnuFileSel[8]->isEnabled());
}

TEST_F(ExamineClose, ClosingTheOnlyImageLeavesTheWindowEmpty) {
  // At 700 by 500 the image is large enough to bring up the horizontal scroll bar, which is
  // asserted first so that its absence after the close means something.
  WriteSlot(0, 700, 500, "only.fts", -1, 2);
  ModVT::SlotData[0].Resize(700, 500);
  ModVT::OpenImageCount = 1;
  auto* w = new frmExamine;
  w->show();
  ASSERT_TRUE(w->ui().hsbHor->isVisible());
  // This close goes through the toolbar button, where the slot zero test calls the menu handler.
  QTest::mouseClick(w->ButtonByKey("close"), Qt::LeftButton);
  EXPECT_EQ(ModVT::OpenImageCount, 0);
  EXPECT_EQ(ModVT::CurrentSlot, -1);
  EXPECT_EQ(w->ui().Combo1->count(), 0);
  EXPECT_FALSE(FileExists(SlotFilePath(0)));
  EXPECT_TRUE(ModVT::SlotData[0].Empty());
  for (int i : {1, 2, 8}) EXPECT_FALSE(w->ui().mnuFileSel[i]->isEnabled()) << i;
  EXPECT_EQ(w->ui().Picture1->background(), DarkGrey());
  EXPECT_EQ(w->ui().picMark->background(), DarkGrey());
  EXPECT_TRUE(w->ui().picMark->picture().isNull());
  EXPECT_FALSE(w->ui().picMark->border());
  EXPECT_FALSE(w->ui().Picture1->border());
  EXPECT_FALSE(w->ui().hsbHor->isVisible());
  EXPECT_EQ(w->ui().picMark->cursor().shape(), Qt::ArrowCursor);
  // The size read-outs keep the last image's size.
  EXPECT_EQ(w->ui().txbWidth->text(), "700");
  // Nothing open: Close, Print and the commit do nothing and index nothing.
  w->mnuFileSel_Click(2);
  w->PrintImage();
  w->CommitEdits();
  EXPECT_EQ(ui.printerDialogs, 0);
  EXPECT_EQ(ModVT::CurrentSlot, -1);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ExamineClose, SwitchCommitsTheToggledEffectAndHandsOver) {
  frmExamine* w = OpenThree(1);
  RegisterTarget("frmAlign");
  // Positions are stored at 15 units to the pixel, so this one has to arrive as 600 and 450.
  w->move(40, 30);
  ExamineProbe::EffectActive(*w) = true;
  WriteBitmapFile(Work("dummy.bmp"), 50, 20, 255);  // the negative on show
  const auto effect = test::ReadBytes(Work("dummy.bmp"));
  // One byte is enough, as this file is never read as an image here; it only has to be gone
  // afterwards.
  test::WriteBytes(Work("expand.bmp"), {1});
  w->mnuFileSel_Click(4);
  ASSERT_NE(target_, nullptr);
  EXPECT_TRUE(target_->isVisible());
  EXPECT_TRUE(target_->examineStillOpen);  // shown first, then the processor unloads
  EXPECT_EQ(target_->left, 40 * 15);
  EXPECT_EQ(target_->top, 30 * 15);
  EXPECT_EQ(target_->name, "~second.fts");
  EXPECT_EQ(target_->count, 3);
  // The slot's file must match the effect file byte for byte. The type then drops from 2 to 1,
  // because the full-depth data no longer matches what is shown.
  EXPECT_EQ(test::ReadBytes(SlotFilePath(1)), effect);
  EXPECT_EQ(ModVT::SlotPixelType[1], 1);
  EXPECT_EQ(ModVT::ImageWidth, 50);
  // No event loop is running in the test, so the deletion posted by the closing window has to be
  // carried out by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(FindExamine(), nullptr);
  // The slots' working bitmaps stay; the processor's scratch files go.
  for (int n = 0; n < 3; ++n) EXPECT_TRUE(FileExists(SlotFilePath(n))) << n;
  EXPECT_FALSE(FileExists(Work("dummy.bmp")));
  EXPECT_FALSE(FileExists(Work("expand.bmp")));
  EXPECT_TRUE(ModVT::KeepWorkFiles);
}

TEST_F(ExamineClose, CommitMarksTheNameOnceAndOnlyWhenThereIsSomethingToCommit) {
  frmExamine* w = OpenThree(0);
  // Kept so that every case can begin from the same slot file and so that a replaced file can be
  // told from an untouched one.
  const auto original = test::ReadBytes(SlotFilePath(0));
  struct Case {
    const char* name;
    bool effect;
    float magnification;
    // Which working files exist before the commit: dummy.bmp holds an effect, expand.bmp a
    // magnified view.
    bool dummy, expand;
    const char* after;
    bool fileReplaced;
    int typeAfter;
  } cases[] = {
      {"first.bmp", true, 1, true, false, "~first.bmp", true, 1},
      // A name marked before keeps its one mark, and the slot becomes 8-bit
      // under every commit: its full-depth data no longer shows the image.
      {"~first.bmp", true, 1, true, false, "~first.bmp", true, 1},
      // The magnification commit always makes the slot an 8-bit image.
      {"first.bmp", false, 3, false, true, "~first.bmp", true, 1},
      {"~first.bmp", false, 3, false, true, "~first.bmp", true, 1},
      {"first.bmp", false, 1, true, true, "first.bmp", false, 2},
      // Working files removed from outside: the slot stays as it was.
      {"first.bmp", true, 1, false, false, "first.bmp", false, 2},
      {"first.bmp", false, 2, false, false, "first.bmp", false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " effect " << c.effect << " mag " << c.magnification);
    test::WriteBytes(SlotFilePath(0), original);
    DeleteFile(Work("dummy.bmp"));
    DeleteFile(Work("expand.bmp"));
    if (c.dummy) WriteBitmapFile(Work("dummy.bmp"), 40, 30, 200);
    // 120 by 90 is the 40 by 30 image at a magnification of 3.
    if (c.expand) WriteBitmapFile(Work("expand.bmp"), 120, 90, 100);
    ModVT::SlotNames[0] = c.name;
    // Starting from type 2 makes the change to 1 visible in the cases that commit.
    ModVT::SlotPixelType[0] = 2;
    ExamineProbe::EffectActive(*w) = c.effect;
    ExamineProbe::Magnification(*w) = c.magnification;
    w->CommitEdits();
    EXPECT_EQ(ModVT::SlotNames[0], c.after);
    EXPECT_EQ(test::ReadBytes(SlotFilePath(0)) != original, c.fileReplaced);
    EXPECT_EQ(ModVT::SlotPixelType[0], c.typeAfter);
    if (c.fileReplaced) {
      // A commit uses up its working file: the effect's when an effect is active, otherwise the
      // magnified one.
      EXPECT_FALSE(FileExists(Work(c.effect ? "dummy.bmp" : "expand.bmp")));
    }
  }
}

TEST_F(ExamineClose, ToolsSwitchUsesTheStoredPositionAndUnsetTargetsDoNothing) {
  frmExamine* w = OpenThree(2);
  // At 15 units to the pixel this position would be stored as 1500, so finding 1234 and 567 later
  // proves the window's own position was not taken.
  w->move(100, 100);
  ModVT::WindowLeft = 1234;
  ModVT::WindowTop = 567;
  // No combiner registered: the item does nothing at all.
  w->mnuFileSel_Click(5);
  EXPECT_TRUE(w->isVisible());
  // An item without a target must leave the stored position alone as well as keep the window open.
  EXPECT_EQ(ModVT::WindowLeft, 1234);
  RegisterTarget("frmScale");
  w->SwitchWindow(1, 18);
  ASSERT_NE(target_, nullptr);
  // This way of switching hands on the stored position, unlike the Align item of the File menu,
  // which replaces it with the window's own.
  EXPECT_EQ(target_->left, 1234);
  EXPECT_EQ(target_->top, 567);
  EXPECT_EQ(target_->name, "third.bmp");  // nothing was on show to commit
  EXPECT_FALSE(w->isVisible());
}

// With no slot current the switch has nothing to commit, yet it must still make the target and
// close the processor.
TEST_F(ExamineClose, AlignSwitchWorksWithNoImageOpen) {
  auto* w = new frmExamine;
  w->show();
  RegisterTarget("frmAlign");
  QTest::mouseClick(w->ButtonByKey("align"), Qt::LeftButton);
  ASSERT_NE(target_, nullptr);
  EXPECT_EQ(target_->count, 0);
  EXPECT_FALSE(w->isVisible());
}

TEST_F(ExamineClose, ExitDeletesTheWorkingFilesAndEndsTheProgram) {
  frmExamine* w = OpenThree(0);
  test::WriteBytes(Work("dummy.bmp"), {1});
  // Another top-level window (as the help viewer is) does not keep it alive.
  QWidget other;
  other.show();
  // Exit has to be chosen from inside the running event loop, because a quit requested before
  // exec() starts would have no effect on it. The zero timer fires as soon as the loop runs.
  QTimer::singleShot(0, w, [w] { w->mnuFileSel_Click(10); });
  // If Exit fails to end the loop, this ends it after three seconds with code 7, so the test fails
  // instead of hanging.
  QTimer::singleShot(3000, [] { QCoreApplication::exit(7); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
  // This is the opposite of a window switch, which leaves the flag true and the slots' files in
  // place.
  EXPECT_FALSE(ModVT::KeepWorkFiles);
  for (int n = 0; n < 3; ++n) EXPECT_FALSE(FileExists(SlotFilePath(n))) << n;
  EXPECT_FALSE(FileExists(Work("dummy.bmp")));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(FindExamine(), nullptr);
}

// --- printing ----------------------------------------------------------------

class ExaminePrint : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // A failed ASSERT in SetUp keeps the test body from running, so a missing tool is reported
    // once and not as a string of null pages.
    ASSERT_TRUE(HaveTool("pdftoppm")) << "poppler-utils is needed";
    pdf_ = out_.File("print.pdf");
    // A 3 x 4 inch page without margins: 288 x 384 screen pixels.
    ui.printerScript = [this](QPrinter& p) {
      // Printing to a PDF file needs no real printer. Returning true stands for the user accepting
      // the dialog, while a null script stands for cancelling it.
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(QString::fromStdString(pdf_));
      p.setPageSize(QPageSize(QSizeF(3, 4), QPageSize::Inch, "test"));
      p.setPageMargins(QMarginsF(0, 0, 0, 0));
      return true;
    };
  }
  // Prints a black W x H image and returns the page.
  QImage PrintBlack(int w, int h, frmExamine** window = nullptr) {
    // A black image on white paper lets DarkBox find exactly where the picture landed.
    WriteSlot(0, w, h, "black.bmp", 0);
    ModVT::OpenImageCount = 1;
    auto* e = new frmExamine;
    e->show();
    if (window) *window = e;
    e->mnuFileSel_Click(8);
    return RenderPdf(pdf_, out_);
  }
  test::TempDir out_;
  std::string pdf_;
};

TEST_F(ExaminePrint, APictureThatFitsPrintsAtScreenSizeCentred) {
  // The slot is set up here and not by PrintBlack, because a pixel has to be marked between
  // showing the window and printing.
  WriteSlot(0, 100, 50, "black.bmp", 0);
  ModVT::OpenImageCount = 1;
  auto* w = new frmExamine;
  w->show();
  // The light-green cross of a marked pixel is drawn over the picture, not
  // into it: it never reaches the paper.
  QTest::mouseClick(w->ui().picMark, Qt::LeftButton, {}, QPoint(50, 25));
  ASSERT_TRUE(w->markActive());
  w->mnuFileSel_Click(8);
  QImage page = RenderPdf(pdf_, out_);
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(page.size(), QSize(288, 384));
  QRect box = DarkBox(page);
  // The page is 288 by 384. A width of 100 leaves (288 - 100) / 2 = 94 on the left and ends at
  // 193; a height of 50 leaves 167 above and ends at 216. One pixel of tolerance covers rounding
  // when the page is rendered.
  EXPECT_NEAR(box.left(), 94, 1);
  EXPECT_NEAR(box.right(), 193, 1);
  EXPECT_NEAR(box.top(), 167, 1);
  EXPECT_NEAR(box.bottom(), 216, 1);
  int coloured = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      QColor c = page.pixelColor(x, y);
      // Black, white and grey have equal red and green, so only a pixel clearly greener than it is
      // red is counted, which the cross would be.
      coloured += c.green() > c.red() + 40;
    }
  EXPECT_EQ(coloured, 0);
  // The mark is still on show afterwards: a print leaves the view as it was.
  EXPECT_TRUE(w->markActive());
  EXPECT_EQ(ui.printerDialogs, 1);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ExaminePrint, LargerPicturesAreReducedToThePage) {
  struct Case {
    int w, h;
    // 600 / 288 is about 2.083, which makes 200 rows 96 high with 144 above, ending at 239. For
    // 100 by 800 the height decides: 800 / 384 is the same 2.083, giving a width of 48 from 120 to
    // 167.
    QRect expected;  // left, top, right, bottom
  } cases[] = {
      // Wider: spans the width, reduced by 600 / 288, centred vertically.
      {600, 200, QRect(QPoint(0, 144), QPoint(287, 239))},
      // Taller: spans the height, centred horizontally.
      {100, 800, QRect(QPoint(120, 0), QPoint(167, 383))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    QImage page = PrintBlack(c.w, c.h);
    ASSERT_FALSE(page.isNull());
    QRect box = DarkBox(page);
    EXPECT_NEAR(box.left(), c.expected.left(), 1);
    EXPECT_NEAR(box.right(), c.expected.right(), 1);
    EXPECT_NEAR(box.top(), c.expected.top(), 1);
    EXPECT_NEAR(box.bottom(), c.expected.bottom(), 1);
    EXPECT_TRUE(ModVT::PrintScaled);
    // The larger of the two ratios is used, because the smaller would let the other side run off
    // the page. For 100 by 800 they are about 0.35 and 2.08.
    EXPECT_FLOAT_EQ(ModVT::PrintReduction, std::max(c.w / 288.0f, c.h / 384.0f));
    // Closed so that the next case starts with its own window only.
    for (QWidget* t : QApplication::topLevelWidgets()) t->close();
  }
}

TEST_F(ExaminePrint, AnImageOneRowHighPrints) {
  QImage page = PrintBlack(120, 1);
  ASSERT_FALSE(page.isNull());
  QRect box = DarkBox(page);
  // A null rectangle has a height of 0 and would pass the height check below, so an empty page is
  // ruled out first.
  ASSERT_FALSE(box.isNull());
  EXPECT_NEAR(box.left(), 84, 1);
  EXPECT_NEAR(box.right(), 203, 1);
  EXPECT_LE(box.height(), 2);
  // One row centred on 384 lies around (384 - 1) / 2 = 191.5. Rendering may spread it over two
  // rows, which is why the height may be 2.
  EXPECT_NEAR(box.center().y(), 191.5, 1.5);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ExaminePrint, CancelPrintsNothingAndReshowsTheSlot) {
  WriteSlot(0, 100, 50, "a.bmp");
  ModVT::OpenImageCount = 1;
  auto* w = new frmExamine;
  w->show();
  // The effect, the magnification and the ticked tool item are set up so that the cancelled print
  // can be seen to put the view back to the plain slot.
  ExamineProbe::EffectActive(*w) = true;
  ExamineProbe::Magnification(*w) = 3;
  w->ui().mnuToolSel[6]->setChecked(true);
  ui.printerScript = nullptr;  // the user cancels
  w->mnuFileSel_Click(8);
  EXPECT_EQ(ui.printerDialogs, 1);
  EXPECT_FALSE(FileExists(pdf_));
  EXPECT_FALSE(w->effectActive());
  EXPECT_EQ(w->magnification(), 1);
  EXPECT_FALSE(w->ui().mnuToolSel[6]->isChecked());
  EXPECT_TRUE(ui.messages.empty());
  // The pointer must be the normal one again even though nothing was printed.
  EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
}

TEST_F(ExaminePrint, APrinterThatCannotPrintIsReported) {
  WriteSlot(0, 100, 50, "a.bmp");
  ModVT::OpenImageCount = 1;
  auto* w = new frmExamine;
  w->show();
  ExamineProbe::EffectActive(*w) = true;
  ui.printerScript = [](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so the file cannot be opened and printing fails after the dialog
    // has been accepted.
    p.setOutputFileName("/nonexistent-folder/x/print.pdf");
    return true;
  };
  w->mnuFileSel_Click(8);
  // Exactly one message is asserted before its caption is read. The effect is dropped after a
  // failed print just as it is after a cancelled one.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.LastCaption(), "PRINT ERROR");
  EXPECT_FALSE(w->effectActive());
}
