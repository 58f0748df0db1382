// Every window and dialog that exists, built at the platform's default font:
// no label's or button's text is wider than its control, so no caption is
// cut or wrapped onto a second line, and the About box's text needs no
// scroll bar.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <functional>
#include <memory>

#include "core/ModVT.h"
#include "core/workfiles.h"
#include "dialogs/FTS_Hist.h"
#include "dialogs/frmAbout.h"
#include "dialogs/frmFITS.h"
#include "dialogs/frmInfo.h"
#include "dialogs/frmPref.h"
#include "dialogs/frmVTSplash.h"
#include "formats/working_bitmap.h"
#include "gui/gui_support.h"
#include "processor/frmDeConv.h"
#include "processor/frmExamine.h"
#include "processor/frmProfile.h"
#include "processor/frmSave16.h"

using namespace vt;
using vt::test::GuiTest;

namespace {

// The text as shown: the mnemonic marks gone.
QString Shown(QString text) {
  text.replace("&&", "\x01");
  text.remove('&');
  text.replace("\x01", "&");
  return text;
}

// The widest line of a text in a widget's font.
int TextWidth(const QWidget* w, const QString& text) {
  int widest = 0;
  for (const QString& line : Shown(text).split('\n'))
    widest = std::max(widest, w->fontMetrics().horizontalAdvance(line));
  return widest;
}

// Room a control leaves for its text.
int RoomFor(const QLabel* l) { return l->contentsRect().width() - 2 * l->margin() - l->indent() * (l->indent() > 0); }
int RoomFor(const QAbstractButton* b) {
  if (auto* p = qobject_cast<const QPushButton*>(b)) {
    QStyleOptionButton opt;
    opt.initFrom(p);
    const int margin = p->style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, p);
    return p->width() - margin;
  }
  // A radio button or check box: its indicator and the gap after it.
  QStyleOptionButton opt;
  opt.initFrom(b);
  const bool radio = qobject_cast<const QRadioButton*>(b) != nullptr;
  const int indicator = b->style()->pixelMetric(
      radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, &opt, b);
  const int spacing = b->style()->pixelMetric(
      radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing, &opt, b);
  return b->width() - indicator - spacing;
}

// The captions of one window that do not fit, as "name: text (needs n, has m)".
std::vector<std::string> CutCaptions(QWidget* window) {
  std::vector<std::string> cut;
  auto report = [&](const QWidget* w, const QString& text, int need, int room) {
    cut.push_back(window->objectName().toStdString() + "/" + w->objectName().toStdString() + " \"" +
                  Shown(text).toStdString() + "\" needs " + std::to_string(need) + ", has " +
                  std::to_string(room));
  };
  for (QLabel* l : window->findChildren<QLabel*>()) {
    if (l->text().isEmpty() || !l->pixmap().isNull()) continue;
    // Wrapping is no way out: a wrapped caption's second line does not
    // line up with the controls beside it, so a label that wraps counts as
    // cut whenever its text does not fit on one line.
    const int need = TextWidth(l, l->text());
    if (need > RoomFor(l)) report(l, l->text(), need, RoomFor(l));
    // A label too low for its line is cut too.
    if (l->fontMetrics().height() > l->contentsRect().height() + 2)
      report(l, l->text(), l->fontMetrics().height(), l->contentsRect().height());
  }
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
    if (b->text().isEmpty()) continue;
    if (qobject_cast<QPushButton*>(b) == nullptr && qobject_cast<QRadioButton*>(b) == nullptr &&
        qobject_cast<QCheckBox*>(b) == nullptr)
      continue;
    const int need = TextWidth(b, b->text());
    if (need > RoomFor(b)) report(b, b->text(), need, RoomFor(b));
  }
  return cut;
}

class Captions : public GuiTest {
 protected:
  void OpenOneImage() {
    const int w = 64, h = 48;
    const int64_t stride = RowStrideOf(w);
    std::vector<uint8_t> px(static_cast<size_t>(stride * h), 90);
    ASSERT_TRUE(WriteWorkingBitmap(SlotFilePath(0), DataFilePath("gr_8.bm_"),
                                   StandardFields(w, h, static_cast<uint32_t>(px.size())), px.data(),
                                   px.size()));
    ModVT::SlotNames[0] = "stars.bmp";
    ModVT::SlotPixelType[0] = 1;
    ModVT::OpenImageCount = 1;
    ModVT::CurrentSlot = 0;
    ModVT::CursorX = 10;
    ModVT::CursorY = 10;
  }
};

TEST_F(Captions, EveryLabelAndButtonShowsItsTextWhole) {
  OpenOneImage();
  auto examine = std::make_unique<frmExamine>();
  examine->setAttribute(Qt::WA_DeleteOnClose, false);
  examine->show();
  examine->Profile();

  // Every window and dialog there is, each made as its road makes it.
  struct Maker {
    const char* name;
    std::function<QWidget*()> make;
  };
  QWidget* owner = examine.get();
  const Maker makers[] = {
      {"frmExamine", [&] { return static_cast<QWidget*>(nullptr); }},
      {"frmAbout", [&] { return new frmAbout(owner); }},
      {"frmPref", [&] { return new frmPref(owner); }},
      {"frmFITS", [&] { return new frmFITS(owner); }},
      {"frmInfo", [&] { return new frmInfo(owner); }},
      {"FTS_Hist", [&] { return new FTS_Hist(owner); }},
      {"frmProfile", [&] { return new frmProfile(owner); }},
      {"frmDeConv", [&] { return new frmDeConv(owner); }},
      {"frmSave16", [&] { return new frmSave16; }},
      {"frmVTSplash", [&] { return new frmVTSplash; }},
  };
  std::vector<std::string> cut;
  int walked = 0;
  for (const Maker& m : makers) {
    QWidget* w = std::string(m.name) == "frmExamine" ? owner : m.make();
    ASSERT_NE(w, nullptr) << m.name;
    if (w->objectName().isEmpty()) w->setObjectName(m.name);
    w->show();
    QCoreApplication::processEvents();
    for (const std::string& c : CutCaptions(w)) cut.push_back(c);
    // The frmDeConv progress frame is hidden until a run: its captions are
    // checked shown too.
    for (QWidget* hidden : w->findChildren<QWidget*>())
      if (!hidden->isVisibleTo(w) && hidden->parentWidget() == w) hidden->show();
    for (const std::string& c : CutCaptions(w)) cut.push_back(c);
    ++walked;
    if (w != owner) {
      w->close();
      delete w;
    }
  }
  EXPECT_EQ(walked, static_cast<int>(std::size(makers)));
  std::sort(cut.begin(), cut.end());
  cut.erase(std::unique(cut.begin(), cut.end()), cut.end());
  std::string all;
  for (const std::string& c : cut) all += c + "\n";
  EXPECT_TRUE(cut.empty()) << all;
}

TEST_F(Captions, TheAboutBoxShowsItsTextWithoutAScrollBar) {
  frmAbout about;
  about.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(about.ui().txbAbout->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(about.ui().txbAbout->horizontalScrollBar()->maximum(), 0);
}

// The check itself finds a cut caption.
TEST_F(Captions, TheCheckFindsACaptionWiderThanItsControl) {
  QWidget w;
  w.setObjectName("probe");
  auto* fits = new QLabel("Image Height", &w);
  fits->setObjectName("fits");
  fits->setGeometry(0, 0, TextWidth(fits, fits->text()) + 2, 20);
  auto* cutLabel = new QLabel("Image Height", &w);
  cutLabel->setObjectName("cut");
  cutLabel->setGeometry(0, 30, TextWidth(cutLabel, cutLabel->text()) - 3, 20);
  auto* button = new QPushButton("&Save Settings", &w);
  button->setObjectName("button");
  button->setGeometry(0, 60, 20, 20);
  w.show();
  const std::vector<std::string> found = CutCaptions(&w);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NE(found[0].find("probe/cut \"Image Height\""), std::string::npos) << found[0];
  EXPECT_NE(found[1].find("probe/button \"Save Settings\""), std::string::npos) << found[1];
}

}  // namespace
