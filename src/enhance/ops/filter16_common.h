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

// Runs a neighbourhood form over rows [first, last) of `data` in place,
// without a copy of the whole array: row(win, y, out, slot) computes row y into
// out = data.Row(y) from `win` (slot as RunRows gives it), which points at row y of an unfiltered copy
// (rows y - e .. y + e readable, W values apart). Each chunk copies its own
// rows into a window of its slot before writing them; the e rows on either
// side of each chunk belong to its neighbours, which may already have
// written them, so they are saved before any chunk starts. The values read
// are those of the input, whatever the order the chunks run in, so the
// result is that of a copy. Rows are reported as RunRows does. False when
// the memory cannot be had (nothing written then).
template <class Row, class RowDone>
bool RunInPlace16(SingleArray2D& data, Long e, Long first, Long last, Row&& row, RowDone&& rowDone) {
  const Long W = data.width;
  if (last <= first) return true;
  const Long chunk = InPlaceChunkRows(W);
  const Long chunks = (last - first + chunk - 1) / chunk;
  const size_t rowVals = static_cast<size_t>(W);
  const size_t haloVals = 2 * static_cast<size_t>(e) * rowVals;
  const size_t winVals = (static_cast<size_t>(chunk) + 2 * static_cast<size_t>(e)) * rowVals;
  std::vector<Single> halos, windows;
  try {
    halos.resize(static_cast<size_t>(chunks) * haloVals);
    windows.resize(static_cast<size_t>(SlotCount()) * winVals);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const size_t rowBytes = rowVals * sizeof(Single);
  auto bounds = [&](Long c, Long& y0, Long& y1) {
    y0 = first + c * chunk;
    y1 = std::min(last, y0 + chunk);
  };
  // The rows y0 - e .. y0 - 1 and y1 .. y1 + e - 1 of every chunk, as they
  // are before any is written (all lie inside the array: first >= e and
  // last <= H - e).
  ParallelFor(chunks, 4, [&](int64_t b, int64_t z) {
    for (int64_t c = b; c < z; ++c) {
      Long y0, y1;
      bounds(static_cast<Long>(c), y0, y1);
      Single* h = halos.data() + static_cast<size_t>(c) * haloVals;
      for (Long i = 0; i < e; ++i) {
        std::memcpy(h + static_cast<size_t>(i) * rowVals, data.Row(y0 - e + i), rowBytes);
        std::memcpy(h + static_cast<size_t>(e + i) * rowVals, data.Row(y1 + i), rowBytes);
      }
    }
  });
  return RunRows(
      first, last, chunk,
      [&](Long y0, Long y1, int slot) {
        const size_t c = static_cast<size_t>((y0 - first) / chunk);
        const Single* h = halos.data() + c * haloVals;
        Single* win = windows.data() + static_cast<size_t>(slot) * winVals;
        const Long rows = y1 - y0;
        if (e > 0) std::memcpy(win, h, static_cast<size_t>(e) * rowBytes);
        for (Long i = 0; i < rows; ++i)
          std::memcpy(win + static_cast<size_t>(e + i) * rowVals, data.Row(y0 + i), rowBytes);
        if (e > 0)
          std::memcpy(win + static_cast<size_t>(e + rows) * rowVals, h + static_cast<size_t>(e) * rowVals,
                      static_cast<size_t>(e) * rowBytes);
        for (Long y = y0; y < y1; ++y) row(win + static_cast<size_t>(y - y0 + e) * rowVals, y, data.Row(y), slot);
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
