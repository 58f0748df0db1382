/*
 * Computes the median filter on bytes by splitting the image into a border, copied from the input,
 * and an interior, whose row chunks go through RunRows to MedianBand8. Checks and preparation come
 * first, then the output is opened, filled and closed. SortMedian stands apart and finds the same
 * rank in a plain array of values.
 */
#include "enhance/ops/median8.h"

#include <cmath>

#include "enhance/ops/filter_rows.h"
#include "enhance/ops/median8_rows.h"

namespace vt {

using namespace filter_detail;

Single SortMedian(Single* a, int count) {
  const int n = count - 1;
  for (int i = 0; i <= n - 1; ++i) {
    int m = i;
    for (int j = i + 1; j <= n; ++j)
      if (a[j] < a[m]) m = j;
    // Only the chosen minimum is rounded; the value it displaces moves to a[m] as it is and is
    // rounded when its own turn comes.
    const Long t = static_cast<Long>(RoundHalfEven(a[m]));
    a[m] = a[i];
    a[i] = static_cast<Single>(t);
  }
  // For count 9, n is 8 and a[4] is the fifth smallest, already rounded because n / 2 is below n.
  return a[n / 2];
}

FilterResult Median8(const PixelBlock& in, Integer radius, PixelBlock& out, const FilterCallbacks& cb) {
  FilterResult res;
  if (radius < 1 || radius > 3) {
    res.problem = "The median's radius lies outside 1..3.";
    return res;
  }
  Input input;
  if (!Prepare(in, out, input, res)) return res;
  const int r = radius;
  Output output;
  if (!output.Open(input, out)) return NoMemory();
  const Long W = input.W, H = input.H, S = input.S;
  uint8_t* o = output.data();

  // Rows too narrow to hold a window are still walked (and reported), as
  // the row loop runs whatever the width.
  const bool columns = W > 2 * r;
  // With H at most 2r, the top and bottom borders would meet or overlap, so one copy covers all
  // rows.
  if (H <= 2 * r) {
    CopyRows(input, o, 0, H);
  } else {
    CopyRows(input, o, 0, r);
    CopyRows(input, o, H - r, H);
  }
  CopyTail(input, o);
  bool finished = true;
  if (H > 2 * r) {
    const Long chunk = ChunkRows(static_cast<int64_t>(W), 64 * 1024);
    // Starting at r and stopping before H - r keeps rows y - r to y + r of each window inside the
    // block.
    finished = RunRows(
        r, H - r, chunk,
        [&](Long y0, Long y1, int) {
          if (!columns) {
            CopyRows(input, o, y0, y1);
            return;
          }
          // The r outer columns and the row padding keep the input.
          for (Long y = y0; y < y1; ++y) {
            const size_t row = static_cast<size_t>(y) * static_cast<size_t>(S);
            std::memcpy(o + row, input.px + row, static_cast<size_t>(r));
            // Covers the last r columns and the padding in one copy: W = 10, S = 12, r = 2 copies
            // 4 bytes from byte 8.
            std::memcpy(o + row + W - r, input.px + row + W - r, static_cast<size_t>(S - W + r));
          }
          MedianBand8(input.px, o, W, S, y0, y1, r);
        },
        RowReporter{cb, r, H - 2 * r - 1, true});
  }
  output.Close(input, out);
  res.outcome = finished ? FilterOutcome::Done : FilterOutcome::Cancelled;
  return res;
}

}  // namespace vt
