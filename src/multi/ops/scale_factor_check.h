// The RGB composite's check of its three factor boxes before a Combine.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "pixels/numbers.h"

namespace vt {

enum class ColourBox { None, Red, Green, Blue };

struct ScaleFactorCheck {
  enum class Outcome { Accepted, NotNumeric, TooSmall, TooLarge };
  Outcome outcome = Outcome::NotNumeric;
  ColourBox box = ColourBox::None;  // the box that gets the focus; None when accepted
  std::string message;              // empty when accepted
  std::string caption;              // "INPUT ERROR" or "SCALE FACTOR ERROR"
  // For a factor out of range: the failing box's new text ("0.05" or "2")
  // and its up-down's new value (1 or 40). The other boxes keep their texts.
  std::string text;
  std::optional<Integer> upDown;
  // The factors as typed (no absolute value), when accepted.
  Single red = 0.0f, green = 0.0f, blue = 0.0f;
  bool run() const { return outcome == Outcome::Accepted; }
};

// The boxes are tested for a number in the order red, green, blue
// ("Non-Numeric Input!", caption "INPUT ERROR"; a number beyond the
// single-precision range is not one); the factors are taken as typed and
// nothing is written back. Then the ranges in the order red, blue, green:
// below 0.05 "The minimum scale factor is 0.05 !" (box "0.05", up-down 1),
// above 2 "The maximum scale factor is 2 !" (box "2", up-down 40), caption
// "SCALE FACTOR ERROR"; the single-precision bounds themselves pass.
ScaleFactorCheck CheckScaleFactors(std::string_view red, std::string_view green,
                                   std::string_view blue);

}  // namespace vt
