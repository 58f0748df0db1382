/*
 * Runs the program from set-up through the Qt event loop to clean-up.
 */
#include <QApplication>

#include "program/startup_qt.h"
#include "core/workfiles.h"
#include "platform/qt_platform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::string appPath = QCoreApplication::applicationDirPath().toStdString();
  vt::platform::QtPlatform platform(appPath + "/cancel32.ico");
  vt::platform::Install(&platform);
  vt::Main(appPath);
  int rc = app.exec();
  // The platform object is local to main, so its pointer is withdrawn before it goes.
  vt::platform::Install(nullptr);
  vt::ReleaseWorkFolder();
  return rc;
}
