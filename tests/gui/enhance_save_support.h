// The fixture of the enhancement windows' save tests (scaling, mask and
// filter): the windows registered, an output folder, the Save dialog and
// the FITS options dialog answered by script, and the saved bitmap read by
// Pillow.
#pragma once
#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/frmFITS.h"
#include "formats/file_io.h"
#include "gui/gui_support.h"
#include "gui/save_support.h"
#include "program/startup_qt.h"

namespace vt::test {

class EnhanceSaveTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    RegisterWindows();
    out = std::make_unique<TempDir>();
  }
  static void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  template <class W>
  static W* Open() {
    auto* w = new W;
    w->show();
    Settle();
    return w;
  }
  // The next Save dialog answers with this file; the options dialog (if
  // any) chooses sixteen bits when asked and records whether it could.
  void Answer(const std::string& path, bool sixteen = false) {
    ui.saveResults.push_back(platform::ScriptedPlatform::Chosen(path));
    ui.modalScripts.push_back([this, sixteen](QDialog& d) {
      auto* f = qobject_cast<frmFITS*>(&d);
      ASSERT_NE(f, nullptr);
      sixteenOffered = f->ui().Option2->isEnabled();
      if (sixteen && sixteenOffered) f->ui().Option2->click();
      else f->ui().Option1->click();
      f->ui().cmdClose->click();
    });
  }
  static std::vector<uint8_t> Bytes(const std::string& path) {
    std::vector<uint8_t> b;
    ReadWholeFile(path, b);
    return b;
  }
  std::unique_ptr<TempDir> out;
  bool sixteenOffered = false;
};

// Pillow reads the saved bitmap with the grey levels our own reader finds,
// row for row (where Debian's python3 is there to run it).
inline void ExpectPillowReadsBitmap(const std::string& path) {
  if (DebianPython().empty()) return;
  const IntImage pic = PictureOf(ReadBlockFile(path));
  std::string want;
  for (int32_t v : pic.v) want += std::to_string(v) + ",";
  std::string got;
  ASSERT_EQ(RunPython("from PIL import Image\nim = Image.open(" + Quoted(path) +
                          ").convert('L')\nprint(','.join(str(v) for v in im.getdata()) + ',')\n",
                      &got),
            0)
      << got;
  EXPECT_EQ(got, want + "\n");
}

}  // namespace vt::test
