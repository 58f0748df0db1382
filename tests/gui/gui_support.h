// Window tests: a QApplication on the offscreen platform, settings in a
// temporary folder, and the scripted platform answering modal dialogs.
#pragma once
#include <QApplication>
#include <QDialog>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include "app/paint_threads.h"
#include "core/ModVT.h"
#include "core/startup.h"
#include "support/test_support.h"

namespace vt::test {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "gui_test";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // As the program does: painting large pictures short of memory must not
    // wait for threads Qt cannot start.
    KeepPaintThreads();
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};

// An inline variable exists once however many sources include this header, so the environment is
// registered once; googletest owns and deletes it.
inline ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class GuiTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    settingsDir_ = std::make_unique<TempDir>();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(settingsDir_->path()));
    SetStartValues(DataDir());
    ui.onYield = [] { QCoreApplication::processEvents(); };
    // Shows the dialog without a blocking exec. A dialog the script leaves open, or one with no
    // script, is rejected and so returns as cancelled.
    ui.modalRunner = [](QDialog& dialog, std::function<void(QDialog&)> script) {
      dialog.show();
      QCoreApplication::processEvents();
      if (script) script(dialog);
      QCoreApplication::processEvents();
      if (dialog.isVisible()) dialog.reject();
      return dialog.result();
    };
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    QCoreApplication::processEvents();
    // processEvents does not deliver deferred deletes outside a running event loop, so they are
    // sent here, before the module's own teardown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ModuleTest::TearDown();
  }
  std::string SettingsFile() const { return settingsDir_->path() + "/Tandry_2/Tandry_2.ini"; }

  std::unique_ptr<TempDir> settingsDir_;
};

}  // namespace vt::test
