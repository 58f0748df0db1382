/*
 * Computes where a limit slider may stand: the position is clamped to 0..255, then held
 * kMinLimitGap away from the other limit.
 */
#include "enhance/ops/clip_limits.h"

#include <algorithm>

namespace vt {

LimitMove MoveHighLimit(int sliderValue, Integer low) {
  const int wanted = std::clamp(sliderValue, 0, 255);
  // A low limit of at most 239 keeps this within 255.
  const int floor = static_cast<int>(low) + kMinLimitGap;
  LimitMove m;
  m.pushedBack = wanted != sliderValue;
  if (wanted < floor) {
    m.level = static_cast<Integer>(floor);
    m.pushedBack = true;
  } else {
    m.level = static_cast<Integer>(wanted);
  }
  return m;
}

LimitMove MoveLowLimit(int sliderValue, Integer high) {
  const int wanted = std::clamp(sliderValue, 0, 255);
  const int ceiling = static_cast<int>(high) - kMinLimitGap;
  LimitMove m;
  // Position -5 becomes 0 and is reported, even though the gap holds.
  m.pushedBack = wanted != sliderValue;
  if (wanted > ceiling) {
    m.level = static_cast<Integer>(ceiling);
    m.pushedBack = true;
  } else {
    m.level = static_cast<Integer>(wanted);
  }
  return m;
}

}  // namespace vt
