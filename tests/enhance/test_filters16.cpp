// The filters re-applied to full-depth data at a 16-bit save, against the
// literal reference: tables of sizes, data and radii, progress, the cases
// that show each form's rules, refusals that leave the data as normalised,
// and the save's data block around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/ModVT.h"
#include "support/filters16_reference.h"
#include "enhance/ops/filter16_common.h"
#include "enhance/ops/filters16.h"
#include "core/fits_save.h"

using namespace vt;

namespace {

enum class Kind { NonInteger, TwelveBit, Flat, Sky };

const char* Name(Kind k) {
  switch (k) {
    case Kind::NonInteger: return "non-integer";
    case Kind::TwelveBit: return "12-bit";
    case Kind::Flat: return "flat";
    case Kind::Sky: return "sky";
  }
  return "?";
}

// Normalised data: float data brought onto 0..32767 (fractions
// everywhere), 12-bit integers up to 4095, one flat level, or a sky of
// whole numbers with stars up to 32767.
SingleArray2D MakeData(int w, int h, Kind k, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_int_distribution<int> twelve(0, 4095), noise(-30, 30), pct(0, 99);
  SingleArray2D d;
  d.Resize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float v = 0;
      switch (k) {
        case Kind::NonInteger: v = unit(rng) * 32767.0f; break;
        case Kind::TwelveBit: v = static_cast<float>(pct(rng) < 10 ? 4095 : twelve(rng)); break;
        case Kind::Flat: v = 1234.0f; break;
        case Kind::Sky: v = static_cast<float>(600 + noise(rng) + (pct(rng) < 3 ? 20000 + twelve(rng) * 2 : 0)); break;
      }
      d(x, y) = v;
    }
  if (k == Kind::NonInteger && w * h > 0) d(0, 0) = 32767.0f;  // as Normalize16 leaves -32 data
  return d;
}

filters16_ref::Data ToRef(const SingleArray2D& d) {
  filters16_ref::Data r;
  r.W = d.width;
  r.H = d.height;
  r.v = d.values;
  return r;
}

Single MaxOf(const SingleArray2D& d) {
  Single m = 0;
  for (Single v : d.values) m = std::max(m, v);
  return m;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

struct Recorder {
  filters_ref::Trace progress;
  int yields = 0;
  bool asked = false;
  FilterCallbacks Callbacks() {
    FilterCallbacks cb;
    cb.progress = [this](Long k, Long d) { progress.push_back({k, d}); };
    cb.yield = [this] { ++yields; };
    cb.cancelled = [this] {
      asked = true;
      return true;
    };
    return cb;
  }
};

DeconvEngine& Engine() {
  static DeconvEngine engine;
  return engine;
}

const char* kModes[] = {"Equalization", "Median", "Average", "Gaussian Blur", "Sharpen", "Unsharp Mask",
                        "Reduce Grain"};

}  // namespace

TEST(Filters16, MatchTheLiteralReference) {
  const std::vector<std::pair<int, int>> sizes = {{1, 1}, {1, 8}, {8, 1}, {2, 3},   {4, 4},   {4, 9},  {5, 5},
                                                  {6, 6}, {7, 7}, {3, 17}, {13, 11}, {17, 19}, {33, 6}, {40, 37}};
  const Kind kinds[] = {Kind::NonInteger, Kind::TwelveBit, Kind::Flat, Kind::Sky};
  uint32_t seed = 3;
  for (auto [w, h] : sizes)
    for (Kind k : kinds)
      for (int mode = 0; mode <= 6; ++mode)
        for (int r = 1; r <= 3; ++r) {
          if ((mode == 0 || mode == 6) && r > 1) continue;
          ++seed;
          const SingleArray2D in = MakeData(w, h, k, seed);
          const Single dataMax = MaxOf(in);
          filters16_ref::Data want = ToRef(in);
          filters_ref::Trace wantTrace;
          filters16_ref::Run(mode, r, dataMax, want, wantTrace);
          SingleArray2D got = in;
          Recorder rec;
          const FilterResult res = ReapplyFilter16(got, static_cast<Integer>(mode), static_cast<Integer>(r), dataMax,
                                                   rec.Callbacks(), &Engine());
          SCOPED_TRACE(std::string(kModes[mode]) + " r=" + std::to_string(r) + " " + std::to_string(w) + "x" +
                       std::to_string(h) + " " + Name(k));
          ASSERT_TRUE(res.ok()) << res.problem;
          ASSERT_TRUE(SameBits(got.values, want.v));
          EXPECT_EQ(rec.progress, wantTrace);
          EXPECT_EQ(rec.yields, static_cast<int>(rec.progress.size()));
          EXPECT_FALSE(rec.asked);  // never a cancel test
        }
}

TEST(Filters16, LargerDataOnAllThreads) {
  const SingleArray2D in = MakeData(301, 203, Kind::NonInteger, 77);
  for (int mode = 0; mode <= 6; ++mode)
    for (int r = 1; r <= 3; ++r) {
      if ((mode == 0 || mode == 6) && r > 1) continue;
      filters16_ref::Data want = ToRef(in);
      filters_ref::Trace t;
      filters16_ref::Run(mode, r, 32767.0f, want, t);
      SingleArray2D got = in;
      Recorder rec;
      ASSERT_TRUE(ReapplyFilter16(got, static_cast<Integer>(mode), static_cast<Integer>(r), 32767.0f, rec.Callbacks(),
                                  mode == 3 ? nullptr : &Engine())
                      .ok());
      EXPECT_TRUE(SameBits(got.values, want.v)) << kModes[mode] << " r=" << r;
      EXPECT_EQ(rec.progress, t);
    }
}

// The neighbourhood forms work in place chunk by chunk, reading the rows at
// a chunk's edges from values saved before any chunk ran: a tall image has
// many chunk edges, each of which must see the unfiltered neighbours.
TEST(Filters16, TallDataAcrossManyChunks) {
  for (Kind k : {Kind::NonInteger, Kind::Sky})
    for (auto [w, h] : std::vector<std::pair<int, int>>{{23, 700}, {7, 300}, {64, 131}}) {
      const SingleArray2D in = MakeData(w, h, k, static_cast<uint32_t>(w * 1000 + h));
      const Single dataMax = MaxOf(in);
      for (int mode : {1, 4, 6})
        for (int r = 1; r <= 3; ++r) {
          if (mode == 6 && r > 1) continue;
          filters16_ref::Data want = ToRef(in);
          filters_ref::Trace t;
          filters16_ref::Run(mode, r, dataMax, want, t);
          SingleArray2D got = in;
          Recorder rec;
          ASSERT_TRUE(ReapplyFilter16(got, static_cast<Integer>(mode), static_cast<Integer>(r), dataMax,
                                      rec.Callbacks(), &Engine())
                          .ok());
          EXPECT_TRUE(SameBits(got.values, want.v)) << kModes[mode] << " r=" << r << " " << w << "x" << h;
          EXPECT_EQ(rec.progress, t);
        }
    }
}

// The in-place forms walk each band of rows on one thread a chunk at a
// time, a chunk taking the rows above it from the chunk before and the
// rows below the band from values saved ahead. Heights that make every band
// two whole chunks and a short one (a single row, as many rows as the
// radius, one row short of a chunk) must still see every unfiltered
// neighbour.
TEST(Filters16, TallDataInBandsOfSeveralChunks) {
  const int w = 7;
  const Long chunk = filter_detail::InPlaceChunkRows(w);
  const Long bands = 4 * filter_detail::SlotCount();
  for (int mode : {1, 4})
    for (int r = 1; r <= 3; ++r) {
      const Long e = mode == 1 ? r : SharpKernelFor(static_cast<Integer>(r)).half;
      for (Long tail : {Long{1}, e, chunk - 1}) {
        const int h = static_cast<int>((2 * chunk + tail) * bands + 2 * e);
        const SingleArray2D in = MakeData(w, h, Kind::NonInteger, static_cast<uint32_t>(h * 10 + mode));
        filters16_ref::Data want = ToRef(in);
        filters_ref::Trace t;
        filters16_ref::Run(mode, r, 32767.0f, want, t);
        SingleArray2D got = in;
        Recorder rec;
        ASSERT_TRUE(ReapplyFilter16(got, static_cast<Integer>(mode), static_cast<Integer>(r), 32767.0f,
                                    rec.Callbacks(), &Engine())
                        .ok());
        EXPECT_TRUE(SameBits(got.values, want.v)) << kModes[mode] << " r=" << r << " " << w << "x" << h;
        EXPECT_EQ(rec.progress, t);
      }
    }
}

// The unsharp mask combines each value in place as its blur arrives, with
// no copy of the data: rows wider than the blur's column strips and images
// of many row chunks must still see every unfiltered neighbour.
TEST(Filters16, UnsharpMaskInPlaceAcrossStripsAndChunks) {
  for (auto [w, h] : std::vector<std::pair<int, int>>{{8000, 24}, {16500, 5}, {23, 700}, {1, 300}, {300, 1}}) {
    const SingleArray2D in = MakeData(w, h, Kind::NonInteger, static_cast<uint32_t>(w + h));
    for (int r = 1; r <= 3; ++r) {
      filters16_ref::Data want = ToRef(in);
      filters_ref::Trace t;
      filters16_ref::Run(5, r, 32767.0f, want, t);
      SingleArray2D got = in;
      Recorder rec;
      ASSERT_TRUE(ReapplyFilter16(got, 5, static_cast<Integer>(r), 32767.0f, rec.Callbacks(), &Engine()).ok());
      EXPECT_TRUE(SameBits(got.values, want.v)) << w << "x" << h << " r=" << r;
      EXPECT_EQ(rec.progress, t);
    }
  }
}

TEST(Filters16, FlatImageEqualisesTo32767) {
  SingleArray2D d = MakeData(9, 7, Kind::Flat, 1);
  ASSERT_TRUE(EqMat(d).ok());
  for (Single v : d.values) EXPECT_EQ(v, 32767.0f);
}

// The middle value 10.5 stores 10, 11.5 stores 12.
TEST(Filters16, MedianRoundsItsMiddleValueHalfToEven) {
  struct Case {
    float mid, want;
  } cases[] = {{10.5f, 10.0f}, {11.5f, 12.0f}, {10.25f, 10.0f}, {4.5f, 4.0f}, {5.5f, 6.0f}, {32766.5f, 32766.0f}};
  for (const Case& c : cases) {
    SingleArray2D d;
    d.Resize(3, 3);
    const float vals[9] = {1, 2, 3, 4, c.mid, 40000, 40001, 40002, 40003};
    for (int i = 0; i < 9; ++i) d((i * 4) % 9 % 3, (i * 4) % 9 / 3) = vals[i];
    const SingleArray2D copy = d;
    ASSERT_TRUE(Median16(copy, 1, d).ok());
    EXPECT_EQ(d(1, 1), c.want) << c.mid;
    for (int i = 0; i < 9; ++i)
      if (i != 4) {
        EXPECT_EQ(d.values[static_cast<size_t>(i)], copy.values[static_cast<size_t>(i)]);  // borders kept
      }
  }
}

// 12-bit data: the sharpen clips its overshoot at DataMax (4095); the unsharp
// mask and the grain reduction may go above it, up to 32767.
TEST(Filters16, TwelveBitOvershoot) {
  SingleArray2D d;
  d.Resize(9, 9);
  for (Single& v : d.values) v = 0.0f;
  for (int x = 3; x <= 5; ++x) d(x, 4) = 4095.0f;  // a bright bar of three
  const Single dataMax = 4095.0f;
  SingleArray2D s = d, u = d, g = d;
  ASSERT_TRUE(ReapplyFilter16(s, 4, 1, dataMax).ok());
  ASSERT_TRUE(ReapplyFilter16(u, 5, 1, dataMax, {}, &Engine()).ok());
  ASSERT_TRUE(ReapplyFilter16(g, 6, 1, dataMax).ok());
  EXPECT_EQ(s(4, 4), 4095.0f);  // 7 x 4095 / 3, clipped at DataMax
  EXPECT_GT(u(4, 4), 4095.0f);
  EXPECT_LE(u(4, 4), 32767.0f);
  EXPECT_EQ(g(4, 4), 41.0f * 4095.0f / 35.0f);  // 4797: above DataMax, kept
}

// Borders: median, sharpen and grain keep the normalised values; the unsharp
// mask changes them.
TEST(Filters16, Borders) {
  const SingleArray2D in = MakeData(12, 10, Kind::Sky, 5);
  for (int mode : {1, 4, 5, 6})
    for (int r = 1; r <= 3; ++r) {
      SingleArray2D d = in;
      ASSERT_TRUE(ReapplyFilter16(d, static_cast<Integer>(mode), static_cast<Integer>(r), 32767.0f, {}, &Engine()).ok());
      const int e = mode == 6 ? 2 : (mode == 4 ? (r == 3 ? 2 : 1) : r);
      int kept = 0, changed = 0;
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
          const bool border = x < e || x >= 12 - e || (mode != 6 && (y < e || y >= 10 - e));
          if (!border) continue;
          (d(x, y) == in(x, y) ? kept : changed)++;
        }
      if (mode == 5) {
        EXPECT_GT(changed, 0) << kModes[mode];
      } else {
        EXPECT_EQ(changed, 0) << kModes[mode] << " r=" << r;
      }
      (void)kept;
    }
}

// A refusal leaves the data as normalised.
TEST(Filters16, RefusalsLeaveTheData) {
  const SingleArray2D in = MakeData(8, 8, Kind::NonInteger, 9);
  for (int mode = 1; mode <= 5; ++mode)
    for (int r : {0, 4}) {
      SingleArray2D d = in;
      EXPECT_EQ(ReapplyFilter16(d, static_cast<Integer>(mode), static_cast<Integer>(r), 32767.0f).outcome,
                FilterOutcome::Refused);
      EXPECT_TRUE(SameBits(d.values, in.values));
    }
  SingleArray2D bad = in;
  bad.values.pop_back();
  for (int mode = 0; mode <= 6; ++mode) {
    SingleArray2D d = bad;
    EXPECT_EQ(ReapplyFilter16(d, static_cast<Integer>(mode), 1, 32767.0f).outcome, FilterOutcome::Refused);
    EXPECT_TRUE(SameBits(d.values, bad.values));
  }
  for (int mode : {-1, 7}) {
    SingleArray2D d = in;
    EXPECT_TRUE(ReapplyFilter16(d, static_cast<Integer>(mode), 1, 32767.0f).ok());
    EXPECT_TRUE(SameBits(d.values, in.values));
  }
}

// Through the save's steps: the data block's size, its text and the
// packing of the filtered values.
TEST(Filters16, ThroughTheSave) {
  struct Case {
    int w, h;
    size_t bytes;
    const char* sizeText;
  } cases[] = {{10, 10, 2880, "5760"}, {60, 24, 2880, "5760"}, {1441, 1, 5760, "8640"}};
  for (const Case& c : cases) {
    ModVT::CurrentSlot = 0;
    ModVT::SlotPixelType[0] = 2;
    ModVT::SlotData[0] = MakeData(c.w, c.h, Kind::Sky, 4);
    for (int mode = 0; mode <= 6; ++mode) {
      filters16_ref::Data want = ToRef(ModVT::SlotData[0]);
      filters_ref::Trace t;
      filters16_ref::Run(mode, 2, MaxOf(ModVT::SlotData[0]), want, t);
      ASSERT_TRUE(TryRunSixteenBitSave([&] {
        return ReapplyFilter16(ModVT::ImageData, static_cast<Integer>(mode), 2, ModVT::DataMax, {}, &Engine()).ok();
      }));
      EXPECT_EQ(ModVT::FitsDataBuffer.size(), c.bytes);
      EXPECT_EQ(ModVT::FitsFileSizeText, c.sizeText);
      EXPECT_TRUE(SameBits(ModVT::ImageData.values, want.v)) << kModes[mode];
      for (size_t i = 0; i < want.v.size(); ++i) {
        const long n = std::lrint(want.v[i]);
        ASSERT_EQ(ModVT::FitsDataBuffer[2 * i], static_cast<uint8_t>(n >> 8));
        ASSERT_EQ(ModVT::FitsDataBuffer[2 * i + 1], static_cast<uint8_t>(n & 255));
      }
    }
  }
  // Packing 0.5, 255.5 and 32767.
  ModVT::SlotData[0].Resize(3, 1);
  ModVT::SlotData[0].values = {0.5f, 255.5f, 32767.0f};
  ASSERT_TRUE(TryRunSixteenBitSave([] { return true; }));
  const std::vector<uint8_t> head(ModVT::FitsDataBuffer.begin(), ModVT::FitsDataBuffer.begin() + 6);
  EXPECT_EQ(head, (std::vector<uint8_t>{0, 0, 1, 0, 127, 255}));
  // A failing filter packs nothing.
  ASSERT_FALSE(TryRunSixteenBitSave([] { return false; }));
  EXPECT_TRUE(std::all_of(ModVT::FitsDataBuffer.begin(), ModVT::FitsDataBuffer.end(), [](uint8_t b) { return b == 0; }));
}

// The equalisation against the literal reference on blocks large enough for
// many row chunks on every thread: one column, one row, odd widths that
// leave a remainder after the eight-wide steps, non-integer values with
// exact halves among them (rounded half to even), and a sky whose few
// levels are counted over and over.
TEST(Filters16, EqMatMatchesTheReferenceOnLargeBlocks) {
  const std::vector<std::pair<int, int>> sizes = {{1, 70001}, {70001, 1}, {1023, 300}, {4099, 37}, {9, 20011}, {257, 257}};
  uint32_t seed = 91;
  for (auto [w, h] : sizes)
    for (Kind k : {Kind::NonInteger, Kind::Sky}) {
      SingleArray2D in = MakeData(w, h, k, ++seed);
      if (k == Kind::NonInteger) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<size_t> at(0, in.values.size() - 1);
        std::uniform_int_distribution<int> level(0, 32766);
        for (int i = 0; i < 2000; ++i) in.values[at(rng)] = static_cast<float>(level(rng)) + 0.5f;
        in.values.back() = 0.0f;
      }
      filters16_ref::Data want = ToRef(in);
      filters_ref::Trace t;
      filters16_ref::Run(0, 1, 32767.0f, want, t);
      SingleArray2D got = in;
      Recorder rec;
      ASSERT_TRUE(ReapplyFilter16(got, 0, 1, 32767.0f, rec.Callbacks(), &Engine()).ok());
      EXPECT_TRUE(SameBits(got.values, want.v)) << w << "x" << h << " " << Name(k);
      EXPECT_EQ(rec.progress, t) << w << "x" << h;
      EXPECT_EQ(rec.yields, h);
    }
}

// Values that normalised data never holds still find a level, the same
// whether they fall in the eight-wide steps or in a row's remainder: a NaN
// and anything below 0 count as level 0, anything from 32767 up as 32767.
TEST(Filters16, EqMatLevelsOfValuesOutsideTheRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float odd[] = {nan, -5.0f, -0.5f, -0.4f, 32767.4f, 32767.5f, 40000.0f, 1e30f, -1e30f, inf, -inf, 3e9f, -3e9f};
  for (int w : {8, 9, 13, 16, 21}) {
    SingleArray2D d = MakeData(w, 3, Kind::NonInteger, static_cast<uint32_t>(w));
    for (size_t i = 0; i < std::size(odd) && i < d.values.size(); ++i) d.values[(i * 7) % d.values.size()] = odd[i];
    std::vector<double> count(32768, 0.0);
    std::vector<int> levels;
    for (float v : d.values) {
      const float b = std::nearbyint(v);
      const int lv = v != v || b < 0.0f ? 0 : (b > 32767.0f ? 32767 : static_cast<int>(b));
      levels.push_back(lv);
      count[static_cast<size_t>(lv)] += 1;
    }
    const float N = static_cast<float>(d.values.size());
    std::vector<float> c(32768);
    float sum = 0;
    for (size_t v = 0; v < c.size(); ++v) c[v] = (sum = sum + static_cast<float>(count[v])) / N;
    ASSERT_TRUE(EqMat(d).ok());
    for (size_t i = 0; i < d.values.size(); ++i)
      EXPECT_EQ(d.values[i], 32767.0f * c[static_cast<size_t>(levels[i])]) << "w=" << w << " i=" << i;
  }
}
