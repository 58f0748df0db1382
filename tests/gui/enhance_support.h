// Helpers of the scaling and mask window tests: a slot to work on, plain
// references of the two pixel rules written straight from their rules, and
// the window's state read from its controls.
#pragma once
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QSlider>
#include <QGroupBox>

#include "app/window_registry.h"
#include "enhance/frmMask.h"

#include <cmath>

#include "enhance/enhance_ways.h"
#include "gui/examine_tools_support.h"
#include "program/startup_qt.h"

namespace vt::test {

// The scaling of one level, literally: x in single precision, the gain and
// the power or logarithm in double, one rounding to single, clip, half to even.
inline uint8_t RefScale(int type, int low, int high, float e, int p) {
  const double r = high - low;
  const double gains[8] = {255.0 / r,
                           255.0 / std::log(r + 1),
                           255.0 / std::pow(r, 0.3333),
                           255.0 / std::pow(r, 0.5),
                           255.0 / std::pow(r, 2.0),
                           255.0 / std::pow(r, 3.0),
                           255.0 / std::pow(r, static_cast<double>(e)),
                           (255.0 - low) / r};
  const double g = gains[type];
  float x = static_cast<float>(p) - static_cast<float>(low);
  if (x < 0) x = 0;
  float y = 0;
  const double k[8] = {1, 0, 0.333, 0.5, 2.0, 3.0, static_cast<double>(e), 0};
  if (type == 0) y = static_cast<float>(static_cast<double>(x) * g);
  else if (type == 1) y = static_cast<float>(std::log(static_cast<double>(x + 1.0f)) * g);
  else if (type == 7) y = static_cast<float>(static_cast<double>(static_cast<float>(p)) * g + low);
  else y = static_cast<float>(std::pow(static_cast<double>(x), k[type]) * g);
  if (y > 255) y = 255;
  else if (y < 0) y = 0;
  return static_cast<uint8_t>(std::nearbyint(y));
}

inline uint8_t RefMask(int low, int high, int colour, int p) {
  return (p <= low || p >= high) ? static_cast<uint8_t>(colour) : static_cast<uint8_t>(p);
}

inline RefBlock MapBlock(const RefBlock& b, const std::function<uint8_t(int)>& f) {
  RefBlock r = b;
  for (auto& v : r.bytes) v = f(v);
  return r;
}

// Window tests of the enhancement windows: one slot open, the windows
// registered.
class EnhanceTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    RegisterWindows();
  }
  void OpenSlot(const RefBlock& b, const std::string& name = "stars.bmp") {
    WriteSlotBlock(0, b, name);
    ModVT::OpenImageCount = 1;
    ModVT::CurrentSlot = 0;
    ModVT::CurrentImageName = name;
    block = b;
  }
  static std::string Slot() { return SlotFilePath(0); }
  static std::string Temp() { return ResultFilePath(); }
  static std::string Hist(int n) { return HistogramFilePath(n); }
  // The one visible main window of the given name, or nullptr.
  template <class W>
  static W* Shown() {
    W* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* x = qobject_cast<W*>(w); x && x->isVisible()) found = x;
    return found;
  }
  static int VisibleMainWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QMainWindow*>(w) && w->isVisible()) ++n;
    return n;
  }
  static void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  RefBlock block;
};

// The enabled set of each state, read from the controls.
template <class W>
void ExpectState(const W& w, PreviewState s, const std::vector<QWidget*>& operation) {
  const bool applied = s == PreviewState::Applied;
  const auto& ui = w.ui();
  EXPECT_EQ(ui.cmdApply->isEnabled(), !applied);
  EXPECT_EQ(ui.cmdCancel->isEnabled(), applied);
  EXPECT_EQ(ui.cmdRedo->isEnabled(), s == PreviewState::Undone);
  EXPECT_EQ(ui.cmdSave->isEnabled(), applied);
  for (QWidget* c : operation) EXPECT_EQ(c->isEnabled(), !applied) << c->objectName().toStdString();
  for (int i : {0, 1}) EXPECT_EQ(ui.mnuOptSel[i]->isEnabled(), !applied);
  for (int i : {4, 5, 6}) EXPECT_EQ(ui.mnuFileSel[i]->isEnabled(), !applied);
  for (int i : {0, 2, 8}) EXPECT_TRUE(ui.mnuFileSel[i]->isEnabled());
  for (int i : {3, 4}) EXPECT_TRUE(ui.mnuOptSel[i]->isEnabled());
  EXPECT_EQ(ModVT::ResultPending, applied);
  EXPECT_EQ(w.state(), s);
}

}  // namespace vt::test
