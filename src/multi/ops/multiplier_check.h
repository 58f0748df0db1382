// The image combiner's check of its two multiplier boxes before a Combine.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "pixels/numbers.h"

namespace vt {

struct MultiplierCheck {
  enum class Outcome { Accepted, NotNumeric, TooSmall, TooLarge };
  Outcome outcome = Outcome::NotNumeric;
  // The box that gets the focus afterwards (1 = Text1, 2 = Text2); 0 when
  // accepted.
  int box = 0;
  std::string message;  // empty when accepted
  std::string caption;  // "INPUT ERROR" or "ENTRY ERROR"; empty when accepted
  // What Text1 and Text2 show afterwards: the typed texts when one is not a
  // number; otherwise both absolute values written back, and the failing
  // box set to its limit.
  std::string text1;
  std::string text2;
  // The value the limit writes into the failing box's up-down (1 or 40).
  std::optional<Integer> upDown;
  // The multipliers of the Combine when accepted (absolute values).
  Single m1 = 0.0f;
  Single m2 = 0.0f;
  bool run() const { return outcome == Outcome::Accepted; }
};

// Text1 is tested for a number, then Text2 ("Non-Numeric Input!", caption
// "INPUT ERROR"; a number beyond the single-precision range is not one).
// m1 and m2 are the absolute values, written back into both boxes with at
// most seven significant digits. Then, in this order, m1 < 0.05, m2 < 0.05
// ("The minimum multiplier is 0.05 !", box "0.05", up-down 1), m1 > 2,
// m2 > 2 ("The maximum multiplier is 2 !", box "2", up-down 40), caption
// "ENTRY ERROR"; the bounds are the single-precision 0.05 and 2 and pass.
MultiplierCheck CheckMultipliers(std::string_view text1, std::string_view text2);

}  // namespace vt
