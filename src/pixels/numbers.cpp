/*
 * Turns text into numbers under a fixed grammar that ignores the user's locale. ParseNumber trims
 * blanks, checks the whole shape by hand and only then lets strtod_l compute the value.
 * TextToInteger builds on it, adding rounding and a 16-bit range check, and both report a refusal
 * as nullopt.
 */
#include "pixels/numbers.h"

#include <cerrno>
#include <cstdlib>
#include <locale.h>

namespace vt {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// strtod honours LC_NUMERIC; use the C locale explicitly so "1.5" parses
// whatever locale Qt picked from the environment.
locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}
}  // namespace

std::optional<double> ParseNumber(std::string_view text) {
  size_t i = 0, n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  size_t end = n;
  while (end > i && IsBlank(text[end - 1])) --end;
  if (i == end) return std::nullopt;
  std::string body(text.substr(i, end - i));
  // Validate the shape ourselves: strtod would also take "inf", "nan", hex.
  size_t k = 0;
  if (k < body.size() && (body[k] == '+' || body[k] == '-')) ++k;
  size_t digits = 0;
  while (k < body.size() && IsDigit(body[k])) { ++k; ++digits; }
  if (k < body.size() && body[k] == '.') {
    ++k;
    while (k < body.size() && IsDigit(body[k])) { ++k; ++digits; }
  }
  // Digits on both sides of the point count together, so "5." and ".5" pass while "." or "+" is
  // refused.
  if (digits == 0) return std::nullopt;
  if (k < body.size() && (body[k] == 'e' || body[k] == 'E' || body[k] == 'd' || body[k] == 'D')) {
    // strtod knows no D exponent: "1.5D3" becomes "1.5E3" and reads as 1500.
    if (body[k] == 'd' || body[k] == 'D') body[k] = 'E';  // FITS double exponent
    ++k;
    if (k < body.size() && (body[k] == '+' || body[k] == '-')) ++k;
    size_t expDigits = 0;
    while (k < body.size() && IsDigit(body[k])) { ++k; ++expDigits; }
    if (expDigits == 0) return std::nullopt;
  }
  if (k != body.size()) return std::nullopt;
  errno = 0;
  char* stop = nullptr;
  double v = strtod_l(body.c_str(), &stop, CLocale());
  if (stop != body.c_str() + body.size()) return std::nullopt;
  // A well-formed number can still overflow: "1e999" comes back as infinity.
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<Integer> TextToInteger(std::string_view text) {
  auto v = ParseNumber(text);
  if (!v) return std::nullopt;
  double r = RoundHalfEven(*v);
  // Tested after rounding: 32767.4 gives 32767, but 32767.5 goes to the even 32768 and is refused.
  if (r < -32768.0 || r > 32767.0) return std::nullopt;
  return static_cast<Integer>(r);
}

std::string DecimalText(long long v) { return std::to_string(v); }

}  // namespace vt
