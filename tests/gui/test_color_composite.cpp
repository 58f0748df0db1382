// The RGB composite's own operation through its window: the factor boxes
// and up-down buttons, Combine with its questions and refusals, the
// composite's pixels against literal bytes, Save (read back by Pillow and
// by our own open road), Undo, a failed Combine or Save, and leaving with a
// composite shown.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <cstdlib>

#include "app/picture_box.h"
#include "app/up_down.h"
#include "app/window_registry.h"
#include "core/image_files.h"
#include "gui/multi_probe.h"
#include "gui/multi_support.h"
#include "multi/frmAlign.h"
#include "multi/frmColor.h"
#include "program/startup_qt.h"

using namespace vt;
using vt::test::GuiTest;

namespace {

const char* const kCompositeCaption = "  Vorell Tandry RGB Composite:  Displayed Image =  Color Composite";
const char* const kSameQuestion =
    "The three selected images are not all different!\rDo you want to proceed with the color composite anyway?";

// Slot n's working bitmap from its whole block (rows bottom first, padding
// included, so a test can put non-zero bytes there).
void PutSlot(int n, int w, int h, const std::vector<uint8_t>& block, const std::string& name) {
  ASSERT_EQ(block.size(), static_cast<size_t>(RowStrideOf(w) * h));
  ASSERT_TRUE(WriteWorkingBitmap(SlotFilePath(n), DataFilePath("gr_8.bm_"),
                                 StandardFields(w, h, static_cast<uint32_t>(block.size())),
                                 block.data(), block.size()));
  ModVT::SlotNames[n] = name;
  ModVT::SlotPixelType[n] = 1;
}

// Three 2 x 2 sources (row stride 4, the padding 77), bottom row first.
void PutThree2x2() {
  PutSlot(0, 2, 2, {200, 3, 77, 77, 10, 128, 77, 77}, "red.bmp");
  PutSlot(1, 2, 2, {3, 5, 77, 77, 100, 255, 77, 77}, "green.bmp");
  PutSlot(2, 2, 2, {40, 0, 77, 77, 255, 1, 77, 77}, "blue.bmp");
  ModVT::OpenImageCount = 3;
  ModVT::CurrentSlot = 0;
}

// Red x 2, green x 1.5, blue x 0.05: 400 and 256 capped at 255, 4.5 to 4 and
// 7.5 to 8 (half to even), 382.5 capped, 0.05 x 255 = 12.75 to 13, 0.05 to 0.
// Rows of Stride24 = 8 bytes: blue, green, red per pixel, then two zeros.
const std::vector<uint8_t> kComposite2x2 = {2,  4,   255, 0, 8,   6,   0, 0,
                                            13, 150, 20,  0, 255, 255, 0, 0};

std::vector<uint8_t> CompositeFile(const std::vector<uint8_t>& pixels, uint32_t w, uint32_t h) {
  std::vector<uint8_t> f = test::ReadBytes(DataFilePath("gr_24.bm_"));
  f.resize(54);
  auto put = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[static_cast<size_t>(at + i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  const uint32_t image = static_cast<uint32_t>(pixels.size());
  put(2, image + 54);
  put(10, 54);
  put(18, w);
  put(22, h);
  put(28, 24);
  put(34, image);
  put(46, 0);
  put(50, 0);
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

// Pillow must read the file as an RGB bitmap of w x h whose top row first,
// red, green, blue bytes are `rgb`.
void ExpectPillowReads(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
  ASSERT_FALSE(test::DebianPython().empty()) << "Debian's python3 with python3-pil is needed";
  test::WriteBytes(path + ".want", rgb);
  std::string out;
  const int rc = test::RunPython("from PIL import Image\n"
                                 "im = Image.open(r'''" + path + "''')\n"
                                 "im.load()\n"
                                 "bad = []\n"
                                 "if im.format != 'BMP': bad.append('format %r' % im.format)\n"
                                 "if im.mode != 'RGB': bad.append('mode ' + im.mode)\n"
                                 "if im.size != (" + std::to_string(w) + ", " + std::to_string(h) +
                                     "): bad.append('size %r' % (im.size,))\n"
                                 "if im.tobytes() != open(r'''" + path +
                                     ".want''', 'rb').read(): bad.append('pixels %r' % list(im.tobytes()))\n"
                                 "print('OK' if not bad else '; '.join(bad))\n",
                                 &out);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("OK"), std::string::npos) << path << ": " << out;
}

// The 2 x 2 composite as Pillow gives it: top row first, R, G, B.
const std::vector<uint8_t> kCompositeRgbTopFirst = {20, 150, 13, 255, 255, 0, 255, 4, 2, 6, 8, 0};

}  // namespace

class ColorComposite : public GuiTest {
 protected:
  // A shown, active window, so that focus moves as a user sees it.
  std::unique_ptr<frmColor> Open() {
    auto w = std::make_unique<frmColor>();
    // Owned here, not deleted by its own close.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    QApplication::setActiveWindow(w.get());
    w->activateWindow();
    QCoreApplication::processEvents();
    return w;
  }
  static void Choose(frmColor& w, int r, int g, int b) {
    w.ui().ComboR->setCurrentIndex(r);
    w.ComboR_Click();
    w.ui().ComboG->setCurrentIndex(g);
    w.ComboG_Click();
    w.ui().ComboB->setCurrentIndex(b);
    w.ComboB_Click();
  }
  static void Factors(frmColor& w, const char* r, const char* g, const char* b) {
    w.ui().txbRed->setText(r);
    w.ui().txbGreen->setText(g);
    w.ui().txbBlue->setText(b);
  }
  // The controls of a shown composite (true) or of no composite (false).
  static void ExpectCompositeControls(const frmColor& w, bool shown) {
    const auto& u = w.ui();
    EXPECT_EQ(u.cmdSave->isEnabled(), shown);
    EXPECT_EQ(u.cmdCancel->isEnabled(), shown);
    EXPECT_EQ(u.cmdCombine->isEnabled(), !shown);
    for (QComboBox* c : {u.ComboR, u.ComboG, u.ComboB}) EXPECT_EQ(c->isEnabled(), !shown);
    for (int i : {0, 1, 3, 4, 5}) EXPECT_EQ(u.mnuFileSel[i]->isEnabled(), !shown) << "File " << i;
    for (int i : {0, 1}) EXPECT_EQ(u.mnuToolSel[i]->isEnabled(), !shown) << "Tools " << i;
    EXPECT_EQ(u.Toolbar1->isEnabled(), !shown);
    // Print, Exit, Help, the boxes and up-down buttons stay.
    EXPECT_TRUE(u.mnuFileSel[7]->isEnabled());
    EXPECT_TRUE(u.mnuFileSel[9]->isEnabled());
    for (QAction* a : u.mnuHelpSel) EXPECT_TRUE(a->isSeparator() || a->isEnabled());
    for (QWidget* c : std::initializer_list<QWidget*>{u.txbRed, u.txbGreen, u.txbBlue, u.udRed, u.udGreen, u.udBlue})
      EXPECT_TRUE(c->isEnabled());
    EXPECT_EQ(w.unsavedResult(), shown);
  }
  // Red 2, green 1.5, blue 0.05 over the three 2 x 2 sources.
  std::unique_ptr<frmColor> Combined() {
    PutThree2x2();
    auto w = Open();
    Choose(*w, 0, 1, 2);
    Factors(*w, "2", "1.5", "0.05");
    w->ui().cmdCombine->click();
    return w;
  }
};

TEST_F(ColorComposite, CombineBuildsTheLiteralComposite) {
  auto w = Combined();
  EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
  const std::string temp = ResultFilePath();
  EXPECT_EQ(test::ReadBytes(temp), CompositeFile(kComposite2x2, 2, 2));
  EXPECT_EQ(w->windowTitle(), kCompositeCaption);
  ExpectCompositeControls(*w, true);
  EXPECT_EQ(w->restoreIndex(), 0);
  // The header values and the pixel block describe the composite; the row
  // stride stays the 8-bit one of its width.
  EXPECT_EQ(ModVT::PixelDataOffset, 54);
  EXPECT_EQ(ModVT::PixelDataSize, 16);
  EXPECT_EQ(ModVT::BmpFileSize, 70);
  EXPECT_EQ(ModVT::RowStride, 4);
  EXPECT_EQ(ModVT::ImageWidth, 2.0f);
  EXPECT_EQ(ModVT::PixelBytes, kComposite2x2);
  // Shown 1:1, the right way up.
  const QImage& pic = w->ui().picColor->picture();
  ASSERT_EQ(pic.size(), QSize(2, 2));
  EXPECT_EQ(QColor(pic.pixel(0, 0)), QColor(20, 150, 13));
  EXPECT_EQ(QColor(pic.pixel(1, 0)), QColor(255, 255, 0));
  EXPECT_EQ(QColor(pic.pixel(0, 1)), QColor(255, 4, 2));
  EXPECT_EQ(QColor(pic.pixel(1, 1)), QColor(6, 8, 0));
  EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
  ExpectPillowReads(temp, 2, 2, kCompositeRgbTopFirst);
  // Nothing became an open image.
  EXPECT_EQ(ModVT::OpenImageCount, 3);
}

TEST_F(ColorComposite, RowPaddingOfOtherWidths) {
  // Widths 1, 5 and 7: rows of 4, 16 and 24 bytes with 1, 1 and 3 zeros.
  struct Case {
    int w;
    std::vector<uint8_t> grey;  // one row, padding included
    std::vector<uint8_t> want;
  } cases[] = {
      {1, {9, 1, 2, 3}, {9, 9, 9, 0}},
      {5, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 0}},
      {7,
       {10, 20, 30, 40, 50, 60, 70, 99},
       {10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40, 50, 50, 50, 60, 60, 60, 70, 70, 70, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    ui.Clear();
    PutSlot(0, c.w, 1, c.grey, "one.bmp");
    ModVT::OpenImageCount = 1;
    ModVT::CurrentSlot = 0;
    auto w = Open();
    // All three lists on the one slot: asked first; Yes with equal factors
    // gives grey.
    ui.answers = {platform::Answer::Yes};
    w->ui().cmdCombine->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, kSameQuestion);
    EXPECT_EQ(ui.messages[0].caption, "???");
    EXPECT_EQ(ui.messages[0].buttons, platform::Buttons::YesNoCancel);
    EXPECT_EQ(test::ReadBytes(ResultFilePath()), CompositeFile(c.want, static_cast<uint32_t>(c.w), 1));
    w->ui().cmdCancel->click();
    w->close();
  }
}

TEST_F(ColorComposite, TheSameImageTwiceIsAskedAbout) {
  PutThree2x2();
  struct Case {
    int r, g, b;
    bool asked;
  } cases[] = {{0, 1, 0, true}, {0, 0, 2, true}, {1, 2, 2, true}, {2, 1, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.r) + std::to_string(c.g) + std::to_string(c.b));
    for (platform::Answer a : {platform::Answer::No, platform::Answer::Cancel, platform::Answer::Yes}) {
      ui.Clear();
      auto w = Open();
      Choose(*w, c.r, c.g, c.b);
      ui.answers = {a};
      w->ui().cmdCombine->click();
      EXPECT_EQ(ui.messages.size(), c.asked ? 1u : 0u);
      const bool made = !c.asked || a == platform::Answer::Yes;
      EXPECT_EQ(FileExists(ResultFilePath()), made);
      EXPECT_EQ(w->unsavedResult(), made);
      if (made) w->ui().cmdCancel->click();
      w->close();
      if (!c.asked) break;
    }
  }
  // Red and green chosen apart while blue still shows the slot shown at
  // opening, the red one: asked.
  ui.Clear();
  auto w = Open();
  w->ui().ComboG->setCurrentIndex(1);
  w->ComboG_Click();
  ui.answers = {platform::Answer::No};
  w->ui().cmdCombine->click();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "???");
  EXPECT_FALSE(FileExists(ResultFilePath()));
}

TEST_F(ColorComposite, SourcesOfDifferentSizes) {
  RegisterWindows();
  PutSlot(0, 2, 2, {1, 2, 0, 0, 3, 4, 0, 0}, "a.bmp");
  PutSlot(1, 3, 2, {1, 2, 3, 0, 4, 5, 6, 0}, "b.bmp");
  PutSlot(2, 2, 2, {1, 2, 0, 0, 3, 4, 0, 0}, "c.bmp");
  ModVT::OpenImageCount = 3;
  ModVT::CurrentSlot = 0;
  ModVT::WindowLeft = 1500;
  ModVT::WindowTop = 750;
  const char* kText =
      "The images can not be combined unless they are the same size!\rDo you want to switch to the size and "
      "alignment program?";
  for (platform::Answer a : {platform::Answer::No, platform::Answer::Cancel}) {
    ui.Clear();
    auto w = Open();
    Choose(*w, 0, 1, 2);
    ui.answers = {a};
    w->ui().cmdCombine->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, kText);
    EXPECT_EQ(ui.messages[0].caption, "SIZE ERROR");
    EXPECT_EQ(ui.messages[0].buttons, platform::Buttons::YesNoCancel);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->unsavedResult());
    EXPECT_FALSE(FileExists(ResultFilePath()));
    // The size test set the three indexes and left the blue image's header.
    EXPECT_EQ(w->redIndex(), 0);
    EXPECT_EQ(w->greenIndex(), 1);
    EXPECT_EQ(w->blueIndex(), 2);
    EXPECT_EQ(ModVT::ImageWidth, 2.0f);
    w->close();
  }
  // Yes: the aligner where the position was stored last, this window gone.
  ui.Clear();
  auto* w = new frmColor;
  w->show();
  w->move(300, 200);
  Choose(*w, 0, 1, 2);
  ui.answers = {platform::Answer::Yes};
  w->ui().cmdCombine->click();
  test::Settle();
  EXPECT_TRUE(test::Shown<frmColor>().empty());
  ASSERT_EQ(test::Shown<frmAlign>().size(), 1u);
  EXPECT_EQ(test::Shown<frmAlign>()[0]->pos(), QPoint(100, 50));
  EXPECT_EQ(ModVT::WindowLeft, 1500);
  EXPECT_EQ(ModVT::WindowTop, 750);
  for (int n = 0; n < 3; ++n) EXPECT_TRUE(FileExists(SlotFilePath(n)));
  test::Shown<frmAlign>()[0]->close();
  test::Settle();

  // With no aligner to show, Yes leaves the window as it is.
  SetWindowFactory("frmAlign", {});
  auto c = Open();
  Choose(*c, 0, 1, 2);
  ui.answers = {platform::Answer::Yes};
  c->ui().cmdCombine->click();
  test::Settle();
  EXPECT_TRUE(c->isVisible());
  EXPECT_FALSE(c->unsavedResult());
  RegisterWindows();
}

TEST_F(ColorComposite, FactorChecks) {
  PutThree2x2();
  const char* kMin = "The minimum scale factor is 0.05 !";
  const char* kMax = "The maximum scale factor is 2 !";
  struct Case {
    const char *r, *g, *b;
    const char* message;
    const char* caption;
    char box;             // the box that gets the focus
    const char* newText;  // its text afterwards
    int upDown;           // its up-down's value afterwards
  } cases[] = {
      {"abc", "1", "1", "Non-Numeric Input!", "INPUT ERROR", 'R', "abc", 20},
      {"1", "", "x", "Non-Numeric Input!", "INPUT ERROR", 'G', "", 20},
      {"1", "1", "1e39", "Non-Numeric Input!", "INPUT ERROR", 'B', "1e39", 20},
      {"0", "1", "1", kMin, "SCALE FACTOR ERROR", 'R', "0.05", 1},  // no absolute value
      {"-1.5", "1", "1", kMin, "SCALE FACTOR ERROR", 'R', "0.05", 1},
      {"2.01", "1", "1", kMax, "SCALE FACTOR ERROR", 'R', "2", 40},
      {"1", "0", "2.5", kMax, "SCALE FACTOR ERROR", 'B', "2", 40},  // blue before green
      {"1", "9", "0.049", kMin, "SCALE FACTOR ERROR", 'B', "0.05", 1},
      {"1", "0.04", "1", kMin, "SCALE FACTOR ERROR", 'G', "0.05", 1},
      {"1", "3", "1", kMax, "SCALE FACTOR ERROR", 'G', "2", 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.r) + " " + c.g + " " + c.b);
    ui.Clear();
    auto w = Open();
    Choose(*w, 0, 1, 2);
    Factors(*w, c.r, c.g, c.b);
    w->ui().ComboR->setFocus();  // somewhere else first
    w->ui().cmdCombine->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, c.message);
    EXPECT_EQ(ui.messages[0].caption, c.caption);
    EXPECT_EQ(ui.messages[0].buttons, platform::Buttons::OK);
    QLineEdit* box = c.box == 'R' ? w->ui().txbRed : c.box == 'G' ? w->ui().txbGreen : w->ui().txbBlue;
    UpDown* ud = c.box == 'R' ? w->ui().udRed : c.box == 'G' ? w->ui().udGreen : w->ui().udBlue;
    EXPECT_EQ(box->text().toStdString(), c.newText);
    EXPECT_EQ(ud->value(), c.upDown);
    EXPECT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(box->selectedText(), box->text());
    EXPECT_FALSE(FileExists(ResultFilePath()));
    EXPECT_FALSE(w->unsavedResult());
    w->close();
  }
  // The bounds themselves pass, in any locale's notation of the program.
  ui.Clear();
  auto w = Open();
  Choose(*w, 0, 1, 2);
  Factors(*w, "0.05", "2", "2.0");
  w->ui().cmdCombine->click();
  EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
  EXPECT_TRUE(w->unsavedResult());
}

TEST_F(ColorComposite, UpDownsWriteTheirBoxes) {
  PutThree2x2();
  auto w = Open();
  struct Pair {
    UpDown* ud;
    QLineEdit* box;
  } pairs[] = {{w->ui().udRed, w->ui().txbRed}, {w->ui().udGreen, w->ui().txbGreen},
               {w->ui().udBlue, w->ui().txbBlue}};
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.box->objectName().toStdString());
    EXPECT_EQ(p.box->text(), "1.0");  // not the up-down's text until it moves
    p.ud->StepUp();
    EXPECT_EQ(p.box->text(), "1.05");
    p.ud->SetValue(1);
    EXPECT_EQ(p.box->text(), "0.05");
    p.ud->StepDown();  // at its minimum: no change, no text
    p.box->setText("x");
    p.ud->StepDown();
    EXPECT_EQ(p.box->text(), "x");
    p.ud->SetValue(40);
    EXPECT_EQ(p.box->text(), "2");
    p.ud->SetValue(33);
    EXPECT_EQ(p.box->text(), "1.65");
    p.ud->upButton()->click();
    EXPECT_EQ(p.box->text(), "1.7");
    // The focus selects the whole text.
    p.box->setText("1.234");
    p.box->setCursorPosition(2);
    w->ui().ComboR->setFocus();
    QCoreApplication::processEvents();
    p.box->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(p.box->selectedText(), "1.234");
  }
  // The other boxes keep their own texts.
  w->ui().udRed->SetValue(2);
  EXPECT_EQ(w->ui().txbRed->text(), "0.1");
  EXPECT_EQ(w->ui().txbGreen->text(), "1.234");
}

TEST_F(ColorComposite, SaveWritesTheCompositeAndShowsRedAgain) {
  test::TempDir out;
  const std::string target = out.File("colour.bmp");
  test::WriteBytes(target, std::vector<uint8_t>(5000, 1));  // replaced whole
  ModVT::SaveDir = "/nowhere/at/all";
  auto w = Combined();
  ui.saveResults = {platform::ScriptedPlatform::Chosen(target)};
  w->ui().cmdSave->click();
  EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
  ASSERT_EQ(ui.saveRequests.size(), 1u);
  const platform::FileDialogRequest& r = ui.saveRequests[0];
  EXPECT_EQ(r.title, "Save Color Composite Image As...");
  EXPECT_TRUE(r.fileName.empty());
  EXPECT_EQ(r.defaultExt, "bmp");
  ASSERT_EQ(r.filters.size(), 1u);
  EXPECT_EQ(r.filters[0].name, "bmp File (*.bmp)");
  EXPECT_EQ(r.filters[0].patterns, (std::vector<std::string>{"*.bmp", "*.BMP"}));
  EXPECT_EQ(r.filterIndex, 1);
  EXPECT_TRUE(r.overwritePrompt);
  EXPECT_EQ(r.initialDir, "/nowhere/at/all");

  EXPECT_EQ(test::ReadBytes(target), CompositeFile(kComposite2x2, 2, 2));
  EXPECT_FALSE(FileExists(ResultFilePath()));
  EXPECT_EQ(ModVT::SaveDir, out.path());
  ExpectCompositeControls(*w, false);
  // The red source again, its header values and pixels, the focus on its list.
  EXPECT_EQ(w->windowTitle(), "  Vorell Tandry RGB Composite:  Displayed Image =  red.bmp");
  EXPECT_EQ(ModVT::CurrentSlot, 0);
  EXPECT_EQ(ModVT::PixelBytes, (std::vector<uint8_t>{200, 3, 77, 77, 10, 128, 77, 77}));
  EXPECT_EQ(QColor(w->ui().picColor->picture().pixel(0, 1)), QColor(200, 200, 200));
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), w->ui().ComboR);
  EXPECT_EQ(ModVT::OpenImageCount, 3);
  EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
  // Factors, selections and indexes kept.
  EXPECT_EQ(w->ui().txbGreen->text(), "1.5");
  EXPECT_EQ(w->ui().ComboB->currentIndex(), 2);
  EXPECT_EQ(w->blueIndex(), 2);

  ExpectPillowReads(target, 2, 2, kCompositeRgbTopFirst);
  // Our own open road reads it as the mean of its three colours.
  ui.openResults = {platform::ScriptedPlatform::Chosen(target)};
  w->mnuFileSel_Click(0);
  EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
  ASSERT_EQ(ModVT::OpenImageCount, 4);
  EXPECT_EQ(ModVT::SlotNames[3], "colour.bmp");
  ASSERT_TRUE(ReadBitmapHeader(SlotFilePath(3)));
  ASSERT_TRUE(ReadWorkingPixels(SlotFilePath(3)));
  // (2+4+255)/3 = 87, (0+8+6)/3 = 4.67 -> 5, (13+150+20)/3 = 61, (0+255+255)/3 = 170.
  EXPECT_EQ(ModVT::PixelBytes, (std::vector<uint8_t>{87, 5, 0, 0, 61, 170, 0, 0}));
}

TEST_F(ColorComposite, AnyNameGetsTheBitmap) {
  test::TempDir out;
  auto w = Combined();
  const std::string target = out.File("composite.png");
  ui.saveResults = {platform::ScriptedPlatform::Chosen(target)};
  w->ui().cmdSave->click();
  EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
  EXPECT_EQ(test::ReadBytes(target), CompositeFile(kComposite2x2, 2, 2));
  EXPECT_FALSE(w->unsavedResult());
}

TEST_F(ColorComposite, SaveThatDoesNotHappenKeepsTheComposite) {
  test::TempDir out;
  auto w = Combined();
  const std::vector<uint8_t> file = CompositeFile(kComposite2x2, 2, 2);
  auto expectPending = [&] {
    EXPECT_EQ(test::ReadBytes(ResultFilePath()), file);
    EXPECT_EQ(w->windowTitle(), kCompositeCaption);
    ExpectCompositeControls(*w, true);
    EXPECT_EQ(w->ui().picColor->picture().size(), QSize(2, 2));
    EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
  };
  // Cancelled: nothing at all.
  w->ui().cmdSave->click();
  EXPECT_TRUE(ui.messages.empty());
  expectPending();
  // Another dialog error.
  platform::FileDialogResult e;
  e.error = 20477;
  ui.saveResults = {e};
  w->ui().cmdSave->click();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Error Number 20477");
  EXPECT_EQ(ui.messages[0].caption, "DATA SAVE ERROR");
  expectPending();
  // A copy that fails is reported, naming the file.
  ui.Clear();
  const std::string nowhere = out.File("missing/colour.bmp");
  ui.saveResults = {platform::ScriptedPlatform::Chosen(nowhere)};
  w->ui().cmdSave->click();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "DATA SAVE ERROR");
  EXPECT_NE(ui.messages[0].text.find(nowhere), std::string::npos) << ui.messages[0].text;
  EXPECT_FALSE(FileExists(nowhere));
  expectPending();
  // The program's own working files are never saved over: "temp.bmp" would
  // be copied onto itself and then deleted.
  for (const std::string& own : {ResultFilePath(), SlotFilePath(1)}) {
    ui.Clear();
    const std::vector<uint8_t> before = test::ReadBytes(own);
    ui.saveResults = {platform::ScriptedPlatform::Chosen(own)};
    w->ui().cmdSave->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "SAVE ERROR");
    EXPECT_NE(ui.messages[0].text.find(own), std::string::npos);
    EXPECT_EQ(test::ReadBytes(own), before);
    expectPending();
  }
  // Then a good name still saves it.
  ui.Clear();
  ui.saveResults = {platform::ScriptedPlatform::Chosen(out.File("ok.bmp"))};
  w->ui().cmdSave->click();
  EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
  EXPECT_EQ(test::ReadBytes(out.File("ok.bmp")), file);
  EXPECT_FALSE(FileExists(ResultFilePath()));
}

TEST_F(ColorComposite, UndoDropsItAndCombineMakesItAgain) {
  auto w = Combined();
  const std::vector<uint8_t> first = test::ReadBytes(ResultFilePath());
  w->ui().cmdCancel->click();
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(FileExists(ResultFilePath()));
  ExpectCompositeControls(*w, false);
  EXPECT_EQ(w->windowTitle(), "  Vorell Tandry RGB Composite:  Displayed Image =  red.bmp");
  EXPECT_EQ(w->ui().picColor->picture().size(), QSize(2, 2));
  EXPECT_EQ(QColor(w->ui().picColor->picture().pixel(1, 1)), QColor(3, 3, 3));
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), w->ui().ComboR);
  EXPECT_EQ(w->ui().txbRed->text(), "2");
  EXPECT_EQ(w->ui().txbBlue->text(), "0.05");
  EXPECT_EQ(w->redIndex(), 0);
  EXPECT_EQ(w->greenIndex(), 1);
  EXPECT_EQ(w->blueIndex(), 2);
  EXPECT_EQ(w->ui().ComboG->currentIndex(), 1);
  w->ui().cmdCombine->click();
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(test::ReadBytes(ResultFilePath()), first);
  EXPECT_TRUE(w->unsavedResult());
  // Undo after the red list moved shows the red source of the last Combine.
  w->ui().cmdCancel->click();
  w->ui().ComboR->setCurrentIndex(2);
  w->ComboR_Click();
  Factors(*w, "1", "1", "1");
  ui.answers = {platform::Answer::Yes};
  w->ui().cmdCombine->click();
  EXPECT_EQ(w->restoreIndex(), 2);
  w->ui().cmdCancel->click();
  EXPECT_EQ(w->windowTitle(), "  Vorell Tandry RGB Composite:  Displayed Image =  blue.bmp");
}

TEST_F(ColorComposite, CombineThatCannotWriteOrReadLeavesNothingPending) {
  PutThree2x2();
  // A source block cut short.
  {
    auto w = Open();
    Choose(*w, 0, 1, 2);
    std::vector<uint8_t> cut = test::ReadBytes(SlotFilePath(1));
    cut.resize(cut.size() - 3);
    test::WriteBytes(SlotFilePath(1), cut);
    w->ui().cmdCombine->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "DATA SAVE ERROR");
    EXPECT_NE(ui.messages[0].text.find(SlotFilePath(1)), std::string::npos) << ui.messages[0].text;
    EXPECT_FALSE(FileExists(ResultFilePath()));
    ExpectCompositeControls(*w, false);
    EXPECT_NE(w->windowTitle(), kCompositeCaption);
    // The header values and the block are the image on show again.
    EXPECT_EQ(ModVT::PixelBytes, (std::vector<uint8_t>{40, 0, 77, 77, 255, 1, 77, 77}));
    EXPECT_EQ(ModVT::PixelDataOffset, 1078);
    EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
    w->close();
    PutThree2x2();
  }
  // No template beside the program.
  test::TempDir bare;
  ModVT::AppPath = bare.path();
  ui.Clear();
  auto w = Open();
  Choose(*w, 0, 1, 2);
  test::WriteBytes(ResultFilePath(), {1, 2, 3});  // a stale file is not shown as the composite
  w->ui().cmdCombine->click();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "DATA SAVE ERROR");
  EXPECT_NE(ui.messages[0].text.find("gr_24.bm_"), std::string::npos) << ui.messages[0].text;
  EXPECT_NE(ui.messages[0].text.find(ResultFilePath()), std::string::npos) << ui.messages[0].text;
  EXPECT_FALSE(FileExists(ResultFilePath()));
  ExpectCompositeControls(*w, false);
}

TEST_F(ColorComposite, LeavingWithTheCompositeShownAsksFirst) {
  const char* kExit =
      "The colored image has not been saved and will be lost by exiting!\rDo you still want to quit?";
  // Exit: No keeps everything; the close box asks the same.
  auto w = Combined();
  ui.answers = {platform::Answer::No};
  w->mnuFileSel_Click(9);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, kExit);
  EXPECT_EQ(ui.messages[0].caption, "UNSAVED FILE");
  EXPECT_EQ(ui.messages[0].buttons, platform::Buttons::YesNo);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->unsavedResult());
  EXPECT_TRUE(FileExists(ResultFilePath()));
  ui.answers = {platform::Answer::No};
  w->close();
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1].text, kExit);
  EXPECT_EQ(ui.messages[1].caption, "UNSAVED FILE");
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(FileExists(ResultFilePath()));
  // Yes at the close box: the window goes and "temp.bmp" with it; the
  // slots stay for the next start to clean.
  ui.answers = {platform::Answer::Yes};
  w->close();
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(FileExists(ResultFilePath()));
  EXPECT_TRUE(FileExists(SlotFilePath(0)));
  // Exit, Yes: the slots' working bitmaps go too.
  ui.Clear();
  auto x = Combined();
  ui.answers = {platform::Answer::Yes};
  x->mnuFileSel_Click(9);
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_FALSE(x->isVisible());
  EXPECT_FALSE(FileExists(ResultFilePath()));
  for (int n = 0; n < 3; ++n) EXPECT_FALSE(FileExists(SlotFilePath(n)));
  // After Save or Undo nothing is asked.
  ui.Clear();
  PutThree2x2();
  auto y = Combined();
  y->ui().cmdCancel->click();
  y->close();
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ColorComposite, PrintsTheCompositeOnShow) {
  ASSERT_EQ(std::system("command -v pdftoppm >/dev/null 2>&1"), 0) << "poppler-utils is needed";
  // 40 x 30 sources of one level each: the composite is RGB(200, 100, 50).
  for (int n = 0; n < 3; ++n)
    PutSlot(n, 40, 30, std::vector<uint8_t>(40 * 30, static_cast<uint8_t>(200 >> n)), "s.bmp");
  ModVT::OpenImageCount = 3;
  auto w = Open();
  Choose(*w, 0, 1, 2);
  w->ui().cmdCombine->click();
  ASSERT_TRUE(w->unsavedResult());
  const PictureBox& pic = *w->ui().picColor;
  auto expectViewScale = [&] {
    // Rows counted from the bottom, whole coordinates on pixel centres.
    EXPECT_EQ(pic.scaleLeft(), -0.5);
    EXPECT_EQ(pic.scaleTop(), 29.5);
    EXPECT_EQ(pic.scaleWidth(), 40.0);
    EXPECT_EQ(pic.scaleHeight(), -30.0);
  };
  expectViewScale();

  test::TempDir out;
  const std::string pdf = out.File("print.pdf");
  ui.printerScript = [&](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(pdf));
    p.setPageSize(QPageSize(QSizeF(3, 4), QPageSize::Inch, "test"));
    p.setPageMargins(QMarginsF(0, 0, 0, 0));
    return true;
  };
  w->mnuFileSel_Click(7);
  EXPECT_TRUE(ui.messages.empty());
  ASSERT_EQ(std::system(("pdftoppm -r 96 -png -singlefile '" + pdf + "' '" + out.File("page") + "'").c_str()), 0);
  const QImage page(QString::fromStdString(out.File("page.png")));
  ASSERT_EQ(page.size(), QSize(288, 384));
  // Centred at 1:1, in the composite's colour.
  const QColor centre = page.pixelColor(144, 192);
  EXPECT_NEAR(centre.red(), 200, 2);
  EXPECT_NEAR(centre.green(), 100, 2);
  EXPECT_NEAR(centre.blue(), 50, 2);
  EXPECT_EQ(page.pixelColor(144 - 25, 192), QColor(255, 255, 255));
  EXPECT_EQ(page.pixelColor(144, 192 - 20), QColor(255, 255, 255));
  // The picture keeps the view's scale after a print and after a cancel.
  expectViewScale();
  ui.printerScript = nullptr;
  w->mnuFileSel_Click(7);
  expectViewScale();
  EXPECT_TRUE(w->unsavedResult());
  EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
}

TEST_F(ColorComposite, ItsControlsByNameCaptionPlaceAndFont) {
  auto w = Open();
  const auto& u = w->ui();
  struct Place {
    const char* name;
    QWidget* control;
    QRect at;  // pixels, in its frame (or the window's client area)
    const char* text;  // caption or text; nullptr: none to compare
  } places[] = {
      {"frColor", u.frColor, QRect(5, 25, 628, 92), nullptr},
      {"ComboR", u.ComboR, QRect(11, 24, 136, 21), nullptr},
      {"ComboG", u.ComboG, QRect(168, 24, 136, 21), nullptr},
      {"ComboB", u.ComboB, QRect(328, 24, 136, 21), nullptr},
      {"txbRed", u.txbRed, QRect(11, 64, 120, 21), "1.0"},
      {"txbGreen", u.txbGreen, QRect(168, 64, 120, 21), "1.0"},
      {"txbBlue", u.txbBlue, QRect(328, 64, 120, 21), "1.0"},
      {"frCmd", u.frCmd, QRect(480, 8, 136, 78), nullptr},
      {"cmdCombine", u.cmdCombine, QRect(), "&Combine"},
      {"cmdCancel", u.cmdCancel, QRect(), "&Undo"},
      {"cmdSave", u.cmdSave, QRect(), "&Save"},
      {"Picture1", u.Picture1, QRect(5, 120, 612, 386), nullptr},
      {"picColor", u.picColor, QRect(), nullptr},
      {"udRed", u.udRed, QRect(), nullptr},
      {"udGreen", u.udGreen, QRect(), nullptr},
      {"udBlue", u.udBlue, QRect(), nullptr},
      {"hsbHor", u.hsbHor, QRect(), nullptr},
      {"vsbVert", u.vsbVert, QRect(), nullptr},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.name);
    ASSERT_NE(p.control, nullptr);
    EXPECT_EQ(w->findChild<QWidget*>(p.name), p.control);
    if (!p.at.isNull()) {
      EXPECT_EQ(p.control->geometry(), p.at);
    }
    if (auto* b = qobject_cast<QPushButton*>(p.control)) {
      EXPECT_EQ(b->text(), p.text);
    }
    if (auto* t = qobject_cast<QLineEdit*>(p.control)) {
      EXPECT_EQ(t->text(), p.text);
    }
  }
  // The buttons sit in frCmd, which sits in frColor.
  for (QWidget* b : {static_cast<QWidget*>(u.cmdCombine), static_cast<QWidget*>(u.cmdCancel),
                     static_cast<QWidget*>(u.cmdSave)})
    EXPECT_EQ(b->parentWidget(), u.frCmd);
  EXPECT_EQ(u.frCmd->parentWidget(), u.frColor);
  EXPECT_EQ(u.picColor->parentWidget(), u.Picture1);
  // The labels by the names the window's code gives them.
  struct Caption {
    const char* name;
    const char* text;
  } captions[] = {{"Label4", "Red Multiplier"}, {"Label5", "Green Multiplier"},
                  {"Label6", "Blue Multiplier"}};
  for (const Caption& c : captions) {
    auto* label = w->findChild<QLabel*>(c.name);
    ASSERT_NE(label, nullptr) << c.name;
    EXPECT_EQ(label->text(), c.text) << c.name;
  }
  for (const char* text : {"Red Image", "Green Image", "Blue Image"}) {
    bool found = false;
    for (QLabel* l : u.frColor->findChildren<QLabel*>()) found |= l->text() == text;
    EXPECT_TRUE(found) << text;
  }
  // The command frame's 9.75-point font reaches its buttons.
  EXPECT_DOUBLE_EQ(u.frCmd->font().pointSizeF(), 9.75);
  for (QPushButton* b : {u.cmdCombine, u.cmdCancel, u.cmdSave})
    EXPECT_DOUBLE_EQ(b->font().pointSizeF(), 9.75) << b->objectName().toStdString();
}
