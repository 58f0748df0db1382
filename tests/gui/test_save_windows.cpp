// The FITS save options dialog, the 16-bit save's progress window and the
// lock that keeps input away from a window while a save yields.
#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "dialogs/frmFITS.h"
#include "gui/gui_support.h"
#include "app/busy_scope.h"
#include "processor/frmSave16.h"

using namespace vt;
using vt::test::GuiTest;
namespace M = vt::ModVT;



namespace {
// A caption is shown whole: its text fits the control's width, and the
// control lies inside the window.
void ExpectShownWhole(QWidget* window, QWidget* c, const QString& text) {
  SCOPED_TRACE(text.toStdString());
  // The ampersand marks the shortcut letter and is not drawn as such, so "&16" is measured as
  // "16".
  const int needed = c->fontMetrics().horizontalAdvance(QString(text).remove('&'));
  int room = c->width();
  // The size hint minus the text width is what the indicator and spacing take. With a hint of 40,
  // a text of 16 and a control 60 wide, 24 is taken off and 36 is left for the text.
  if (auto* b = qobject_cast<QAbstractButton*>(c)) {
    // A radio button's indicator and spacing come before its text.
    if (qobject_cast<QRadioButton*>(b)) room = c->width() - (c->sizeHint().width() - needed);
  }
  if (auto* l = qobject_cast<QLabel*>(c); l && l->wordWrap())
    // A text that wraps needs the height of all its lines.
    EXPECT_LE(l->heightForWidth(l->width()), l->height()) << c->objectName().toStdString();
  else
    EXPECT_LE(needed, room) << c->objectName().toStdString();
  // Mapped to window coordinates because a control may sit inside a frame, where its own geometry
  // is relative to that frame and not to the window.
  const QRect inWindow(c->mapTo(window, QPoint(0, 0)), c->size());
  EXPECT_TRUE(QRect(QPoint(0, 0), window->size()).contains(inWindow)) << c->objectName().toStdString();
}
}  // namespace

// Common ground for the options dialog tests. Results are read from the globals PixelType and
// FitsComment, since the dialog made by Show is gone once Show returns.
class SaveOptions : public GuiTest {
 protected:
  // Opens the dialog modal through the platform and runs the script in it.
  void Show(const std::function<void(frmFITS&)>& script) {
    // The script must be queued before RunModal, which is what runs it. A failed ASSERT_NE leaves
    // only this lambda, so the checks after RunModal still take place.
    ui.modalScripts.push_back([script](QDialog& d) {
      auto* f = qobject_cast<frmFITS*>(&d);
      ASSERT_NE(f, nullptr);
      script(*f);
    });
    frmFITS dialog;
    platform::Current().RunModal(dialog);
    EXPECT_FALSE(dialog.isVisible());
    // Holds even for a script that leaves the dialog open: by the time RunModal returns, the
    // dialog is hidden and has settled its results.
    EXPECT_FALSE(dialog.unfinished());
  }
};

TEST_F(SaveOptions, OpensWithItsControlsAtItsPlace) {
  M::WindowLeft = 1500;
  M::WindowTop = 3000;
  // Set before the dialog is built, because the type decides whether the 16-bit choice is enabled.
  M::PixelType = 2;
  frmFITS d;
  EXPECT_EQ(d.windowTitle(), " Save Options");
  // 3660 x 2745 twips, wider only by what the comment label's caption needs
  // beyond its 3540 twips to stay on one line at the platform's font.
  const int captionNeeds =
      d.ui().Label4->fontMetrics().horizontalAdvance(" Add a Comment to the Header   (68 Characters Maximum)") + 2;
  // At 15 twips to the pixel, 3660 x 2745 is 244 x 183 and the label's 3540 is 236. If the caption
  // needed 250 pixels, the window would grow by 14 to 258 and the label would be 250 wide.
  EXPECT_EQ(d.size(), QSize(244 + std::max(0, captionNeeds - 236), 183));
  EXPECT_FALSE(d.ui().Label4->wordWrap());
  EXPECT_EQ(d.ui().Label4->geometry(), QRect(4, 47, std::max(236, captionNeeds), 17));
  // The offsets from the main window are 500 and 305 twips. The integer division drops the
  // remainder, giving (133, 220).
  EXPECT_EQ(d.pos(), QPoint(2000 / 15, 3305 / 15));
  EXPECT_FALSE(d.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(d.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(d.ui().Label1->text(), "Bits Per Pixel");
  EXPECT_EQ(d.ui().Label1->parentWidget(), d.ui().Frame1);
  // Both radio buttons share one parent, and Qt makes radio buttons with the same parent exclude
  // each other.
  EXPECT_EQ(d.ui().Option1->parentWidget(), d.ui().Frame1);
  EXPECT_EQ(d.ui().Option2->parentWidget(), d.ui().Frame1);
  EXPECT_EQ(d.ui().Option1->text(), "&8");
  EXPECT_EQ(d.ui().Option2->text(), "&16");
  EXPECT_EQ(d.ui().Label4->text(), " Add a Comment to the Header   (68 Characters Maximum)");
  EXPECT_EQ(d.ui().cmdClose->text(), "&Finish Save");
  EXPECT_TRUE(d.ui().cmdClose->isDefault());
  EXPECT_TRUE(d.ui().cmdClose->font().bold());
  EXPECT_DOUBLE_EQ(d.ui().cmdClose->font().pointSizeF(), 9.75);
  EXPECT_EQ(d.ui().txbComment->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_TRUE(d.ui().txbComment->toPlainText().isEmpty());
  EXPECT_TRUE(d.ui().Option1->isChecked());
  EXPECT_TRUE(d.ui().Option2->isEnabled());
  // A dialog that has only been built counts as unfinished; it stays so until it is finished or
  // closed.
  EXPECT_TRUE(d.unfinished());
  // Every control lies inside the window.
  for (QWidget* c : std::initializer_list<QWidget*>{d.ui().Frame1, d.ui().Label4, d.ui().txbComment, d.ui().cmdClose})
    EXPECT_TRUE(QRect(QPoint(0, 0), d.size()).contains(c->geometry())) << c->objectName().toStdString();
}

TEST_F(SaveOptions, EveryCaptionIsShownWhole) {
  M::PixelType = 2;
  frmFITS d;
  d.show();
  // Lets the events raised by showing the window run, so that the sizes measured below are the
  // settled ones.
  QCoreApplication::processEvents();
  ExpectShownWhole(&d, d.ui().Label1, d.ui().Label1->text());
  ExpectShownWhole(&d, d.ui().Option1, d.ui().Option1->text());
  ExpectShownWhole(&d, d.ui().Option2, d.ui().Option2->text());
  ExpectShownWhole(&d, d.ui().Label4, d.ui().Label4->text());
  ExpectShownWhole(&d, d.ui().cmdClose, d.ui().cmdClose->text());
  // The empty text needs no width, so for the comment box this checks only that it lies inside the
  // window.
  ExpectShownWhole(&d, d.ui().txbComment, QString());
  // The comment box starts below the label, the button below the box.
  EXPECT_GE(d.ui().txbComment->y(), d.ui().Label4->geometry().bottom());
  EXPECT_GE(d.ui().cmdClose->y(), d.ui().txbComment->geometry().bottom());
}

TEST_F(SaveOptions, TheCommentIsQuotedAndCutAt68Characters) {
  const std::string c68(68, 'c');
  // The value is the text in single quotes, padded with blanks to 70 characters: 68 for the text
  // and 2 for the quotes. The 14 characters of "M31 in H-alpha" become 16 with quotes, leaving 54
  // blanks. An empty text is replaced by three dots, so 5 characters and 65 blanks.
  struct Case {
    std::string typed;
    std::string value;
  } cases[] = {
      {"", "'...'" + std::string(65, ' ')},
      {"M31 in H-alpha", "'M31 in H-alpha'" + std::string(54, ' ')},
      {c68, "'" + c68 + "'"},
      {std::string(100, 'x'), "'" + std::string(68, 'x') + "'"},
      // Quotes stay. A line break counts as the two characters of a
      // carriage return and a line feed, each written as a blank; a
      // character beyond ASCII is one "?" (one byte per character).
      {"it's\nfine", "'it's  fine'" + std::string(58, ' ')},
      {std::string(66, 'c') + "\nx", "'" + std::string(66, 'c') + "  '"},
      {std::string(67, 'c') + "\nx", "'" + std::string(67, 'c') + " '"},
      {"n\xc3\xa9" "bula", "'n?bula'" + std::string(62, ' ')},
  };
  // The cut comes after a line break has become two blanks. With 66 letters both blanks fit and
  // the x is lost; with 67 only the first blank fits.
  for (const Case& c : cases) {
    Show([&](frmFITS& d) {
      d.ui().txbComment->setPlainText(QString::fromStdString(c.typed));
      d.ui().cmdClose->click();
    });
    EXPECT_EQ(M::FitsComment, c.value) << c.typed;
    EXPECT_EQ(M::FitsComment.size(), 70u);
  }
}

// However the dialog ends, PixelType must come out as 1 or 2 and the comment must be filled in.
// The dialog opens with 8 bits chosen, so ending it without a choice gives 1 even when the data
// came in as 2 or 4.
TEST_F(SaveOptions, EveryWayOfClosingGivesADepthAndAComment) {
  struct Case {
    const char* name;
    Integer typeIn;
    std::function<void(frmFITS&)> act;
    Integer typeOut;
  } cases[] = {
      {"close box", 2, [](frmFITS& d) { d.close(); }, 1},
      {"Esc", 2, [](frmFITS& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 1},
      {"left open", 2, [](frmFITS&) {}, 1},
      {"16 finished", 2, [](frmFITS& d) { d.ui().Option2->click(); d.ui().cmdClose->click(); }, 2},
      {"16 then close box", 2, [](frmFITS& d) { d.ui().Option2->click(); d.close(); }, 2},
      {"16 then 8", 2, [](frmFITS& d) { d.ui().Option2->click(); d.ui().Option1->click(); d.ui().cmdClose->click(); }, 1},
      {"32-bit data, nothing chosen", 4, [](frmFITS& d) { d.ui().cmdClose->click(); }, 1},
      {"float data, 16 chosen", -4, [](frmFITS& d) { d.ui().Option2->click(); d.ui().cmdClose->click(); }, 2},
      {"Enter finishes", 2, [](frmFITS& d) { d.ui().Option2->click(); QTest::keyClick(d.ui().cmdClose, Qt::Key_Return); }, 2},
  };
  for (const Case& c : cases) {
    M::PixelType = c.typeIn;
    // A leftover value that no case expects, so the check below proves that the comment is written
    // even when nothing was typed and the dialog was merely closed.
    M::FitsComment = "stale";
    Show(c.act);
    EXPECT_EQ(M::PixelType, c.typeOut) << c.name;
    EXPECT_EQ(M::FitsComment, "'...'" + std::string(65, ' ')) << c.name;
  }
}

TEST_F(SaveOptions, ClicksSetTheDepthAtOnce) {
  M::PixelType = 2;
  Show([](frmFITS& d) {
    d.ui().Option2->click();
    EXPECT_EQ(M::PixelType, 2);
    // PixelType was 2 before the dialog opened, so it is the change to 1 here, and back to 2
    // after, that shows a click writes the global while the dialog is still unfinished.
    d.ui().Option1->click();
    EXPECT_EQ(M::PixelType, 1);
    d.ui().Option2->click();
    EXPECT_EQ(M::PixelType, 2);
    EXPECT_TRUE(d.unfinished());
    d.ui().cmdClose->click();
  });
  EXPECT_EQ(M::PixelType, 2);
}

// The 16-bit choice needs both a type other than 1 and a title that does not begin with a tilde.
// Type 2 with "m31.fts" offers it, while the same type with "~m31.fts" does not.
TEST_F(SaveOptions, SixteenBitsAreOfferedByTheTypeAndTheTitle) {
  struct Case {
    Integer type;
    const char* title;
    bool sixteen;
  } cases[] = {
      {1, "m31.fts", false}, {2, "m31.fts", true}, {4, "m31.fts", true},
      {-4, "m31.fts", true}, {2, "~m31.fts", false}, {-4, "~x", false},
  };
  for (const Case& c : cases) {
    M::PixelType = c.type;
    M::CurrentFileTitle = c.title;
    // Starts as the opposite of what is expected, so the check fails if the script never runs.
    bool enabled = !c.sixteen;
    Integer typeAtOpen = 0;
    Show([&](frmFITS& d) {
      enabled = d.ui().Option2->isEnabled();
      typeAtOpen = M::PixelType;
      d.ui().Option2->click();  // does nothing when greyed
      d.ui().cmdClose->click();
    });
    EXPECT_EQ(enabled, c.sixteen) << c.type << " " << c.title;
    // Where the button is greyed the click on it changes nothing, 8 bits stays chosen and the type
    // ends as 1.
    EXPECT_EQ(M::PixelType, c.sixteen ? 2 : 1) << c.type << " " << c.title;
    // For a title with a tilde the type is already 1 when the script starts, before any click,
    // although it was set to 2 or -4.
    if (c.title[0] == '~') {
      EXPECT_EQ(typeAtOpen, 1);
    }
  }
}

TEST_F(SaveOptions, EachShowingStartsAfresh) {
  M::PixelType = 2;
  Show([](frmFITS& d) {
    d.ui().Option2->click();
    d.ui().txbComment->setPlainText("first");
    d.ui().cmdClose->click();
  });
  EXPECT_EQ(M::FitsComment.substr(0, 7), "'first'");
  // This script finishes nothing, so the results come from the defaults of a new dialog: 8 bits
  // and the three dots, with neither the earlier 16 nor "first" carried over.
  Show([](frmFITS& d) {
    EXPECT_TRUE(d.ui().Option1->isChecked());
    EXPECT_TRUE(d.ui().txbComment->toPlainText().isEmpty());
    EXPECT_TRUE(d.unfinished());
  });
  EXPECT_EQ(M::PixelType, 1);
  EXPECT_EQ(M::FitsComment.substr(0, 5), "'...'");
}

// --- the progress window -------------------------------------------------------------

class Save16Window : public GuiTest {};

TEST_F(Save16Window, CaptionLabelsAndPlace) {
  M::WindowLeft = 300;
  M::WindowTop = 600;
  // Made with new because the window deletes itself when closed; on the stack it would be
  // destroyed twice.
  auto* f = new frmSave16;
  f->show();
  EXPECT_EQ(f->windowTitle(), " Saving...");
  EXPECT_EQ(f->size(), QSize(297, 68));
  // The offsets are 5070 and 305 twips from the main window, which gives the point (358, 60).
  EXPECT_EQ(f->pos(), QPoint(5370 / 15, 905 / 15));
  EXPECT_EQ(f->parentWidget(), nullptr);
  EXPECT_FALSE(f->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(f->ui().ProgressBar1->minimum(), 0);
  EXPECT_EQ(f->ui().ProgressBar1->maximum(), 100);
  EXPECT_EQ(f->ui().ProgressBar1->geometry(), QRect(8, 8, 284, 17));
  EXPECT_EQ(f->ui().Label1->text(), "Iteration");
  EXPECT_EQ(f->ui().Label3->text(), "RMS Error");
  EXPECT_TRUE(f->ui().Label2->text().isEmpty());
  EXPECT_TRUE(f->ui().Label4->text().isEmpty());
  EXPECT_TRUE(f->ui().Label2->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(f->ui().Label4->alignment() & Qt::AlignRight);
  // Its place, widened to the left when the text needs more room.
  EXPECT_EQ(f->ui().Label4->geometry().right(), 235 + 57 - 1);
  // The right edge checked above is 235 + 57 - 1 = 291, as Qt's right() names the last pixel
  // inside. With that edge fixed, a wider label can only reach further left.
  EXPECT_EQ(f->ui().Label4->y(), 40);
  EXPECT_EQ(f->ui().Label4->height(), 17);
  EXPECT_GE(f->ui().Label4->width(), 57);
  // Every caption and value is shown whole.
  f->ui().Label2->setText("100");
  // Both value labels start empty, and an empty text fits any width, so they are filled before the
  // fit and the gaps between labels are checked.
  f->ui().Label4->setText("100 .000 %");
  for (QLabel* l : {f->ui().Label1, f->ui().Label2, f->ui().Label3, f->ui().Label4}) ExpectShownWhole(f, l, l->text());
  // The labels do not run into one another.
  EXPECT_LE(f->ui().Label1->geometry().right(), f->ui().Label2->geometry().left());
  EXPECT_LE(f->ui().Label2->geometry().right(), f->ui().Label3->geometry().left());
  EXPECT_LE(f->ui().Label3->geometry().right(), f->ui().Label4->geometry().left());
  // Closing it sets the default pointer; it deletes itself.
  QPointer<frmSave16> guard(f);
  // Set to the hourglass first, so that the default pointer found afterwards must come from
  // closing the window.
  platform::SetPointer(platform::Pointer::Hourglass);
  f->close();
  // Deletion is only posted by the close, and no event loop runs here to carry it out. Sending the
  // deferred deletes now lets the QPointer turn null before it is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
  EXPECT_TRUE(guard.isNull());
}

// --- the input lock ----------------------------------------------------------------------

class InputLock : public GuiTest {};

// The same input is sent before, during and after the lock, and the counters tell what got
// through: 1 before, still 1 under the lock, 2 after.
TEST_F(InputLock, KeysClicksShortcutsAndTheCloseBoxDoNotReachTheWindow) {
  QMainWindow window;
  QMenu* menu = window.menuBar()->addMenu("&File");
  int triggered = 0, clicked = 0, otherClicked = 0;
  QAction* action = menu->addAction("&Open");
  action->setShortcut(QKeySequence("Ctrl+O"));
  QObject::connect(action, &QAction::triggered, [&] { ++triggered; });
  auto* button = new QPushButton("Go", &window);
  window.setCentralWidget(button);
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicked; });
  // Has no parent, so it is a separate top-level window that the lock on the first one must leave
  // alone.
  QWidget other;
  auto* otherButton = new QPushButton("Other", &other);
  QObject::connect(otherButton, &QPushButton::clicked, [&] { ++otherClicked; });
  other.show();
  window.show();
  window.activateWindow();
  // Shortcuts fire only in an active window. Without this wait Ctrl+O could be lost for a reason
  // that has nothing to do with the lock.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  // Unlocked, all of it works (so the test can fail).
  QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(triggered, 1);
  EXPECT_EQ(clicked, 1);

  {
    // The lock lasts as long as this object, so the inner braces set where it ends.
    WindowInputLock lock(&window);
    EXPECT_FALSE(window.isEnabled());
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(button, Qt::Key_Space);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(otherButton, Qt::LeftButton);
    // close() returns false when the window refuses the close event, so the window must also still
    // be visible.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(otherClicked, 1);  // other windows stay live
    EXPECT_GT(lock.swallowed(), 0);
  }
  // Leaving the block destroyed the lock, which enables the window again.
  EXPECT_TRUE(window.isEnabled());
  QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
  QTest::mouseClick(button, Qt::LeftButton);
  // Exactly 2, not more: the input sent under the lock was dropped and not kept for delivery once
  // the lock ended.
  EXPECT_EQ(triggered, 2);
  EXPECT_EQ(clicked, 2);
}
