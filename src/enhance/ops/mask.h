// The image mask: every level at or below the low mask or at or above the
// high mask becomes the mask colour, the levels strictly between pass
// unchanged. Its 256-entry table, the rule that Apply does nothing at the
// sliders' start positions, and the points of the transfer plot.
#pragma once
#include <cstdint>
#include <optional>

#include "enhance/ops/level_map.h"
#include "enhance/ops/plot_path.h"
#include "pixels/numbers.h"

namespace vt {

struct MaskSettings {
  Integer lowMask = 0;     // LowMask: levels <= it are masked
  Integer highMask = 255;  // HighMask: levels >= it are masked
  Integer color = 0;       // MaskColor: the level masked pixels take
};

// MaskPixel: the colour when p <= low or p >= high, else p. Both limits
// belong to the masked part. The colour is taken as a byte; settings whose
// colour lies outside 0..255 pass every level unchanged (MaskTable refuses
// them).
uint8_t MaskPixel(uint8_t p, const MaskSettings& s);

// The 256 results of MaskPixel, built once per Apply and run over the block
// with MapLevels. Nothing when the colour lies outside 0..255.
std::optional<LevelTable> MaskTable(const MaskSettings& s);

// Apply masks only when a limit has left its start position (high 255,
// low 0); at the start positions it does nothing at all, although levels 0
// and 255 lie on the limits.
inline bool MaskApplies(const MaskSettings& s) { return !(s.highMask == 255 && s.lowMask == 0); }

// The transfer plot (stretchline) with L, H, C the low and high masks and
// the colour: with L > 0 the path (0, C), (L, C), (L, L), (H, H), (H, C),
// (255, C); with L = 0 the path (0, 0), (H, H), (H, C), (255, C), so the
// diagonal starts at (0, 0) although level 0 is masked.
PlotPath MaskMapPath(const MaskSettings& s);

}  // namespace vt
