// What the full-depth filter forms share (not for the windows).
#pragma once
#include <cmath>

#include "enhance/ops/filter_rows.h"
#include "pixels/single_array.h"
#include "processor/ops/deconv.h"

namespace vt::filter_detail {

// True when the array's sizes describe its values.
inline bool Consistent(const SingleArray2D& d) {
  return d.width >= 0 && d.height >= 0 &&
         d.values.size() == static_cast<size_t>(d.width) * static_cast<size_t>(d.height);
}

inline FilterResult BadData() {
  FilterResult r;
  r.outcome = FilterOutcome::Refused;
  r.problem = "The data's size does not match its values.";
  return r;
}

inline FilterResult BadRadius() {
  FilterResult r;
  r.outcome = FilterOutcome::Refused;
  r.problem = "The filter radius lies outside 1..3.";
  return r;
}

inline FilterResult Done() {
  FilterResult r;
  r.outcome = FilterOutcome::Done;
  return r;
}

// A value rounded half to even through a 32-bit integer, as the exchange of
// the median's sort makes it (a -0 comes out as 0). Values beyond the
// integer range are limited to it.
inline float ThroughLong(float v) {
  if (!(v > -2147483648.0f)) return v != v ? 0.0f : -2147483648.0f;
  if (!(v < 2147483648.0f)) return 2147483520.0f;  // the largest Single below 2^31
  return static_cast<float>(static_cast<int32_t>(std::nearbyint(v)));
}

}  // namespace vt::filter_detail

namespace vt::filter_detail {

// Rows per chunk of an in-place neighbourhood form: a chunk's window (its
// rows and e above and below) stays in the core's cache, and a tall image
// still makes several chunks for the threads.
inline Long InPlaceChunkRows(Long W) {
  return static_cast<Long>(std::clamp<int64_t>((int64_t{512} << 10) / std::max<int64_t>(int64_t{W} * 4, 1), 8, 64));
}

// Saves, for every band of `band` rows from `first` to `last`, the rows
// y0 - e .. y0 - 1 and y1 .. y1 + e - 1 around it as they are before any
// band is written, 2e rows a band one after the other, on the pool's
// threads. The rows must lie inside the array.
inline void SaveBandEdges(const SingleArray2D& data, Long e, Long first, Long last, Long band, Single* halos) {
  if (e <= 0 || last <= first) return;
  const Long bandCount = (last - first + band - 1) / band;
  const size_t rowVals = static_cast<size_t>(data.width);
  const size_t haloVals = 2 * static_cast<size_t>(e) * rowVals;
  const size_t rowBytes = rowVals * sizeof(Single);
  ParallelFor(bandCount, 1, [&](int64_t b, int64_t z) {
    for (int64_t c = b; c < z; ++c) {
      const Long y0 = first + static_cast<Long>(c) * band, y1 = std::min(last, y0 + band);
      Single* h = halos + static_cast<size_t>(c) * haloVals;
      for (Long i = 0; i < e; ++i) {
        std::memcpy(h + static_cast<size_t>(i) * rowVals, data.Row(y0 - e + i), rowBytes);
        std::memcpy(h + static_cast<size_t>(e + i) * rowVals, data.Row(y1 + i), rowBytes);
      }
    }
  });
}

// Runs a neighbourhood form over rows [first, last) of `data` in place,
// without a copy of the whole array: row(win, y, out, slot) computes row y into
// out = data.Row(y) from `win` (slot as RunRows gives it), which points at row y of an unfiltered copy
// (rows y - e .. y + e readable, W values apart). The rows are split into
// bands, each walked from the top by one thread in chunks small enough for
// the core's cache: a chunk's rows are copied into the thread's window just
// before they are written, and the window keeps the last e rows of the
// chunk before it, so inside a band only the window holds unfiltered rows.
// The e rows on either side of a band belong to its neighbours, which may
// already have written them, so those alone are saved before any band
// starts. The values read are those of the input, whatever the order the
// bands run in, so the result is that of a copy. Rows are reported as
// RunRows does, a band at a time. No buffer is filled ahead: each is first
// written (and so first touched) by the thread that uses it. False when the
// memory cannot be had (nothing written then).
template <class Row, class RowDone>
bool RunInPlace16(SingleArray2D& data, Long e, Long first, Long last, Row&& row, RowDone&& rowDone) {
  const Long W = data.width;
  if (last <= first) return true;
  const Long chunk = InPlaceChunkRows(W);
  const Long rows = last - first;
  // A few bands a thread, so a thread slowed by other work leaves its share
  // to the others; no more than there are chunks.
  const Long bands = static_cast<Long>(
      std::clamp<int64_t>((int64_t{rows} + chunk - 1) / chunk, 1, int64_t{4} * SlotCount()));
  const Long band = (rows + bands - 1) / bands;
  const Long bandCount = (rows + band - 1) / band;
  const size_t rowVals = static_cast<size_t>(W);
  const size_t haloVals = 2 * static_cast<size_t>(e) * rowVals;
  const size_t winVals = (static_cast<size_t>(chunk) + 2 * static_cast<size_t>(e)) * rowVals;
  std::unique_ptr<Single[]> halos, windows;
  try {
    halos = std::make_unique_for_overwrite<Single[]>(static_cast<size_t>(bandCount) * haloVals);
    windows = std::make_unique_for_overwrite<Single[]>(static_cast<size_t>(SlotCount()) * winVals);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const size_t rowBytes = rowVals * sizeof(Single);
  // All the band edges lie inside the array: first >= e and last <= H - e.
  SaveBandEdges(data, e, first, last, band, halos.get());
  return RunRows(
      first, last, band,
      [&](Long b0, Long b1, int slot) {
        const Single* h = halos.get() + static_cast<size_t>((b0 - first) / band) * haloVals;
        Single* win = windows.get() + static_cast<size_t>(slot) * winVals;
        // Window row i holds input row y0 - e + i of the chunk [y0, y1).
        if (e > 0) std::memcpy(win, h, static_cast<size_t>(e) * rowBytes);
        for (Long y0 = b0; y0 < b1; y0 += chunk) {
          const Long y1 = std::min(b1, y0 + chunk);
          if (y0 > b0 && e > 0)  // the previous chunk's last e rows, unfiltered
            std::memmove(win, win + static_cast<size_t>(chunk) * rowVals, static_cast<size_t>(e) * rowBytes);
          // The chunk's rows and the e below it come from the data while they
          // lie in the band (this thread writes them only later, no other
          // thread ever); those below the band come from its halo.
          const Long fromData = std::min(y1 + e, b1) - y0;
          std::memcpy(win + static_cast<size_t>(e) * rowVals, data.Row(y0), static_cast<size_t>(fromData) * rowBytes);
          if (y1 + e > b1 && e > 0) {
            const Long below = y1 + e - b1;  // rows b1 .. y1 + e - 1
            std::memcpy(win + static_cast<size_t>(e + fromData) * rowVals,
                        h + static_cast<size_t>(e) * rowVals, static_cast<size_t>(below) * rowBytes);
          }
          for (Long y = y0; y < y1; ++y)
            row(win + static_cast<size_t>(y - y0 + e) * rowVals, y, data.Row(y), slot);
        }
      },
      std::forward<RowDone>(rowDone));
}

// The neighbourhood forms on the data alone (ReapplyFilter16 uses them):
// the same values and progress as Median16, Sharpen16 and ReduceGrain16
// given a copy of the data.
FilterResult Median16InPlace(SingleArray2D& data, Integer radius, const FilterCallbacks& cb);
FilterResult Sharpen16InPlace(Integer radius, Single dataMax, SingleArray2D& data, const FilterCallbacks& cb);
FilterResult ReduceGrain16InPlace(SingleArray2D& data, const FilterCallbacks& cb);
// UnsharpMask16 with the data as its own copy.
FilterResult UnsharpMask16InPlace(SingleArray2D& data, Integer radius, const FilterCallbacks& cb, DeconvEngine* engine);

}  // namespace vt::filter_detail
