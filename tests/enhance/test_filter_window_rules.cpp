// The numbers behind the filter window: the preview's fit, the magnifier's
// geometry and zoom, the histogram panel's scale and axes.
#include <gtest/gtest.h>

#include "core/histogram.h"
#include "enhance/ops/filter_common.h"
#include "enhance/ops/magnifier_geometry.h"
#include "enhance/ops/preview_fit.h"

using namespace vt;

namespace {

// 320 x 100: the ratio 3.2 in single precision is a little above 3.2, so
// the height is Int(99.99...) = 99.
TEST(FilterPreviewFit, WideTallAndSmallImages) {
  struct Case {
    int w, h;
    bool stretch;
    int fw, fh;
  };
  const Case cases[] = {{640, 480, true, 320, 239}, {300, 400, true, 180, 240}, {200, 100, false, 200, 100},
                        {320, 100, true, 320, 99}, {100, 239, false, 100, 239}, {4096, 4096, true, 240, 240}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    const PreviewFit f = FitPreview(c.w, c.h);
    EXPECT_EQ(f.stretch, c.stretch);
    EXPECT_EQ(f.width, c.fw);
    EXPECT_EQ(f.height, c.fh);
  }
}

TEST(MagnifierGeometry, SetUpOfTheTablesImages) {
  struct Case {
    int w, h;
    Long sw, sh;
    MagBar hb, vb;
  };
  const Case cases[] = {
      {1000, 750, 228, 171, {886, 58, 6}, {664, 43, 5}},
      {200, 150, 200, 150, {101, 11, 1}, {76, 8, 1}},
      // One pixel wide or high: that bar's maximum is Int(1 - 0.5) = 0.
      {1, 50, 1, 50, {0, 1, 1}, {26, 3, 1}},
      {50, 1, 50, 1, {26, 3, 1}, {0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    const MagGeometry g = MagSetUp(c.w, c.h);
    EXPECT_EQ(g.factor, 2.0f);
    EXPECT_EQ(g.destW, static_cast<Single>(c.w));
    EXPECT_EQ(g.srcW, static_cast<Single>(c.w) / 2.0f);
    EXPECT_EQ(g.srcH, static_cast<Single>(c.h) / 2.0f);
    EXPECT_EQ(g.sw, c.sw);
    EXPECT_EQ(g.sh, c.sh);
    EXPECT_EQ(g.h.max, c.hb.max);
    EXPECT_EQ(g.h.large, c.hb.large);
    EXPECT_EQ(g.h.small, c.hb.small);
    EXPECT_EQ(g.v.max, c.vb.max);
    EXPECT_EQ(g.v.large, c.vb.large);
    EXPECT_EQ(g.v.small, c.vb.small);
  }
}

TEST(MagnifierGeometry, ZoomKeepsTheViewsRelativePlace) {
  const MagGeometry g = MagSetUp(1000, 750);
  const MagZoom z = ZoomMagnifier(g, +1, 443, 0);
  EXPECT_EQ(z.geometry.factor, 3.0f);
  EXPECT_EQ(z.geometry.h.max, 925);
  EXPECT_EQ(z.geometry.v.max, 694);
  EXPECT_EQ(z.x, 462.5f);
  EXPECT_EQ(z.y, 0.0f);
  EXPECT_EQ(z.geometry.srcW, 1000.0f / 3.0f);
  // The steps stay as the set-up made them.
  EXPECT_EQ(z.geometry.h.large, 58);
  EXPECT_EQ(z.geometry.v.small, 5);
  // Back down: the quotient is taken against the maximum the bar had.
  const MagZoom back = ZoomMagnifier(z.geometry, -1, 443, 694);
  EXPECT_EQ(back.geometry.factor, 2.0f);
  EXPECT_EQ(back.geometry.h.max, 887);
  EXPECT_EQ(back.x, 887.0f * static_cast<Single>(443.0 / 925.0));
  EXPECT_EQ(back.y, static_cast<Single>(back.geometry.v.max));
}

TEST(MagnifierGeometry, TheFactorStaysWithinTwoAndSix) {
  MagGeometry g = MagSetUp(1000, 750);
  EXPECT_EQ(ZoomMagnifier(g, -1, 0, 0).geometry.factor, 2.0f);
  for (int i = 0; i < 6; ++i) g = ZoomMagnifier(g, +1, 0, 0).geometry;
  EXPECT_EQ(g.factor, 6.0f);
  EXPECT_EQ(ZoomMagnifier(g, +1, 0, 0).geometry.factor, 6.0f);
  // Another button changes nothing but repaints.
  EXPECT_EQ(ZoomMagnifier(g, 0, 0, 0).geometry.factor, 6.0f);
}

TEST(MagnifierGeometry, AOnePixelAxisZoomsFromZero) {
  for (auto [w, h] : {std::pair{1, 40}, std::pair{40, 1}, std::pair{1, 1}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    const MagGeometry g = MagSetUp(w, h);
    const MagZoom z = ZoomMagnifier(g, +1, 0, 0);
    EXPECT_EQ(z.x, 0.0f);
    EXPECT_EQ(z.y, 0.0f);
    EXPECT_FALSE(std::isnan(z.x) || std::isnan(z.y));
    // And the next zoom has a maximum to work with again.
    const MagZoom again = ZoomMagnifier(z.geometry, +1, z.geometry.h.max, z.geometry.v.max);
    EXPECT_FALSE(std::isnan(again.x) || std::isnan(again.y));
  }
}

TEST(MagnifierGeometry, PaintRegionIsTheViewClippedToTheImage) {
  const MagGeometry g = MagSetUp(1000, 750);
  MagRegion r = MagPaintRegion(g, 10, 20);
  EXPECT_EQ(r.x0, 10);
  EXPECT_EQ(r.y0, 20);
  EXPECT_EQ(r.x1, 10 + 114);
  EXPECT_EQ(r.y1, 20 + 86);  // 85.5 rows begun
  EXPECT_EQ(r.left, 0.0);
  r = MagPaintRegion(ZoomMagnifier(g, +1, 443, 0).geometry, 462.5f, 0);
  EXPECT_EQ(r.x0, 462);
  EXPECT_EQ(r.left, -1.5);
  EXPECT_EQ(r.x1, 462 + 77);
  // Past the right edge only the image's columns are painted.
  r = MagPaintRegion(g, 950, 0);
  EXPECT_EQ(r.x1, 1000);
  // A small image is shown whole from (0, 0).
  const MagGeometry s = MagSetUp(7, 5);
  r = MagPaintRegion(s, 0, 0);
  EXPECT_EQ(r.x1, 4);  // 7 / 2 = 3.5 columns begun
  EXPECT_EQ(r.y1, 3);
}

TEST(FilterProgress, ValueOfARow) {
  EXPECT_EQ(FilterProgressValue(0, 99), 0);
  EXPECT_EQ(FilterProgressValue(99, 99), 100);
  EXPECT_EQ(FilterProgressValue(1, 8), 12);   // 12.5 half to even
  EXPECT_EQ(FilterProgressValue(3, 8), 38);   // 37.5
  EXPECT_EQ(FilterProgressValue(5, 0), 500);  // D taken as 1
}

// The panel beside the filter window's histogram: 8, 300, 257 x 163 pixels.
TEST(FilterPanel, AxesOfThePanelBox) {
  const PanelBox box{8, 300, 257, 163};
  PanelDrawing d;
  AddDecadeTicks(d, box, 2.0f, 80);
  const int yc = box.top + box.height, xl = box.left + 1;
  AddGreyLevelTicks(d, xl, yc);
  AddPlainGreyLabels(d, xl, yc + 5);
  // Decade ticks from x = 269 to 277 at a = 462 - k x 80, labels at 279.
  ASSERT_GE(d.lines.size(), 3u);
  for (int k = 0; k <= 2; ++k) {
    EXPECT_EQ(d.lines[k].x1, 269);
    EXPECT_EQ(d.lines[k].x2, 277);
    EXPECT_EQ(d.lines[k].y1, 462 - 80 * k);
    EXPECT_EQ(d.texts[k].x, 279);
    EXPECT_EQ(d.texts[k].y, 462 - 80 * k - 6);
  }
  EXPECT_EQ(d.texts[0].text, "1");
  EXPECT_EQ(d.texts[2].text, "100");
  bool zero = false, top = false;
  for (const PanelText& t : d.texts) {
    if (t.text == "0" && t.x == 6 && t.y == 468) zero = true;
    if (t.text == "255" && t.x == 254 && t.y == 468) top = true;
  }
  EXPECT_TRUE(zero);
  EXPECT_TRUE(top);
  bool at9 = false, at263 = false;
  for (const PanelLine& l : d.lines) {
    if (l.x1 == 9 && l.x2 == 9 && l.y1 == 463 && l.y2 == 468) at9 = true;
    if (l.x1 == 263 && l.x2 == 263 && l.y1 == 463 && l.y2 == 468) at263 = true;
  }
  EXPECT_TRUE(at9);
  EXPECT_TRUE(at263);
}

TEST(FilterPanel, HistogramCases) {
  struct Case {
    std::vector<std::pair<int, double>> counts;
    Single decades;
    Integer px;
  };
  const Case cases[] = {
      {{{3, 1}, {9, 1}}, 2, 80},              // no level more than once: no bars
      {{{7, 10000}}, 5, 32},                  // 100 x 100 of one level
      {{{0, 1000}}, 4, 40},                   // a largest count of exactly 10^3
      {{{5, 500000000.0}}, 9, 17},            // whole counts, not capped at 2^24
  };
  for (const Case& c : cases) {
    HistogramCounts counts{};
    for (auto [g, n] : c.counts) counts[static_cast<size_t>(g)] = n;
    HistogramLogs logs{};
    LogCounts(counts, logs);
    const Single dec = DecadesOf(logs);
    EXPECT_EQ(dec, c.decades);
    EXPECT_EQ(PixelsPerDecade(dec), c.px);
  }
  HistogramCounts counts{};
  counts[7] = 10000;
  HistogramLogs logs{};
  LogCounts(counts, logs);
  const PanelDrawing bars = HistogramBars(logs, 5, 32);
  ASSERT_EQ(bars.lines.size(), 1u + 6u);
  EXPECT_EQ(bars.lines[0].x1, 7);
  EXPECT_EQ(bars.lines[0].y2, 128);
  for (int k = 0; k <= 5; ++k) EXPECT_EQ(bars.lines[1 + k].y1, 32 * k);
}

}  // namespace
