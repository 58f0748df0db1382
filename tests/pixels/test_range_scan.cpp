// The range scan and the grey-mapping row against plain loops written
// straight from their rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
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

}  // namespace
}  // namespace vt
