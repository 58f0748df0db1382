// The image information, histogram, preferences and About dialogs.
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/picture_box.h"
#include "app/settings_store.h"
#include "app/up_down.h"
#include "core/slots.h"
#include "core/workfiles.h"
#include "dialogs/FTS_Hist.h"
#include "dialogs/frmAbout.h"
#include "dialogs/frmInfo.h"
#include "dialogs/frmPref.h"
#include "formats/working_bitmap.h"
#include "gui/gui_support.h"
#include "processor/frmExamine.h"

using namespace vt;
using vt::test::GuiTest;

namespace {

// Slot n's working bitmap, W x H, pixel (x, y) = f(x, y).
template <typename F>
void WriteSlot(int n, int w, int h, const std::string& name, Integer type, F f) {
  // Rows are padded to the stride, so a 30-pixel row takes 32 bytes. The buffer starts zeroed and
  // the loop writes only x < w, which leaves the padding bytes at zero.
  int64_t stride = RowStrideOf(w);
  std::vector<uint8_t> px(static_cast<size_t>(stride * h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[y * stride + x] = static_cast<uint8_t>(f(x, y));
  // A failed ASSERT returns from WriteSlot only. The test is marked failed but its body goes on,
  // with the slot's name and type not yet set.
  ASSERT_TRUE(WriteWorkingBitmap(SlotFilePath(n), DataFilePath("gr_8.bm_"),
                                 StandardFields(w, h, static_cast<uint32_t>(px.size())), px.data(),
                                 px.size()));
  ModVT::SlotNames[n] = name;
  ModVT::SlotPixelType[n] = type;
}

// Pads text with spaces to the 80 characters of a FITS header card; longer text would be cut at
// 80. The padding matters because the information test compares whole lines, trailing spaces
// included.
std::string Card(const std::string& text) {
  std::string c = text;
  c.resize(80, ' ');
  return c;
}

const std::vector<std::string> kCards = {
    Card("SIMPLE  =                    T"), Card("BITPIX  =                   16"),
    Card("NAXIS   =                    2"), Card("NAXIS1  =                  640"),
    Card("NAXIS2  =                  480"), Card("END")};

// The shell's own lookup decides: "command -v" exits with 0 when the tool is found, and its output
// is discarded so that it doesn't clutter the test log.
bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A file that can't be opened gives an empty string, not an error, so callers notice it through
// the text checks that follow.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Dialogs : public GuiTest {
 protected:
  // One image open in a shown image processor.
  frmExamine* Show(int w, int h, const std::string& name, Integer type) {
    // A diagonal ramp: the value grows by one per column and per row and wraps after 255. The
    // histogram test rebuilds its expected counts from the same formula, so the two must change
    // together.
    WriteSlot(0, w, h, name, type, [](int x, int y) { return (x + y) & 255; });
    ModVT::OpenImageCount = 1;
    ModVT::CurrentSlot = 0;
    window_ = std::make_unique<frmExamine>();
    // The unique_ptr owns the window. If closing it also deleted it, the pointer would delete it a
    // second time.
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    window_->show();
    // Set after show(), so these values are the ones in force when a dialog opens. The position
    // checks add a fixed offset to them and divide by 15 to get pixels.
    ModVT::WindowLeft = 1500;
    ModVT::WindowTop = 750;
    return window_.get();
  }
  void StoreFits(const std::string& size) {
    // Fills slot 0, the slot that Show opens. The size is kept as text and is expected in the
    // dialog unchanged.
    ModVT::SlotFileSizes[0] = size;
    ModVT::SlotHeaders[0] = kCards;
  }
  std::unique_ptr<frmExamine> window_;
};

}  // namespace

// --- image information ---------------------------------------------------------

TEST_F(Dialogs, InformationForAFitsSlotShowsItsHeader) {
  frmExamine* w = Show(640, 480, "m31.fts", 2);
  StoreFits("8640");
  // The checks live in a script that runs while the dialog is up. If no dialog appeared they would
  // be skipped silently, so ran is tested after the call.
  bool ran = false;
  ui.modalScripts.push_back([&](QDialog& d) {
    // The cast to a reference throws if a different dialog was opened, so a wrong dialog can't
    // pass unnoticed.
    auto& info = dynamic_cast<frmInfo&>(d);
    ran = true;
    EXPECT_EQ(info.windowTitle(), "  File Information");
    // Works out as (420, 125).
    EXPECT_EQ(info.pos(), QPoint((1500 + 4800) / 15, (750 + 1125) / 15));
    EXPECT_EQ(info.size(), QSize(467, 259));
    EXPECT_EQ(info.ui().Label2->text(), "m31.fts");
    EXPECT_EQ(info.ui().Label4->text(), "8640");
    EXPECT_EQ(info.ui().Label6->text(), "640  X  480");
    QStringList lines = info.ui().RichTextBox1->toPlainText().split('\n');
    // A wrong line count leaves the script here, before the loop could index past the end of the
    // list.
    ASSERT_EQ(lines.size(), static_cast<int>(kCards.size()));
    for (size_t i = 0; i < kCards.size(); ++i)
      EXPECT_EQ(lines[static_cast<int>(i)].toStdString(), kCards[i]);
    EXPECT_TRUE(info.ui().RichTextBox1->isEnabled());
    EXPECT_TRUE(info.ui().RichTextBox1->isReadOnly());
    EXPECT_TRUE(info.ui().Label7->isEnabled());
    EXPECT_TRUE(info.ui().cmdPrint->isEnabled());
    QTest::mouseClick(info.ui().cmdOK, Qt::LeftButton);
    EXPECT_FALSE(info.isVisible());
  });
  w->ShowImageInformation();
  EXPECT_TRUE(ran);
}

TEST_F(Dialogs, InformationForABitmapShowsTheWorkingBitmapSize) {
  frmExamine* w = Show(30, 20, "photo.BMP", 1);
  bool ran = false;
  ui.modalScripts.push_back([&](QDialog& d) {
    auto& info = dynamic_cast<frmInfo&>(d);
    ran = true;
    // No file size is stored in this test, so the dialog falls back on the working bitmap: 30
    // pixels pad to 32 bytes, 32 * 20 = 640, and 640 + 1078 = 1718.
    EXPECT_EQ(info.ui().Label4->text(), QString::number(1078 + 32 * 20));
    EXPECT_EQ(info.ui().Label6->text(), "30  X  20");
    EXPECT_EQ(info.ui().RichTextBox1->toPlainText(), "There is no text header for a Windows bitmap.");
    EXPECT_FALSE(info.ui().RichTextBox1->isEnabled());
    EXPECT_FALSE(info.ui().Label7->isEnabled());
    EXPECT_FALSE(info.ui().cmdPrint->isEnabled());
    // Calling the handler directly bypasses the disabled button, so the handler itself has to
    // refuse. The count of printer dialogs, checked after the window returns, proves that it did.
    info.cmdPrint_Click();  // disabled: nothing happens
  });
  w->ShowImageInformation();
  EXPECT_TRUE(ran);
  EXPECT_EQ(ui.printerDialogs, 0);
}

TEST_F(Dialogs, InformationTakesAMixedCaseBmpAsHeaderAndNamesAsPlainText) {
  // "photo.BMP" above gets the bitmap note, while ".Bmp" is handled as an image with a header,
  // although both slots have pixel type 1. The tags in the name would turn into bold text if the
  // label interpreted them.
  frmExamine* w = Show(10, 10, "<b>x</b>.Bmp", 1);
  ModVT::SlotFileSizes[0] = "123";
  bool ran = false;
  ui.modalScripts.push_back([&](QDialog& d) {
    auto& info = dynamic_cast<frmInfo&>(d);
    ran = true;
    EXPECT_EQ(info.ui().Label4->text(), "123");
    EXPECT_TRUE(info.ui().cmdPrint->isEnabled());
    EXPECT_EQ(info.ui().RichTextBox1->toPlainText(), "");  // no cards stored
    EXPECT_EQ(info.ui().Label2->text(), "<b>x</b>.Bmp");
    EXPECT_EQ(info.ui().Label2->textFormat(), Qt::PlainText);
  });
  w->ShowImageInformation();
  EXPECT_TRUE(ran);
}

TEST_F(Dialogs, PrintHeaderPrintsTheTitleLineThenTheCards) {
  // A missing tool fails the test instead of skipping it, because the printed text can't be
  // checked without it.
  ASSERT_TRUE(HaveTool("pdftotext")) << "poppler-utils is needed";
  test::TempDir out;
  const std::string pdf = out.File("header.pdf");
  Show(640, 480, "m31.fts", 2);
  StoreFits("8640");
  // Show fills only the slot's name. The name expected in the printed title line is set separately
  // here.
  ModVT::CurrentImageName = "m31.fts";
  // Built directly and never run as a modal dialog, so no modal script is needed and the handler
  // can be called twice on the same object.
  frmInfo info;
  const QString shown = info.ui().RichTextBox1->toPlainText();
  // Cancelled: nothing printed, nothing said.
  info.cmdPrint_Click();
  EXPECT_EQ(ui.printerDialogs, 1);
  EXPECT_FALSE(FileExists(pdf));
  // Takes the place of the user's choices in the printer dialog: it redirects the output to a PDF,
  // and returning true accepts the dialog. Until it is set, the dialog counts as cancelled.
  ui.printerScript = [&](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(pdf));
    p.setPageSize(QPageSize(QPageSize::A4));
    return true;
  };
  info.cmdPrint_Click();
  ASSERT_TRUE(FileExists(pdf));
  ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + out.File("h.txt") + "'").c_str()), 0);
  std::string text = ReadText(out.File("h.txt"));
  std::istringstream lines(text);
  std::string first;
  // The loop condition does all the work: it passes over lines made only of spaces and form feeds.
  // If the text runs out, first ends up empty and the title check below fails.
  while (std::getline(lines, first) && first.find_first_not_of(" \f") == std::string::npos) {
  }
  // Searching backwards from position 0 can match only at the very start, so this is a "starts
  // with" test.
  EXPECT_EQ(first.rfind("FILE HEADER:", 0), 0u) << text;
  EXPECT_NE(first.find("m31.fts"), std::string::npos);
  auto simple = text.find("SIMPLE");
  ASSERT_NE(simple, std::string::npos);
  // Positions in the extracted text stand for the order on paper: the title has to come before the
  // first card.
  EXPECT_GT(simple, text.find("FILE HEADER:"));
  EXPECT_NE(text.find("NAXIS2"), std::string::npos);
  // The box shows the header again.
  EXPECT_EQ(info.ui().RichTextBox1->toPlainText(), shown);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Dialogs, AHeaderPrintThatFailsIsReportedAndTheHeaderStays) {
  Show(640, 480, "m31.fts", 2);
  StoreFits("8640");
  ModVT::CurrentImageName = "m31.fts";
  frmInfo info;
  const QString shown = info.ui().RichTextBox1->toPlainText();
  // The dialog is accepted, but the PDF's folder doesn't exist, so the failure comes from printing
  // itself and not from a cancel.
  ui.printerScript = [](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName("/nonexistent-folder/x/header.pdf");
    return true;
  };
  info.cmdPrint_Click();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.LastCaption(), "PRINT ERROR");
  EXPECT_EQ(info.ui().RichTextBox1->toPlainText(), shown);
}

// --- histogram -------------------------------------------------------------------

TEST_F(Dialogs, HistogramOfAnEightBitImage) {
  frmExamine* w = Show(40, 30, "a.bmp", 1);
  // What the window shows: the ramp (x + y) & 255 of 40 x 30.
  std::array<double, 256> expected{};
  // x + y runs from 0 to 39 + 29 = 68, so 69 levels occur. Levels 0 and 68 occur once each, and
  // the fullest levels, 29 to 39, hold 30 pixels each.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) expected[(x + y) & 255] += 1;
  bool ran = false;
  ui.modalScripts.push_back([&](QDialog& d) {
    auto& h = dynamic_cast<FTS_Hist&>(d);
    ran = true;
    EXPECT_EQ(h.windowTitle(), "Image Histogram at 8 Bits Per Pixel");
    EXPECT_EQ(h.pos(), QPoint((1500 + 5550) / 15, (750 + 1125) / 15));
    EXPECT_EQ(h.size(), QSize(351, 240));
    EXPECT_EQ(h.pxPerDecade(), 80);
    // The largest count, 30, lies between 10 and 100, so two decades are needed.
    EXPECT_EQ(ModVT::HistDecades, 2.0f);
    // The grey-level labels under the picture (16, 8; 255 x 163).
    bool zero = false, top = false, p = false;
    // The flags gather matches over the whole list, so the test doesn't depend on the order in
    // which the texts are drawn.
    for (const PanelText& t : h.drawing().texts) {
      zero = zero || (t.text == "0" && t.x == 13 && t.y == 178);
      top = top || (t.text == "255" && t.x == 261 && t.y == 178);
      p = p || (t.text == "P" && t.x == 3 && t.y == 27);
    }
    EXPECT_TRUE(zero);
    EXPECT_TRUE(top);
    EXPECT_TRUE(p);
    // One bar per level seen more than once, and three decade lines.
    int bars = 0;
    // Levels 1 to 67 qualify, which makes 67 bars and 70 overlay lines in all. A level seen once
    // has logarithm 0 and so gets no bar.
    for (double c : expected) bars += c > 1;
    EXPECT_EQ(static_cast<int>(h.ui().picHist->overlay().size()), bars + 3);
    QImage shot = h.ui().picHist->grab().toImage();
    // One pixel of this grey anywhere in the grabbed picture is enough; both loops stop as soon as
    // it is found.
    bool light = false;
    for (int y = 0; y < shot.height() && !light; ++y)
      for (int x = 0; x < shot.width() && !light; ++x) light = shot.pixelColor(x, y) == QColor(232, 232, 232);
    EXPECT_TRUE(light);
    QTest::mouseClick(h.ui().cmdClose, Qt::LeftButton);
    EXPECT_FALSE(h.isVisible());
  });
  w->ShowHistogram();
  ASSERT_TRUE(ran);
  // The counts are left in the shared histogram array after the dialog has closed, so they can be
  // compared level by level.
  for (int g = 0; g < 256; ++g) EXPECT_EQ(ModVT::LumHistogram[g], expected[g]) << g;
  EXPECT_EQ(ModVT::PixelType, 1);
}

TEST_F(Dialogs, HistogramOfSixteenBitDataLabelsItsRange) {
  frmExamine* w = Show(20, 10, "deep.fts", 2);
  ModVT::SlotData[0].Resize(20, 10);
  // The 200 values run through the same 50 steps four times. Step 0 gives 5 and step 49 gives 5 +
  // 895 = 900, which are the two ends expected as labels and as DataMin and DataMax.
  for (size_t i = 0; i < ModVT::SlotData[0].values.size(); ++i)
    ModVT::SlotData[0].values[i] = 5.0f + static_cast<float>(i % 50) * (895.0f / 49.0f);
  bool ran = false;
  ui.modalScripts.push_back([&](QDialog& d) {
    auto& h = dynamic_cast<FTS_Hist&>(d);
    ran = true;
    EXPECT_EQ(h.windowTitle(), "  Image Histogram (BITPIX = 16)");
    bool low = false, high = false;
    for (const PanelText& t : h.drawing().texts) {
      low = low || (t.text == "5" && t.x == 13);
      high = high || (t.text == "900" && t.x == 256);
    }
    EXPECT_TRUE(low);
    EXPECT_TRUE(high);
  });
  w->ShowHistogram();
  ASSERT_TRUE(ran);
  EXPECT_EQ(ModVT::PixelType, 2);
  EXPECT_FLOAT_EQ(ModVT::DataMin, 5.0f);
  EXPECT_FLOAT_EQ(ModVT::DataMax, 900.0f);
}

// --- preferences ---------------------------------------------------------------------

class Preferences : public Dialogs {
 protected:
  void SetUp() override {
    Dialogs::SetUp();
    // Has to follow the base set-up: it loads the session values from the store, so each test
    // starts from the defaults and not from what an earlier test applied.
    ReadSettingsFromStore();
    ModVT::WindowLeft = 300;
    ModVT::WindowTop = 150;
  }
  // Shows the dialog from the Tools handler's entry and runs script in it.
  void Run(std::function<void(frmPref&)> script) {
    frmExamine w;
    bool ran = false;
    // The lambda holds references to ran and script, which live only as long as this call. That
    // works because ShowPreferences runs the dialog to its end before returning.
    ui.modalScripts.push_back([&](QDialog& d) {
      ran = true;
      script(dynamic_cast<frmPref&>(d));
    });
    w.ShowPreferences();
    EXPECT_TRUE(ran);
  }
  // The tests fill this by position, as in Values{1, 0, 7, 1}, so reordering the fields would
  // change the meaning of every expected value.
  struct Values {
    Integer file, mag, raster, scheme;
    bool operator==(const Values&) const = default;
  };
  static Values Session() {
    return {ModVT::FileTypeIndex, ModVT::MagMode, ModVT::RasterCycles, ModVT::PseudoColorScheme};
  }
};

TEST_F(Preferences, OpensWithTheDefaults) {
  Run([](frmPref& p) {
    EXPECT_EQ(p.windowTitle(), " Preferences");
    EXPECT_EQ(p.pos(), QPoint((300 + 5550) / 15, (150 + 1125) / 15));
    EXPECT_EQ(p.size(), QSize(302, 308));
    EXPECT_TRUE(p.ui().optFTS->isChecked());
    EXPECT_FALSE(p.ui().optBMP->isChecked());
    EXPECT_TRUE(p.ui().optInterp->isChecked());
    EXPECT_EQ(p.ui().Text1->text(), "5");
    EXPECT_TRUE(p.ui().Text1->isReadOnly());
    EXPECT_TRUE(p.ui().Option1->isChecked());
    EXPECT_EQ(p.schemeChoice(), 0);
    EXPECT_TRUE(p.ui().cmdSave->isDefault());
  });
}

TEST_F(Preferences, ApplyChangesTheSessionOnly) {
  Run([](frmPref& p) {
    QTest::mouseClick(p.ui().optBMP, Qt::LeftButton);
    QTest::mouseClick(p.ui().optRep, Qt::LeftButton);
    QTest::mouseClick(p.ui().Option2, Qt::LeftButton);
    // The counter opens at 5, so two clicks upwards give 7.
    QTest::mouseClick(p.ui().UpDown1->upButton(), Qt::LeftButton);
    QTest::mouseClick(p.ui().UpDown1->upButton(), Qt::LeftButton);
    EXPECT_EQ(p.ui().Text1->text(), "7");
    QTest::mouseClick(p.ui().cmdApply, Qt::LeftButton);
    EXPECT_FALSE(p.isVisible());
  });
  // The outer parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(Session(), (Values{1, 0, 7, 1}));
  for (const char* key : {"Mag", "FileType", "Raster", "PColor"}) EXPECT_FALSE(ReadSetting(key)) << key;
}

TEST_F(Preferences, SaveWritesTheFourSettings) {
  // An older value is already in the store, so the later check for "PColor=2" also shows that
  // saving replaces an entry.
  WriteSetting("PColor", "0");
  Run([](frmPref& p) {
    QTest::mouseClick(p.ui().Option3, Qt::LeftButton);
    QTest::mouseClick(p.ui().optRep, Qt::LeftButton);
    QTest::mouseClick(p.ui().UpDown1->downButton(), Qt::LeftButton);
    QTest::keyClick(&p, Qt::Key_Return);  // the default button
  });
  // The file type wasn't touched and keeps its default of 2. The counter went down once, from 5 to
  // 4.
  EXPECT_EQ(Session(), (Values{2, 0, 4, 2}));
  std::string ini = ReadText(SettingsFile());
  EXPECT_NE(ini.find("[Startup]"), std::string::npos) << ini;
  for (const char* line : {"Mag=0", "FileType=2", "Raster=4", "PColor=2"})
    EXPECT_NE(ini.find(line), std::string::npos) << line << "\n" << ini;
  EXPECT_EQ(ini.find("DefaultDir"), std::string::npos);
}

TEST_F(Preferences, CancelAndTheFrameChangeNothing) {
  const Values before = Session();
  // Touches all four settings, so a value that leaks through any of the ways out would show in the
  // comparison.
  auto changeEverything = [](frmPref& p) {
    QTest::mouseClick(p.ui().optBMP, Qt::LeftButton);
    QTest::mouseClick(p.ui().optRep, Qt::LeftButton);
    QTest::mouseClick(p.ui().Option3, Qt::LeftButton);
    QTest::mouseClick(p.ui().UpDown1->upButton(), Qt::LeftButton);
  };
  Run([&](frmPref& p) {
    changeEverything(p);
    QTest::mouseClick(p.ui().cmdCancel, Qt::LeftButton);
    EXPECT_FALSE(p.isVisible());
  });
  EXPECT_EQ(Session(), before);
  Run([&](frmPref& p) {
    changeEverything(p);
    QTest::keyClick(&p, Qt::Key_Escape);
    EXPECT_FALSE(p.isVisible());
  });
  Run([&](frmPref& p) {
    changeEverything(p);
    p.close();
  });
  // Covers both the Escape run and the run closed by the window frame, since nothing resets the
  // session between them.
  EXPECT_EQ(Session(), before);
  EXPECT_FALSE(ReadSetting("Raster"));
}

TEST_F(Preferences, RasterCyclesStayWithinTwoAndTen) {
  Run([](frmPref& p) {
    // Twelve clicks from 5 would reach 17 but stop at 10. Twelve back down would then reach -2 but
    // stop at 2.
    for (int i = 0; i < 12; ++i) QTest::mouseClick(p.ui().UpDown1->upButton(), Qt::LeftButton);
    EXPECT_EQ(p.ui().Text1->text(), "10");
    for (int i = 0; i < 12; ++i) QTest::mouseClick(p.ui().UpDown1->downButton(), Qt::LeftButton);
    EXPECT_EQ(p.ui().Text1->text(), "2");
    QTest::mouseClick(p.ui().cmdApply, Qt::LeftButton);
  });
  EXPECT_EQ(ModVT::RasterCycles, 2);
}

TEST_F(Preferences, AStoredSchemeOfSevenSelectsNoOptionAndBecomesZero) {
  WriteSetting("PColor", "7");
  WriteSetting("Mag", "0");
  WriteSetting("FileType", "1");
  WriteSetting("Raster", "15");
  // SetUp has already read the store, so the values written above reach the session only through
  // this second read. It takes 7 and 15 as they are, without limiting them.
  ReadSettingsFromStore();
  ASSERT_EQ(ModVT::PseudoColorScheme, 7);
  Run([](frmPref& p) {
    EXPECT_FALSE(p.ui().Option1->isChecked());
    EXPECT_FALSE(p.ui().Option2->isChecked());
    EXPECT_FALSE(p.ui().Option3->isChecked());
    EXPECT_TRUE(p.ui().optRep->isChecked());
    EXPECT_TRUE(p.ui().optBMP->isChecked());
    EXPECT_EQ(p.ui().Text1->text(), "15");
    QTest::mouseClick(p.ui().cmdApply, Qt::LeftButton);
  });
  // With no scheme option selected, applying stores 0. The 15 survives because the range of 2 to
  // 10 acts only when the counter's buttons are clicked.
  EXPECT_EQ(Session(), (Values{1, 0, 15, 0}));
}

// --- About --------------------------------------------------------------------------

TEST_F(Dialogs, AboutClosesWithEnterAndNamesTheVersion) {
  ModVT::WindowLeft = 900;
  ModVT::WindowTop = 600;
  frmAbout about;
  // Integer division drops the remainder: 1100 / 15 gives 73, so the position is (360, 73).
  EXPECT_EQ(about.pos(), QPoint((900 + 4500) / 15, (600 + 500) / 15));
  EXPECT_EQ(about.size(), QSize(264, 189));
  EXPECT_TRUE(about.ui().txbAbout->toPlainText().split('\n')[0].contains(TANDRY_VERSION));
  EXPECT_TRUE(about.ui().txbAbout->isReadOnly());
  about.show();
  QCoreApplication::processEvents();
  // Even from inside the text.
  about.ui().txbAbout->setFocus();
  // The key goes to the text box, not to the dialog, so this fails if the box keeps Return for
  // itself. The Accepted result tells this exit from a cancel.
  QTest::keyClick(about.ui().txbAbout, Qt::Key_Return);
  EXPECT_FALSE(about.isVisible());
  EXPECT_EQ(about.result(), QDialog::Accepted);
}
