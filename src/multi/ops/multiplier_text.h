// Text forms of the multipliers of the image combiner and the composite.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "pixels/numbers.h"

namespace vt {

// The text as a single-precision number, in any locale: nullopt when it is
// not a number (ParseNumber) or lies beyond the single-precision range.
std::optional<Single> ParseSingle(std::string_view text);

// A single-precision value as decimal text with at most seven significant
// digits and no trailing zeros: "1.5", "0.05", "2", "1E+09".
std::string SingleText(Single v);

// The text an up-down value writes into its box: value / 20 in double
// precision, shortest form ("0.05" for 1, "1" for 20, "1.05" for 21).
std::string UpDownMultiplierText(Long value);

}  // namespace vt
