#include "enhance/ops/median8.h"

#include <cmath>

#include "enhance/ops/filter_rows.h"
#include "enhance/ops/select_network.h"

namespace vt {

Single SortMedian(Single* a, int count) {
  const int n = count - 1;
  for (int i = 0; i <= n - 1; ++i) {
    int m = i;
    for (int j = i + 1; j <= n; ++j)
      if (a[j] < a[m]) m = j;
    const Long t = static_cast<Long>(RoundHalfEven(a[m]));
    a[m] = a[i];
    a[i] = static_cast<Single>(t);
  }
  return a[n / 2];
}

namespace {

using namespace filter_detail;

constexpr int kLanes = 256;  // pixels whose windows are sorted side by side

// One output row y: the median of every pixel x = r..W-r-1, the rest of the
// row copied from the input.
VT_FILTER_CLONES void MedianRow(const uint8_t* px, uint8_t* out, Long W, Long S, Long y, int r,
                                const SelectNetwork& net, uint8_t* wires) {
  const size_t row = static_cast<size_t>(y) * static_cast<size_t>(S);
  std::memcpy(out + row, px + row, static_cast<size_t>(S));
  const int side = 2 * r + 1;
  for (Long x0 = r; x0 < W - r; x0 += kLanes) {
    const int lanes = static_cast<int>(std::min<Long>(kLanes, W - r - x0));
    int i = 0;
    for (int dy = -r; dy <= r; ++dy) {
      const uint8_t* src = px + static_cast<size_t>(y + dy) * static_cast<size_t>(S) + static_cast<size_t>(x0 - r);
      for (int dx = 0; dx < side; ++dx, ++i) std::memcpy(wires + static_cast<size_t>(i) * kLanes, src + dx, lanes);
    }
    RunNetwork<uint8_t, kLanes>(net, wires);
    std::memcpy(out + row + x0, wires + static_cast<size_t>(net.out) * kLanes, static_cast<size_t>(lanes));
  }
}

}  // namespace

FilterResult Median8(const PixelBlock& in, Integer radius, PixelBlock& out, const FilterCallbacks& cb) {
  FilterResult res;
  if (radius < 1 || radius > 3) {
    res.problem = "The median's radius lies outside 1..3.";
    return res;
  }
  Input input;
  if (!Prepare(in, out, input, res)) return res;
  const int r = radius, count = (2 * r + 1) * (2 * r + 1);
  const SelectNetwork& net = SelectNetworkFor(count, count / 2);
  Output output;
  std::vector<uint8_t> wires;
  try {
    wires.resize(static_cast<size_t>(SlotCount()) * static_cast<size_t>(count) * kLanes);
  } catch (const std::bad_alloc&) {
    return NoMemory();
  }
  if (!output.Open(input, out)) return NoMemory();
  const Long W = input.W, H = input.H, S = input.S;
  uint8_t* o = output.data();

  // Rows too narrow to hold a window are still walked (and reported), as
  // the row loop runs whatever the width.
  const bool columns = W > 2 * r;
  if (H <= 2 * r) {
    CopyRows(input, o, 0, H);
  } else {
    CopyRows(input, o, 0, r);
    CopyRows(input, o, H - r, H);
  }
  CopyTail(input, o);
  bool finished = true;
  if (H > 2 * r) {
    const Long chunk = std::max<Long>(1, ChunkRows(static_cast<int64_t>(W) * count, 2 << 20));
    finished = RunRows(
        r, H - r, chunk,
        [&](Long y0, Long y1, int slot) {
          uint8_t* w = wires.data() + static_cast<size_t>(slot) * static_cast<size_t>(count) * kLanes;
          for (Long y = y0; y < y1; ++y) {
            if (columns)
              MedianRow(input.px, o, W, S, y, r, net, w);
            else
              CopyRows(input, o, y, y + 1);
          }
        },
        RowReporter{cb, r, H - 2 * r - 1, true});
  }
  output.Close(input, out);
  res.outcome = finished ? FilterOutcome::Done : FilterOutcome::Cancelled;
  return res;
}

}  // namespace vt
