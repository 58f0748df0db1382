// The range scan and the grey-mapping row against plain loops written
// straight from their rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "pixels/grey_map.h"
#include "pixels/range_scan.h"

namespace vt {
namespace {

// Comparing bit patterns tells 0.0 from -0.0, which == treats as equal. Copying with memcpy avoids
// reading a float through an integer pointer.
uint32_t Bits(Single v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}

// NaN fails both comparisons and so never counts, even with ScanValues::All. The comparisons are
// strict, so of two equal values the first one met stays, which decides the sign of a zero. Input
// without a usable value leaves the start values in place.
void RefScan(const std::vector<Single>& v, ScanValues which, Single& mn, Single& mx) {
  mn = kScanStartMin;
  mx = kScanStartMax;
  for (Single x : v) {
    if (which == ScanValues::FiniteOnly && !std::isfinite(x)) continue;
    if (x > mx) mx = x;
    if (x < mn) mn = x;
  }
}

// Random values with a share of special ones: NaN, infinities, zeros of
// both signs and repeated extremes.
std::vector<Single> RandomValues(size_t n, unsigned seed, int specialPercent, Single spread) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<Single> value(-spread, spread);
  std::uniform_int_distribution<int> pick(0, 99), kind(0, 5);
  std::vector<Single> v(n);
  for (Single& x : v) {
    x = value(rng);
    // The pick runs from 0 to 99, so 0 percent replaces nothing and 100 percent replaces
    // everything.
    if (pick(rng) < specialPercent) {
      switch (kind(rng)) {
        case 0: x = std::numeric_limits<Single>::quiet_NaN(); break;
        case 1: x = std::numeric_limits<Single>::infinity(); break;
        case 2: x = -std::numeric_limits<Single>::infinity(); break;
        case 3: x = 0.0f; break;
        case 4: x = -0.0f; break;
        // Repeating the spread itself puts equal maxima at several places.
        default: x = spread; break;
      }
    }
  }
  return v;
}

struct ScanCase {
  size_t n;
  int specialPercent;
  Single spread;
};

TEST(RangeScan, MatchesThePlainLoopBitForBit) {
  const ScanCase cases[] = {
      {0, 0, 1.0f},         {1, 0, 1.0f},        {7, 50, 1.0f},        {9, 50, 1.0f},
      {1000, 5, 1e6f},      {1000, 90, 0.0f},    {1 << 20, 1, 3e38f},  {(1 << 21) + 3, 0, 100.0f},
      {(1 << 20) + 5, 100, 1.0f},
  };
  for (const ScanCase& c : cases) {
    for (ScanValues which : {ScanValues::All, ScanValues::FiniteOnly}) {
      for (unsigned seed = 1; seed <= 3; ++seed) {
        std::vector<Single> v = RandomValues(c.n, seed, c.specialPercent, c.spread);
        // These are left unset on purpose: ScanRange has to write both results even when c.n is 0.
        Single rmn, rmx, mn, mx;
        RefScan(v, which, rmn, rmx);
        ScanRange(v.data(), v.size(), mn, mx, which);
        EXPECT_EQ(Bits(mn), Bits(rmn)) << c.n << " " << static_cast<int>(which) << " " << seed;
        EXPECT_EQ(Bits(mx), Bits(rmx)) << c.n << " " << static_cast<int>(which) << " " << seed;
      }
    }
  }
}

// Only zeros, in every order of signs, far apart in a long array: the first
// one met decides the sign of both extremes.
TEST(RangeScan, FirstZeroDecidesTheSign) {
  const size_t n = (1 << 20) + 17;
  const size_t places[] = {0, 3, n / 2, n - 1};
  for (size_t first : places) {
    for (Single firstZero : {0.0f, -0.0f}) {
      // NaN never counts, so the zeros placed below are the only values that can set the extremes.
      std::vector<Single> v(n, std::numeric_limits<Single>::quiet_NaN());
      v[first] = firstZero;
      // Later zeros carry the opposite sign, so a scan that lets one of them win gives different
      // bits. When first is n - 1 there are none, and the single zero decides alone.
      for (size_t k = first + 1; k < n; k += 4099) v[k] = -firstZero;
      Single rmn, rmx, mn, mx;
      RefScan(v, ScanValues::All, rmn, rmx);
      ScanRange(v.data(), v.size(), mn, mx);
      EXPECT_EQ(Bits(mn), Bits(rmn)) << first;
      EXPECT_EQ(Bits(mx), Bits(rmx)) << first;
    }
  }
}

TEST(RangeScan, InfinitiesCountOnlyWhenAsked) {
  std::vector<Single> v(100, 2.0f);
  v[40] = std::numeric_limits<Single>::infinity();
  v[41] = -std::numeric_limits<Single>::infinity();
  v[42] = -3.0f;
  // With All the extremes are the two infinities; with FiniteOnly they are -3 and 2.
  for (ScanValues which : {ScanValues::All, ScanValues::FiniteOnly}) {
    Single rmn, rmx, mn, mx;
    RefScan(v, which, rmn, rmx);
    ScanRange(v.data(), v.size(), mn, mx, which);
    EXPECT_EQ(Bits(mn), Bits(rmn));
    EXPECT_EQ(Bits(mx), Bits(rmx));
  }
}

uint8_t RefGrey(Single value, Single mn, Single scale) {
  // An infinite input maps to 0, even positive infinity. A finite value whose product overflows is
  // different: 5 x 3e38 becomes infinity and is clamped to 255 below.
  if (!std::isfinite(value)) return 0;
  Single g = (value - mn) * scale;
  if (std::isnan(g) || g < 0.0f) return 0;
  if (g > 255.0f) return 255;
  return static_cast<uint8_t>(std::nearbyint(g));
}

// The halved form written out: half of each value, less half of the least,
// by the factor 255 over the halved range.
uint8_t RefHalvedGrey(Single value, Single mn, Single mx) {
  if (!std::isfinite(value)) return 0;
  const Single factor = 255.0f / (mx / 2.0f - mn / 2.0f);
  Single g = (value / 2.0f - mn / 2.0f) * factor;
  if (std::isnan(g) || g < 0.0f) return 0;
  if (g > 255.0f) return 255;
  return static_cast<uint8_t>(std::nearbyint(g));
}

TEST(GreyMap, RowMatchesTheRuleForEveryValue) {
  struct MapCase {
    Single mn, scale, spread;
  };
  const MapCase cases[] = {{0.0f, 1.0f, 300.0f}, {-100.0f, 0.5f, 1000.0f}, {10.0f, 255.0f / 7.0f, 20.0f},
                           {0.0f, 3e38f, 10.0f}, {-3e38f, 1e-30f, 3e38f}};
  for (const MapCase& c : cases) {
    for (size_t n : {size_t{0}, size_t{5}, size_t{16}, size_t{37}, size_t{4096}}) {
      // Every fifth value is replaced below by one meant to land on a half. With mn = 0 and scale
      // = 1, k = 5 gives 5.5, which rounds to 6, and k = 10 gives 10.5, which rounds to 10.
      std::vector<Single> v = RandomValues(n, 7, 10, c.spread);
      // Exact halves, to see the rounding.
      for (size_t k = 0; k + 1 < n; k += 5) v[k] = c.mn + (static_cast<Single>(k % 256) + 0.5f) / c.scale;
      // The extra byte at the end is a guard that must keep its 0xAB.
      std::vector<uint8_t> out(n + 1, 0xAB);
      MapGreyRow(v.data(), n, c.mn, c.scale, out.data());
      for (size_t k = 0; k < n; ++k) ASSERT_EQ(out[k], RefGrey(v[k], c.mn, c.scale)) << k << " " << v[k];
      EXPECT_EQ(out[n], 0xAB);  // nothing written past the row
    }
  }
}

TEST(GreyMap, HalvedRowMatchesTheHalvedRuleForEveryValue) {
  struct MapCase {
    Single mn, mx, spread;
  };
  const Single top = std::numeric_limits<Single>::max();
  const MapCase cases[] = {{-2e38f, 2e38f, 2e38f}, {-top, top, top}, {-3e38f, 1e38f, 3e38f},
                           // values around zero: subnormal halves round
                           {-top, top, 1e-37f}};
  for (const MapCase& c : cases) {
    const GreyStretch st = StretchOf(c.mn, c.mx);
    ASSERT_TRUE(st.halved);
    for (size_t n : {size_t{0}, size_t{5}, size_t{16}, size_t{37}, size_t{4096}}) {
      std::vector<Single> v = RandomValues(n, 11, 10, c.spread);
      if (n > 3) v[0] = c.mn, v[1] = c.mx, v[2] = 0x1p-149f, v[3] = -0x1.8p-148f;
      std::vector<uint8_t> out(n + 1, 0xAB);
      MapGreyRow(v.data(), n, st.min, st.scale, out.data(), true);
      for (size_t k = 0; k < n; ++k) {
        ASSERT_EQ(out[k], RefHalvedGrey(v[k], c.mn, c.mx)) << k << " " << v[k];
        ASSERT_EQ(out[k], GreyLevel(v[k], st.min, st.scale, true)) << k;
      }
      if (n > 3) {
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], 255);
      }
      EXPECT_EQ(out[n], 0xAB);
    }
  }
}

// Random finite floats over the whole range of exponents, both signs.
Single RandomFinite(std::mt19937& rng) {
  for (;;) {
    const uint32_t b = static_cast<uint32_t>(rng());
    Single v;
    std::memcpy(&v, &b, 4);
    if (std::isfinite(v)) return v;
  }
}

// The display gain as it always was: 255 / (max - min) in single precision,
// and the grey level (value - min) x gain, clipped and rounded half to even.
Single LiteralGain(Single mn, Single mx) { return 255.0f / (mx - mn); }
uint8_t LiteralGrey(Single value, Single mn, Single mx) {
  if (!std::isfinite(value)) return 0;
  Single g = (value - mn) * (255.0f / (mx - mn));
  if (g > 255.0f) g = 255.0f;
  if (g < 0.0f || std::isnan(g)) g = 0.0f;
  return static_cast<uint8_t>(std::nearbyint(g));
}

// Values to map for a range: the ends, points in between, exact halves of
// grey levels, and values outside the range on both sides.
std::vector<Single> ValuesOver(Single mn, Single mx, std::mt19937& rng, size_t n) {
  std::vector<Single> v = {mn, mx, std::nextafter(mn, mx), std::nextafter(mx, mn), 0.0f, -0.0f,
                           std::numeric_limits<Single>::infinity(), std::numeric_limits<Single>::quiet_NaN(),
                           -std::numeric_limits<Single>::max(), std::numeric_limits<Single>::max()};
  std::uniform_real_distribution<double> t(-0.1, 1.1);
  while (v.size() < n) {
    const double u = t(rng);
    v.push_back(static_cast<Single>(static_cast<double>(mn) * (1.0 - u) + static_cast<double>(mx) * u));
  }
  return v;
}

TEST(GreyStretch, EveryFiniteDifferenceKeepsThePlainBits) {
  const Single top = std::numeric_limits<Single>::max();
  struct Range {
    Single mn, mx;
  };
  std::vector<Range> ranges = {
      {0.0f, 1.0f},       {100.0f, 400.0f},  {-5.0f, 10.0f},       {0.0f, 255.0f},
      {7.5f, 7.5001f},    {0.0f, 1e-30f},    {0.0f, 0x1p-149f},    {-0x1p-149f, 0x1p-149f},
      {-1e6f, -1e5f},     {-1.7e38f, 1.7e38f}, {-top / 2, top / 2}, {0.0f, top},
      {-top, 0.0f},       {3.4e38f, top},    {-top, -3.4e38f},
      // The widest: the difference rounds down to the largest float.
      {-0x1p102f, top},   {-top, 0x1p102f},
  };
  std::mt19937 rng(2024);
  while (ranges.size() < 20000) {
    Single a = RandomFinite(rng), b = RandomFinite(rng);
    if (a == b) continue;
    if (a > b) std::swap(a, b);
    if (std::isinf(b - a)) continue;
    ranges.push_back({a, b});
  }
  for (const Range& r : ranges) {
    const GreyStretch st = StretchOf(r.mn, r.mx);
    ASSERT_FALSE(st.halved) << r.mn << " " << r.mx;
    ASSERT_EQ(Bits(st.min), Bits(r.mn));
    ASSERT_EQ(Bits(st.scale), Bits(LiteralGain(r.mn, r.mx))) << r.mn << " " << r.mx;
    const std::vector<Single> v = ValuesOver(r.mn, r.mx, rng, 40);
    std::vector<uint8_t> out(v.size());
    MapGreyRow(v.data(), v.size(), st.min, st.scale, out.data(), st.halved);
    for (size_t k = 0; k < v.size(); ++k)
      ASSERT_EQ(out[k], LiteralGrey(v[k], r.mn, r.mx)) << r.mn << " " << r.mx << " " << v[k];
  }
}

TEST(GreyStretch, OverflowingDifferencesStretchFromBlackToWhite) {
  const Single top = std::numeric_limits<Single>::max();
  struct Range {
    Single mn, mx;
  };
  std::vector<Range> ranges = {
      {-2e38f, 2e38f}, {-top, top}, {-3e38f, 1e38f}, {-1e38f, 3e38f}, {-0x1p103f, top}, {-top, 0x1p103f},
      {-32768.0f * 1e34f, 32767.0f * 1e34f},
  };
  std::mt19937 rng(77);
  // Ends of opposite signs from the top three binades.
  auto big = [&rng] {
    const uint32_t b = (static_cast<uint32_t>(252 + rng() % 3) << 23) | (static_cast<uint32_t>(rng()) & 0x7fffffu);
    Single v;
    std::memcpy(&v, &b, 4);
    return v;
  };
  while (ranges.size() < 5000) {
    const Single a = -big(), b = big();
    if (!std::isinf(b - a)) continue;
    ranges.push_back({a, b});
  }
  for (const Range& r : ranges) {
    SCOPED_TRACE(testing::Message() << r.mn << " .. " << r.mx);
    // The plain gain is 0 here: everything would be black.
    ASSERT_EQ(LiteralGain(r.mn, r.mx), 0.0f);
    const GreyStretch st = StretchOf(r.mn, r.mx);
    ASSERT_TRUE(st.halved);
    ASSERT_EQ(Bits(st.min), Bits(r.mn));
    // Half the factor of the halved values, which is the gain per unit.
    ASSERT_EQ(Bits(st.scale), Bits(255.0f / (r.mx / 2.0f - r.mn / 2.0f) / 2.0f));
    const double gain = 255.0 / (static_cast<double>(r.mx) - static_cast<double>(r.mn));
    ASSERT_NEAR(static_cast<double>(st.scale) / gain, 1.0, 1e-6);
    std::vector<Single> v = ValuesOver(r.mn, r.mx, rng, 200);
    std::vector<uint8_t> out(v.size());
    MapGreyRow(v.data(), v.size(), st.min, st.scale, out.data(), st.halved);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 255);
    for (size_t k = 0; k < v.size(); ++k) {
      ASSERT_EQ(out[k], RefHalvedGrey(v[k], r.mn, r.mx)) << v[k];
      // Within one level of the exact stretch.
      if (std::isfinite(v[k])) {
        const double exact = std::clamp((static_cast<double>(v[k]) - r.mn) * gain, 0.0, 255.0);
        ASSERT_LE(std::fabs(out[k] - exact), 0.5 + 1e-3) << v[k];
      }
    }
    // The levels follow the order of the finite values.
    std::vector<std::pair<Single, uint8_t>> pairs;
    for (size_t k = 0; k < v.size(); ++k)
      if (std::isfinite(v[k])) pairs.push_back({v[k], out[k]});
    std::sort(pairs.begin(), pairs.end());
    for (size_t k = 1; k < pairs.size(); ++k) ASSERT_LE(pairs[k - 1].second, pairs[k].second) << pairs[k].first;
  }
}

TEST(GreyStretch, InfiniteEndsKeepThePlainForm) {
  // Nothing stretches an infinite range; the plain gain (0) stays.
  const Single inf = std::numeric_limits<Single>::infinity();
  for (auto [mn, mx] : {std::pair{0.0f, inf}, std::pair{-inf, 5.0f}, std::pair{-inf, inf}}) {
    const GreyStretch st = StretchOf(mn, mx);
    EXPECT_FALSE(st.halved);
    EXPECT_EQ(Bits(st.scale), Bits(255.0f / (mx - mn)));
  }
}

}  // namespace
}  // namespace vt
