// The enhancement windows short of memory: each opening, Apply, Undo and
// Redo run in a child process whose address space is capped below what the
// step needs. The program goes on, says once that memory is short (naming
// the image as the list does and what could not be done), and nothing
// changes: the window on show, the slot's working bitmap and name, a
// pending result and its "temp.bmp".
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QSlider>


#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/picture_box.h"
#include "core/memory_message.h"
#include "enhance/frmFilter.h"
#include "enhance/frmMask.h"
#include "enhance/frmScale.h"
#include "gui/enhance_support.h"
#include "support/low_memory.h"

using namespace vt;
using namespace vt::test;

namespace {

// 36 MB of pixels a copy: a pixel block and a picture each take that much.
constexpr int kSide = 6000;
// Less than one pixel block: the first copy of the image is refused.
constexpr int64_t kNoBlock = int64_t{20} << 20;
// One pixel block but not a second copy (a picture, a filter's output).
constexpr int64_t kOneBlock = int64_t{50} << 20;
const char kName[] = "large.bmp";

RefBlock Large() {
  return MakeBlock(kSide, kSide, [](int x, int y) { return static_cast<uint8_t>((x * 7 + y * 3) & 255); });
}

uint64_t Hash(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

QMainWindow* MakeEnhanceWindow(const std::string& name) {
  if (name == "frmScale") return new frmScale;
  if (name == "frmMask") return new frmMask;
  return new frmFilter;
}

const CycleControls& ControlsOf(QMainWindow* w) {
  if (auto* s = qobject_cast<frmScale*>(w)) return s->ui();
  if (auto* m = qobject_cast<frmMask*>(w)) return m->ui();
  return qobject_cast<frmFilter*>(w)->ui();
}

PreviewState StateOf(QMainWindow* w) {
  if (auto* s = qobject_cast<frmScale*>(w)) return s->state();
  if (auto* m = qobject_cast<frmMask*>(w)) return m->state();
  return qobject_cast<frmFilter*>(w)->state();
}

// A low limit that changes the image: a result differs from the slot's.
void LowLimit(QMainWindow* w) {
  if (auto* m = qobject_cast<frmMask*>(w)) m->ui().sldLow->setValue(40);
  if (auto* s = qobject_cast<frmScale*>(w)) s->ui().sldLow->setValue(40);
}

// What went wrong, gathered for the child to print.
struct Wrong {
  std::string text;
  void Expect(bool ok, const std::string& what) {
    if (!ok) text += what + "; ";
  }
};

class EnhanceShortOfMemory : public EnhanceTest {
 protected:
  // The large slot, its file and block kept for the comparison.
  void PrepareSlot() {
    OpenSlot(Large(), kName);
    slotBytes = Hash(ReadBytes(Slot()));
  }
  // What every refusal leaves: one memory message with these words, the
  // slot's file and name, the pending flag and "temp.bmp" as they were,
  // and `shown` the one main window on show.
  void Remember() {
    pending = ModVT::ResultPending;
    tempBytes = FileExists(Temp()) ? Hash(ReadBytes(Temp())) : 0;
    pixels = Hash(ModVT::PixelBytes);
  }
  void ExpectUnchanged(Wrong& wrong, const std::string& doing, QWidget* shown) {
    Settle();
    LiftAddressSpaceCap();
    wrong.Expect(ui.messages.size() == 1, std::to_string(ui.messages.size()) + " messages, the last: " +
                                              ui.LastText());
    const Failure expected = NoMemoryFailure(doing, kName);
    wrong.Expect(ui.LastCaption() == expected.caption, "caption " + ui.LastCaption());
    wrong.Expect(ui.LastText() == expected.text, "text " + ui.LastText());
    wrong.Expect(VisibleMainWindows() == 1 && shown->isVisible(), "another window is on show");
    wrong.Expect(ModVT::SlotNames[0] == kName, "slot name " + ModVT::SlotNames[0]);
    wrong.Expect(Hash(ReadBytes(Slot())) == slotBytes, "the slot's working bitmap changed");
    wrong.Expect(ModVT::ResultPending == pending, "ResultPending changed");
    wrong.Expect((FileExists(Temp()) ? Hash(ReadBytes(Temp())) : 0) == tempBytes, "temp.bmp changed");
    wrong.Expect(Hash(ModVT::PixelBytes) == pixels, "the pixel block changed");
  }
  // The child's folders go with it: it ends without the fixture's tear-down.
  std::string Done(const Wrong& wrong) {
    std::filesystem::remove_all(work.path());
    std::filesystem::remove_all(settingsDir_->path());
    return wrong.text;
  }
  uint64_t slotBytes = 0, tempBytes = 0, pixels = 0;
  bool pending = false;
};

// --- opening -------------------------------------------------------------------

struct OpenCase {
  const char* target;
  int toolItem;  // the image processor's Tools item
  const char* doing;
};
const OpenCase kOpenings[] = {
    {"frmScale", 18, "open the luminance scaling window for"},
    {"frmFilter", 19, "open the image filter window for"},
    {"frmMask", 20, "open the image mask window for"},
};

// No window of the target's kind is left, shown or hidden.
bool NoneLeft(const std::string& target) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName().toStdString() == target) return false;
  return true;
}

TEST_F(EnhanceShortOfMemory, TheProcessorStaysWhenAWindowCannotOpen) {
  VT_SKIP_WITHOUT_ADDRESS_LIMITS();
  for (const OpenCase& c : kOpenings)
    for (int64_t headroom : {kNoBlock, kOneBlock}) {
      SCOPED_TRACE(std::string(c.target) + " with " + std::to_string(headroom >> 20) + " MiB");
      frmExamine* examine = nullptr;
      EXPECT_SHORT_OF_MEMORY(
          [&] {
            PrepareSlot();
            examine = new frmExamine;
            examine->show();
            Settle();
            Remember();
          },
          headroom,
          [&] {
            examine->ui().mnuToolSel[static_cast<size_t>(c.toolItem)]->trigger();
            Wrong wrong;
            ExpectUnchanged(wrong, c.doing, examine);
            wrong.Expect(NoneLeft(c.target), "a window was left behind");
            wrong.Expect(!examine->ui().picMark->picture().isNull(), "the processor lost its picture");
            // With the memory back the same item opens the window.
            examine->ui().mnuToolSel[static_cast<size_t>(c.toolItem)]->trigger();
            Settle();
            wrong.Expect(!examine->isVisible() && VisibleMainWindows() == 1, "the window did not open later");
            return Done(wrong);
          });
    }
}

TEST_F(EnhanceShortOfMemory, AWindowWithAPendingResultStaysAsItWas) {
  VT_SKIP_WITHOUT_ADDRESS_LIMITS();
  // The scaling window's Options 4 opens the filter window, the mask
  // window's Options 3 the scaling window.
  struct Case {
    const char* from;
    int option;
    const char* doing;
  } cases[] = {{"frmScale", 4, "open the image filter window for"},
               {"frmMask", 3, "open the luminance scaling window for"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    QMainWindow* w = nullptr;
    EXPECT_SHORT_OF_MEMORY(
        [&] {
          PrepareSlot();
          w = MakeEnhanceWindow(c.from);
          w->show();
          Settle();
          LowLimit(w);
          ControlsOf(w).cmdApply->click();
          Settle();
          ASSERT_TRUE(ModVT::ResultPending);
          Remember();
        },
        kOneBlock,
        [&] {
          auto& ways = qobject_cast<frmScale*>(w) ? qobject_cast<frmScale*>(w)->ways()
                                                  : qobject_cast<frmMask*>(w)->ways();
          const bool hist1 = FileExists(Hist(1));
          const bool hist2 = FileExists(Hist(2));
          ways.mnuOptSel_Click(c.option);
          Wrong wrong;
          ExpectUnchanged(wrong, c.doing, w);
          wrong.Expect(StateOf(w) == PreviewState::Applied, "the result is no longer on show");
          wrong.Expect(FileExists(Hist(1)) == hist1 && FileExists(Hist(2)) == hist2,
                       "the histogram pictures went");
          // The window is not left behind: a second try still asks.
          ways.mnuOptSel_Click(c.option);
          Settle();
          wrong.Expect(!w->isVisible() && VisibleMainWindows() == 1, "the switch did not go on later");
          wrong.Expect(ModVT::SlotNames[0] == std::string("~") + kName, "the result was not committed later");
          return Done(wrong);
        });
  }
}

// --- the cycle -----------------------------------------------------------------

struct CycleCase {
  const char* what;
  const char* window;
  // Run without the cap: the state the window is in before the step.
  std::function<void(QMainWindow*)> before;
  // The step, under the cap.
  std::function<void(const CycleControls&)> step;
  const char* doing;
  int64_t headroom;
};

void Settled() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
void Apply(QMainWindow* w) {
  ControlsOf(w).cmdApply->click();
  Settled();
}
void ApplyUndo(QMainWindow* w) {
  Apply(w);
  ControlsOf(w).cmdCancel->click();
  Settled();
}

void LowApplyUndo(QMainWindow* w) {
  LowLimit(w);
  ApplyUndo(w);
}

const CycleCase kCycle[] = {
    {"scale Apply", "frmScale", nullptr, [](const CycleControls& c) { c.cmdApply->click(); },
     "apply the luminance scaling to", kNoBlock},
    // A result undone stays for Redo when a second Apply is refused.
    {"scale Apply after Undo", "frmScale", LowApplyUndo, [](const CycleControls& c) { c.cmdApply->click(); },
     "apply the luminance scaling to", kNoBlock},
    {"scale Undo", "frmScale", [](QMainWindow* w) {
       LowLimit(w);
       Apply(w);
     }, [](const CycleControls& c) { c.cmdCancel->click(); },
     "undo the luminance scaling of", kNoBlock},
    {"mask Apply", "frmMask", LowLimit, [](const CycleControls& c) { c.cmdApply->click(); }, "apply the mask to",
     kNoBlock},
    {"mask Redo", "frmMask", LowApplyUndo,
     [](const CycleControls& c) { c.cmdRedo->click(); }, "redo the mask of", kNoBlock},
    // The slot's copy fits, the filter's output does not.
    {"filter Apply", "frmFilter", nullptr, [](const CycleControls& c) { c.cmdApply->click(); },
     "apply the filter to", kOneBlock},
    {"filter Apply without a copy", "frmFilter", nullptr, [](const CycleControls& c) { c.cmdApply->click(); },
     "apply the filter to", kNoBlock},
};

TEST_F(EnhanceShortOfMemory, ACycleStepWithoutMemoryLeavesTheWindowAsItWas) {
  VT_SKIP_WITHOUT_ADDRESS_LIMITS();
  for (const CycleCase& c : kCycle) {
    SCOPED_TRACE(c.what);
    QMainWindow* w = nullptr;
    PreviewState state{};
    EXPECT_SHORT_OF_MEMORY(
        [&] {
          PrepareSlot();
          w = MakeEnhanceWindow(c.window);
          w->show();
          Settle();
          if (c.before) c.before(w);
          ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
          state = StateOf(w);
          Remember();
        },
        c.headroom,
        [&] {
          c.step(ControlsOf(w));
          Wrong wrong;
          ExpectUnchanged(wrong, c.doing, w);
          wrong.Expect(StateOf(w) == state, "the window's state changed");
          const QImage& picture = ControlsOf(w).Image1->picture();
          wrong.Expect(picture.size() == QSize(kSide, kSide), "the preview lost its picture");
          return Done(wrong);
        });
  }
}

}  // namespace
