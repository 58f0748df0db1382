// The eight-bit filters against the literal reference: tables of sizes,
// contents and radii, the progress each filter shows, and the cases where a
// filter's rules show their edges (flat images, row padding, halves, the
// window's ranks, borders, cancel, bad or short blocks).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "support/filters_reference.h"
#include "enhance/ops/average8.h"
#include "enhance/ops/eq_vect.h"
#include "enhance/ops/filters8.h"
#include "enhance/ops/gauss_band.h"
#include "enhance/ops/gauss_blur.h"
#include "enhance/ops/median8.h"
#include "enhance/ops/median8_rows.h"
#include "enhance/ops/merge.h"
#include "enhance/ops/sav_gol.h"
#include "enhance/ops/select_network.h"
#include "enhance/ops/sharpen.h"
#include "enhance/ops/sort_merge.h"
#include "processor/ops/deconv.h"

using namespace vt;

namespace {

enum class Content { Uniform, Random, LowContrast, Sky };

const char* Name(Content c) {
  switch (c) {
    case Content::Uniform: return "uniform";
    case Content::Random: return "random";
    case Content::LowContrast: return "low-contrast";
    case Content::Sky: return "sky";
  }
  return "?";
}

// A W x H block of the given content; the row padding and `extra` bytes
// after the last row hold random bytes, so any filter that touches them
// where it must not shows.
PixelBlock MakeBlock(int w, int h, Content c, uint32_t seed, int extra = 0) {
  std::mt19937 rng(seed);
  PixelBlock b;
  b.width = w;
  b.height = h;
  b.stride = RowStrideOf(w);
  b.bytes.resize(static_cast<size_t>(h) * b.stride + extra);
  std::uniform_int_distribution<int> byte(0, 255), low(0, 3), noise(-6, 6), pct(0, 99);
  for (auto& v : b.bytes) v = static_cast<uint8_t>(byte(rng));
  const int level = byte(rng);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int v = 0;
      switch (c) {
        case Content::Uniform: v = level; break;
        case Content::Random: v = byte(rng); break;
        case Content::LowContrast: v = low(rng); break;
        case Content::Sky: v = 20 + noise(rng) + (pct(rng) < 3 ? 120 + byte(rng) / 2 : 0); break;
      }
      b.at(x, y) = static_cast<uint8_t>(std::clamp(v, 0, 255));
    }
  return b;
}

filters_ref::Block ToRef(const PixelBlock& b) {
  filters_ref::Block r;
  r.W = b.width;
  r.H = b.height;
  r.S = b.stride;
  r.px = b.bytes;
  return r;
}

// What a filter showed through its callbacks.
struct Recorder {
  filters_ref::Trace progress;
  std::vector<std::string> calls;  // "p", "y", "c" in order
  long cancelAtK = -1;             // the cancel query answers true at this k
  FilterCallbacks Callbacks() {
    FilterCallbacks cb;
    cb.progress = [this](Long k, Long d) {
      progress.push_back({k, d});
      calls.push_back("p");
    };
    cb.yield = [this] { calls.push_back("y"); };
    cb.cancelled = [this] {
      calls.push_back("c");
      return !progress.empty() && progress.back().first == cancelAtK;
    };
    return cb;
  }
};

FilterResult RunMode(int mode, int r, const PixelBlock& in, PixelBlock& out, const FilterCallbacks& cb) {
  return RunFilter8(static_cast<Integer>(mode), static_cast<Integer>(r), in, out, cb);
}

const char* kModeNames[] = {"Equalization", "Median", "Average", "Gaussian Blur", "Sharpen", "Unsharp Mask",
                            "Reduce Grain"};

}  // namespace

// ---------------------------------------------------------------------------
// Every filter, radius, size and content against the reference, bytes and
// progress.

// The sizes of the tables below: thin, square and odd blocks up to 40 on a
// side, smaller and larger than every kernel.
const std::vector<std::pair<int, int>> kTableSizes = {
    {1, 1},  {1, 9},  {9, 1},  {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 6},  {7, 7},  {3, 7},
    {7, 3},  {5, 17}, {17, 5}, {8, 8},   {9, 9},   {13, 11}, {17, 19}, {33, 9}, {6, 40}, {40, 37},
    {31, 40}};
const Content kContents[] = {Content::Uniform, Content::Random, Content::LowContrast, Content::Sky};

TEST(Filters8, MatchTheLiteralReference) {
  const std::vector<std::pair<int, int>>& sizes = kTableSizes;
  const Content (&contents)[4] = kContents;
  uint32_t seed = 1;
  for (auto [w, h] : sizes)
    for (Content c : contents)
      for (int mode = 0; mode <= 6; ++mode)
        for (int r = 1; r <= 3; ++r) {
          if ((mode == 0 || mode == 6) && r > 1) continue;  // no radius
          ++seed;
          const PixelBlock in = MakeBlock(w, h, c, seed, seed % 3 == 0 ? 5 : 0);
          filters_ref::Block want = ToRef(in);
          filters_ref::Trace wantTrace;
          filters_ref::Run(mode, r, want, wantTrace);
          Recorder rec;
          PixelBlock out;
          const FilterResult res = RunMode(mode, r, in, out, rec.Callbacks());
          SCOPED_TRACE(std::string(kModeNames[mode]) + " r=" + std::to_string(r) + " " + std::to_string(w) + "x" +
                       std::to_string(h) + " " + Name(c));
          ASSERT_EQ(res.outcome, FilterOutcome::Done) << res.problem;
          EXPECT_EQ(out.width, w);
          EXPECT_EQ(out.height, h);
          EXPECT_EQ(out.stride, in.stride);
          ASSERT_EQ(out.bytes, want.px);
          EXPECT_EQ(rec.progress, wantTrace);
        }
}

// The callbacks come as progress then yield, once a row, and the median asks
// its cancel query in between; no other filter asks.
TEST(Filters8, ProgressThenYieldOnceARow) {
  const PixelBlock in = MakeBlock(23, 17, Content::Sky, 7);
  for (int mode = 0; mode <= 6; ++mode) {
    Recorder rec;
    PixelBlock out;
    ASSERT_TRUE(RunMode(mode, 2, in, out, rec.Callbacks()).ok());
    SCOPED_TRACE(kModeNames[mode]);
    ASSERT_FALSE(rec.progress.empty());
    std::vector<std::string> want;
    for (size_t i = 0; i < rec.progress.size(); ++i) {
      want.push_back("p");
      if (mode == 1) want.push_back("c");
      want.push_back("y");
    }
    EXPECT_EQ(rec.calls, want);
  }
}

TEST(Filters8, ProgressValue) {
  struct Case {
    Long k, d;
    Integer want;
  } cases[] = {{0, 0, 0}, {0, 16, 0}, {1, 3, 33}, {2, 3, 67}, {1, 8, 12}, {3, 8, 38},  // halves to even
               {5, 10, 50}, {16, 16, 100}, {15, 16, 94}, {1, 0, 100}, {4095, 4096, 100}, {2047, 4096, 50}};
  for (const Case& c : cases) EXPECT_EQ(FilterProgressValue(c.k, c.d), c.want) << c.k << "/" << c.d;
}

// The progress rows of each filter on a 4096-row image end where the bar
// must: the table's last k over its D.
TEST(Filters8, LastProgressValueOfEachFilter) {
  const PixelBlock in = MakeBlock(9, 300, Content::Random, 11);
  struct Case {
    int mode, r;
    Long firstK, lastK, d;
  } cases[] = {{0, 1, 0, 299, 299}, {1, 3, 0, 293, 293}, {2, 2, 0, 299, 300}, {3, 1, 0, 299, 300},
               {4, 3, 0, 295, 296}, {4, 1, 0, 297, 298}, {5, 3, 0, 299, 300}, {6, 1, 0, 299, 299}};
  for (const Case& c : cases) {
    Recorder rec;
    PixelBlock out;
    ASSERT_TRUE(RunMode(c.mode, c.r, in, out, rec.Callbacks()).ok());
    ASSERT_FALSE(rec.progress.empty());
    EXPECT_EQ(rec.progress.front(), (std::pair<long, long>{c.firstK, c.d})) << kModeNames[c.mode];
    EXPECT_EQ(rec.progress.back(), (std::pair<long, long>{c.lastK, c.d})) << kModeNames[c.mode];
    EXPECT_EQ(static_cast<long>(rec.progress.size()), c.lastK - c.firstK + 1);
  }
}

// ---------------------------------------------------------------------------
// Edge cases of the rules

TEST(Filters8, UniformImageKeptByFiveAndEqualisedTo255) {
  for (int level : {0, 1, 77, 254, 255}) {
    PixelBlock in = MakeBlock(11, 9, Content::Uniform, 3);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 11; ++x) in.at(x, y) = static_cast<uint8_t>(level);
    for (int mode : {1, 2, 3, 4, 6})
      for (int r = 1; r <= 3; ++r) {
        PixelBlock out;
        ASSERT_TRUE(RunMode(mode, r, in, out, {}).ok());
        EXPECT_EQ(out.bytes, in.bytes) << kModeNames[mode] << " r=" << r << " level " << level;
      }
    PixelBlock out;
    ASSERT_TRUE(EqVect(in, out).ok());
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 11; ++x) EXPECT_EQ(out.at(x, y), 255);
  }
}

// Equalisation maps the row padding through the same table: a zero padding
// byte stays 0 with no pixel of value 0, and becomes 255 k / (W H) rounded
// half to even with k such pixels.
TEST(Filters8, EqualisationMapsThePadding) {
  struct Case {
    int zeros;  // pixels of value 0 among 10 x 4
    int want;   // padding byte afterwards
  } cases[] = {{0, 0}, {1, 6}, {2, 13}, {4, 26}, {8, 51}, {20, 128}, {40, 255}};
  // 255 x 1/40 = 6.375 -> 6; 2/40 -> 12.75 -> 13; 20/40 -> 127.5 -> 128 (even).
  for (const Case& c : cases) {
    PixelBlock in;
    in.width = 10;
    in.height = 4;
    in.stride = 12;
    in.bytes.assign(48, 0);
    int placed = 0;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 10; ++x) in.at(x, y) = placed++ < c.zeros ? 0 : 200;
    PixelBlock out;
    ASSERT_TRUE(EqVect(in, out).ok());
    for (int y = 0; y < 4; ++y) {
      EXPECT_EQ(out.at(10, y), c.want) << c.zeros;
      EXPECT_EQ(out.at(11, y), c.want) << c.zeros;
    }
  }
}

// The darkest level goes to 255 x its share, not to 0; the brightest to 255.
TEST(Filters8, EqualisationOfTheDarkestAndBrightest) {
  PixelBlock in = MakeBlock(8, 5, Content::Random, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 8; ++x) in.at(x, y) = static_cast<uint8_t>(x < 2 && y < 2 ? 10 : (x == 7 ? 250 : 100));
  PixelBlock out;
  ASSERT_TRUE(EqVect(in, out).ok());
  EXPECT_EQ(out.at(0, 0), 26);  // 255 x 4 / 40 = 25.5 -> 26 (even)
  EXPECT_EQ(out.at(7, 4), 255);
  EXPECT_EQ(out.at(3, 3), 223);  // 255 x 35 / 40 = 223.125
}

// Sharpen at radius 3: s = 3 gives 0.5 and stores 0; s = 9 gives 1.5 and
// stores 2.
TEST(Filters8, SharpenHalvesGoToEven) {
  struct Case {
    int others;  // sum of the 24 neighbours (each 0, 1 or 2); centre 1, s = 30 - others
    int want;
  } cases[] = {{27, 0}, {21, 2}, {24, 1}, {28, 0}, {30, 0}, {15, 2}, {9, 4}, {33, 0}};
  for (const Case& c : cases) {
    PixelBlock in;
    in.width = in.height = 5;
    in.stride = 8;
    in.bytes.assign(40, 9);
    int cell = 0;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) {
        if (x == 2 && y == 2) continue;
        in.at(x, y) = static_cast<uint8_t>((cell < c.others ? 1 : 0) + (cell < c.others - 24 ? 1 : 0));
        ++cell;
      }
    in.at(2, 2) = 1;
    PixelBlock out;
    ASSERT_TRUE(Filter(in, 3, out).ok());
    EXPECT_EQ(out.at(2, 2), c.want) << "s = " << 30 - c.others;
    // Only the centre is computed.
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 8; ++x)
        if (x != 2 || y != 2) {
          EXPECT_EQ(out.at(x, y), in.at(x, y));
        }
  }
}

// Sharpen at radius 3 on 4 rows and the median on W or H at most 2r write
// nothing.
TEST(Filters8, TooSmallToComputeWritesNothing) {
  struct Case {
    int mode, r, w, h;
  } cases[] = {{4, 3, 9, 4}, {4, 3, 4, 9}, {4, 1, 2, 9}, {1, 1, 2, 5}, {1, 2, 9, 4}, {1, 3, 6, 40}, {1, 3, 40, 6},
               {6, 1, 4, 3}, {5, 3, 6, 6}};
  for (const Case& c : cases) {
    const PixelBlock in = MakeBlock(c.w, c.h, Content::Random, 17);
    PixelBlock out;
    Recorder rec;
    ASSERT_TRUE(RunMode(c.mode, c.r, in, out, rec.Callbacks()).ok());
    if (c.mode == 5) {
      // The unsharp mask leaves the box average everywhere.
      PixelBlock box;
      ASSERT_TRUE(Average8(in, static_cast<Integer>(c.r), box).ok());
      EXPECT_EQ(out.bytes, box.bytes);
    } else {
      EXPECT_EQ(out.bytes, in.bytes) << kModeNames[c.mode];
    }
    if (c.mode == 6) {
      EXPECT_EQ(rec.progress.size(), static_cast<size_t>(c.h));  // the bar still steps
    }
    // The median and the sharpen walk the rows r..H-r-1 whatever the width.
    const int e = c.mode == 4 ? (c.r == 3 ? 2 : 1) : c.r;
    if (c.mode == 1 || c.mode == 4) {
      EXPECT_EQ(rec.progress.size(), static_cast<size_t>(std::max(0, c.h - 2 * e)));
    }
  }
}

// The median stores the 5th of 9, the 13th of 25 and the 25th of 49.
TEST(Filters8, MedianRanks) {
  std::mt19937 rng(99);
  for (int r = 1; r <= 3; ++r) {
    const int side = 2 * r + 1, n = side * side;
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<int> values(n);
      for (int i = 0; i < n; ++i) values[i] = 3 * i + (trial % 3);
      std::shuffle(values.begin(), values.end(), rng);
      PixelBlock in;
      in.width = in.height = side;
      in.stride = RowStrideOf(side);
      in.bytes.assign(static_cast<size_t>(side) * in.stride, 0);
      for (int i = 0; i < n; ++i) in.at(i % side, i / side) = static_cast<uint8_t>(values[i]);
      PixelBlock out;
      ASSERT_TRUE(Median8(in, static_cast<Integer>(r), out).ok());
      std::vector<int> sorted = values;
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(out.at(r, r), sorted[n / 2]) << "r=" << r;
      EXPECT_EQ(n / 2 + 1, r == 1 ? 5 : (r == 2 ? 13 : 25));
    }
  }
}

TEST(Filters8, SortMedianExchangesThroughAnInteger) {
  struct Case {
    std::vector<float> a;
    float want;
  } cases[] = {
      {{3, 1, 2, 9, 8, 7, 5, 4, 6}, 5},
      {{10.5f, 1, 2, 3, 20, 21, 22, 23, 10.5f}, 10},  // the middle value 10.5 rounds to even
      {{11.5f, 1, 2, 3, 20, 21, 22, 23, 11.5f}, 12},
      {{2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f}, 2},
  };
  for (auto& c : cases) {
    std::vector<float> a = c.a;
    EXPECT_EQ(SortMedian(a.data(), static_cast<int>(a.size())), c.want);
  }
}

// The selection networks give the k-th smallest of any input: every 0-1
// input of 9 values (which proves the 9-input network), and random inputs
// with many ties for 25 and 49.
TEST(Filters8, SelectionNetworks) {
  using namespace filter_detail;
  {
    const SelectNetwork& net = SelectNetworkFor(9, 4);
    for (int bits = 0; bits < 512; ++bits) {
      std::vector<uint8_t> w(9);
      for (int i = 0; i < 9; ++i) w[i] = (bits >> i) & 1;
      std::vector<uint8_t> s = w;
      std::sort(s.begin(), s.end());
      RunNetwork<uint8_t, 1>(net, w.data());
      ASSERT_EQ(w[net.out], s[4]) << bits;
    }
  }
  std::mt19937 rng(5);
  for (int n : {9, 25, 49})
    for (int k : {0, n / 2, n - 1}) {
      const SelectNetwork& net = SelectNetworkFor(n, k);
      for (int trial = 0; trial < 3000; ++trial) {
        std::uniform_int_distribution<int> v(0, trial % 2 ? 3 : 255);
        std::vector<uint8_t> w(n);
        for (auto& x : w) x = static_cast<uint8_t>(v(rng));
        std::vector<uint8_t> s = w;
        std::nth_element(s.begin(), s.begin() + k, s.end());
        RunNetwork<uint8_t, 1>(net, w.data());
        ASSERT_EQ(w[net.out], s[k]) << n << " " << k;
      }
    }
}

// The network builder's merge, sort and rank pick on every 0-1 input that
// they may be given (which proves them for all values): merges of sorted
// lists of the lengths the medians use and more, sorts of up to 9 values,
// and the k-th of two sorted lists for every k.
namespace {

std::vector<uint8_t> RunOps(const sort_net::Builder& b, std::vector<uint8_t> w) {
  w.resize(static_cast<size_t>(b.wires), 0);
  for (const sort_net::Op& op : b.ops) {
    const uint8_t x = w[op.a], y = w[op.b];
    switch (op.kind) {
      case sort_net::kExchange: w[op.a] = std::min(x, y), w[op.b] = std::max(x, y); break;
      case sort_net::kMin: w[op.d] = std::min(x, y); break;
      case sort_net::kMax: w[op.d] = std::max(x, y); break;
      case sort_net::kCopy: w[op.d] = x; break;
    }
  }
  return w;
}

std::vector<int> Wires(int first, int n) {
  std::vector<int> v(static_cast<size_t>(n));
  std::iota(v.begin(), v.end(), first);
  return v;
}

}  // namespace

TEST(Filters8, NetworkMergeSortAndRankOnEveryZeroOneInput) {
  std::vector<std::pair<int, int>> merges = {{5, 5}, {7, 7}, {10, 10}, {14, 14}, {22, 14}, {6, 1}, {4, 5}};
  for (int m = 0; m <= 8; ++m)
    for (int n = 0; n <= 8; ++n) merges.push_back({m, n});
  for (auto [m, n] : merges) {
    sort_net::Builder b(m + n);
    const std::vector<int> out = b.Merge(Wires(0, m), Wires(m, n));
    ASSERT_EQ(out.size(), static_cast<size_t>(m + n));
    for (int za = 0; za <= m; ++za)
      for (int zb = 0; zb <= n; ++zb) {
        std::vector<uint8_t> in;
        for (int i = 0; i < m; ++i) in.push_back(i >= za);
        for (int i = 0; i < n; ++i) in.push_back(i >= zb);
        const std::vector<uint8_t> w = RunOps(b, in);
        for (int i = 0; i < m + n; ++i) ASSERT_EQ(w[out[i]], i >= za + zb) << m << "+" << n << " rank " << i;
        // Every rank of the union from the two lists directly.
        for (int k = 0; k < m + n && m > 0 && n > 0; ++k) {
          sort_net::Builder p(m + n);
          const int kth = p.KthOfTwo(Wires(0, m), Wires(m, n), static_cast<size_t>(k));
          ASSERT_EQ(RunOps(p, in)[kth], k >= za + zb) << m << "+" << n << " k " << k;
        }
      }
  }
  for (int n = 1; n <= 9; ++n) {
    sort_net::Builder b(n);
    const std::vector<int> out = b.Sort(Wires(0, n));
    for (int bits = 0; bits < (1 << n); ++bits) {
      std::vector<uint8_t> in;
      for (int i = 0; i < n; ++i) in.push_back((bits >> i) & 1);
      std::vector<uint8_t> want = in;
      std::sort(want.begin(), want.end());
      const std::vector<uint8_t> w = RunOps(b, in);
      for (int i = 0; i < n; ++i) ASSERT_EQ(w[out[i]], want[i]) << n << " " << bits;
    }
  }
  // The ranks kept of a part: 20 of 25 values for the 13th keeps 7..12.
  std::vector<int> part = Wires(0, 20);
  EXPECT_EQ(sort_net::KeepUseful(part, 25, 12), 7u);
  EXPECT_EQ(part, Wires(7, 6));
}

namespace {

// A de Bruijn sequence of order n over k symbols: every n symbols in a row
// appear once in it, cyclically.
std::vector<int> DeBruijn(int k, int n) {
  std::vector<int> a(static_cast<size_t>(k * n), 0), seq;
  std::function<void(int, int)> db = [&](int t, int p) {
    if (t > n) {
      if (n % p == 0)
        for (int j = 1; j <= p; ++j) seq.push_back(a[static_cast<size_t>(j)]);
    } else {
      a[static_cast<size_t>(t)] = a[static_cast<size_t>(t - p)];
      db(t + 1, p);
      for (int j = a[static_cast<size_t>(t - p)] + 1; j < k; ++j) {
        a[static_cast<size_t>(t)] = j;
        db(t + 1, t);
      }
    }
  };
  db(1, 1);
  return seq;
}

// Forces the median's vector width for the life of the object.
struct VectorWidth {
  explicit VectorWidth(int bytes) { filter_detail::SetMedianVectorWidth(bytes); }
  ~VectorWidth() { filter_detail::SetMedianVectorWidth(0); }
};

}  // namespace

// The median is made of minima and maxima only, so giving the right rank on
// every window of zeros and ones proves it for all values; as it sorts
// every column first, it is enough that every column of 0..2r+1 ones next
// to every other appears. One row of windows over a de Bruijn sequence of
// column counts holds them all (64, 7776 and 2097152 windows), at every
// vector width.
TEST(Filters8, MedianOnEveryZeroOneWindowAtEveryWidth) {
  for (int width : filter_detail::MedianVectorWidths())
    for (int r = 1; r <= 3; ++r) {
      const VectorWidth forced(width);
      const int side = 2 * r + 1, n = side * side;
      std::vector<int> counts = DeBruijn(side + 1, side);
      for (int i = 0; i < side - 1; ++i) counts.push_back(counts[static_cast<size_t>(i)]);  // the wrap
      PixelBlock in;
      in.width = static_cast<Long>(counts.size());
      in.height = side;
      in.stride = RowStrideOf(in.width);
      in.bytes.assign(static_cast<size_t>(in.stride) * side, 9);
      // The ones of a column spread over its rows in an order that changes
      // from column to column, so that the sort has work to do.
      for (Long x = 0; x < in.width; ++x)
        for (int y = 0; y < side; ++y)
          in.at(x, y) = static_cast<uint8_t>((y + x) % side < counts[static_cast<size_t>(x)]);
      PixelBlock out;
      ASSERT_TRUE(Median8(in, static_cast<Integer>(r), out).ok());
      for (Long x = r; x < in.width - r; ++x) {
        int ones = 0;
        for (int dx = -r; dx <= r; ++dx) ones += counts[static_cast<size_t>(x + dx)];
        ASSERT_EQ(out.at(x, r), ones > n / 2 ? 1 : 0) << "width " << width << " r=" << r << " x=" << x;
      }
    }
}

// Every vector width against the reference: the sizes 1 to 40 of the table
// above with every content and radius (bytes and progress), and blocks wider
// than the kernel's tiles with odd widths, row padding and bytes after the
// last row, where every column of a tile and every lane of a vector is
// somewhere at the edge.
TEST(Filters8, MedianMatchesTheReferenceAtEveryWidth) {
  const std::vector<std::pair<int, int>> sizes = {
      {1, 1},  {1, 9},  {9, 1},  {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 6},  {7, 7},  {3, 7},
      {7, 3},  {5, 17}, {17, 5}, {8, 8},   {9, 9},   {13, 11}, {17, 19}, {33, 9}, {6, 40}, {40, 37},
      {31, 40}, {39, 8}, {38, 12}, {37, 7}, {36, 9}, {35, 10}};
  const Content contents[] = {Content::Uniform, Content::Random, Content::LowContrast, Content::Sky};
  struct Big {
    int w, h, extra;
    Content c;
  } bigs[] = {{1100, 23, 0, Content::Random}, {1031, 17, 5, Content::Sky}, {519, 14, 3, Content::LowContrast},
              {525, 9, 0, Content::Random}, {70, 66, 1, Content::Random}};
  std::vector<filters_ref::Block> bigWant[4];
  std::vector<filters_ref::Trace> bigTrace[4];
  for (int r = 1; r <= 3; ++r)
    for (const Big& b : bigs) {
      filters_ref::Block want = ToRef(MakeBlock(b.w, b.h, b.c, static_cast<uint32_t>(b.w * 7 + r), b.extra));
      filters_ref::Trace t;
      filters_ref::Median8(want, r, t);
      bigWant[r].push_back(want);
      bigTrace[r].push_back(t);
    }
  for (int width : filter_detail::MedianVectorWidths()) {
    const VectorWidth forced(width);
    uint32_t seed = 1000;
    for (auto [w, h] : sizes)
      for (Content c : contents)
        for (int r = 1; r <= 3; ++r) {
          ++seed;
          const PixelBlock in = MakeBlock(w, h, c, seed, seed % 3 == 0 ? 5 : 0);
          filters_ref::Block want = ToRef(in);
          filters_ref::Trace wantTrace;
          filters_ref::Median8(want, r, wantTrace);
          Recorder rec;
          PixelBlock out;
          ASSERT_TRUE(Median8(in, static_cast<Integer>(r), out, rec.Callbacks()).ok());
          ASSERT_EQ(out.bytes, want.px) << "width " << width << " r=" << r << " " << w << "x" << h << " " << Name(c);
          EXPECT_EQ(rec.progress, wantTrace);
        }
    for (int r = 1; r <= 3; ++r)
      for (size_t i = 0; i < std::size(bigs); ++i) {
        const Big& b = bigs[i];
        const PixelBlock in = MakeBlock(b.w, b.h, b.c, static_cast<uint32_t>(b.w * 7 + r), b.extra);
        Recorder rec;
        PixelBlock out;
        ASSERT_TRUE(Median8(in, static_cast<Integer>(r), out, rec.Callbacks()).ok());
        ASSERT_EQ(out.bytes, bigWant[r][i].px) << "width " << width << " r=" << r << " " << b.w << "x" << b.h;
        EXPECT_EQ(rec.progress, bigTrace[r][i]);
      }
  }
}

// From about a million pixels equalisation counts neighbouring pixels in
// pairs and maps 32 bytes at a time: odd widths (a last pixel of its own),
// row padding, bytes after the last row and a block made wholly of one
// level, against the reference.
TEST(Filters8, EqualisationOfLargeImages) {
  struct Case {
    int w, h, extra;
    Content c;
  } cases[] = {{1024, 1024, 0, Content::Sky}, {1025, 1031, 7, Content::Random}, {1283, 999, 0, Content::LowContrast},
               {2049, 513, 3, Content::Uniform}, {1, 1100000, 0, Content::Random}, {3, 400000, 1, Content::Sky}};
  for (const Case& k : cases) {
    const PixelBlock in = MakeBlock(k.w, k.h, k.c, static_cast<uint32_t>(k.w + k.h), k.extra);
    filters_ref::Block want = ToRef(in);
    filters_ref::Trace t;
    filters_ref::EqVect(want, t);
    Recorder rec;
    PixelBlock out;
    ASSERT_TRUE(EqVect(in, out, rec.Callbacks()).ok());
    EXPECT_EQ(out.bytes, want.px) << k.w << "x" << k.h << " " << Name(k.c);
    EXPECT_EQ(rec.progress, t);
  }
}

// The 3 x 3 median is made of minima and maxima only, so it commutes with
// every monotone map of the values: giving the 5th smallest on every
// window of zeros and ones proves it for all values. Then rows wider than
// its tiles of columns, against the reference.
TEST(Filters8, Median3x3OnEveryZeroOneWindowAndAcrossTiles) {
  for (int bits = 0; bits < 512; ++bits) {
    PixelBlock in;
    in.width = in.height = 3;
    in.stride = 4;
    in.bytes.assign(12, 7);
    std::vector<uint8_t> w;
    for (int i = 0; i < 9; ++i) {
      in.at(i % 3, i / 3) = static_cast<uint8_t>((bits >> i) & 1);
      w.push_back(static_cast<uint8_t>((bits >> i) & 1));
    }
    std::sort(w.begin(), w.end());
    PixelBlock out;
    ASSERT_TRUE(Median8(in, 1, out).ok());
    ASSERT_EQ(out.at(1, 1), w[4]) << bits;
  }
  for (int w : {511, 513, 514, 515, 1026, 1100})
    for (Content c : {Content::Random, Content::LowContrast, Content::Sky}) {
      const PixelBlock in = MakeBlock(w, 6, c, static_cast<uint32_t>(w));
      filters_ref::Block want = ToRef(in);
      filters_ref::Trace t;
      filters_ref::Median8(want, 1, t);
      PixelBlock out;
      ASSERT_TRUE(Median8(in, 1, out).ok());
      EXPECT_EQ(out.bytes, want.px) << w << " " << Name(c);
    }
}

// The unsharp mask's r outer rows and columns hold the box average; the
// inner pixels 3 x input - 2 x average, clipped.
TEST(Filters8, UnsharpBordersHoldTheBoxAverage) {
  const PixelBlock in = MakeBlock(12, 10, Content::Random, 23);
  for (int r = 1; r <= 3; ++r) {
    PixelBlock box, out;
    ASSERT_TRUE(Average8(in, static_cast<Integer>(r), box).ok());
    ASSERT_TRUE(UnsharpMask8(in, static_cast<Integer>(r), out).ok());
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 12; ++x) {
        const bool border = x < r || y < r || x >= 12 - r || y >= 10 - r;
        const int want = border ? box.at(x, y) : std::clamp(3 * in.at(x, y) - 2 * box.at(x, y), 0, 255);
        EXPECT_EQ(out.at(x, y), want) << r << " " << x << "," << y;
      }
  }
}

// 7, 13 and 17 taps a pass; an impulse reaches exactly h pixels along a row
// of a tall image before the bytes round to 0, no further.
TEST(Filters8, GaussianTaps) {
  struct Case {
    int r, taps;
  } cases[] = {{1, 7}, {2, 13}, {3, 17}};
  for (const Case& c : cases) {
    EXPECT_EQ(GaussHalfWidth(static_cast<Integer>(c.r)) * 2 + 1, c.taps);
    EXPECT_EQ(MakeGaussKernel(static_cast<Single>(c.r)).g.size(), static_cast<size_t>(c.taps));
    EXPECT_EQ(filters_ref::GaussWeights(c.r).w, MakeGaussKernel(static_cast<Single>(c.r)).g);
  }
}

// Edge pixels continue outwards: a blurred image whose left half is 0 and
// right half 255 keeps 0 and 255 in the far columns.
TEST(Filters8, BlursReplicateTheEdges) {
  PixelBlock in = MakeBlock(40, 3, Content::Uniform, 1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 40; ++x) in.at(x, y) = x < 20 ? 0 : 255;
  for (int r = 1; r <= 3; ++r) {
    PixelBlock g, a;
    ASSERT_TRUE(GaussBlur(in, static_cast<Integer>(r), g, {}).ok());
    ASSERT_TRUE(Average8(in, static_cast<Integer>(r), a).ok());
    for (int y = 0; y < 3; ++y) {
      EXPECT_EQ(g.at(0, y), 0);
      EXPECT_EQ(g.at(39, y), 255);
      EXPECT_EQ(a.at(0, y), 0);
      EXPECT_EQ(a.at(39, y), 255);
    }
  }
}

// ---------------------------------------------------------------------------
// The Gaussian's kernels at every vector width

namespace {

// Runs the Gaussian's kernels of a given width for as long as it lives.
class ForcedLanes {
 public:
  explicit ForcedLanes(int lanes) : ok_(gauss_detail::ForceLanes(lanes)) {}
  ~ForcedLanes() { gauss_detail::ForceLanes(0); }
  ForcedLanes(const ForcedLanes&) = delete;
  ForcedLanes& operator=(const ForcedLanes&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

// The widths this processor runs (16 lanes always run: as AVX-512, or as the
// same code built for AVX2 where there is AVX2).
std::vector<int> WidthsToTry() {
  std::vector<int> lanes;
  for (int l : {4, 8, 16}) {
    ForcedLanes f(l);
    if (f.ok()) lanes.push_back(l);
  }
  return lanes;
}

}  // namespace

// The processor's own choice is one of the three widths, a width can be
// forced and given back, and an unknown width is refused.
TEST(Filters8, GaussianKernelChoice) {
  const int natural = gauss_detail::ActiveLanes();
  EXPECT_TRUE(natural == 4 || natural == 8 || natural == 16) << natural;
  EXPECT_TRUE(gauss_detail::HasLanes(4));
  EXPECT_TRUE(gauss_detail::HasLanes(natural));
  {
    ForcedLanes f(4);
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(gauss_detail::ActiveLanes(), 4);
    EXPECT_STREQ(gauss_detail::ActiveKernels(), "plain");
  }
  EXPECT_EQ(gauss_detail::ActiveLanes(), natural);
  for (int bad : {1, 2, 3, 5, 32, -8}) {
    EXPECT_FALSE(gauss_detail::ForceLanes(bad)) << bad;
    EXPECT_EQ(gauss_detail::ActiveLanes(), natural);
  }
}

// Every width of the kernels gives the reference's bytes and progress over
// the table of sizes and contents at every radius, and on larger blocks:
// widths across several strips with short last strips and odd row
// padding, bytes after the last row, tall blocks that go over many chunks
// of rows and threads, and a block in place.
TEST(Filters8, GaussianAtEveryVectorWidth) {
  struct Large {
    int w, h, extra;
    Content c;
  };
  const Large large[] = {{1031, 517, 7, Content::Sky},     {4099, 61, 0, Content::Random},
                         {397, 1203, 3, Content::LowContrast}, {129, 300, 0, Content::Uniform},
                         {1536, 96, 0, Content::Sky}};
  for (int lanes : WidthsToTry()) {
    ForcedLanes f(lanes);
    ASSERT_TRUE(f.ok());
    SCOPED_TRACE(std::string("kernels ") + gauss_detail::ActiveKernels());
    uint32_t seed = 100;
    for (auto [w, h] : kTableSizes)
      for (Content c : kContents)
        for (int r = 1; r <= 3; ++r) {
          ++seed;
          const PixelBlock in = MakeBlock(w, h, c, seed, seed % 3 == 0 ? 5 : 0);
          filters_ref::Block want = ToRef(in);
          filters_ref::Trace wantTrace;
          filters_ref::GaussBlur(want, r, wantTrace);
          Recorder rec;
          PixelBlock out;
          ASSERT_TRUE(GaussBlur(in, static_cast<Integer>(r), out, rec.Callbacks()).ok());
          ASSERT_EQ(out.bytes, want.px) << "r=" << r << " " << w << "x" << h << " " << Name(c);
          EXPECT_EQ(rec.progress, wantTrace);
        }
    for (const Large& k : large)
      for (int r = 1; r <= 3; ++r) {
        const PixelBlock in = MakeBlock(k.w, k.h, k.c, static_cast<uint32_t>(k.w * 7 + r), k.extra);
        filters_ref::Block want = ToRef(in);
        filters_ref::Trace wantTrace;
        filters_ref::GaussBlur(want, r, wantTrace);
        Recorder rec;
        PixelBlock out;
        ASSERT_TRUE(GaussBlur(in, static_cast<Integer>(r), out, rec.Callbacks()).ok());
        ASSERT_EQ(out.bytes, want.px) << "r=" << r << " " << k.w << "x" << k.h << " " << Name(k.c);
        EXPECT_EQ(rec.progress, wantTrace);
        PixelBlock same = in;
        ASSERT_TRUE(GaussBlur(same, static_cast<Integer>(r), same).ok());
        EXPECT_EQ(same.bytes, want.px) << "in place, r=" << r << " " << k.w << "x" << k.h;
      }
  }
}

// One band run over the rows in chunks of every size, one after the other
// (the ring's rows, and for radius 1 the sums of the push form, carried from
// chunk to chunk), and in an order with gaps and steps back (both made
// afresh), gives the reference's bytes, on one strip and on three; also
// for weights other than the Gaussian's (the box: other half-widths, the
// loop that takes any number of taps).
TEST(Filters8, GaussianBandsInChunks) {
  struct Kernel {
    filters_ref::Weights w;
    const char* name;
  };
  const Kernel kernels[] = {{filters_ref::GaussWeights(1), "gauss 1"}, {filters_ref::GaussWeights(2), "gauss 2"},
                            {filters_ref::GaussWeights(3), "gauss 3"}, {filters_ref::BoxWeights(1), "box 1"},
                            {filters_ref::BoxWeights(2), "box 2"}};
  // One strip, and three (the last a short one).
  const PixelBlock blocks[] = {MakeBlock(301, 97, Content::Sky, 31), MakeBlock(1800, 61, Content::Random, 32)};
  for (int lanes : WidthsToTry()) {
    ForcedLanes f(lanes);
    ASSERT_TRUE(f.ok());
    for (const PixelBlock& in : blocks) {
      for (const Kernel& k : kernels) {
        SCOPED_TRACE(std::string(k.name) + ", kernels " + gauss_detail::ActiveKernels() + ", " +
                     std::to_string(in.width) + " wide");
        // The reference: the literal passes, divided and stored as bytes.
        std::vector<float> values(static_cast<size_t>(in.width) * in.height);
        for (int y = 0; y < in.height; ++y)
          for (int x = 0; x < in.width; ++x) values[static_cast<size_t>(y) * in.width + x] = in.at(x, y);
        const filters_ref::BlurSums sums = filters_ref::BlurPasses(values, in.width, in.height, k.w);
        std::vector<uint8_t> want(in.bytes.size(), 0);
        for (int y = 0; y < in.height; ++y)
          for (int x = 0; x < in.width; ++x)
            want[static_cast<size_t>(y) * in.stride + x] =
                filters_ref::StoreByte(sums.s[static_cast<size_t>(y) * in.width + x] / sums.div);
        const gauss_detail::Taps taps{k.w.h, k.w.w.data(), sums.div};
        for (int chunk : {1, 2, 3, 5, 7, 14, 16, 21, 40, 97}) {
          std::vector<uint8_t> got(in.bytes.size(), 0);
          const gauss_detail::Frame frame{in.bytes.data(), got.data(), in.width, in.height, in.stride};
          gauss_detail::Band band(frame, taps);
          for (int y = 0; y < in.height; y += chunk) band.Run(y, std::min(in.height, y + chunk));
          EXPECT_EQ(got, want) << "chunks of " << chunk;
        }
        // In order, runs of seven rows and others mixed: the sums carried from
        // one run to the next, and runs that must start them again.
        {
          std::vector<uint8_t> got(in.bytes.size(), 0);
          const gauss_detail::Frame frame{in.bytes.data(), got.data(), in.width, in.height, in.stride};
          gauss_detail::Band band(frame, taps);
          for (auto [y0, y1] : std::vector<std::pair<int, int>>{
                   {0, 7}, {7, 21}, {21, 24}, {24, 31}, {31, 38}, {38, 52}, {52, 53}, {53, 60}, {60, 97}})
            band.Run(y0, y1);
          EXPECT_EQ(got, want) << "mixed runs";
        }
        std::vector<uint8_t> got(in.bytes.size(), 0);
        const gauss_detail::Frame frame{in.bytes.data(), got.data(), in.width, in.height, in.stride};
        gauss_detail::Band band(frame, taps);
        for (auto [y0, y1] : std::vector<std::pair<int, int>>{
                 {40, 45}, {45, 46}, {60, 97}, {0, 3}, {3, 40}, {50, 60}, {46, 50}, {90, 200}, {-5, 0}, {14, 21}, {0, 14},
                 {21, 28}})
          band.Run(y0, y1);
        EXPECT_EQ(got, want) << "out of order";
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Cancel, bad and short blocks, memory

// A cancel stops the median after the row at which the query answers true:
// no yield after it, no later progress, and every row up to it is done.
TEST(Filters8, MedianStopsOnCancel) {
  const PixelBlock in = MakeBlock(37, 200, Content::Random, 31);
  for (long at : {0L, 5L, 100L, 195L}) {
    Recorder rec;
    rec.cancelAtK = at;
    PixelBlock out;
    const FilterResult res = Median8(in, 1, out, rec.Callbacks());
    ASSERT_EQ(res.outcome, FilterOutcome::Cancelled) << at;
    ASSERT_EQ(rec.progress.back().first, at);
    EXPECT_EQ(rec.calls.back(), "c");
    EXPECT_EQ(std::count(rec.calls.begin(), rec.calls.end(), "y"), at);
    filters_ref::Block want = ToRef(in);
    filters_ref::Trace t;
    filters_ref::Median8(want, 1, t, static_cast<int>(at) + 1);
    for (int y = 0; y <= at + 1; ++y)
      for (int x = 0; x < in.stride; ++x)
        ASSERT_EQ(out.at(x, y), want.px[static_cast<size_t>(y) * in.stride + x]) << at << " " << x << "," << y;
  }
}

// Width, height and stride are checked before any index: a block that
// cannot be walked is refused and the result block is not touched.
TEST(Filters8, BadGeometryIsRefused) {
  struct Case {
    int w, h, s;
  } cases[] = {{-1, 4, 4}, {4, -1, 4}, {8, 4, 4}, {4, 4, -4}};
  for (const Case& c : cases)
    for (int mode = 0; mode <= 6; ++mode) {
      PixelBlock in;
      in.width = c.w;
      in.height = c.h;
      in.stride = c.s;
      in.bytes.assign(64, 1);
      PixelBlock out = MakeBlock(3, 3, Content::Random, 2);
      const PixelBlock before = out;
      const FilterResult res = RunMode(mode, 1, in, out, {});
      EXPECT_EQ(res.outcome, FilterOutcome::Refused) << kModeNames[mode];
      EXPECT_FALSE(res.problem.empty());
      EXPECT_EQ(out.bytes, before.bytes);
      EXPECT_EQ(out.width, before.width);
    }
}

// Memory that cannot be had (a block that claims far more rows than it has)
// is reported, and the result block stays as it was.
TEST(Filters8, NoMemoryLeavesTheResultUntouched) {
  PixelBlock in;
  in.width = in.stride = 1 << 30;
  in.height = 1 << 30;
  in.bytes.assign(100, 7);
  for (int mode = 0; mode <= 6; ++mode) {
    PixelBlock out = MakeBlock(5, 5, Content::Random, 4);
    const PixelBlock before = out;
    const FilterResult res = RunMode(mode, 2, in, out, {});
    EXPECT_EQ(res.outcome, FilterOutcome::Refused) << kModeNames[mode];
    EXPECT_EQ(out.bytes, before.bytes);
  }
}

// A block shorter than H x stride reads as zero-extended, and the result is
// as long as the block.
TEST(Filters8, ShortBlockReadsAsZeroExtended) {
  for (int mode = 0; mode <= 6; ++mode)
    for (int cut : {1, 13, 40}) {
      const PixelBlock full = MakeBlock(13, 9, Content::Random, 77);
      PixelBlock in = full;
      in.bytes.resize(in.bytes.size() - cut);
      PixelBlock padded = in;
      padded.bytes.resize(full.bytes.size(), 0);
      filters_ref::Block want = ToRef(padded);
      filters_ref::Trace t;
      filters_ref::Run(mode, 2, want, t);
      if (mode == 0) {
        // Equalisation maps the bytes that exist; the zeros counted.
        want = ToRef(padded);
        filters_ref::Run(0, 2, want, t);
      }
      want.px.resize(in.bytes.size());
      PixelBlock out;
      ASSERT_TRUE(RunMode(mode, 2, in, out, {}).ok());
      EXPECT_EQ(out.bytes, want.px) << kModeNames[mode] << " cut " << cut;
    }
}

// The result may go over the input itself, and a result block of another
// size is resized; one of the right size is filled where it stands.
TEST(Filters8, InPlaceAndReusedResult) {
  const PixelBlock in = MakeBlock(21, 14, Content::Sky, 8);
  for (int mode = 0; mode <= 6; ++mode) {
    PixelBlock want;
    ASSERT_TRUE(RunMode(mode, 3, in, want, {}).ok());
    PixelBlock same = in;
    ASSERT_TRUE(RunMode(mode, 3, same, same, {}).ok());
    EXPECT_EQ(same.bytes, want.bytes) << kModeNames[mode];
    PixelBlock reused = MakeBlock(21, 14, Content::Random, 9);
    const uint8_t* where = reused.bytes.data();
    ASSERT_TRUE(RunMode(mode, 3, in, reused, {}).ok());
    EXPECT_EQ(reused.bytes, want.bytes);
    EXPECT_EQ(reused.bytes.data(), where);
  }
}

TEST(Filters8, RadiusOutOfRangeAndUnknownMode) {
  const PixelBlock in = MakeBlock(9, 9, Content::Random, 12);
  for (int mode = 1; mode <= 5; ++mode)
    for (int r : {0, 4, -1}) {
      PixelBlock out = in;
      out.bytes[0] ^= 1;
      const PixelBlock before = out;
      EXPECT_EQ(RunMode(mode, r, in, out, {}).outcome, FilterOutcome::Refused) << kModeNames[mode];
      EXPECT_EQ(out.bytes, before.bytes);
    }
  for (int mode : {-1, 7, 100}) {
    PixelBlock out;
    EXPECT_TRUE(RunMode(mode, 1, in, out, {}).ok());
    EXPECT_EQ(out.bytes, in.bytes);
  }
}

// A larger image, so the rows really spread over the threads, against the
// reference.
TEST(Filters8, LargeImageOnAllThreads) {
  const PixelBlock in = MakeBlock(509, 311, Content::Sky, 41);
  for (int mode = 0; mode <= 6; ++mode)
    for (int r = 1; r <= 3; ++r) {
      if ((mode == 0 || mode == 6) && r > 1) continue;
      filters_ref::Block want = ToRef(in);
      filters_ref::Trace t;
      filters_ref::Run(mode, r, want, t);
      Recorder rec;
      PixelBlock out;
      ASSERT_TRUE(RunMode(mode, r, in, out, rec.Callbacks()).ok());
      EXPECT_EQ(out.bytes, want.px) << kModeNames[mode] << " r=" << r;
      EXPECT_EQ(rec.progress, t);
    }
}
