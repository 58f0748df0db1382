// Luminance scaling of full-depth data: the worked figures of the 16-bit
// forms as a table, and whole-number and fractional data of every type over
// clips and exponents against a plain reference written from the rules,
// compared bit for bit, by the vector form (where the processor has it) and
// by the plain roads.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "enhance/ops/scaling16.h"
#include "enhance/ops/scaling16_vector.h"
#include "pixels/numbers.h"
#include "pixels/single_array.h"

using namespace vt;

namespace {

// ---------------------------------------------------------------------------
// The rules, one statement each.

float RefClip(float mn, float mx, int clip) {
  // Places an 8-bit clip proportionally within the data range, in double, and narrows once at the
  // end. Clip 50 over 0..32767 gives 32767 * 50 / 255, about 6424.902. Clip 0 gives mn.
  return static_cast<float>((static_cast<double>(mx) - static_cast<double>(mn)) *
                                static_cast<double>(static_cast<float>(clip)) / 255.0 +
                            static_cast<double>(mn));
}

float Ref16(float v, int type, int low, int high, float e, float mn, float mx) {
  const float L16 = RefClip(mn, mx, low);
  const float H16 = RefClip(mn, mx, high);
  // The span is taken between the clips after they were narrowed to single precision, but the
  // subtraction is in double. Using the unrounded clips would change the last bits of the gains.
  const double S = static_cast<double>(H16) - static_cast<double>(L16);
  // Type 7 leaves before the span is used. Its slope comes from the 8-bit clips, its shift from
  // the low clip in data units, and its limits are fixed at 0 and 32767.
  if (type == 7) {
    const float g = static_cast<float>(static_cast<double>(255 - low) / static_cast<double>(high - low));
    // Product and sum are separate single-precision steps. Fusing them into one rounding could
    // change the last bit, which the comparisons would catch.
    float y = g * v;
    y = y + L16;
    if (y < 0) y = 0;
    if (y > 32767) y = 32767;
    return y;
  }
  const double ed = static_cast<double>(e);
  double G = 0, T = 0;
  // The logarithm needs a span above 1, because log(1) is 0 and would make the gain infinite, and
  // a smaller span would make it negative. The other types need a span above 0.
  const bool narrow = type == 1 ? (S > 1 && S < 255) : (S > 0 && S < 255);
  if (S >= 255) {
    // With a span of 255 or more the output keeps the size of the data and runs up to S. The gain
    // is chosen so that the curve value at S comes out near S.
    T = S;
    if (type == 0) G = 1;
    if (type == 1) G = S / std::log(S);
    // The gain uses 0.3333 but the curve below uses 0.33, so type 2 ends short of the top: a span
    // of 32767 gives about 31661.81 at the high clip.
    if (type == 2) G = S / std::pow(S, 0.3333);
    if (type == 3) G = S / std::pow(S, 0.5);
    if (type == 4) G = S / std::pow(S, 2.0);
    if (type == 5) G = S / std::pow(S, 3.0);
    if (type == 6) G = S / std::pow(S, ed);
  } else if (narrow) {
    T = 255;
    // Of the gains for narrow spans this one alone is rounded to single precision. The bit
    // comparison depends on keeping that difference.
    if (type == 0) G = static_cast<float>(255 / S);
    if (type == 1) G = 255 / std::log(S);
    if (type == 2) G = 255 / std::pow(S, 0.3333);
    if (type == 3) G = 255 / std::pow(S, 0.5);
    if (type == 4) G = 255 / std::pow(S, 2.0);
    if (type == 5) G = 255 / std::pow(S, 3.0);
    if (type == 6) G = 255 / std::pow(S, ed);
  } else {
    // Flat data arrive here with S = 0, so the upper limit is 0 and the values at that level
    // become 0. A logarithm over a span of 1 or less also lands here and is capped at that span.
    G = 1;
    T = S;
  }
  if (type == 0) {
    // The linear type subtracts the low clip in double and rounds once after the gain, whereas the
    // curves below subtract in single precision first. Sharing one subtraction would change bits.
    float y = static_cast<float>((static_cast<double>(v) - static_cast<double>(L16)) * G);
    if (y < 0) y = 0;
    if (y > static_cast<float>(T)) y = static_cast<float>(T);
    return y;
  }
  float t = v - L16;
  if (t < 0) t = 0;
  const double td = static_cast<double>(t);
  double f = 0;
  // Distances below 1 are set to 0, since their logarithm would be negative. The comparison is
  // also false for NaN, so type 1 gives 0 there.
  if (type == 1) f = t >= 1 ? std::log(td) : 0;
  if (type == 2) f = std::pow(td, 0.33);
  if (type == 3) f = std::pow(td, 0.5);
  if (type == 4) f = td * td;
  if (type == 5) f = td * td * td;
  if (type == 6) f = std::pow(td, ed);
  double y = f * G;
  // The limit is applied in double before narrowing. No lower limit is needed, because t is not
  // negative and the curve values are then not negative either.
  if (y > T) y = T;
  return static_cast<float>(y);
}

std::string Name(int type, int low, int high, float e, float mn, float mx) {
  return "type " + std::to_string(type) + " clips " + std::to_string(low) + ".." + std::to_string(high) +
         " exponent " + std::to_string(e) + " data " + std::to_string(mn) + ".." + std::to_string(mx);
}

// Lays the values out as a single row, so width equals the number of values. Tests that want a
// real shape set width and height afterwards.
SingleArray2D Array(const std::vector<float>& values) {
  SingleArray2D a;
  a.width = static_cast<Long>(values.size());
  a.height = 1;
  a.values = values;
  return a;
}

float ScaleOne(float v, int type, int low, int high, float e, float mn, float mx) {
  SingleArray2D a = Array({v});
  // The call stays inside the expectation, so a refusal is reported while the helper still returns
  // a value, in that case the one it was given.
  EXPECT_TRUE(ScaleSixteenBitInPlace(a, {static_cast<Integer>(type), static_cast<Integer>(low),
                                         static_cast<Integer>(high), e},
                                     mn, mx));
  return a.values[0];
}

// ---------------------------------------------------------------------------
// The worked figures

struct Worked {
  // Type, clips, exponent and data range describe the settings, and v is the single value scaled
  // under them.
  int type, low, high;
  float e, mn, mx;
  float v;
  float out;       // the figure as the rules give it
  float tolerance; // 0: exact; else the figure's printed precision
};

TEST(Scale16, WorkedFigures) {
  // Some figures by hand: type 3 at 1000 is sqrt(1000 * 32767) = 5724.25, type 4 at 16384 is 16384
  // squared / 32767 = 8192.25, and the data 0..100 are stretched by 255 / 100.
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
    // Comparing bits is stricter than the check above: it tells 0.0 from -0.0, and it holds cases
    // with a printed tolerance to the reference's last digit.
    EXPECT_EQ(std::bit_cast<uint32_t>(got),
              std::bit_cast<uint32_t>(Ref16(w.v, w.type, w.low, w.high, w.e, w.mn, w.mx)))
        << name;
  }
  const auto plan = PlanScale16({7, 50, 255, 1.0f}, 0, 32767);
  ASSERT_TRUE(plan);
  EXPECT_NEAR(plan->low16, 6424.9019f, 0.0001f);
  EXPECT_EQ(plan->brightnessGain, 1.0f);
  // Clip 255 falls on the top of the range, so the span is 32767 minus the low clip as stored in
  // single precision, about 26342.1.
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
    // The values lie on both sides of the span of 0.627 and of 1, where the logarithm stops giving
    // 0.
    for (float v : {0.0f, 0.3f, 0.627f, 0.7f, 1.0f, 2.0f, 5.0f, 10.0f}) {
      const float got = ScaleOne(v, type, 0, 16, 2.5f, 0, 10);
      EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(Ref16(v, type, 0, 16, 2.5f, 0, 10)))
          << Name(type, 0, 16, 2.5f, 0, 10) << " value " << v;
      if (type == 1) {
        // At value 10 the logarithm is about 2.3, far above the span, so it is the cap and not the
        // curve that sets the result.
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
  // 255 / 0.627 is about 406.4. The inner cast to single precision is part of the rule for the
  // linear gain, so the plan must hold the rounded number.
  EXPECT_EQ(linear->gain, static_cast<double>(static_cast<float>(255.0 / linear->span)));
}

// ---------------------------------------------------------------------------
// Whole arrays against the reference

struct Data {
  // The range travels with the values because the scaling takes it as an argument. The tests do
  // not derive it from the values.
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
  // Both ends of the range are forced in, so the limits are tested whatever the generator gives.
  // The arrays need at least four values, or the negative zero below would overwrite one of the
  // ends.
  d.values[0] = 0.0f;
  d.values[1] = static_cast<float>(top);
  // With a low clip of 0 on data starting at 0, the linear reference keeps this sign, since -0.0 -
  // 0.0 is -0.0 and is not below 0. The bit comparison requires the same of the tested code.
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
  // The pairs include the narrowest allowed distance at the bottom, the middle and the top of the
  // scale, where the span in data units is smallest.
  const int clips[][2] = {{0, 255}, {0, 16}, {239, 255}, {50, 255}, {100, 116}, {37, 201}};
  for (int type = 0; type < 8; ++type)
    for (auto& c : clips) {
      // Type 6 alone reads the exponent, so it gets three and the others one. That makes 6 clip
      // pairs times 10, or 60 settings.
      if (type == 6) {
        for (float e : {0.1f, 2.5f, 10.0f}) all.push_back({type, c[0], c[1], e});
      } else {
        all.push_back({type, c[0], c[1], 1.0f});
      }
    }
  return all;
}

// The assertions return from this helper alone, so after a failure the calling test goes on with
// its next data set.
void CompareWithReference(const Data& d, const std::vector<Settings>& settings) {
  for (const Settings& s : settings) {
    // Scaling overwrites the array, so each setting starts from a fresh copy of the data.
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
  // The smaller ranges reach the other gain branches. With clips 0..16, a top of 1000 leaves a
  // span of about 62.7, which is stretched to 255, and a top of 10 leaves 0.627, where the
  // logarithm keeps gain 1.
  CompareWithReference(WholeData(rng, 3000, 1000), settings);
  CompareWithReference(WholeData(rng, 3000, 100), settings);
  CompareWithReference(WholeData(rng, 3000, 10), settings);
  CompareWithReference(FractionalData(rng, 4000), settings);
  Data shifted = WholeData(rng, 3000, 4000);
  // Shifting the values and the range together tests a minimum other than zero, so code that drops
  // mn from the clips fails here. The negative zero becomes an ordinary 1000.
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
  // The exponent 2.5 has an effect for type 6 only, so one loop can serve all eight types.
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
  // 400 x 500 matches the 200000 values, and the copying form has to carry this shape over to its
  // result.
  a.width = 400;
  a.height = 500;
  for (int type = 0; type < 8; ++type) {
    const ScaleSettings s{static_cast<Integer>(type), 20, 230, 2.5f};
    const auto copy = ScaleSixteenBit(a, s, d.mn, d.mx);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->width, 400);
    EXPECT_EQ(copy->height, 500);
    // The source a stays untouched through the loop, because both forms and the single-value check
    // below start from it.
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
  // One row per kind of refusal: types on both sides of 0..7, clips 15 apart at either end of the
  // scale, an exponent below 0.1 and one that is NaN.
  const ScaleSettings bad[] = {{8, 0, 255, 1.0f}, {-1, 0, 255, 1.0f}, {0, 0, 15, 1.0f},
                               {3, 240, 255, 1.0f}, {6, 0, 255, 0.05f}, {6, 0, 255, NAN}};
  for (const ScaleSettings& s : bad) {
    SingleArray2D a = Array({1, 2, 3, 4000});
    EXPECT_FALSE(ScaleSixteenBitInPlace(a, s, 0, 32767)) << s.type;
    // A refused call must not have written anything, so the settings have to be checked before the
    // first value is changed.
    EXPECT_EQ(a.values, (std::vector<float>{1, 2, 3, 4000}));
    EXPECT_FALSE(ScaleSixteenBit(a, s, 0, 32767).has_value());
    EXPECT_FALSE(PlanScale16(s, 0, 32767).has_value());
  }
  SingleArray2D empty;
  // An empty array with usable settings is a success with nothing to do, not a refusal, even with
  // a range of 0..0.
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
    // Type 7 has the fixed limit 32767, while the other types stop at the top worked out in the
    // plan from the clip span.
    const float top = type == 7 ? 32767.0f : static_cast<float>(plan->top);
    EXPECT_EQ(a.values[1], top) << type;
    EXPECT_EQ(a.values[2], 0.0f) << type;
    // Type 7 adds the low clip, so a small negative value does not end at 0: -5 * 245 / 190 is
    // about -6.4, plus about 1285 for clip 10, gives about 1278.5.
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
    // The span is 2000000 here, so the top by the plain rules would lie far above 32767. Ref16 has
    // no such limit for types 0 to 6, which is why this part checks bounds and not the reference.
    ASSERT_TRUE(ScaleSixteenBitInPlace(a, {static_cast<Integer>(type), 0, 255, 0.1f}, -1e6f, 1e6f));
    for (float v : a.values) {
      ASSERT_GE(v, 0.0f) << type;
      ASSERT_LE(v, 32767.0f) << type;
    }
  }
}

// ---------------------------------------------------------------------------
// Every level through both roads

// Runs body once by each road this machine has: the vector form (where the
// processor has it) and the plain roads.
template <class Body>
void OnEachRoad(Body&& body) {
  // The setting is shared state outside this function, so it is remembered here and put back after
  // the loop. Leaving it switched off would change what later tests run.
  const bool vector = scale16::VectorFormOn();
  for (bool on : {true, false}) {
    if (on && !vector) continue;
    scale16::SetVectorForm(on);
    SCOPED_TRACE(on ? "vector form" : "plain roads");
    // A failed assertion in a lambda body returns from that lambda only, so the loop continues
    // with the other road and the setting is still restored.
    body();
  }
  scale16::SetVectorForm(vector);
}

// Every whole level 0..32767 of a range, every quarter level, the floats
// right next to whole levels and random fractions, all mapped onto mn..mx as
// the normalisation spreads data.
std::vector<float> LevelsOf(float mn, float mx) {
  std::vector<float> v;
  const double span = static_cast<double>(mx) - static_cast<double>(mn);
  // Maps a level of 0..32767 linearly onto the range in double and narrows once. For the range
  // 0..10, level 32767 gives 10.
  auto at = [&](double level) { return static_cast<float>(static_cast<double>(mn) + span * level / 32767.0); };
  // The whole levels come first and in order, so index k holds level k. The short-array check
  // further down takes its slice by index.
  for (int k = 0; k <= 32767; ++k) v.push_back(at(k));
  // The added 0.125 puts these between the quarter steps, at .125, .375, .625 and .875 of a level,
  // so none repeats a whole level.
  for (int k = 0; k < 4 * 32767; ++k) v.push_back(at(k / 4.0 + 0.125));
  for (int k = 1; k <= 32767; k += 7) {
    // The neighbouring floats test that a value almost equal to a whole level is not treated as
    // that level.
    v.push_back(std::nextafter(at(k), -1e30f));
    v.push_back(std::nextafter(at(k), 1e30f));
  }
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> dist(0.0, 32767.0);
  for (int k = 0; k < 60000; ++k) v.push_back(at(dist(rng)));
  return v;
}

TEST(Scale16, EveryLevelOfTheFractionalExponentsAndTheLogarithm) {
  struct Case {
    int type;
    float e;
  };
  // The logarithm, 0.33, 0.5, typed exponents, square and cube.
  const Case shapes[] = {{1, 1.0f}, {2, 1.0f}, {3, 1.0f}, {6, 0.1f}, {6, 1.7f},
                         {6, 2.5f}, {6, 10.0f}, {6, 3.0f}, {4, 1.0f}, {5, 1.0f}};
  const int clips[][2] = {{0, 255}, {20, 230}, {100, 116}, {0, 16}};
  const float ranges[][2] = {{0, 32767}, {0, 10}, {1000, 5000}};
  for (const auto& r : ranges) {
    const std::vector<float> levels = LevelsOf(r[0], r[1]);
    for (const Case& shape : shapes)
      for (const auto& c : clips) {
        const ScaleSettings s{static_cast<Integer>(shape.type), static_cast<Integer>(c[0]),
                              static_cast<Integer>(c[1]), shape.e};
        std::vector<float> want(levels.size());
        // The expected values are worked out once, outside the two roads, so both are held to the
        // same bits and the slow reference is not run twice.
        for (size_t i = 0; i < levels.size(); ++i)
          want[i] = Ref16(levels[i], shape.type, c[0], c[1], shape.e, r[0], r[1]);
        const std::string name = Name(shape.type, c[0], c[1], shape.e, r[0], r[1]);
        OnEachRoad([&] {
          SingleArray2D a = Array(levels);
          ASSERT_TRUE(ScaleSixteenBitInPlace(a, s, r[0], r[1]));
          for (size_t i = 0; i < levels.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(a.values[i]), std::bit_cast<uint32_t>(want[i]))
                << name << " value " << levels[i] << " gives " << a.values[i] << " not " << want[i];
          // A short array takes no table; the same bits.
          std::vector<float> part(levels.begin() + 30000, levels.begin() + 40000);
          // The slice covers indices 30000 to 39999: 2768 whole levels followed by 7232 fractional
          // ones. The result must not depend on the length of the array a value sits in.
          std::vector<float> out(part.size());
          ScaleSixteenBitValues(part.data(), out.data(), part.size(), *PlanScale16(s, r[0], r[1]));
          for (size_t i = 0; i < part.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(out[i]), std::bit_cast<uint32_t>(want[30000 + i]))
                << name << " short, value " << part[i];
        });
      }
  }
}

TEST(Scale16, EveryFloatOfAStretch) {
  // Every single-precision value from 1000 to 1002 (32768 of them) and
  // from 1 to 1.004: fractions as float data give them.
  std::vector<float> values;
  // Stepping with nextafter visits neighbouring floats without gaps. Between 1000 and 1002 they
  // are 1/16384 apart, which gives the 32768 values.
  for (float v = 1000.0f; v < 1002.0f; v = std::nextafter(v, 2000.0f)) values.push_back(v);
  for (float v = 1.0f; v < 1.004f; v = std::nextafter(v, 2.0f)) values.push_back(v);
  // Guards against a loop that ends early and leaves little to compare. The second stretch adds
  // about 33500 values, so roughly 66300 are expected.
  ASSERT_GT(values.size(), 65000u);
  const ScaleSettings settings[] = {{1, 0, 255, 1.0f}, {2, 0, 255, 1.0f}, {3, 0, 255, 1.0f},
                                    {6, 0, 255, 1.7f}, {6, 0, 255, 0.1f}, {1, 0, 16, 1.0f}};
  for (const ScaleSettings& s : settings) {
    std::vector<float> want(values.size());
    for (size_t i = 0; i < values.size(); ++i)
      want[i] = Ref16(values[i], s.type, s.lowClip, s.highClip, s.exponent, 0, 32767);
    OnEachRoad([&] {
      SingleArray2D a = Array(values);
      ASSERT_TRUE(ScaleSixteenBitInPlace(a, s, 0, 32767));
      for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(a.values[i]), std::bit_cast<uint32_t>(want[i]))
            << Name(s.type, s.lowClip, s.highClip, s.exponent, 0, 32767) << " value " << values[i];
    });
  }
}

TEST(Scale16, UnusualValuesInEveryLane) {
  // Zeros of both signs, values just above the low clip, tiny and huge
  // differences, not-a-number and infinities, at every position of a run
  // of eight and among ordinary values.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float unusual[] = {0.0f, -0.0f, nan, inf, -inf, 1e-42f, 1e-30f, 1e-12f, 0.999f, 1.0f,
                           1.0000001f, 2.0f, 2e6f, 3e38f, -5.0f, 32767.0f, 32766.5f};
  std::vector<float> values;
  // For each unusual value this builds eight runs of eight, with the value one place further along
  // each time and ordinary numbers in the other seven. An effect that spills into neighbouring
  // positions shows up there.
  for (float u : unusual)
    for (int lane = 0; lane < 8; ++lane)
      for (int j = 0; j < 8; ++j) values.push_back(j == lane ? u : 100.25f + static_cast<float>(j));
  const float ranges[][2] = {{0, 32767}, {0, 10}};
  for (const auto& r : ranges)
    for (int type = 1; type <= 6; ++type)
      for (float e : {3.0f, 0.5f, 10.0f})
        for (int low : {0, 20}) {
          // Types other than 6 ignore the exponent, so they run once with 3.0 and skip the
          // repeats.
          if (type != 6 && e != 3.0f) continue;
          const ScaleSettings s{static_cast<Integer>(type), static_cast<Integer>(low), 255, e};
          OnEachRoad([&] {
            SingleArray2D a = Array(values);
            ASSERT_TRUE(ScaleSixteenBitInPlace(a, s, r[0], r[1]));
            for (size_t i = 0; i < values.size(); ++i) {
              // The expected value comes from the single-value form and not from Ref16, because
              // the reference has no rule of its own for NaN.
              const float want = Scale16Value(values[i], *PlanScale16(s, r[0], r[1]));
              ASSERT_EQ(std::bit_cast<uint32_t>(a.values[i]), std::bit_cast<uint32_t>(want))
                  << Name(type, low, 255, e, r[0], r[1]) << " value " << values[i] << " at " << i;
              // For ordinary values inside 0..32767 the single-value form is itself held to the
              // reference, so the two cannot agree on a wrong result. Negative zero passes this
              // condition too.
              if (std::isfinite(values[i]) && values[i] >= 0 && values[i] <= 32767) {
                ASSERT_EQ(std::bit_cast<uint32_t>(want),
                          std::bit_cast<uint32_t>(Ref16(values[i], type, low, 255, e, r[0], r[1])))
                    << Name(type, low, 255, e, r[0], r[1]) << " value " << values[i];
              }
            }
          });
        }
}

// Counts the values the vector form hands to the plain form.
std::atomic<int64_t> plainCalls{0};
// Gives the same result as the plain form and adds one to the counter, so passing it in does not
// alter the output. The counter has to be reset before each measured run.
Single CountedPlain(Single v, const Scale16Plan& p) {
  plainCalls.fetch_add(1);
  return Scale16Value(v, p);
}

TEST(Scale16, TheVectorFormSettlesAlmostEveryValueAndHandsOnTheRest) {
  // Without the vector form there is nothing to count, so the test is skipped and not passed.
  if (!scale16::VectorFormOn()) GTEST_SKIP() << "no vector form on this processor";
  std::mt19937 rng(12);
  std::uniform_real_distribution<float> dist(0.0f, 32767.0f);
  std::vector<float> values(1 << 20);
  for (float& v : values) v = dist(rng);
  for (int type = 1; type <= 6; ++type) {
    const ScaleSettings s{static_cast<Integer>(type), 20, 230, 1.7f};
    const Scale16Plan plan = *PlanScale16(s, 0, 32767);
    std::vector<float> out(values.size());
    plainCalls = 0;
    // The range function is called directly, so that the counting function can be passed in as the
    // plain form.
    scale16::VectorShapedRange(values.data(), out.data(), static_cast<int64_t>(values.size()), plan, nullptr,
                               &CountedPlain);
    const int64_t handed = plainCalls.load();
    for (size_t i = 0; i < values.size(); ++i)
      ASSERT_EQ(std::bit_cast<uint32_t>(out[i]),
                std::bit_cast<uint32_t>(Ref16(values[i], type, 20, 230, 1.7f, 0, 32767)))
          << type << " value " << values[i];
    // Square and cube are exact products; the others hand on the values
    // whose bracket straddles a rounding boundary: some, and few.
    if (type == 4 || type == 5) {
      EXPECT_EQ(handed, 0) << type;
    } else {
      // At least one value must be handed on, which shows that the handover was really exercised
      // and that its results were among those compared above.
      EXPECT_GT(handed, 0) << type;
      // The bound is half a percent: with 1048576 values, fewer than 5242 may go to the plain
      // form. More would still be correct but would lose the speed the vector form is there for.
      EXPECT_LT(handed, static_cast<int64_t>(values.size() / 200)) << type;
    }
  }
}

}  // namespace
