// The aligner, the combiner and the composite short of memory: opening each
// window, choosing an image in its lists, and its main step (Align in Crop
// and in Mosaic mode, the combiner's Combine, the composite's Combine), each
// run in a child process whose address space is capped below what the step
// needs. The program goes on, says so once in the one wording naming the
// image, and nothing changes: the window on show, the slots' files and
// names, the hold files, the result file, the marks, the shared pixel block.
// A switch from a window whose image on show its commit would make the
// slot's (the processor's toggled effect, the scaling window's result kept
// for Redo) is refused before that commit: the effect or the result stays.
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/picture_box.h"
#include "app/picture_file.h"
#include "app/window_registry.h"
#include "enhance/frmScale.h"
#include "formats/file_io.h"
#include "gui/multi_probe.h"
#include "gui/multi_support.h"
#include "multi/frmAlign.h"
#include "multi/frmColor.h"
#include "multi/frmCombine.h"
#include "processor/frmExamine.h"
#include "program/startup_qt.h"
#include "support/low_memory.h"

using namespace vt;
using namespace vt::test;
namespace M = vt::ModVT;

namespace {

// 34 MiB of pixel block and as much of picture: above the size from which
// the allocator always maps a block of its own and gives it back when it
// is freed, so that what the cap leaves is what the step can have.
constexpr int kBig = 6000;
constexpr int kSmall = 64;

// A file's bytes as one number, read in small pieces so that the check
// itself asks for no memory under the cap.
uint64_t Digest(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  uint64_t h = 1469598103934665603ull;
  unsigned char buf[1 << 14];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
    for (size_t i = 0; i < n; ++i) h = (h ^ buf[i]) * 1099511628211ull;
  std::fclose(f);
  return h;
}

// What must stay as it was through a refused step.
struct Snapshot {
  std::vector<uint64_t> files;
  std::vector<std::string> names;
  uint64_t pixels = 0;  // of PixelBytes, not a copy: the check asks for no memory
  Single width = 0, height = 0;
  Integer count = 0, current = 0;
  bool holdFiles = false, result = false;

  static Snapshot Take() {
    Snapshot s;
    s.count = M::OpenImageCount;
    s.current = M::CurrentSlot;
    for (int n = 0; n < kSlotCount; ++n) {
      s.files.push_back(Digest(SlotFilePath(n)));
      s.names.push_back(M::SlotNames[n]);
      s.holdFiles = s.holdFiles || FileExists(HoldFilePath(n));
    }
    s.result = FileExists(ResultFilePath());
    s.pixels = M::PixelBytes.size();
    for (uint8_t b : M::PixelBytes) s.pixels = (s.pixels ^ b) * 1099511628211ull;
    s.width = M::ImageWidth;
    s.height = M::ImageHeight;
    return s;
  }
  // What differs, as text; empty when nothing does.
  std::string Compare() const {
    const Snapshot now = Take();
    std::string d;
    if (now.count != count) d += "OpenImageCount changed; ";
    if (now.current != current) d += "CurrentSlot changed; ";
    for (int n = 0; n < kSlotCount; ++n) {
      if (now.files[n] != files[n]) d += "slot " + std::to_string(n) + "'s file changed; ";
      if (now.names[n] != names[n]) d += "slot " + std::to_string(n) + "'s name changed; ";
    }
    if (now.holdFiles != holdFiles) d += "hold files changed; ";
    if (now.result != result) d += "temp.bmp changed; ";
    if (now.pixels != pixels) d += "PixelBytes changed; ";
    if (now.width != width || now.height != height) d += "the header values changed; ";
    return d;
  }
};

class MultiShortOfMemory : public GuiTest {
 public:
  void TearDown() override {
    for (const char* n : {"frmAlign", "frmCombine", "frmColor", "frmExamine", "frmScale", "frmMask", "frmFilter"})
      SetWindowFactory(n, nullptr);
    GuiTest::TearDown();
  }

  platform::ScriptedPlatform& Ui() { return ui; }
  // The one message, naming the image and what could not be done.
  std::string OneMessage(const std::string& doing, const std::string& image) const {
    const std::string want =
        "There is not enough memory to " + doing + " \"" + image + "\". Nothing was changed.";
    if (ui.messages.size() != 1) return std::to_string(ui.messages.size()) + " messages; ";
    if (ui.messages[0].caption != "MEMORY ERROR") return "caption " + ui.messages[0].caption + "; ";
    if (ui.messages[0].text != want) return "message \"" + ui.messages[0].text + "\"; ";
    return {};
  }

  Snapshot before;
  QMainWindow* from = nullptr;  // the window a switch starts from
  frmAlign* align = nullptr;
  frmCombine* combine = nullptr;
  frmColor* color = nullptr;
  frmExamine* examine = nullptr;
  frmScale* scale = nullptr;
  QImage shown;  // the picture on show before the step
};

using Fixture = MultiShortOfMemory;

struct Case {
  const char* name;
  std::function<void(Fixture&)> prepare;
  int64_t headroom;
  std::function<std::string(Fixture&)> body;  // what went wrong, besides the snapshot
};

// The switch from a window of the program to a multi-image window whose
// current image does not fit: the window the user came from stays shown
// and the target is never shown.
void PrepareSwitch(Fixture& f) {
  OpenSlots({{kSmall, kSmall, "small.bmp"}, {kBig, kBig, "big.bmp"}});
  SetWindowFactory("frmAlign", [] { return new frmAlign; });
  SetWindowFactory("frmCombine", [] { return new frmCombine; });
  SetWindowFactory("frmColor", [] { return new frmColor; });
  f.from = new QMainWindow;
  f.from->setAttribute(Qt::WA_DeleteOnClose);
  f.from->show();
  // The block of the window the user came from, which must stay.
  M::PixelBytes.assign(100, 7);
  M::ImageWidth = 10;
  M::ImageHeight = 10;
  M::OriginalFilesText = "kept";
    f.before = Snapshot::Take();
}

std::string SwitchBody(Fixture& f, const char* target) {
  const bool switched = SwitchMainWindow(*f.from, target, true, nullptr);
  Settle();
  std::string d = f.OneMessage("show", "big.bmp");
  if (switched) d += "the switch was not refused; ";
  if (!f.from->isVisible()) d += "the window the user came from is gone; ";
  if (!Shown<frmAlign>().empty() || !Shown<frmCombine>().empty() || !Shown<frmColor>().empty())
    d += "the target was shown; ";
  if (M::OriginalFilesText != "kept") d += "OriginalFilesText changed; ";
  return d;
}

// A list choice of the big image while the small one is shown.
void PrepareChoice() {
  OpenSlots({{kBig, kBig, "big.bmp"}, {kSmall, kSmall, "small.bmp"}});
}

std::string ChoiceChecks(Fixture& f, QComboBox* list, int expectIndex, const PictureBox* box) {
  std::string d = f.OneMessage("show", "big.bmp");
  if (list->currentIndex() != expectIndex) d += "the list moved; ";
  if (box && box->picture() != f.shown) d += "the picture on show changed; ";
  return d;
}

// Two marked images for Align; the first is small, so a crop fails on the
// second image, after the first was cut.
void PrepareAlign(Fixture& f, int mode, bool firstSmall) {
  if (firstSmall)
    OpenSlots({{kSmall, kSmall, "first.bmp"}, {kBig, kBig, "second.bmp"}});
  else
    OpenSlots({{kBig, kBig, "first.bmp"}, {kBig, kBig, "second.bmp"}});
  M::CurrentSlot = 0;
  f.align = new frmAlign;
  f.align->show();
  if (mode == 1) f.align->mnuModeSel_Click(1);
  MultiProbe::Mark(*f.align, 0, SlotMark{10, 10, static_cast<Integer>((firstSmall ? kSmall : kBig) - 1),
                                         static_cast<Integer>((firstSmall ? kSmall : kBig) - 1)});
  MultiProbe::Mark(*f.align, 1, SlotMark{20, 20, kBig - 1, kBig - 1});
  Settle();
  f.shown = f.align->ui().picMark->picture().copy();
  f.before = Snapshot::Take();
  f.Ui().Clear();
}

std::string AlignBody(Fixture& f, const std::string& doing, const std::string& image) {
  f.align->ui().cmdAlign->click();
  Settle();
  std::string d = f.OneMessage(doing, image);
  if (f.align->unsavedResult()) d += "a result is pending; ";
  if (!f.align->marked(0) || !f.align->marked(1)) d += "a mark was lost; ";
  if (f.align->ui().Combo1->count() != 2) d += "the list changed; ";
  if (f.align->ui().picMark->picture() != f.shown) d += "the picture on show changed; ";
  if (!f.align->isVisible()) d += "the aligner is gone; ";
  return d;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // Openings: the pixel block fits, its picture does not.
      {"OpenAligner", [](Fixture& f) { PrepareSwitch(f); }, 48 << 20,
       [](Fixture& f) { return SwitchBody(f, "frmAlign"); }},
      {"OpenCombiner", [](Fixture& f) { PrepareSwitch(f); }, 48 << 20,
       [](Fixture& f) { return SwitchBody(f, "frmCombine"); }},
      {"OpenComposite", [](Fixture& f) { PrepareSwitch(f); }, 48 << 20,
       [](Fixture& f) { return SwitchBody(f, "frmColor"); }},
      // List choices: the pixel block itself does not fit.
      {"ChooseInAligner",
       [](Fixture& f) {
         PrepareChoice();
         M::CurrentSlot = 1;
         f.align = new frmAlign;
         f.align->show();
         Settle();
         f.shown = f.align->ui().picMark->picture().copy();
         f.before = Snapshot::Take();
         f.Ui().Clear();
       },
       8 << 20,
       [](Fixture& f) {
         f.align->ui().Combo1->setCurrentIndex(0);
         f.align->Combo1_Click();
         std::string d = ChoiceChecks(f, f.align->ui().Combo1, 1, f.align->ui().picMark);
         if (f.align->shownSlot() != 1) d += "ShownSlot changed; ";
         return d;
       }},
      {"ChooseInCombiner",
       [](Fixture& f) {
         PrepareChoice();
         M::CurrentSlot = 1;
         f.combine = new frmCombine;
         f.combine->show();
         Settle();
         f.shown = f.combine->ui().Image1->pixmap().toImage();
         f.before = Snapshot::Take();
         f.Ui().Clear();
       },
       8 << 20,
       [](Fixture& f) {
         f.combine->ui().Combo1->setCurrentIndex(0);
         f.combine->Combo1_Click();
         std::string d = ChoiceChecks(f, f.combine->ui().Combo1, 1, nullptr);
         if (f.combine->ui().Image1->pixmap().toImage() != f.shown) d += "preview #1 changed; ";
         if (f.combine->ui().Label1->text() != "Image #1: small.bmp") d += "Label1 changed; ";
         return d;
       }},
      {"ChooseInComposite",
       [](Fixture& f) {
         PrepareChoice();
         M::CurrentSlot = 1;
         f.color = new frmColor;
         f.color->show();
         Settle();
         f.shown = f.color->ui().picColor->picture().copy();
         f.before = Snapshot::Take();
         f.Ui().Clear();
       },
       8 << 20,
       [](Fixture& f) {
         f.color->ui().ComboG->setCurrentIndex(0);
         f.color->ComboG_Click();
         return ChoiceChecks(f, f.color->ui().ComboG, 1, f.color->ui().picColor);
       }},
      // The main steps.
      {"AlignCrop", [](Fixture& f) { PrepareAlign(f, 0, true); }, 8 << 20,
       [](Fixture& f) { return AlignBody(f, "crop", "second.bmp"); }},
      {"AlignMosaic", [](Fixture& f) { PrepareAlign(f, 1, false); }, 8 << 20,
       [](Fixture& f) { return AlignBody(f, "build the mosaic of", "first.bmp"); }},
      {"CombinerCombine",
       [](Fixture& f) {
         OpenSlots({{kBig, kBig, "one.bmp"}, {kBig, kBig, "two.bmp"}});
         f.combine = new frmCombine;
         f.combine->show();
         f.combine->ui().Combo1->setCurrentIndex(0);
         f.combine->Combo1_Click();
         f.combine->ui().Option1->click();
         Settle();
         f.before = Snapshot::Take();
         f.Ui().Clear();
       },
       // Image #1's block fits, image #2's does not.
       48 << 20,
       [](Fixture& f) {
         f.combine->ui().cmdCombine->click();
         Settle();
         std::string d = f.OneMessage("combine", "two.bmp");
         if (f.combine->unsavedResult()) d += "a result is pending; ";
         if (!f.combine->ui().cmdCombine->isEnabled()) d += "Combine is locked; ";
         return d;
       }},
      {"CompositeCombine",
       [](Fixture& f) {
         OpenSlots({{kBig, kBig, "red.bmp"}, {kBig, kBig, "green.bmp"}, {kBig, kBig, "blue.bmp"}});
         M::CurrentSlot = 0;
         f.color = new frmColor;
         f.color->show();
         f.color->ui().ComboG->setCurrentIndex(1);
         f.color->ComboG_Click();
         f.color->ui().ComboB->setCurrentIndex(2);
         f.color->ComboB_Click();
         f.color->ui().ComboR->setCurrentIndex(0);
         f.color->ComboR_Click();
         Settle();
         f.shown = f.color->ui().picColor->picture().copy();
         f.before = Snapshot::Take();
         f.Ui().Clear();
       },
       // The 103 MiB of composite rows do not fit.
       48 << 20,
       [](Fixture& f) {
         f.color->ui().cmdCombine->click();
         Settle();
         std::string d = f.OneMessage("make the color composite of", "red.bmp");
         if (f.color->unsavedResult()) d += "a result is pending; ";
         if (f.color->ui().picColor->picture() != f.shown) d += "the picture on show changed; ";
         return d;
       }},
  };
  return cases;
}

class MultiShortOfMemoryCase : public MultiShortOfMemory,
                               public ::testing::WithParamInterface<size_t> {};

TEST_P(MultiShortOfMemoryCase, RefusedWithTheOneMessageAndNothingChanged) {
  const Case& c = Cases()[GetParam()];
  const auto prepare = [&] { c.prepare(*this); };
  EXPECT_SHORT_OF_MEMORY(prepare, c.headroom, [&]() -> std::string {
    std::string wrong = c.body(*this);
    wrong += before.Compare();
    return wrong.empty() ? wrong : std::string(c.name) + ": " + wrong;
  });
}

INSTANTIATE_TEST_SUITE_P(Steps, MultiShortOfMemoryCase, ::testing::Range<size_t>(0, 10),
                         [](const ::testing::TestParamInfo<size_t>& i) {
                           return std::string(Cases()[i.param].name);
                         });

// With the memory there, the same steps succeed: the refusals above come
// from the cap, not from the images.
TEST_F(MultiShortOfMemory, WithTheMemoryThereTheStepsSucceed) {
  PrepareAlign(*this, 0, true);
  align->ui().cmdAlign->click();
  EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
  EXPECT_TRUE(align->unsavedResult());
  EXPECT_EQ(M::SlotNames[1], "~second.bmp");
  align->close();
  Settle();
}

// --- switches that would commit what the caller shows -------------------------

// The multi-image windows by the File item that switches to them, in the
// image processor and in the enhancement windows alike.
struct Target {
  const char* name;
  int fileItem;
};
const Target kTargets[] = {{"frmAlign", 4}, {"frmCombine", 5}, {"frmColor", 6}};

constexpr int kNegativeItem = 6;  // the processor's Tools item

bool TargetShown() { return !Shown<frmAlign>().empty() || !Shown<frmCombine>().empty() || !Shown<frmColor>().empty(); }

// The caller of a switch, over the current slot: the processor with the
// negative on show ("dummy.bmp", which its commit renames onto the slot's
// file), or the scaling window with a result undone ("temp.bmp" kept for
// Redo, which its commit deletes with the histogram pictures).
enum class Caller { NegativeOnShow, ScalingUndone };

struct PendingCase {
  Caller caller;
  Target target;
  std::string Name() const {
    return std::string(caller == Caller::NegativeOnShow ? "NegativeOnShowTo" : "ScalingUndoneTo") +
           (target.name + 3);
  }
};

void PrintTo(const PendingCase& c, std::ostream* os) { *os << c.Name(); }

std::vector<PendingCase> PendingCases() {
  std::vector<PendingCase> cases;
  for (Caller c : {Caller::NegativeOnShow, Caller::ScalingUndone})
    for (const Target& t : kTargets) cases.push_back({c, t});
  return cases;
}

class PendingSwitch : public MultiShortOfMemory, public ::testing::WithParamInterface<PendingCase> {
 protected:
  // The caller on show over one slot of the given side, in its state.
  void PrepareCaller(Caller caller, int side, const char* name) {
    RegisterWindows();
    OpenSlots({{side, side, name}});
    M::CurrentImageName = name;
    if (caller == Caller::NegativeOnShow) {
      examine = new frmExamine;
      examine->show();
      Settle();
      examine->mnuToolSel_Click(kNegativeItem);
      from = examine;
      pendingFile = EffectFilePath();
    } else {
      scale = new frmScale;
      scale->show();
      Settle();
      // A low clip that changes the image: the result differs from the slot.
      scale->ui().sldLow->setValue(40);
      scale->ui().cmdApply->click();
      scale->ui().cmdCancel->click();
      from = scale;
      pendingFile = ResultFilePath();
    }
    Settle();
    ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
    ASSERT_TRUE(FileExists(pendingFile));
    pendingBytes = Digest(pendingFile);
    M::OriginalFilesText = "kept";
  }
  void SwitchFrom(Caller caller, const Target& t) {
    if (caller == Caller::NegativeOnShow)
      examine->mnuFileSel_Click(t.fileItem);
    else
      scale->ways().mnuFileSel_Click(t.fileItem);
    Settle();
  }
  // What the caller's commit would have changed, as text.
  std::string CallerChanges(Caller caller) const {
    std::string d;
    if (!from->isVisible()) d += "the caller is not on show; ";
    if (Digest(pendingFile) != pendingBytes) d += TitleOf(pendingFile) + " changed; ";
    if (caller == Caller::NegativeOnShow) {
      if (!examine->effectActive() || !examine->ui().mnuToolSel[kNegativeItem]->isChecked())
        d += "the negative is no longer on show; ";
    } else {
      if (scale->state() != PreviewState::Undone || M::ResultPending) d += "the result is not kept for Redo; ";
      if (!FileExists(HistogramFilePath(1)) || !FileExists(HistogramFilePath(2)))
        d += "the histogram pictures went; ";
    }
    return d;
  }
  std::string pendingFile;
  uint64_t pendingBytes = 0;
};

TEST_P(PendingSwitch, RefusedBeforeTheCallerCommits) {
  VT_SKIP_WITHOUT_ADDRESS_LIMITS();
  const PendingCase c = GetParam();
  const auto prepare = [&] {
    PrepareCaller(c.caller, kBig, "big.bmp");
    before = Snapshot::Take();
    ui.Clear();
  };
  // The pixel block fits, its picture does not.
  EXPECT_SHORT_OF_MEMORY(prepare, 48 << 20, [&]() -> std::string {
    SwitchFrom(c.caller, c.target);
    std::string wrong = OneMessage("show", "big.bmp");
    if (TargetShown()) wrong += "the target was shown; ";
    if (M::OriginalFilesText != "kept") wrong += "OriginalFilesText changed; ";
    wrong += CallerChanges(c.caller);
    wrong += before.Compare();
    return wrong.empty() ? wrong : c.Name() + ": " + wrong;
  });
}

INSTANTIATE_TEST_SUITE_P(Callers, PendingSwitch, ::testing::ValuesIn(PendingCases()),
                         [](const ::testing::TestParamInfo<PendingCase>& i) { return i.param.Name(); });

// With the memory there the switch commits the negative first and the
// window shows it: the slot's file is the effect's, its name has "~", and
// the shared block and the picture on show are the negative's.
class CommittedSwitch : public PendingSwitch {};

QImage Comparable(const QImage& i) { return i.convertToFormat(QImage::Format_RGB32); }

TEST_P(CommittedSwitch, TheWindowShowsTheCommittedNegative) {
  const Target t = GetParam().target;
  PrepareCaller(Caller::NegativeOnShow, kSmall, "small.bmp");
  const std::vector<uint8_t> negative = ReadBytes(EffectFilePath());
  const BitmapHeader h = ReadBitmapHeaderOf(EffectFilePath());
  ASSERT_TRUE(h.ok());
  const std::vector<uint8_t> block(negative.begin() + h.pixelOffset,
                                   negative.begin() + h.pixelOffset + h.pixelDataSize);
  Outcome<QImage> picture = ReadPicture(EffectFilePath());
  ASSERT_TRUE(picture);
  const QImage expected = Comparable(picture.value());
  const QWidgetList earlier = QApplication::topLevelWidgets();
  SwitchFrom(Caller::NegativeOnShow, t);
  EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
  EXPECT_FALSE(examine->isVisible());
  EXPECT_EQ(M::SlotNames[0], "~small.bmp");
  EXPECT_EQ(ReadBytes(SlotFilePath(0)), negative);
  EXPECT_FALSE(FileExists(EffectFilePath()));
  EXPECT_EQ(M::PixelBytes, block);
  // The window the switch made (an earlier test's aligner may be left).
  QWidget* made = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName() == t.name && !earlier.contains(w)) made = w;
  ASSERT_NE(made, nullptr) << t.name << " is not on show";
  std::vector<QImage> previews;
  if (auto* a = qobject_cast<frmAlign*>(made)) previews = {a->ui().picMark->picture()};
  if (auto* b = qobject_cast<frmCombine*>(made))
    previews = {b->ui().Image1->pixmap().toImage(), b->ui().Image2->pixmap().toImage()};
  if (auto* r = qobject_cast<frmColor*>(made)) previews = {r->ui().picColor->picture()};
  for (const QImage& p : previews) EXPECT_EQ(Comparable(p), expected) << t.name;
}

INSTANTIATE_TEST_SUITE_P(Targets, CommittedSwitch,
                         ::testing::Values(PendingCase{Caller::NegativeOnShow, kTargets[0]},
                                           PendingCase{Caller::NegativeOnShow, kTargets[1]},
                                           PendingCase{Caller::NegativeOnShow, kTargets[2]}),
                         [](const ::testing::TestParamInfo<PendingCase>& i) { return std::string(i.param.target.name); });

}  // namespace
