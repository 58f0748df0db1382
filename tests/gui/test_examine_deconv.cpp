// The image processor's deconvolution tool: Tools item 8 and the "deconv"
// button, the dialog's input checks, a run shown as the effect file, and
// Cancel or the close box during a run. The expected pixels come from the
// engine itself, run directly on the slot's block: these tests check the
// window's wiring, the engine has tests of its own.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <clocale>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <sstream>

#include "app/up_down.h"
#include "gui/examine_tools_support.h"
#include "processor/deconv_texts.h"
#include "processor/frmDeConv.h"
#include "processor/ops/deconv.h"

using namespace vt;
using namespace vt::test;

namespace {

// A small field with two blurred stars, so a run takes several passes.
RefBlock Stars() {
  return MakeBlock(11, 7, [](int x, int y) {
    auto star = [](double dx, double dy, double peak) {
      return peak * std::exp(-(dx * dx + dy * dy) / 4.0);
    };
    const double v = 20 + star(x - 3, y - 2, 180) + star(x - 8, y - 4, 120);
    return static_cast<uint8_t>(std::min(255.0, v));
  });
}

struct Expected {
  RefBlock block;
  std::vector<std::pair<Integer, Single>> reports;  // pass, error in per cent
};

// The engine's own run on a block, with the dialog's parameters.
Expected EngineRun(const RefBlock& b, Single radius, Integer mode) {
  PixelBlock block{b.w, b.h, b.s, b.bytes};
  Expected e;
  DeconvCallbacks cb;
  cb.passReport = [&e](Integer pass, Single percent) { e.reports.emplace_back(pass, percent); };
  Deconvolve(block, DeconvParams::EightBit(radius, mode == 0 ? DeconvRule::DeepSky : DeconvRule::Standard),
             cb);
  e.block = {b.w, b.h, b.s, block.bytes};
  return e;
}

frmDeConv& D(QDialog& d) { return dynamic_cast<frmDeConv&>(d); }

enum class Road { Menu, Toolbar };

// Ways of ending the dialog: Cancel, the close box, Esc, a plain reject.
enum class Way { CancelButton, CloseBox, Escape, Reject };
const char* Name(Way w) {
  switch (w) {
    case Way::CancelButton: return "Cancel";
    case Way::CloseBox: return "close box";
    case Way::Escape: return "Esc";
    case Way::Reject: return "reject";
  }
  return "";
}
void End(frmDeConv& d, Way way) {
  switch (way) {
    case Way::CancelButton: QTest::mouseClick(d.ui().cmdCancel, Qt::LeftButton); break;
    case Way::CloseBox: d.close(); break;
    case Way::Escape: QTest::keyClick(&d, Qt::Key_Escape); break;
    case Way::Reject: d.reject(); break;
  }
}

class ExamineDeconv : public ExamineToolsTest {
 protected:
  void SetUp() override {
    ExamineToolsTest::SetUp();
    ui.onYield = [this] {
      QCoreApplication::processEvents();
      if (hook) {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        hook();
        --depth;
      }
    };
  }
  void Choose(Road road) {
    if (road == Road::Menu)
      w->ui().mnuToolSel[8]->trigger();
    else
      QTest::mouseClick(w->ButtonByKey("deconv"), Qt::LeftButton);
  }
  // Types the radius into the box, optionally picks Deep-Sky, and applies.
  static void TypeAndApply(frmDeConv& d, const QString& text, bool deepSky = false) {
    d.ui().txbRad->setText(text);
    if (deepSky) QTest::mouseClick(d.ui().Option2, Qt::LeftButton, {}, QPoint(4, d.ui().Option2->height() / 2));
    QTest::mouseClick(d.ui().cmdApply, Qt::LeftButton);
  }
  // Nothing of the tool is left: the slot on show, its block, no effect.
  void ExpectSlotShown() {
    ExpectToggles(*w, 0);
    ExpectViewMatchesBlock(*w);
    EXPECT_EQ(StateBlock(), slot);
    EXPECT_FALSE(FileExists(Dummy()));
    EXPECT_FALSE(ModVT::DeconvCancel);
    EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
    EXPECT_TRUE(SlotFileUnchanged());
  }
  // The run's result on show as the effect file.
  void ExpectResultShown(const RefBlock& expected) {
    ExpectToggles(*w, 8);
    ExpectViewMatchesBlock(*w);
    EXPECT_EQ(StateBlock(), expected);
    EXPECT_EQ(ReadBlockFile(Dummy()), expected);
    EXPECT_EQ(FileLength(Dummy()), 1078 + ModVT::PixelDataSize);
    EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
    EXPECT_TRUE(SlotFileUnchanged());
  }

  std::function<void()> hook;  // run at every yield
  int depth = 0, maxDepth = 0;
};

TEST_F(ExamineDeconv, MenuAndToolbarOpenTheDialogBesideTheWindow) {
  OpenWith(Stars());
  w->move(60, 45);
  for (Road road : {Road::Menu, Road::Toolbar}) {
    SCOPED_TRACE(road == Road::Menu ? "menu" : "toolbar");
    bool opened = false;
    ui.modalScripts.push_back([&](QDialog& dialog) {
      frmDeConv& d = D(dialog);
      opened = true;
      EXPECT_EQ(d.windowTitle(), "  Deconvolution");
      EXPECT_EQ(d.size(), QSize(296, 211));
      // (WindowLeft + 5100, WindowTop + 305) twips, the window at (60, 45).
      EXPECT_EQ(ModVT::WindowLeft, 900);
      EXPECT_EQ(d.pos(), QPoint((900 + 5100) / 15, (675 + 305) / 15));
      EXPECT_EQ(d.ui().Label1->text(), "Radius (HWHM) of PSF In Pixels");
      EXPECT_EQ(d.ui().Option1->text(), "Standard");
      EXPECT_EQ(d.ui().Option2->text(), "Deep-Sky");
      EXPECT_EQ(d.ui().cmdApply->text(), "&Apply");
      EXPECT_EQ(d.ui().cmdCancel->text(), "&Cancel");
      EXPECT_TRUE(d.ui().cmdApply->isDefault());
      EXPECT_EQ(d.ui().Label3->text(), "Iteration Progress");
      EXPECT_EQ(d.ui().Label2->text(), "Iteration Number");
      EXPECT_EQ(d.ui().Label4->text(), "RMS Error");
      // A caption and the value beside it do not run together.
      EXPECT_LT(d.ui().Label2->geometry().right() + 3, d.ui().lblIteration->x());
      EXPECT_LT(d.ui().Label4->geometry().right() + 3, d.ui().lblError->x());
      EXPECT_FALSE(d.ui().Frame1->isVisible());
      EXPECT_EQ(d.ui().txbRad->text(), "3");
      EXPECT_EQ(d.ui().UpDown1->value(), 30);
      EXPECT_EQ(d.ui().UpDown1->minimum(), 5);
      EXPECT_EQ(d.ui().UpDown1->maximum(), 200);
      EXPECT_TRUE(d.ui().Option1->isChecked());
      EXPECT_EQ(d.cancelled(), -1);
      // The toggle is on while the dialog is up, but nothing is on show
      // that a save or a window switch could take.
      EXPECT_TRUE(w->ui().mnuToolSel[8]->isChecked());
      EXPECT_TRUE(w->ButtonByKey("deconv")->isDown());
      EXPECT_FALSE(w->effectActive());
      QTest::mouseClick(d.ui().cmdCancel, Qt::LeftButton);
      EXPECT_FALSE(d.isVisible());
    });
    Choose(road);
    EXPECT_TRUE(opened);
    ExpectSlotShown();
  }
  EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
}

TEST_F(ExamineDeconv, ApplyRefusesBadRadiiWithTheirMessagesAndWritesTheLimitBack) {
  struct Case {
    const char* typed;
    const char* message;  // nullptr: not numeric
    const char* box;      // the box afterwards
    int upDown;
    Single radius;
  } cases[] = {
      {"abc", nullptr, "abc", 30, 3.0f},
      {"1,5", nullptr, "1,5", 30, 3.0f},
      {"", nullptr, "", 30, 3.0f},
      {"nan", nullptr, "nan", 30, 3.0f},
      {"inf", nullptr, "inf", 30, 3.0f},
      {"0.4", "The minimum radius is 0.5 pixel.", "0.5", 5, 0.5f},
      {"0.49", "The minimum radius is 0.5 pixel.", "0.5", 5, 0.5f},
      {"-0.3", "The minimum radius is 0.5 pixel.", "0.5", 5, 0.5f},
      {"25", "The maximum radius is 20 pixels.", "20", 200, 20.0f},
      {"20.01", "The maximum radius is 20 pixels.", "20", 200, 20.0f},
      {"1e300", "The maximum radius is 20 pixels.", "20", 200, 20.0f},
  };
  OpenWith(Stars());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ModVT::DeconvRadius = 3.0f;
    ui.Clear();
    ui.modalScripts.push_back([&](QDialog& dialog) {
      frmDeConv& d = D(dialog);
      TypeAndApply(d, c.typed);
      ASSERT_EQ(ui.messages.size(), 1u);
      if (c.message) {
        EXPECT_EQ(ui.LastText(), c.message);
        EXPECT_EQ(ui.LastCaption(), "RADIUS ERROR");
      } else {
        EXPECT_EQ(ui.LastText(), "Non-Numeric Input!");
        EXPECT_EQ(ui.LastCaption(), "INPUT ERROR");
        EXPECT_EQ(d.focusWidget(), d.ui().txbRad);
      }
      EXPECT_EQ(ui.messages[0].buttons, platform::Buttons::OK);
      EXPECT_EQ(d.ui().txbRad->text(), c.box);
      EXPECT_EQ(d.ui().UpDown1->value(), c.upDown);
      EXPECT_EQ(ModVT::DeconvRadius, c.radius);
      // The dialog stays open and nothing ran.
      EXPECT_TRUE(d.isVisible());
      EXPECT_FALSE(d.ui().Frame1->isVisible());
      EXPECT_EQ(d.ui().lblIteration->text(), "");
      EXPECT_EQ(ui.yields, 0);
      QTest::mouseClick(d.ui().cmdCancel, Qt::LeftButton);
    });
    w->mnuToolSel_Click(8);
    ExpectSlotShown();
  }
}

TEST_F(ExamineDeconv, ApplyRunsTheEngineAndShowsItsResultAsTheEffectFile) {
  struct Case {
    const char* typed;
    bool deepSky;
    Single radius;
    const char* box;
  } cases[] = {
      {"3", false, 3.0f, "3"},   {"1.5", true, 1.5f, "1.5"},  {"0.5", false, 0.5f, "0.5"},
      {"20", true, 20.0f, "20"}, {"-3", false, 3.0f, "3"},    {" 2.5 ", true, 2.5f, "2.5"},
  };
  OpenWith(Stars());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ModVT::DeconvMode = -1;
    ui.Clear();
    // Magnified and marked before: the tool shows 1:1 and drops the mark.
    w->mnuToolSel_Click(10);
    QTest::mouseClick(w->ui().picMark, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(w->markActive());
    platform::Pointer during = platform::Pointer::Default;
    int runYields = 0;
    hook = [&] {
      if (++runYields == 1) during = ui.CurrentPointer();  // the first row of pass 1
    };
    QString iteration, error;
    int bar = -1;
    ui.modalScripts.push_back([&](QDialog& dialog) {
      frmDeConv& d = D(dialog);
      TypeAndApply(d, c.typed, c.deepSky);
      EXPECT_FALSE(d.isVisible());
      EXPECT_EQ(d.ui().txbRad->text(), c.box);
      iteration = d.ui().lblIteration->text();
      error = d.ui().lblError->text();
      bar = d.ui().ProgressBar1->value();
    });
    w->mnuToolSel_Click(8);
    hook = nullptr;
    const Expected e = EngineRun(slot, c.radius, c.deepSky ? 0 : -1);
    ASSERT_FALSE(e.reports.empty());
    EXPECT_NE(e.block, slot);
    ExpectResultShown(e.block);
    EXPECT_EQ(w->magnification(), 1);
    EXPECT_FALSE(w->markActive());
    EXPECT_EQ(ModVT::DeconvRadius, c.radius);
    EXPECT_EQ(ModVT::DeconvMode, c.deepSky ? 0 : -1);
    EXPECT_EQ(ModVT::DeconvRowCount, slot.h);
    EXPECT_EQ(during, platform::Pointer::ArrowHourglass);
    // The labels of the last reported pass, the bar after the last row.
    EXPECT_EQ(iteration.toStdString(), DeconvIterationText(e.reports.back().first));
    EXPECT_EQ(error.toStdString(), DeconvErrorText(e.reports.back().second));
    EXPECT_EQ(bar, DeconvProgressPercent(slot.h - 1, slot.h));
    EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
    w->DisplayImage(0);
  }
}

TEST_F(ExamineDeconv, PillowReadsTheDeconvolvedEffectFile) {
  if (DebianPython().empty()) GTEST_SKIP() << "Debian's python3 is not installed";
  OpenWith(Stars());
  ui.modalScripts.push_back([](QDialog& dialog) { TypeAndApply(D(dialog), "2"); });
  w->mnuToolSel_Click(8);
  const RefBlock e = EngineRun(slot, 2.0f, -1).block;
  ASSERT_EQ(StateBlock(), e);
  std::string out;
  ASSERT_EQ(RunPython("from PIL import Image\n"
                      "i = Image.open('" + Dummy() + "'); print(i.size, i.mode)\n"
                      "print([i.getpixel((x, y)) for y in range(i.size[1]) for x in range(i.size[0])])\n",
                      &out),
            0)
      << out;
  std::ostringstream want;
  want << "(" << e.w << ", " << e.h << ") L\n[";
  for (int y = e.h - 1; y >= 0; --y)
    for (int x = 0; x < e.w; ++x) want << (y == e.h - 1 && x == 0 ? "" : ", ") << int(e.at(x, y));
  want << "]\n";
  EXPECT_EQ(out, want.str());
}

TEST_F(ExamineDeconv, TheRadiusIsReadTheSameWayUnderAnyLocale) {
  OpenWith(Stars());
  const std::string oldC = std::setlocale(LC_ALL, nullptr);
  const QLocale oldQ;
  // A C library locale whose decimal mark is a comma: the system's, or one
  // compiled into a folder of the test's own.
  TempDir locales;
  bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  if (!comma && std::system(("localedef -i de_DE -f UTF-8 " + locales.File("de_DE.UTF-8") +
                             " >/dev/null 2>&1").c_str()) == 0) {
    setenv("LOCPATH", locales.path().c_str(), 1);
    comma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  if (comma) {
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
  }
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  ui.modalScripts.push_back([](QDialog& dialog) { TypeAndApply(D(dialog), "1,5"); });
  w->mnuToolSel_Click(8);
  EXPECT_EQ(ui.LastText(), "Non-Numeric Input!");
  ui.Clear();
  ui.modalScripts.push_back([](QDialog& dialog) { TypeAndApply(D(dialog), "1.5"); });
  w->mnuToolSel_Click(8);
  std::setlocale(LC_ALL, oldC.c_str());
  unsetenv("LOCPATH");
  QLocale::setDefault(oldQ);
  if (!comma) std::cout << "[ NOTE     ] no comma locale; only Qt's default locale was German\n";
  EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
  EXPECT_EQ(ModVT::DeconvRadius, 1.5f);
  ExpectResultShown(EngineRun(slot, 1.5f, -1).block);
}

TEST_F(ExamineDeconv, DuringARunOnlyCancelTakesInputAndApplyIsNotReentered) {
  OpenWith(Stars());
  const int H = slot.h;
  frmDeConv* dlg = nullptr;
  int yields = 0;
  std::vector<int> firstPassBar;
  hook = [&] {
    ++yields;
    if (!dlg) return;
    if (yields <= H) firstPassBar.push_back(dlg->ui().ProgressBar1->value());
    if (yields != 1) return;
    EXPECT_TRUE(dlg->Running());
    EXPECT_FALSE(dlg->ui().cmdApply->isEnabled());
    EXPECT_FALSE(dlg->ui().txbRad->isEnabled());
    EXPECT_FALSE(dlg->ui().UpDown1->isEnabled());
    EXPECT_FALSE(dlg->ui().Option1->isEnabled());
    EXPECT_FALSE(dlg->ui().Option2->isEnabled());
    EXPECT_TRUE(dlg->ui().cmdCancel->isEnabled());
    EXPECT_TRUE(dlg->ui().Frame1->isVisible());
    EXPECT_EQ(dlg->cancelled(), 0);
    EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::ArrowHourglass);
    // Every way into a second run or a change of its inputs does nothing.
    dlg->cmdApply_Click();
    QTest::keyClick(dlg, Qt::Key_Return);
    QTest::mouseClick(dlg->ui().cmdApply, Qt::LeftButton);
    QTest::mouseClick(dlg->ui().UpDown1->upButton(), Qt::LeftButton);
    QTest::mouseClick(dlg->ui().Option2, Qt::LeftButton, {}, QPoint(4, dlg->ui().Option2->height() / 2));
    EXPECT_EQ(dlg->ui().txbRad->text(), "2");
    EXPECT_EQ(dlg->ui().UpDown1->value(), 30);
    EXPECT_EQ(ModVT::DeconvMode, -1);
    // The toggle cannot start a second dialog inside this one.
    const size_t scripts = ui.modalScripts.size();
    w->ToggleDeconvolution();
    EXPECT_EQ(ui.modalScripts.size(), scripts);
  };
  ui.modalScripts.push_back([&](QDialog& dialog) {
    dlg = &D(dialog);
    TypeAndApply(*dlg, "2");
    dlg = nullptr;
  });
  ui.modalScripts.push_back([](QDialog&) { ADD_FAILURE() << "a second dialog was opened"; });
  w->mnuToolSel_Click(8);
  hook = nullptr;
  ui.modalScripts.clear();
  EXPECT_EQ(maxDepth, 1) << "a run was started inside the run";
  // The first row of the pass sets the bar back to 0; one value per row.
  std::vector<int> want;
  for (int y = 0; y < H; ++y) want.push_back(DeconvProgressPercent(y, H));
  EXPECT_EQ(firstPassBar, want);
  ExpectResultShown(EngineRun(slot, 2.0f, -1).block);
  EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
}

TEST_F(ExamineDeconv, CancelOrCloseDuringARunEndsItAfterThePassInProgress) {
  OpenWith(Stars());
  const int H = slot.h;
  for (Way way : {Way::CancelButton, Way::CloseBox, Way::Escape, Way::Reject}) {
    SCOPED_TRACE(Name(way));
    ui.Clear();
    frmDeConv* dlg = nullptr;
    int yields = 0;
    bool stillThere = false;
    bool lockedWhileRunning = false;
    bool clickTaken = true;
    hook = [&] {
      ++yields;
      if (!dlg) return;
      if (yields == 2) {
        // The rest of the pass: the image processor takes no input.
        lockedWhileRunning = !w->isEnabled();
        QTest::mouseClick(w->ButtonByKey("negative"), Qt::LeftButton);
        clickTaken = w->activeEffect() == frmExamine::ToolEffect::Negative;
        return;
      }
      if (yields != 1) return;
      // After the first row of pass 1.
      End(*dlg, way);
      EXPECT_TRUE(ModVT::DeconvCancel);
      EXPECT_EQ(dlg->cancelled(), -1);
      // The dialog leaves the screen at once; it and what the loop uses stay
      // until the loop has returned.
      stillThere = !dlg->isVisible() && dlg->Running();
    };
    int yieldsInRun = -1;
    QString iteration;
    int bar = -1;
    bool closed = false;
    ui.modalScripts.push_back([&](QDialog& dialog) {
      dlg = &D(dialog);
      TypeAndApply(*dlg, "3");
      yieldsInRun = yields;
      iteration = dlg->ui().lblIteration->text();
      bar = dlg->ui().ProgressBar1->value();
      closed = !dlg->isVisible() && !dlg->Running();
      dlg = nullptr;
    });
    w->mnuToolSel_Click(8);
    hook = nullptr;
    EXPECT_TRUE(stillThere);
    EXPECT_TRUE(lockedWhileRunning);
    EXPECT_FALSE(clickTaken);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(closed);
    // Pass 1 ran to its end (a yield after each of its H rows and one after
    // its report), and no pass after it.
    EXPECT_EQ(yieldsInRun, H + 1);
    EXPECT_EQ(iteration, "1");
    EXPECT_EQ(bar, DeconvProgressPercent(H - 1, H));
    ExpectSlotShown();
    EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
  }
}

TEST_F(ExamineDeconv, ChoosingTheToolAgainSwitchesItOffWithoutTheDialog) {
  OpenWith(Stars());
  for (Road road : {Road::Menu, Road::Toolbar}) {
    SCOPED_TRACE(road == Road::Menu ? "menu" : "toolbar");
    ui.modalScripts.push_back([](QDialog& dialog) { TypeAndApply(D(dialog), "3"); });
    Choose(road);
    ExpectResultShown(EngineRun(slot, 3.0f, -1).block);
    bool opened = false;
    ui.modalScripts.push_back([&](QDialog&) { opened = true; });
    Choose(road);
    EXPECT_FALSE(opened);
    ui.modalScripts.clear();
    ExpectSlotShown();
  }
}

TEST_F(ExamineDeconv, AnotherEffectReplacesTheResultAndStartsFromTheSlot) {
  OpenWith(Stars());
  ui.modalScripts.push_back([](QDialog& dialog) { TypeAndApply(D(dialog), "3"); });
  w->mnuToolSel_Click(8);
  ExpectToggles(*w, 8);
  w->mnuToolSel_Click(6);
  ExpectToggles(*w, 6);
  EXPECT_EQ(StateBlock(), RefNegative(slot));
  EXPECT_EQ(ReadBlockFile(Dummy()), RefNegative(slot));
  // And the tool chosen while the negative is on deconvolves the slot.
  ui.modalScripts.push_back([](QDialog& dialog) { TypeAndApply(D(dialog), "3"); });
  w->mnuToolSel_Click(8);
  ExpectResultShown(EngineRun(slot, 3.0f, -1).block);
  EXPECT_TRUE(SlotFileUnchanged());
}

TEST_F(ExamineDeconv, TheModeAndTheUpDownStepsOutliveACancel) {
  OpenWith(Stars());
  ui.modalScripts.push_back([](QDialog& dialog) {
    frmDeConv& d = D(dialog);
    QTest::mouseClick(d.ui().Option2, Qt::LeftButton, {}, QPoint(4, d.ui().Option2->height() / 2));
    EXPECT_EQ(ModVT::DeconvMode, 0);
    // The arrows step the radius by 0.1; typing does not move them.
    QTest::mouseClick(d.ui().UpDown1->upButton(), Qt::LeftButton);
    EXPECT_EQ(d.ui().txbRad->text(), "3.1");
    d.ui().txbRad->setText("7");
    EXPECT_EQ(d.ui().UpDown1->value(), 31);
    QTest::mouseClick(d.ui().UpDown1->downButton(), Qt::LeftButton);
    QTest::mouseClick(d.ui().UpDown1->downButton(), Qt::LeftButton);
    EXPECT_EQ(d.ui().txbRad->text(), "2.9");
    d.reject();
  });
  w->mnuToolSel_Click(8);
  ExpectSlotShown();
  EXPECT_EQ(ModVT::DeconvMode, 0);
  EXPECT_EQ(ModVT::DeconvRadius, 3.0f);  // only Apply stores the radius
  bool checked = false;
  ui.modalScripts.push_back([&](QDialog& dialog) {
    checked = D(dialog).ui().Option2->isChecked() && !D(dialog).ui().Option1->isChecked();
  });
  w->mnuToolSel_Click(8);
  EXPECT_TRUE(checked);
  ExpectSlotShown();
}

TEST_F(ExamineDeconv, AnEffectFileThatCannotBeMadeIsReportedWithoutTheDialog) {
  OpenWith(Stars());
  ASSERT_TRUE(std::filesystem::create_directory(Dummy()));
  bool opened = false;
  ui.modalScripts.push_back([&](QDialog&) { opened = true; });
  w->mnuToolSel_Click(8);
  std::filesystem::remove(Dummy());
  EXPECT_FALSE(opened);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.LastText(), "The effect image \"dummy.bmp\" could not be written. The effect is not shown.");
  EXPECT_EQ(ui.LastCaption(), "DATA SAVE ERROR");
  ui.modalScripts.clear();
  ExpectSlotShown();
}

}  // namespace

// The same under a real modal loop (QDialog::exec), as the program runs it:
// the close box during a run ends the loop only after the engine has
// returned, and a finished run ends it with the result.
TEST_F(ExamineDeconv, UnderARealModalLoopACloseDuringARunEndsCleanly) {
  OpenWith(Stars());
  ui.modalRunner = [](QDialog& dialog, std::function<void(QDialog&)> script) {
    if (script) QTimer::singleShot(0, &dialog, [&dialog, script] { script(dialog); });
    return dialog.exec();
  };
  for (bool closeDuringRun : {true, false}) {
    SCOPED_TRACE(closeDuringRun ? "closed during the run" : "run to its end");
    int result = -1;
    auto runner = ui.modalRunner;
    ui.modalRunner = [&](QDialog& d, std::function<void(QDialog&)> s) { return result = runner(d, s); };
    ui.modalScripts.push_back([&](QDialog& dialog) {
      frmDeConv& d = D(dialog);
      d.ui().txbRad->setText("3");
      // Posted now, delivered at the run's first yield.
      if (closeDuringRun) QTimer::singleShot(0, &d, [&d] { d.close(); });
      d.ui().cmdApply->click();
    });
    w->mnuToolSel_Click(8);
    ui.modalRunner = runner;
    if (closeDuringRun) {
      EXPECT_EQ(result, QDialog::Rejected);
      ExpectSlotShown();
    } else {
      EXPECT_EQ(result, QDialog::Accepted);
      ExpectResultShown(EngineRun(slot, 3.0f, -1).block);
      w->mnuToolSel_Click(8);
    }
  }
  EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
}

TEST_F(ExamineDeconv, ACancelFromAMagnifiedViewShowsTheSlotOneToOne) {
  OpenWith(Stars());
  w->mnuToolSel_Click(10);
  w->mnuToolSel_Click(10);
  ASSERT_EQ(w->magnification(), 3);
  ui.modalScripts.push_back([](QDialog& dialog) { D(dialog).reject(); });
  w->mnuToolSel_Click(8);
  EXPECT_EQ(w->magnification(), 1);
  ExpectSlotShown();
  // The pointer maps onto the slot's pixels again: pixel (2, 1) is under
  // widget position (2, H - 2) plus the border.
  const int b = w->ui().picMark->borderWidth();
  QTest::mouseClick(w->ui().picMark, Qt::LeftButton, {}, QPoint(2 + b, slot.h - 2 + b));
  EXPECT_EQ(w->ui().txbXPos->text(), "3");
  EXPECT_EQ(w->ui().txbYPos->text(), "2");
  EXPECT_EQ(w->ui().txbLum->text(), QString::number(slot.at(2, 1)));
}
