// A plot drawn as one connected run of lines, in the plot's own coordinates
// (0..255 on both axes, y upwards).
#pragma once
#include <vector>

#include "pixels/numbers.h"

namespace vt {

struct PlotPoint {
  Single x = 0;
  Single y = 0;
  bool operator==(const PlotPoint&) const = default;
};

// Lines from points[0] to points[1], from points[1] to points[2], and so on.
// When markStart is set a single point is drawn at points[0] first (the
// plot's current point then starts there); a path with fewer than two
// points draws no line.
struct PlotPath {
  bool markStart = false;
  std::vector<PlotPoint> points;
};

}  // namespace vt
