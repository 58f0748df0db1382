// The texts and values of the deconvolution windows and Apply's check of the
// radius box, against the values the windows must show.
#include <gtest/gtest.h>

#include "processor/deconv_texts.h"

using namespace vt;

namespace {

TEST(DeconvTexts, Labels) {
  EXPECT_EQ(DeconvIterationText(1), "1");
  EXPECT_EQ(DeconvIterationText(75), "75");
  // The 16-bit label has three decimals and a space before the point. Exact halves go to the even
  // digit: 0.125 gives 0.12 and 0.375 gives 0.38 with two decimals, and 0.0625 gives 0 .062 with
  // three. 99.9996 rounds up to 100 in both.
  struct { float v; const char* eight; const char* sixteen; } cases[] = {
      {100.0f, "100.00 %", "100 .000 %"}, {0.0f, "0.00 %", "0 .000 %"},     {12.3456f, "12.35 %", "12 .346 %"},
      {0.125f, "0.12 %", "0 .125 %"},     {0.375f, "0.38 %", "0 .375 %"},   {99.9996f, "100.00 %", "100 .000 %"},
      {0.0625f, "0.06 %", "0 .062 %"},    {1234.5f, "1234.50 %", "1234 .500 %"},
  };
  for (auto c : cases) {
    EXPECT_EQ(DeconvErrorText(c.v), c.eight) << c.v;
    EXPECT_EQ(Deconv16ErrorText(c.v), c.sixteen) << c.v;
  }
}

TEST(DeconvTexts, RadiusAndUpDown) {
  EXPECT_EQ(DeconvRadiusText(3.0f), "3");
  EXPECT_EQ(DeconvRadiusText(2.5f), "2.5");
  EXPECT_EQ(DeconvRadiusText(0.5f), "0.5");
  EXPECT_EQ(DeconvRadiusText(20.0f), "20");
  // 2.3 has no exact float value; the text must not show the difference.
  EXPECT_EQ(DeconvRadiusText(2.3f), "2.3");
  EXPECT_EQ(DeconvUpDownValue(3.0f), 30);
  // The up-down control counts tenths of a pixel, with halves going to the even number.
  EXPECT_EQ(DeconvUpDownValue(2.25f), 22);  // 22.5 -> 22
  EXPECT_EQ(DeconvUpDownValue(0.5f), 5);
  EXPECT_EQ(DeconvUpDownText(25), "2.5");
  EXPECT_EQ(DeconvUpDownText(7), "0.7");
  EXPECT_EQ(DeconvUpDownText(200), "20");
  EXPECT_EQ(DeconvUpDownText(30), "3");
}

TEST(DeconvTexts, RadiusCheck) {
  using O = DeconvRadiusCheck::Outcome;
  // The sign is dropped before the range check, so "-1e30" is too large, not too small.
  // Out-of-range input moves radius, text and up-down value to the nearest limit. Input that is
  // not a number keeps the typed text and leaves the up-down control alone. "1e200" does not fit a
  // Single but still counts as too large, whereas "inf" is not accepted as a number.
  struct {
    const char* text;
    O outcome;
    float radius;
    const char* shown;
    const char* message;
    const char* caption;
    int upDown;  // -1 = none
  } cases[] = {
      {"3", O::Accepted, 3.0f, "3", "", "", -1},
      {"-3", O::Accepted, 3.0f, "3", "", "", -1},
      {" 2.50 ", O::Accepted, 2.5f, "2.5", "", "", -1},
      {"0.5", O::Accepted, 0.5f, "0.5", "", "", -1},
      {"20", O::Accepted, 20.0f, "20", "", "", -1},
      {"0.4999999999", O::Accepted, 0.5f, "0.5", "", "", -1},  // 0.5 as a Single
      {"0.49", O::TooSmall, 0.5f, "0.5", "The minimum radius is 0.5 pixel.", "RADIUS ERROR", 5},
      {"0", O::TooSmall, 0.5f, "0.5", "The minimum radius is 0.5 pixel.", "RADIUS ERROR", 5},
      {"20.01", O::TooLarge, 20.0f, "20", "The maximum radius is 20 pixels.", "RADIUS ERROR", 200},
      {"-1e30", O::TooLarge, 20.0f, "20", "The maximum radius is 20 pixels.", "RADIUS ERROR", 200},
      {"1e200", O::TooLarge, 20.0f, "20", "The maximum radius is 20 pixels.", "RADIUS ERROR", 200},
      {"abc", O::NotNumeric, 4.5f, "abc", "Non-Numeric Input!", "INPUT ERROR", -1},
      {"1,5", O::NotNumeric, 4.5f, "1,5", "Non-Numeric Input!", "INPUT ERROR", -1},
      {"", O::NotNumeric, 4.5f, "", "Non-Numeric Input!", "INPUT ERROR", -1},
      {"nan", O::NotNumeric, 4.5f, "nan", "Non-Numeric Input!", "INPUT ERROR", -1},
      {"inf", O::NotNumeric, 4.5f, "inf", "Non-Numeric Input!", "INPUT ERROR", -1},
  };
  for (auto c : cases) {
    // 4.5 stands for the radius in force before the check. It differs from both limits, so the
    // table shows whether a case kept it or replaced it.
    DeconvRadiusCheck r = CheckDeconvRadius(c.text, 4.5f);
    EXPECT_EQ(r.outcome, c.outcome) << c.text;
    EXPECT_EQ(r.radius, c.radius) << c.text;
    EXPECT_EQ(r.text, c.shown) << c.text;
    EXPECT_EQ(r.message, c.message) << c.text;
    EXPECT_EQ(r.caption, c.caption) << c.text;
    EXPECT_EQ(r.upDown.has_value(), c.upDown >= 0) << c.text;
    // Reads the value only if it is there; a missing one has already failed the check above.
    if (c.upDown >= 0 && r.upDown) {
      EXPECT_EQ(*r.upDown, c.upDown) << c.text;
    }
    // Only accepted input may start a run. A radius corrected to a limit does not, even though it
    // is then valid.
    EXPECT_EQ(r.run(), c.outcome == O::Accepted);
  }
}

}  // namespace
