// The effect files of the image processor: the pseudo-colour file from the
// scheme's palette template, the quarter-turned effect file and the
// enlargement as new working bitmaps, the pixels of an effect written over a
// copy of the slot file, and the wrappers over the shared pixel block. Every
// file is read back by our reader and by Pillow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/ModVT.h"
#include "core/image_files.h"
#include "core/workfiles.h"
#include "core/effect_state.h"
#include "formats/effect_files.h"
#include "formats/working_bitmap.h"
#include "processor/ops/geometry.h"
#include "processor/ops/magnify.h"
#include "processor/ops/effects.h"
#include "support/test_support.h"

using namespace vt;
using vt::test::ReadBytes;
using vt::test::RunPython;
using vt::test::WriteBytes;

namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

// A W x H block with distinct pixel values and the given padding value.
PixelBlock Numbered(int w, int h, uint8_t pad = 0, uint8_t first = 10) {
  PixelBlock b;
  b.width = w;
  b.height = h;
  b.stride = RowStrideOf(w);
  b.bytes.assign(static_cast<size_t>(h) * b.stride, pad);
  uint8_t v = first;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.at(x, y) = v++;
  return b;
}

// A palette template of our own: the grey template's header with a marker
// in the resolution field and a palette that differs per scheme.
std::vector<uint8_t> PaletteTemplate(int scheme) {
  std::vector<uint8_t> t = ReadBytes(vt::test::DataDir() + "/gr_8.bm_");
  t.resize(1078);
  t[38] = static_cast<uint8_t>(0x40 + scheme);  // horizontal resolution, low byte
  for (int i = 0; i < 256; ++i) {
    t[54 + 4 * i] = static_cast<uint8_t>(i * (scheme + 1));      // blue
    t[55 + 4 * i] = static_cast<uint8_t>(255 - i);               // green
    t[56 + 4 * i] = static_cast<uint8_t>(scheme * 100 + i / 2);  // red
    t[57 + 4 * i] = 0;
  }
  return t;
}

// Python list literal of a block's pixel rows, top row first (as Pillow
// gives them).
std::string PyRows(const PixelBlock& b) {
  std::ostringstream s;
  s << "[";
  for (int r = b.height - 1; r >= 0; --r) {
    s << "[";
    for (int x = 0; x < b.width; ++x) s << int(b.at(x, r)) << ",";
    s << "],";
  }
  s << "]";
  return s.str();
}

std::string PyPalette(const std::vector<uint8_t>& templ) {
  std::ostringstream s;
  s << "[";
  for (int i = 0; i < 256; ++i)
    s << int(templ[56 + 4 * i]) << "," << int(templ[55 + 4 * i]) << "," << int(templ[54 + 4 * i]) << ",";
  s << "]";
  return s.str();
}

// Pillow opens path, finds size w x h, the pixel rows and (when given) the
// RGB palette; prints OK or what differs.
std::string PillowCheck(const std::string& path, const PixelBlock& b, const std::string& palette = "None") {
  std::ostringstream py;
  py << "from PIL import Image\n"
     << "im = Image.open(r'''" << path << "''')\n"
     << "im.load()\n"
     << "w, h = " << b.width << ", " << b.height << "\n"
     << "rows = " << PyRows(b) << "\n"
     << "pal = " << palette << "\n"
     << "bad = []\n"
     << "if im.format != 'BMP': bad.append('format ' + str(im.format))\n"
     << "if im.size != (w, h): bad.append('size ' + str(im.size))\n"
     << "if im.mode not in ('P', 'L'): bad.append('mode ' + im.mode)\n"
     << "got = [[im.getpixel((x, y)) for x in range(im.size[0])] for y in range(im.size[1])]\n"
     << "if got != rows: bad.append('pixels %r' % got)\n"
     << "if pal is not None:\n"
     << "    p = im.getpalette()\n"
     << "    if im.mode != 'P' or p is None or p[:768] != pal: bad.append('palette differs')\n"
     << "print('OK' if not bad else '; '.join(bad))\n";
  std::string out;
  int rc = RunPython(py.str(), &out);
  if (rc != 0) return "python failed (" + std::to_string(rc) + "): " + out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

class EffectFiles : public vt::test::ModuleTest {};

}  // namespace

TEST_F(EffectFiles, PseudoColourTakesTheSchemesTemplateAndPatchesOnlyTheSizes) {
  vt::test::TempDir app;
  ModVT::AppPath = app.path();
  const char* names[3] = {"btgw_fc.bm_", "royw_fc.bm_", "brw_fc.bm_"};
  std::vector<std::vector<uint8_t>> templ;
  for (int s = 0; s < 3; ++s) {
    templ.push_back(PaletteTemplate(s));
    WriteBytes(app.File(names[s]), templ.back());
  }
  const PixelBlock b = Numbered(5, 3, /*pad*/ 0);
  struct { int scheme, used; } cases[] = {{0, 0}, {1, 1}, {2, 2}, {-1, 0}, {3, 0}, {32767, 0}};
  for (auto c : cases) {
    SCOPED_TRACE(c.scheme);
    EXPECT_STREQ(PseudoColorTemplateName(c.scheme), names[c.used]);
    const std::string file = Work("pc" + std::to_string(c.scheme + 10) + ".bmp");
    ASSERT_TRUE(WritePseudoColorFile(file, ModVT::AppPath, b, c.scheme));
    std::vector<uint8_t> f = ReadBytes(file);
    ASSERT_EQ(f.size(), 1078u + 24u);
    EXPECT_EQ(Le32(f, 2), 1102u);
    EXPECT_EQ(Le32(f, 34), 24u);
    EXPECT_EQ(Le32(f, 18), 5u);
    EXPECT_EQ(Le32(f, 22), 3u);
    std::vector<uint8_t> header(f.begin(), f.begin() + 1078);
    std::vector<uint8_t> want = templ[c.used];
    for (int at : {2, 34, 18, 22})
      for (int i = 0; i < 4; ++i) want[at + i] = header[at + i];
    EXPECT_EQ(header, want) << "every other header byte and the palette are the template's";
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 1078, f.end()), b.bytes);
    EXPECT_EQ(PillowCheck(file, b, PyPalette(templ[c.used])), "OK");
  }
}

TEST_F(EffectFiles, PseudoColourFileAgreesWithItsHeader) {
  // A block with bytes after its rows writes just the rows; a short block is
  // completed with zeros. The generated palette templates open as well.
  PixelBlock longer = Numbered(3, 2, 0);
  longer.bytes.insert(longer.bytes.end(), {1, 2, 3});
  ASSERT_TRUE(WritePseudoColorFile(Work("long.bmp"), ModVT::AppPath, longer, 1));
  std::vector<uint8_t> f = ReadBytes(Work("long.bmp"));
  ASSERT_EQ(f.size(), 1078u + 8u);
  EXPECT_EQ(Le32(f, 2), f.size());
  PixelBlock shortBlock = Numbered(3, 2, 0);
  shortBlock.bytes.resize(5);
  ASSERT_TRUE(WritePseudoColorFile(Work("short.bmp"), ModVT::AppPath, shortBlock, 2));
  f = ReadBytes(Work("short.bmp"));
  ASSERT_EQ(f.size(), 1078u + 8u);
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 1078, f.end()), (std::vector<uint8_t>{10, 11, 12, 0, 13, 0, 0, 0}));
  for (int s = 0; s < 3; ++s) {
    const std::string file = Work("scheme" + std::to_string(s) + ".bmp");
    ASSERT_TRUE(WritePseudoColorFile(file, ModVT::AppPath, longer, s));
    std::vector<uint8_t> t = ReadBytes(DataFilePath(PseudoColorTemplateName(s)));
    f = ReadBytes(file);
    ASSERT_GE(t.size(), 1078u);
    ASSERT_EQ(f.size(), 1086u);
    EXPECT_TRUE(std::equal(t.begin() + 54, t.begin() + 1078, f.begin() + 54)) << s;
    EXPECT_EQ(PillowCheck(file, Numbered(3, 2, 0)), "OK") << s;
  }
}

TEST_F(EffectFiles, MissingTemplateWritesNothing) {
  vt::test::TempDir empty;
  ModVT::AppPath = empty.path();
  TemplateStatus status = TemplateStatus::Ok;
  EXPECT_FALSE(WritePseudoColorFile(Work("dummy.bmp"), ModVT::AppPath, Numbered(2, 2), 0, &status));
  EXPECT_EQ(status, TemplateStatus::Missing);
  EXPECT_FALSE(FileExists(Work("dummy.bmp")));
  WriteBytes(Work("expand.bmp"), {1, 2, 3});
  EXPECT_FALSE(WriteNewWorkingBitmap(Work("expand.bmp"), ModVT::AppPath, Numbered(2, 2), &status));
  EXPECT_EQ(status, TemplateStatus::Missing);
  EXPECT_FALSE(FileExists(Work("expand.bmp"))) << "no stale enlargement stays behind";
}

TEST_F(EffectFiles, QuarterTurnedFileIsANewWorkingBitmap) {
  PixelBlock slot = Numbered(5, 3, /*pad*/ 0);
  PixelBlock turned = Rotate90(slot);
  ASSERT_TRUE(WriteNewWorkingBitmap(Work("dummy.bmp"), ModVT::AppPath, turned));
  std::vector<uint8_t> f = ReadBytes(Work("dummy.bmp"));
  ASSERT_EQ(f.size(), 1098u);
  EXPECT_EQ(Le32(f, 2), 1098u);
  EXPECT_EQ(Le32(f, 18), 3u);
  EXPECT_EQ(Le32(f, 22), 5u);
  EXPECT_EQ(Le32(f, 28), 8u) << "bit count 8, compression 0";
  EXPECT_EQ(Le32(f, 34), 20u);
  EXPECT_EQ(Le32(f, 10), 1078u);
  ASSERT_TRUE(ReadBitmapHeader(Work("dummy.bmp")));
  EXPECT_EQ(ModVT::ImageWidth, 3.0f);
  EXPECT_EQ(ModVT::ImageHeight, 5.0f);
  EXPECT_EQ(ModVT::RowStride, 4);
  EXPECT_EQ(ModVT::PixelDataSize, 20);
  ASSERT_TRUE(ReadWorkingPixels(Work("dummy.bmp")));
  EXPECT_EQ(ModVT::PixelBytes, turned.bytes);
  EXPECT_EQ(PillowCheck(Work("dummy.bmp"), turned), "OK");
}

TEST_F(EffectFiles, EnlargementOpensInBothReaders) {
  PixelBlock e = ReSizeImage(Numbered(3, 2), 2, kMagReplicate);
  ModVT::PixelBytes = Numbered(3, 2).bytes;
  ASSERT_TRUE(WriteEnlargement(e));
  const std::string path = WorkFilePath("expand.bmp");
  std::vector<uint8_t> f = ReadBytes(path);
  ASSERT_EQ(f.size(), 1078u + 32u);
  EXPECT_EQ(Le32(f, 2), 1110u);
  EXPECT_EQ(Le32(f, 34), 32u);
  ASSERT_TRUE(ReadBitmapHeader(path));
  EXPECT_EQ(ModVT::ImageWidth, 6.0f);
  EXPECT_EQ(ModVT::ImageHeight, 4.0f);
  EXPECT_EQ(ModVT::RowStride, 8);
  ASSERT_TRUE(ReadWorkingPixels(path));
  EXPECT_EQ(ModVT::PixelBytes, e.bytes);
  EXPECT_EQ(PillowCheck(path, e), "OK");
}

TEST_F(EffectFiles, EffectPixelsGoOverTheCopiedSlotFile) {
  PixelBlock slot = Numbered(5, 3, 0, 40);
  const std::string slotFile = SlotFilePath(0);
  ASSERT_TRUE(WriteNewWorkingBitmap(slotFile, ModVT::AppPath, slot));
  const std::string dummy = WorkFilePath("dummy.bmp");
  ASSERT_TRUE(CopyFile(slotFile, dummy));
  PixelBlock neg = Negative(slot);
  ASSERT_TRUE(WriteEffectPixels(dummy, neg.bytes));
  std::vector<uint8_t> before = ReadBytes(slotFile), after = ReadBytes(dummy);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 1078, after.begin())) << "header kept";
  EXPECT_EQ(std::vector<uint8_t>(after.begin() + 1078, after.end()), neg.bytes);
  EXPECT_EQ(PillowCheck(dummy, neg), "OK");
  EXPECT_FALSE(WriteEffectPixels(Work("missing.bmp"), neg.bytes));
  EXPECT_FALSE(FileExists(Work("missing.bmp")));
}

TEST_F(EffectFiles, WrappersWorkOnTheSharedPixelBlock) {
  PixelBlock slot = Numbered(5, 3, 0, 1);
  SetStateFromBlock(slot);
  EXPECT_EQ(ModVT::PixelDataSize, 24);
  EXPECT_EQ(ModVT::BmpFileSize, 1102);
  EXPECT_EQ(BlockFromState().bytes, slot.bytes);

  // The quarter turn becomes the shared block and its effect file.
  SetStateFromBlock(Rotate90(BlockFromState()));
  EXPECT_EQ(ModVT::ImageWidth, 3.0f);
  EXPECT_EQ(ModVT::ImageHeight, 5.0f);
  EXPECT_EQ(ModVT::RowStride, 4);
  EXPECT_EQ(ModVT::PixelDataSize, 20);
  EXPECT_EQ(ModVT::PixelDataOffset, 1078);
  EXPECT_EQ(ModVT::BmpFileSize, 1098);
  EXPECT_FLOAT_EQ(ModVT::AspectRatio, 0.6f);
  ASSERT_TRUE(WriteRotatedEffect());
  EXPECT_EQ(ReadBytes(WorkFilePath("dummy.bmp")).size(), 1098u);

  // Pseudo-colour of the shared block with a stored scheme out of range.
  SetStateFromBlock(slot);
  ModVT::PseudoColorScheme = 9;
  ASSERT_TRUE(WritePseudoColorEffect());
  std::vector<uint8_t> f = ReadBytes(WorkFilePath("dummy.bmp"));
  std::vector<uint8_t> t = ReadBytes(DataFilePath("btgw_fc.bm_"));
  ASSERT_EQ(f.size(), 1102u);
  EXPECT_TRUE(std::equal(t.begin() + 54, t.begin() + 1078, f.begin() + 54)) << "scheme 0's palette";

  // An effect's block written over the effect file.
  SetStateFromBlock(Raster(slot, 5));
  ASSERT_TRUE(WriteEffectBlock());
  f = ReadBytes(WorkFilePath("dummy.bmp"));
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 1078, f.end()), ModVT::PixelBytes);

  // An image without rows has the aspect ratio 1.
  SetStateFromBlock(PixelBlock{});
  EXPECT_EQ(ModVT::AspectRatio, 1.0f);
}
