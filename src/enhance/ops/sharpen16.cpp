/*
 * Runs two filters over single-precision image data: a square weighted window for sharpening and a
 * five-value weighted sum along each row. Each has one entry that reads a separate copy and one
 * that works in place on saved rows. The entries check the radius and the sizes, then hand ranges
 * of rows to the row functions. Results are limited but not rounded, and pixels without a full
 * window are not written, so the target must already hold the image.
 */
#include "enhance/ops/filter16_common.h"
#include "enhance/ops/filters16.h"

namespace vt {

namespace {

using namespace filter_detail;

constexpr Long kBlock16 = 32;  // values whose sums stay in registers

// kBlock16 results; base is the window's top-left value of the first, rows
// S values apart. Sums in the kernel's order, dy outer, dx inner.
template <int E>
VT_FILTER_INLINE void SharpBlock16For(const Single* base, Long S, const Single* w, Single div, Single top,
                                      Single* __restrict__ out) {
  constexpr int side = 2 * E + 1;
  Single acc[kBlock16] = {};
  for (int dy = 0; dy < side; ++dy) {
    const Single* p = base + static_cast<size_t>(dy) * static_cast<size_t>(S);
    for (int dx = 0; dx < side; ++dx) {
      const Single k = w[dy * side + dx];
      // All 32 sums take the same term before the next weight comes, so each result still adds its
      // terms in the kernel's order, on which a single-precision sum depends. The last read is p[2
      // * E + 31]: every window row needs 32 + 2 * E values.
      for (Long j = 0; j < kBlock16; ++j) acc[j] = acc[j] + p[dx + j] * k;
    }
  }
  for (Long j = 0; j < kBlock16; ++j) {
    Single v = acc[j] / div;
    // With top 1000, 1012.5 gives 1000, -3 gives 0 and 12.25 stays as it is.
    v = v > top ? top : v;
    v = v < 0.0f ? 0.0f : v;
    out[j] = v;
  }
}

// Turns the run-time e into the template's constant; a value other than 1 or 2 takes half-width 3.
// out must not overlap base.
VT_FILTER_CLONES void SharpBlock16(int e, const Single* base, Long S, const Single* w, Single div, Single top,
                                   Single* __restrict__ out) {
  if (e == 1)
    SharpBlock16For<1>(base, S, w, div, top, out);
  else if (e == 2)
    SharpBlock16For<2>(base, S, w, div, top, out);
  else
    SharpBlock16For<3>(base, S, w, div, top, out);
}

template <int E>
void SharpRow16(const Single* copy, Long W, Long y, const Single* w, Single div, Single top, Single* out) {
  constexpr int side = 2 * E + 1;
  // W = 100 and E = 1 give 98 results: three full blocks, then a rest of 2 from xb = 96.
  const Long n = W - 2 * E;
  // Top-left of the first window. Its result belongs to column E, so out must already point at
  // column E.
  const Single* base = copy + static_cast<size_t>(y - E) * static_cast<size_t>(W);
  Long xb = 0;
  for (; xb + kBlock16 <= n; xb += kBlock16) SharpBlock16(E, base + xb, W, w, div, top, out + xb);
  if (xb < n) {
    // The rest goes through the same block function, on a tile wide enough for its full reads
    // where the image row has too few values left. The surplus results are dropped by the last
    // copy.
    constexpr Long TS = kBlock16 + 2 * E;
    Single tile[side * TS] = {};
    Single res[kBlock16];
    for (int dy = 0; dy < side; ++dy)
      std::memcpy(tile + dy * TS, base + static_cast<size_t>(dy) * static_cast<size_t>(W) + xb,
                  static_cast<size_t>(n - xb + 2 * E) * sizeof(Single));
    SharpBlock16(E, tile, TS, w, div, top, res);
    std::memcpy(out + xb, res, static_cast<size_t>(n - xb) * sizeof(Single));
  }
}

VT_FILTER_CLONES void GrainRow16(const Single* p, Long W, Single* __restrict__ out) {
  const Single c0 = static_cast<Single>(kSGCoef[0]), c1 = static_cast<Single>(kSGCoef[1]),
               c2 = static_cast<Single>(kSGCoef[2]), c3 = static_cast<Single>(kSGCoef[3]),
               c4 = static_cast<Single>(kSGCoef[4]);
  // The two values at either end of out are left alone. p must be other memory than out, since x
  // needs the old x - 2 and x - 1.
  for (Long x = 2; x < W - 2; ++x) {
    Single s = 0.0f;
    s = s + p[x - 2] * c0;
    s = s + p[x - 1] * c1;
    s = s + p[x] * c2;
    s = s + p[x + 1] * c3;
    s = s + p[x + 2] * c4;
    Single v = s / kSGKernelDiv;
    v = v > 32767.0f ? 32767.0f : v;
    v = v < 0.0f ? 0.0f : v;
    out[x] = v;
  }
}

}  // namespace

FilterResult Sharpen16(const SingleArray2D& copy, Integer radius, Single dataMax, SingleArray2D& data,
                       const FilterCallbacks& cb) {
  if (radius < 1 || radius > 3) return BadRadius();
  if (!Consistent(copy) || !Consistent(data) || copy.width != data.width || copy.height != data.height)
    return BadData();
  const SharpKernel kernel = SharpKernelFor(radius);
  const Long W = data.width, H = data.height, e = kernel.half;
  const int side = 2 * e + 1;
  // Room for 5 x 5 weights, so the kernel's half must not exceed 2.
  Single w[25];
  for (Long dy = -e; dy <= e; ++dy)
    for (Long dx = -e; dx <= e; ++dx) w[(dy + e) * side + dx + e] = static_cast<Single>(kernel.at(dy, dx));
  RunRows(
      e, H - e, ChunkRows(static_cast<int64_t>(W) * 4 * side),
      [&](Long y0, Long y1, int) {
        // With W = 4 and e = 2 no column has a full window.
        if (W <= 2 * e) return;
        for (Long y = y0; y < y1; ++y) {
          if (e == 1)
            SharpRow16<1>(copy.values.data(), W, y, w, kernel.div, dataMax, data.Row(y) + e);
          else
            SharpRow16<2>(copy.values.data(), W, y, w, kernel.div, dataMax, data.Row(y) + e);
        }
      },
      RowReporter{cb, 0, H - 1 - e});
  return Done();
}

FilterResult ReduceGrain16(const SingleArray2D& copy, SingleArray2D& data, const FilterCallbacks& cb) {
  if (!Consistent(copy) || !Consistent(data) || copy.width != data.width || copy.height != data.height)
    return BadData();
  const Long W = data.width, H = data.height;
  RunRows(
      0, H, ChunkRows(static_cast<int64_t>(W) * 4),
      [&](Long y0, Long y1, int) {
        if (W < 5) return;
        for (Long y = y0; y < y1; ++y) GrainRow16(copy.Row(y), W, data.Row(y));
      },
      RowReporter{cb, 0, H - 1});
  return Done();
}

namespace filter_detail {

FilterResult Sharpen16InPlace(Integer radius, Single dataMax, SingleArray2D& data, const FilterCallbacks& cb) {
  if (radius < 1 || radius > 3) return BadRadius();
  if (!Consistent(data)) return BadData();
  const SharpKernel kernel = SharpKernelFor(radius);
  const Long W = data.width, H = data.height, e = kernel.half;
  const int side = 2 * e + 1;
  Single w[25];
  for (Long dy = -e; dy <= e; ++dy)
    for (Long dx = -e; dx <= e; ++dx) w[(dy + e) * side + dx + e] = static_cast<Single>(kernel.at(dy, dx));
  // SharpRow16 reads rows y - e .. y + e around its row: the window's row e
  // is row y.
  if (!RunInPlace16(
          data, e, e, H - e,
          [&](const Single* win, Long, Single* out, int) {
            if (W <= 2 * e) return;
            // SharpRow16 starts at row y - E of what it is given, so the window's top row goes in
            // together with y = e.
            const Single* top = win - static_cast<size_t>(e) * static_cast<size_t>(W);
            if (e == 1)
              SharpRow16<1>(top, W, e, w, kernel.div, dataMax, out + e);
            else
              SharpRow16<2>(top, W, e, w, kernel.div, dataMax, out + e);
          },
          RowReporter{cb, 0, H - 1 - e}))
    return NoMemory();
  return Done();
}

FilterResult ReduceGrain16InPlace(SingleArray2D& data, const FilterCallbacks& cb) {
  if (!Consistent(data)) return BadData();
  const Long W = data.width, H = data.height;
  // No sum crosses a row, so each row is copied aside on its own just
  // before it is written: the copy and the row stay in the core's nearest
  // cache, and nothing is saved ahead for the neighbours.
  std::vector<Single> rows;
  try {
    // One row for each slot. This is done before anything is written, so a failure leaves data
    // unchanged.
    rows.resize(static_cast<size_t>(SlotCount()) * static_cast<size_t>(W));
  } catch (const std::bad_alloc&) {
    return NoMemory();
  }
  RunRows(
      0, H, ChunkRows(static_cast<int64_t>(W) * 4),
      [&](Long y0, Long y1, int slot) {
        if (W < 5) return;
        Single* copy = rows.data() + static_cast<size_t>(slot) * static_cast<size_t>(W);
        for (Long y = y0; y < y1; ++y) {
          std::memcpy(copy, data.Row(y), static_cast<size_t>(W) * sizeof(Single));
          GrainRow16(copy, W, data.Row(y));
        }
      },
      RowReporter{cb, 0, H - 1});
  return Done();
}

}  // namespace filter_detail

}  // namespace vt
