// The image processor window with a folder of user files to open, the open
// dialog answered by the scripted platform.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "gui/gui_support.h"
#include "processor/frmExamine.h"

namespace vt::test {

class ExamineWithFiles : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    files = std::make_unique<TempDir>();
    w = std::make_unique<frmExamine>();
    w->show();
  }
  void TearDown() override {
    w.reset();
    files.reset();
    GuiTest::TearDown();
  }
  std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string p = files->File(name);
    WriteBytes(p, bytes);
    return p;
  }
  // File > Open of the file at path.
  void Open(const std::string& path) {
    ui.openResults.push_back(platform::ScriptedPlatform::Chosen(path));
    w->mnuFileSel_Click(0);
  }
  std::unique_ptr<TempDir> files;
  std::unique_ptr<frmExamine> w;
};

}  // namespace vt::test
