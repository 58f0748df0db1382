#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <deque>
#include <fstream>
#include <functional>

#include "core/workfiles.h"
#include "gui/gui_support.h"
#include "platform/qt_help_viewer.h"
#include "platform/qt_platform.h"

// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '"' << l.join("\", \"").toStdString() << '"';
}

using namespace vt;
using vt::test::GuiTest;
using vt::test::TempDir;

class QtPlatformLayer : public GuiTest {};

TEST_F(QtPlatformLayer, HelpViewerOpensOurHelpAtItsContents) {
  platform::HelpViewer viewer;
  ASSERT_TRUE(viewer.Open(QString::fromStdString(DataFilePath("TANDRYIII.HLP")), "contents"));
  QString text = viewer.browser()->toPlainText();
  EXPECT_TRUE(text.contains("Contents")) << text.left(200).toStdString();
  EXPECT_TRUE(text.contains("Image Processor"));
  EXPECT_FALSE(text.contains("<h1>"));  // shown as a page, not as its source
  // A missing help file is said so in the viewer, not silently.
  EXPECT_FALSE(viewer.Open("/nonexistent/TANDRYIII.HLP", "contents"));
  EXPECT_TRUE(viewer.browser()->toPlainText().contains("cannot be found"));
  // The help comes back when it is there again.
  ASSERT_TRUE(viewer.Open(QString::fromStdString(DataFilePath("TANDRYIII.HLP")), "contents"));
  EXPECT_TRUE(viewer.browser()->toPlainText().contains("Image Processor"));
}

TEST_F(QtPlatformLayer, PointerHoldsOneOverrideAndRestoresTheDefault) {
  platform::QtPlatform qt(DataFilePath("cancel32.ico"));
  ASSERT_EQ(QApplication::overrideCursor(), nullptr);
  qt.SetPointer(platform::Pointer::Hourglass);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  qt.SetPointer(platform::Pointer::Cross);
  qt.SetPointer(platform::Pointer::ArrowHourglass);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
  qt.SetPointer(platform::Pointer::Default);
  // One restore undoes everything: no stacked overrides remain.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  qt.SetPointer(platform::Pointer::Cancel);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BitmapCursor);  // cancel32.ico
  qt.SetPointer(platform::Pointer::Default);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

namespace {
// Runs check on the file dialog once it is shown, then answers it: with a
// file name to accept, or empty to cancel.
void WhenDialogShows(std::function<void(QFileDialog&)> check, QString accept) {
  QTimer::singleShot(0, [check, accept] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* d = qobject_cast<QFileDialog*>(w);
      if (!d || !d->isVisible()) continue;
      check(*d);
      if (accept.isEmpty()) {
        d->reject();
      } else {
        d->selectFile(accept);
        QMetaObject::invokeMethod(d, "accept");
      }
      return;
    }
  });
}

platform::FileDialogRequest OpenRequest(const std::string& dir, int filterIndex) {
  platform::FileDialogRequest r;
  r.title = "File to View";
  r.filters = {{"Bitmaps (*.bmp)", {"*.bmp", "*.BMP"}},
               {" FITS ( *.fit )( *.fts )( *.ftz )", {"*.fit", "*.fts", "*.ftz", "*.FIT", "*.FTS", "*.FTZ"}}};
  r.filterIndex = filterIndex;
  r.initialDir = dir;
  r.fileMustExist = true;
  return r;
}
}  // namespace

TEST_F(QtPlatformLayer, OpenDialogShowsTheFiltersAsNamedAndReturnsPathTitleAndFolder) {
  platform::QtPlatform qt;
  const std::string file = Work("m31.fts");
  test::WriteBytes(file, {1});
  std::vector<std::string> shown;
  QString selected, title, folder;
  WhenDialogShows(
      [&](QFileDialog& d) {
        title = d.windowTitle();
        folder = d.directory().absolutePath();
        selected = d.selectedNameFilter();
        if (auto* combo = d.findChild<QComboBox*>("fileTypeCombo"))
          for (int i = 0; i < combo->count(); ++i) shown.push_back(combo->itemText(i).toStdString());
      },
      QString::fromStdString(file));
  platform::FileDialogResult r = qt.OpenFileDialog(OpenRequest(work.path(), 2));
  EXPECT_EQ(title, "File to View");
  EXPECT_EQ(folder.toStdString(), work.path());
  // The patterns are hidden; the dialog itself drops the FITS name's leading blank.
  EXPECT_EQ(shown, (std::vector<std::string>{"Bitmaps (*.bmp)", "FITS ( *.fit )( *.fts )( *.ftz )"}));
  EXPECT_TRUE(selected.startsWith("FITS")) << selected.toStdString();
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.path, file);
  EXPECT_EQ(r.title, "m31.fts");
  EXPECT_EQ(r.folder, work.path());

  // A stored folder that does not exist here starts in the home folder; a
  // cancel is the cancel error.
  WhenDialogShows(
      [&](QFileDialog& d) {
        folder = d.directory().absolutePath();
        selected = d.selectedNameFilter();
      },
      QString());
  r = qt.OpenFileDialog(OpenRequest("C:\\My Documents", 1));
  EXPECT_EQ(folder, QDir::homePath());
  EXPECT_TRUE(selected.startsWith("Bitmaps")) << selected.toStdString();
  EXPECT_EQ(r.error, platform::kCancelError);
}

TEST_F(QtPlatformLayer, YieldInALoopRunsTheEventsAtMostEveryTenMilliseconds) {
  platform::QtPlatform qt;
  int ran = 0;
  qt.YieldInLoop();  // the first call always runs the events
  QTimer::singleShot(0, [&] { ++ran; });
  qt.YieldInLoop();  // within 10 ms of the last run: skipped
  EXPECT_EQ(ran, 0);
  QTest::qWait(15);  // (runs the events itself)
  EXPECT_EQ(ran, 1);
  QTimer::singleShot(0, [&] { ++ran; });
  qt.YieldInLoop();  // more than 10 ms later: runs
  EXPECT_EQ(ran, 2);
  QTimer::singleShot(0, [&] { ++ran; });
  qt.Yield();  // a single-point yield always runs
  EXPECT_EQ(ran, 3);
}

// --- the real dialogs, answered from the event loop that runs them ---------

namespace {

// Answers the modal widgets the real platform shows. Each step waits until
// the active modal widget is of its kind, then acts on it (types, clicks).
// The next poll is queued before a step acts, so a step that opens a nested
// modal widget (a prompt of the file dialog) is answered by the next step
// from the nested loop. A watchdog rejects whatever is still modal after a
// few seconds, so a failing test cannot hang. The latest one made is the
// one that answers.
class ModalAnswers {
 public:
  ModalAnswers() {
    current_ = this;
    clock_.start();
    Queue();
  }
  ~ModalAnswers() {
    if (current_ == this) current_ = nullptr;
  }
  ModalAnswers(const ModalAnswers&) = delete;
  ModalAnswers& operator=(const ModalAnswers&) = delete;
  template <class W>
  ModalAnswers& Then(std::function<void(W*)> act) {
    steps_.push_back({[](QWidget* w) { return qobject_cast<W*>(w) != nullptr; },
                      [act](QWidget* w) { act(qobject_cast<W*>(w)); }});
    return *this;
  }
  // Every step ran and nothing had to be rejected by the watchdog.
  bool AllAnswered() const { return steps_.empty() && !timedOut_; }

 private:
  struct Step {
    std::function<bool(QWidget*)> matches;
    std::function<void(QWidget*)> act;
  };
  void Queue() { QTimer::singleShot(5, &context_, [this] { Poll(); }); }
  void Poll() {
    if (current_ != this) return;
    Queue();
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    if (clock_.elapsed() > 5000) {
      timedOut_ = true;
      if (auto* d = qobject_cast<QDialog*>(w))
        d->reject();
      else
        w->close();
      return;
    }
    if (steps_.empty() || !steps_.front().matches(w)) return;
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step.act(w);
  }

  std::deque<Step> steps_;
  bool timedOut_ = false;
  QElapsedTimer clock_;
  QObject context_;  // its deletion cancels the queued poll
  static inline ModalAnswers* current_ = nullptr;
};

QString Canon(const QString& path) { return QFileInfo(path).canonicalFilePath(); }
QString Canon(const std::string& path) { return Canon(QString::fromStdString(path)); }

void Touch(const std::string& path) { std::ofstream(path, std::ios::binary) << "x"; }

QLineEdit* NameBox(QFileDialog* d) { return d->findChild<QLineEdit*>("fileNameEdit"); }
QPushButton* DialogButton(QFileDialog* d, QDialogButtonBox::StandardButton which) {
  return d->findChild<QDialogButtonBox*>("buttonBox")->button(which);
}
QPushButton* AcceptButton(QFileDialog* d) {
  return DialogButton(d, d->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                     : QDialogButtonBox::Open);
}
void TypeAndAccept(QFileDialog* d, const QString& name) {
  NameBox(d)->setText(name);
  AcceptButton(d)->click();
}
void Cancel(QFileDialog* d) { DialogButton(d, QDialogButtonBox::Cancel)->click(); }

// The names the dialog's file list shows once its folder has been read.
QStringList Listed(QFileDialog* d, const QStringList& expected) {
  auto* view = d->findChild<QListView*>("listView");
  auto names = [view] {
    QStringList n;
    QAbstractItemModel* model = view->model();
    for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
      n << model->index(r, 0, view->rootIndex()).data().toString();
    n.sort();
    return n;
  };
  QStringList want = expected;
  want.sort();
  (void)QTest::qWaitFor([&] { return names() == want; }, 3000);
  return names();
}

}  // namespace

struct BoxCase {
  platform::Buttons buttons;
  platform::Icon icon;
  QMessageBox::StandardButtons shown;
  QMessageBox::Icon shownIcon;
  QMessageBox::StandardButton click;  // NoButton: a key instead
  Qt::Key key;
  platform::Answer answer;
};

TEST_F(QtPlatformLayer, MessageBoxShowsCaptionPlainTextButtonsAndReturnsTheAnswer) {
  using platform::Answer;
  using platform::Buttons;
  using platform::Icon;
  const QMessageBox::StandardButtons yesNo = QMessageBox::Yes | QMessageBox::No;
  const QMessageBox::StandardButtons yesNoCancel = yesNo | QMessageBox::Cancel;
  const BoxCase cases[] = {
      {Buttons::OK, Icon::None, QMessageBox::Ok, QMessageBox::NoIcon, QMessageBox::Ok, Qt::Key_unknown, Answer::OK},
      {Buttons::OK, Icon::Critical, QMessageBox::Ok, QMessageBox::Critical, QMessageBox::NoButton, Qt::Key_Return, Answer::OK},
      {Buttons::OK, Icon::Warning, QMessageBox::Ok, QMessageBox::Warning, QMessageBox::NoButton, Qt::Key_Escape, Answer::OK},
      {Buttons::YesNo, Icon::Question, yesNo, QMessageBox::Question, QMessageBox::Yes, Qt::Key_unknown, Answer::Yes},
      {Buttons::YesNo, Icon::Question, yesNo, QMessageBox::Question, QMessageBox::No, Qt::Key_unknown, Answer::No},
      // Enter takes the first button, Escape the way out.
      {Buttons::YesNo, Icon::None, yesNo, QMessageBox::NoIcon, QMessageBox::NoButton, Qt::Key_Return, Answer::Yes},
      {Buttons::YesNo, Icon::None, yesNo, QMessageBox::NoIcon, QMessageBox::NoButton, Qt::Key_Escape, Answer::No},
      {Buttons::YesNoCancel, Icon::Information, yesNoCancel, QMessageBox::Information, QMessageBox::Yes, Qt::Key_unknown, Answer::Yes},
      {Buttons::YesNoCancel, Icon::Information, yesNoCancel, QMessageBox::Information, QMessageBox::No, Qt::Key_unknown, Answer::No},
      {Buttons::YesNoCancel, Icon::None, yesNoCancel, QMessageBox::NoIcon, QMessageBox::Cancel, Qt::Key_unknown, Answer::Cancel},
      {Buttons::YesNoCancel, Icon::None, yesNoCancel, QMessageBox::NoIcon, QMessageBox::NoButton, Qt::Key_Return, Answer::Yes},
      {Buttons::YesNoCancel, Icon::None, yesNoCancel, QMessageBox::NoIcon, QMessageBox::NoButton, Qt::Key_Escape, Answer::Cancel},
  };
  // Message texts are never markup: a "<b>" in a file name shows as typed.
  const std::string text = "File <b>a&b.fts</b> is 2 < 3\nsecond line";
  platform::QtPlatform qt;
  int row = 0;
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(row++);
    ModalAnswers answers;
    answers.Then<QMessageBox>([&](QMessageBox* box) {
      EXPECT_EQ(box->windowTitle(), "FILE OPEN ERROR");
      auto* label = box->findChild<QLabel*>("qt_msgbox_label");
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->text().toStdString(), text);
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
      EXPECT_EQ(box->standardButtons(), c.shown);
      EXPECT_EQ(box->icon(), c.shownIcon);
      if (c.click != QMessageBox::NoButton)
        box->button(c.click)->click();
      else
        QTest::keyClick(box, c.key);
    });
    EXPECT_EQ(qt.MessageBox(text, "FILE OPEN ERROR", c.buttons, c.icon), c.answer);
    EXPECT_TRUE(answers.AllAnswered());
  }
}

TEST_F(QtPlatformLayer, ACarriageReturnBetweenSentencesShowsAsALineBreak) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"First sentence.\rSecond one.", "First sentence.\nSecond one."},
      {"First sentence.\r\nSecond one.", "First sentence.\nSecond one."},
      {"One\nTwo\rThree", "One\nTwo\nThree"},
      {"No break at all.", "No break at all."},
  };
  platform::QtPlatform qt;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ModalAnswers answers;
    answers.Then<QMessageBox>([&](QMessageBox* box) {
      auto* label = box->findChild<QLabel*>("qt_msgbox_label");
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->text().toStdString(), c.shown);
      box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(qt.MessageBox(c.text, "UNSAVED FILE", platform::Buttons::YesNo, platform::Icon::None), platform::Answer::Yes);
    EXPECT_TRUE(answers.AllAnswered());
  }
}

TEST_F(QtPlatformLayer, AMessageBoxShowsTheArrowAndThePointerComesBackAfterIt) {
  using platform::Pointer;
  platform::QtPlatform qt;
  auto shape = [] {
    return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::BlankCursor;
  };
  qt.SetPointer(Pointer::Hourglass);
  ModalAnswers answers;
  answers.Then<QMessageBox>([&](QMessageBox* box) {
    EXPECT_EQ(shape(), Qt::ArrowCursor);
    // A pointer change while the box is up (a timer's work) is kept for
    // after the box; the box goes on showing the arrow.
    qt.SetPointer(Pointer::Cross);
    EXPECT_EQ(shape(), Qt::ArrowCursor);
    EXPECT_EQ(qt.CurrentPointer(), Pointer::Cross);
    box->button(QMessageBox::Ok)->click();
  });
  qt.MessageBox("Working", "TEST", platform::Buttons::OK, platform::Icon::None);
  EXPECT_TRUE(answers.AllAnswered());
  EXPECT_EQ(shape(), Qt::CrossCursor);

  // Without a pointer the box needs no override; one set while it is up
  // waits for the box to go; Default while it is up leaves none behind.
  qt.SetPointer(Pointer::Default);
  ModalAnswers second;
  second.Then<QMessageBox>([&](QMessageBox* box) {
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    qt.SetPointer(Pointer::Hourglass);
    EXPECT_EQ(shape(), Qt::ArrowCursor);
    box->button(QMessageBox::Yes)->click();
  });
  qt.MessageBox("Working", "TEST", platform::Buttons::YesNo, platform::Icon::Question);
  EXPECT_EQ(shape(), Qt::WaitCursor);
  ModalAnswers third;
  third.Then<QMessageBox>([&](QMessageBox* box) {
    qt.SetPointer(Pointer::Default);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    box->button(QMessageBox::Ok)->click();
  });
  qt.MessageBox("Done", "TEST", platform::Buttons::OK, platform::Icon::None);
  EXPECT_TRUE(second.AllAnswered() && third.AllAnswered());
  // One override at most was ever held: nothing is left on Qt's stack.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(QtPlatformLayer, OpenDialogShowsTitleFiltersFolderAndReturnsTheChosenFile) {
  TempDir dir;
  const QString d = QString::fromStdString(dir.path());
  for (const char* f : {"a.bmp", "UPPER.BMP", "c.txt", "d.FIT", "f.fts"}) Touch(dir.path() + "/" + f);
  QDir(d).mkdir("sub");
  Touch(dir.path() + "/sub/e.ftz");

  platform::QtPlatform qt;
  ModalAnswers answers;
  answers.Then<QFileDialog>([&](QFileDialog* dlg) {
    EXPECT_EQ(dlg->windowTitle(), "File to View");
    EXPECT_EQ(dlg->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(Canon(dlg->directory().absolutePath()), Canon(d));
    // Every pattern, upper-case ones too, is behind its entry; the list
    // shows the names as written.
    EXPECT_EQ(dlg->nameFilters(),
              QStringList({"Bitmaps (*.bmp) (*.bmp *.BMP)",
                           "FITS ( *.fit )( *.fts )( *.ftz ) (*.fit *.fts *.ftz *.FIT *.FTS *.FTZ)"}));
    auto* types = dlg->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_EQ(types->count(), 2);
    EXPECT_EQ(types->itemText(0), "Bitmaps (*.bmp)");
    EXPECT_EQ(types->itemText(1), "FITS ( *.fit )( *.fts )( *.ftz )");
    // filterIndex 2 selects the FITS entry.
    EXPECT_EQ(types->currentIndex(), 1);
    EXPECT_EQ(Listed(dlg, {"sub", "d.FIT", "f.fts"}), QStringList({"d.FIT", "f.fts", "sub"}));
    // The user picks the bitmaps.
    QTest::keyClick(types, Qt::Key_Home);
    EXPECT_EQ(Listed(dlg, {"sub", "a.bmp", "UPPER.BMP"}), QStringList({"UPPER.BMP", "a.bmp", "sub"}));
    // A name typed with a sub-folder: the folder is the file's own.
    TypeAndAccept(dlg, "sub/e.ftz");
  });
  platform::FileDialogResult r = qt.OpenFileDialog(OpenRequest(dir.path(), 2));
  EXPECT_TRUE(answers.AllAnswered());
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(Canon(r.path), Canon(d + "/sub/e.ftz"));
  EXPECT_EQ(r.title, "e.ftz");
  EXPECT_EQ(Canon(r.folder), Canon(d + "/sub"));
}

TEST_F(QtPlatformLayer, FileDialogsStartAtHomeWhenTheFolderIsMissingAndCancelGivesTheCancelError) {
  platform::QtPlatform qt;
  for (const std::string folder : {"C:\\My Documents", "", "/nonexistent/folder"}) {
    for (bool save : {false, true}) {
      SCOPED_TRACE(folder + (save ? " save" : " open"));
      ModalAnswers answers;
      answers.Then<QFileDialog>([&](QFileDialog* dlg) {
        EXPECT_EQ(Canon(dlg->directory().absolutePath()), Canon(QDir::homePath()));
        NameBox(dlg)->setText("typed.bmp");  // typed, then thought better of
        Cancel(dlg);
      });
      platform::FileDialogRequest request = OpenRequest(folder, 1);
      platform::FileDialogResult r = save ? qt.SaveFileDialog(request) : qt.OpenFileDialog(request);
      EXPECT_TRUE(answers.AllAnswered());
      EXPECT_EQ(r.error, platform::kCancelError);
      EXPECT_EQ(r.path, "");
      EXPECT_EQ(r.title, "");
      EXPECT_EQ(r.folder, "");
    }
  }
}

TEST_F(QtPlatformLayer, OpenDialogRefusesATypedNameThatDoesNotExistWhenTheFileMustExist) {
  TempDir dir;
  const QString d = QString::fromStdString(dir.path());
  Touch(dir.path() + "/a.bmp");
  Touch(dir.path() + "/d.FIT");
  platform::QtPlatform qt;

  QString warning;
  ModalAnswers answers;
  answers.Then<QFileDialog>([&](QFileDialog* dlg) {
    NameBox(dlg)->setText("missing.bmp");
    EXPECT_FALSE(AcceptButton(dlg)->isEnabled());
    AcceptButton(dlg)->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg->isVisible());  // still asking
    QTest::keyClick(NameBox(dlg), Qt::Key_Return);  // the warning is answered inside
    EXPECT_TRUE(dlg->isVisible());
    TypeAndAccept(dlg, "a.bmp");
  });
  answers.Then<QMessageBox>([&](QMessageBox* box) {
    warning = box->text();
    box->button(QMessageBox::Ok)->click();
  });
  platform::FileDialogResult r = qt.OpenFileDialog(OpenRequest(dir.path(), 1));
  EXPECT_TRUE(answers.AllAnswered());
  EXPECT_TRUE(warning.contains("missing.bmp")) << warning.toStdString();
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(Canon(r.path), Canon(d + "/a.bmp"));

  // Without that flag the typed name is handed back for the caller to judge.
  platform::FileDialogRequest loose = OpenRequest(dir.path(), 1);
  loose.fileMustExist = false;
  ModalAnswers second;
  second.Then<QFileDialog>([&](QFileDialog* dlg) { TypeAndAccept(dlg, "missing.bmp"); });
  r = qt.OpenFileDialog(loose);
  EXPECT_TRUE(second.AllAnswered());
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.title, "missing.bmp");
  EXPECT_EQ(Canon(r.folder), Canon(d));

  // An open dialog with a default extension finds "d" as "d.FIT".
  platform::FileDialogRequest withExt = OpenRequest(dir.path(), 2);
  withExt.defaultExt = "FIT";
  ModalAnswers third;
  third.Then<QFileDialog>([&](QFileDialog* dlg) { TypeAndAccept(dlg, "d"); });
  r = qt.OpenFileDialog(withExt);
  EXPECT_TRUE(third.AllAnswered());
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.title, "d.FIT");
}

platform::FileDialogRequest SaveRequest(const std::string& dir, bool overwritePrompt) {
  platform::FileDialogRequest r;
  r.title = "Save Image As...";
  r.filters = {{"Bitmap File (*.bmp)", {"*.bmp"}},
               {"FITS File ( *.fts,*.FTS,*.fit,*.FIT)", {"*.fts", "*.FTS", "*.fit", "*.FIT"}}};
  r.filterIndex = 2;
  r.initialDir = dir;
  r.defaultExt = "fts";
  r.overwritePrompt = overwritePrompt;
  return r;
}

TEST_F(QtPlatformLayer, SaveDialogAppendsTheDefaultExtensionToANameTypedWithoutOne) {
  TempDir dir;
  platform::QtPlatform qt;
  const struct {
    const char* typed;
    const char* title;
  } cases[] = {{"picture", "picture.fts"}, {"picture.bmp", "picture.bmp"}, {"m31.FIT", "m31.FIT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ModalAnswers answers;
    answers.Then<QFileDialog>([&](QFileDialog* dlg) {
      EXPECT_EQ(dlg->windowTitle(), "Save Image As...");
      EXPECT_EQ(dlg->acceptMode(), QFileDialog::AcceptSave);
      EXPECT_EQ(dlg->findChild<QComboBox*>("fileTypeCombo")->currentText(),
                "FITS File ( *.fts,*.FTS,*.fit,*.FIT)");
      TypeAndAccept(dlg, c.typed);
    });
    platform::FileDialogResult r = qt.SaveFileDialog(SaveRequest(dir.path(), true));
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.title, c.title);
    EXPECT_EQ(Canon(r.folder), Canon(dir.path()));
    EXPECT_EQ(r.path, r.folder + "/" + r.title);
  }
}

TEST_F(QtPlatformLayer, SaveDialogAsksBeforeReplacingAFileOnlyWhenToldTo) {
  TempDir dir;
  Touch(dir.path() + "/old.fts");
  platform::QtPlatform qt;

  // "old" becomes "old.fts", which exists: No keeps the dialog open, Yes
  // hands the name back.
  int prompts = 0;
  ModalAnswers answers;
  answers.Then<QFileDialog>([&](QFileDialog* dlg) {
    TypeAndAccept(dlg, "old");  // the prompt below is answered No inside this click
    EXPECT_TRUE(dlg->isVisible());
    AcceptButton(dlg)->click();  // ... and Yes inside this one
  });
  answers.Then<QMessageBox>([&](QMessageBox* box) {
    ++prompts;
    EXPECT_TRUE(box->text().contains("old.fts already exists")) << box->text().toStdString();
    box->button(QMessageBox::No)->click();
  });
  answers.Then<QMessageBox>([&](QMessageBox* box) {
    ++prompts;
    box->button(QMessageBox::Yes)->click();
  });
  platform::FileDialogResult r = qt.SaveFileDialog(SaveRequest(dir.path(), true));
  EXPECT_TRUE(answers.AllAnswered());
  EXPECT_EQ(prompts, 2);
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.title, "old.fts");

  // Without the prompt the name comes straight back (a prompt would be
  // left to the watchdog and fail AllAnswered).
  ModalAnswers second;
  second.Then<QFileDialog>([&](QFileDialog* dlg) { TypeAndAccept(dlg, "old.fts"); });
  r = qt.SaveFileDialog(SaveRequest(dir.path(), false));
  EXPECT_TRUE(second.AllAnswered());
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.title, "old.fts");
}

TEST_F(QtPlatformLayer, FileDialogsRefuseANameInAFolderThatDoesNotExist) {
  TempDir dir;
  platform::QtPlatform qt;
  for (bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "open");
    QString warning;
    ModalAnswers answers;
    answers.Then<QFileDialog>([&](QFileDialog* dlg) {
      TypeAndAccept(dlg, "nofolder/x.fts");  // the warning is answered inside
      EXPECT_TRUE(dlg->isVisible());
      Cancel(dlg);
    });
    answers.Then<QMessageBox>([&](QMessageBox* box) {
      warning = box->text();
      box->button(QMessageBox::Ok)->click();
    });
    platform::FileDialogRequest request = SaveRequest(dir.path(), false);
    platform::FileDialogResult r = save ? qt.SaveFileDialog(request) : qt.OpenFileDialog(request);
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_TRUE(warning.contains("The folder does not exist.")) << warning.toStdString();
    EXPECT_EQ(r.error, platform::kCancelError);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.path() + "/nofolder")));
  }
}

TEST_F(QtPlatformLayer, PrinterDialogReturnsFalseWhenCancelledAndTrueWhenAccepted) {
  platform::QtPlatform qt;
  QWidget owner;
  owner.show();
  for (bool accept : {false, true}) {
    SCOPED_TRACE(accept);
    TempDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir.path() + "/out.pdf"));
    ModalAnswers answers;
    answers.Then<QPrintDialog>([&](QPrintDialog* dlg) {
      EXPECT_EQ(dlg->parentWidget(), &owner);
      auto* box = dlg->findChild<QDialogButtonBox*>();
      ASSERT_NE(box, nullptr);
      QPushButton* button = nullptr;
      for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == (accept ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole))
          button = qobject_cast<QPushButton*>(b);
      ASSERT_NE(button, nullptr);
      button->click();
    });
    EXPECT_EQ(qt.PrinterDialog(printer, &owner), accept);
    EXPECT_TRUE(answers.AllAnswered());
  }
}

TEST_F(QtPlatformLayer, ShowHelpOpensOneViewerOnTheContentsAndReusesIt) {
  auto viewers = [] {
    std::vector<platform::HelpViewer*> v;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* h = qobject_cast<platform::HelpViewer*>(w)) v.push_back(h);
    return v;
  };
  const std::string help = DataFilePath("TANDRYIII.HLP");
  platform::QtPlatform qt;
  qt.ShowHelp(help, 11);
  auto first = viewers();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(first[0]->isVisible());
  EXPECT_TRUE(first[0]->browser()->toPlainText().contains("Vorell Tandry Help: Contents"));
  // A link inside the help moves within it; Back returns.
  QTextBrowser* browser = first[0]->browser();
  EXPECT_FALSE(browser->isBackwardAvailable());
  browser->setSource(QUrl("#profile"));
  ASSERT_TRUE(browser->isBackwardAvailable());
  EXPECT_TRUE(browser->toPlainText().contains("Vorell Tandry Help: Contents"));
  browser->backward();
  EXPECT_EQ(browser->source().fragment(), "contents");
  EXPECT_TRUE(browser->isForwardAvailable());

  qt.ShowHelp(help, 11);
  auto second = viewers();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0], first[0]);
  EXPECT_TRUE(second[0]->isVisible());

  // Once the user has closed it, the next call opens a new one.
  second[0]->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(viewers().empty());
  qt.ShowHelp(help, 11);
  ASSERT_EQ(viewers().size(), 1u);
  EXPECT_TRUE(viewers()[0]->isVisible());
}

TEST_F(QtPlatformLayer, AnOpenHelpViewerDoesNotKeepTheProgramRunning) {
  // The tests keep the application alive between windows; here the rule is
  // watched as the running program meets it, in its event loop.
  QApplication::setQuitOnLastWindowClosed(true);
  platform::QtPlatform qt;
  QWidget main;
  main.show();
  qt.ShowHelp(DataFilePath("TANDRYIII.HLP"), 11);
  QTimer closeMain;
  closeMain.setSingleShot(true);
  QObject::connect(&closeMain, &QTimer::timeout, [&] { main.close(); });
  closeMain.start(0);
  QTimer stillRunning;
  stillRunning.setSingleShot(true);
  QObject::connect(&stillRunning, &QTimer::timeout, [] { QCoreApplication::exit(7); });
  stillRunning.start(3000);
  const int code = QApplication::exec();
  QApplication::setQuitOnLastWindowClosed(false);
  EXPECT_EQ(code, 0) << "the program went on running with only the help open";
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* h = qobject_cast<platform::HelpViewer*>(w)) h->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(QtPlatformLayer, RunModalReturnsTheDialogsResultCode) {
  platform::QtPlatform qt;
  for (int code : {int(QDialog::Accepted), int(QDialog::Rejected), 7}) {
    QDialog dialog;
    ModalAnswers answers;
    answers.Then<QDialog>([&](QDialog* d) {
      EXPECT_EQ(d, &dialog);
      d->done(code);
    });
    EXPECT_EQ(qt.RunModal(dialog), code);
    EXPECT_TRUE(answers.AllAnswered());
  }
}
