/*
 * Formats an exponent as text and checks typed text: the check parses it, drops the sign, narrows
 * it to single precision and tests the range, filling either the exponent or the message and
 * caption.
 */
#include "enhance/ops/exponent_entry.h"

#include <charconv>
#include <cmath>

namespace vt {

std::string ExponentText(Single exponent) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, exponent);
  return std::string(buf, r.ptr);
}

ExponentEntry CheckExponentEntry(std::string_view text) {
  ExponentEntry entry;
  const std::optional<double> number = ParseNumber(text);
  if (!number) {
    entry.message = "Non-Numeric Input";
    entry.caption = "INPUT ERROR";
    return entry;
  }
  // A magnitude beyond the single range is refused before it is narrowed.
  const double magnitude = std::fabs(*number);
  // Above 1e30 the value becomes 20, which the range test below refuses.
  const Single e = magnitude > 1.0e30 ? kMaxScaleExponent * 2 : static_cast<Single>(magnitude);
  if (e > kMaxScaleExponent || e < kMinScaleExponent) {
    entry.message = "The exponent must be between 0.1 and 10.";
    entry.caption = "EXPONENT ERROR";
    return entry;
  }
  entry.exponent = e;
  return entry;
}

}  // namespace vt
