/*
 * Parses both texts, then tests the absolute values against the limits; the first failure fills
 * the result and ends the check.
 */
#include "multi/ops/multiplier_check.h"

#include <cmath>

#include "multi/ops/multiplier_text.h"

namespace vt {

MultiplierCheck CheckMultipliers(std::string_view text1, std::string_view text2) {
  MultiplierCheck c;
  c.text1 = std::string(text1);
  c.text2 = std::string(text2);
  const std::optional<Single> v1 = ParseSingle(text1);
  // The second text is parsed only when the first is a number, so v1 alone tells which box failed.
  const std::optional<Single> v2 = v1 ? ParseSingle(text2) : std::nullopt;
  if (!v1 || !v2) {
    c.outcome = MultiplierCheck::Outcome::NotNumeric;
    c.box = v1 ? 2 : 1;
    c.message = "Non-Numeric Input!";
    c.caption = "INPUT ERROR";
    return c;
  }
  // The sign goes before the range tests: "-1.5" passes as 1.5, "-0.01" is too small.
  c.m1 = std::fabs(*v1);
  c.m2 = std::fabs(*v2);
  c.text1 = SingleText(c.m1);
  c.text2 = SingleText(c.m2);

  constexpr Single kLeast = 0.05f, kMost = 2.0f;
  auto refuse = [&](int box, bool small) {
    c.outcome = small ? MultiplierCheck::Outcome::TooSmall : MultiplierCheck::Outcome::TooLarge;
    c.box = box;
    c.caption = "ENTRY ERROR";
    c.message = small ? "The minimum multiplier is 0.05 !" : "The maximum multiplier is 2 !";
    (box == 1 ? c.text1 : c.text2) = small ? "0.05" : "2";
    c.upDown = Integer{small ? Integer{1} : Integer{40}};
    return c;
  };
  // Both minimum tests come first: 3 and 0.01 refuse box 2, and text1 stays "3".
  if (c.m1 < kLeast) return refuse(1, true);
  if (c.m2 < kLeast) return refuse(2, true);
  if (c.m1 > kMost) return refuse(1, false);
  if (c.m2 > kMost) return refuse(2, false);
  c.outcome = MultiplierCheck::Outcome::Accepted;
  return c;
}

}  // namespace vt
