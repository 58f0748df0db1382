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

// The 3 x 3 median without a network per window: each column of three is
// sorted once (low, middle, high) and shared by the three windows that hold
// it, and the median of the nine is the middle of (largest low, middle of
// the middles, smallest high). Tiles of columns keep the sorted columns in
// registers and the first-level cache.
constexpr Long kTile3 = 512;

VT_FILTER_INLINE uint8_t Min8(uint8_t a, uint8_t b) { return b < a ? b : a; }
VT_FILTER_INLINE uint8_t Max8(uint8_t a, uint8_t b) { return b < a ? a : b; }
VT_FILTER_INLINE uint8_t Mid8(uint8_t a, uint8_t b, uint8_t c) { return Max8(Min8(a, b), Min8(Max8(a, b), c)); }

// out[x] for x = 1..W-2 from the rows above, at and below, W >= 3.
VT_FILTER_CLONES void Median3Row(const uint8_t* up, const uint8_t* at, const uint8_t* down, Long W,
                                 uint8_t* __restrict__ out) {
  uint8_t lo[kTile3 + 2], md[kTile3 + 2], hi[kTile3 + 2];
  for (Long x0 = 0; x0 < W - 2; x0 += kTile3) {
    const Long n = std::min<Long>(kTile3, W - 2 - x0);  // results x0 + 1 .. x0 + n
    for (Long i = 0; i < n + 2; ++i) {
      const uint8_t a = up[x0 + i], b = at[x0 + i], c = down[x0 + i];
      const uint8_t l = Min8(a, b), h = Max8(a, b);
      const uint8_t t = Max8(l, c);
      lo[i] = Min8(l, c);
      md[i] = Min8(t, h);
      hi[i] = Max8(t, h);
    }
    uint8_t* o = out + x0 + 1;
    for (Long i = 0; i < n; ++i) {
      const uint8_t l = Max8(Max8(lo[i], lo[i + 1]), lo[i + 2]);
      const uint8_t h = Min8(Min8(hi[i], hi[i + 1]), hi[i + 2]);
      const uint8_t m = Mid8(md[i], md[i + 1], md[i + 2]);
      o[i] = Mid8(l, m, h);
    }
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
            if (columns && r == 1) {
              const size_t row = static_cast<size_t>(y) * static_cast<size_t>(S);
              // Columns 0 and W - 1 and the padding keep the input.
              o[row] = input.px[row];
              std::memcpy(o + row + W - 1, input.px + row + W - 1, static_cast<size_t>(S - W + 1));
              Median3Row(input.px + row - static_cast<size_t>(S), input.px + row, input.px + row + static_cast<size_t>(S),
                         W, o + row);
            } else if (columns)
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
