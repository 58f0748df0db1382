// What the full-depth filter forms share (not for the windows).
#pragma once
#include <cmath>

#include "enhance/ops/filter_rows.h"
#include "pixels/single_array.h"

namespace vt::filter_detail {

// True when the array's sizes describe its values.
inline bool Consistent(const SingleArray2D& d) {
  return d.width >= 0 && d.height >= 0 &&
         d.values.size() == static_cast<size_t>(d.width) * static_cast<size_t>(d.height);
}

inline FilterResult BadData() {
  FilterResult r;
  r.outcome = FilterOutcome::Refused;
  r.problem = "The data's size does not match its values.";
  return r;
}

inline FilterResult BadRadius() {
  FilterResult r;
  r.outcome = FilterOutcome::Refused;
  r.problem = "The filter radius lies outside 1..3.";
  return r;
}

inline FilterResult Done() {
  FilterResult r;
  r.outcome = FilterOutcome::Done;
  return r;
}

// A value rounded half to even through a 32-bit integer, as the exchange of
// the median's sort makes it (a -0 comes out as 0). Values beyond the
// integer range are limited to it.
inline float ThroughLong(float v) {
  if (!(v > -2147483648.0f)) return v != v ? 0.0f : -2147483648.0f;
  if (!(v < 2147483648.0f)) return 2147483520.0f;  // the largest Single below 2^31
  return static_cast<float>(static_cast<int32_t>(std::nearbyint(v)));
}

}  // namespace vt::filter_detail
