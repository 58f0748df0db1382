/*
 * Converts multiplier texts to numbers and back, using std::to_chars because its output does not
 * depend on the locale.
 */
#include "multi/ops/multiplier_text.h"

#include <charconv>
#include <cmath>

namespace vt {

std::optional<Single> ParseSingle(std::string_view text) {
  const std::optional<double> v = ParseNumber(text);
  if (!v) return std::nullopt;
  const Single s = static_cast<Single>(*v);
  // A double beyond the Single range, such as 1e39, becomes infinity in the cast and is refused
  // here.
  if (!std::isfinite(s)) return std::nullopt;
  return s;
}

std::string SingleText(Single v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 7);
  std::string s(buf, r.ptr);
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

std::string UpDownMultiplierText(Long value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value) / 20.0);
  return std::string(buf, r.ptr);
}

}  // namespace vt
