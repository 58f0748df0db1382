// The multi-image windows' view layout and the combiner's preview fitting.
#include <gtest/gtest.h>

#include <cmath>

#include "enhance/ops/preview_fit.h"
#include "ops/view_layout.h"

using namespace vt;

namespace {

// Both border limits sit two pixels below the viewport, 609 against 611 and 404 against 406. The
// odd width makes the page step depend on the rounding: 611 / 2 is 305.5, which Floor takes to 305
// where HalfEven would give 306.
ViewLayoutParams Aligner() {
  ViewLayoutParams p;
  p.viewportLeft = 5;
  p.viewportTop = 100;
  p.viewportWidth = 611;
  p.viewportHeight = 406;
  p.barGap = 4;
  p.borderWidthLimit = 609;
  p.borderHeightLimit = 404;
  p.pageStep = ViewLayoutParams::PageStep::Floor;
  return p;
}

// Both sides are even here, so half of each is whole and the HalfEven mode does not show in this
// window's own page steps.
ViewLayoutParams Composite() {
  ViewLayoutParams p;
  p.viewportLeft = 5;
  p.viewportTop = 120;
  p.viewportWidth = 612;
  p.viewportHeight = 386;
  p.barGap = 5;
  p.borderWidthLimit = 610;
  p.borderHeightLimit = 384;
  p.pageStep = ViewLayoutParams::PageStep::HalfEven;
  return p;
}

}  // namespace

TEST(ViewLayout, WorkedCases) {
  struct Case {
    const char* what;
    ViewLayoutParams params;
    int w, h;
    bool prior;
    bool hShown;
    // Across is the bar's place on the other axis, the viewport's far edge plus barGap: 100 + 406
    // + 4 = 510 for the aligner's horizontal bar, 5 + 611 + 4 = 620 for its vertical one.
    int hMax, hLarge, hAcross;
    bool vShown;
    int vMax, vLarge, vAcross;
    bool pictureBorder, viewportBorder;
  };
  // The sizes sit on and beside the limits. A picture that exactly fills the viewport gets no
  // bars, and one that reaches a single border limit, such as 609 x 300, gets neither border.
  const Case cases[] = {
      {"aligner 700 x 500", Aligner(), 700, 500, false, true, 89, 305, 510, true, 94, 203, 620, false,
       true},
      {"aligner 611 x 406", Aligner(), 611, 406, false, false, 0, 0, 0, false, 0, 0, 0, false, true},
      {"aligner 608 x 403", Aligner(), 608, 403, false, false, 0, 0, 0, false, 0, 0, 0, true, false},
      {"aligner 609 x 300", Aligner(), 609, 300, false, false, 0, 0, 0, false, 0, 0, 0, false, false},
      {"aligner 300 x 404", Aligner(), 300, 404, false, false, 0, 0, 0, false, 0, 0, 0, false, false},
      {"composite 612 x 386", Composite(), 612, 386, false, false, 0, 0, 0, false, 0, 0, 0, false,
       true},
      {"composite 613 x 386", Composite(), 613, 386, false, true, 1, 306, 511, false, 0, 0, 0, false,
       true},
  };
  for (const Case& c : cases) {
    const ViewLayout l = LayOutView(c.w, c.h, c.prior, c.params);
    EXPECT_EQ(l.horizontal.shown, c.hShown) << c.what;
    EXPECT_EQ(l.vertical.shown, c.vShown) << c.what;
    // The zeros in the rows without a bar are fillers, so a bar's geometry is compared only when
    // it is expected to show.
    if (c.hShown) {
      EXPECT_EQ(l.horizontal.maximum, c.hMax) << c.what;
      EXPECT_EQ(l.horizontal.largeChange, c.hLarge) << c.what;
      EXPECT_EQ(l.horizontal.across, c.hAcross) << c.what;
      EXPECT_EQ(l.horizontal.start, c.params.viewportLeft) << c.what;
      EXPECT_EQ(l.horizontal.length, c.params.viewportWidth) << c.what;
    }
    if (c.vShown) {
      EXPECT_EQ(l.vertical.maximum, c.vMax) << c.what;
      EXPECT_EQ(l.vertical.largeChange, c.vLarge) << c.what;
      EXPECT_EQ(l.vertical.across, c.vAcross) << c.what;
      EXPECT_EQ(l.vertical.start, c.params.viewportTop) << c.what;
      EXPECT_EQ(l.vertical.length, c.params.viewportHeight) << c.what;
    }
    EXPECT_EQ(l.pictureBorder, c.pictureBorder) << c.what;
    EXPECT_EQ(l.viewportBorder, c.viewportBorder) << c.what;
  }
}

TEST(ViewLayout, APriorBorderCountsInTheComparisons) {
  // 610 x 405 after a bordered picture measures 612 x 407: wider and taller
  // than the aligner's viewport by one pixel each.
  const ViewLayout l = LayOutView(610, 405, true, Aligner());
  EXPECT_TRUE(l.horizontal.shown);
  EXPECT_EQ(l.horizontal.maximum, 1);
  EXPECT_TRUE(l.vertical.shown);
  EXPECT_EQ(l.vertical.maximum, 1);
  EXPECT_FALSE(l.pictureBorder);
  EXPECT_TRUE(l.viewportBorder);
  // Without the prior border the same picture fits, 610 within 611 and 405 within 406.
  const ViewLayout plain = LayOutView(610, 405, false, Aligner());
  EXPECT_FALSE(plain.horizontal.shown);
  EXPECT_FALSE(plain.vertical.shown);
  // 607 x 402 after a border measures 609 x 404: it reaches both limits.
  const ViewLayout edge = LayOutView(607, 402, true, Aligner());
  // Reaching a limit already rules out the picture border. Without the prior border, 607 x 402
  // would lie below both limits and get one.
  EXPECT_FALSE(edge.pictureBorder);
  EXPECT_TRUE(edge.viewportBorder);
}

TEST(ViewLayout, AgainstTheRule) {
  // Values on, just below and just above each viewport side and border limit of both windows, plus
  // far smaller and larger ones, so a swapped > and >= shows up.
  const int sides[] = {1, 300, 383, 384, 385, 386, 387, 403, 404, 405, 406, 407, 608, 609,
                       610, 611, 612, 613, 1000};
  for (const ViewLayoutParams& p : {Aligner(), Composite()}) {
    for (bool prior : {false, true}) {
      for (int w : sides) {
        for (int h : sides) {
          const ViewLayout l = LayOutView(w, h, prior, p);
          // A prior border adds two pixels to each measured side, and every comparison below uses
          // these sums.
          const int bw = w + (prior ? 2 : 0), bh = h + (prior ? 2 : 0);
          EXPECT_EQ(l.horizontal.shown, bw > p.viewportWidth);
          EXPECT_EQ(l.vertical.shown, bh > p.viewportHeight);
          if (l.horizontal.shown) {
            EXPECT_EQ(l.horizontal.maximum, bw - p.viewportWidth);
          }
          if (l.vertical.shown) {
            EXPECT_EQ(l.vertical.maximum, bh - p.viewportHeight);
          }
          // Both sides must agree for either border. When one side is below its limit and the
          // other is not, both flags are false.
          const bool small = bw < p.borderWidthLimit && bh < p.borderHeightLimit;
          const bool large = bw >= p.borderWidthLimit && bh >= p.borderHeightLimit;
          EXPECT_EQ(l.pictureBorder, small) << w << " x " << h;
          EXPECT_EQ(l.viewportBorder, large) << w << " x " << h;
          EXPECT_FALSE(l.pictureBorder && l.viewportBorder);
        }
      }
    }
  }
  // The large changes: half the viewport, rounded down or half to even.
  ViewLayoutParams odd = Aligner();
  // Odd sides put the halves at exactly .5, and a 2000 x 2000 picture overflows both sides, so
  // both bars are shown and have a large change.
  odd.viewportWidth = 613;
  odd.viewportHeight = 405;
  EXPECT_EQ(LayOutView(2000, 2000, false, odd).horizontal.largeChange, 306);
  odd.pageStep = ViewLayoutParams::PageStep::HalfEven;
  EXPECT_EQ(LayOutView(2000, 2000, false, odd).horizontal.largeChange, 306);  // 306.5 to even
  EXPECT_EQ(LayOutView(2000, 2000, false, odd).vertical.largeChange, 202);    // 202.5 to even
  // 306.5 and 202.5 go down to even, just as flooring would. 307.5 goes up to 308 where flooring
  // gives 307, so this width tells the two modes apart.
  odd.viewportWidth = 615;
  EXPECT_EQ(LayOutView(2000, 2000, false, odd).horizontal.largeChange, 308);  // 307.5 to even
}

TEST(CombinerPreview, WorkedSizes) {
  struct Case {
    int64_t w, h;
    bool stretch;
    int64_t fw, fh;
  };
  const Case cases[] = {
      {640, 480, true, 300, 224}, {300, 400, true, 168, 225}, {1000, 240, true, 300, 72},
      {200, 100, false, 200, 100}, {100, 200, false, 100, 200},
  };
  for (const Case& c : cases) {
    // The ratio is single precision and that decides a pixel: 640 / 480 is stored slightly above
    // 4/3, so 300 / ratio falls just short of 225 and floors to 224.
    const Single ratio = static_cast<Single>(c.w) / static_cast<Single>(c.h);
    const PreviewFit f = FitPreview(c.w, c.h, ratio, kCombinerPreviewBox);
    EXPECT_EQ(f.stretch, c.stretch) << c.w << " x " << c.h;
    EXPECT_EQ(f.width, c.fw) << c.w << " x " << c.h;
    EXPECT_EQ(f.height, c.fh) << c.w << " x " << c.h;
  }
}

TEST(CombinerPreview, AgainstTheRule) {
  const int64_t sides[] = {1, 2, 100, 224, 225, 226, 299, 300, 301, 400, 640, 1000, 32767};
  for (int64_t w : sides) {
    for (int64_t h : sides) {
      const float ratio = static_cast<float>(w) / static_cast<float>(h);
      bool stretch = false;
      int64_t fw = w, fh = h;
      // 1.3333f lies slightly below 4/3, so 4:3 pictures are fitted by width. Testing one side is
      // enough: a picture this wide in shape and under 300 across is under 225 high.
      if (ratio >= 1.3333f) {
        if (w >= 300) {
          stretch = true;
          fw = 300;
          fh = static_cast<int64_t>(std::floor(300 / static_cast<double>(ratio)));
        }
      } else if (h >= 225) {
        stretch = true;
        fh = 225;
        fw = static_cast<int64_t>(std::floor(static_cast<double>(ratio) * 225));
      }
      // Very thin pictures floor to zero: 1 x 32767 gives a width of about 0.007, raised to 1.
      // Unstretched sizes are the picture's own and stay as they are.
      if (stretch && fw < 1) fw = 1;
      if (stretch && fh < 1) fh = 1;
      const PreviewFit f = FitPreview(w, h, ratio, kCombinerPreviewBox);
      EXPECT_EQ(f.stretch, stretch) << w << " x " << h;
      EXPECT_EQ(f.width, fw) << w << " x " << h;
      EXPECT_EQ(f.height, fh) << w << " x " << h;
      // The enhancement windows' box is a different box.
      if (stretch && w >= 320 && ratio >= 1.3333f) {
        // Leaving out the box selects the default one, 320 wide. Widths of 300 and 301 fill the
        // combiner's box but not this one, hence the separate bound on w.
        EXPECT_EQ(FitPreview(w, h, ratio).width, 320);
      }
    }
  }
}
