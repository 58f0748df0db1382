#include <QApplication>
#include <QTextBrowser>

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
