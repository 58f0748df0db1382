/*
 * Maps 8-bit levels through one of eight scaling curves and works out the points that plot the
 * curve. ScaleTable takes the gain from ScaleGain once and runs ScalePixel over the 256 levels,
 * while ScaleMapPath computes its own factor. All of them ask CheckScaleSettings first, and the
 * divisions and logarithms rely on the gap between the clips that it demands.
 */
#include "enhance/ops/scaling.h"

#include <cmath>

#include "enhance/ops/clip_limits.h"
#include "enhance/ops/exponent_entry.h"

namespace vt {

namespace {

// The power of types 2 to 6 in the pixel rule and in the plot; type 2
// raises to 0.333 although its gain takes 0.3333.
double LevelPower(Integer type, Single exponent) {
  switch (type) {
    case 2: return 0.333;
    case 3: return 0.5;
    case 4: return 2.0;
    case 5: return 3.0;
    default: return static_cast<double>(exponent);
  }
}

}  // namespace

std::string_view LowClipLabel(Integer type) {
  return type == kScaleBrightness ? "Brightness" : "Low Clip";
}

std::optional<ScaleProblem> CheckScaleSettings(const ScaleSettings& s) {
  if (s.type < 0 || s.type >= kScaleTypeCount) return ScaleProblem::UnknownType;
  if (!LimitsInOrder(s.lowClip, s.highClip)) return ScaleProblem::LimitsOutOfOrder;
  if (s.type == kScaleSelectExponent &&
      !(s.exponent >= kMinScaleExponent && s.exponent <= kMaxScaleExponent))
    return ScaleProblem::ExponentOutOfRange;
  return std::nullopt;
}

std::optional<double> ScaleGain(const ScaleSettings& s) {
  if (CheckScaleSettings(s)) return std::nullopt;
  const Integer range = static_cast<Integer>(s.highClip - s.lowClip);
  const double r = static_cast<double>(range);
  switch (s.type) {
    case 0: return 255.0 / r;
    case 1: return 255.0 / std::log(static_cast<double>(range + 1));
    case 2: return 255.0 / std::pow(r, 0.3333);
    case 3: return 255.0 / std::pow(r, 0.5);
    case 4: return 255.0 / std::pow(r, 2.0);
    case 5: return 255.0 / std::pow(r, 3.0);
    case 6: return 255.0 / std::pow(r, static_cast<double>(s.exponent));
    default: return static_cast<double>(255 - s.lowClip) / r;
  }
}

// Linear example with clips 50 and 200: the gain is 255 / 150 = 1.7, so level 100 gives 50 x 1.7 =
// 85 and level 250 gives 340, clipped to 255.
uint8_t ScalePixel(uint8_t p, const ScaleSettings& s, double gain) {
  if (CheckScaleSettings(s)) return 0;
  const Single level = static_cast<Single>(p);
  Single x = level - static_cast<Single>(s.lowClip);
  // Levels under the low clip count as 0, which also keeps negative bases away from the fractional
  // powers, where std::pow returns NaN.
  if (x < 0.0f) x = 0.0f;
  Single y;
  switch (s.type) {
    case 0:
      y = static_cast<Single>(static_cast<double>(x) * gain);
      break;
    case 1: {
      // The added 1 matches the R + 1 in the gain: the low clip gives Log(1) = 0 and the high clip
      // gives 255.
      const Single t = x + 1.0f;
      y = static_cast<Single>(std::log(static_cast<double>(t)) * gain);
      break;
    }
    case 7:
      // The low clip is added here, not subtracted. With clips 50 and 200 the gain is 205 / 150,
      // so level 0 gives 50 and 255 is already reached at level 150.
      y = static_cast<Single>(static_cast<double>(level) * gain + static_cast<double>(s.lowClip));
      break;
    default:
      y = static_cast<Single>(std::pow(static_cast<double>(x), LevelPower(s.type, s.exponent)) * gain);
      break;
  }
  return ClipToByte(y);
}

std::optional<LevelTable> ScaleTable(const ScaleSettings& s) {
  const std::optional<double> gain = ScaleGain(s);
  if (!gain) return std::nullopt;
  LevelTable t{};
  for (int p = 0; p < 256; ++p)
    t[static_cast<size_t>(p)] = ScalePixel(static_cast<uint8_t>(p), s, *gain);
  return t;
}

PlotPath ScaleMapPath(const ScaleSettings& s) {
  PlotPath path;
  if (CheckScaleSettings(s)) return path;
  const Integer low = s.lowClip, high = s.highClip;
  const Single L = static_cast<Single>(low), H = static_cast<Single>(high);
  switch (s.type) {
    case 0:
      path.points = {{L, 0.0f}, {H, 255.0f}};
      return path;
    case 7:
      path.markStart = true;
      path.points = {{L, 0.0f}, {L, L}, {H, 255.0f}};
      return path;
    default:
      break;
  }
  const double range = static_cast<double>(high - low);
  const bool logarithmic = s.type == kScaleLogarithmic;
  const double k = LevelPower(s.type, s.exponent);
  // The logarithm is taken of R, whereas ScaleGain takes it of R + 1, so the plotted curve differs
  // slightly from the table.
  const Single n = static_cast<Single>(255.0 / (logarithmic ? std::log(range) : std::pow(range, k)));
  path.markStart = true;
  path.points.reserve(static_cast<size_t>(high - low) + 2);
  path.points.push_back({L, 0.0f});
  for (Integer level = low; level <= high; ++level) {
    const Single x = static_cast<Single>(level);
    const Single u = x - L;
    double f;
    if (logarithmic) {
      // The small offset keeps the logarithm finite at u = 0. For the full range that first point
      // is about -11.51 x 46.02 = -530.
      const Single shifted = static_cast<Single>(static_cast<double>(u) + 0.00001);
      f = std::log(static_cast<double>(shifted));
    } else {
      f = std::pow(static_cast<double>(u), k);
    }
    path.points.push_back({x, static_cast<Single>(f * static_cast<double>(n))});
  }
  return path;
}

}  // namespace vt
