/*
 * Scales 16-bit image values, held as singles, by the scaling types of the 8-bit code. PlanScale16
 * first turns the clip settings and the data's range into limits, a gain and a top.
 * ScaleSixteenBitValues then picks a path: flat loops for types 0 and 7, and for the rest the
 * vector form if it is on, else direct computation or a table, depending on the count. Each result
 * depends on its own input value and the plan, which is why the work can be split into parts and
 * done in place.
 */
#include "enhance/ops/scaling16.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "enhance/ops/scaling16_vector.h"
#include "pixels/parallel.h"

// The flat loops of types 0 and 7 are written to vectorise; let GCC do so at
// -O2 too.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("tree-vectorize", "vect-cost-model=dynamic")
#endif

namespace vt {

namespace {

constexpr Single kTopValue = 32767.0f;
constexpr int kWholeValues = 32768;
constexpr int64_t kValuesPerTask = int64_t{1} << 16;
// Below this many values a table of 32768 results costs more than it saves.
constexpr size_t kTableFrom = size_t{1} << 17;

// The clip level in data units.
Single ClipInData(Integer clip, Single dataMin, Single dataMax) {
  // Clip 51 over data 0..4095 gives 4095 x 51 / 255 = 819, and clip 0 gives dataMin. The work is
  // done in double and rounded to single once at the end.
  const double range = static_cast<double>(dataMax) - static_cast<double>(dataMin);
  return static_cast<Single>(range * static_cast<double>(static_cast<Single>(clip)) / 255.0 +
                             static_cast<double>(dataMin));
}

// f(t) of types 1 to 6 in double.
double Shape(Integer type, Single t, double exponent) {
  const double d = static_cast<double>(t);
  switch (type) {
    // Below 1 the logarithm would be negative, and at 0 infinite, so those values are held at 0.
    case 1: return t >= 1.0f ? std::log(d) : 0.0;
    // The gain uses 0.3333 instead, so the high end falls short of the top: with a span of 4095
    // the value at the high clip gives about 3984.
    case 2: return std::pow(d, 0.33);
    case 3: return std::pow(d, 0.5);
    case 4: return d * d;
    case 5: return d * d * d;
    default: return std::pow(d, exponent);
  }
}

// f(S) of the gains: Log, and the gain's own power (0.3333 for type 2).
double SpanShape(Integer type, double s, double exponent) {
  switch (type) {
    case 0: return s;
    case 1: return std::log(s);
    case 2: return std::pow(s, 0.3333);
    case 3: return std::pow(s, 0.5);
    case 4: return std::pow(s, 2.0);
    case 5: return std::pow(s, 3.0);
    default: return std::pow(s, exponent);
  }
}

inline Single WithinRange(Single y) {
  if (!(y >= 0.0f)) return 0.0f;  // negatives and NaN
  return y > kTopValue ? kTopValue : y;
}

// The negated test turns NaN into 0 as well as negatives. The limit to top comes after it, so with
// a span of 0, where top is 0, every value becomes 0.
inline Single LinearValue(Single v, Single low16, double gain, Single top) {
  Single y = static_cast<Single>((static_cast<double>(v) - static_cast<double>(low16)) * gain);
  if (!(y >= 0.0f)) y = 0.0f;
  if (y > top) y = top;
  return y > kTopValue ? kTopValue : y;
}

// The low limit is added after the gain, and the plan's top plays no part; the result is limited
// to 0..32767 only.
inline Single BrightnessValue(Single v, Single g, Single low16) {
  Single y = g * v;
  y = y + low16;
  return WithinRange(y);
}

// The top is applied in double, before the rounding to single. A NaN input passes the test for
// negatives but still ends as 0, through Shape for type 1 and through WithinRange for the others.
Single ShapedValue(Single v, const Scale16Plan& p) {
  Single t = v - p.low16;
  if (t < 0.0f) t = 0.0f;
  double y = Shape(p.type, t, static_cast<double>(p.exponent)) * p.gain;
  if (y > p.top) y = p.top;
  return WithinRange(static_cast<Single>(y));
}

void LinearRange(const Single* src, Single* dst, int64_t n, Single low16,
                 double gain, Single top) {
  for (int64_t i = 0; i < n; ++i) dst[i] = LinearValue(src[i], low16, gain, top);
}

void BrightnessRange(const Single* src, Single* dst, int64_t n, Single g,
                     Single low16) {
  for (int64_t i = 0; i < n; ++i) dst[i] = BrightnessValue(src[i], g, low16);
}

// A whole value 0..32767 is looked up only when its bits are those of the
// table's index (-0 is computed: its result may carry the sign).
void TableRange(const Single* src, Single* dst, int64_t n, const Single* table, const Scale16Plan& p) {
  for (int64_t i = 0; i < n; ++i) {
    const Single v = src[i];
    if (v >= 0.0f && v <= kTopValue) {
      // The range test above must come first, as converting a float that does not fit the integer
      // is undefined. A fraction such as 12.5 becomes 12, fails the comparison of bits and is
      // computed.
      const int32_t k = static_cast<int32_t>(v);
      if (std::bit_cast<uint32_t>(static_cast<Single>(k)) == std::bit_cast<uint32_t>(v)) {
        dst[i] = table[k];
        continue;
      }
    }
    dst[i] = ShapedValue(v, p);
  }
}

void DirectRange(const Single* src, Single* dst, int64_t n, const Scale16Plan& p) {
  for (int64_t i = 0; i < n; ++i) dst[i] = ShapedValue(src[i], p);
}

// Types 1 to 6 by the vector form. The work goes to the pool in parts of
// kValuesPerTask values taken in turn, so a core that other programs slow
// down holds up no more than its part.
void ShapedByVectors(const Single* src, Single* dst, int64_t n, const Scale16Plan& p) {
  const scale16::PlainValue plain = &ShapedValue;
  std::vector<Single> table;
  if (static_cast<size_t>(n) >= kTableFrom) {
    table.resize(kWholeValues);
    for (int k = 0; k < kWholeValues; ++k) table[static_cast<size_t>(k)] = static_cast<Single>(k);
    // The table starts as its own indices 0..32767 and is scaled in place. No lookup table is
    // passed, since this call is what fills it.
    scale16::VectorShapedRange(table.data(), table.data(), kWholeValues, p, nullptr, plain);
  }
  const Single* t = table.empty() ? nullptr : table.data();
  // Rounded up: 150000 values make 3 parts, the last holding 18928.
  const int64_t parts = (n + kValuesPerTask - 1) / kValuesPerTask;
  if (parts <= 1) {
    scale16::VectorShapedRange(src, dst, n, p, t, plain);
    return;
  }
  RunTasks(parts, [&](int64_t part) {
    const int64_t b = part * kValuesPerTask;
    const int64_t e = std::min(n, b + kValuesPerTask);
    scale16::VectorShapedRange(src + b, dst + b, e - b, p, t, plain);
  });
}

}  // namespace

// src and dst may be the same array, as ScaleSixteenBitInPlace uses it, but must not overlap at an
// offset, because parts run at the same time.
void ScaleSixteenBitValues(const Single* src, Single* dst, size_t count, const Scale16Plan& p) {
  const int64_t n = static_cast<int64_t>(count);
  if (n == 0) return;
  auto over = [&](auto&& range) {
    ParallelFor(n, kValuesPerTask, [&](int64_t b, int64_t e) { range(src + b, dst + b, e - b); });
  };
  if (p.type == 0) {
    const Single top = static_cast<Single>(p.top);
    over([&](const Single* s, Single* d, int64_t m) { LinearRange(s, d, m, p.low16, p.gain, top); });
    return;
  }
  if (p.type == kScaleBrightness) {
    over([&](const Single* s, Single* d, int64_t m) { BrightnessRange(s, d, m, p.brightnessGain, p.low16); });
    return;
  }
  // Types 0 and 7 must have returned by now: Shape has no case for them and would raise their
  // values to the exponent.
  if (scale16::VectorFormOn()) {
    ShapedByVectors(src, dst, n, p);
    return;
  }
  if (count < kTableFrom) {
    over([&](const Single* s, Single* d, int64_t m) { DirectRange(s, d, m, p); });
    return;
  }
  // The table is filled completely before the second pass reads it. It holds what ShapedValue
  // returns, so looking a value up gives the same result as computing it.
  std::vector<Single> table(kWholeValues);
  ParallelFor(kWholeValues, 1024, [&](int64_t b, int64_t e) {
    for (int64_t k = b; k < e; ++k) table[static_cast<size_t>(k)] = ShapedValue(static_cast<Single>(k), p);
  });
  const Single* t = table.data();
  over([&](const Single* s, Single* d, int64_t m) { TableRange(s, d, m, t, p); });
}

std::optional<Scale16Plan> PlanScale16(const ScaleSettings& s, Single dataMin, Single dataMax) {
  if (CheckScaleSettings(s)) return std::nullopt;
  Scale16Plan p;
  p.type = s.type;
  p.exponent = s.exponent;
  p.low16 = ClipInData(s.lowClip, dataMin, dataMax);
  p.high16 = ClipInData(s.highClip, dataMin, dataMax);
  p.span = static_cast<double>(p.high16) - static_cast<double>(p.low16);
  const double span = p.span;
  const double e = static_cast<double>(s.exponent);
  // Log(1) is 0 and would make the gain a division by zero, so the logarithmic type needs a span
  // above 1, the others one above 0.
  const double narrowFrom = s.type == kScaleLogarithmic ? 1.0 : 0.0;
  // Wide data keeps its own scale and narrow data is stretched to 255. For type 0 a span of 4095
  // gives gain 1 and top 4095, so just the low limit is subtracted; a span of 100 gives gain 2.55
  // and top 255.
  if (span >= 255.0) {
    p.gain = s.type == 0 ? 1.0 : span / SpanShape(s.type, span, e);
    p.top = span;
  } else if (span > narrowFrom) {
    p.gain = s.type == 0 ? static_cast<double>(static_cast<Single>(255.0 / span))
                         : 255.0 / SpanShape(s.type, span, e);
    p.top = 255.0;
  } else {
    p.gain = 1.0;
    p.top = span;
  }
  // This gain comes from the clip settings, not from the data's span: clips 50 and 200 give 205 /
  // 150, about 1.367.
  p.brightnessGain = s.highClip > s.lowClip
                         ? static_cast<Single>(static_cast<double>(255 - s.lowClip) /
                                               static_cast<double>(s.highClip - s.lowClip))
                         : 1.0f;
  return p;
}

Single Scale16Value(Single v, const Scale16Plan& p) {
  if (p.type == 0) return LinearValue(v, p.low16, p.gain, static_cast<Single>(p.top));
  if (p.type == kScaleBrightness) return BrightnessValue(v, p.brightnessGain, p.low16);
  return ShapedValue(v, p);
}

// Returns false for settings that CheckScaleSettings refuses, with the data untouched.
bool ScaleSixteenBitInPlace(SingleArray2D& data, const ScaleSettings& s, Single dataMin, Single dataMax) {
  const std::optional<Scale16Plan> plan = PlanScale16(s, dataMin, dataMax);
  if (!plan) return false;
  ScaleSixteenBitValues(data.values.data(), data.values.data(), data.values.size(), *plan);
  return true;
}

// The input stays unchanged and the result has its size. Refused settings return nothing, before
// the output is allocated.
std::optional<SingleArray2D> ScaleSixteenBit(const SingleArray2D& data, const ScaleSettings& s,
                                             Single dataMin, Single dataMax) {
  const std::optional<Scale16Plan> plan = PlanScale16(s, dataMin, dataMax);
  if (!plan) return std::nullopt;
  SingleArray2D out;
  out.width = data.width;
  out.height = data.height;
  out.values.resize(data.values.size());
  ScaleSixteenBitValues(data.values.data(), out.values.data(), data.values.size(), *plan);
  return out;
}

}  // namespace vt
