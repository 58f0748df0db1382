// Auto-centring of a star mark against a plain reference written from the
// rule: the square cut to the image, only levels above the threshold, the
// column and row sums and their moments in single precision, the quotient
// rounded half to even.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "multi/ops/center.h"

using namespace vt;

namespace {

struct Image {
  int w, h, stride;
  std::vector<uint8_t> px;  // h * stride bytes, rows bottom first
};

Image Blank(int w, int h, int stride, uint8_t fill = 0) {
  return {w, h, stride, std::vector<uint8_t>(static_cast<size_t>(h) * stride, fill)};
}

PixelBlock ToBlock(const Image& im) {
  PixelBlock b;
  b.width = im.w;
  b.height = im.h;
  b.stride = im.stride;
  b.bytes = im.px;
  return b;
}

// The rule, literally: one variable per quantity, loops in the stated order.
MarkPoint Reference(const Image& im, int cursorX, int cursorY, int radius, int threshold,
                    bool* inexact = nullptr) {
  const int x = cursorX, y = cursorY, W = im.w, H = im.h;
  int r1 = radius, r2 = radius, r3 = radius, r4 = radius;
  if (x + radius > W - 1) r1 = W - 1 - x;
  if (x - radius < 0) r2 = x;
  if (y + radius > H - 1) r3 = H - 1 - y;
  if (y - radius < 0) r4 = y;
  int g = 11;
  if (r1 < g) g = r1;
  if (r2 < g) g = r2;
  if (r3 < g) g = r3;
  if (r4 < g) g = r4;
  auto lvl = [&](int i, int j) {
    int v = im.px[static_cast<size_t>(j) * im.stride + i];
    return v > threshold ? v : 0;
  };
  MarkPoint out{cursorX, cursorY};
  float T = 0, S = 0;
  double exactS = 0;
  for (int i = x - g; i <= x + g; i++) {
    float s = 0;
    for (int j = y - g; j <= y + g; j++) s = s + static_cast<float>(lvl(i, j));
    T = T + s;
    float p = static_cast<float>(i) * s;
    S = S + p;
    exactS += static_cast<double>(i) * s;
  }
  if (inexact && static_cast<double>(S) != exactS) *inexact = true;
  if (T > 0) {
    float q = S / T;
    out.x = static_cast<int>(std::nearbyint(q));
  }
  T = 0;
  S = 0;
  for (int j = y - g; j <= y + g; j++) {
    float r = 0;
    for (int i = x - g; i <= x + g; i++) r = r + static_cast<float>(lvl(i, j));
    T = T + r;
    float p = static_cast<float>(j) * r;
    S = S + p;
  }
  if (T > 0) {
    float q = S / T;
    out.y = static_cast<int>(std::nearbyint(q));
  }
  return out;
}

void RandomFill(Image& im, std::mt19937& rng) {
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto& v : im.px) v = static_cast<uint8_t>(byte(rng));
}

MarkPoint Centred(const Image& im, int x, int y, int radius, int threshold) {
  auto r = Center(ToBlock(im), {x, y}, static_cast<Integer>(radius), static_cast<Integer>(threshold));
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.refusal().reason);
  return r.ok() ? r.value() : MarkPoint{-999, -999};
}

TEST(Center, RandomBlocksWithPaddingMatchTheReference) {
  std::mt19937 rng(7);
  for (int round = 0; round < 400; ++round) {
    const int w = 1 + static_cast<int>(rng() % 40), h = 1 + static_cast<int>(rng() % 40);
    const int stride = w + static_cast<int>(rng() % 6);  // padding bytes, random, non-zero
    Image im = Blank(w, h, stride);
    RandomFill(im, rng);
    const int x = static_cast<int>(rng() % w), y = static_cast<int>(rng() % h);
    const int radius = 1 + static_cast<int>(rng() % 10), threshold = static_cast<int>(rng() % 51);
    const MarkPoint want = Reference(im, x, y, radius, threshold);
    EXPECT_EQ(Centred(im, x, y, radius, threshold), want)
        << "w " << w << " h " << h << " stride " << stride << " at " << x << "," << y;
  }
}

// A star of a few bright pixels near each edge and corner, the mark 1 to 10
// pixels from the edge, so the cut square takes every side radius in turn.
TEST(Center, MarksNearEdgesAndCorners) {
  std::mt19937 rng(11);
  const int w = 37, h = 29;
  struct Corner { int sx, sy; };  // -1 near the low edge, +1 near the high edge, 0 in the middle
  const Corner corners[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
  int moved = 0;
  for (const Corner& c : corners) {
    for (int d = 1; d <= 10; ++d) {
      Image im = Blank(w, h, 40);
      for (auto& v : im.px) v = static_cast<uint8_t>(rng() % 8);  // dim background
      const int x = c.sx < 0 ? d : c.sx > 0 ? w - 1 - d : w / 2;
      const int y = c.sy < 0 ? d : c.sy > 0 ? h - 1 - d : h / 2;
      // A star offset from the mark towards the edge.
      const int px = std::clamp(x + (c.sx == 0 ? 1 : c.sx), 0, w - 1);
      const int py = std::clamp(y + (c.sy == 0 ? 1 : c.sy), 0, h - 1);
      im.px[static_cast<size_t>(py) * im.stride + px] = 250;
      im.px[static_cast<size_t>(y) * im.stride + px] = 180;
      for (int radius : {1, 5, 10}) {
        const MarkPoint want = Reference(im, x, y, radius, 10);
        const MarkPoint got = Centred(im, x, y, radius, 10);
        EXPECT_EQ(got, want) << "corner " << c.sx << "," << c.sy << " d " << d << " r " << radius;
        if (!(want == MarkPoint{x, y})) ++moved;
      }
    }
  }
  EXPECT_GT(moved, 0);  // the table does exercise centring, not only marks that stay
}

struct StayCase {
  const char* what;
  int w, h, x, y, radius, threshold;
  uint8_t background;
};

// Cases where the mark must stay where it was pressed.
TEST(Center, MarkStays) {
  const StayCase cases[] = {
      {"every level at the threshold", 20, 20, 8, 9, 5, 40, 40},
      {"every level below the threshold", 20, 20, 8, 9, 10, 50, 12},
      {"mark on column 0", 20, 20, 0, 9, 5, 0, 0},
      {"mark on the bottom row", 20, 20, 9, 0, 5, 0, 0},
      {"mark on the last column", 20, 20, 19, 7, 5, 0, 0},
      {"mark on the top row", 20, 20, 6, 19, 5, 0, 0},
  };
  for (const StayCase& c : cases) {
    Image im = Blank(c.w, c.h, c.w + 3, c.background);
    // Bright pixels next to the mark: they count unless the square is cut
    // to nothing or they sit at or below the threshold.
    std::mt19937 rng(3);
    for (size_t i = 0; i < im.px.size(); ++i)
      if (c.threshold == 0) im.px[i] = static_cast<uint8_t>(100 + rng() % 100);
    im.px[static_cast<size_t>(c.y) * im.stride + c.x] = static_cast<uint8_t>(c.threshold == 0 ? 50 : c.background);
    const MarkPoint want = Reference(im, c.x, c.y, c.radius, c.threshold);
    ASSERT_EQ(want, (MarkPoint{c.x, c.y})) << c.what;  // the rule says it stays
    EXPECT_EQ(Centred(im, c.x, c.y, c.radius, c.threshold), want) << c.what;
  }
}

// Threshold 0: black never counts, so a star on black is centred on its lit
// pixels alone.
TEST(Center, ThresholdZeroCountsOnlyLitPixels) {
  Image im = Blank(30, 30, 32, 0);
  // A lit cross of level 1 and a bright centre, off the mark by (3, -2).
  const int sx = 15, sy = 10;
  im.px[static_cast<size_t>(sy) * im.stride + sx] = 200;
  im.px[static_cast<size_t>(sy) * im.stride + sx + 1] = 1;
  im.px[static_cast<size_t>(sy + 1) * im.stride + sx] = 1;
  for (int radius : {5, 10}) {
    const MarkPoint want = Reference(im, 12, 12, radius, 0);
    EXPECT_EQ(Centred(im, 12, 12, radius, 0), want);
    EXPECT_EQ(want, (MarkPoint{15, 10}));
  }
}

// Two equal pixels side by side put the centroid on x + 0.5 (or y + 0.5):
// it goes to the even neighbour, down for an even left pixel, up for an odd.
TEST(Center, HalfwayCentroidsGoToTheEvenNeighbour) {
  for (int low = 4; low <= 9; ++low) {
    const int even = low % 2 == 0 ? low : low + 1;
    Image across = Blank(20, 20, 21, 0);
    across.px[static_cast<size_t>(10) * across.stride + low] = 90;
    across.px[static_cast<size_t>(10) * across.stride + low + 1] = 90;
    const MarkPoint a = Centred(across, 10, 10, 6, 0);
    EXPECT_EQ(a, Reference(across, 10, 10, 6, 0));
    EXPECT_EQ(a, (MarkPoint{even, 10})) << "columns " << low << ", " << low + 1;

    Image upDown = Blank(20, 20, 21, 0);
    upDown.px[static_cast<size_t>(low) * upDown.stride + 10] = 90;
    upDown.px[static_cast<size_t>(low + 1) * upDown.stride + 10] = 90;
    const MarkPoint b = Centred(upDown, 10, 10, 6, 0);
    EXPECT_EQ(b, Reference(upDown, 10, 10, 6, 0));
    EXPECT_EQ(b, (MarkPoint{10, even})) << "rows " << low << ", " << low + 1;
  }
}

// Far to the right the products column x level exceed 2^24, so the single-
// precision moment is no longer exact: the result must follow the single-
// precision order all the same.
TEST(Center, FarColumnsFollowSinglePrecision) {
  std::mt19937 rng(5);
  bool sawInexact = false;
  for (int round = 0; round < 60; ++round) {
    const int w = 3200 + static_cast<int>(rng() % 900), h = 40;
    Image im = Blank(w, h, (w + 3) / 4 * 4 + 4, 0);
    const int cx = w - 30 + static_cast<int>(rng() % 12), cy = 20;
    for (int j = cy - 10; j <= cy + 10; ++j)
      for (int i = cx - 10; i <= cx + 10; ++i)
        im.px[static_cast<size_t>(j) * im.stride + i] = static_cast<uint8_t>(200 + rng() % 56);
    const int x = cx + static_cast<int>(rng() % 5) - 2, y = cy + static_cast<int>(rng() % 5) - 2;
    bool inexact = false;
    const MarkPoint want = Reference(im, x, y, 10, 10, &inexact);
    sawInexact |= inexact;
    EXPECT_EQ(Centred(im, x, y, 10, 10), want) << "round " << round;
  }
  EXPECT_TRUE(sawInexact);  // the table really reaches the inexact sums

  // A lit block 20 columns wide puts the exact centroid on a half column;
  // the single-precision sums then decide which neighbour it goes to, and
  // for some columns that is not the even one.
  int differsFromExact = 0;
  for (int cx = 3001; cx < 3401; ++cx) {
    const int w = cx + 40, h = 30;
    Image im = Blank(w, h, (w + 3) / 4 * 4, 0);
    const uint8_t level = static_cast<uint8_t>(201 + cx % 53);
    for (int j = 5; j <= 25; ++j)
      for (int i = cx - 10; i <= cx + 9; ++i) im.px[static_cast<size_t>(j) * im.stride + i] = level;
    const MarkPoint want = Reference(im, cx, 15, 10, 10);
    EXPECT_EQ(Centred(im, cx, 15, 10, 10), want) << "column " << cx;
    const int exactEven = (cx - 1) % 2 == 0 ? cx - 1 : cx;  // cx - 0.5 to even
    if (want.x != exactEven) ++differsFromExact;
  }
  EXPECT_GT(differsFromExact, 0);
}

TEST(Center, ShortBlockReadsMissingBytesAsZero) {
  std::mt19937 rng(9);
  Image im = Blank(16, 16, 16);
  RandomFill(im, rng);
  PixelBlock shortBlock = ToBlock(im);
  shortBlock.bytes.resize(16 * 12 + 5);
  Image zeroExtended = im;
  std::fill(zeroExtended.px.begin() + 16 * 12 + 5, zeroExtended.px.end(), 0);
  auto r = Center(shortBlock, {8, 12}, 5, 20);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value(), Reference(zeroExtended, 8, 12, 5, 20));
}

TEST(Center, RefusesMarksOutsideAndBadSizes) {
  Image im = Blank(10, 8, 12, 100);
  const PixelBlock b = ToBlock(im);
  for (MarkPoint p : {MarkPoint{-1, 3}, MarkPoint{10, 3}, MarkPoint{3, -1}, MarkPoint{3, 8}})
    EXPECT_FALSE(Center(b, p, 5, 10).ok()) << p.x << "," << p.y;
  EXPECT_TRUE(Center(b, {9, 7}, 5, 10).ok());
  PixelBlock narrow = b;
  narrow.stride = 9;  // below the width
  EXPECT_FALSE(Center(narrow, {3, 3}, 5, 10).ok());
}

}  // namespace
