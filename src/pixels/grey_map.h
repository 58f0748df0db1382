// Full-depth values onto grey levels, a row at a time: the display mapping of
// an opened file and of a luminance scaling.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pixels/numbers.h"

namespace vt {

// The stretch of a range mn..mx (mn < mx) onto 0..255: grey = (value - mn) x
// scale with scale = 255 / (mx - mn), all in single precision.
//
// When mx - mn overflows (data near both ends of the float range, such as
// -2e38 and +2e38) that gain would be 0 and every value black. Such a range
// is stretched at half its values instead: grey = (value / 2 - mn / 2) x
// (255 / (mx / 2 - mn / 2)). Halving is exact but for subnormal values and
// never changes the order of two values, so mn still shows 0, mx 255 and the
// levels between follow the order of the values. scale is then half the
// factor applied to the halved values (exactly: that factor is far above the
// subnormal range), the gain per unit of data all the same.
struct GreyStretch {
  Single min = 0;
  Single scale = 1;
  bool halved = false;
};

// The stretch of mn..mx as above. The plain form wherever mx - mn is finite,
// and also when mn or mx is itself infinite (nothing can stretch that).
inline GreyStretch StretchOf(Single mn, Single mx) {
  GreyStretch s;
  s.min = mn;
  const Single range = mx - mn;
  if (std::isinf(range) && std::isfinite(mn) && std::isfinite(mx)) {
    s.halved = true;
    s.scale = 255.0f / (mx * 0.5f - mn * 0.5f) * 0.5f;
  } else {
    s.scale = 255.0f / range;
  }
  return s;
}

// The grey value of one value before clipping and rounding: (value - mn) x
// scale, or in the halved form (value / 2 - mn / 2) x (2 x scale).
inline Single StretchedValue(Single value, Single mn, Single scale, bool halved) {
  if (halved) return (value * 0.5f - mn * 0.5f) * (scale * 2.0f);
  return (value - mn) * scale;
}

// One grey level: the stretched value clipped to 0..255 and rounded half to
// even. A value that is not finite, or a product that is NaN, is black.
inline uint8_t GreyLevel(Single value, Single mn, Single scale, bool halved = false) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  if ((bits & 0x7f800000u) == 0x7f800000u) return 0;
  Single g = StretchedValue(value, mn, scale, halved);
  if (g > 255.0f) g = 255.0f;
  if (!(g >= 0.0f)) g = 0.0f;
  return static_cast<uint8_t>(std::nearbyint(g));
}

// out[i] = GreyLevel(v[i], mn, scale, halved) for i < n; the same bytes,
// sixteen at a time where the processor allows.
void MapGreyRow(const Single* v, size_t n, Single mn, Single scale, uint8_t* out, bool halved = false);

}  // namespace vt
