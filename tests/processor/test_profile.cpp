// The row and column profile through a marked pixel, and the guarded pixel
// read of the read-outs: the documented spans and random marks against a
// plain reference written from the span rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "ops/profile.h"

using namespace vt;

namespace {

struct Block {
  int32_t w, h, stride;
  std::vector<uint8_t> bytes;
  uint8_t at(int x, int y) const { return bytes[static_cast<size_t>(y) * stride + x]; }
};

// Pixel values that tell every position apart (mod 256), with padding 77.
Block MakeBlock(int32_t w, int32_t h) {
  Block b{w, h, (w + 3) / 4 * 4, {}};
  b.bytes.assign(static_cast<size_t>(b.stride) * h, 77);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.bytes[static_cast<size_t>(y) * b.stride + x] = static_cast<uint8_t>((x * 7 + y * 13) & 255);
  return b;
}

// The spans straight from the rules: at most 49 left and 50 right of the
// mark, 50 below and 49 above; the column runs from the upper end down.
void Reference(const Block& b, int X, int Y, std::vector<int32_t>& row, std::vector<int32_t>& col) {
  int xs = X < 49 ? 0 : X - 49;
  int xe = (b.w - 1 - X < 50) ? b.w - 1 : X + 50;
  row.clear();
  for (int x = xs; x <= xe; ++x) row.push_back(b.at(x, Y));
  row.push_back(0);
  int ys = Y < 50 ? 0 : Y - 50;
  int ye = (b.h - 1 - Y < 49) ? b.h - 1 : Y + 49;
  col.clear();
  for (int y = ye; y >= ys; --y) col.push_back(b.at(X, y));
  col.push_back(0);
}

}  // namespace

TEST(Profile, DocumentedSpans) {
  struct Case {
    int w, h, X, Y;
    size_t rowSize, colSize;
    int xs, xe, ys, ye;
  } cases[] = {
      {300, 300, 0, 150, 52, 101, 0, 50, 100, 199},      // column 0 of a wide image: columns 0..50 and a 0
      {30, 300, 15, 150, 31, 101, 0, 29, 100, 199},      // 30 wide: the whole row
      {300, 300, 150, 299, 101, 52, 101, 200, 249, 299}, // top row of a tall image: it and 50 below
      {300, 300, 150, 0, 101, 51, 101, 200, 0, 49},      // bottom row: it and 49 above
      {300, 300, 299, 150, 51, 101, 250, 299, 100, 199}, // last column: 49 left of it
      {1, 1, 0, 0, 2, 2, 0, 0, 0, 0},                    // a single pixel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.X << "," << c.Y);
    Block b = MakeBlock(c.w, c.h);
    ProfileSpans p = ComputeProfile(b.bytes.data(), b.bytes.size(), c.w, c.h, b.stride, c.X, c.Y);
    EXPECT_EQ(p.row.size(), c.rowSize);
    EXPECT_EQ(p.column.size(), c.colSize);
    EXPECT_EQ(p.xs, c.xs);
    EXPECT_EQ(p.xe, c.xe);
    EXPECT_EQ(p.ys, c.ys);
    EXPECT_EQ(p.ye, c.ye);
    EXPECT_EQ(p.row.back(), 0);
    EXPECT_EQ(p.column.back(), 0);
    // The marked pixel's own value stands at its place in both spans.
    EXPECT_EQ(p.row[static_cast<size_t>(c.X - c.xs)], b.at(c.X, c.Y));
    EXPECT_EQ(p.column[static_cast<size_t>(c.ye - c.Y)], b.at(c.X, c.Y));
  }
}

TEST(Profile, RandomMarksMatchTheRules) {
  std::mt19937 rng(7);
  for (int n = 0; n < 300; ++n) {
    int w = std::uniform_int_distribution<int>(1, 260)(rng);
    int h = std::uniform_int_distribution<int>(1, 260)(rng);
    int X = std::uniform_int_distribution<int>(0, w - 1)(rng);
    int Y = std::uniform_int_distribution<int>(0, h - 1)(rng);
    Block b = MakeBlock(w, h);
    std::vector<int32_t> row, col;
    Reference(b, X, Y, row, col);
    ProfileSpans p = ComputeProfile(b.bytes.data(), b.bytes.size(), w, h, b.stride, X, Y);
    ASSERT_EQ(p.row, row) << w << "x" << h << " at " << X << "," << Y;
    ASSERT_EQ(p.column, col) << w << "x" << h << " at " << X << "," << Y;
  }
}

TEST(Profile, ReadsNeverLeaveTheBlock) {
  // A block shorter than the image says (as a refused enlargement can leave
  // it): every read beyond it takes byte 0.
  Block b = MakeBlock(100, 100);
  std::vector<uint8_t> shortBlock(b.bytes.begin(), b.bytes.begin() + 10 * b.stride);
  shortBlock[0] = 201;
  ProfileSpans p = ComputeProfile(shortBlock.data(), shortBlock.size(), 100, 100, b.stride, 50, 50);
  ASSERT_EQ(p.row.size(), 100u);  // columns 1..99 and the final 0
  for (size_t i = 0; i + 1 < p.row.size(); ++i) EXPECT_EQ(p.row[i], 201);
  EXPECT_EQ(p.column.front(), 201);                        // row 99: beyond the block
  EXPECT_EQ(p.column[p.column.size() - 2], b.at(50, 0));   // row 0 is inside it
  EXPECT_EQ(PixelAtGuarded(shortBlock.data(), shortBlock.size(), 3, 2, b.stride), b.at(3, 2));
  EXPECT_EQ(PixelAtGuarded(shortBlock.data(), shortBlock.size(), 0, 10, b.stride), 201);
  EXPECT_EQ(PixelAtGuarded(shortBlock.data(), shortBlock.size(), -1, 0, b.stride), 201);
  EXPECT_EQ(PixelAtGuarded(nullptr, 0, 0, 0, b.stride), 0);
}
