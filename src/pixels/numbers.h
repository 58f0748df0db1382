// Number rules of the program: the fixed-width types the image code relies on,
// rounding half to even, and a locale-independent text-to-number conversion.
#pragma once
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

using Integer = int16_t;  // 16-bit signed whole number
using Long = int32_t;     // 32-bit signed whole number
using Single = float;     // IEEE single precision
using Double = double;

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
// std::nearbyint in the default rounding mode does exactly that.
inline double RoundHalfEven(double v) { return std::nearbyint(v); }
inline float RoundHalfEven(float v) { return std::nearbyint(v); }

// A value rounded half to even and clipped to 0..255, as every byte result is.
inline uint8_t ClipToByte(float v) {
  if (v > 255.0f) v = 255.0f;
  if (v < 0.0f) v = 0.0f;
  return static_cast<uint8_t>(std::nearbyint(v));
}

// Parses a decimal number the way the program's numeric fields accept it:
// optional blanks, an optional sign, digits with an optional "." and an
// optional exponent ("E"/"e", optional sign, digits), optional blanks.
// Independent of the user's locale. NaN, infinity, hexadecimal and empty
// text are refused. Returns nullopt when the text is not such a number.
std::optional<double> ParseNumber(std::string_view text);

// True when ParseNumber accepts the text.
inline bool IsNumeric(std::string_view text) { return ParseNumber(text).has_value(); }

// Text to Integer as the settings are read: rounded half to even, and
// nullopt when the text is not a number or lies outside -32768..32767.
std::optional<Integer> TextToInteger(std::string_view text);

// Decimal text of a whole number (no blanks, no leading zeros).
std::string DecimalText(long long v);

}  // namespace vt
