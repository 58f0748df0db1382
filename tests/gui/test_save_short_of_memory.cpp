// The saves of every window when the picture on show cannot be taken: a
// working bitmap changed on disk behind the program (its header claiming
// sizes the file does not hold), and a machine short of memory. Each save
// refuses with one message naming the image, writes no file and changes
// nothing: the slot, its name, type, data and working bitmap, and a pending
// result stay as they were. The low-memory rows run in a child process whose
// address space is capped a little above what it holds before the save.
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/image_files.h"
#include "core/memory_message.h"
#include "enhance/frmScale.h"
#include "gui/align_support.h"
#include "gui/enhance_save_support.h"
#include "multi/frmCombine.h"
#include "processor/frmExamine.h"
#include "support/low_memory.h"

using namespace vt;
using namespace vt::test;
namespace M = vt::ModVT;

namespace {

constexpr int kBig = 4096;  // a 16 MiB pixel block, a 64 MiB full-depth copy
constexpr int64_t kMiB = int64_t{1} << 20;

const char* const kNotWritten = "The file was not written.";

std::string MemoryRefusal(const std::string& image) {
  return NoMemoryFailure("save", image, kNotWritten).text;
}

PixelBlock Picture(int w, int h, int n) {
  return MakeBlock(w, h, [n](int x, int y) { return static_cast<uint8_t>(3 * x + 5 * y + 17 * n); });
}

// What went wrong, collected in the child, where gtest's checks do not reach
// the parent.
struct Wrong {
  std::string text;
  void Check(bool ok, const std::string& what) {
    if (!ok) text += what + "\n";
  }
};

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A slot's state as a save must leave it.
struct SlotState {
  std::string name;
  Integer type = 0;
  std::vector<Single> data;
  std::vector<std::string> headers;
  int64_t fileLength = 0;
  bool operator==(const SlotState&) const = default;
};
SlotState SlotStateOf(int n) {
  return {M::SlotNames[n], M::SlotPixelType[n], M::SlotData[n].values, M::SlotHeaders[n],
          FileLength(SlotFilePath(n))};
}

}  // namespace

class SaveShortOfMemory : public EnhanceSaveTest {
 protected:
  void TearDown() override {
    examine.reset();
    EnhanceSaveTest::TearDown();
  }
  frmExamine& Examine() {
    examine = std::make_unique<frmExamine>();
    examine->show();
    Settle();
    return *examine;
  }
  // The one message a refused save shows, and no file at path.
  void CheckRefused(Wrong& wrong, const std::string& path, const std::string& text,
                    const std::string& caption) {
    wrong.Check(ui.messages.size() == 1, std::to_string(ui.messages.size()) + " messages, the last " +
                                             ui.LastText());
    wrong.Check(ui.LastText() == text, "message \"" + ui.LastText() + "\", not \"" + text + "\"");
    wrong.Check(ui.LastCaption() == caption, "caption " + ui.LastCaption());
    wrong.Check(!FileExists(path), path + " was written");
    wrong.Check(ui.CurrentPointer() == platform::Pointer::Default, "the pointer is not the default");
  }
  std::unique_ptr<frmExamine> examine;
};

TEST_F(SaveShortOfMemory, ADamagedWorkingBitmapIsRefusedByTheImageProcessorsSave) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::string reason;
  } cases[] = {
      {"60000 x 60000 without pixel bytes",
       [](std::vector<uint8_t>& b) {
         b.resize(1078);
         Put32(b, 18, 60000);
         Put32(b, 22, 60000);
         Put32(b, 2, 60000u * 60000u + 1078u);
       },
       "its header gives 60000 x 60000 pixels, outside 1 to 32767 a side"},
      {"width 0", [](std::vector<uint8_t>& b) { Put32(b, 18, 0); },
       "its header gives 0 x 5 pixels, outside 1 to 32767 a side"},
      {"height 0xFFFFFFFF", [](std::vector<uint8_t>& b) { Put32(b, 22, 0xFFFFFFFFu); },
       "its header gives 7 x 4294967295 pixels, outside 1 to 32767 a side"},
      {"offset beyond the file", [](std::vector<uint8_t>& b) { Put32(b, 10, 1u << 30); },
       "its pixel offset lies beyond the end of the file"},
      {"bfSize larger than the file", [](std::vector<uint8_t>& b) { Put32(b, 2, 1u << 31); },
       "its header gives a file size of 2147483648 bytes, more than the file's 1118"},
      {"a 54-byte file", [](std::vector<uint8_t>& b) { b.resize(54); },
       "its pixel offset lies beyond the end of the file"},
  };
  for (const Case& c : cases) {
    for (const char* title : {"m31.fts", "m31.bmp"}) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << title);
      ResetModule();
      PutBitmapSlot(0, Picture(7, 5, 0), "m31.bmp");
      frmExamine& w = Examine();
      std::vector<uint8_t> bytes = ReadBytes(SlotFilePath(0));
      ASSERT_EQ(bytes.size(), 1118u);
      c.damage(bytes);
      WriteBytes(SlotFilePath(0), bytes);
      const SlotState before = SlotStateOf(0);
      const std::string path = out->File(title);
      Answer(path);
      ui.Clear();
      w.mnuFileSel_Click(1);
      ASSERT_EQ(ui.messages.size(), 1u) << ui.LastText();
      EXPECT_EQ(ui.messages[0].text, "The working copy " + SlotFilePath(0) +
                                         " of \"m31.bmp\" is damaged: " + c.reason + ". " + kNotWritten);
      EXPECT_EQ(ui.messages[0].caption, "DATA SAVE ERROR");
      EXPECT_FALSE(FileExists(path));
      EXPECT_EQ(SlotStateOf(0), before);
      EXPECT_EQ(ReadBytes(SlotFilePath(0)), bytes);
      EXPECT_EQ(w.ui().Combo1->itemText(0).toStdString(), "m31.bmp");
      ui.modalScripts.clear();
      ui.saveResults.clear();
    }
  }
}

TEST_F(SaveShortOfMemory, ADamagedHeaderIsRefusedWithoutAnAllocationOfItsClaimedSize) {
  VT_SKIP_WITHOUT_ADDRESS_LIMITS();
  // 60000 x 60000 claimed, no pixel bytes: a save that asked for the block
  // the header gives would fail for memory under the cap instead.
  PutBitmapSlot(0, Picture(7, 5, 0), "m31.bmp");
  frmExamine& w = Examine();
  std::vector<uint8_t> bytes = ReadBytes(SlotFilePath(0));
  bytes.resize(1078);
  Put32(bytes, 18, 60000);
  Put32(bytes, 22, 60000);
  Put32(bytes, 2, 60000u * 60000u + 1078u);
  WriteBytes(SlotFilePath(0), bytes);
  const std::string path = out->File("m31.fts");
  EXPECT_SHORT_OF_MEMORY(
      [&] {
        Answer(path);
        ui.Clear();
      },
      64 * kMiB, [&] {
        w.mnuFileSel_Click(1);
        LiftAddressSpaceCap();
        Wrong wrong;
        CheckRefused(wrong, path,
                     "The working copy " + SlotFilePath(0) +
                         " of \"m31.bmp\" is damaged: its header gives 60000 x 60000 pixels, outside 1 to "
                         "32767 a side. " + kNotWritten,
                     "DATA SAVE ERROR");
        wrong.Check(M::SlotNames[0] == "m31.bmp", "the slot was renamed");
        return wrong.text;
      });
}

// A bitmap save copies the working bitmap a piece at a time: 8 MiB to spare
// are enough for a 16 MiB image, and the file is the working bitmap's bytes.
TEST_F(SaveShortOfMemory, ABitmapSaveStreamsWithLittleMemory) {
  VT_SKIP_WITHOUT_ADDRESS_LIMITS();
  const std::string path = out->File("copy.bmp");
  EXPECT_SHORT_OF_MEMORY(
      [&] {
        PutBitmapSlot(0, Picture(kBig, kBig, 0), "big.bmp");
        Examine();
        Answer(path);
        ui.Clear();
      },
      8 * kMiB, [&]() -> std::string {
        examine->mnuFileSel_Click(1);
        LiftAddressSpaceCap();
        if (!ui.messages.empty()) return "message: " + ui.LastText();
        if (ReadBytes(path) != ReadBytes(SlotFilePath(0))) return "the file is not the working bitmap's copy";
        return "";
      });
}

// The image processor's saves of a 4096 x 4096 bitmap slot: the bitmap copy
// (streamed in 4 MiB pieces) under less than a piece of headroom, the 8-bit
// FITS save (16 MiB picture, 16 MiB data block, 64 MiB of values kept)
// under 40 MiB.
TEST_F(SaveShortOfMemory, TheImageProcessorsSavesRefuseForMemoryAndChangeNothing) {
  VT_SKIP_WITHOUT_ADDRESS_LIMITS();
  struct Case {
    const char* title;
    int64_t headroom;
  } cases[] = {{"big.bmp", kMiB / 2}, {"big.fts", 40 * kMiB}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string path = out->File(c.title);
    EXPECT_SHORT_OF_MEMORY(
        [&] {
          PutBitmapSlot(0, Picture(kBig, kBig, 0), "big.bmp");
          Examine();
          Answer(path);
          ui.Clear();
        },
        c.headroom, [&] {
          const SlotState before = SlotStateOf(0);
          examine->mnuFileSel_Click(1);
          LiftAddressSpaceCap();
          Wrong wrong;
          CheckRefused(wrong, path, MemoryRefusal("big.bmp"), kMemoryCaption);
          wrong.Check(SlotStateOf(0) == before, "the slot changed");
          wrong.Check(examine->ui().Combo1->itemText(0) == "big.bmp", "the list entry changed");
          wrong.Check(examine->isVisible(), "the window is gone");
          return wrong.text;
        });
  }
}

TEST_F(SaveShortOfMemory, TheEnhancementSaveRefusesForMemoryAndKeepsTheResultPending) {
  VT_SKIP_WITHOUT_ADDRESS_LIMITS();
  const std::string path = out->File("big.fts");
  frmScale* w = nullptr;
  std::vector<uint8_t> result;
  EXPECT_SHORT_OF_MEMORY(
      [&] {
        PutBitmapSlot(0, Picture(kBig, kBig, 0), "big.bmp");
        w = Open<frmScale>();
        w->findChild<QSlider*>("sldHigh")->setValue(200);
        w->findChild<QPushButton*>("cmdApply")->click();
        result = Bytes(ResultFilePath());
        Answer(path);
        ui.Clear();
      },
      8 * kMiB, [&] {
        const SlotState before = SlotStateOf(0);
        w->findChild<QPushButton*>("cmdSave")->click();
        LiftAddressSpaceCap();
        Wrong wrong;
        CheckRefused(wrong, path, MemoryRefusal("big.bmp"), kMemoryCaption);
        wrong.Check(M::ResultPending, "the result is no longer pending");
        wrong.Check(Bytes(ResultFilePath()) == result, "the result changed");
        wrong.Check(SlotStateOf(0) == before, "the slot changed");
        wrong.Check(w->findChild<QPushButton*>("cmdCancel")->isEnabled(), "Cancel is off");
        return wrong.text;
      });
}

TEST_F(SaveShortOfMemory, TheAlignersSaveRefusesForMemoryAndKeepsTheMosaicPending) {
  VT_SKIP_WITHOUT_ADDRESS_LIMITS();
  const std::string path = out->File("mosaic.fts");
  frmAlign* w = nullptr;
  EXPECT_SHORT_OF_MEMORY(
      [&] {
        PutBitmapSlot(0, Picture(kBig, kBig, 0), "a.bmp");
        PutBitmapSlot(1, Picture(kBig, kBig, 1), "b.bmp");
        w = new frmAlign;
        w->show();
        Settle();
        w->mnuModeSel_Click(1);
        for (int n : {0, 1})
          MultiProbe::Mark(*w, n, SlotMark{4, 4, kBig - 1, kBig - 1});
        w->ui().cmdAlign->click();
        Answer(path);
        ui.Clear();
      },
      8 * kMiB, [&] {
        Wrong wrong;
        // Named as its entry in the list names it.
        const std::string mosaic = w->ui().Combo1->itemText(2).toStdString();
        wrong.Check(mosaic == "Mosaic...", "the list names the mosaic " + mosaic);
        const SlotState before = SlotStateOf(2);
        w->ui().cmdSave->click();
        LiftAddressSpaceCap();
        CheckRefused(wrong, path, MemoryRefusal(mosaic), kMemoryCaption);
        wrong.Check(SlotStateOf(2) == before, "the mosaic's slot changed");
        wrong.Check(w->unsavedResult(), "the mosaic is no longer pending");
        wrong.Check(w->ui().cmdSave->isEnabled(), "Save is off");
        return wrong.text;
      });
}

TEST_F(SaveShortOfMemory, TheCombinersSaveRefusesForMemoryAndKeepsTheResultPending) {
  VT_SKIP_WITHOUT_ADDRESS_LIMITS();
  const std::string path = out->File("sum.fts");
  frmCombine* w = nullptr;
  std::vector<uint8_t> result;
  EXPECT_SHORT_OF_MEMORY(
      [&] {
        PutBitmapSlot(0, Picture(kBig, kBig, 0), "a.bmp");
        PutBitmapSlot(1, Picture(kBig, kBig, 1), "b.bmp");
        w = new frmCombine;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        Settle();
        w->ui().Combo1->setCurrentIndex(0);
        w->Combo1_Click();
        w->ui().Combo2->setCurrentIndex(1);
        w->Combo2_Click();
        w->ui().Option1->click();
        w->ui().Text1->setText("1");
        w->ui().Text2->setText("0.5");
        w->ui().cmdCombine->click();
        result = Bytes(ResultFilePath());
        Answer(path);
        ui.Clear();
      },
      8 * kMiB, [&] {
        const int count = M::OpenImageCount;
        w->ui().cmdSave->click();
        LiftAddressSpaceCap();
        Wrong wrong;
        CheckRefused(wrong, path, MemoryRefusal("sum.fts"), kMemoryCaption);
        wrong.Check(w->unsavedResult(), "the result is no longer pending");
        wrong.Check(Bytes(ResultFilePath()) == result, "the result changed");
        wrong.Check(M::OpenImageCount == count, "a slot was added");
        wrong.Check(!FileExists(SlotFilePath(count)), "the new slot's working bitmap was left");
        wrong.Check(M::SlotNames[0] == "a.bmp" && M::SlotNames[1] == "b.bmp", "a source was renamed");
        return wrong.text;
      });
}
