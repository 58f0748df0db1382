/*
 * Replaces grey levels at or outside two limits with one colour, offered as a single value, a
 * lookup table or a plot path.
 */
#include "enhance/ops/mask.h"

namespace vt {

namespace {
bool ColorIsLevel(Integer c) { return c >= 0 && c <= 255; }
}  // namespace

uint8_t MaskPixel(uint8_t p, const MaskSettings& s) {
  if (!ColorIsLevel(s.color)) return p;
  // Both limits are themselves masked: with 50 and 200, only 51 to 199 survive.
  if (p <= s.lowMask || p >= s.highMask) return static_cast<uint8_t>(s.color);
  return p;
}

std::optional<LevelTable> MaskTable(const MaskSettings& s) {
  if (!ColorIsLevel(s.color)) return std::nullopt;
  LevelTable t{};
  for (int p = 0; p < 256; ++p) t[static_cast<size_t>(p)] = MaskPixel(static_cast<uint8_t>(p), s);
  return t;
}

PlotPath MaskMapPath(const MaskSettings& s) {
  const Single L = static_cast<Single>(s.lowMask), H = static_cast<Single>(s.highMask);
  const Single C = static_cast<Single>(s.color);
  PlotPath path;
  Single b = 0.0f;
  if (s.lowMask > 0) {
    path.points = {{0.0f, C}, {L, C}};
    b = L;
  }
  // Limits 50 and 200 with colour 0 give (0,0), (50,0), (50,50), (200,200), (200,0), (255,0);
  // repeated x values draw the vertical jumps.
  path.points.push_back({b, b});
  path.points.push_back({H, H});
  path.points.push_back({H, C});
  path.points.push_back({255.0f, C});
  return path;
}

}  // namespace vt
