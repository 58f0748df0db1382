// Luminance scaling of 8-bit images: the eight scaling types, their gains,
// the pixel rule, the 256-entry table that Apply maps the block through, and
// the points of the scaling map the window plots.
//
// The arithmetic is fixed to the last bit: the level less the low clip in
// single precision, gains, powers and logarithms in double (std::pow and
// std::log, even for the exponents 0.5, 2 and 3), the product in double and
// one rounding to single, then the clip to 0..255 and rounding half to even.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "enhance/ops/level_map.h"
#include "enhance/ops/plot_path.h"
#include "pixels/numbers.h"

namespace vt {

constexpr int kScaleTypeCount = 8;
constexpr Integer kScaleLinear = 0;
constexpr Integer kScaleLogarithmic = 1;
constexpr Integer kScaleSelectExponent = 6;
constexpr Integer kScaleBrightness = 7;

// The captions of the scaling list, index = scaling type.
inline constexpr std::array<std::string_view, kScaleTypeCount> kScaleTypeCaptions = {
    "Linear Scale",          "Logarithmic Scale",     "Scale Exponent = 0.33",
    "Scale Exponent = 0.50", "Scale Exponent = 2.00", "Scale Exponent = 3.00",
    "Select Exponent...",    "Brightness and Contrast"};

// The label of the low slider: "Brightness" for type 7, else "Low Clip".
std::string_view LowClipLabel(Integer type);

// The window's parameters of one scaling.
struct ScaleSettings {
  Integer type = kScaleLinear;  // ScaleType, 0..7
  Integer lowClip = 0;          // LowClip (the brightness of type 7)
  Integer highClip = 255;       // HighClip
  Single exponent = 1.0f;       // ScaleExponent, read by type 6 only
};

// Why settings cannot be scaled with.
enum class ScaleProblem {
  UnknownType,         // type outside 0..7
  LimitsOutOfOrder,    // not 0 <= low, low + 16 <= high <= 255
  ExponentOutOfRange,  // type 6 with an exponent outside 0.1..10 (or NaN)
};

// Nothing when the settings can be used; the sliders and the exponent
// dialog only ever leave usable ones.
std::optional<ScaleProblem> CheckScaleSettings(const ScaleSettings& s);

// The gain G of Apply: 255 / R, 255 / Log(R + 1), 255 / R^0.3333,
// 255 / R^0.5, 255 / R^2, 255 / R^3, 255 / R^e and (255 - L) / R for types
// 0 to 7, R = high - low. Nothing for unusable settings.
std::optional<double> ScaleGain(const ScaleSettings& s);

// One level p through the scaling with the given gain (ScalePixel).
// Settings that CheckScaleSettings refuses give 0 for every level.
uint8_t ScalePixel(uint8_t p, const ScaleSettings& s, double gain);

// The 256 results of ScalePixel with the settings' own gain, built once per
// Apply and run over the block with MapLevels. Nothing for unusable
// settings.
std::optional<LevelTable> ScaleTable(const ScaleSettings& s);

// The scaling map of the plot (stretchline), drawn from its own formulas,
// not from the table: type 0 a line from (L, 0) to (H, 255); types 1 to 6 a
// point at (L, 0) and a line through (x, f(x - L) x N) for x = L..H with
// N = 255 / f(R) (type 1: f(R) = Log(R), f(u) = Log(u + 0.00001), so its
// first point lies far below the plot); type 7 a point at (L, 0), then
// (L, L) and (H, 255). Unusable settings give an empty path.
PlotPath ScaleMapPath(const ScaleSettings& s);

}  // namespace vt
