// The image combiner's operations: the 8-bit combination of two blocks, the
// flat-field constants, the sixteen-bit combination and the multiplier
// check. Checked against plain references written from the rules (every
// value single precision, products rounded before use, halves to even) on
// random blocks of odd widths with non-zero padding, every pair of levels,
// and the documented edge cases.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "multi/ops/combine16.h"
#include "multi/ops/combine_bytes.h"
#include "multi/ops/flat_field.h"
#include "multi/ops/multiplier_check.h"
#include "multi/ops/multiplier_text.h"

using namespace vt;

namespace {

const CombineMethod kMethods[] = {CombineMethod::Add,    CombineMethod::Subtract,
                                  CombineMethod::Average, CombineMethod::Darker,
                                  CombineMethod::Lighter, CombineMethod::FlatField};

struct Pair {
  float m1, m2;
};
const Pair kMultipliers[] = {{0.05f, 0.05f}, {1.0f, 1.0f}, {1.05f, 1.05f}, {2.0f, 2.0f},
                             {0.05f, 2.0f},  {2.0f, 0.05f}, {1.05f, 0.35f}, {0.7f, 1.95f}};

const char* Name(CombineMethod m) {
  switch (m) {
    case CombineMethod::Add: return "add";
    case CombineMethod::Subtract: return "sub";
    case CombineMethod::Average: return "average";
    case CombineMethod::Darker: return "darker";
    case CombineMethod::Lighter: return "lighter";
    case CombineMethod::FlatField: return "flat";
  }
  return "?";
}

// The 8-bit rule, literally. The mean is the exact whole-number sum over N;
// the double quotient is the once-rounded single quotient for N below 2^29
// (a quotient of whole numbers with a denominator below 2^29 never lies
// within half a double ulp of a single-precision midpoint without being on it).
std::vector<uint8_t> Reference8(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B,
                                CombineMethod method, float m1, float m2) {
  const size_t N = A.size();
  float w1 = 0, w2 = 0, k = 1;
  if (method == CombineMethod::Average) {
    float s = m1 + m2;
    w1 = m1 / s;
    w2 = m2 / s;
  }
  if (method == CombineMethod::FlatField) {
    uint64_t sum = 0;
    for (size_t i = 0; i < N; i++) sum += B[i];
    float mean = N ? static_cast<float>(static_cast<double>(sum) / static_cast<double>(N)) : 0.0f;
    if (mean > 0) k = m2 / mean;
  }
  std::vector<uint8_t> out(N);
  for (size_t i = 0; i < N; i++) {
    float a = A[i], b = B[i];
    float v = 0;
    if (method == CombineMethod::Add) {
      float p = m1 * a;
      float q = m2 * b;
      v = p + q;
    } else if (method == CombineMethod::Subtract) {
      float p = m1 * a;
      float q = m2 * b;
      v = p - q;
    } else if (method == CombineMethod::Average) {
      float p = a * w1;
      float q = b * w2;
      v = p + q;
    } else if (method == CombineMethod::Darker) {
      float p = m1 * a;
      float q = m2 * b;
      v = p < q ? p : q;
    } else if (method == CombineMethod::Lighter) {
      float p = m1 * a;
      float q = m2 * b;
      v = p > q ? p : q;
    } else {
      float p = m1 * a;
      if (b > 0) {
        float bk = b * k;
        v = p / bk;
      } else {
        v = p;
      }
    }
    if (v > 255) v = 255;
    if (v < 0) v = 0;
    out[i] = static_cast<uint8_t>(std::nearbyint(v));
  }
  return out;
}

std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n) {
  std::vector<uint8_t> v(n);
  for (auto& x : v) x = static_cast<uint8_t>(rng());
  return v;
}

std::vector<uint8_t> Combined(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                              CombineMethod method, float m1, float m2) {
  std::vector<uint8_t> out(a.size(), 0xA5);
  OpProblem p = CombineBytes(a, b, out, method, m1, m2);
  EXPECT_FALSE(p.has_value()) << (p ? p->reason : "");
  return out;
}

}  // namespace

// Blocks of widths 1, 5 and 7: rows padded to 4, 8 and 8 bytes with random
// (non-zero) padding, combined padding and all.
TEST(CombineBytes, RandomBlocksMatchTheReference) {
  std::mt19937 rng(23);
  for (int width : {1, 5, 7}) {
    const int stride = (width + 3) / 4 * 4, height = 6;
    const size_t n = static_cast<size_t>(stride) * height;
    for (CombineMethod method : kMethods)
      for (const Pair& m : kMultipliers) {
        const std::vector<uint8_t> a = RandomBytes(rng, n), b = RandomBytes(rng, n);
        EXPECT_EQ(Combined(a, b, method, m.m1, m.m2), Reference8(a, b, method, m.m1, m.m2))
            << Name(method) << " width " << width << " m " << m.m1 << "," << m.m2;
      }
  }
}

// Every pair of levels, so that each of the 65536 results is checked.
TEST(CombineBytes, EveryPairOfLevelsMatchesTheReference) {
  std::vector<uint8_t> a(65536), b(65536);
  for (int i = 0; i < 65536; ++i) {
    a[i] = static_cast<uint8_t>(i >> 8);
    b[i] = static_cast<uint8_t>(i & 255);
  }
  for (CombineMethod method : kMethods)
    for (const Pair& m : kMultipliers)
      EXPECT_EQ(Combined(a, b, method, m.m1, m.m2), Reference8(a, b, method, m.m1, m.m2))
          << Name(method) << " m " << m.m1 << "," << m.m2;
}

TEST(CombineBytes, EdgeCases) {
  struct Case {
    const char* what;
    CombineMethod method;
    float m1, m2;
    uint8_t a, b;
    int want;
  };
  const Case cases[] = {
      {"average of 2 and 3 is 2.5, to 2", CombineMethod::Average, 1, 1, 2, 3, 2},
      {"average of 3 and 4 is 3.5, to 4", CombineMethod::Average, 1, 1, 3, 4, 4},
      {"sub below 0 gives 0", CombineMethod::Subtract, 1, 1, 10, 200, 0},
      {"add above 255 gives 255", CombineMethod::Add, 1, 1, 200, 200, 255},
      {"add of 2 x 200 saturates", CombineMethod::Add, 2, 0.05f, 200, 0, 255},
      {"darker", CombineMethod::Darker, 1, 2, 90, 40, 80},
      {"lighter", CombineMethod::Lighter, 1, 2, 90, 40, 90},
  };
  for (const Case& c : cases) {
    // A block of one value pair (4 bytes): the flat field is not involved.
    std::vector<uint8_t> a(4, c.a), b(4, c.b);
    const std::vector<uint8_t> got = Combined(a, b, c.method, c.m1, c.m2);
    EXPECT_EQ(got, Reference8(a, b, c.method, c.m1, c.m2)) << c.what;
    EXPECT_EQ(got[0], c.want) << c.what;
  }
  // The same image with itself, "average" with equal multipliers: the image back.
  std::mt19937 rng(1);
  const std::vector<uint8_t> img = RandomBytes(rng, 64);
  EXPECT_EQ(Combined(img, img, CombineMethod::Average, 1.3f, 1.3f), img);
}

TEST(CombineBytes, FlatFieldWhereImageTwoIsZero) {
  std::mt19937 rng(3);
  const std::vector<uint8_t> a = RandomBytes(rng, 40);
  // Image #2 zero throughout: k = 1 and the result is m1 x a everywhere.
  const std::vector<uint8_t> zero(40, 0);
  EXPECT_EQ(FlatFieldConstant8(zero, 1.7f), 1.0f);
  const std::vector<uint8_t> got = Combined(a, zero, CombineMethod::FlatField, 1.5f, 1.7f);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(got[i], ClipToByte(1.5f * a[i])) << i;
  // Image #2 zero at some pixels only: m1 x a there.
  std::vector<uint8_t> b = RandomBytes(rng, 40);
  for (size_t i = 0; i < b.size(); i += 3) b[i] = 0;
  const std::vector<uint8_t> mixed = Combined(a, b, CombineMethod::FlatField, 0.8f, 1.2f);
  EXPECT_EQ(mixed, Reference8(a, b, CombineMethod::FlatField, 0.8f, 1.2f));
  for (size_t i = 0; i < b.size(); i += 3) EXPECT_EQ(mixed[i], ClipToByte(0.8f * a[i])) << i;
}

// The padding bytes count in the 8-bit mean.
TEST(FlatField, PaddingCountsInTheEightBitMean) {
  // Width 5, stride 8: pixels of 100, padding of 40.
  std::vector<uint8_t> b;
  for (int row = 0; row < 3; ++row) {
    for (int x = 0; x < 5; ++x) b.push_back(100);
    for (int x = 5; x < 8; ++x) b.push_back(40);
  }
  const float k = FlatFieldConstant8(b, 1.0f);
  const float mean = static_cast<float>((5 * 100.0 + 3 * 40.0) / 8.0);
  EXPECT_EQ(k, 1.0f / mean);
  EXPECT_NE(k, 1.0f / 100.0f);  // the pixels alone would give another constant
}

// 4096 x 4096 bytes of 200: a running single-precision sum drifts far from
// the true sum once it passes 2^24; the exact mean is 200.
TEST(FlatField, LargeFlatImageHasItsTrueMean) {
  const std::vector<uint8_t> b(size_t{4096} * 4096, 200);
  float running = 0;
  for (uint8_t v : b) running += v;
  const float runningMean = running / static_cast<float>(b.size());
  ASSERT_GT(std::fabs(runningMean - 200.0f), 10.0f);  // the drift this guards against
  for (float m2 : {1.0f, 0.05f, 1.05f, 2.0f}) EXPECT_EQ(FlatFieldConstant8(b, m2), m2 / 200.0f);

  // Below 2^24 the running sum is still exact and both agree bit for bit.
  std::mt19937 rng(9);
  const std::vector<uint8_t> small = RandomBytes(rng, 60000);
  float r = 0;
  for (uint8_t v : small) r += v;
  const float m = static_cast<float>(static_cast<double>(r) / small.size());
  EXPECT_EQ(FlatFieldConstant8(small, 1.3f), 1.3f / m);
}

// The once-rounded quotient of two whole numbers, also for denominators
// where a double quotient could round twice: against a long double quotient,
// which is rounded once for denominators below 2^40, and against exact halves.
TEST(FlatField, SingleQuotientRoundsOnce) {
  std::mt19937_64 rng(77);
  for (int i = 0; i < 20000; ++i) {
    const uint64_t den = (uint64_t{1} << 29) + rng() % ((uint64_t{1} << 39) - (uint64_t{1} << 29));
    const uint64_t num = rng() % (den * 255 + 1);
    const float want = static_cast<float>(static_cast<long double>(num) / static_cast<long double>(den));
    ASSERT_EQ(flat_field_detail::SingleQuotient(num, den), want) << num << " / " << den;
  }
  for (int i = 0; i < 20000; ++i) {
    const uint64_t den = 1 + rng() % ((uint64_t{1} << 29) - 1);
    const uint64_t num = rng() % (den * 255 + 1);
    ASSERT_EQ(flat_field_detail::SingleQuotient(num, den),
              static_cast<float>(static_cast<double>(num) / static_cast<double>(den)));
  }
  // (2K + 1) / 2^25 lies halfway between two singles in [0.5, 1): to the even one.
  for (uint64_t K : {uint64_t{1} << 23, (uint64_t{1} << 23) + 1, (uint64_t{1} << 23) + 2,
                     (uint64_t{1} << 24) - 1}) {
    const float got = flat_field_detail::SingleQuotient(2 * K + 1, uint64_t{1} << 25);
    const uint64_t even = (K % 2 == 0) ? K : K + 1;
    EXPECT_EQ(got, std::ldexp(static_cast<float>(even), -24)) << K;
  }
}

TEST(CombineBytes, RefusesAndLeavesTheResultAlone) {
  const std::vector<uint8_t> a(8, 10), b(8, 20), shortB(7, 20);
  std::vector<uint8_t> out(8, 0xEE), shortOut(7, 0xEE);
  EXPECT_TRUE(CombineBytes(a, shortB, out, CombineMethod::Add, 1, 1).has_value());
  EXPECT_TRUE(CombineBytes(a, b, shortOut, CombineMethod::Add, 1, 1).has_value());
  for (float bad : {0.0f, -1.0f, NAN, INFINITY}) {
    EXPECT_TRUE(CombineBytes(a, b, out, CombineMethod::Average, bad, 1).has_value()) << bad;
    EXPECT_TRUE(CombineBytes(a, b, out, CombineMethod::Average, 1, bad).has_value()) << bad;
  }
  EXPECT_EQ(out, std::vector<uint8_t>(8, 0xEE));
  EXPECT_EQ(shortOut, std::vector<uint8_t>(7, 0xEE));
  // In place over image #1.
  std::mt19937 rng(5);
  std::vector<uint8_t> x = RandomBytes(rng, 33), y = RandomBytes(rng, 33);
  const std::vector<uint8_t> want = Reference8(x, y, CombineMethod::Lighter, 1.4f, 0.6f);
  ASSERT_FALSE(CombineBytes(x, y, x, CombineMethod::Lighter, 1.4f, 0.6f).has_value());
  EXPECT_EQ(x, want);
}

// --- sixteen bits -------------------------------------------------------------

namespace {

SingleArray2D Array(int w, int h, const std::vector<float>& v) {
  SingleArray2D a;
  a.width = w;
  a.height = h;
  a.values = v;
  return a;
}

// The sixteen-bit rule, literally: rows outer, columns inner.
std::vector<float> Reference16(const SingleArray2D& A, const SingleArray2D& B, CombineMethod method,
                               float m1, float m2) {
  const int W = A.width, H = A.height;
  float k = 1;
  if (method == CombineMethod::FlatField) {
    double sum = 0;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) sum = sum + static_cast<double>(B(x, y));
    if (sum > 0) {
      double mean = sum / (static_cast<double>(W) * H);
      k = static_cast<float>(static_cast<double>(m2) / mean);
    }
  }
  std::vector<float> out(static_cast<size_t>(W) * H);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      float a = A(x, y), b = B(x, y), v;
      float p = m1 * a;
      float q = m2 * b;
      if (method == CombineMethod::Add) {
        v = p + q;
      } else if (method == CombineMethod::Subtract) {
        v = p - q;
      } else if (method == CombineMethod::Average) {
        float num = p + q;
        double den = static_cast<double>(m1) + static_cast<double>(m2);
        v = static_cast<float>(static_cast<double>(num) / den);
      } else if (method == CombineMethod::Darker) {
        v = p < q ? p : q;
      } else if (method == CombineMethod::Lighter) {
        v = p > q ? p : q;
      } else {
        float kb = k * b;
        v = kb > 0 ? p / kb : p;
      }
      if (v < 0) v = 0;
      if (v > 32767) v = 32767;
      out[static_cast<size_t>(y) * W + x] = v;
    }
  return out;
}

std::vector<float> RandomValues(std::mt19937& rng, size_t n, bool whole) {
  std::uniform_real_distribution<float> d(0.0f, 32767.0f);
  std::vector<float> v(n);
  for (auto& x : v) x = whole ? std::floor(d(rng)) : d(rng);
  return v;
}

}  // namespace

TEST(Combine16, RandomDataMatchesTheReference) {
  std::mt19937 rng(41);
  struct Size { int w, h; bool whole; };
  // Small arrays, and arrays of several summing pieces in whole numbers (the
  // pieces may be summed apart) and in fractions (they may not).
  const Size sizes[] = {{1, 1, false}, {5, 3, true}, {7, 4, false}, {301, 500, true}, {301, 500, false}};
  for (const Size& s : sizes)
    for (CombineMethod method : kMethods)
      for (const Pair& m : kMultipliers) {
        const size_t n = static_cast<size_t>(s.w) * s.h;
        const SingleArray2D a = Array(s.w, s.h, RandomValues(rng, n, s.whole));
        const SingleArray2D b = Array(s.w, s.h, RandomValues(rng, n, s.whole));
        auto got = Combine16(a, b, method, m.m1, m.m2);
        ASSERT_TRUE(got.ok()) << got.refusal().reason;
        EXPECT_EQ(got.value().width, s.w);
        EXPECT_EQ(got.value().height, s.h);
        EXPECT_EQ(got.value().values, Reference16(a, b, method, m.m1, m.m2))
            << Name(method) << " " << s.w << "x" << s.h << " m " << m.m1 << "," << m.m2;
      }
}

TEST(Combine16, FlatFieldConstantFollowsTheDoubleSum) {
  std::mt19937 rng(43);
  for (bool whole : {true, false})
    for (int n : {1, 1000, 70000, 300000}) {
      const SingleArray2D b = Array(n, 1, RandomValues(rng, static_cast<size_t>(n), whole));
      double sum = 0;
      for (float v : b.values) sum += v;
      EXPECT_EQ(FlatFieldConstant16(b, 1.3f), static_cast<float>(static_cast<double>(1.3f) / (sum / n)))
          << n << (whole ? " whole" : " fractions");
    }
  // Whole values with one fraction far along: the sum must fall back to the
  // order of the values, and still match.
  std::vector<float> v = RandomValues(rng, 200000, true);
  v[150001] = 0.1f;
  const SingleArray2D b = Array(400, 500, v);
  double sum = 0;
  for (float x : v) sum += x;
  EXPECT_EQ(FlatFieldConstant16(b, 0.9f), static_cast<float>(static_cast<double>(0.9f) / (sum / 200000)));
  EXPECT_EQ(FlatFieldConstant16(Array(3, 2, std::vector<float>(6, 0.0f)), 1.7f), 1.0f);
}

TEST(Combine16, EdgeCases) {
  struct Case {
    const char* what;
    CombineMethod method;
    float m1, m2, a, b, want;
  };
  const Case cases[] = {
      {"above 32767 is clipped", CombineMethod::Add, 1, 1, 32767.6f, 0, 32767},
      {"32767.6 from a sum", CombineMethod::Add, 1, 1, 32000.6f, 767.0f, 32767},
      {"0.5 is kept unrounded", CombineMethod::Add, 1, 0.05f, 0.5f, 0, 0.5f},
      {"1.5 is kept unrounded", CombineMethod::Lighter, 1, 1, 1.5f, 0, 1.5f},
      {"sub below 0 gives 0", CombineMethod::Subtract, 1, 1, 10, 20, 0},
      {"average of 2 and 3", CombineMethod::Average, 1, 1, 2, 3, 2.5f},
  };
  for (const Case& c : cases) {
    const SingleArray2D a = Array(1, 1, {c.a}), b = Array(1, 1, {c.b});
    auto got = Combine16(a, b, c.method, c.m1, c.m2);
    ASSERT_TRUE(got.ok()) << c.what;
    EXPECT_EQ(got.value().values[0], c.want) << c.what;
    EXPECT_EQ(got.value().values, Reference16(a, b, c.method, c.m1, c.m2)) << c.what;
  }
  // Flat field with image #2 zero throughout: k = 1, m1 x a everywhere.
  const SingleArray2D a = Array(3, 1, {100, 200.5f, 7});
  auto flat = Combine16(a, Array(3, 1, {0, 0, 0}), CombineMethod::FlatField, 1.5f, 0.7f);
  ASSERT_TRUE(flat.ok());
  EXPECT_EQ(flat.value().values, (std::vector<float>{1.5f * 100, 1.5f * 200.5f, 1.5f * 7}));
}

// The flat field divides only where k x b is above 0 and keeps m1 x a
// elsewhere: image #2 with zeros, negative values, a tiny value whose
// product with k is 0, and image #1 with infinities, NaN and -0, over
// lengths that leave every remainder of the vector lanes. Compared by bits,
// so a NaN or -0 that came out otherwise would show.
TEST(Combine16, FlatFieldDividesOnlyWhereTheFlatIsAboveZero) {
  std::mt19937 rng(53);
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float odd[] = {0.0f, -0.0f, -3.5f, 1e-45f, 2.5f, 32767.0f, 40000.0f, inf, -inf, nan, 1e-30f};
  std::uniform_int_distribution<int> pick(0, 10), kind(0, 3);
  std::uniform_real_distribution<float> level(-200.0f, 32767.0f);
  for (int n : {1, 7, 8, 9, 15, 16, 17, 31, 33, 64, 1000, 70001}) {
    std::vector<float> av(static_cast<size_t>(n)), bv(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      av[static_cast<size_t>(i)] = kind(rng) == 0 ? odd[pick(rng)] : level(rng);
      // Finite flats only, so the constant is a number and the division runs.
      const float o = odd[pick(rng)];
      bv[static_cast<size_t>(i)] = kind(rng) == 0 && std::isfinite(o) ? o : level(rng);
    }
    const SingleArray2D a = Array(n, 1, av), b = Array(n, 1, bv);
    for (const Pair& m : kMultipliers) {
      auto got = Combine16(a, b, CombineMethod::FlatField, m.m1, m.m2);
      ASSERT_TRUE(got.ok()) << got.refusal().reason;
      const std::vector<float> want = Reference16(a, b, CombineMethod::FlatField, m.m1, m.m2);
      ASSERT_EQ(got.value().values.size(), want.size());
      EXPECT_EQ(std::memcmp(got.value().values.data(), want.data(), want.size() * sizeof(float)), 0)
          << n << " values, m " << m.m1 << "," << m.m2;
    }
  }
}

TEST(Combine16, RefusesMismatchedOrBadInput) {
  const SingleArray2D a = Array(2, 2, {1, 2, 3, 4});
  EXPECT_FALSE(Combine16(a, Array(4, 1, {1, 2, 3, 4}), CombineMethod::Add, 1, 1).ok());
  EXPECT_FALSE(Combine16(a, Array(2, 2, {1, 2, 3}), CombineMethod::Add, 1, 1).ok());
  EXPECT_FALSE(Combine16(a, a, CombineMethod::Average, 0, 0).ok());
  EXPECT_FALSE(Combine16(a, a, CombineMethod::Add, NAN, 1).ok());
  EXPECT_TRUE(Combine16(a, a, CombineMethod::Add, 1, 1).ok());
}

// --- the multiplier check -------------------------------------------------------

TEST(MultiplierCheck, TableOfEntries) {
  using O = MultiplierCheck::Outcome;
  struct Case {
    const char* t1;
    const char* t2;
    O outcome;
    int box;
    const char* message;
    const char* caption;
    const char* text1;
    const char* text2;
    int upDown;  // -1: none
  };
  const char* kMin = "The minimum multiplier is 0.05 !";
  const char* kMax = "The maximum multiplier is 2 !";
  const char* kNum = "Non-Numeric Input!";
  const Case cases[] = {
      {"1", "1", O::Accepted, 0, "", "", "1", "1", -1},
      {"-1.50", "1", O::Accepted, 0, "", "", "1.5", "1", -1},
      {"0.05", "2", O::Accepted, 0, "", "", "0.05", "2", -1},
      {"-0.5", " 1.05 ", O::Accepted, 0, "", "", "0.5", "1.05", -1},
      {"0.1234567891", "1", O::Accepted, 0, "", "", "0.1234568", "1", -1},
      {"0.049", "1", O::TooSmall, 1, kMin, "ENTRY ERROR", "0.05", "1", 1},
      {"1", "0.01", O::TooSmall, 2, kMin, "ENTRY ERROR", "1", "0.05", 1},
      {"2.01", "1", O::TooLarge, 1, kMax, "ENTRY ERROR", "2", "1", 40},
      {"1", "-3", O::TooLarge, 2, kMax, "ENTRY ERROR", "1", "2", 40},
      {"0.01", "3", O::TooSmall, 1, kMin, "ENTRY ERROR", "0.05", "3", 1},
      {"3", "0.01", O::TooSmall, 2, kMin, "ENTRY ERROR", "3", "0.05", 1},
      {"1e9", "1", O::TooLarge, 1, kMax, "ENTRY ERROR", "2", "1", 40},
      {"0", "1", O::TooSmall, 1, kMin, "ENTRY ERROR", "0.05", "1", 1},
      {"abc", "1", O::NotNumeric, 1, kNum, "INPUT ERROR", "abc", "1", -1},
      {"1", "x", O::NotNumeric, 2, kNum, "INPUT ERROR", "1", "x", -1},
      {"abc", "x", O::NotNumeric, 1, kNum, "INPUT ERROR", "abc", "x", -1},
      {"", "1", O::NotNumeric, 1, kNum, "INPUT ERROR", "", "1", -1},
      {"1e39", "1", O::NotNumeric, 1, kNum, "INPUT ERROR", "1e39", "1", -1},
      {"1", "-1e40", O::NotNumeric, 2, kNum, "INPUT ERROR", "1", "-1e40", -1},
  };
  for (const Case& c : cases) {
    const MultiplierCheck r = CheckMultipliers(c.t1, c.t2);
    const std::string at = std::string("'") + c.t1 + "', '" + c.t2 + "'";
    EXPECT_EQ(r.outcome, c.outcome) << at;
    EXPECT_EQ(r.run(), c.outcome == O::Accepted) << at;
    EXPECT_EQ(r.box, c.box) << at;
    EXPECT_EQ(r.message, c.message) << at;
    EXPECT_EQ(r.caption, c.caption) << at;
    EXPECT_EQ(r.text1, c.text1) << at;
    EXPECT_EQ(r.text2, c.text2) << at;
    EXPECT_EQ(r.upDown.has_value(), c.upDown >= 0) << at;
    if (r.upDown && c.upDown >= 0) {
      EXPECT_EQ(*r.upDown, c.upDown) << at;
    }
    if (r.run()) {
      EXPECT_EQ(r.m1, std::fabs(static_cast<float>(std::stod(c.t1)))) << at;
      EXPECT_EQ(r.m2, std::fabs(static_cast<float>(std::stod(c.t2)))) << at;
    }
  }
}

TEST(MultiplierCheck, TextsDoNotDependOnTheLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  const std::string saved = old ? old : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
  const MultiplierCheck r = CheckMultipliers("1.5", "0.25");
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_TRUE(r.run());
  EXPECT_EQ(r.text1, "1.5");
  EXPECT_EQ(r.text2, "0.25");
}

TEST(MultiplierText, UpDownValues) {
  struct Case { int value; const char* text; };
  for (Case c : {Case{1, "0.05"}, Case{20, "1"}, Case{21, "1.05"}, Case{40, "2"}, Case{3, "0.15"},
                 Case{13, "0.65"}})
    EXPECT_EQ(UpDownMultiplierText(c.value), c.text) << c.value;
  // Every up-down text reads back as a multiplier the check accepts as such.
  for (int v = 1; v <= 40; ++v) {
    const MultiplierCheck r = CheckMultipliers(UpDownMultiplierText(v), "1");
    EXPECT_TRUE(r.run()) << v;
    EXPECT_EQ(r.text1, UpDownMultiplierText(v)) << v;
  }
}

// Into a result array the window keeps: its storage is reused when it has
// the size already, resized when not, and left alone when refused.
TEST(Combine16, IntoAnExistingResult) {
  std::mt19937 rng(47);
  const SingleArray2D a = Array(9, 7, RandomValues(rng, 63, false));
  const SingleArray2D b = Array(9, 7, RandomValues(rng, 63, false));
  SingleArray2D out = Array(9, 7, std::vector<float>(63, -5.0f));
  const float* storage = out.values.data();
  ASSERT_FALSE(Combine16Into(a, b, CombineMethod::Average, 1.05f, 0.35f, out).has_value());
  EXPECT_EQ(out.values.data(), storage);
  EXPECT_EQ(out.values, Reference16(a, b, CombineMethod::Average, 1.05f, 0.35f));

  SingleArray2D other = Array(2, 2, {1, 2, 3, 4});
  ASSERT_FALSE(Combine16Into(a, b, CombineMethod::Lighter, 1, 1, other).has_value());
  EXPECT_EQ(other.width, 9);
  EXPECT_EQ(other.height, 7);
  EXPECT_EQ(other.values, Reference16(a, b, CombineMethod::Lighter, 1, 1));

  SingleArray2D keep = Array(2, 2, {1, 2, 3, 4});
  EXPECT_TRUE(Combine16Into(a, Array(3, 3, std::vector<float>(9, 1)), CombineMethod::Add, 1, 1, keep).has_value());
  EXPECT_EQ(keep.values, (std::vector<float>{1, 2, 3, 4}));
  SingleArray2D self = a;
  EXPECT_TRUE(Combine16Into(self, b, CombineMethod::Add, 1, 1, self).has_value());
  EXPECT_EQ(self.values, a.values);
}
