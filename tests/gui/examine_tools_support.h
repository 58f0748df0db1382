// Helpers of the image processor's tool tests: slot files, plain reference
// forms of the effects written straight from their rules, and a check that
// the window's view, pixel block, header values and toggles agree.
#pragma once
#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "app/picture_box.h"
#include "core/ModVT.h"
#include "core/workfiles.h"
#include "formats/working_bitmap.h"
#include "gui/gui_support.h"
#include "processor/frmExamine.h"

namespace vt::test {

// A block as the references see it: W x H, stride S, bottom row first.
struct RefBlock {
  int w = 0, h = 0, s = 0;
  std::vector<uint8_t> bytes;
  uint8_t at(int x, int y) const { return bytes[static_cast<size_t>(y) * s + x]; }
  uint8_t& at(int x, int y) { return bytes[static_cast<size_t>(y) * s + x]; }
  bool operator==(const RefBlock&) const = default;
};

// A W x H block with values from f(x, y) and the padding bytes set to pad.
inline RefBlock MakeBlock(int w, int h, const std::function<uint8_t(int, int)>& f,
                          uint8_t pad = 0) {
  RefBlock b{w, h, static_cast<int>(RowStrideOf(w)), {}};
  b.bytes.assign(static_cast<size_t>(b.s) * h, pad);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.at(x, y) = f(x, y);
  return b;
}

// Slot n's working bitmap holding block b.
inline void WriteSlotBlock(int n, const RefBlock& b, const std::string& name = "image.bmp") {
  ASSERT_TRUE(WriteWorkingBitmap(SlotFilePath(n), DataFilePath("gr_8.bm_"),
                                 StandardFields(b.w, b.h, static_cast<uint32_t>(b.bytes.size())),
                                 b.bytes.data(), b.bytes.size()));
  ModVT::SlotNames[n] = name;
  ModVT::SlotPixelType[n] = 1;
}

// The pixel block of a working bitmap on disk.
inline RefBlock ReadBlockFile(const std::string& path) {
  std::vector<uint8_t> f = ReadBytes(path);
  RefBlock b;
  if (f.size() < 1078) return b;
  auto le32 = [&f](size_t at) {
    return int(uint32_t(f[at]) | (uint32_t(f[at + 1]) << 8) | (uint32_t(f[at + 2]) << 16) |
               (uint32_t(f[at + 3]) << 24));
  };
  b.w = le32(18);
  b.h = le32(22);
  b.s = static_cast<int>(RowStrideOf(b.w));
  b.bytes.assign(f.begin() + 1078, f.end());
  return b;
}

// The shared pixel block as the window holds it.
inline RefBlock StateBlock() {
  return {static_cast<int>(ModVT::ImageWidth), static_cast<int>(ModVT::ImageHeight),
          ModVT::RowStride, ModVT::PixelBytes};
}

// --- plain references ------------------------------------------------------

inline RefBlock RefRaster(const RefBlock& src, int cycles) {
  RefBlock r = src;
  for (auto& v : r.bytes) v = static_cast<uint8_t>((cycles * v) % 255);
  return r;
}

inline RefBlock RefNegative(const RefBlock& src) {
  RefBlock r = src;
  for (auto& v : r.bytes) v = static_cast<uint8_t>(255 - v);
  return r;
}

inline RefBlock RefEdge(const RefBlock& src) {
  const int k1[3][3] = {{-1, 0, 1}, {-5, 0, 5}, {-1, 0, 1}};
  const int k2[3][3] = {{-1, -5, -1}, {0, 0, 0}, {1, 5, 1}};
  RefBlock r = src;
  std::fill(r.bytes.begin(), r.bytes.end(), uint8_t{100});
  for (int y = 1; y <= src.h - 2; ++y)
    for (int x = 1; x <= src.w - 2; ++x) {
      int a = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          a += (k1[dy + 1][dx + 1] + k2[dy + 1][dx + 1]) * src.at(x + dx, y + dy);
      r.at(x, y) = static_cast<uint8_t>(std::clamp(a + 100, 0, 255));
    }
  return r;
}

// Moves every pixel to target(x, y) in a zero block of the given size.
template <typename F>
RefBlock RefMove(const RefBlock& src, int w, int h, F target) {
  RefBlock r{w, h, static_cast<int>(RowStrideOf(w)), {}};
  r.bytes.assign(static_cast<size_t>(r.s) * h, 0);
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x) {
      auto [tx, ty] = target(x, y);
      r.at(tx, ty) = src.at(x, y);
    }
  return r;
}
inline RefBlock RefRotate90(const RefBlock& s) {
  return RefMove(s, s.h, s.w, [&](int x, int y) { return std::pair{s.h - 1 - y, x}; });
}
inline RefBlock RefRotate180(const RefBlock& s) {
  return RefMove(s, s.w, s.h, [&](int x, int y) { return std::pair{s.w - 1 - x, s.h - 1 - y}; });
}
inline RefBlock RefFlipVert(const RefBlock& s) {
  return RefMove(s, s.w, s.h, [&](int x, int y) { return std::pair{s.w - 1 - x, y}; });
}
inline RefBlock RefFlipHor(const RefBlock& s) {
  return RefMove(s, s.w, s.h, [&](int x, int y) { return std::pair{x, s.h - 1 - y}; });
}

// The effect of Tools item `item` on the slot's block, as it must be shown.
inline RefBlock RefEffect(int item, const RefBlock& slot, int cycles = 5) {
  switch (item) {
    case 4: return RefRaster(slot, cycles);
    case 5: return RefEdge(slot);
    case 6: return RefNegative(slot);
    case 13: return RefRotate90(slot);
    case 14: return RefRotate180(slot);
    case 15: return RefFlipVert(slot);
    case 16: return RefFlipHor(slot);
    default: return slot;  // pseudo-colour and no effect: the slot's grey values
  }
}

// The toggles: Tools item and toolbar key.
struct Toggle {
  int item;
  const char* key;
};
inline const std::vector<Toggle>& Toggles() {
  static const std::vector<Toggle> t = {{4, "raster"}, {5, "edge"},    {6, "negative"},
                                        {7, "pcolor"}, {8, "deconv"},  {13, "halfpi"},
                                        {14, "pi"},    {15, "vert"},   {16, "hor"}};
  return t;
}

// Check marks and buttons: only `item` (0: none) on, both in step, and
// EffectActive with them.
inline void ExpectToggles(const frmExamine& w, int item) {
  for (const Toggle& t : Toggles()) {
    SCOPED_TRACE(t.key);
    const bool on = t.item == item;
    EXPECT_EQ(w.ui().mnuToolSel[t.item]->isChecked(), on);
    QToolButton* b = w.ButtonByKey(t.key);
    EXPECT_EQ(b->isCheckable() ? b->isChecked() : b->isDown(), on);
  }
  EXPECT_EQ(w.effectActive(), item != 0);
}

// The picture shows exactly the pixel block, and the header values and the
// read-outs describe it.
inline void ExpectViewMatchesBlock(const frmExamine& w) {
  const int W = static_cast<int>(ModVT::ImageWidth), H = static_cast<int>(ModVT::ImageHeight);
  EXPECT_EQ(ModVT::RowStride, RowStrideOf(W));
  EXPECT_EQ(ModVT::PixelDataSize, int64_t{ModVT::RowStride} * H);
  EXPECT_EQ(static_cast<int64_t>(ModVT::PixelBytes.size()), ModVT::PixelDataSize);
  EXPECT_EQ(ModVT::BmpFileSize, ModVT::PixelDataSize + 1078);
  EXPECT_EQ(w.ui().txbWidth->text(), QString::number(W));
  EXPECT_EQ(w.ui().txbHeight->text(), QString::number(H));
  const QImage& img = w.ui().picMark->picture();
  ASSERT_EQ(img.size(), QSize(W, H));
  ASSERT_EQ(img.format(), QImage::Format_Indexed8);
  int wrong = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (img.pixelIndex(x, H - 1 - y) != ModVT::PixelBytes[static_cast<size_t>(y) * ModVT::RowStride + x])
        ++wrong;
  EXPECT_EQ(wrong, 0) << "pixels of the picture that differ from the pixel block";
}

// A window over slot 0 holding block b.
class ExamineToolsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ModVT::RasterCycles = 5;
    ModVT::PseudoColorScheme = 0;
    ModVT::MagMode = 1;
  }
  void TearDown() override {
    w.reset();
    GuiTest::TearDown();
  }
  void OpenWith(const RefBlock& b, int slotCount = 1) {
    for (int n = 0; n < slotCount; ++n) WriteSlotBlock(n, b, "image" + std::to_string(n) + ".bmp");
    ModVT::OpenImageCount = static_cast<Integer>(slotCount);
    ModVT::CurrentSlot = 0;
    w = std::make_unique<frmExamine>();
    w->show();
    slotBytes = ReadBytes(SlotFilePath(0));
    slot = ReadBlockFile(SlotFilePath(0));
  }
  bool SlotFileUnchanged() const { return ReadBytes(SlotFilePath(0)) == slotBytes; }
  std::string Dummy() const { return WorkFilePath("dummy.bmp"); }
  std::string Expand() const { return WorkFilePath("expand.bmp"); }

  std::unique_ptr<frmExamine> w;
  std::vector<uint8_t> slotBytes;
  RefBlock slot;
};

}  // namespace vt::test
