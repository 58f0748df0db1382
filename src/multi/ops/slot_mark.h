// The aligner's mark of one slot, as the crop and the mosaic read it.
#pragma once
#include "pixels/numbers.h"

namespace vt {

// Marks(n, 0..3): the mark's column, its row counted from the bottom row,
// and the image's last column and last row (width - 1, height - 1), all
// taken when the mark was made.
struct SlotMark {
  Integer x = 0;
  Integer y = 0;
  Integer lastColumn = 0;
  Integer lastRow = 0;
};

// True when the mark lies on its image: 0 <= x <= lastColumn and
// 0 <= y <= lastRow.
inline bool MarkOnImage(const SlotMark& m) {
  return m.x >= 0 && m.y >= 0 && m.x <= m.lastColumn && m.y <= m.lastRow;
}

}  // namespace vt
