#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QTextBrowser>
#include <QTimer>

#include <functional>

#include "core/workfiles.h"
#include "gui/gui_support.h"
#include "platform/qt_help_viewer.h"
#include "platform/qt_platform.h"

using namespace vt;
using vt::test::GuiTest;

class QtPlatformLayer : public GuiTest {};

TEST_F(QtPlatformLayer, HelpViewerOpensOurHelpAtItsContents) {
  platform::HelpViewer viewer;
  ASSERT_TRUE(viewer.Open(QString::fromStdString(DataFilePath("TANDRYIII.HLP")), "contents"));
  QString text = viewer.browser()->toPlainText();
  EXPECT_TRUE(text.contains("Contents")) << text.left(200).toStdString();
  EXPECT_TRUE(text.contains("Image Processor"));
  // A missing help file is said so in the viewer, not silently.
  EXPECT_FALSE(viewer.Open("/nonexistent/TANDRYIII.HLP", "contents"));
  EXPECT_TRUE(viewer.browser()->toPlainText().contains("cannot be found"));
}

TEST_F(QtPlatformLayer, PointerHoldsOneOverrideAndRestoresTheDefault) {
  platform::QtPlatform qt;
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
