/*
 * Parses the three texts and then tests the factors' ranges; the first failure fills the result
 * and ends the check. After a range failure the parsed factors are still set, so the outcome must
 * be read before they are used.
 */
#include "multi/ops/scale_factor_check.h"

#include "multi/ops/multiplier_text.h"

namespace vt {

ScaleFactorCheck CheckScaleFactors(std::string_view red, std::string_view green,
                                   std::string_view blue) {
  ScaleFactorCheck c;
  const std::optional<Single> r = ParseSingle(red);
  const std::optional<Single> g = r ? ParseSingle(green) : std::nullopt;
  const std::optional<Single> b = r && g ? ParseSingle(blue) : std::nullopt;
  if (!r || !g || !b) {
    c.outcome = ScaleFactorCheck::Outcome::NotNumeric;
    // Parsing stops at the first bad text and leaves the later optionals empty, so red must be
    // tested before green.
    c.box = !r ? ColourBox::Red : !g ? ColourBox::Green : ColourBox::Blue;
    c.message = "Non-Numeric Input!";
    c.caption = "INPUT ERROR";
    return c;
  }
  c.red = *r;
  c.green = *g;
  c.blue = *b;

  constexpr Single kLeast = 0.05f, kMost = 2.0f;
  auto refuse = [&](ColourBox box, bool small) {
    c.outcome = small ? ScaleFactorCheck::Outcome::TooSmall : ScaleFactorCheck::Outcome::TooLarge;
    c.box = box;
    c.caption = "SCALE FACTOR ERROR";
    c.message = small ? "The minimum scale factor is 0.05 !" : "The maximum scale factor is 2 !";
    c.text = small ? "0.05" : "2";
    // These agree with UpDownMultiplierText: 1 / 20 is 0.05 and 40 / 20 is 2.
    c.upDown = small ? Integer{1} : Integer{40};
    return c;
  };
  // The sign counts, so -1 is too small. Red 1, green 0.01, blue 3 reports blue.
  if (c.red < kLeast) return refuse(ColourBox::Red, true);
  if (c.red > kMost) return refuse(ColourBox::Red, false);
  if (c.blue < kLeast) return refuse(ColourBox::Blue, true);
  if (c.blue > kMost) return refuse(ColourBox::Blue, false);
  if (c.green < kLeast) return refuse(ColourBox::Green, true);
  if (c.green > kMost) return refuse(ColourBox::Green, false);
  c.outcome = ScaleFactorCheck::Outcome::Accepted;
  return c;
}

}  // namespace vt
