// The two limit sliders of the scaling and mask windows (high and low clip,
// high and low mask): each keeps at least 16 grey levels from the other. A
// slider moved too close is pushed back and stays there; the other one does
// not move.
#pragma once
#include "pixels/numbers.h"

namespace vt {

constexpr Integer kMinLimitGap = 16;

struct LimitMove {
  Integer level = 0;        // the new limit, and where the slider must stand
  bool pushedBack = false;  // the slider must be set to level
};

// The high limit after its slider moved to sliderValue while the low limit
// is low: at least low + 16. A value outside the slider's range 0..255 is
// first brought into it (and the slider set back).
LimitMove MoveHighLimit(int sliderValue, Integer low);

// The low limit after its slider moved to sliderValue while the high limit
// is high: at most high - 16, and within 0..255 like the high one.
LimitMove MoveLowLimit(int sliderValue, Integer high);

// True when low and high are limits the sliders can leave:
// 0 <= low, low + 16 <= high <= 255.
inline bool LimitsInOrder(int low, int high) {
  return low >= 0 && high <= 255 && low + kMinLimitGap <= high;
}

}  // namespace vt
