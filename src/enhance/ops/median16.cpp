/*
 * Computes medians of square windows over a 16-bit image held as singles. Median16 reads a
 * separate copy of the input, while Median16InPlace works through RunInPlace16 on the data itself.
 * Both refuse a radius outside 1..3, fetch the selection network for the window size, reserve
 * scratch wires per worker slot and leave the rows to MedianRow16.
 */
#include "enhance/ops/filter16_common.h"
#include "enhance/ops/filters16.h"
#include "enhance/ops/select_network.h"

namespace vt {

namespace {

using namespace filter_detail;

constexpr int kLanes16 = 64;  // values whose windows are sorted side by side

// Wire i holds window position i for up to 64 neighbouring pixels, so one run of the network
// yields all their medians. Only out[r..W-r-1] is written, which is nothing when W <= 2r.
VT_FILTER_CLONES void MedianRow16(const Single* copy, Long W, Long y, int r, const SelectNetwork& net, Single* wires,
                                  Single* out) {
  const int side = 2 * r + 1;
  for (Long x0 = r; x0 < W - r; x0 += kLanes16) {
    // The last batch may be short: W = 100 with r = 1 gives batches at 1 and 65 of 64 and 34
    // lanes. Lanes past the count hold leftovers and are not copied out.
    const int lanes = static_cast<int>(std::min<Long>(kLanes16, W - r - x0));
    int i = 0;
    for (int dy = -r; dy <= r; ++dy) {
      const Single* src = copy + static_cast<size_t>(y + dy) * static_cast<size_t>(W) + static_cast<size_t>(x0 - r);
      for (int dx = 0; dx < side; ++dx, ++i)
        std::memcpy(wires + static_cast<size_t>(i) * kLanes16, src + dx, static_cast<size_t>(lanes) * sizeof(Single));
    }
    RunNetwork<Single, kLanes16>(net, wires);
    const Single* m = wires + static_cast<size_t>(net.out) * kLanes16;
    for (int j = 0; j < lanes; ++j) out[x0 + j] = ThroughLong(m[j]);
  }
}

}  // namespace

// copy must not share storage with data, since later windows read rows already written. The r
// outer rows and columns of data keep what the caller put there.
FilterResult Median16(const SingleArray2D& copy, Integer radius, SingleArray2D& data, const FilterCallbacks& cb) {
  if (radius < 1 || radius > 3) return BadRadius();
  if (!Consistent(copy) || !Consistent(data) || copy.width != data.width || copy.height != data.height)
    return BadData();
  const int r = radius, count = (2 * r + 1) * (2 * r + 1);
  const Long W = data.width, H = data.height;
  const SelectNetwork& net = SelectNetworkFor(count, count / 2);
  std::vector<Single> wires;
  try {
    // Each slot gets its own count x 64 values, so workers running at once do not overwrite each
    // other's wires.
    wires.resize(static_cast<size_t>(SlotCount()) * static_cast<size_t>(count) * kLanes16);
  } catch (const std::bad_alloc&) {
    return NoMemory();
  }
  // The rows are walked (and reported) whatever the width.
  RunRows(
      r, H - r, std::max<Long>(1, ChunkRows(static_cast<int64_t>(W) * count * 4, 2 << 20)),
      [&](Long y0, Long y1, int slot) {
        Single* w = wires.data() + static_cast<size_t>(slot) * static_cast<size_t>(count) * kLanes16;
        for (Long y = y0; y < y1; ++y) MedianRow16(copy.values.data(), W, y, r, net, w, data.Row(y));
      },
      RowReporter{cb, 0, H - 1});
  return Done();
}

namespace filter_detail {

FilterResult Median16InPlace(SingleArray2D& data, Integer radius, const FilterCallbacks& cb) {
  if (radius < 1 || radius > 3) return BadRadius();
  if (!Consistent(data)) return BadData();
  const int r = radius, count = (2 * r + 1) * (2 * r + 1);
  const Long W = data.width, H = data.height;
  const SelectNetwork& net = SelectNetworkFor(count, count / 2);
  std::vector<Single> wires;
  try {
    wires.resize(static_cast<size_t>(SlotCount()) * static_cast<size_t>(count) * kLanes16);
  } catch (const std::bad_alloc&) {
    return NoMemory();
  }
  // The window holds rows y - r .. y + r of the input at `win`, so the
  // median reads row y of it as its own row r.
  if (!RunInPlace16(
          data, r, r, H - r,
          [&](const Single* win, Long, Single* out, int slot) {
            Single* w = wires.data() + static_cast<size_t>(slot) * static_cast<size_t>(count) * kLanes16;
            MedianRow16(win - static_cast<size_t>(r) * static_cast<size_t>(W), W, r, r, net, w, out);
          },
          RowReporter{cb, 0, H - 1}))
    return NoMemory();
  return Done();
}

}  // namespace filter_detail

}  // namespace vt
