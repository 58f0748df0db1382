#include <QApplication>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "program/startup_qt.h"
#include "core/workfiles.h"
#include "platform/qt_platform.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Every thread that allocates would otherwise reserve an arena of its own,
  // 64 MiB of address space each: with Qt's painting threads and the pixel
  // pool that is a gigabyte that a large image then cannot have where the
  // address space is limited. The threads allocate seldom, so one arena
  // costs them nothing that shows.
  mallopt(M_ARENA_MAX, 1);
#endif
  QApplication app(argc, argv);
  const std::string appPath = QCoreApplication::applicationDirPath().toStdString();
  vt::platform::QtPlatform platform(appPath + "/cancel32.ico");
  vt::platform::Install(&platform);
  vt::Main(appPath);
  int rc = app.exec();
  vt::platform::Install(nullptr);
  vt::ReleaseWorkFolder();
  return rc;
}
