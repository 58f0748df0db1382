// The full-depth array's values: copies share one block until one changes,
// and each copy behaves as if it were independent.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "pixels/parallel.h"
#include "pixels/single_array.h"

namespace vt {
namespace {

SingleArray2D Ramp(Long w, Long h) {
  SingleArray2D a;
  a.Resize(w, h);
  for (size_t i = 0; i < a.values.size(); ++i) a.values[i] = static_cast<Single>(i);
  return a;
}

TEST(SingleValues, CopiesShareUntilEitherChanges) {
  const SingleArray2D a = Ramp(5, 3);
  SingleArray2D b = a;
  EXPECT_TRUE(b.values.SharesWith(a.values));
  // A read through the const view keeps the share.
  const SingleArray2D& cb = b;
  EXPECT_EQ(cb.values.data(), a.values.data());
  EXPECT_EQ(cb(4, 2), 14.0f);
  EXPECT_TRUE(b.values.SharesWith(a.values));
  b(1, 1) = -1.0f;
  EXPECT_FALSE(b.values.SharesWith(a.values));
  EXPECT_EQ(a(1, 1), 6.0f);
  EXPECT_EQ(b(1, 1), -1.0f);
  EXPECT_EQ(b(2, 1), 7.0f);
}

// Every way of changing the values leaves the other copy as it was.
TEST(SingleValues, EveryChangeLeavesTheOtherCopy) {
  struct Change {
    const char* name;
    void (*apply)(SingleValues&);
    std::vector<Single> want;
  };
  const Change changes[] = {
      {"element", [](SingleValues& v) { v[0] = 9; }, {9, 1, 2, 3}},
      {"data", [](SingleValues& v) { v.data()[3] = 8; }, {0, 1, 2, 8}},
      {"range-for", [](SingleValues& v) { for (Single& x : v) x += 1; }, {1, 2, 3, 4}},
      {"assign", [](SingleValues& v) { v.assign(2, 5.0f); }, {5, 5}},
      {"resize up", [](SingleValues& v) { v.resize(6); }, {0, 1, 2, 3, 0, 0}},
      {"resize down", [](SingleValues& v) { v.resize(2); }, {0, 1}},
      {"clear", [](SingleValues& v) { v.clear(); }, {}},
      {"from a vector", [](SingleValues& v) { v = std::vector<Single>{7}; }, {7}},
      {"back", [](SingleValues& v) { v.back() = 4; }, {0, 1, 2, 4}},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    const SingleValues original = std::vector<Single>{0, 1, 2, 3};
    SingleValues copy = original;
    c.apply(copy);
    EXPECT_EQ(std::vector<Single>(copy), c.want);
    EXPECT_EQ(std::vector<Single>(original), (std::vector<Single>{0, 1, 2, 3}));
  }
}

TEST(SingleValues, AFreshBlockForOverwriteIsNotACopy) {
  const SingleArray2D a = Ramp(4, 4);
  SingleArray2D b = a;
  b.ResizeForOverwrite(4, 4);
  EXPECT_FALSE(b.values.SharesWith(a.values));
  EXPECT_EQ(b.values.size(), 16u);
  // Owned and large enough: the same block again.
  const Single* kept = b.values.data();
  b.ResizeForOverwrite(2, 2);
  EXPECT_EQ(b.values.data(), kept);
  EXPECT_EQ(a(3, 3), 15.0f);
}

// Growing a shared array copies its values once, into the new block.
TEST(SingleValues, ResizingASharedArrayCopiesOnce) {
  const SingleValues original = std::vector<Single>{1, 2, 3};
  SingleValues copy = original;
  const Single* shared = original.data();
  copy.resize(5);
  EXPECT_EQ(original.data(), shared);
  EXPECT_FALSE(copy.SharesWith(original));
  EXPECT_EQ(std::vector<Single>(copy), (std::vector<Single>{1, 2, 3, 0, 0}));
}

TEST(SingleValues, MovesAndAssignmentsKeepTheCount) {
  SingleArray2D a = Ramp(3, 3);
  SingleArray2D b = a;
  SingleArray2D c = std::move(b);
  EXPECT_TRUE(b.values.empty());
  EXPECT_TRUE(c.values.SharesWith(a.values));
  a = Ramp(2, 2);  // the old block now has one holder, c
  c(0, 0) = 100.0f;  // owned: written in place
  EXPECT_EQ(c(0, 0), 100.0f);
  EXPECT_EQ(a(0, 0), 0.0f);
  c = c;  // self-assignment keeps the block
  EXPECT_EQ(c(2, 2), 8.0f);
}

// Operations write the rows of a shared array from the pool's threads: the
// block is copied once, every row lands in that copy, and the other copy is
// untouched.
TEST(SingleValues, RowsWrittenFromManyThreadsOnASharedArray) {
  const SingleArray2D original = Ramp(257, 400);
  for (int round = 0; round < 20; ++round) {
    SingleArray2D work = original;
    ParallelFor(work.height, 1, [&](int64_t y0, int64_t y1) {
      for (int64_t y = y0; y < y1; ++y) {
        Single* row = work.Row(static_cast<Long>(y));
        for (Long x = 0; x < work.width; ++x) row[x] = -row[x];
      }
    });
    ASSERT_FALSE(work.values.SharesWith(original.values));
    for (Long y = 0; y < work.height; ++y)
      for (Long x = 0; x < work.width; ++x) {
        ASSERT_EQ(work(x, y), -original(x, y)) << x << "," << y << " round " << round;
        ASSERT_EQ(original(x, y), static_cast<Single>(y * 257 + x));
      }
  }
}

}  // namespace
}  // namespace vt
