// Luminance scaling of 8-bit images: every level of every type over a table
// of clips and exponents against a plain reference written from the rules,
// the worked figures, refusals of unusable settings, the scaling map's
// points, the limit sliders' push-back, the preview fitting, mapping blocks
// through a table and counting levels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "enhance/ops/clip_limits.h"
#include "enhance/ops/level_map.h"
#include "enhance/ops/preview_fit.h"
#include "enhance/ops/scaling.h"
#include "pixels/numbers.h"

using namespace vt;

namespace {

// ---------------------------------------------------------------------------
// Plain references, one statement per rule.

double RefGain(int type, int low, int high, float exponent) {
  // Callers here keep the clips at least 16 apart, so r is 16 or more and neither the divisions
  // nor the logarithm can meet a zero.
  const int r = high - low;
  switch (type) {
    case 0: return 255.0 / r;
    case 1: return 255.0 / std::log(r + 1.0);
    // The gain uses 0.3333 while RefScale raises the level to 0.333. The small mismatch belongs to
    // the rule: at clips 0..255 the top level gives 254.58 and reaches 255 by rounding alone.
    // Making the constants equal would change the figures compared.
    case 2: return 255.0 / std::pow(static_cast<double>(r), 0.3333);
    case 3: return 255.0 / std::pow(static_cast<double>(r), 0.5);
    case 4: return 255.0 / std::pow(static_cast<double>(r), 2.0);
    case 5: return 255.0 / std::pow(static_cast<double>(r), 3.0);
    case 6: return 255.0 / std::pow(static_cast<double>(r), static_cast<double>(exponent));
    // Type 7 takes its slope from the headroom above the low clip. With clips 50..255 it is 205 /
    // 205 = 1, so the levels are shifted and not stretched.
    case 7: return (255.0 - low) / r;
  }
  // Reached only for a type outside 0..7, which the tests do not pass in.
  return 0;
}

int RefScale(int p, int type, int low, int high, float exponent) {
  const double g = RefGain(type, low, high, exponent);
  float x = static_cast<float>(p) - static_cast<float>(low);
  // Levels below the low clip become 0 before the curve is applied, which also keeps the logarithm
  // and the fractional powers away from negative input. Type 7 ignores x and works from p itself.
  if (x < 0) x = 0;
  float y = 0;
  // The product is formed in double and narrowed once. For clips 0..28 and level 14 it is exactly
  // 127.5, which rounds to 128; a gain held in single precision would land just below and give
  // 127.
  if (type == 0) y = static_cast<float>(x * g);
  if (type == 1) {
    // Adding 1 puts the low clip at log(1) = 0 and the high clip at log(r + 1), the same term the
    // gain divides by, so the curve ends at 255.
    float t = x + 1.0f;
    y = static_cast<float>(std::log(static_cast<double>(t)) * g);
  }
  if (type == 2) y = static_cast<float>(std::pow(static_cast<double>(x), 0.333) * g);
  if (type == 3) y = static_cast<float>(std::pow(static_cast<double>(x), 0.5) * g);
  if (type == 4) y = static_cast<float>(std::pow(static_cast<double>(x), 2.0) * g);
  if (type == 5) y = static_cast<float>(std::pow(static_cast<double>(x), 3.0) * g);
  if (type == 6) y = static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(exponent)) * g);
  // The level is scaled first and the low clip added afterwards. With clips 50..255, level 100
  // gives 150 and level 255 gives 305, which the limit below brings back to 255.
  if (type == 7) y = static_cast<float>(static_cast<double>(static_cast<float>(p)) * g + low);
  // Limiting comes before rounding, so the integer returned fits in a byte whatever the curve
  // gives above the high clip.
  if (y > 255) {
    y = 255;
  } else if (y < 0) {
    y = 0;
  }
  // Ties go to the even neighbour: 127.5 becomes 128, while 126.5 would become 126. Ordinary
  // rounding up would differ on the second kind.
  return static_cast<int>(RoundHalfEven(y));
}

// The scaling map as the plot rules draw it.
PlotPath RefMap(int type, int low, int high, float exponent) {
  PlotPath p;
  const float L = static_cast<float>(low), H = static_cast<float>(high);
  if (type == 0) {
    p.points = {{L, 0}, {H, 255}};
    return p;
  }
  // Type 7 adds a vertical step from (L, 0) to (L, L) before its sloping line, so it has three
  // points where the linear map has two.
  if (type == 7) {
    p.markStart = true;
    p.points = {{L, 0}, {L, L}, {H, 255}};
    return p;
  }
  // Indexed by type. The first two entries are fillers, since types 0 and 1 do not read them. Gain
  // and curve share the same power here, so type 2 ends at 255 on the map, unlike the 254.58 of
  // the level table.
  const double powers[] = {0, 0, 0.333, 0.5, 2.0, 3.0, static_cast<double>(exponent)};
  const int r = high - low;
  float n;
  if (type == 1) {
    // The map divides by log(r), not log(r + 1) as the level table does, because its curve adds a
    // tiny offset and not 1 to the distance from the low clip.
    n = static_cast<float>(255.0 / std::log(static_cast<double>(r)));
  } else {
    n = static_cast<float>(255.0 / std::pow(static_cast<double>(r), powers[type]));
  }
  p.markStart = true;
  // This extra point on the axis comes before the curve, which then has one point per level with
  // both clips included. The path therefore holds r + 2 points.
  p.points.push_back({L, 0});
  for (int v = low; v <= high; ++v) {
    float x = static_cast<float>(v);
    float u = x - L;
    float y;
    if (type == 1) {
      // The offset keeps the logarithm finite at the low clip, where u is 0. The sum is narrowed
      // to single precision before the logarithm, and the exact comparison of points depends on
      // that step.
      float w = static_cast<float>(u + 0.00001);
      y = static_cast<float>(std::log(static_cast<double>(w)) * n);
    } else {
      y = static_cast<float>(std::pow(static_cast<double>(u), powers[type]) * n);
    }
    p.points.push_back({x, y});
  }
  return p;
}

// A pair of 8-bit clip levels, both inclusive. Pairs meant to be accepted have high at least 16
// above low.
struct Clips {
  int low, high;
};
// 16 apart at both ends, the low clip at its highest (239 and 255), the
// full range and a few in between.
// (0, 28) and (0, 112) have a level whose product is exactly 127.5 in double
// and just below it in single precision.
const Clips kClips[] = {{0, 255}, {0, 16},  {100, 116}, {239, 255}, {50, 255}, {37, 200},
                        {1, 254}, {128, 144}, {0, 17},  {200, 230}, {0, 28},   {0, 112}};
const float kExponents[] = {0.1f, 2.5f, 10.0f, 1.0f, 0.5f, 3.3f};

std::string Name(int type, Clips c, float e) {
  return "type " + std::to_string(type) + " clips " + std::to_string(c.low) + ".." +
         std::to_string(c.high) + " exponent " + std::to_string(e);
}

// ---------------------------------------------------------------------------

TEST(ScaleTable, EveryLevelOfEveryTypeMatchesTheRules) {
  // Table and single-pixel form are both held to the same reference, so a change to one that
  // misses the other fails here.
  for (int type = 0; type < kScaleTypeCount; ++type) {
    for (Clips c : kClips) {
      for (float e : kExponents) {
        ScaleSettings s{static_cast<Integer>(type), static_cast<Integer>(c.low),
                        static_cast<Integer>(c.high), e};
        const auto table = ScaleTable(s);
        ASSERT_TRUE(table.has_value()) << Name(type, c, e);
        const auto gain = ScaleGain(s);
        ASSERT_TRUE(gain.has_value());
        // The gain is compared as an exact double, without tolerance, so a different order of
        // operations can fail even when the rounded levels still agree.
        EXPECT_EQ(*gain, RefGain(type, c.low, c.high, e)) << Name(type, c, e);
        for (int p = 0; p < 256; ++p) {
          const int want = RefScale(p, type, c.low, c.high, e);
          ASSERT_EQ((*table)[p], want) << Name(type, c, e) << " level " << p;
          ASSERT_EQ(ScalePixel(static_cast<uint8_t>(p), s, *gain), want) << Name(type, c, e);
        }
      }
    }
  }
}

TEST(ScaleTable, EveryPairOfClips) {
  // Every pair the sliders can leave: all of them for the types without an
  // exponent's cost, every third for the powers.
  for (int low = 0; low <= 239; ++low) {
    // High starts 16 above low, the smallest distance accepted, and low stops at 239 because 239 +
    // 16 = 255.
    for (int high = low + 16; high <= 255; ++high) {
      for (int type = 0; type < kScaleTypeCount; ++type) {
        const bool cheap = type == 0 || type == 1 || type == 7;
        // For a fixed low clip this keeps one high clip in three, and the kept ones shift as low
        // changes. With low 0 the first pair tested is 0..18, with low 1 it is 1..17.
        if (!cheap && (low + high) % 3 != 0) continue;
        const auto t = ScaleTable({static_cast<Integer>(type), static_cast<Integer>(low),
                                   static_cast<Integer>(high), 2.5f});
        ASSERT_TRUE(t);
        for (int p = 0; p < 256; ++p)
          ASSERT_EQ((*t)[p], RefScale(p, type, low, high, 2.5f)) << Name(type, {low, high}, 2.5f) << " level " << p;
      }
    }
  }
}

TEST(ScaleTable, ClipLevelsOfTypesZeroToSix) {
  // Every level at or below the low clip gives 0, the high clip gives 255,
  // levels above it stay at 255.
  for (int type = 0; type <= 6; ++type) {
    for (Clips c : kClips) {
      for (float e : kExponents) {
        const auto t = ScaleTable({static_cast<Integer>(type), static_cast<Integer>(c.low),
                                   static_cast<Integer>(c.high), e});
        ASSERT_TRUE(t);
        // Zero follows from the clamped distance: log(0 + 1) is 0, and 0 raised to a positive
        // power is 0.
        for (int p = 0; p <= c.low; ++p) EXPECT_EQ((*t)[p], 0) << Name(type, c, e);
        // At the high clip itself type 2 falls slightly short of 255 and relies on rounding, so
        // truncating would break this line.
        for (int p = c.high; p < 256; ++p) EXPECT_EQ((*t)[p], 255) << Name(type, c, e) << " " << p;
      }
    }
  }
}

// Clips, input level and expected output level. The exponent is not part of a case, since none of
// them uses type 6.
struct Worked {
  int type, low, high, level, out;
};

TEST(ScaleTable, WorkedFigures) {
  // The logarithmic 32 comes from 255 * log(2) / log(256) = 255 / 8 = 31.875. For the linear case
  // the gain is 255 / 16 = 15.9375, and level 108 lies 8 above the low clip.
  const Worked cases[] = {
      {0, 100, 116, 108, 128},  // 127.5 before rounding, half to even
      {0, 100, 116, 100, 0},    {0, 100, 116, 99, 0},    {0, 100, 116, 116, 255},
      {0, 100, 116, 200, 255},  {1, 0, 255, 0, 0},       {1, 0, 255, 1, 32},  // 31.875
      {7, 50, 255, 0, 50},      {7, 50, 255, 100, 150},  {7, 50, 255, 205, 255},
      {7, 50, 255, 255, 255},   {2, 0, 255, 255, 255},  // 254.58 before rounding
  };
  for (const Worked& w : cases) {
    const auto t = ScaleTable({static_cast<Integer>(w.type), static_cast<Integer>(w.low),
                               static_cast<Integer>(w.high), 1.0f});
    ASSERT_TRUE(t);
    EXPECT_EQ((*t)[w.level], w.out) << w.type << " " << w.low << ".." << w.high << " level " << w.level;
  }
  // Linear over the full range is the identity.
  const auto identity = ScaleTable({0, 0, 255, 1.0f});
  ASSERT_TRUE(identity);
  EXPECT_EQ(*identity, IdentityTable());
  // The exact product before rounding of the worked half.
  const auto g = ScaleGain({0, 100, 116, 1.0f});
  ASSERT_TRUE(g);
  // 8 * 15.9375 is exactly representable, so equality is justified here. It proves that the 128
  // above comes from a true tie and not from a product a little over one half.
  EXPECT_EQ(static_cast<float>(8 * *g), 127.5f);
}

TEST(ScaleTable, UnusableSettingsAreRefused) {
  struct Bad {
    ScaleSettings s;
    ScaleProblem why;
  };
  // Several rows sit just past a limit: 0..15 is one short of the smallest distance, and 0.09 lies
  // just under 0.1. NaN compares false with both ends, so a check written as two rejecting
  // comparisons would let it through.
  const Bad cases[] = {
      {{-1, 0, 255, 1.0f}, ScaleProblem::UnknownType},
      {{8, 0, 255, 1.0f}, ScaleProblem::UnknownType},
      {{0, 0, 15, 1.0f}, ScaleProblem::LimitsOutOfOrder},
      {{0, 100, 100, 1.0f}, ScaleProblem::LimitsOutOfOrder},
      {{0, 200, 100, 1.0f}, ScaleProblem::LimitsOutOfOrder},
      {{1, -1, 200, 1.0f}, ScaleProblem::LimitsOutOfOrder},
      {{7, 10, 256, 1.0f}, ScaleProblem::LimitsOutOfOrder},
      {{6, 0, 255, 0.09f}, ScaleProblem::ExponentOutOfRange},
      {{6, 0, 255, 10.5f}, ScaleProblem::ExponentOutOfRange},
      {{6, 0, 255, 0.0f}, ScaleProblem::ExponentOutOfRange},
      {{6, 0, 255, -2.0f}, ScaleProblem::ExponentOutOfRange},
      {{6, 0, 255, NAN}, ScaleProblem::ExponentOutOfRange},
      {{6, 0, 255, INFINITY}, ScaleProblem::ExponentOutOfRange},
  };
  for (const Bad& b : cases) {
    // The check returns the problem, so an empty result means the settings are usable. The
    // EXPECT_FALSE lines at the end of this test therefore state acceptance.
    const auto why = CheckScaleSettings(b.s);
    ASSERT_TRUE(why.has_value()) << b.s.type << " " << b.s.lowClip << " " << b.s.highClip;
    EXPECT_EQ(*why, b.why);
    EXPECT_FALSE(ScaleTable(b.s).has_value());
    EXPECT_FALSE(ScaleGain(b.s).has_value());
    EXPECT_TRUE(ScaleMapPath(b.s).points.empty());
    // A usable gain of 1.0 is passed on purpose, so the 0 has to come from refusing the settings
    // and not from a zero gain.
    for (int p : {0, 1, 128, 255}) EXPECT_EQ(ScalePixel(static_cast<uint8_t>(p), b.s, 1.0), 0);
  }
  // The exponent matters to type 6 only, and its ends are accepted.
  EXPECT_FALSE(CheckScaleSettings({0, 0, 255, NAN}));
  EXPECT_FALSE(CheckScaleSettings({5, 0, 255, 0.0f}));
  EXPECT_FALSE(CheckScaleSettings({6, 0, 255, 0.1f}));
  EXPECT_FALSE(CheckScaleSettings({6, 0, 255, 10.0f}));
  // The highest low clip that still leaves a distance of 16 below 255.
  EXPECT_FALSE(CheckScaleSettings({6, 239, 255, 1.0f}));
}

TEST(ScaleCaptions, ListAndLowLabel) {
  // A caption's index is the type number used in the settings, so reordering the list would change
  // which curve a choice selects.
  EXPECT_EQ(kScaleTypeCaptions[0], "Linear Scale");
  EXPECT_EQ(kScaleTypeCaptions[1], "Logarithmic Scale");
  EXPECT_EQ(kScaleTypeCaptions[2], "Scale Exponent = 0.33");
  EXPECT_EQ(kScaleTypeCaptions[3], "Scale Exponent = 0.50");
  EXPECT_EQ(kScaleTypeCaptions[4], "Scale Exponent = 2.00");
  EXPECT_EQ(kScaleTypeCaptions[5], "Scale Exponent = 3.00");
  EXPECT_EQ(kScaleTypeCaptions[6], "Select Exponent...");
  EXPECT_EQ(kScaleTypeCaptions[7], "Brightness and Contrast");
  for (Integer t = 0; t < kScaleTypeCount; ++t)
    EXPECT_EQ(LowClipLabel(t), t == 7 ? "Brightness" : "Low Clip") << t;
}

// ---------------------------------------------------------------------------
// The scaling map

TEST(ScaleMapPath, EveryTypeMatchesThePlotRules) {
  for (int type = 0; type < kScaleTypeCount; ++type) {
    for (Clips c : kClips) {
      for (float e : kExponents) {
        const PlotPath got = ScaleMapPath({static_cast<Integer>(type), static_cast<Integer>(c.low),
                                           static_cast<Integer>(c.high), e});
        const PlotPath want = RefMap(type, c.low, c.high, e);
        EXPECT_EQ(got.markStart, want.markStart) << Name(type, c, e);
        // The sizes must agree before the loop, because it indexes both point lists by the length
        // of the expected one.
        ASSERT_EQ(got.points.size(), want.points.size()) << Name(type, c, e);
        for (size_t i = 0; i < want.points.size(); ++i) {
          // Coordinates are compared exactly, so the map must narrow to single precision at the
          // same steps as RefMap.
          ASSERT_EQ(got.points[i].x, want.points[i].x) << Name(type, c, e) << " point " << i;
          ASSERT_EQ(got.points[i].y, want.points[i].y) << Name(type, c, e) << " point " << i;
        }
      }
    }
  }
}

TEST(ScaleMapPath, ShapeOfTheMap) {
  // Types 1 to 6 run from a point at (L, 0) through x = L..H and reach 255
  // at the high clip; the logarithmic map's first line point lies far below
  // the plot.
  for (int type = 1; type <= 6; ++type) {
    const PlotPath p = ScaleMapPath({static_cast<Integer>(type), 40, 200, 2.5f});
    ASSERT_EQ(p.points.size(), 2u + 160u);
    EXPECT_TRUE(p.markStart);
    EXPECT_EQ(p.points.front(), (PlotPoint{40, 0}));
    EXPECT_EQ(p.points[1].x, 40.0f);
    EXPECT_EQ(p.points.back().x, 200.0f);
    // A tolerance is needed because the gain is narrowed to single precision, and because the
    // logarithm carries its small offset even at the high clip.
    EXPECT_NEAR(p.points.back().y, 255.0f, 1e-3f) << type;
    if (type == 1) {
      // With clips 40..200 the gain is 255 / log(160), about 50.2, and log(0.00001) is about
      // -11.5, which puts this point near -578.
      EXPECT_LT(p.points[1].y, -500.0f);
    } else {
      EXPECT_EQ(p.points[1].y, 0.0f);
    }
  }
}

// ---------------------------------------------------------------------------
// The limit sliders

TEST(LimitSliders, PushBack) {
  // The field high tells which slider moves, slider is the position asked for, and other is the
  // limit that stays. Level and pushed are what the move must give back.
  struct Case {
    bool high;
    int slider;
    int other;
    int level;
    bool pushed;
  };
  // Positions beyond the scale are held to it as well: a high slider at 300 ends at 255, and a low
  // slider at 400 with the high limit at 200 ends at 200 - 16 = 184.
  const Case cases[] = {
      {true, 50, 40, 56, true},      // the worked case of the scaling window
      {false, 250, 255, 239, true},  // the worked case of the mask
      {true, 56, 40, 56, false},     {true, 55, 40, 56, true},      {true, 255, 0, 255, false},
      {true, 16, 0, 16, false},      {true, 0, 0, 16, true},        {true, 300, 0, 255, true},
      {true, -4, 10, 26, true},      {false, 0, 255, 0, false},     {false, 239, 255, 239, false},
      {false, 240, 255, 239, true},  {false, 100, 116, 100, false}, {false, 101, 116, 100, true},
      {false, -3, 200, 0, true},     {false, 400, 200, 184, true},
  };
  for (const Case& c : cases) {
    const LimitMove m = c.high ? MoveHighLimit(c.slider, static_cast<Integer>(c.other))
                               : MoveLowLimit(c.slider, static_cast<Integer>(c.other));
    EXPECT_EQ(m.level, c.level) << (c.high ? "high " : "low ") << c.slider << " other " << c.other;
    EXPECT_EQ(m.pushedBack, c.pushed) << c.slider << " " << c.other;
  }
}

TEST(LimitSliders, EveryMoveKeepsTheGap) {
  for (int other = 0; other <= 239; ++other) {
    for (int s = 0; s <= 255; ++s) {
      const LimitMove h = MoveHighLimit(s, static_cast<Integer>(other));
      ASSERT_TRUE(LimitsInOrder(other, h.level)) << s << " " << other;
      // The flag must be set exactly when the level differs from the position asked for, so a
      // caller can rely on it to know that the slider has to be moved back.
      ASSERT_EQ(h.pushedBack, h.level != s);
      // The same counter serves as the high limit here, shifted by 16 so that it runs over 16..255
      // and leaves room for a low limit.
      const LimitMove l = MoveLowLimit(s, static_cast<Integer>(other + 16));
      ASSERT_TRUE(LimitsInOrder(l.level, other + 16)) << s << " " << other;
      ASSERT_EQ(l.pushedBack, l.level != s);
    }
  }
}

// ---------------------------------------------------------------------------
// Preview fitting

// The rule as written: Int of the division or product in double.
PreviewFit RefFit(int64_t w, int64_t h) {
  // A height of zero gets ratio 1 in place of a division by zero. The ratio is single precision,
  // which decides some sizes: 640 / 480 becomes slightly more than 4/3, so 320 divided by it is
  // just under 240 and floors to 239.
  const float ratio = h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
  PreviewFit f{false, w, h};
  if (ratio >= 1.3333f) {
    // Wide images are judged by width alone and the others by height alone. A 300 x 200 image has
    // ratio 1.5 but is narrower than 320, so it keeps its size.
    if (w >= 320) f = {true, 320, static_cast<int64_t>(std::floor(320 / static_cast<double>(ratio)))};
  } else if (h >= 240) {
    f = {true, static_cast<int64_t>(std::floor(static_cast<double>(ratio) * 240)), 240};
  }
  // Flooring can reach 0 for extreme shapes: 32767 x 1 gives a height of 320 / 32767, about 0.01,
  // which is raised to 1.
  if (f.stretch && f.width < 1) f.width = 1;
  if (f.stretch && f.height < 1) f.height = 1;
  return f;
}

TEST(FitPreview, WorkedSizes) {
  struct Case {
    int64_t w, h;
    bool stretch;
    int64_t fw, fh;
  };
  const Case cases[] = {
      {640, 480, true, 320, 239},  {480, 640, true, 180, 240},  {512, 512, true, 240, 240},
      {1000, 100, true, 320, 32},  {300, 200, false, 300, 200}, {32767, 1, true, 320, 1},
  };
  for (const Case& c : cases) {
    const PreviewFit f = FitPreview(c.w, c.h);
    EXPECT_EQ(f.stretch, c.stretch) << c.w << " x " << c.h;
    EXPECT_EQ(f.width, c.fw) << c.w << " x " << c.h;
    EXPECT_EQ(f.height, c.fh) << c.w << " x " << c.h;
  }
}

TEST(FitPreview, SizesAgainstTheRule) {
  // The sides lie on and next to the 240 and 320 thresholds, with zeros to reach the replacement
  // ratio and the minimum of one pixel.
  const int64_t sides[] = {0, 1, 2, 3, 100, 239, 240, 241, 319, 320, 321, 480, 640, 1000, 4097, 32767};
  for (int64_t w : sides) {
    for (int64_t h : sides) {
      const PreviewFit want = RefFit(w, h);
      const PreviewFit got = FitPreview(w, h);
      EXPECT_EQ(got.stretch, want.stretch) << w << " x " << h;
      EXPECT_EQ(got.width, want.width) << w << " x " << h;
      EXPECT_EQ(got.height, want.height) << w << " x " << h;
      if (got.stretch) {
        EXPECT_GE(got.width, 1);
        EXPECT_GE(got.height, 1);
        EXPECT_LE(got.width, 320);
        EXPECT_LE(got.height, 240);
      }
    }
  }
  // A tall sliver keeps one column.
  const PreviewFit sliver = FitPreview(1, 32767);
  EXPECT_TRUE(sliver.stretch);
  EXPECT_EQ(sliver.width, 1);
  EXPECT_EQ(sliver.height, 240);
  // A ratio that is not a number (the reader never sets one) still gives a
  // box of at least one pixel.
  const PreviewFit odd = FitPreview(500, 500, NAN);
  // The third argument supplies the ratio. NaN fails the wide comparison, so the tall branch
  // applies, and its width must be settled without converting NaN to an integer, which is
  // undefined in C++.
  EXPECT_TRUE(odd.stretch);
  EXPECT_EQ(odd.width, 1);
  EXPECT_EQ(odd.height, 240);
}

// ---------------------------------------------------------------------------
// Mapping blocks and counting levels

PixelBlock RandomBlock(std::mt19937& rng, int w, int h, int extra) {
  PixelBlock b;
  b.width = w;
  b.height = h;
  b.stride = RowStrideOf(w);
  // The extra bytes form a tail after the last row that belongs to no row.
  b.bytes.resize(static_cast<size_t>(h) * b.stride + extra);
  std::uniform_int_distribution<int> byte(0, 255);
  // Padding and tail get random values too, so code that wrongly counts them, or fails to map
  // them, shows up.
  for (auto& v : b.bytes) v = static_cast<uint8_t>(byte(rng));
  return b;
}

LevelTable RandomTable(std::mt19937& rng) {
  LevelTable t{};
  std::uniform_int_distribution<int> byte(0, 255);
  // The entries have no order or pattern, so an index slip is unlikely to go unnoticed as it could
  // with a smooth scaling curve.
  for (auto& v : t) v = static_cast<uint8_t>(byte(rng));
  return t;
}

TEST(MapLevels, EveryByteIncludingPaddingAndTail) {
  std::mt19937 rng(7);
  struct Size {
    int w, h, extra;
  };
  // Small ones stay on one thread; the last ones are split over the pool.
  const Size sizes[] = {{1, 1, 0},   {3, 5, 0},      {5, 3, 7},      {17, 9, 3},
                        {640, 3, 1}, {1001, 777, 5}, {2049, 513, 13}};
  for (const Size& s : sizes) {
    const PixelBlock src = RandomBlock(rng, s.w, s.h, s.extra);
    const LevelTable t = RandomTable(rng);
    const PixelBlock out = MapLevels(src, t);
    EXPECT_EQ(out.width, src.width);
    EXPECT_EQ(out.height, src.height);
    EXPECT_EQ(out.stride, src.stride);
    ASSERT_EQ(out.bytes.size(), src.bytes.size());
    for (size_t i = 0; i < src.bytes.size(); ++i)
      ASSERT_EQ(out.bytes[i], t[src.bytes[i]]) << s.w << " x " << s.h << " byte " << i;
    // The in-place form works on a copy, since src is still needed unchanged and both forms must
    // give the same bytes.
    PixelBlock inPlace = src;
    MapLevelsInPlace(inPlace, t);
    EXPECT_EQ(inPlace.bytes, out.bytes);
  }
  PixelBlock empty;
  EXPECT_TRUE(MapLevels(empty, IdentityTable()).bytes.empty());
}

TEST(MapLevels, ScalingAndPaddingOfAnOddWidth) {
  // Width 5: three zero padding bytes per row are mapped like pixels.
  PixelBlock b;
  b.width = 5;
  b.height = 2;
  b.stride = 8;
  b.bytes = {10, 20, 30, 40, 50, 0, 0, 0, 60, 70, 80, 90, 100, 0, 0, 0};
  const auto t = ScaleTable({7, 50, 255, 1.0f});
  ASSERT_TRUE(t);
  const PixelBlock out = MapLevels(b, *t);
  for (size_t i = 0; i < b.bytes.size(); ++i)
    EXPECT_EQ(out.bytes[i], RefScale(b.bytes[i], 7, 50, 255, 1.0f)) << i;
  EXPECT_EQ(out.bytes[5], 50);  // padding 0 became the brightness
}

LevelCounts RefCount(const PixelBlock& b) {
  LevelCounts c{};
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      // Rows are found by stride and not by width, and a pixel whose index lies past the end of
      // the bytes is skipped, which defines the count for a short block.
      const size_t i = static_cast<size_t>(y) * b.stride + x;
      if (i < b.bytes.size()) ++c[b.bytes[i]];
    }
  return c;
}

TEST(CountLevels, PixelsOnlyNoPaddingNoTail) {
  std::mt19937 rng(11);
  struct Size {
    int w, h, extra;
  };
  const Size sizes[] = {{1, 1, 0}, {3, 5, 0}, {5, 3, 9}, {333, 2000, 3}, {4099, 700, 0}};
  for (const Size& s : sizes) {
    const PixelBlock b = RandomBlock(rng, s.w, s.h, s.extra);
    EXPECT_EQ(CountLevels(b), RefCount(b)) << s.w << " x " << s.h;
  }
  // A short block: the missing pixels are not counted.
  PixelBlock shortBlock = RandomBlock(rng, 30, 40, 0);
  shortBlock.bytes.resize(shortBlock.bytes.size() - 50);
  const LevelCounts c = CountLevels(shortBlock);
  EXPECT_EQ(c, RefCount(shortBlock));
  uint64_t total = 0;
  for (uint64_t v : c) total += v;
  // Stride 32: the last 50 bytes are 32 of the top row (30 pixels, 2
  // padding) and 18 of the row below it (16 pixels and its 2 padding).
  EXPECT_EQ(total, 30u * 40u - 30u - 16u);
  // Geometry that cannot be walked counts nothing.
  PixelBlock bad = RandomBlock(rng, 8, 8, 0);
  // A stride smaller than the width would make rows overlap. It is put back to 8 afterwards, so
  // that the negative height is the sole fault in the second check.
  bad.stride = 4;
  EXPECT_EQ(CountLevels(bad), LevelCounts{});
  bad.stride = 8;
  bad.height = -1;
  EXPECT_EQ(CountLevels(bad), LevelCounts{});
}

TEST(CountLevels, OneLevelEverywhere) {
  PixelBlock b;
  b.width = 2001;
  b.height = 1500;
  b.stride = RowStrideOf(b.width);
  // The padding holds 7 as well, so a count that took it in would exceed width times height.
  b.bytes.assign(static_cast<size_t>(b.height) * b.stride, 7);
  const LevelCounts c = CountLevels(b);
  EXPECT_EQ(c[7], 2001u * 1500u);
  EXPECT_EQ(c, RefCount(b));
}

}  // namespace
