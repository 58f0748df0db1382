// The exponent dialog's rules: the text of an exponent and the check of an
// entry with its exact messages, under the C locale and under one with a
// decimal comma.
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

#include "enhance/ops/exponent_entry.h"
#include "support/test_support.h"

using namespace vt;

namespace {

const char kNonNumeric[] = "Non-Numeric Input";
const char kInputCaption[] = "INPUT ERROR";
const char kRange[] = "The exponent must be between 0.1 and 10.";
const char kRangeCaption[] = "EXPONENT ERROR";

struct Entry {
  const char* text;
  bool accepted;
  float value;        // when accepted
  const char* message;  // when refused
};

const Entry kEntries[] = {
    {"1", true, 1.0f, ""},
    {"2.5", true, 2.5f, ""},
    {"-3", true, 3.0f, ""},
    {"0.1", true, 0.1f, ""},
    {"10", true, 10.0f, ""},
    {"-10", true, 10.0f, ""},
    {" 2 ", true, 2.0f, ""},
    {"1e1", true, 10.0f, ""},
    {"0.5", true, 0.5f, ""},
    {"+7.25", true, 7.25f, ""},
    {"0.09", false, 0, kRange},
    {"0", false, 0, kRange},
    {"-0", false, 0, kRange},
    {"10.5", false, 0, kRange},
    {"10.000001", false, 0, kRange},
    {"1e-50", false, 0, kRange},
    {"1e300", false, 0, kRange},
    {"abc", false, 0, kNonNumeric},
    {"", false, 0, kNonNumeric},
    {"2,5", false, 0, kNonNumeric},
    {"nan", false, 0, kNonNumeric},
    {"inf", false, 0, kNonNumeric},
    {"0x2", false, 0, kNonNumeric},
    {"2.5.1", false, 0, kNonNumeric},
};

void CheckEntries() {
  for (const Entry& e : kEntries) {
    const ExponentEntry r = CheckExponentEntry(e.text);
    EXPECT_EQ(r.exponent.has_value(), e.accepted) << "'" << e.text << "'";
    if (e.accepted) {
      ASSERT_TRUE(r.exponent);
      EXPECT_EQ(*r.exponent, e.value) << e.text;
      EXPECT_TRUE(r.message.empty());
      EXPECT_TRUE(r.caption.empty());
    } else {
      EXPECT_EQ(r.message, e.message) << "'" << e.text << "'";
      EXPECT_EQ(r.caption, std::string(e.message) == kRange ? kRangeCaption : kInputCaption) << e.text;
    }
  }
}

TEST(ExponentEntry, AcceptedAndRefused) { CheckEntries(); }

TEST(ExponentEntry, TheSameUnderADecimalComma) {
  const std::string old = std::setlocale(LC_ALL, nullptr);
  // The system's locale with a decimal comma, or one compiled into a folder
  // of the test's own.
  test::TempDir locales;
  bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  if (!comma && std::system(("localedef -i de_DE -f UTF-8 " + locales.File("de_DE.UTF-8") +
                             " >/dev/null 2>&1").c_str()) == 0) {
    setenv("LOCPATH", locales.path().c_str(), 1);
    comma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  if (!comma) {
    unsetenv("LOCPATH");
    GTEST_SKIP() << "no locale with a decimal comma can be made here";
  }
  EXPECT_STREQ(std::localeconv()->decimal_point, ",");
  CheckEntries();
  EXPECT_EQ(ExponentText(2.5f), "2.5");
  EXPECT_EQ(ExponentText(0.1f), "0.1");
  std::setlocale(LC_ALL, old.c_str());
  unsetenv("LOCPATH");
}

TEST(ExponentText, ShortestTextOfTheSingle) {
  EXPECT_EQ(ExponentText(1.0f), "1");
  EXPECT_EQ(ExponentText(0.5f), "0.5");
  EXPECT_EQ(ExponentText(2.5f), "2.5");
  EXPECT_EQ(ExponentText(0.1f), "0.1");
  EXPECT_EQ(ExponentText(10.0f), "10");
  EXPECT_EQ(ExponentText(3.0f), "3");
  // Any exponent the dialog accepts: the text reads back as the same value,
  // and no text with fewer significant digits does.
  for (float v = 0.1f; v <= 10.0f; v = std::nextafter(v * 1.0371f, 11.0f)) {
    const std::string text = ExponentText(v);
    const ExponentEntry back = CheckExponentEntry(text);
    ASSERT_TRUE(back.exponent) << text;
    EXPECT_EQ(*back.exponent, v) << text;
    // Significant digits: leading and trailing zeros do not count.
    std::string digits;
    for (char c : text)
      if (c >= '0' && c <= '9') digits += c;
    digits.erase(0, digits.find_first_not_of('0'));
    digits.erase(digits.find_last_not_of('0') + 1);
    for (int fewer = 1; fewer < static_cast<int>(digits.size()); ++fewer) {
      char buf[64];
      auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, fewer);
      float again = 0;
      std::from_chars(buf, r.ptr, again);
      EXPECT_NE(again, v) << text << " could be " << std::string(buf, r.ptr);
    }
  }
}

}  // namespace
