#include "enhance/ops/sharpen.h"

#include "enhance/ops/filter_rows.h"

namespace vt {

namespace {

using namespace filter_detail;

constexpr Long kBlock = 32;  // pixels whose sums stay in registers

// The quotients of kBlock pixels: base points at the window's top-left
// pixel of the first (row y - e, column x - e), rows S bytes apart. The sums
// are whole numbers, so any integer type that holds every partial sum gives
// the same value: Acc = int16_t when the weights' magnitudes times 255 stay
// below 2^15 (twice the lanes of int32_t per instruction), else int32_t.
template <int E, class Acc>
VT_FILTER_INLINE void SharpBlockFor(const uint8_t* base, Long S, const int32_t* w, Single div,
                                    uint8_t* __restrict__ out) {
  constexpr int side = 2 * E + 1;
  Acc acc[kBlock] = {};
  for (int dy = 0; dy < side; ++dy) {
    const uint8_t* p = base + static_cast<size_t>(dy) * static_cast<size_t>(S);
    for (int dx = 0; dx < side; ++dx) {
      const Acc k = static_cast<Acc>(w[dy * side + dx]);
      for (Long j = 0; j < kBlock; ++j) acc[j] = static_cast<Acc>(acc[j] + static_cast<Acc>(k * static_cast<Acc>(p[dx + j])));
    }
  }
  for (Long j = 0; j < kBlock; ++j) out[j] = LaneByte(static_cast<Single>(static_cast<int32_t>(acc[j])) / div);
}

VT_FILTER_CLONES void SharpBlock(int e, bool narrow, const uint8_t* base, Long S, const int32_t* w, Single div,
                                 uint8_t* __restrict__ out) {
  if (narrow) {
    if (e == 1)
      SharpBlockFor<1, int16_t>(base, S, w, div, out);
    else if (e == 2)
      SharpBlockFor<2, int16_t>(base, S, w, div, out);
    else
      SharpBlockFor<3, int16_t>(base, S, w, div, out);
  } else {
    if (e == 1)
      SharpBlockFor<1, int32_t>(base, S, w, div, out);
    else if (e == 2)
      SharpBlockFor<2, int32_t>(base, S, w, div, out);
    else
      SharpBlockFor<3, int32_t>(base, S, w, div, out);
  }
}

// Row y: the pixels x = E..W-E-1 into out (W - 2E bytes). Whole blocks read
// the image in place; the last, partial block reads a small copy.
template <int E>
void SharpRow(const uint8_t* px, Long W, Long S, Long y, const int32_t* w, bool narrow, Single div, uint8_t* out) {
  constexpr int side = 2 * E + 1;
  const Long n = W - 2 * E;
  const uint8_t* base = px + static_cast<size_t>(y - E) * static_cast<size_t>(S);
  Long xb = 0;
  for (; xb + kBlock <= n; xb += kBlock) SharpBlock(E, narrow, base + xb, S, w, div, out + xb);
  if (xb < n) {
    constexpr Long TS = kBlock + 2 * E;
    uint8_t tile[side * TS] = {};
    uint8_t res[kBlock];
    const Long cols = n - xb + 2 * E;
    for (int dy = 0; dy < side; ++dy)
      std::memcpy(tile + dy * TS, base + static_cast<size_t>(dy) * static_cast<size_t>(S) + xb,
                  static_cast<size_t>(cols));
    SharpBlock(E, narrow, tile, TS, w, div, res);
    std::memcpy(out + xb, res, static_cast<size_t>(n - xb));
  }
}

}  // namespace

FilterResult Filter(const PixelBlock& in, Integer radius, PixelBlock& out, const FilterCallbacks& cb) {
  FilterResult res;
  if (radius < 1 || radius > 3) {
    res.problem = "The sharpen radius lies outside 1..3.";
    return res;
  }
  const SharpKernel kernel = SharpKernelFor(radius);
  Input input;
  if (!Prepare(in, out, input, res)) return res;
  const Long W = input.W, H = input.H, S = input.S, e = kernel.half;
  const int side = 2 * e + 1;
  std::vector<int32_t> w(static_cast<size_t>(side * side));
  for (Long dy = -e; dy <= e; ++dy)
    for (Long dx = -e; dx <= e; ++dx) w[static_cast<size_t>((dy + e) * side + dx + e)] = kernel.at(dy, dx);
  // Every partial sum lies within 255 x (sum of the weights' magnitudes).
  int64_t magnitude = 0;
  for (int32_t k : w) magnitude += k < 0 ? -int64_t{k} : int64_t{k};
  const bool narrow = magnitude * 255 <= 32767;

  Output output;
  if (!output.Open(input, out)) return NoMemory();
  uint8_t* o = output.data();
  CopyTail(input, o);
  if (H <= 2 * e) {
    CopyRows(input, o, 0, H);
    output.Close(input, out);
    res.outcome = FilterOutcome::Done;
    return res;
  }
  // Rows too narrow to compute are still walked and reported.
  const bool columns = W > 2 * e;
  CopyRows(input, o, 0, e);
  CopyRows(input, o, H - e, H);
  RunRows(
      e, H - e, ChunkRows(static_cast<int64_t>(W) * side),
      [&](Long y0, Long y1, int) {
        for (Long y = y0; y < y1; ++y) {
          if (!columns) {
            CopyRows(input, o, y, y + 1);
            continue;
          }
          const size_t row = static_cast<size_t>(y) * static_cast<size_t>(S);
          // Border columns and padding first, then the computed pixels.
          std::memcpy(o + row, input.px + row, static_cast<size_t>(e));
          std::memcpy(o + row + W - e, input.px + row + W - e, static_cast<size_t>(S - W + e));
          if (e == 1)
            SharpRow<1>(input.px, W, S, y, w.data(), narrow, kernel.div, o + row + e);
          else
            SharpRow<2>(input.px, W, S, y, w.data(), narrow, kernel.div, o + row + e);
        }
      },
      RowReporter{cb, e, H - 2 * e});
  output.Close(input, out);
  res.outcome = FilterOutcome::Done;
  return res;
}

}  // namespace vt
