// The image processor short of memory: every toggled effect, the
// magnification and the deconvolution, clicked in a process whose address
// space leaves less than the step needs, give one message naming the image
// and change nothing: the slot's file, its name, the working files, the
// picture, the pixel block, the header values, the toggles and the
// magnification are as they were before the click.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <map>

#include "app/picture_file.h"
#include "gui/examine_tools_support.h"
#include "pixels/parallel.h"
#include "processor/frmDeConv.h"
#include "support/low_memory.h"

using namespace vt;
using namespace vt::test;

namespace {

constexpr int64_t kMiB = int64_t{1} << 20;

struct Case {
  const char* label;
  int side;          // of the square 8-bit image
  int before;        // Tools item on before the click (0: none)
  int item;          // the Tools item clicked
  int64_t headroom;  // MiB above what the process maps at the click
  const char* doing;  // as the message says it
  bool apply = false;  // the deconvolution dialog is applied
};

// 6000 x 6000 pixels are a block of 34 MiB; the effects need it twice over
// (the slot's block and the result, or the block and its picture) on top
// of what is on show, the deconvolution's run several times. Blocks above
// 32 MiB are always mapped afresh by the C library, so a block freed
// before the click is never reused from its heap and the cap is exact. The
// magnification is bounded by its 10,000,000 pixels, so its image is
// smaller: 1500 x 1500 at factor 2 needs 34 MiB for its interpolation.
const Case kCases[] = {
    {"NegativeWithoutRoomForTheSlotsBlock", 6000, 0, 6, 16, "show the negative of"},
    {"NegativeWithoutRoomForTheResult", 6000, 0, 6, 48, "show the negative of"},
    {"Raster", 6000, 0, 4, 48, "show the luminance raster of"},
    {"EdgeDetection", 6000, 0, 5, 48, "show the edge detection of"},
    {"PseudoColourWithoutRoomForThePicture", 6000, 0, 7, 48, "show the pseudo-colours of"},
    {"QuarterTurnOverANegative", 6000, 6, 13, 48, "show the quarter turn of"},
    {"HalfTurn", 6000, 0, 14, 48, "show the half turn of"},
    {"FlipVertical", 6000, 0, 15, 48, "show the vertical flip of"},
    {"FlipHorizontalOverAQuarterTurn", 6000, 13, 16, 48, "show the horizontal flip of"},
    {"NegativeSwitchedOff", 6000, 6, 6, 48, "show"},
    {"DeconvolutionBeforeItsDialog", 6000, 0, 8, 48, "deconvolve"},
    {"DeconvolutionRun", 6000, 0, 8, 100, "deconvolve", true},
    {"DeconvolutionRunOverANegative", 6000, 6, 8, 100, "deconvolve", true},
    {"Magnification", 1500, 0, 10, 16, "change the magnification of"},
};

uint64_t Hash(const uint8_t* p, size_t n, uint64_t h = 1469598103934665603ull) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

uint64_t PictureHash(const QImage& img) {
  uint64_t h = Hash(reinterpret_cast<const uint8_t*>(img.constBits()),
                    static_cast<size_t>(img.sizeInBytes()));
  const QList<QRgb> colours = img.colorTable();
  h = Hash(reinterpret_cast<const uint8_t*>(colours.constData()),
           static_cast<size_t>(colours.size()) * sizeof(QRgb), h);
  return h ^ (uint64_t(img.width()) << 32) ^ uint64_t(img.height());
}

// Everything a refused click must leave as it was.
struct Snapshot {
  std::map<std::string, uint64_t> workFiles;  // name -> hash of the bytes
  std::string slotName;
  uint64_t pixels = 0, picture = 0;
  double width = 0, height = 0;
  int64_t stride = 0, dataSize = 0, fileSize = 0;
  std::vector<bool> checks, buttons;
  bool effectActive = false, markActive = false;
  double magnification = 0;
  QString widthText, heightText;

  bool operator==(const Snapshot&) const = default;
};

class ExamineShortOfMemory : public ExamineToolsTest, public testing::WithParamInterface<Case> {
 protected:
  Snapshot Take() const {
    Snapshot s;
    for (const auto& e : std::filesystem::directory_iterator(ModVT::WorkPath)) {
      const std::vector<uint8_t> bytes = ReadBytes(e.path().string());
      s.workFiles[e.path().filename().string()] = Hash(bytes.data(), bytes.size());
    }
    s.slotName = ModVT::SlotNames[0];
    s.pixels = Hash(ModVT::PixelBytes.data(), ModVT::PixelBytes.size());
    s.picture = PictureHash(w->ui().picMark->picture());
    s.width = ModVT::ImageWidth;
    s.height = ModVT::ImageHeight;
    s.stride = ModVT::RowStride;
    s.dataSize = ModVT::PixelDataSize;
    s.fileSize = ModVT::BmpFileSize;
    for (const Toggle& t : Toggles()) {
      s.checks.push_back(w->ui().mnuToolSel[t.item]->isChecked());
      QToolButton* b = w->ButtonByKey(t.key);
      s.buttons.push_back(b->isCheckable() ? b->isChecked() : b->isDown());
    }
    s.effectActive = w->effectActive();
    s.markActive = w->markActive();
    s.magnification = w->magnification();
    s.widthText = w->ui().txbWidth->text();
    s.heightText = w->ui().txbHeight->text();
    return s;
  }

  // The window over a large slot 0, with a mark and the effect c.before on.
  void Prepare(const Case& c, Snapshot& before) {
    // The pool's threads are there before the cap, as in a program that has
    // shown an image.
    (void)WorkerCount();
    OpenWith(MakeBlock(c.side, c.side,
                       [](int x, int y) { return static_cast<uint8_t>(x * 7 + y * 3); }));
    ModVT::SlotNames[0] = "M51 stack.bmp";
    // A mark, so that a click which clears it must put it back.
    QTest::mouseClick(w->ui().picMark, Qt::LeftButton, {}, QPoint(5, 5));
    if (c.before) w->mnuToolSel_Click(c.before);
    if (c.apply)
      ui.modalScripts.push_back([](QDialog& d) {
        QTest::mouseClick(static_cast<frmDeConv&>(d).ui().cmdApply, Qt::LeftButton);
      });
    // Painted before the cap, as a window on show has been: the toolkit's
    // painting threads are then there already.
    w->repaint();
    QCoreApplication::processEvents();
    ui.Clear();
    // The fixture's copies of the slot are not needed here.
    slotBytes.clear();
    slot = {};
    before = Take();
  }

  static std::string Differences(const Snapshot& a, const Snapshot& b) {
    std::string d;
    auto note = [&d](bool same, const char* what) {
      if (!same) d += std::string(d.empty() ? "" : ", ") + what;
    };
    note(a.workFiles == b.workFiles, "the working files");
    note(a.slotName == b.slotName, "the slot's name");
    note(a.pixels == b.pixels, "the pixel block");
    note(a.picture == b.picture, "the picture");
    note(a.width == b.width && a.height == b.height && a.stride == b.stride &&
             a.dataSize == b.dataSize && a.fileSize == b.fileSize,
         "the header values");
    note(a.checks == b.checks, "the check marks");
    note(a.buttons == b.buttons, "the toolbar buttons");
    note(a.effectActive == b.effectActive, "EffectActive");
    note(a.markActive == b.markActive, "the mark");
    note(a.magnification == b.magnification, "the magnification");
    note(a.widthText == b.widthText && a.heightText == b.heightText, "the size read-outs");
    return d.empty() ? d : "changed: " + d;
  }
};

TEST_P(ExamineShortOfMemory, TheClickIsRefusedWithOneMessageAndNothingChanges) {
  VT_SKIP_WITHOUT_ADDRESS_LIMITS();
  const Case c = GetParam();
  Snapshot before;
  auto prepare = [&] { Prepare(c, before); };
  EXPECT_SHORT_OF_MEMORY(prepare, c.headroom * kMiB, [&]() -> std::string {
    w->mnuToolSel_Click(c.item);
    LiftAddressSpaceCap();
    const std::string text = std::string("There is not enough memory to ") + c.doing +
                             " \"M51 stack.bmp\". Nothing was changed.";
    if (ui.messages.size() != 1)
      return std::to_string(ui.messages.size()) + " messages, the last: " + ui.LastText();
    if (ui.LastText() != text || ui.LastCaption() != "MEMORY ERROR")
      return "the message: " + ui.LastText() + " / " + ui.LastCaption();
    if (ui.CurrentPointer() != platform::Pointer::Default) return "the pointer is not the default";
    if (c.apply && !ui.modalScripts.empty()) return "the dialog was not reached";
    return Differences(before, Take());
  });
}

// The same clicks with the memory they need are carried out: it is the
// memory that refuses them above.
TEST_P(ExamineShortOfMemory, WithTheMemoryTheClickIsCarriedOut) {
  VT_SKIP_WITHOUT_ADDRESS_LIMITS();
  const Case c = GetParam();
  if (c.item == 8) GTEST_SKIP() << "a whole deconvolution of the large image takes too long";
  if (c.headroom < 48) GTEST_SKIP() << "the same click as the row with more headroom";
  Snapshot before;
  auto prepare = [&] { Prepare(c, before); };
  EXPECT_SHORT_OF_MEMORY(prepare, 1024 * kMiB, [&]() -> std::string {
    w->mnuToolSel_Click(c.item);
    LiftAddressSpaceCap();
    if (!ui.messages.empty()) return "a message: " + ui.LastText();
    const Snapshot after = Take();
    if (after.picture == before.picture ||
        (after.checks == before.checks && after.magnification == before.magnification))
      return "the view did not change";
    return {};
  });
}

// The picture loader names the image as the user knows it when memory is
// the cause, and the file when the file is.
TEST_F(ExamineToolsTest, APictureRefusedForMemoryNamesTheImageAndADamagedOneTheFile) {
  VT_SKIP_WITHOUT_ADDRESS_LIMITS();
  WriteSlotBlock(0, MakeBlock(6000, 6000, [](int x, int) { return static_cast<uint8_t>(x); }));
  EXPECT_SHORT_OF_MEMORY(nullptr, 16 * kMiB, [&]() -> std::string {
    Outcome<QImage> read = ReadPicture(SlotFilePath(0), {"M51 stack.bmp"});
    LiftAddressSpaceCap();
    if (read) return "the picture was made";
    const std::string text =
        "There is not enough memory to show \"M51 stack.bmp\". The open images are left as they were.";
    if (read.failure().text != text || read.failure().caption != "MEMORY ERROR")
      return read.failure().text + " / " + read.failure().caption;
    return {};
  });
  std::vector<uint8_t> cut = ReadBytes(SlotFilePath(0));
  cut.resize(5000);
  WriteBytes(SlotFilePath(0), cut);
  Outcome<QImage> damaged = ReadPicture(SlotFilePath(0), {"M51 stack.bmp"});
  ASSERT_FALSE(damaged.ok());
  EXPECT_EQ(damaged.failure().text, "The picture of " + SlotFilePath(0) +
                                        " cannot be shown: the file is shorter than its pixel "
                                        "rows. The open images are left as they were.");
  EXPECT_EQ(damaged.failure().caption, "FILE OPEN ERROR");
}

INSTANTIATE_TEST_SUITE_P(Clicks, ExamineShortOfMemory, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return i.param.label; });

}  // namespace
