/*
 * Pins down how numbers are rounded and how typed text becomes a number, with an empty result
 * standing for refused text.
 */
#include <gtest/gtest.h>

#include "pixels/numbers.h"

using namespace vt;

TEST(Numbers, RoundHalfEven) {
  // Only exact ties go to the even neighbour; 2.4999 is no tie and simply rounds to the nearest.
  struct { double in, out; } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {7.5, 8}, {6.5, 6}};
  for (auto c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(Numbers, ParseNumberAcceptsDecimalForms) {
  struct { const char* text; double value; } ok[] = {
      {"1.5", 1.5}, {"  -3 ", -3}, {"+2.", 2}, {".25", 0.25}, {"1E3", 1000}, {"2.5e-1", 0.25}, {"1D2", 100}};
  for (auto c : ok) {
    auto v = ParseNumber(c.text);
    // The value may be read only once it is known to exist.
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
  }
}

TEST(Numbers, ParseNumberRefusesOtherText) {
  for (const char* t : {"", "  ", "abc", "1,5", "nan", "inf", "-inf", "0x10", "1e", "1.2.3", "--1", "1 2", "."}) {
    EXPECT_FALSE(ParseNumber(t).has_value()) << t;
  }
}

// The range is checked after rounding: 32767.4 becomes 32767 and fits, while 32767.5 is refused.
TEST(Numbers, TextToIntegerRoundsAndChecksRange) {
  EXPECT_EQ(TextToInteger("7.5"), Integer{8});
  EXPECT_EQ(TextToInteger("6.5"), Integer{6});
  EXPECT_EQ(TextToInteger("-32768"), Integer{-32768});
  EXPECT_EQ(TextToInteger("32767.4"), Integer{32767});
  EXPECT_FALSE(TextToInteger("32767.5").has_value());  // rounds to 32768
  EXPECT_FALSE(TextToInteger("99999").has_value());
  EXPECT_FALSE(TextToInteger("abc").has_value());
}
