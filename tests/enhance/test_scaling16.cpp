// Luminance scaling of full-depth data: the worked figures of the 16-bit
// forms as a table, and whole-number and fractional data of every type over
// clips and exponents against a plain reference written from the rules,
// compared bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "enhance/ops/scaling16.h"
#include "pixels/numbers.h"
#include "pixels/single_array.h"

using namespace vt;

namespace {

// ---------------------------------------------------------------------------
// The rules, one statement each.

float RefClip(float mn, float mx, int clip) {
  return static_cast<float>((static_cast<double>(mx) - static_cast<double>(mn)) *
                                static_cast<double>(static_cast<float>(clip)) / 255.0 +
                            static_cast<double>(mn));
}

float Ref16(float v, int type, int low, int high, float e, float mn, float mx) {
  const float L16 = RefClip(mn, mx, low);
  const float H16 = RefClip(mn, mx, high);
  const double S = static_cast<double>(H16) - static_cast<double>(L16);
  if (type == 7) {
    const float g = static_cast<float>(static_cast<double>(255 - low) / static_cast<double>(high - low));
    float y = g * v;
    y = y + L16;
    if (y < 0) y = 0;
    if (y > 32767) y = 32767;
    return y;
  }
  const double ed = static_cast<double>(e);
  double G = 0, T = 0;
  const bool narrow = type == 1 ? (S > 1 && S < 255) : (S > 0 && S < 255);
  if (S >= 255) {
    T = S;
    if (type == 0) G = 1;
    if (type == 1) G = S / std::log(S);
    if (type == 2) G = S / std::pow(S, 0.3333);
    if (type == 3) G = S / std::pow(S, 0.5);
    if (type == 4) G = S / std::pow(S, 2.0);
    if (type == 5) G = S / std::pow(S, 3.0);
    if (type == 6) G = S / std::pow(S, ed);
  } else if (narrow) {
    T = 255;
    if (type == 0) G = static_cast<float>(255 / S);
    if (type == 1) G = 255 / std::log(S);
    if (type == 2) G = 255 / std::pow(S, 0.3333);
    if (type == 3) G = 255 / std::pow(S, 0.5);
    if (type == 4) G = 255 / std::pow(S, 2.0);
    if (type == 5) G = 255 / std::pow(S, 3.0);
    if (type == 6) G = 255 / std::pow(S, ed);
  } else {
    G = 1;
    T = S;
  }
  if (type == 0) {
    float y = static_cast<float>((static_cast<double>(v) - static_cast<double>(L16)) * G);
    if (y < 0) y = 0;
    if (y > static_cast<float>(T)) y = static_cast<float>(T);
    return y;
  }
  float t = v - L16;
  if (t < 0) t = 0;
  const double td = static_cast<double>(t);
  double f = 0;
  if (type == 1) f = t >= 1 ? std::log(td) : 0;
  if (type == 2) f = std::pow(td, 0.33);
  if (type == 3) f = std::pow(td, 0.5);
  if (type == 4) f = td * td;
  if (type == 5) f = td * td * td;
  if (type == 6) f = std::pow(td, ed);
  double y = f * G;
  if (y > T) y = T;
  return static_cast<float>(y);
}

std::string Name(int type, int low, int high, float e, float mn, float mx) {
  return "type " + std::to_string(type) + " clips " + std::to_string(low) + ".." + std::to_string(high) +
         " exponent " + std::to_string(e) + " data " + std::to_string(mn) + ".." + std::to_string(mx);
}

SingleArray2D Array(const std::vector<float>& values) {
  SingleArray2D a;
  a.width = static_cast<Long>(values.size());
  a.height = 1;
  a.values = values;
  return a;
}

float ScaleOne(float v, int type, int low, int high, float e, float mn, float mx) {
  SingleArray2D a = Array({v});
  EXPECT_TRUE(ScaleSixteenBitInPlace(a, {static_cast<Integer>(type), static_cast<Integer>(low),
                                         static_cast<Integer>(high), e},
                                     mn, mx));
  return a.values[0];
}

// ---------------------------------------------------------------------------
// The worked figures

struct Worked {
  int type, low, high;
  float e, mn, mx;
  float v;
  float out;       // the figure as the rules give it
  float tolerance; // 0: exact; else the figure's printed precision
};

TEST(Scale16, WorkedFigures) {
  const Worked cases[] = {
      // Data 0..32767, clips 0 and 255.
      {0, 0, 255, 1, 0, 32767, 0, 0, 0},
      {0, 0, 255, 1, 0, 32767, 1000, 1000, 0},
      {0, 0, 255, 1, 0, 32767, 32767, 32767, 0},
      {0, 0, 255, 1, 0, 32767, 1234.5f, 1234.5f, 0},
      {1, 0, 255, 1, 0, 32767, 1000, 21769.99f, 0.005f},
      {1, 0, 255, 1, 0, 32767, 32767, 32767, 0},
      {1, 0, 255, 1, 0, 32767, 0.999f, 0, 0},
      {1, 0, 255, 1, 0, 32767, 0, 0, 0},
      {4, 0, 255, 1, 0, 32767, 16384, 8192.25f, 0.005f},
      {5, 0, 255, 1, 0, 32767, 16384, 4096.25f, 0.005f},
      {3, 0, 255, 1, 0, 32767, 1000, 5724.25f, 0.005f},
      {2, 0, 255, 1, 0, 32767, 32767, 31661.81f, 0.005f},
      {3, 0, 255, 1, 0, 32767, 32767, 32767, 0},
      {4, 0, 255, 1, 0, 32767, 32767, 32767, 0},
      {6, 0, 255, 2.5f, 0, 32767, 32767, 32767, 0},
      // Brightness and contrast, low 50: L16 = 6424.9019, g = 1.
      {7, 50, 255, 1, 0, 32767, 30000, 32767, 0},
      {7, 50, 255, 1, 0, 32767, 0, 6424.9019f, 0.0001f},
      // Data 0..1000: the linear scaling keeps the values (S >= 255).
      {0, 0, 255, 1, 0, 1000, 0, 0, 0},
      {0, 0, 255, 1, 0, 1000, 1000, 1000, 0},
      {0, 0, 255, 1, 0, 1000, 437, 437, 0},
      // Data 1000..5000: v - 1000.
      {0, 0, 255, 1, 1000, 5000, 1000, 0, 0},
      {0, 0, 255, 1, 1000, 5000, 5000, 4000, 0},
      {0, 0, 255, 1, 1000, 5000, 3210, 2210, 0},
      // Data 0..100: times 2.55, so 0..255.
      {0, 0, 255, 1, 0, 100, 100, 255, 0},
      {0, 0, 255, 1, 0, 100, 0, 0, 0},
      {0, 0, 255, 1, 0, 100, 40, 102, 0.0001f},
      // A flat image: zeros.
      {0, 0, 255, 1, 500, 500, 500, 0, 0},
      {1, 0, 255, 1, 500, 500, 500, 0, 0},
      {3, 20, 200, 1, 500, 500, 500, 0, 0},
      {6, 0, 255, 10, 500, 500, 500, 0, 0},
  };
  for (const Worked& w : cases) {
    const float got = ScaleOne(w.v, w.type, w.low, w.high, w.e, w.mn, w.mx);
    const std::string name = Name(w.type, w.low, w.high, w.e, w.mn, w.mx) + " value " + std::to_string(w.v);
    if (w.tolerance == 0) {
      EXPECT_EQ(got, w.out) << name;
    } else {
      EXPECT_NEAR(got, w.out, w.tolerance) << name;
    }
    EXPECT_EQ(std::bit_cast<uint32_t>(got),
              std::bit_cast<uint32_t>(Ref16(w.v, w.type, w.low, w.high, w.e, w.mn, w.mx)))
        << name;
  }
  const auto plan = PlanScale16({7, 50, 255, 1.0f}, 0, 32767);
  ASSERT_TRUE(plan);
  EXPECT_NEAR(plan->low16, 6424.9019f, 0.0001f);
  EXPECT_EQ(plan->brightnessGain, 1.0f);
  EXPECT_EQ(plan->span, 32767.0 - static_cast<double>(plan->low16));
}

TEST(Scale16, TinyClipRangeOfTheLogarithm) {
  // Data 0..10 with clips 0 and 16: S = 0.627 data units; the logarithm
  // (S <= 1) keeps G = 1 and T = S, the others stretch onto 0..255.
  const auto log = PlanScale16({1, 0, 16, 1.0f}, 0, 10);
  ASSERT_TRUE(log);
  EXPECT_EQ(log->gain, 1.0);
  EXPECT_EQ(log->top, log->span);
  EXPECT_LT(log->span, 1.0);
  for (int type = 0; type <= 7; ++type) {
    for (float v : {0.0f, 0.3f, 0.627f, 0.7f, 1.0f, 2.0f, 5.0f, 10.0f}) {
      const float got = ScaleOne(v, type, 0, 16, 2.5f, 0, 10);
      EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(Ref16(v, type, 0, 16, 2.5f, 0, 10)))
          << Name(type, 0, 16, 2.5f, 0, 10) << " value " << v;
      if (type == 1) {
        EXPECT_LE(got, static_cast<float>(log->span));
      }
      if (type >= 2 && type <= 6) {
        EXPECT_LE(got, 255.0f);
      }
    }
  }
  const auto linear = PlanScale16({0, 0, 16, 1.0f}, 0, 10);
  ASSERT_TRUE(linear);
  EXPECT_EQ(linear->top, 255.0);
  EXPECT_EQ(linear->gain, static_cast<double>(static_cast<float>(255.0 / linear->span)));
}

// ---------------------------------------------------------------------------
// Whole arrays against the reference

struct Data {
  std::string name;
  std::vector<float> values;
  float mn, mx;
};

// Whole numbers 0..32767 with both zeros, as 16-bit data give them; the
// range as the normalisation leaves it.
Data WholeData(std::mt19937& rng, size_t n, int top) {
  Data d{"whole 0.." + std::to_string(top), std::vector<float>(n), 0, 0};
  std::uniform_int_distribution<int> dist(0, top);
  for (float& v : d.values) v = static_cast<float>(dist(rng));
  d.values[0] = 0.0f;
  d.values[1] = static_cast<float>(top);
  d.values[n / 2] = -0.0f;
  d.mn = 0;
  d.mx = static_cast<float>(top);
  return d;
}

// Fractional data spanning 0..32767, as float data are normalised.
Data FractionalData(std::mt19937& rng, size_t n) {
  Data d{"fractional", std::vector<float>(n), 0, 32767};
  std::uniform_real_distribution<float> dist(0.0f, 32767.0f);
  for (float& v : d.values) v = dist(rng);
  d.values[0] = 0;
  d.values[1] = 32767;
  // Whole values among fractions take the table where there is one.
  for (size_t i = 2; i < n; i += 97) d.values[i] = std::floor(d.values[i]);
  return d;
}

struct Settings {
  int type, low, high;
  float e;
};

std::vector<Settings> AllSettings() {
  std::vector<Settings> all;
  const int clips[][2] = {{0, 255}, {0, 16}, {239, 255}, {50, 255}, {100, 116}, {37, 201}};
  for (int type = 0; type < 8; ++type)
    for (auto& c : clips) {
      if (type == 6) {
        for (float e : {0.1f, 2.5f, 10.0f}) all.push_back({type, c[0], c[1], e});
      } else {
        all.push_back({type, c[0], c[1], 1.0f});
      }
    }
  return all;
}

void CompareWithReference(const Data& d, const std::vector<Settings>& settings) {
  for (const Settings& s : settings) {
    SingleArray2D a = Array(d.values);
    const ScaleSettings ss{static_cast<Integer>(s.type), static_cast<Integer>(s.low),
                           static_cast<Integer>(s.high), s.e};
    ASSERT_TRUE(ScaleSixteenBitInPlace(a, ss, d.mn, d.mx));
    const std::string name = d.name + " " + Name(s.type, s.low, s.high, s.e, d.mn, d.mx);
    for (size_t i = 0; i < d.values.size(); ++i) {
      const float want = Ref16(d.values[i], s.type, s.low, s.high, s.e, d.mn, d.mx);
      ASSERT_EQ(std::bit_cast<uint32_t>(a.values[i]), std::bit_cast<uint32_t>(want))
          << name << " value " << d.values[i] << " gives " << a.values[i] << " not " << want;
      ASSERT_GE(a.values[i], 0.0f);
      ASSERT_LE(a.values[i], 32767.0f);
    }
  }
}

TEST(Scale16, SmallArraysAgainstTheRules) {
  std::mt19937 rng(3);
  const auto settings = AllSettings();
  CompareWithReference(WholeData(rng, 5000, 32767), settings);
  CompareWithReference(WholeData(rng, 3000, 1000), settings);
  CompareWithReference(WholeData(rng, 3000, 100), settings);
  CompareWithReference(WholeData(rng, 3000, 10), settings);
  CompareWithReference(FractionalData(rng, 4000), settings);
  Data shifted = WholeData(rng, 3000, 4000);
  for (float& v : shifted.values) v += 1000;
  shifted.mn = 1000;
  shifted.mx = 5000;
  shifted.name = "whole 1000..5000";
  CompareWithReference(shifted, settings);
}

TEST(Scale16, LargeArraysTakeTheTableAndThePool) {
  // Large enough for the table of whole values and for the thread pool.
  std::mt19937 rng(4);
  std::vector<Settings> settings;
  for (int type = 0; type < 8; ++type) settings.push_back({type, 0, 255, 2.5f});
  settings.push_back({6, 37, 201, 0.1f});
  settings.push_back({6, 100, 116, 10.0f});
  settings.push_back({1, 0, 16, 1.0f});
  settings.push_back({2, 239, 255, 1.0f});
  CompareWithReference(WholeData(rng, 400000, 32767), settings);
  CompareWithReference(WholeData(rng, 300000, 1000), settings);
  CompareWithReference(FractionalData(rng, 300000), settings);
}

TEST(Scale16, CopyEqualsInPlace) {
  std::mt19937 rng(5);
  const Data d = FractionalData(rng, 200000);
  SingleArray2D a = Array(d.values);
  a.width = 400;
  a.height = 500;
  for (int type = 0; type < 8; ++type) {
    const ScaleSettings s{static_cast<Integer>(type), 20, 230, 2.5f};
    const auto copy = ScaleSixteenBit(a, s, d.mn, d.mx);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->width, 400);
    EXPECT_EQ(copy->height, 500);
    SingleArray2D b = a;
    ASSERT_TRUE(ScaleSixteenBitInPlace(b, s, d.mn, d.mx));
    ASSERT_EQ(copy->values.size(), b.values.size());
    for (size_t i = 0; i < b.values.size(); ++i)
      ASSERT_EQ(std::bit_cast<uint32_t>(copy->values[i]), std::bit_cast<uint32_t>(b.values[i])) << type;
    for (size_t i = 0; i < b.values.size(); i += 1001)
      ASSERT_EQ(Scale16Value(a.values[i], *PlanScale16(s, d.mn, d.mx)), b.values[i]);
  }
}

TEST(Scale16, RefusedSettingsLeaveTheData) {
  const ScaleSettings bad[] = {{8, 0, 255, 1.0f}, {-1, 0, 255, 1.0f}, {0, 0, 15, 1.0f},
                               {3, 240, 255, 1.0f}, {6, 0, 255, 0.05f}, {6, 0, 255, NAN}};
  for (const ScaleSettings& s : bad) {
    SingleArray2D a = Array({1, 2, 3, 4000});
    EXPECT_FALSE(ScaleSixteenBitInPlace(a, s, 0, 32767)) << s.type;
    EXPECT_EQ(a.values, (std::vector<float>{1, 2, 3, 4000}));
    EXPECT_FALSE(ScaleSixteenBit(a, s, 0, 32767).has_value());
    EXPECT_FALSE(PlanScale16(s, 0, 32767).has_value());
  }
  SingleArray2D empty;
  EXPECT_TRUE(ScaleSixteenBitInPlace(empty, {0, 0, 255, 1.0f}, 0, 0));
  EXPECT_TRUE(empty.values.empty());
}

TEST(Scale16, ValuesThatAreNotNumbersAndInfinities) {
  // Every result lies within 0..32767: not-a-number gives 0 (as the packing
  // would write it), infinities follow the clips.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (int type = 0; type < 8; ++type) {
    const ScaleSettings s{static_cast<Integer>(type), 10, 200, 2.5f};
    SingleArray2D a = Array({nan, inf, -inf, -5.0f, 100.0f});
    ASSERT_TRUE(ScaleSixteenBitInPlace(a, s, 0, 32767));
    EXPECT_EQ(a.values[0], 0.0f) << type;
    const auto plan = PlanScale16(s, 0, 32767);
    const float top = type == 7 ? 32767.0f : static_cast<float>(plan->top);
    EXPECT_EQ(a.values[1], top) << type;
    EXPECT_EQ(a.values[2], 0.0f) << type;
    EXPECT_EQ(a.values[3], type == 7 ? Ref16(-5.0f, 7, 10, 200, 2.5f, 0, 32767) : 0.0f) << type;
  }
  // Data outside the normalised range (never left by the normalisation)
  // still give values within 0..32767.
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> dist(-1e6f, 1e6f);
  std::vector<float> wild(300000);
  for (float& v : wild) v = dist(rng);
  for (int type = 0; type < 8; ++type) {
    SingleArray2D a = Array(wild);
    ASSERT_TRUE(ScaleSixteenBitInPlace(a, {static_cast<Integer>(type), 0, 255, 0.1f}, -1e6f, 1e6f));
    for (float v : a.values) {
      ASSERT_GE(v, 0.0f) << type;
      ASSERT_LE(v, 32767.0f) << type;
    }
  }
}

}  // namespace
