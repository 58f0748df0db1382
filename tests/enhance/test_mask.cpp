// The image mask: every level under a table of limits and colours against
// the rule written plainly, the worked cases, the start positions at which
// Apply does nothing, the transfer plot, and the mask run over a block.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "enhance/ops/level_map.h"
#include "enhance/ops/mask.h"

using namespace vt;

namespace {

int RefMask(int p, int low, int high, int color) {
  if (p <= low || p >= high) return color;
  return p;
}

PlotPath RefMaskPath(int low, int high, int color) {
  const float L = static_cast<float>(low), H = static_cast<float>(high), C = static_cast<float>(color);
  PlotPath p;
  float b = 0;
  if (low > 0) {
    p.points.push_back({0, C});
    p.points.push_back({L, C});
    p.points.push_back({L, L});
    b = L;
  }
  if (low == 0) p.points.push_back({b, b});
  p.points.push_back({H, H});
  p.points.push_back({H, C});
  p.points.push_back({255, C});
  return p;
}

std::string Name(int low, int high, int color) {
  return "mask " + std::to_string(low) + ".." + std::to_string(high) + " colour " + std::to_string(color);
}

TEST(MaskTable, EveryLevelUnderEveryLimit) {
  const int colors[] = {0, 1, 128, 200, 255};
  for (int low = 0; low <= 255; low += 7) {
    for (int high = low + 16; high <= 255; high += 5) {
      for (int color : colors) {
        const MaskSettings s{static_cast<Integer>(low), static_cast<Integer>(high), static_cast<Integer>(color)};
        const auto t = MaskTable(s);
        ASSERT_TRUE(t) << Name(low, high, color);
        for (int p = 0; p < 256; ++p) {
          ASSERT_EQ((*t)[p], RefMask(p, low, high, color)) << Name(low, high, color) << " level " << p;
          ASSERT_EQ(MaskPixel(static_cast<uint8_t>(p), s), RefMask(p, low, high, color));
        }
      }
    }
  }
}

TEST(MaskTable, WorkedCases) {
  // Low 0, high 200, colour 128.
  auto t = MaskTable({0, 200, 128});
  ASSERT_TRUE(t);
  EXPECT_EQ((*t)[0], 128);
  for (int p = 1; p <= 199; ++p) EXPECT_EQ((*t)[p], p);
  for (int p = 200; p <= 255; ++p) EXPECT_EQ((*t)[p], 128);
  // Low 50, high 60, colour 255 (closer than the sliders allow; the rule
  // holds all the same).
  t = MaskTable({50, 60, 255});
  ASSERT_TRUE(t);
  for (int p = 0; p <= 50; ++p) EXPECT_EQ((*t)[p], 255);
  for (int p = 51; p <= 59; ++p) EXPECT_EQ((*t)[p], p);
  for (int p = 60; p <= 255; ++p) EXPECT_EQ((*t)[p], 255);
}

TEST(MaskTable, ColourOutsideALevelIsRefused) {
  for (int color : {-1, 256, 1000, -32768}) {
    const MaskSettings s{10, 100, static_cast<Integer>(color)};
    EXPECT_FALSE(MaskTable(s).has_value()) << color;
    // The pixel rule alone passes levels unchanged rather than truncating
    // the colour to a different byte.
    for (int p : {0, 10, 50, 100, 255}) EXPECT_EQ(MaskPixel(static_cast<uint8_t>(p), s), p);
  }
}

TEST(MaskApplies, OnlyWhenALimitHasMoved) {
  struct Case {
    int low, high;
    bool applies;
  };
  const Case cases[] = {{0, 255, false}, {0, 254, true}, {1, 255, true}, {0, 200, true}, {239, 255, true}};
  for (const Case& c : cases) {
    for (int color : {0, 77, 255}) {
      EXPECT_EQ(MaskApplies({static_cast<Integer>(c.low), static_cast<Integer>(c.high),
                             static_cast<Integer>(color)}),
                c.applies)
          << Name(c.low, c.high, color);
    }
  }
}

TEST(MaskMapPath, TransferPlot) {
  const int colors[] = {0, 90, 255};
  for (int low : {0, 1, 40, 100, 239}) {
    for (int high : {low + 16, 200, 255}) {
      if (high < low + 16 || high > 255) continue;
      for (int color : colors) {
        const PlotPath got = MaskMapPath({static_cast<Integer>(low), static_cast<Integer>(high),
                                          static_cast<Integer>(color)});
        const PlotPath want = RefMaskPath(low, high, color);
        EXPECT_FALSE(got.markStart);
        ASSERT_EQ(got.points.size(), want.points.size()) << Name(low, high, color);
        for (size_t i = 0; i < want.points.size(); ++i)
          EXPECT_EQ(got.points[i], want.points[i]) << Name(low, high, color) << " point " << i;
      }
    }
  }
  // With L = 0 the diagonal starts at (0, 0) whatever the colour.
  const PlotPath zero = MaskMapPath({0, 200, 128});
  ASSERT_EQ(zero.points.size(), 4u);
  EXPECT_EQ(zero.points[0], (PlotPoint{0, 0}));
  // Only the colour moved: the masked parts move to its height, the steps
  // stay at the limits.
  const PlotPath a = MaskMapPath({40, 200, 10});
  const PlotPath b = MaskMapPath({40, 200, 250});
  ASSERT_EQ(a.points.size(), b.points.size());
  for (size_t i = 0; i < a.points.size(); ++i) EXPECT_EQ(a.points[i].x, b.points[i].x);
  EXPECT_EQ(b.points.back(), (PlotPoint{255, 250}));
}

TEST(MaskBlock, PaddingOfAnOddWidthIsMasked) {
  // Width 3: one zero padding byte per row becomes the colour (the
  // histogram, which counts pixels only, does not see it).
  PixelBlock b;
  b.width = 3;
  b.height = 3;
  b.stride = 4;
  b.bytes = {0, 1, 199, 0, 200, 255, 100, 0, 50, 60, 70, 0};
  const auto t = MaskTable({0, 200, 128});
  ASSERT_TRUE(t);
  const PixelBlock out = MapLevels(b, *t);
  for (size_t i = 0; i < b.bytes.size(); ++i) EXPECT_EQ(out.bytes[i], RefMask(b.bytes[i], 0, 200, 128)) << i;
  EXPECT_EQ(out.bytes[3], 128);
  EXPECT_EQ(out.bytes[7], 128);
  const LevelCounts c = CountLevels(out);
  EXPECT_EQ(c[128], 3u);  // 0, 200 and 255 of the pixels; not the padding
}

TEST(MaskBlock, RandomBlocksAgainstTheRule) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 20; ++round) {
    PixelBlock b;
    b.width = 1 + round * 37;
    b.height = 1 + round * 13;
    b.stride = RowStrideOf(b.width);
    b.bytes.resize(static_cast<size_t>(b.height) * b.stride + round % 5);
    for (auto& v : b.bytes) v = static_cast<uint8_t>(byte(rng));
    const int low = byte(rng) % 240;
    const int high = low + 16 + byte(rng) % (240 - low);
    const int color = byte(rng);
    const auto t = MaskTable({static_cast<Integer>(low), static_cast<Integer>(high), static_cast<Integer>(color)});
    ASSERT_TRUE(t);
    PixelBlock out = b;
    MapLevelsInPlace(out, *t);
    for (size_t i = 0; i < b.bytes.size(); ++i)
      ASSERT_EQ(out.bytes[i], RefMask(b.bytes[i], low, high, color)) << Name(low, high, color) << " " << i;
  }
}

}  // namespace
