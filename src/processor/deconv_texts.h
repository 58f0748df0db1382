// The texts and values the deconvolution windows show: the progress bar,
// the pass and error labels, the radius box with its up-down button, and
// Apply's check of the radius (returned as a value; the dialog shows the
// message and applies the rest). No toolkit here, so the tests check them
// without a window.
#pragma once
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "pixels/numbers.h"

namespace vt {

// Progress bar value for a finished row: row x 100 / rowCount rounded half
// to even (row x 100 as a 32-bit integer, the division in double).
inline Integer DeconvProgressPercent(Long row, Long rowCount) {
  const Long scaled = row * 100;
  return static_cast<Integer>(RoundHalfEven(static_cast<double>(scaled) / static_cast<double>(rowCount)));
}

// lblIteration / Label2: the pass number as text.
inline std::string DeconvIterationText(Integer pass) { return DecimalText(pass); }

// lblError: "##0.00" followed by " %" (100.00 %).
inline std::string DeconvErrorText(Single percent) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f %%", static_cast<double>(percent));
  return buf;
}

// Label4 of the 16-bit progress window: "##0 .000" followed by " %" (100 .000 %).
inline std::string Deconv16ErrorText(Single percent) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(percent));
  std::string s = buf;
  const size_t dot = s.find('.');
  // Built from its two parts: GCC 12 warns falsely about an insert here.
  if (dot != std::string::npos) s = s.substr(0, dot) + " " + s.substr(dot);
  return s + " %";
}

// What Apply's check of the radius box found, for the dialog to apply: the
// message to show, the radius to keep and what the box and the up-down
// button show afterwards.
struct DeconvRadiusCheck {
  enum class Outcome { Accepted, NotNumeric, TooSmall, TooLarge };
  Outcome outcome = Outcome::NotNumeric;
  std::string message;  // empty when accepted
  std::string caption;  // "INPUT ERROR" or "RADIUS ERROR"; empty when accepted
  // DeconvRadius afterwards: the typed value (absolute, Single), the limit,
  // or, for a non-numeric text, the radius held before.
  Single radius = 0;
  // What the box shows afterwards: the radius as text, the limit, or the
  // typed text unchanged.
  std::string text;
  // The up-down value the limit writes (5 or 200); empty otherwise.
  std::optional<Integer> upDown;
  bool run() const { return outcome == Outcome::Accepted; }
};

// The radius shown as text, shortest form (3, 2.5, 0.5, 20).
inline std::string DeconvRadiusText(Single radius) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, radius);
  return std::string(buf, r.ptr);
}

// The up-down button's value for a radius: radius x 10 rounded half to even.
inline Integer DeconvUpDownValue(Single radius) {
  const Single tenfold = radius * 10.0f;
  return static_cast<Integer>(RoundHalfEven(tenfold));
}

// The text an up-down value writes into the radius box: value / 10, shortest.
inline std::string DeconvUpDownText(Long value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value) / 10.0);
  return std::string(buf, r.ptr);
}

// Apply's check of the radius box: what the dialog shows and keeps.
inline DeconvRadiusCheck CheckDeconvRadius(std::string_view text, Single currentRadius) {
  DeconvRadiusCheck c;
  const std::optional<double> v = ParseNumber(text);
  if (!v) {
    c.outcome = DeconvRadiusCheck::Outcome::NotNumeric;
    c.message = "Non-Numeric Input!";
    c.caption = "INPUT ERROR";
    c.radius = currentRadius;
    c.text = std::string(text);
    return c;
  }
  const double a = std::fabs(*v);
  // Beyond the Single range counts as above 20 ("however large").
  const bool huge = a > static_cast<double>(FLT_MAX);
  const Single r = huge ? 0.0f : static_cast<Single>(a);
  if (!huge && r < 0.5f) {
    c.outcome = DeconvRadiusCheck::Outcome::TooSmall;
    c.message = "The minimum radius is 0.5 pixel.";
    c.caption = "RADIUS ERROR";
    c.radius = 0.5f;
    c.text = "0.5";
    c.upDown = Integer{5};
  } else if (huge || r > 20.0f) {
    c.outcome = DeconvRadiusCheck::Outcome::TooLarge;
    c.message = "The maximum radius is 20 pixels.";
    c.caption = "RADIUS ERROR";
    c.radius = 20.0f;
    c.text = "20";
    c.upDown = Integer{200};
  } else {
    c.outcome = DeconvRadiusCheck::Outcome::Accepted;
    c.radius = r;
    c.text = DeconvRadiusText(r);
  }
  return c;
}

}  // namespace vt
