#include <QApplication>

#include "app/startup_qt.h"
#include "core/workfiles.h"
#include "platform/qt_platform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vt::platform::QtPlatform platform;
  vt::platform::Install(&platform);
  vt::Main(QCoreApplication::applicationDirPath().toStdString());
  int rc = app.exec();
  vt::platform::Install(nullptr);
  vt::ReleaseWorkFolder();
  return rc;
}
