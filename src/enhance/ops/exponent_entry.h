// The exponent dialog's rules: the text it shows for an exponent, and the
// check of what the user typed, with the exact message and caption of each
// refusal.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "pixels/numbers.h"

namespace vt {

constexpr Single kMinScaleExponent = 0.1f;
constexpr Single kMaxScaleExponent = 10.0f;

// The shortest decimal text that reads back as the same single-precision
// value ("1", "0.5", "2.5"), with a point whatever the user's locale.
std::string ExponentText(Single exponent);

struct ExponentEntry {
  // The accepted exponent; nothing when the entry is refused.
  std::optional<Single> exponent;
  // The refusal's message box (OK button); empty when accepted.
  std::string message;
  std::string caption;
};

// The "&OK" check: a text that is not a number gives "Non-Numeric Input"
// ("INPUT ERROR"); otherwise the absolute value of the number in single
// precision (-3 gives 3) is accepted from 0.1 to 10 inclusive, and refused
// outside with "The exponent must be between 0.1 and 10."
// ("EXPONENT ERROR"). Numbers are read by ParseNumber: a point as the
// decimal separator under any locale, no NaN or infinity.
ExponentEntry CheckExponentEntry(std::string_view text);

}  // namespace vt
