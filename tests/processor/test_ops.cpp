// The image processor's pixel effects, rotations, flips and enlargements:
// tables of the documented cases, and random small images against plain
// references written straight from the rules (one loop per rule, no speed
// tricks), with odd widths and non-zero row padding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "core/ModVT.h"
#include "pixels/numbers.h"
#include "processor/ops/effects.h"
#include "processor/ops/geometry.h"
#include "processor/ops/magnify.h"
#include "processor/ops/magnify_kernel.h"
#include "processor/ops/ops16.h"
#include "support/magnify16_reference.h"

using namespace vt;

namespace {

// ---------------------------------------------------------------------------
// Fixtures

// A W x H block whose rows are given top row first, as the picture is seen;
// stored bottom row first. The padding bytes take padValue.
PixelBlock FromScreenRows(int w, const std::vector<std::vector<int>>& topFirst, int padValue = 0) {
  PixelBlock b;
  b.width = w;
  b.height = static_cast<int32_t>(topFirst.size());
  b.stride = RowStrideOf(w);
  b.bytes.assign(static_cast<size_t>(b.height) * b.stride, static_cast<uint8_t>(padValue));
  for (int r = 0; r < b.height; ++r)
    for (int x = 0; x < w; ++x) b.at(x, b.height - 1 - r) = static_cast<uint8_t>(topFirst[r][x]);
  return b;
}

// Random pixels, random (non-zero) padding and optionally extra bytes after
// the last row.
PixelBlock RandomBlock(std::mt19937& rng, int w, int h, int extra = 0) {
  PixelBlock b;
  b.width = w;
  b.height = h;
  b.stride = RowStrideOf(w);
  b.bytes.resize(static_cast<size_t>(h) * b.stride + extra);
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto& v : b.bytes) v = static_cast<uint8_t>(byte(rng));
  return b;
}

// A block with a few smooth regions and steps, so interpolation and edge
// detection meet both flat and steep parts.
PixelBlock PatternBlock(int w, int h) {
  PixelBlock b;
  b.width = w;
  b.height = h;
  b.stride = RowStrideOf(w);
  b.bytes.assign(static_cast<size_t>(h) * b.stride, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.at(x, y) = static_cast<uint8_t>(((x * 7) ^ (y * 13)) + (x / 5 == y / 3 ? 91 : 0));
  return b;
}

// ---------------------------------------------------------------------------
// Plain references, one rule at a time

std::vector<uint8_t> RefRaster(const PixelBlock& b, int cycles) {
  std::vector<uint8_t> out(b.bytes.size());
  for (size_t i = 0; i < b.bytes.size(); ++i) {
    Integer product = static_cast<Integer>(cycles * b.bytes[i]);
    out[i] = static_cast<uint8_t>(product % 255);
  }
  return out;
}

std::vector<uint8_t> RefEdge(const PixelBlock& b) {
  static const int K1[3][3] = {{-1, 0, 1}, {-5, 0, 5}, {-1, 0, 1}};
  static const int K2[3][3] = {{-1, -5, -1}, {0, 0, 0}, {1, 5, 1}};
  const int W = b.width, H = b.height, S = b.stride;
  std::vector<Single> A(b.bytes.size(), 0.0f);
  auto P = [&](int r, int c) { return static_cast<Single>(b.bytes[static_cast<size_t>(r) * S + c]); };
  for (int y = 1; y <= H - 2; ++y)
    for (int x = 1; x <= W - 2; ++x) {
      Single sum = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) sum = sum + static_cast<Single>(K1[dy + 1][dx + 1]) * P(y + dy, x + dx);
      A[static_cast<size_t>(y) * S + x] = sum;
    }
  for (int y = 1; y <= H - 2; ++y)
    for (int x = 1; x <= W - 2; ++x) {
      Single sum = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) sum = sum + static_cast<Single>(K2[dy + 1][dx + 1]) * P(y + dy, x + dx);
      A[static_cast<size_t>(y) * S + x] = A[static_cast<size_t>(y) * S + x] + sum;
    }
  std::vector<uint8_t> out(b.bytes.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] = ClipToByte(A[i] + 100.0f);
  return out;
}

std::vector<uint8_t> RefNegative(const PixelBlock& b) {
  std::vector<uint8_t> out(b.bytes.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(255 - b.bytes[i]);
  return out;
}

PixelBlock RefRotate90(const PixelBlock& b) {
  const int W = b.width, H = b.height, S = b.stride;
  PixelBlock r;
  r.width = H;
  r.height = W;
  int s = H;
  if (s % 4 == 3) s += 1;
  else if (s % 4 == 2) s += 2;
  else if (s % 4 == 1) s += 3;
  r.stride = s;
  r.bytes.assign(static_cast<size_t>(r.height) * r.stride, 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      r.bytes[static_cast<size_t>(x) * s + (H - 1 - y)] = b.bytes[static_cast<size_t>(y) * S + x];
  return r;
}

// target(x, y) gives the byte index in the result; the result has the
// source's length.
template <class Target>
std::vector<uint8_t> RefMove(const PixelBlock& b, Target target) {
  std::vector<uint8_t> out(b.bytes.size(), 0);
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) out[target(x, y)] = b.bytes[static_cast<size_t>(y) * b.stride + x];
  return out;
}
std::vector<uint8_t> RefRotate180(const PixelBlock& b) {
  return RefMove(b, [&](int x, int y) { return static_cast<size_t>(b.height - 1 - y) * b.stride + (b.width - 1 - x); });
}
std::vector<uint8_t> RefFlipVert(const PixelBlock& b) {
  return RefMove(b, [&](int x, int y) { return static_cast<size_t>(y) * b.stride + (b.width - 1 - x); });
}
std::vector<uint8_t> RefFlipHor(const PixelBlock& b) {
  return RefMove(b, [&](int x, int y) { return static_cast<size_t>(b.height - 1 - y) * b.stride + x; });
}

// The enlargement exactly as the rules have it: a byte block and an array of
// unrounded values of the same size, filled together.
PixelBlock RefReSize(const PixelBlock& src, int m, int mode) {
  const int W = src.width, H = src.height, S = src.stride;
  const Single fm = static_cast<Single>(m);
  const int Wd = m * W, Hd = m * H;
  const int Sd = RowStrideOf(Wd);
  PixelBlock out;
  out.width = Wd;
  out.height = Hd;
  out.stride = Sd;
  out.bytes.assign(static_cast<size_t>(Sd) * Hd, 0);
  auto P = [&](int x, int y) { return src.bytes[static_cast<size_t>(y) * S + x]; };
  auto B = [&](int x, int y) -> uint8_t& { return out.bytes[static_cast<size_t>(y) * Sd + x]; };
  if (mode == 0) {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        for (int c = 0; c < m; ++c)
          for (int b = 0; b < m; ++b) B(m * x + b, m * y + c) = P(x, y);
  } else if (mode == 1) {
    std::vector<Single> V(out.bytes.size(), 0.0f);
    auto Vv = [&](int x, int y) -> Single& { return V[static_cast<size_t>(y) * Sd + x]; };
    auto put = [&](int x, int y, Single v) {
      Vv(x, y) = v;
      B(x, y) = ClipToByte(v);
    };
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) put(m * x, m * y, static_cast<Single>(P(x, y)));
    for (int Y = 0; Y <= Hd - m; Y += m)
      for (int X = 0; X <= Wd - 2 * m; X += m) {
        Single d = Vv(X + m, Y) - Vv(X, Y);
        for (int b = 1; b <= m - 1; ++b) put(X + b, Y, Vv(X, Y) + d * static_cast<Single>(b) / fm);
      }
    for (int X = 0; X <= Wd - m; ++X)
      for (int Y = 0; Y <= Hd - 2 * m; Y += m) {
        Single d = Vv(X, Y + m) - Vv(X, Y);
        for (int b = 1; b <= m - 1; ++b) put(X, Y + b, Vv(X, Y) + d * static_cast<Single>(b) / fm);
      }
    for (int Y = 0; Y < Hd; ++Y)
      for (int X = Wd - m + 1; X <= Wd - 1; ++X) put(X, Y, Vv(Wd - m, Y));
    for (int Y = Hd - m + 1; Y <= Hd - 1; ++Y)
      for (int X = 0; X < Wd; ++X) put(X, Y, Vv(X, Hd - m));
  }
  return out;
}

// FITS-order data holding the grey values of a block (FITS row 0 = top row
// of the picture = last stored row).
SingleArray2D DataFromBlock(const PixelBlock& b) {
  SingleArray2D d;
  d.Resize(b.width, b.height);
  for (int yt = 0; yt < b.height; ++yt)
    for (int x = 0; x < b.width; ++x) d(x, yt) = b.at(x, b.height - 1 - yt);
  return d;
}

// Compares data (FITS order) with a block's pixels (bottom first), every
// value turned into a byte as the 8-bit enlargement turns it.
::testing::AssertionResult SamePicture(const SingleArray2D& d, const PixelBlock& b) {
  if (d.width != b.width || d.height != b.height)
    return ::testing::AssertionFailure() << "size " << d.width << "x" << d.height << " vs " << b.width << "x" << b.height;
  for (int yt = 0; yt < d.height; ++yt)
    for (int x = 0; x < d.width; ++x) {
      uint8_t want = b.at(x, d.height - 1 - yt);
      uint8_t got = ClipToByte(d(x, yt));
      if (got != want)
        return ::testing::AssertionFailure() << "at (" << x << ", FITS row " << yt << "): " << int(got) << " vs " << int(want);
    }
  return ::testing::AssertionSuccess();
}

std::vector<int> ScreenRow(const PixelBlock& b, int topRow) {
  std::vector<int> r;
  for (int x = 0; x < b.width; ++x) r.push_back(b.at(x, b.height - 1 - topRow));
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Raster

TEST(Raster, FiveCyclesTable) {
  struct { int in, out; } cases[] = {{0, 0}, {51, 0}, {52, 5}, {255, 0}, {1, 5}, {50, 250}, {102, 0}, {103, 5}, {254, 250}};
  for (auto c : cases) {
    PixelBlock b = FromScreenRows(1, {{c.in}});
    PixelBlock r = Raster(b, 5);
    EXPECT_EQ(r.bytes[0], c.out) << c.in;
    EXPECT_EQ(r.bytes[1], 0) << "zero padding stays 0";
  }
}

TEST(Raster, MapsPaddingAndTailBytesToo) {
  PixelBlock b = FromScreenRows(3, {{10, 20, 30}}, /*pad*/ 7);
  b.bytes.push_back(2);  // a byte after the last row
  PixelBlock r = Raster(b, 5);
  EXPECT_EQ(r.bytes, (std::vector<uint8_t>{50, 100, 150, 35, 10}));
  EXPECT_EQ(r.width, 3);
  EXPECT_EQ(r.height, 1);
  EXPECT_EQ(r.stride, 4);
}

TEST(Raster, CyclesOutsideTheSafeRangeTakeTheDefault) {
  struct { int in, used; } cases[] = {{-1, 5}, {129, 5}, {32767, 5}, {-32768, 5}, {0, 0}, {2, 2}, {10, 10}, {128, 128}};
  std::mt19937 rng(7);
  PixelBlock b = RandomBlock(rng, 9, 4);
  for (auto c : cases) {
    EXPECT_EQ(EffectiveRasterCycles(c.in), c.used) << c.in;
    EXPECT_EQ(Raster(b, c.in).bytes, RefRaster(b, c.used)) << c.in;
  }
}

// ---------------------------------------------------------------------------
// Edge detection

TEST(Edge, UniformAndSmallImagesGive100) {
  struct { int w, h, value; } cases[] = {{7, 5, 0}, {7, 5, 255}, {6, 6, 37}, {2, 9, 200}, {9, 2, 200}, {1, 1, 5}, {2, 2, 255}, {0, 0, 0}};
  for (auto c : cases) {
    PixelBlock b = FromScreenRows(c.w, std::vector<std::vector<int>>(c.h, std::vector<int>(c.w, c.value)), /*pad*/ 99);
    PixelBlock r = Edge(b);
    ASSERT_EQ(r.bytes.size(), b.bytes.size());
    for (size_t i = 0; i < r.bytes.size(); ++i) ASSERT_EQ(r.bytes[i], 100) << c.w << "x" << c.h << " byte " << i;
  }
}

TEST(Edge, VerticalStepSaturatesBesideIt) {
  // 0 on the left half, 200 on the right.
  const int W = 8, H = 5;
  std::vector<std::vector<int>> rows(H, std::vector<int>(W, 0));
  for (auto& r : rows)
    for (int x = 4; x < W; ++x) r[x] = 200;
  PixelBlock r = Edge(FromScreenRows(W, rows));
  for (int y = 1; y <= H - 2; ++y) {
    EXPECT_EQ(r.at(3, y), 255) << y;  // just left of the step
    EXPECT_EQ(r.at(4, y), 255) << y;  // just right of it
    EXPECT_EQ(r.at(1, y), 100) << y;  // flat parts
    EXPECT_EQ(r.at(6, y), 100) << y;
  }
  for (int x = 0; x < W; ++x) {
    EXPECT_EQ(r.at(x, 0), 100);
    EXPECT_EQ(r.at(x, H - 1), 100);
  }
}

TEST(Edge, HorizontalStepBrightBelowGivesZero) {
  // Screen rows: top three dark, bottom three bright.
  const int W = 6;
  std::vector<std::vector<int>> rows = {std::vector<int>(W, 0), std::vector<int>(W, 0), std::vector<int>(W, 0),
                                        std::vector<int>(W, 200), std::vector<int>(W, 200), std::vector<int>(W, 200)};
  PixelBlock r = Edge(FromScreenRows(W, rows));
  // Stored rows 2 (bright, top of the bright part) and 3 (dark) lie along the step.
  for (int x = 1; x <= W - 2; ++x) {
    EXPECT_EQ(r.at(x, 2), 0) << x;
    EXPECT_EQ(r.at(x, 3), 0) << x;
    EXPECT_EQ(r.at(x, 1), 100) << x;
    EXPECT_EQ(r.at(x, 4), 100) << x;
  }
  EXPECT_EQ(r.at(0, 2), 100);
  EXPECT_EQ(r.at(W - 1, 3), 100);
}

TEST(Edge, TailBytesBecome100) {
  std::mt19937 rng(11);
  PixelBlock b = RandomBlock(rng, 5, 4, /*extra*/ 6);
  PixelBlock r = Edge(b);
  EXPECT_EQ(r.bytes, RefEdge(b));
  for (size_t i = 4 * 8; i < r.bytes.size(); ++i) EXPECT_EQ(r.bytes[i], 100);
}

// ---------------------------------------------------------------------------
// Negative

TEST(Negative, MapsValuesAndPadding) {
  PixelBlock b = FromScreenRows(5, {{0, 255, 1, 128, 254}});
  PixelBlock r = Negative(b);
  EXPECT_EQ(r.bytes, (std::vector<uint8_t>{255, 0, 254, 127, 1, 255, 255, 255}));
  EXPECT_EQ(Negative(r).bytes, b.bytes);
}

// ---------------------------------------------------------------------------
// Rotations and flips

TEST(Rotate90, FiveByThreeFixture) {
  PixelBlock b = FromScreenRows(5, {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}}, /*pad*/ 77);
  PixelBlock r = Rotate90(b);
  EXPECT_EQ(r.width, 3);
  EXPECT_EQ(r.height, 5);
  EXPECT_EQ(r.stride, 4);
  ASSERT_EQ(r.bytes.size(), 20u);
  // The top row read left to right is the new left column read bottom up.
  for (int x = 0; x < 5; ++x) EXPECT_EQ(r.at(0, x), x + 1);
  // On the screen the top-right corner becomes the top-left corner.
  EXPECT_EQ(ScreenRow(r, 0), (std::vector<int>{5, 10, 15}));
  EXPECT_EQ(ScreenRow(r, 4), (std::vector<int>{1, 6, 11}));
  for (int y = 0; y < 5; ++y) EXPECT_EQ(r.bytes[static_cast<size_t>(y) * 4 + 3], 0) << "padding";
  EXPECT_EQ(r.bytes, RefRotate90(b).bytes);
}

TEST(Rotate90, FourTurnsGiveTheImageBack) {
  std::mt19937 rng(3);
  PixelBlock b = RandomBlock(rng, 37, 23);
  for (int y = 0; y < b.height; ++y)
    for (int x = b.width; x < b.stride; ++x) b.at(x, y) = 0;
  PixelBlock r = Rotate90(Rotate90(Rotate90(Rotate90(b))));
  EXPECT_EQ(r.width, b.width);
  EXPECT_EQ(r.height, b.height);
  EXPECT_EQ(r.bytes, b.bytes);
}

TEST(Rotate180, LongerBlockDoesNotShiftThePicture) {
  PixelBlock b = FromScreenRows(3, {{1, 2, 3}, {4, 5, 6}}, /*pad*/ 9);
  b.bytes.insert(b.bytes.end(), {50, 51, 52, 53, 54});  // bytes after the last row
  PixelBlock r = Rotate180(b);
  ASSERT_EQ(r.bytes.size(), b.bytes.size());
  EXPECT_EQ(ScreenRow(r, 0), (std::vector<int>{6, 5, 4}));
  EXPECT_EQ(ScreenRow(r, 1), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(r.bytes, (std::vector<uint8_t>{3, 2, 1, 0, 6, 5, 4, 0, 0, 0, 0, 0, 0}));
}

TEST(Rotate180, MatchesTheBlockEndFormulaOnExactBlocks) {
  // For a block of exactly H x S bytes, indexing from the block's end gives
  // the same result as indexing rows by H x S.
  std::mt19937 rng(5);
  for (int w = 1; w <= 9; ++w) {
    PixelBlock b = RandomBlock(rng, w, 4);
    const size_t size = b.bytes.size();
    auto fromEnd = RefMove(b, [&](int x, int y) { return size - 1 - (b.stride - b.width) - x - static_cast<size_t>(y) * b.stride; });
    EXPECT_EQ(Rotate180(b).bytes, fromEnd) << w;
  }
}

TEST(Flips, OnePixelImagesStayUnchanged) {
  PixelBlock column = FromScreenRows(1, {{10}, {20}, {30}});
  EXPECT_EQ(FlipVert(column).bytes, column.bytes);
  PixelBlock row = FromScreenRows(5, {{1, 2, 3, 4, 5}});
  EXPECT_EQ(FlipHor(row).bytes, row.bytes);
  PixelBlock one = FromScreenRows(1, {{42}});
  for (auto* op : {&Rotate180, &FlipVert, &FlipHor}) EXPECT_EQ(op(one).bytes, one.bytes);
  EXPECT_EQ(Rotate90(one).bytes, one.bytes);
}

TEST(Flips, MoveThePictureAsNamed) {
  PixelBlock b = FromScreenRows(3, {{1, 2, 3}, {4, 5, 6}}, /*pad*/ 200);
  PixelBlock v = FlipVert(b);  // left and right change places
  EXPECT_EQ(ScreenRow(v, 0), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(ScreenRow(v, 1), (std::vector<int>{6, 5, 4}));
  PixelBlock h = FlipHor(b);  // top and bottom change places
  EXPECT_EQ(ScreenRow(h, 0), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(ScreenRow(h, 1), (std::vector<int>{1, 2, 3}));
  for (const PixelBlock* r : {&v, &h}) {
    EXPECT_EQ(r->bytes[3], 0);
    EXPECT_EQ(r->bytes[7], 0);
    EXPECT_EQ(r->stride, 4);
  }
}

TEST(BlockShapes, ShortBlocksReadAsZeroExtended) {
  // A bitmap whose pixel data ends before its last row: the missing bytes
  // count as 0 and nothing is read beyond the block.
  std::mt19937 rng(31);
  PixelBlock full = RandomBlock(rng, 7, 5);
  PixelBlock shortBlock = full;
  shortBlock.bytes.resize(17);
  PixelBlock extended = full;
  std::fill(extended.bytes.begin() + 17, extended.bytes.end(), 0);
  EXPECT_EQ(Rotate90(shortBlock).bytes, Rotate90(extended).bytes);
  EXPECT_EQ(ReSizeImage(shortBlock, 3, kMagInterpolate).bytes, ReSizeImage(extended, 3, kMagInterpolate).bytes);
  // Same-size operations keep the block's own length.
  for (auto* op : {&Rotate180, &FlipVert, &FlipHor, &Edge}) {
    PixelBlock r = op(shortBlock);
    ASSERT_EQ(r.bytes.size(), 17u);
    PixelBlock e = op(extended);
    EXPECT_TRUE(std::equal(r.bytes.begin(), r.bytes.end(), e.bytes.begin()));
  }
}

TEST(BlockShapes, InconsistentGeometryMovesNoPixels) {
  struct { int w, h, stride; size_t bytes; } cases[] = {{5, 3, 2, 6}, {-1, 3, 4, 12}, {4, -2, 4, 8}, {3, 2, -4, 8}};
  for (auto c : cases) {
    PixelBlock b;
    b.width = c.w;
    b.height = c.h;
    b.stride = c.stride;
    b.bytes.assign(c.bytes, 9);
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " stride " << c.stride);
    EXPECT_EQ(Edge(b).bytes, std::vector<uint8_t>(c.bytes, 100));
    EXPECT_EQ(Rotate180(b).bytes, std::vector<uint8_t>(c.bytes, 0));
    EXPECT_EQ(FlipVert(b).bytes, std::vector<uint8_t>(c.bytes, 0));
    EXPECT_TRUE(Rotate90(b).bytes.empty());
    EXPECT_TRUE(ReSizeImage(b, 2, kMagInterpolate).bytes.empty());
  }
}

// ---------------------------------------------------------------------------
// Random small images against the references

TEST(RandomImages, EveryOperationMatchesItsReference) {
  std::mt19937 rng(20240601);
  std::uniform_int_distribution<int> size(1, 11), extraBytes(0, 3), pick(0, 3);
  for (int iter = 0; iter < 400; ++iter) {
    int w = size(rng), h = size(rng);
    int extra = pick(rng) == 0 ? extraBytes(rng) : 0;
    PixelBlock b = RandomBlock(rng, w, h, extra);
    SCOPED_TRACE(::testing::Message() << w << "x" << h << " +" << extra);
    EXPECT_EQ(Raster(b, 5).bytes, RefRaster(b, 5));
    EXPECT_EQ(Raster(b, 10).bytes, RefRaster(b, 10));
    EXPECT_EQ(Edge(b).bytes, RefEdge(b));
    EXPECT_EQ(Negative(b).bytes, RefNegative(b));
    EXPECT_EQ(Rotate90(b).bytes, RefRotate90(b).bytes);
    EXPECT_EQ(Rotate180(b).bytes, RefRotate180(b));
    EXPECT_EQ(FlipVert(b).bytes, RefFlipVert(b));
    EXPECT_EQ(FlipHor(b).bytes, RefFlipHor(b));
    for (int m = 1; m <= 6; ++m)
      for (int mode = 0; mode <= 1; ++mode) {
        PixelBlock r = ReSizeImage(b, m, mode);
        PixelBlock want = RefReSize(b, m, mode);
        ASSERT_EQ(r.width, want.width);
        ASSERT_EQ(r.height, want.height);
        ASSERT_EQ(r.stride, want.stride);
        ASSERT_EQ(r.bytes, want.bytes) << "m " << m << " mode " << mode;
      }
  }
}

TEST(RandomImages, TileAndVectorBoundariesMatchTheReferences) {
  // Sizes around the 16- and 64-pixel steps of the vectorised loops.
  std::mt19937 rng(4242);
  std::uniform_int_distribution<int> size(13, 150);
  for (int iter = 0; iter < 24; ++iter) {
    PixelBlock b = RandomBlock(rng, size(rng), size(rng));
    SCOPED_TRACE(::testing::Message() << b.width << "x" << b.height);
    EXPECT_EQ(Edge(b).bytes, RefEdge(b));
    EXPECT_EQ(Rotate90(b).bytes, RefRotate90(b).bytes);
    EXPECT_EQ(Rotate180(b).bytes, RefRotate180(b));
    EXPECT_EQ(FlipVert(b).bytes, RefFlipVert(b));
    const int m = 2 + iter % 5;
    EXPECT_EQ(ReSizeImage(b, m, kMagInterpolate).bytes, RefReSize(b, m, kMagInterpolate).bytes) << m;
    EXPECT_EQ(ReSizeImage(b, m, kMagReplicate).bytes, RefReSize(b, m, kMagReplicate).bytes) << m;
  }
}

TEST(RandomImages, LargeImagesSplitOverThreadsMatchTheReferences) {
  // Big enough that every operation splits its rows over several threads.
  std::mt19937 rng(99);
  PixelBlock b = RandomBlock(rng, 2101, 1203, 5);
  EXPECT_EQ(Raster(b, 7).bytes, RefRaster(b, 7));
  EXPECT_EQ(Edge(b).bytes, RefEdge(b));
  EXPECT_EQ(Negative(b).bytes, RefNegative(b));
  EXPECT_EQ(Rotate90(b).bytes, RefRotate90(b).bytes);
  EXPECT_EQ(Rotate180(b).bytes, RefRotate180(b));
  EXPECT_EQ(FlipVert(b).bytes, RefFlipVert(b));
  EXPECT_EQ(FlipHor(b).bytes, RefFlipHor(b));
  PixelBlock p = PatternBlock(1003, 701);
  for (int mode = 0; mode <= 1; ++mode) EXPECT_EQ(ReSizeImage(p, 3, mode).bytes, RefReSize(p, 3, mode).bytes) << mode;
}

TEST(RandomImages, CallersOnSeveralThreadsEachGetTheirOwnResult) {
  // The worker pool runs one batch at a time; other callers do their work
  // themselves. Either way every result is whole and right.
  std::mt19937 rng(8);
  std::vector<PixelBlock> blocks;
  std::vector<std::vector<uint8_t>> want;
  for (int i = 0; i < 4; ++i) {
    blocks.push_back(RandomBlock(rng, 1500 + i, 1400));
    want.push_back(RefNegative(blocks.back()));
  }
  std::vector<int> bad(4, 0);
  std::vector<std::thread> callers;
  for (int i = 0; i < 4; ++i)
    callers.emplace_back([&, i] {
      for (int rep = 0; rep < 10; ++rep)
        if (Negative(blocks[i]).bytes != want[i]) ++bad[i];
    });
  for (auto& t : callers) t.join();
  EXPECT_EQ(bad, std::vector<int>(4, 0));
}

// ---------------------------------------------------------------------------
// Enlargement

TEST(ReSizeImage, IntoAHeldBlockGivesTheSameBytesWhateverItHeld) {
  // The held block's storage is reused: bytes already there, of the same
  // size, more or fewer, must all be overwritten, the row padding with zero.
  std::mt19937 rng(515);
  std::uniform_int_distribution<int> byte(1, 255);
  const std::vector<PixelBlock> sources = {RandomBlock(rng, 5, 3), RandomBlock(rng, 7, 4, 2),
                                           RandomBlock(rng, 1001, 333)};
  for (const PixelBlock& b : sources)
    for (int m = 1; m <= 7; ++m)
      for (int mode = 0; mode <= 2; ++mode) {
        SCOPED_TRACE(::testing::Message() << b.width << "x" << b.height << " m " << m << " mode " << mode);
        const PixelBlock want = ReSizeImage(b, m, mode);
        for (const size_t size : {want.bytes.size(), want.bytes.size() + 4099, want.bytes.size() / 2}) {
          PixelBlock out;
          out.width = 3;
          out.height = 9;
          out.stride = 4;
          out.bytes.resize(size);
          for (auto& v : out.bytes) v = static_cast<uint8_t>(byte(rng));
          ReSizeImageInto(b, m, mode, out);
          ASSERT_EQ(out.width, want.width);
          ASSERT_EQ(out.height, want.height);
          ASSERT_EQ(out.stride, want.stride);
          ASSERT_EQ(out.bytes, want.bytes) << "held " << size << " bytes";
          for (int32_t y = 0; y < out.height; ++y)
            for (int32_t x = out.width; x < out.stride; ++x) ASSERT_EQ(out.at(x, y), 0) << x << "," << y;
        }
      }
}

TEST(ReSizeImage, ReplicateThreeByTwo) {
  PixelBlock b = FromScreenRows(3, {{1, 2, 3}, {4, 5, 6}}, /*pad*/ 8);
  PixelBlock r = ReSizeImage(b, 2, kMagReplicate);
  EXPECT_EQ(r.width, 6);
  EXPECT_EQ(r.height, 4);
  EXPECT_EQ(r.stride, 8);
  const std::vector<uint8_t> want = {4, 4, 5, 5, 6, 6, 0, 0, 4, 4, 5, 5, 6, 6, 0, 0,
                                     1, 1, 2, 2, 3, 3, 0, 0, 1, 1, 2, 2, 3, 3, 0, 0};
  EXPECT_EQ(r.bytes, want);
}

TEST(ReSizeImage, InterpolatedRows) {
  struct { std::vector<int> row; int m; std::vector<int> want; } cases[] = {
      {{10, 20}, 2, {10, 15, 20, 20}},
      {{10, 15}, 2, {10, 12, 15, 15}},          // 12.5 rounds to the even 12
      {{10, 20}, 3, {10, 13, 17, 20, 20, 20}},  // 13.33, 16.67
      {{0, 255, 0}, 4, {0, 64, 128, 191, 255, 191, 128, 64, 0, 0, 0, 0}},
      {{7}, 3, {7, 7, 7}},
  };
  for (auto& c : cases) {
    PixelBlock r = ReSizeImage(FromScreenRows(static_cast<int>(c.row.size()), {c.row}), c.m, kMagInterpolate);
    ASSERT_EQ(r.height, c.m);
    for (int y = 0; y < c.m; ++y) EXPECT_EQ(ScreenRow(r, y), c.want) << "row " << y;
  }
}

TEST(ReSizeImage, InterpolatesUpwardsAndRepeatsTheTopRow) {
  // A one-pixel-wide image: its only column repeats across the width, the
  // rows between source rows are interpolated from the bottom up, and the
  // rows above the last stored row repeat it.
  PixelBlock b = FromScreenRows(1, {{30}, {10}});  // top 30, bottom 10
  PixelBlock r = ReSizeImage(b, 2, kMagInterpolate);
  ASSERT_EQ(r.width, 2);
  ASSERT_EQ(r.height, 4);
  std::vector<std::vector<int>> screen;
  for (int y = 0; y < 4; ++y) screen.push_back(ScreenRow(r, y));
  EXPECT_EQ(screen, (std::vector<std::vector<int>>{{30, 30}, {30, 30}, {20, 20}, {10, 10}}));
}

TEST(ReSizeImage, FactorOneCopiesAndOtherModesAreBlack) {
  std::mt19937 rng(1);
  PixelBlock b = RandomBlock(rng, 7, 3);
  for (int y = 0; y < b.height; ++y)
    for (int x = b.width; x < b.stride; ++x) b.at(x, y) = 0;
  EXPECT_EQ(ReSizeImage(b, 1, kMagReplicate).bytes, b.bytes);
  EXPECT_EQ(ReSizeImage(b, 1, kMagInterpolate).bytes, b.bytes);
  for (int mode : {2, -1, 300}) {
    PixelBlock r = ReSizeImage(b, 3, mode);
    EXPECT_EQ(r.width, 21);
    EXPECT_EQ(r.height, 9);
    EXPECT_EQ(r.stride, 24);
    EXPECT_EQ(r.bytes, std::vector<uint8_t>(24 * 9, 0)) << mode;
  }
}

TEST(ReSizeImage, SizeLimitIsInclusive) {
  struct { double w, h, m; bool fits; } cases[] = {
      {2000, 1250, 2, true},    // exactly 10,000,000 pixels
      {2001, 1250, 2, false},   // one column more
      {10000, 1000, 1, true},
      {10000, 1001, 1, false},
      {1000, 1000, 3, true},    // 9,000,000
      {1000, 1000, 4, false},
      {527, 1000, 6, false},    // 18,972,000
      {32767, 32767, 1, false},
  };
  for (auto c : cases) EXPECT_EQ(EnlargementFits(c.w, c.h, c.m), c.fits) << c.w << "x" << c.h << " x" << c.m;
  // The exact limit is enlarged too.
  PixelBlock b;
  b.width = 2000;
  b.height = 1250;
  b.stride = 2000;
  b.bytes.assign(2000u * 1250u, 3);
  PixelBlock r = ReSizeImage(b, 2, kMagReplicate);
  EXPECT_EQ(int64_t{r.width} * r.height, 10000000);
  EXPECT_EQ(r.bytes.size(), 10000000u);
}

TEST(ReSizeImage, ByteStoreRoundsHalvesToEven) {
  // The vectorised store must agree with ClipToByte on every kind of value.
  std::vector<float> values = {-1000.0f, -0.5f, -0.0f, 0.0f, 0.49999997f, 0.5f, 1.5f, 2.5f, 254.5f, 255.0f, 255.49f, 255.5f, 1e9f};
  for (int i = 0; i <= 512; ++i) {
    float v = static_cast<float>(i) * 0.5f;
    values.push_back(v);
    values.push_back(std::nextafter(v, 1000.0f));
    values.push_back(std::nextafter(v, -1000.0f));
  }
  for (float v : values) EXPECT_EQ(ops_detail::StoreByte(v), ClipToByte(v)) << v;
}

// ---------------------------------------------------------------------------
// Full-depth forms

TEST(Ops16, NegativeRotationsAndFlipsMoveDataAsThePictureMoves) {
  std::mt19937 rng(17);
  for (auto [w, h] : {std::pair{7, 5}, std::pair{1, 4}, std::pair{6, 1}, std::pair{33, 20}}) {
    PixelBlock b = RandomBlock(rng, w, h);
    SingleArray2D d = DataFromBlock(b);
    SCOPED_TRACE(::testing::Message() << w << "x" << h);
    EXPECT_TRUE(SamePicture(Rotate90_16(d), Rotate90(b)));
    EXPECT_TRUE(SamePicture(Rotate180_16(d), Rotate180(b)));
    EXPECT_TRUE(SamePicture(FlipVert16(d), FlipVert(b)));
    EXPECT_TRUE(SamePicture(FlipHor16(d), FlipHor(b)));
  }
  SingleArray2D d;
  d.Resize(3, 1);
  d(0, 0) = 0.0f;
  d(1, 0) = 32767.0f;
  d(2, 0) = 1000.25f;
  SingleArray2D n = Negative16(d);
  EXPECT_EQ(n.values, (std::vector<Single>{32767.0f, 0.0f, 31766.75f}));
}

TEST(Ops16, Rotate90SwapsDimensions) {
  SingleArray2D d;
  d.Resize(300, 200);
  for (Long y = 0; y < 200; ++y)
    for (Long x = 0; x < 300; ++x) d(x, y) = static_cast<Single>(y * 300 + x);
  SingleArray2D r = Rotate90_16(d);
  ASSERT_EQ(r.width, 200);
  ASSERT_EQ(r.height, 300);
  for (Long y = 0; y < 200; y += 7)
    for (Long x = 0; x < 300; x += 11) ASSERT_EQ(r(y, 299 - x), d(x, y));
}

// Random full-depth data, negatives and values above 32767 included, so the
// floor and the missing upper limit both show.
SingleArray2D RandomData(std::mt19937& rng, Long w, Long h) {
  std::uniform_real_distribution<float> value(-500.0f, 40000.0f);
  SingleArray2D d;
  d.Resize(w, h);
  for (Single& v : d.values) v = value(rng);
  return d;
}

bool SameBits(const SingleArray2D& a, const SingleArray2D& b) {
  return a.width == b.width && a.height == b.height && a.values.size() == b.values.size() &&
         std::memcmp(a.values.data(), b.values.data(), a.values.size() * sizeof(Single)) == 0;
}

TEST(Magnify16, FollowsItsRulesOnTheDataRows) {
  std::mt19937 rng(23);
  std::uniform_int_distribution<int> size(1, 9);
  for (int iter = 0; iter < 60; ++iter) {
    const SingleArray2D d = RandomData(rng, size(rng), size(rng));
    for (int m = 1; m <= 6; ++m)
      for (int mode = 0; mode <= 2; ++mode)
        ASSERT_TRUE(SameBits(Magnify16(d, m, mode), test::RefMagnify16(d, m, mode)))
            << d.width << "x" << d.height << " m " << m << " mode " << mode;
  }
  const SingleArray2D big = RandomData(rng, 61, 47);
  for (int m = 2; m <= 6; ++m)
    EXPECT_TRUE(SameBits(Magnify16(big, m, kMagInterpolate), test::RefMagnify16(big, m, kMagInterpolate))) << m;
}

TEST(Magnify16, RepeatingGivesThePictureOnShow) {
  // Whole m x m squares: the same picture as the 8-bit enlargement.
  std::mt19937 rng(29);
  std::uniform_int_distribution<int> size(1, 9);
  for (int iter = 0; iter < 30; ++iter) {
    PixelBlock b = RandomBlock(rng, size(rng), size(rng));
    for (int m = 1; m <= 6; ++m)
      ASSERT_TRUE(SamePicture(Magnify16(DataFromBlock(b), m, kMagReplicate), ReSizeImage(b, m, kMagReplicate)))
          << b.width << "x" << b.height << " m " << m;
  }
}

TEST(Magnify16, AColumnOfTwoValuesKeepsTheTopLeftCorner) {
  // A 1 x 2 column, 0 over 100: the source rows land on rows 0 and m, the
  // rows between are interpolated, and the m - 1 rows after the last source
  // row repeat 100 at the bottom (factor 2: 0, 50, 100, 100).
  SingleArray2D d;
  d.Resize(1, 2);
  d(0, 0) = 0.0f;
  d(0, 1) = 100.0f;
  for (int m = 2; m <= 6; ++m) {
    SCOPED_TRACE(m);
    const SingleArray2D e = Magnify16(d, m, kMagInterpolate);
    ASSERT_EQ(e.width, m);
    ASSERT_EQ(e.height, 2 * m);
    for (Long y = 0; y < 2 * m; ++y) {
      const Single want = y <= m ? 0.0f + (100.0f * static_cast<Single>(y)) / static_cast<Single>(m) : 100.0f;
      for (Long x = 0; x < m; ++x) EXPECT_EQ(e(x, y), want) << x << "," << y;
    }
    EXPECT_EQ(e(0, 0), 0.0f);
    EXPECT_EQ(e(0, m), 100.0f);
    EXPECT_EQ(e(0, 2 * m - 1), 100.0f);
  }
  const SingleArray2D two = Magnify16(d, 2, kMagInterpolate);
  EXPECT_EQ(two.values, (std::vector<Single>{0.0f, 0.0f, 50.0f, 50.0f, 100.0f, 100.0f, 100.0f, 100.0f}));
}

TEST(Magnify16, FullDepthValuesAreNotRoundedOrLimitedAbove) {
  // Top row 30000, 30001; bottom row 0, -8 (negative only to show the floor).
  SingleArray2D d;
  d.Resize(2, 2);
  d(0, 0) = 30000.0f;
  d(1, 0) = 30001.0f;
  d(0, 1) = 0.0f;
  d(1, 1) = -8.0f;
  SingleArray2D e = Magnify16(d, 2, kMagInterpolate);
  ASSERT_EQ(e.width, 4);
  ASSERT_EQ(e.height, 4);
  // Rows top first: the source values sit on rows 0 and 2, row 1 lies
  // between them (from the unrounded -4 of the bottom row), and the bottom
  // source row is repeated downwards.
  const std::vector<Single> want = {30000.0f, 30000.5f, 30001.0f, 30001.0f,
                                    15000.0f, 14998.25f, 14996.5f, 14996.5f,
                                    0.0f, 0.0f, 0.0f, 0.0f,
                                    0.0f, 0.0f, 0.0f, 0.0f};
  EXPECT_EQ(e.values, want);
  SingleArray2D r = Magnify16(d, 2, kMagReplicate);
  EXPECT_EQ(r.values, (std::vector<Single>{30000.0f, 30000.0f, 30001.0f, 30001.0f, 30000.0f, 30000.0f, 30001.0f, 30001.0f,
                                           0.0f, 0.0f, -8.0f, -8.0f, 0.0f, 0.0f, -8.0f, -8.0f}));
  SingleArray2D z = Magnify16(d, 3, 2);
  EXPECT_EQ(z.width, 6);
  EXPECT_EQ(z.values, std::vector<Single>(36, 0.0f));
}

TEST(Ops16InPlace, EqualTheCopyingFormsBitForBit) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> value(-1000.0f, 70000.0f);
  const std::pair<int, int> sizes[] = {{1, 1}, {1, 7}, {7, 1}, {5, 4}, {6, 5}, {33, 17}, {640, 481}};
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    SingleArray2D d;
    d.Resize(w, h);
    for (float& v : d.values) v = value(rng);
    d.values[0] = -0.0f;  // the sign of a zero must survive as the copy keeps it
    auto same = [](const SingleArray2D& a, const SingleArray2D& b) {
      return a.width == b.width && a.height == b.height &&
             std::memcmp(a.values.data(), b.values.data(), a.values.size() * sizeof(float)) == 0;
    };
    SingleArray2D n = d, r = d, v = d, hh = d;
    Negative16InPlace(n);
    Rotate180_16InPlace(r);
    FlipVert16InPlace(v);
    FlipHor16InPlace(hh);
    EXPECT_TRUE(same(n, Negative16(d)));
    EXPECT_TRUE(same(r, Rotate180_16(d)));
    EXPECT_TRUE(same(v, FlipVert16(d)));
    EXPECT_TRUE(same(hh, FlipHor16(d)));
  }
  SingleArray2D broken;
  broken.width = 4;
  broken.height = 4;
  broken.values.assign(3, 1.0f);  // dimensions that do not match the values
  Negative16InPlace(broken);
  Rotate180_16InPlace(broken);
  EXPECT_EQ(broken.values, std::vector<float>(3, 1.0f));
}
