// The full-depth median's vector kernels: every width this processor runs
// (forced one after another) against the literal reference, on every size
// up to 40 and on a large block, through both the form with a copy and the
// in-place form of the save; values that normalised data never holds (NaN,
// infinities, signed zeros, values beyond the integer range); and the 5 x 5
// networks on every window of zeros and ones.
#include <gtest/gtest.h>

#include <bitset>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "enhance/ops/filter16_common.h"
#include "enhance/ops/filters16.h"
#include "enhance/ops/median16_kernels.h"
#include "support/filters16_reference.h"

using namespace vt;
using vt::filter_detail::ForceMedian16Lanes;

namespace {

// Forces a width for the life of the object and goes back to the chosen
// one afterwards; `runs` is false when this processor lacks it.
struct ForcedLanes {
  bool runs;
  explicit ForcedLanes(int lanes) : runs(ForceMedian16Lanes(lanes)) {}
  ~ForcedLanes() { ForceMedian16Lanes(0); }
};

constexpr int kWidths[] = {1, 8, 16};

// Normalised-looking data: fractions over 0..32767 with exact halves among
// them, or a sky of whole numbers with stars.
SingleArray2D MakeData(int w, int h, bool sky, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_int_distribution<int> noise(-30, 30), pct(0, 99), level(0, 32766);
  SingleArray2D d;
  d.Resize(w, h);
  for (Single& v : d.values) {
    if (sky)
      v = static_cast<float>(600 + noise(rng) + (pct(rng) < 3 ? 20000 + level(rng) / 3 : 0));
    else
      v = pct(rng) < 10 ? static_cast<float>(level(rng)) + 0.5f : unit(rng) * 32767.0f;
  }
  return d;
}

filters16_ref::Data ToRef(const SingleArray2D& d) {
  filters16_ref::Data r;
  r.W = d.width;
  r.H = d.height;
  r.v = d.values;
  return r;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

std::vector<float> Reference(const SingleArray2D& in, int r) {
  filters16_ref::Data want = ToRef(in);
  filters_ref::Trace t;
  filters16_ref::Run(1, r, 32767.0f, want, t);
  return want.v;
}

// Both roads of the median: the form given a copy, and the save's in-place
// form (through ReapplyFilter16).
std::vector<float> ByCopy(const SingleArray2D& in, int r) {
  SingleArray2D d = in;
  EXPECT_TRUE(Median16(in, static_cast<Integer>(r), d).ok());
  return d.values;
}
std::vector<float> InPlace(const SingleArray2D& in, int r) {
  SingleArray2D d = in;
  EXPECT_TRUE(ReapplyFilter16(d, 1, static_cast<Integer>(r), 32767.0f).ok());
  return d.values;
}

}  // namespace

TEST(Median16Widths, TheChosenWidthRunsAndOthersCanBeForced) {
  const int chosen = filter_detail::Median16Lanes();
  EXPECT_TRUE(chosen == 1 || chosen == 8 || chosen == 16);
  {
    ForcedLanes plain(1);
    ASSERT_TRUE(plain.runs);  // the plain kernels run everywhere
    EXPECT_EQ(filter_detail::Median16Lanes(), 1);
  }
  EXPECT_EQ(filter_detail::Median16Lanes(), chosen);
  EXPECT_FALSE(ForceMedian16Lanes(4));  // no such width
  EXPECT_EQ(filter_detail::Median16Lanes(), chosen);
}

// Every width from 1 to 40 (the kernels' tails, rows narrower than a
// vector, windows wider than the image), a few heights, every radius.
TEST(Median16Widths, EverySizeUpTo40MatchesTheReference) {
  uint32_t seed = 11;
  for (int lanes : kWidths) {
    ForcedLanes force(lanes);
    if (!force.runs) {
      std::cout << "[ note ] " << lanes << " lanes: not on this processor\n";
      continue;
    }
    for (int w = 1; w <= 40; ++w)
      for (int h : {1, 3, 5, 8, 40})
        for (bool sky : {false, true})
          for (int r = 1; r <= 3; ++r) {
            const SingleArray2D in = MakeData(w, h, sky, ++seed);
            const std::vector<float> want = Reference(in, r);
            SCOPED_TRACE(std::to_string(lanes) + " lanes, r=" + std::to_string(r) + " " + std::to_string(w) + "x" +
                         std::to_string(h) + (sky ? " sky" : " fractions"));
            ASSERT_TRUE(SameBits(ByCopy(in, r), want));
            ASSERT_TRUE(SameBits(InPlace(in, r), want));
          }
  }
}

// A block of many tiles, row chunks and threads, its width no multiple of
// any vector or tile.
TEST(Median16Widths, LargeBlockMatchesTheReferenceAtEveryWidth) {
  for (bool sky : {false, true}) {
    const SingleArray2D in = MakeData(1031, 263, sky, sky ? 5 : 6);
    for (int r = 1; r <= 3; ++r) {
      const std::vector<float> want = Reference(in, r);
      for (int lanes : kWidths) {
        ForcedLanes force(lanes);
        if (!force.runs) continue;
        EXPECT_TRUE(SameBits(ByCopy(in, r), want)) << lanes << " lanes, r=" << r << (sky ? " sky" : " fractions");
        EXPECT_TRUE(SameBits(InPlace(in, r), want)) << lanes << " lanes, r=" << r << (sky ? " sky" : " fractions");
      }
    }
  }
}

namespace {

// What the selection sort leaves in the middle for any values: its own
// picks by "less than" (a NaN is never less than anything, nor anything
// less than it), the pick rounded half to even through the 32-bit integer,
// a NaN giving 0 and values beyond the integer's range its ends (the
// largest Single below 2^31 above, -2^31 below).
float SortPick(std::vector<float> a) {
  const int half = (static_cast<int>(a.size()) - 1) / 2;
  for (int i = 0; i <= half; ++i) {
    int m = i;
    for (int j = i + 1; j < static_cast<int>(a.size()); ++j)
      if (a[j] < a[m]) m = j;
    std::swap(a[i], a[m]);
  }
  const float v = a[half];
  if (v != v) return 0.0f;
  if (v >= 2147483648.0f) return 2147483520.0f;
  if (v <= -2147483648.0f) return -2147483648.0f;
  return static_cast<float>(static_cast<int32_t>(std::nearbyint(v)));
}

std::vector<float> Picks(const SingleArray2D& in, int r) {
  std::vector<float> out = in.values;
  for (int y = r; y < in.height - r; ++y)
    for (int x = r; x < in.width - r; ++x) {
      std::vector<float> win;
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) win.push_back(in(x + dx, y + dy));
      out[static_cast<size_t>(y) * in.width + x] = SortPick(win);
    }
  return out;
}

}  // namespace

// Normalised data holds only 0..32767, but the median is exact for any
// Singles: NaNs, infinities, both zeros, values beyond 16 bits and beyond
// the integer's range, sprinkled sparsely (most rows and tiles ordered and
// within 16 bits, some not) and densely.
TEST(Median16Widths, ValuesOutsideTheNormalisedRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Among them the edges of what rounds into 16 bits (32767.5 rounds to
  // 32768, -32768.5 to -32768); the second set has nothing above 16 bits,
  // so that rows holding only NaNs and values below are met too.
  const std::vector<std::vector<float>> sets = {
      {nan, inf, -inf, -0.0f, 0.0f, -0.4f, -0.5f, -1.5f, 3e9f, -3e9f, 1e30f, -1e30f, 2147483520.0f, 32767.4f, 32767.5f,
       32768.0f, 65535.0f, -32768.5f, -32768.6f, -32769.0f},
      {nan, -inf, -3e9f, -32768.6f, -32769.0f, -32768.5f, -0.0f}};
  for (const std::vector<float>& odd : sets)
    for (int every : {997, 61, 7, 2})
      for (int r = 1; r <= 3; ++r) {
        SingleArray2D in = MakeData(301, 37, false, static_cast<uint32_t>(every + r));
        std::mt19937 rng(static_cast<uint32_t>(every * 10 + r));
        std::uniform_int_distribution<size_t> pick(0, odd.size() - 1);
        for (size_t i = 0; i < in.values.size(); i += static_cast<size_t>(every)) in.values[i] = odd[pick(rng)];
        // Whole tiles of negative values and zeros of both signs, and of
        // values just beyond 16 bits, whose medians lie there too.
        for (int x = 40; x < 60; ++x)
          for (int y = 0; y < 37; ++y) in(x, y) = (x + y) % 3 == 0 ? -0.0f : (x % 2 ? 0.0f : -0.3f);
        if (odd.size() > 10)
          for (int x = 100; x < 140; ++x)
            for (int y = 0; y < 37; ++y)
              in(x, y) = (x * 7 + y) % 5 == 0 ? 32767.5f : 32767.0f + static_cast<float>((x + y) % 4);
        const std::vector<float> want = Picks(in, r);
        for (int lanes : kWidths) {
          ForcedLanes force(lanes);
          if (!force.runs) continue;
          EXPECT_TRUE(SameBits(ByCopy(in, r), want)) << lanes << " lanes, r=" << r << ", every " << every;
          EXPECT_TRUE(SameBits(InPlace(in, r), want)) << lanes << " lanes, r=" << r << ", every " << every;
        }
      }
}

// The chain of networks of the 5 x 5 median on all 2^25 windows of zeros
// and ones, 64 windows to a word: the result is 1 exactly when 13 or more
// of the 25 are 1. By the zero-one principle the chain then gives the
// middle value of any 25 ordered values.
TEST(Median16Widths, FiveByFiveNetworksOnEveryWindowOfZerosAndOnes) {
  using filter_detail::NetOp;
  auto run = [](const auto& net, uint64_t* w) {
    for (const NetOp& op : net) {
      const uint64_t a = w[op.a], b = w[op.b];
      if (op.kind != filter_detail::kMaxOnly) w[op.a] = a & b;
      if (op.kind != filter_detail::kMinOnly) w[op.b] = a | b;
    }
  };
  const uint64_t lowBits[6] = {0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull, 0xF0F0F0F0F0F0F0F0ull,
                               0xFF00FF00FF00FF00ull, 0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};
  uint64_t wrong = 0;
  for (uint64_t word = 0; word < (uint64_t{1} << 19); ++word) {
    // Input i (column i / 5, row i % 5) of window 64 * word + lane is bit i
    // of that number.
    uint64_t cols[5][5];
    for (int i = 0; i < 25; ++i)
      cols[i / 5][i % 5] = i < 6 ? lowBits[i] : (((word >> (i - 6)) & 1) ? ~uint64_t{0} : 0);
    for (auto& c : cols) run(filter_detail::kSort5, c);
    uint64_t pairs[2][10];
    for (int p = 0; p < 2; ++p) {
      uint64_t w[10];
      for (int k = 0; k < 5; ++k) {
        w[k] = cols[2 * p][k];
        w[5 + k] = cols[2 * p + 1][k];
      }
      run(filter_detail::kMerge5x5, w);
      for (int k = 0; k < 10; ++k) pairs[p][k] = w[filter_detail::kMerge5x5Out[k]];
    }
    uint64_t q[20];
    for (int k = 0; k < 10; ++k) {
      q[k] = pairs[0][k];
      q[10 + k] = pairs[1][k];
    }
    run(filter_detail::kMerge10x10, q);
    uint64_t f[11];
    for (int k = 0; k < 6; ++k) f[k] = q[filter_detail::kMerge10x10Out[k]];
    for (int k = 0; k < 5; ++k) f[6 + k] = cols[4][k];
    run(filter_detail::kFinal6x5, f);
    const uint64_t got = f[filter_detail::kFinal6x5Out];
    const int high = std::bitset<64>(word).count();
    for (int lane = 0; lane < 64; ++lane) {
      const bool want = high + std::bitset<8>(static_cast<unsigned>(lane)).count() >= 13;
      wrong += ((got >> lane) & 1) != (want ? 1u : 0u);
    }
  }
  EXPECT_EQ(wrong, 0u);
}

// The in-place medians keep their buffers between calls; a median started
// from another's progress callback on the same thread (as a window's event
// loop could, while the first one's rows are still being worked on) must
// neither disturb the first nor be disturbed by it, even when it needs
// larger buffers.
TEST(Median16Widths, AMedianStartedFromAnothersProgress) {
  const SingleArray2D outer = MakeData(301, 203, true, 41);
  const SingleArray2D inner = MakeData(2050, 61, false, 42);
  for (int r : {1, 2}) {
    const std::vector<float> wantOuter = Reference(outer, r), wantInner = Reference(inner, 3 - r);
    SingleArray2D d = outer;
    int nested = 0;
    FilterCallbacks cb;
    cb.progress = [&](Long, Long) {
      if (nested++ % 50 != 0) return;
      SingleArray2D e = inner;
      ASSERT_TRUE(ReapplyFilter16(e, 1, static_cast<Integer>(3 - r), 32767.0f).ok());
      EXPECT_TRUE(SameBits(e.values, wantInner)) << "inner r=" << 3 - r;
    };
    ASSERT_TRUE(ReapplyFilter16(d, 1, static_cast<Integer>(r), 32767.0f, cb).ok());
    EXPECT_GT(nested, 1);
    EXPECT_TRUE(SameBits(d.values, wantOuter)) << "outer r=" << r;
  }
}
