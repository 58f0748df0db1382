// The data files beside the program: header templates, pseudo-colour
// palettes, the cancel pointer and the help file.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/ModVT.h"
#include "core/image_files.h"
#include "core/workfiles.h"
#include "formats/working_bitmap.h"
#include "support/test_support.h"

using namespace vt;
using vt::test::DataDir;
using vt::test::ReadBytes;
using vt::test::RunPython;

namespace {

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
         (uint32_t(b[at + 3]) << 24);
}
uint16_t Get16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
std::vector<uint8_t> Data(const std::string& name) { return ReadBytes(DataDir() + "/" + name); }

// The header of an empty uncompressed bitmap of the given depth.
void ExpectBitmapHeader(const std::vector<uint8_t>& b, uint16_t bits, uint32_t offBits,
                        const std::string& what) {
  ASSERT_GE(b.size(), 54u) << what;
  EXPECT_EQ(b[0], 'B') << what;
  EXPECT_EQ(b[1], 'M') << what;
  EXPECT_EQ(Get32(b, 6), 0u) << what;
  EXPECT_EQ(Get32(b, 10), offBits) << what;
  EXPECT_EQ(Get32(b, 14), 40u) << what;
  EXPECT_EQ(Get16(b, 26), 1) << what;
  EXPECT_EQ(Get16(b, 28), bits) << what;
  EXPECT_EQ(Get32(b, 30), 0u) << what;
}

struct Rgb {
  int r, g, b;
};
std::vector<Rgb> Palette(const std::vector<uint8_t>& file) {
  std::vector<Rgb> p;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* e = file.data() + 54 + 4 * i;
    p.push_back({e[2], e[1], e[0]});
  }
  return p;
}
// Brightness as a video signal weighs the primaries, in exact integers.
int Luma(const Rgb& c) { return 299 * c.r + 587 * c.g + 114 * c.b; }

const char* kPalettes[] = {"btgw_fc.bm_", "royw_fc.bm_", "brw_fc.bm_"};

TEST(DataFiles, GreyTemplateIs1078BytesWithTheGreyPalette) {
  std::vector<uint8_t> b = Data("gr_8.bm_");
  ASSERT_EQ(b.size(), 1078u);
  ExpectBitmapHeader(b, 8, 1078, "gr_8.bm_");
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(b[54 + 4 * i], i);
    EXPECT_EQ(b[55 + 4 * i], i);
    EXPECT_EQ(b[56 + 4 * i], i);
    EXPECT_EQ(b[57 + 4 * i], 0);
  }
}

TEST(DataFiles, ColourTemplateIsA54ByteHeader) {
  std::vector<uint8_t> b = Data("gr_24.bm_");
  ASSERT_EQ(b.size(), 54u);
  ExpectBitmapHeader(b, 24, 54, "gr_24.bm_");
  EXPECT_EQ(Get32(b, 46), 0u);  // no palette
}

TEST(DataFiles, PalettesAreDistinctAndRiseInBrightness) {
  std::set<std::vector<uint8_t>> tables;
  const std::vector<uint8_t> grey = Data("gr_8.bm_");
  tables.insert(std::vector<uint8_t>(grey.begin() + 54, grey.end()));
  for (const char* name : kPalettes) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> b = Data(name);
    ASSERT_EQ(b.size(), 1078u);
    ExpectBitmapHeader(b, 8, 1078, name);
    std::vector<Rgb> p = Palette(b);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(b[57 + 4 * i], 0) << i;
    for (int i = 1; i < 256; ++i) EXPECT_GE(Luma(p[i]), Luma(p[i - 1])) << "level " << i;
    EXPECT_LT(Luma(p[0]), Luma(p[255]));
    // A smooth ramp: no channel jumps by more than a few steps between levels.
    for (int i = 1; i < 256; ++i) {
      EXPECT_LE(std::abs(p[i].r - p[i - 1].r), 8) << i;
      EXPECT_LE(std::abs(p[i].g - p[i - 1].g), 8) << i;
      EXPECT_LE(std::abs(p[i].b - p[i - 1].b), 8) << i;
    }
    tables.insert(std::vector<uint8_t>(b.begin() + 54, b.end()));
  }
  EXPECT_EQ(tables.size(), 4u);  // three colour tables, all unlike the grey one
}

TEST(DataFiles, PalettesRenderTheirSchemes) {
  std::vector<Rgb> bt = Palette(Data("btgw_fc.bm_"));
  std::vector<Rgb> ry = Palette(Data("royw_fc.bm_"));
  std::vector<Rgb> br = Palette(Data("brw_fc.bm_"));
  // "Blue-Turq.": black, blue, turquoise, white.
  EXPECT_EQ(bt[0].r + bt[0].g + bt[0].b, 0);
  EXPECT_GT(bt[85].b, 200);
  EXPECT_LT(bt[85].r + bt[85].g, 20);
  EXPECT_GT(bt[170].g, 150);
  EXPECT_GT(bt[170].b, 150);
  EXPECT_LT(bt[170].r, 100);
  EXPECT_EQ(bt[255].r + bt[255].g + bt[255].b, 765);
  // "Red-Yellow": black, red, orange, yellow, white; never bluer than green or greener than red.
  for (const Rgb& c : ry) {
    EXPECT_GE(c.r, c.g);
    EXPECT_GE(c.g, c.b);
  }
  EXPECT_EQ(ry[0].r, 0);
  EXPECT_EQ(ry[255].b, 255);
  EXPECT_GT(ry[200].g, 200);  // yellow
  EXPECT_LT(ry[200].b, 20);
  // "Blue-Red": blue at the bottom, red at the top, never green.
  EXPECT_GT(br[0].b, br[0].r);
  EXPECT_GT(br[64].b, 200);
  EXPECT_GT(br[255].r, 200);
  EXPECT_LT(br[255].b, 20);
  for (const Rgb& c : br) EXPECT_EQ(c.g, 0);
}

// A pseudo-colour effect file written from each template opens in Pillow
// with the template's palette and the grey values as indices.
TEST(DataFiles, PaletteEffectFilesOpenInPillowWithTheirColours) {
  vt::test::TempDir tmp;
  std::string script = "from PIL import Image\n";
  const std::vector<uint8_t> block = {0, 128, 255, 0, 7, 8, 9, 0};  // 3 x 2
  for (const char* name : kPalettes) {
    std::string out = tmp.File(std::string(name) + ".bmp");
    ASSERT_TRUE(WriteWorkingBitmap(out, DataDir() + "/" + name, StandardFields(3, 2, 8),
                                   block.data(), block.size()));
    script += "im = Image.open('" + out + "')\n"
              "pal = im.getpalette()\n"
              "print(im.mode, im.size[0], im.size[1], list(im.getdata()), pal[0:3], pal[765:768])\n";
  }
  std::string out;
  ASSERT_EQ(RunPython(script, &out), 0) << out;
  std::istringstream lines(out);
  for (const char* name : kPalettes) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << out;
    std::vector<Rgb> p = Palette(Data(name));
    std::ostringstream expect;
    expect << "P 3 2 [7, 8, 9, 0, 128, 255] [" << p[0].r << ", " << p[0].g << ", " << p[0].b
           << "] [" << p[255].r << ", " << p[255].g << ", " << p[255].b << "]";
    EXPECT_EQ(line, expect.str()) << name;
  }
}

TEST(DataFiles, CancelPointerIsA32By32IconInPillow) {
  std::vector<uint8_t> ico = Data("cancel32.ico");
  ASSERT_GE(ico.size(), 22u);
  EXPECT_EQ(Get16(ico, 0), 0);
  EXPECT_EQ(Get16(ico, 2), 1);  // an icon
  EXPECT_EQ(Get16(ico, 4), 1);  // one image
  std::string out;
  ASSERT_EQ(RunPython("from PIL import Image\n"
                      "im = Image.open('" + DataDir() + "/cancel32.ico')\n"
                      "print(im.format, im.size[0], im.size[1])\n"
                      "im = im.convert('RGBA')\n"
                      "for p in [(16, 16), (16, 2), (2, 16), (0, 0), (31, 31), (22, 10)]:\n"
                      "    print(*im.getpixel(p))\n",
                      &out),
            0)
      << out;
  std::istringstream s(out);
  std::string format;
  int w = 0, h = 0;
  s >> format >> w >> h;
  EXPECT_EQ(format, "ICO");
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
  auto pixel = [&]() {
    std::array<int, 4> v{};
    s >> v[0] >> v[1] >> v[2] >> v[3];
    return v;
  };
  // The bar through the centre and the ring are opaque red.
  for (int i = 0; i < 3; ++i) {
    auto v = pixel();
    EXPECT_EQ(v[3], 255) << i;
    EXPECT_GT(v[0], 150) << i;
    EXPECT_EQ(v[1], 0) << i;
    EXPECT_EQ(v[2], 0) << i;
  }
  // Corners, and the space between ring and bar, are transparent.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pixel()[3], 0) << i;
}

TEST(DataFiles, HelpFileIsTheHelpPageWithAContentsAnchor) {
  std::vector<uint8_t> hlp = Data("TANDRYIII.HLP");
  std::vector<uint8_t> src = ReadBytes(vt::test::SourceDir() + "/data/help.html");
  ASSERT_FALSE(hlp.empty());
  EXPECT_EQ(hlp, src);
  std::string text(hlp.begin(), hlp.end());
  EXPECT_NE(text.find("<a name=\"contents\""), std::string::npos);
  // Every link inside the page leads to an anchor that exists.
  std::set<std::string> anchors;
  std::regex anchor("<a name=\"([a-z]+)\"");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), anchor); it != std::sregex_iterator(); ++it)
    anchors.insert((*it)[1]);
  std::regex link("href=\"#([a-z]+)\"");
  int links = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
    EXPECT_TRUE(anchors.count((*it)[1])) << (*it)[1];
    ++links;
  }
  EXPECT_GT(links, 14);
  for (const char* section : {"processor", "profile", "deconvolution", "fitsoptions", "information",
                              "histogram", "preferences", "about", "scaling", "mask", "filters",
                              "aligner", "combiner", "composite"})
    EXPECT_TRUE(anchors.count(section)) << section;
}

}  // namespace
